// The batch entry's offer to move the earlier animals to a new rack, driven by keys and
// clicks: only each animal's bottle (its first yield) moves, as the server then receives.
#include "SessionDialogTestSupport.h"

#include "IvJsonDic.h"
#include "Shared.TranslationManager.h"
#include "fClient.EditMPRAnimals.h"
#include "tvnGridView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <map>

#ifdef KRD_HAVE_STANDINSERVER

using namespace SessionTest;
using DS = TMPRAnimalDatasource;

namespace {

class EditMPRAnimalsRackMoveTest : public TSessionDialogTest
{
protected:
    // The earlier animal's second milking went into the same rack as its bottle.
    void SecondYieldInRackThree()
    {
        QJsonObject row = Store().Find(QStringLiteral("milkyields"), QStringLiteral("ID"), 5001);
        QJsonArray yields = row.value(QStringLiteral("Yields")).toArray();
        ASSERT_EQ(yields.size(), 2);
        QJsonObject second = yields.at(1).toObject();
        second.insert(QStringLiteral("RACK_NUMBER"), 3);
        second.insert(QStringLiteral("ROW_NR"), 87);
        yields.replace(1, second);
        row.insert(QStringLiteral("Yields"), yields);
        Store().Upsert(QStringLiteral("milkyields"), QStringLiteral("ID"), row);
    }
    static void DoubleClick(TfrmEditMPRAnimals &ADialog, int AViewRow, int ACode)
    {
        TtvnGridView *grid = ADialog.grdMPRAnimals;
        const QModelIndex index = ADialog.ViewIndex(AViewRow, ACode);
        ASSERT_TRUE(index.isValid());
        const QPoint centre = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
        ASSERT_TRUE(grid->IsEditing());
    }
    static void Type(const QString &AText) { QTest::keyClicks(QApplication::focusWidget(), AText); }
    static void Key(Qt::Key AKey) { QTest::keyClick(QApplication::focusWidget(), AKey); }
    // The dialog on a session whose earlier animal's bottles are in rack 3, with row 2's
    // yields typed (rack 3 bottle 89 is proposed when "Status" is reached), then row 2's rack
    // in edit with its text selected.
    void EditRackOfRowTwo(std::unique_ptr<TfrmEditMPRAnimals> &ADialog)
    {
        const qint64 id = PrepareSession(3);
        SecondYieldInRackThree();
        ADialog = std::make_unique<TfrmEditMPRAnimals>(id);
        ADialog->show();
        ADialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(ADialog.get()));
        DoubleClick(*ADialog, 1, DS::icYield1);
        Type(QStringLiteral("253"));
        Type(QStringLiteral("181"));
        Key(Qt::Key_Escape);
        const int second = ADialog->SourceRow(ADialog->ViewIndex(1, DS::icRack));
        ASSERT_EQ(ADialog->Value(second, DS::icRack).ToString(), QStringLiteral("3"));
        DoubleClick(*ADialog, 1, DS::icRack);
        auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    }
    // Rack 5 typed into it and the question to move the earlier animal too answered with
    // AAnswer; AAsked is that question.
    void TypeRackFive(int AAnswer, QString &AAsked)
    {
        FPresenter->Answers = {AAnswer};
        Type(QStringLiteral("5"));
        Key(Qt::Key_Tab);
        ASSERT_FALSE(FPresenter->Records.isEmpty());
        AAsked = FPresenter->Records.last().Request.Message;
        Key(Qt::Key_Escape);
    }
    // The posted first and second milking's rack of an item.
    static std::map<int, int> RacksByMilking(const QJsonArray &ARows, int AItem)
    {
        std::map<int, int> racks;
        for (const QJsonValue &value : ARows) {
            const QJsonObject row = value.toObject();
            if (row.value(QStringLiteral("ItemNR")).toInt() != AItem)
                continue;
            for (const QJsonValue &yield : row.value(QStringLiteral("Yields")).toArray())
                racks[yield.toObject().value(QStringLiteral("Milking")).toInt()] =
                    yield.toObject().value(QStringLiteral("RACK_NUMBER")).toInt();
        }
        return racks;
    }
};

TEST_F(EditMPRAnimalsRackMoveTest, YesMovesOnlyTheFirstYieldOfEachEarlierAnimal)
{
    std::unique_ptr<TfrmEditMPRAnimals> dialog;
    ASSERT_NO_FATAL_FAILURE(EditRackOfRowTwo(dialog));

    // Rack 5 for row 2: the earlier animal is offered the move, and the user says Yes.
    QString asked;
    ASSERT_NO_FATAL_FAILURE(TypeRackFive(mrYes, asked));
    EXPECT_EQ(asked, QStringLiteral("Change previous rack numbers from 3 into 5?"));

    // Save now, without confirming the entries.
    FPresenter->Answers = {mrYes, mrNo, mrNo};
    QTest::mouseClick(dialog->btnSave, Qt::LeftButton);
    const QList<QJsonObject> posts = Posts(QStringLiteral("/mpr/animals"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonArray rows = QJsonDocument::fromJson(posts.last().value(QStringLiteral("body")).toString().toUtf8())
                                .object()
                                .value(QStringLiteral("Yields"))
                                .toArray();
    const std::map<int, int> first = RacksByMilking(rows, 1);
    EXPECT_EQ(first.at(1), 5);   // the bottle moved along
    EXPECT_EQ(first.at(2), 3);   // the other yield kept its rack
    EXPECT_EQ(RacksByMilking(rows, 2).at(1), 5);
}

// The question's text comes from the translation: a translation with a percent sign of its
// own (here "100%d", as a translator may write) is shown as written, with the two racks in it.
TEST_F(EditMPRAnimalsRackMoveTest, ATranslatedQuestionWithAPercentSignShowsTheRacks)
{
    const QString english = QStringLiteral("Change previous rack numbers from %s into %s?");
    const QJsonObject language{{QStringLiteral("EnglishName"), QStringLiteral("Dutch")},
                               {QStringLiteral("Primary"), 19},
                               {QStringLiteral("Sub"), 1},
                               {QStringLiteral("ISOLanguage"), QStringLiteral("nl")}};
    const QJsonObject dictionary{
        {QStringLiteral("LanguageCount"), 2},
        {QStringLiteral("Languages"), QJsonArray{QJsonObject{{QStringLiteral("EnglishName"), QStringLiteral("English")},
                                                             {QStringLiteral("Primary"), 9},
                                                             {QStringLiteral("Sub"), 1},
                                                             {QStringLiteral("ISOLanguage"), QStringLiteral("en")}},
                                                 language}},
        {QStringLiteral("TranslationCount"), 1},
        {QStringLiteral("Translations"),
         QJsonArray{QJsonArray{english, QStringLiteral("Rekken %s %n (100%d zeker) wijzigen in %s?")}}}};
    TTranslationManager::Instance()->Dictionary().OpenJson(QJsonDocument(dictionary).toJson());
    TTranslationManager::Instance()->Dictionary().SetLanguage(1);
    auto backToEnglish = qScopeGuard([] { TTranslationManager::ReleaseInstance(); });
    ASSERT_EQ(TranslateText(english), QStringLiteral("Rekken %s %n (100%d zeker) wijzigen in %s?"));

    std::unique_ptr<TfrmEditMPRAnimals> dialog;
    ASSERT_NO_FATAL_FAILURE(EditRackOfRowTwo(dialog));
    QString asked;
    ASSERT_NO_FATAL_FAILURE(TypeRackFive(mrNo, asked));
    EXPECT_EQ(asked, QStringLiteral("Rekken 3 %n (100%d zeker) wijzigen in 5?"));
}

} // namespace

#endif
