// The companies screen's combo names the company whose data is shown and saved: a name typed
// into it without New names no company, and is taken back when the user goes on to the grid
// (by a click or by Tab), so a Save never says "saved" under a name that was not saved.

#include "journey/DialogSweep.h"

#include "fClient.EditCompanies.h"
#include "tvnGridView.h"
#include "uClient.Company.Datasource.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QPushButton>

namespace {

using namespace Journey;

class CompanyComboJourneyTest : public TSweepTest
{
protected:
    // The row is looked up by its kind in the datasource, so the test does not depend on where the
    // Place row stands. Without such a row the index is invalid, and the caller's assert ends the
    // test before it clicks.
    static QModelIndex PlaceCell(TfrmEditCompanies &AScreen)
    {
        TdsCompany *source = AScreen.DataSource();
        for (int row = 0; row < source->RowCount(); ++row)
            if (source->index(row, source->ColumnOfItemCode(TdsCompany::ccKind)).data().toString() == QLatin1String("Place"))
                return SourceCell(AScreen.grdCompany, row, TdsCompany::ccText);
        return {};
    }
};

TEST_F(CompanyComboJourneyTest, ANameTypedWithoutNewIsTakenBackAndTheSaveIsTheShownCompanys)
{
    const QString picked = QStringLiteral("Northern Herd Testing");
    // A company that is not in the store gives ID 0, which the next assert stops; otherwise the
    // later ID checks would compare with nothing real.
    const qint64 pickedID = Store().Find(QStringLiteral("companies"), QStringLiteral("CompanyName"), picked).value(QStringLiteral("ID")).toInteger();
    ASSERT_GT(pickedID, 0);
    const QString path = QStringLiteral("/company/editform");
    struct TCase
    {
        const char *Name;
        bool ByTab;   // else a click on the cell
    };
    // Each pass opens its screen under its own ID: 9460 for the click, 9461 for Tab.
    int formID = 9460;
    for (const TCase c : {TCase{"click", false}, TCase{"tab", true}}) {
        SCOPED_TRACE(c.Name);
        auto *screen = Open<TfrmEditCompanies>(formID++, QStringLiteral("TfrmEditCompanies"), QStringLiteral("Companies"));
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(WaitUntil([screen] { return screen->cbCompany->count() > 1; }));
        Focus(screen->cbCompany);
        // The index bound ends the loop at the last company when the name is not in the list.
        while (screen->cbCompany->currentText() != picked && screen->cbCompany->currentIndex() < screen->cbCompany->count() - 1)
            Press(Qt::Key_Down);
        // The combo's text alone does not show that the company's data has arrived, so the wait is
        // on the ID the datasource holds.
        ASSERT_TRUE(WaitUntil([&] {
            return screen->DataSource()->Company() && screen->DataSource()->Company()->ID.GetValueOrDefault(0) == pickedID;
        }));
        WaitForServerQuiet([this] { return RequestCount(); });

        SelectAllAndType(QStringLiteral("Acme Testing"));
        const QModelIndex place = PlaceCell(*screen);
        ASSERT_TRUE(place.isValid());
        if (c.ByTab) {
            Press(Qt::Key_Tab);
            // New may take the focus between the combo and the grid; a second Tab is pressed only
            // then.
            if (Focused() == screen->btnNew)
                Press(Qt::Key_Tab);
        }
        // In the click pass this is what leaves the combo; in the Tab pass the combo has already
        // lost the focus, and the click only picks the cell to edit.
        ClickCell(screen->grdCompany, place);
        EXPECT_EQ(screen->cbCompany->currentText(), picked);
        Press(Qt::Key_F2);
        ASSERT_TRUE(WaitUntil([screen] { return screen->grdCompany->IsEditing(); }));
        // The text differs per pass ("Assen click", "Assen tab"), so the second pass does not
        // retype the first one's value.
        SelectAllAndType(QStringLiteral("Assen %1").arg(QLatin1String(c.Name)));
        Press(Qt::Key_Return);

        // Cleared after the edit, so that the single POST expected below belongs to this Save.
        ClearRequests();
        // The count before Save is also the index of the first message that comes after it.
        const int first = FPresenter->Records.size();
        QString comboWhenSaid;
        Click(screen->btnSave);
        ASSERT_TRUE(WaitUntil([&] { return FPresenter->Records.size() > first; }));
        comboWhenSaid = screen->cbCompany->currentText();
        const QList<QJsonObject> posts = Requests("POST", path);
        ASSERT_EQ(posts.size(), 1);
        const QJsonObject sent =
            QJsonDocument::fromJson(posts.first().value(QStringLiteral("body")).toString().toUtf8()).object();
        EXPECT_EQ(sent.value(QStringLiteral("ID")).toInteger(), pickedID);
        EXPECT_EQ(FPresenter->Records[first].Text, QStringLiteral("Company data saved"));
        // What the combo reads is the company saved.
        EXPECT_EQ(comboWhenSaid, picked);
        EXPECT_EQ(Store().Find(QStringLiteral("companies"), QStringLiteral("ID"), pickedID).value(QStringLiteral("CompanyName")).toString(),
                  picked);
        EXPECT_TRUE(Store().Find(QStringLiteral("companies"), QStringLiteral("CompanyName"), QStringLiteral("Acme Testing")).isEmpty());
        // The Yes is there in case closing asks; clearing the answers afterwards keeps an unused
        // one out of the next pass.
        FPresenter->Answers.push_back(mrYes);
        FManager->CloseForm(screen);
        QCoreApplication::processEvents();
        FPresenter->Answers.clear();
    }
}

} // namespace
