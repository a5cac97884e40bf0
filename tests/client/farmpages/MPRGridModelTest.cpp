// The session grid's model: progress columns from the last session, the tri-state cells and the
// grey rows, read from session lists in the service's JSON form.

#include "uClient.MPR.Datasource.h"

#include <gtest/gtest.h>

namespace {

// Turns a JSON array into the typed list that SetSessions takes, so a test can leave a member out
// of the text to get a session where it was never given.
IList<TMPRResult> Sessions(const QString &AJson)
{
    return Deserialize::CreateListFromJSon<TMPRResult>(AJson);
}

// The codes are deliberately out of numeric order: 4, 1, 9 shows whether the columns follow the
// list or are sorted. The text is a complete JSON array, inserted as a member's value through an
// arg placeholder.
const QString Codes = QStringLiteral(
    "[{\"code\":4,\"description1\":\"Lab\"},{\"code\":1,\"description1\":\"I&R\"},{\"code\":9,\"description1\":\"Mail\"}]");

// Finds a progress cell by its code: the column's item code is icProgress plus ACode, so code 4 is
// looked up as icProgress + 4. A QVariant without a value also converts to Qt::Unchecked, so
// Unchecked alone doesn't prove that the column exists.
Qt::CheckState Cell(const TMPRGridModel &AModel, int ARow, int ACode)
{
    return AModel.index(ARow, AModel.ColumnOfItemCode(TMPRGridModel::icProgress + ACode))
        .data(Qt::CheckStateRole).value<Qt::CheckState>();
}

TEST(MPRGridModel, ProgressColumnsComeFromTheLastSessionInItsOrder)
{
    TMPRGridModel model;
    // Code 7 occurs only in the first session, so a column for it would mean that the codes were
    // merged or taken from the wrong session.
    model.SetSessions(Sessions(QStringLiteral("[{\"MPRID\":1,\"ProgressItemCodes\":[{\"code\":7,\"description1\":\"Old\"}]},"
                                              "{\"MPRID\":2,\"ProgressItemCodes\":%1}]").arg(Codes)));
    EXPECT_EQ(model.ProgressCodes(), (QList<qint64>{4, 1, 9}));
    EXPECT_EQ(model.ColumnOfItemCode(TMPRGridModel::icProgress + 7), -1);
    const int first = model.ColumnOfItemCode(TMPRGridModel::icProgress + 4);
    EXPECT_EQ(model.headerData(first, Qt::Horizontal).toString(), QStringLiteral("Lab"));
    EXPECT_EQ(model.headerData(first, Qt::Horizontal, TtvnGridModel::BandRole).toString(), QStringLiteral("Progress"));
    // Code 1 stands directly after code 4, as in the list, although its number is lower.
    EXPECT_EQ(model.ColumnOfItemCode(TMPRGridModel::icProgress + 1), first + 1);
}

TEST(MPRGridModel, CellsAreReachedOpenOrNotAndBothListsMeanReached)
{
    struct TCase
    {
        const char *Items;
        const char *Open;
        Qt::CheckState Lab, IR, Mail;
    };
    // In the third case code 4 is only in the open list and gives PartiallyChecked, code 9 is only
    // in the reached list and gives Checked, and code 1 is in both, where reached wins.
    const TCase cases[] = {
        {"[]", "[]", Qt::Unchecked, Qt::Unchecked, Qt::Unchecked},
        {"[4]", "[1]", Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked},
        {"[1,9]", "[1,4]", Qt::PartiallyChecked, Qt::Checked, Qt::Checked},
        {"[7]", "[8]", Qt::Unchecked, Qt::Unchecked, Qt::Unchecked},   // codes without a column
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(std::string(test.Items) + test.Open);
        TMPRGridModel model;
        // One arg call with three values fills the placeholders in a single pass, so inserted text
        // is not searched for placeholders again.
        model.SetSessions(Sessions(QStringLiteral("[{\"MPRID\":5,\"ProgressItems\":%1,\"NullableProgressCodes\":%2,"
                                                  "\"ProgressItemCodes\":%3}]")
                                       .arg(QLatin1String(test.Items), QLatin1String(test.Open), Codes)));
        // Stops the test here if the row is missing, before the cells are read.
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(Cell(model, 0, 4), test.Lab);
        EXPECT_EQ(Cell(model, 0, 1), test.IR);
        EXPECT_EQ(Cell(model, 0, 9), test.Mail);
    }
}

TEST(MPRGridModel, NoCodesOrNoSessionsGiveNoProgressColumns)
{
    TMPRGridModel model;
    // The count before any session is loaded is the baseline for a grid without progress columns.
    const int fixed = model.columnCount();
    // The codes of session 1 must not be used as a fallback when the last session has none.
    model.SetSessions(Sessions(QStringLiteral("[{\"MPRID\":1,\"ProgressItemCodes\":%1},{\"MPRID\":2}]").arg(Codes)));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), fixed);
    // Reuses the filled model, so this also checks that an empty list removes the earlier rows.
    model.SetSessions(Sessions(QStringLiteral("[]")));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), fixed);
}

TEST(MPRGridModel, OnlyConfirmedRowsAreDrawnNormally)
{
    TMPRGridModel model;
    // The third session leaves Confirmed out, and a missing value must be grey just like false.
    model.SetSessions(Sessions(QStringLiteral("[{\"MPRID\":1,\"Confirmed\":true},{\"MPRID\":2,\"Confirmed\":false},{\"MPRID\":3}]")));
    const bool grey[] = {false, true, true};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(model.index(row, 0).data(TtvnGridModel::GreyRowRole).toBool(), grey[row]) << row;
}

TEST(MPRGridModel, RowValuesAreTheSessionsMembers)
{
    TMPRGridModel model;
    // The MPRID is larger than a 32-bit integer can hold, so a narrowing conversion on the way to
    // the cell would change the text.
    model.SetSessions(Sessions(QStringLiteral(
        "[{\"MPRID\":12345678901,\"ANIMALCOUNT\":8,\"MilkingsCount\":2,\"MCDate\":\"2020-11-20\",\"MCFREQ\":3,"
        "\"CC_FreqDescription\":\"Every test\",\"MilkingSource\":2,\"ALTERNEND\":true,\"ResearchDescription\":\"Std\","
        "\"Milk_MethodDescription\":\"AM/PM\",\"AvgCalvingAge\":27,\"Warnings\":1,\"Errors\":0}]")));
    // Looks the column up by item code, which keeps the checks independent of the column order.
    const auto text = [&](int ACode) { return model.index(0, model.ColumnOfItemCode(ACode)).data().toString(); };
    EXPECT_EQ(text(TMPRGridModel::icID), QStringLiteral("12345678901"));
    EXPECT_EQ(text(TMPRGridModel::icAnimalCount), QStringLiteral("8"));
    EXPECT_EQ(text(TMPRGridModel::icDate), QStringLiteral("20-11-2020"));
    EXPECT_EQ(text(TMPRGridModel::icMCFreq), QStringLiteral("3"));
    EXPECT_EQ(text(TMPRGridModel::icCCFreq), QStringLiteral("Every test"));
    EXPECT_EQ(text(TMPRGridModel::icResearch), QStringLiteral("Std"));
    EXPECT_EQ(text(TMPRGridModel::icMilkMethod), QStringLiteral("AM/PM"));
    EXPECT_EQ(text(TMPRGridModel::icAvgCalvingAge), QStringLiteral("27"));
    EXPECT_EQ(text(TMPRGridModel::icMilkings), QStringLiteral("2"));
    EXPECT_EQ(text(TMPRGridModel::icWarnings), QStringLiteral("1"));
    EXPECT_EQ(text(TMPRGridModel::icErrors), QStringLiteral("0"));
    const auto check = [&](int ACode) {
        return model.index(0, model.ColumnOfItemCode(ACode)).data(Qt::CheckStateRole).value<Qt::CheckState>();
    };
    EXPECT_EQ(check(TMPRGridModel::icEMM), Qt::Checked);
    EXPECT_EQ(check(TMPRGridModel::icAlternating), Qt::Checked);
    EXPECT_EQ(check(TMPRGridModel::icConfirmed), Qt::PartiallyChecked);   // null
    // The JSON has no farm ID, and the cell must then stay empty instead of showing a zero.
    EXPECT_TRUE(model.index(0, model.ColumnOfItemCode(TMPRGridModel::icFarmID)).data().toString().isEmpty());
}

} // namespace
