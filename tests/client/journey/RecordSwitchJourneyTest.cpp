// Switching the shown record with typed edits in it, as a user does it on the companies screen:
// a value typed into "Place", then another company chosen in the combo box (one arrow key, or
// "New" with a new name). No keeps the company and what was typed; Yes shows the other one;
// nothing reaches the server either way.

#include "journey/DialogSweep.h"

#include "fClient.EditCompanies.h"
#include "tvnGridView.h"
#include "uClient.Company.Datasource.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace Journey;

const QString SwitchQuestion = QStringLiteral("The changes have not been saved. Switch and lose them?");

class RecordSwitchJourneyTest : public TSweepTest
{
protected:
    int Questions() const
    {
        int count = 0;
        for (const auto &record : FPresenter->Records)
            count += record.Text == SwitchQuestion;
        return count;
    }
    // The view cell of column ACode in the row whose kind reads AKind.
    static QModelIndex CellOfKind(TfrmEditCompanies &AScreen, const QString &AKind, int ACode)
    {
        TdsCompany *source = AScreen.DataSource();
        for (int row = 0; row < source->RowCount(); ++row)
            if (source->index(row, source->ColumnOfItemCode(TdsCompany::ccKind)).data().toString() == AKind)
                return SourceCell(AScreen.grdCompany, row, ACode);
        return {};
    }
    static QString CompanyShown(TfrmEditCompanies &AScreen)
    {
        const TCompanyEditFormFull *company = AScreen.DataSource()->Company();
        return company && company->CompanyName.HasValue() ? company->CompanyName.Value() : QString();
    }
};

TEST_F(RecordSwitchJourneyTest, CompaniesAsksBeforeAnotherCompanyDropsWhatWasTyped)
{
    const QString typed = QStringLiteral("Wageningen");
    struct TCase
    {
        const char *Name;
        bool ByNew;   // else one arrow key in the combo box
        int Answer;
    };
    const TCase cases[] = {{"arrow key, No", false, mrNo},
                           {"arrow key, Yes", false, mrYes},
                           {"new, No", true, mrNo},
                           {"new, Yes", true, mrYes}};
    int formID = 9100;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto *screen = Open<TfrmEditCompanies>(formID++, QStringLiteral("TfrmEditCompanies"), QStringLiteral("Companies"));
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(WaitUntil([screen] { return screen->cbCompany->count() > 1; }));
        Focus(screen->cbCompany);
        Press(Qt::Key_Down);
        ASSERT_TRUE(WaitUntil([screen] { return screen->DataSource()->RowCount() > 0; }));
        const QString first = CompanyShown(*screen);
        ASSERT_EQ(screen->cbCompany->currentText(), first);

        const QModelIndex place = CellOfKind(*screen, QStringLiteral("Place"), TdsCompany::ccText);
        ASSERT_TRUE(place.isValid());
        ClickCell(screen->grdCompany, place);
        Press(Qt::Key_F2);
        ASSERT_TRUE(WaitUntil([screen] { return screen->grdCompany->IsEditing(); }));
        SelectAllAndType(typed);
        ClearRequests();
        FPresenter->Records.clear();
        FPresenter->Answers.push_back(c.Answer);
        Focus(screen->cbCompany);
        if (c.ByNew) {
            SelectAllAndType(QStringLiteral("Zuidelijke Melkcontrole"));
            ASSERT_TRUE(screen->btnNew->isEnabled());
            Click(screen->btnNew);
        } else {
            Press(Qt::Key_Down);
        }
        QCoreApplication::processEvents();

        EXPECT_EQ(Questions(), 1) << Messages().join(QLatin1Char('|')).toStdString();
        if (c.Answer == mrNo) {
            EXPECT_EQ(CompanyShown(*screen), first);
            EXPECT_EQ(screen->cbCompany->currentText(), first);
            EXPECT_EQ(CellOfKind(*screen, QStringLiteral("Place"), TdsCompany::ccText).data().toString(), typed);
            EXPECT_TRUE(Requests("GET", QStringLiteral("/company/editform")).isEmpty());
        } else {
            EXPECT_NE(CompanyShown(*screen), first);
            const QModelIndex other = CellOfKind(*screen, QStringLiteral("Place"), TdsCompany::ccText);
            EXPECT_NE(other.data().toString(), typed);
        }
        EXPECT_TRUE(Changes().isEmpty());
        FPresenter->Answers.clear();
        FPresenter->Answers.push_back(mrYes);   // closing asks too
        FManager->CloseForm(screen);
        QCoreApplication::processEvents();
        FPresenter->Answers.clear();
    }
}

} // namespace
