// Choosing a farm's sampler as a user does: the farm dialog's sampler "...", the sampler list in
// edit mode, a rename, then the row the user leaves the focus on, Ok, and the farm saved. Judged
// by what the server received for the farm's sampler and for the samplers.

#include "journey/Journey.h"

#include "cxtvnEditors.h"
#include "fClient.EditFarm.h"
#include "fClient.EditSampler.h"
#include "tvnGridView.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.Sampler.Datasource.h"

#include <QAction>
#include <QJsonArray>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

using namespace Journey;

class SamplerChoiceJourneyTest : public TJourneyTest
{
protected:
    static QModelIndex NameCell(TfrmEditSampler &ADialog, const QString &AName)
    {
        TdsSamplers *source = ADialog.DataSource();
        for (int row = 0; row < source->RowCount(); ++row) {
            const TSampler *sampler = source->Item(row);
            if (sampler && sampler->SamplerNAME.HasValue() && sampler->SamplerNAME.Value() == AName)
                return SourceCell(ADialog.grdSamplers, row, TdsSamplers::icSamplerNAME);
        }
        ADD_FAILURE() << "no sampler " << AName.toStdString();
        return {};
    }

    static void ClickTab(QTabWidget *ATabs, QWidget *APage)
    {
        QTabBar *bar = ATabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(ATabs->indexOf(APage)).center());
        QCoreApplication::processEvents();
    }

    // The "..." button at the right end of the sampler editor.
    static QToolButton *EllipsisOf(TcxButtonEdit *AEdit)
    {
        for (QToolButton *button : AEdit->findChildren<QToolButton *>())
            if (button->defaultAction() == AEdit->Button())
                return button;
        ADD_FAILURE() << "no ellipsis button";
        return nullptr;
    }
};

// F2 on a sampler, a new name, then either a click on another row or Enter: Ok chooses the row
// that has the focus then, and only the renamed sampler is posted.
TEST_F(SamplerChoiceJourneyTest, TheFarmGetsTheSamplerOfTheFocusedRowAndOnlyTheRenamedOneIsPosted)
{
    struct TCase
    {
        const char *Name;
        QString Renamed;
        qint64 RenamedID;
        QString NewName;
        QString ClickedAfter;   // empty: Enter confirms the name
        qint64 Chosen;
    };
    const TCase cases[] = {
        {"a click on another row", QStringLiteral("Jan de Vries (car 1)"), 1, QStringLiteral("Jan de Vries (car 7)"),
         QStringLiteral("Anouk Bakker (car 2)"), 2},
        {"enter", QStringLiteral("Pieter Smit (car 3)"), 3, QStringLiteral("Pieter Smit (car 8)"), QString(), 3},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ClearRequests();
        FPresenter->Records.clear();
        TModalSteps steps;
        steps.WhenShown<TfrmEditFarm>([&](TfrmEditFarm &AFarm) {
            auto *sampler = Child<TcxButtonEdit>(&AFarm, QStringLiteral("edtSampler"));
            ASSERT_TRUE(sampler);
            ASSERT_TRUE(WaitUntil([&] { return sampler->isEnabled(); }));
            ClickTab(AFarm.pcBase, Child(&AFarm, QStringLiteral("tsSettings")));
            for (QRadioButton *radio : Child(&AFarm, QStringLiteral("rgICAR"))->findChildren<QRadioButton *>())
                if (radio->text() == QStringLiteral("A")) {
                    Focus(radio);
                    Press(Qt::Key_Space);
                }
            ASSERT_TRUE(WaitUntil([&] { return sampler->isVisible(); }));
            QToolButton *ellipsis = EllipsisOf(sampler);
            ASSERT_TRUE(ellipsis);
            Click(ellipsis);   // the sampler list is answered below, inside this click
            Click(&AFarm, QStringLiteral("btnSave"));
            EXPECT_TRUE(WaitUntil([&] { return !AFarm.isVisible(); }));
        });
        steps.WhenShown<TfrmEditSampler>([&](TfrmEditSampler &ADialog) {
            ASSERT_TRUE(WaitUntil([&] { return ADialog.DataSource()->RowCount() >= 4; }));
            Click(ADialog.btnEdit);
            ClickCell(ADialog.grdSamplers, NameCell(ADialog, c.Renamed));
            // A click on the focused row opens its editor after the double-click time; the
            // user's F2 comes after that pause.
            QTest::qWait(QApplication::doubleClickInterval() + 100);
            Press(Qt::Key_F2);
            SelectAllAndType(c.NewName);
            if (c.ClickedAfter.isEmpty())
                Press(Qt::Key_Return);
            else
                ClickCell(ADialog.grdSamplers, NameCell(ADialog, c.ClickedAfter));
            Click(ADialog.btnOk);
            EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }));
        });
        qint64 id = 1;
        ExecuteEditFarm(id, 0);
        EXPECT_TRUE(steps.AllRan());
        EXPECT_TRUE(steps.StrayModals().isEmpty()) << steps.StrayModals().join(QLatin1Char(',')).toStdString();

        // The samplers: the renamed one, under its id, and nothing else.
        const QList<QJsonObject> samplerPosts = Requests("POST", QStringLiteral("/sampler"));
        ASSERT_EQ(samplerPosts.size(), 1);
        const QJsonObject posted = BodyOf(samplerPosts.first()).value(QStringLiteral("Data")).toObject();
        EXPECT_EQ(posted.value(QStringLiteral("SamplerID")).toInteger(), c.RenamedID);
        EXPECT_EQ(posted.value(QStringLiteral("SamplerNAME")).toString(), c.NewName);
        for (const auto &record : std::as_const(FPresenter->Records))
            EXPECT_FALSE(record.Text.contains(QLatin1String("needs a name"))) << record.Text.toStdString();

        // The farm: the sampler of the row the user left the focus on.
        const QList<QJsonObject> settingsPosts = Requests("POST", QStringLiteral("/farms/settingsform"));
        ASSERT_EQ(settingsPosts.size(), 1);
        const QJsonObject settings = BodyOf(settingsPosts.first()).value(QStringLiteral("Data")).toObject();
        EXPECT_EQ(settings.value(QStringLiteral("SamplerID")).toInteger(), c.Chosen);
        EXPECT_EQ(settings.value(QStringLiteral("ICAR")).toInt(), 0);
    }
}

} // namespace
