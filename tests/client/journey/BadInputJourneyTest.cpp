// Input a field cannot hold, typed (or pasted) with keys into the shown dialogs, one table per
// kind of editor: the editor says why it refuses, and what reaches the server is never the bad
// value, nor a value lost on the way.

#include "journey/DialogSweep.h"

#include "fClient.EditMPRAnimals.h"
#include "uClient.MPRAnimal.Datasource.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>
#include <limits>

namespace {

using namespace Journey;
using DS = TMPRAnimalDatasource;

const QString TooHigh = QStringLiteral("Value too high");
const QString TooLow = QStringLiteral("Value too low");

// Shows the page a control is on by clicking its tab, then gives the control.
QWidget *ShowNamed(QWidget *ADialog, const QString &AName)
{
    QWidget *field = FindChild(ADialog, AName);
    if (!field)
        return nullptr;
    for (QWidget *page = field; page && page != ADialog; page = page->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr);
        const int index = tabs ? tabs->indexOf(page) : -1;
        if (index >= 0 && tabs->currentIndex() != index) {
            QTabBar *bar = tabs->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
            QCoreApplication::processEvents();
        }
    }
    return field->isVisible() ? field : nullptr;
}

// The dialogs on records of the demo world: farm 1, its first cow and its open session 2.
void OpenFarm()
{
    qint64 id = 1;
    DialogLaunchers().EditFarm(id, 0);
}
void OpenSession()
{
    qint64 id = 2;
    qint64 farm = 1;
    DialogLaunchers().EditMPR(id, farm);
}
void OpenAnimal()
{
    DialogLaunchers().EditAnimal(1, 1, false, {});
}

class BadInputJourneyTest : public TJourneyTest
{
protected:
    int RequestCount() const { return Requests({}, {}).size(); }

    // Opens the dialog (AOpen calls its launcher on a demo record) and runs AInput on it once
    // it has loaded; then clicks Save, and closes the dialog when it stays open.
    void RunOnDialog(const std::function<void()> &AOpen, const std::function<void(QWidget &)> &AInput)
    {
        TModalSteps steps;
        steps.WhenAnyModalShown([&](QWidget &ADialog) {
            WaitForServerQuiet([this] { return RequestCount(); });
            ClearRequests();
            AInput(ADialog);
            if (auto *save = ADialog.findChild<QPushButton *>(QStringLiteral("btnSave")); save && save->isVisible() && save->isEnabled())
                Click(save);
            WaitForServerQuiet([this] { return RequestCount(); });
            if (ADialog.isVisible())
                CloseDialog(&ADialog);
        });
        AOpen();
        EXPECT_TRUE(steps.AllRan());
    }

    static void TypeInto(QWidget &ADialog, const QString &AField, const QString &ATyped)
    {
        QWidget *field = ShowNamed(&ADialog, AField);
        ASSERT_NE(field, nullptr) << AField.toStdString();
        Focus(field);
        SelectAllAndType(ATyped);
    }

    void ExpectSaid(const QString &AMessage)
    {
        EXPECT_TRUE(Messages().contains(AMessage)) << Messages().join(QLatin1Char('|')).toStdString();
        FPresenter->Records.clear();
    }
};

// Whole numbers in number editors: out of the field's range is brought to the bound and said;
// the dialog saves what its fields hold.
TEST_F(BadInputJourneyTest, NumberEditorsSayAndKeepTheirRange)
{
    struct TCase
    {
        const char *Launcher, *Field, *Typed, *Member;
        double Low, High;
        QString Message;
    };
    const TCase cases[] = {
        {"EditFarm", "spedDryOff", "2147483648", "DryPeriod", 0, 365, TooHigh},
        {"EditMPR", "sedtMilkingsCount", "2147483648", "MilkingsCount", 1, 3, TooHigh},
        {"EditMPR", "sedtMilkingsCount", "99999999999999999999", "MilkingsCount", 1, 3, TooHigh},
        {"EditMPR", "sedtMilkingsCount", "1400", "MilkingsCount", 1, 3, TooHigh},
        {"EditMPR", "sedtMilkingsCount", "0", "MilkingsCount", 1, 3, TooLow},
        {"EditMPR", "sedtMilkingsCount", "-1", "MilkingsCount", 1, 3, TooLow},
        {"EditMPR", "sedtAnimalCount", "2147483648", "ANIMALCOUNT", 0, 99999, TooHigh},
        {"EditMPR", "sedtAnimalCount", "99999999999999999999", "ANIMALCOUNT", 0, 99999, TooHigh},
    };
    // The session has times for a third milking, so that a count brought to 3 can be saved (a
    // used milking without a time is refused).
    QJsonObject session = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 2);
    const QString day = session.value(QStringLiteral("MCDate")).toString().left(10);
    session.insert(QStringLiteral("MILKING3_START"), day + QStringLiteral("T21:00:00.000"));
    session.insert(QStringLiteral("MILKING3_END"), day + QStringLiteral("T22:00:00.000"));
    Store().Upsert(QStringLiteral("mprs"), QStringLiteral("MPRID"), session);
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Launcher) + " " + c.Field + " " + c.Typed);
        FPresenter->Records.clear();
        const auto input = [&](QWidget &ADialog) { TypeInto(ADialog, c.Field, c.Typed); };
        if (QLatin1String(c.Launcher) == QLatin1String("EditFarm"))
            RunOnDialog(OpenFarm, input);
        else
            RunOnDialog(OpenSession, input);
        ExpectSaid(c.Message);
        const QList<QJsonValue> posted = Posted(QLatin1String(c.Member));
        EXPECT_FALSE(posted.isEmpty()) << "the record with its " << c.Member << " was not saved";
        for (const QJsonValue &value : posted) {
            EXPECT_TRUE(value.isDouble()) << c.Member;
            EXPECT_GE(value.toDouble(), c.Low) << c.Member;
            EXPECT_LE(value.toDouble(), c.High) << c.Member;
        }
    }
}

// Dates: a day that does not exist is refused with the reason, and the date the record had
// stays.
TEST_F(BadInputJourneyTest, DateEditorsRefuseDaysThatDoNotExist)
{
    const QJsonObject before = Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), 1);
    for (const char *typed : {"31-02-2020", "30-02-2021", "morgen"}) {
        SCOPED_TRACE(typed);
        FPresenter->Records.clear();
        RunOnDialog(OpenAnimal,
                    [&](QWidget &ADialog) { TypeInto(ADialog, QStringLiteral("dedtCullingDate"), QLatin1String(typed)); });
        ExpectSaid(QStringLiteral("Invalid date"));
        for (const QJsonValue &value : Posted(QStringLiteral("CullingDate")))
            EXPECT_EQ(value, before.value(QStringLiteral("CullingDate")));
    }
    // A day that exists is taken as typed, also when Save is the next thing clicked.
    FPresenter->Records.clear();
    RunOnDialog(OpenAnimal,
                [&](QWidget &ADialog) { TypeInto(ADialog, QStringLiteral("dedtCullingDate"), QStringLiteral("15-03-2020")); });
    EXPECT_FALSE(Messages().contains(QStringLiteral("Invalid date"))) << Messages().join(QLatin1Char('|')).toStdString();
    const QList<QJsonValue> posted = Posted(QStringLiteral("CullingDate"));
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_TRUE(posted.last().toString().startsWith(QLatin1String("2020-03-15"))) << posted.last().toString().toStdString();
}

// Text: a paste longer than the field holds is cut to what it holds, and said.
TEST_F(BadInputJourneyTest, TextEditorsSayWhatTheyCut)
{
    const QString huge(100003, QLatin1Char('x'));
    FPresenter->Records.clear();
    RunOnDialog(OpenSession, [&](QWidget &ADialog) {
        QWidget *field = ShowNamed(&ADialog, QStringLiteral("edEquipment"));
        ASSERT_NE(field, nullptr);
        Focus(field);
        QApplication::clipboard()->setText(huge);
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_V, Qt::ControlModifier);
    });
    ExpectSaid(QStringLiteral("The text is too long: it holds at most 32767 characters."));
    for (const QJsonValue &value : Posted(QStringLiteral("Equipment")))
        EXPECT_LE(value.toString().size(), 32767);
}

// The cells of the batch entry: a minus in a yield, rack or bottle, and a number too long for
// its field, are refused with the reason; nothing negative or emptied reaches the server.
TEST_F(BadInputJourneyTest, BatchEntryCellsSayWhatTheyRefuse)
{
    struct TCase
    {
        int Code;
        const char *Typed;
        QString Message;
    };
    const TCase cases[] = {
        {DS::icYield1, "-5", TooLow},
        {DS::icBottle, "-5", TooLow},
        {DS::icBottle, "12345678901234567890", TooHigh},
        {DS::icRack, "12345678901234567890", TooHigh},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Code) + " " + c.Typed);
        FPresenter->Records.clear();
        QString shown;
        TModalSteps steps;
        steps.WhenShown<TfrmEditMPRAnimals>([&](TfrmEditMPRAnimals &ADialog) {
            WaitForServerQuiet([this] { return RequestCount(); });
            ClearRequests();
            const QModelIndex cell = ADialog.ViewIndex(0, c.Code);
            EXPECT_TRUE(cell.isValid()) << "no cell " << c.Code;
            if (cell.isValid()) {
                ClickCell(ADialog.grdMPRAnimals, cell);
                Press(Qt::Key_F2);
                if (WaitUntil([&] { return ADialog.grdMPRAnimals->IsEditing(); })) {
                    SelectAllAndType(QLatin1String(c.Typed));
                    if (auto *edit = qobject_cast<QLineEdit *>(Focused()))
                        shown = edit->text();
                    Press(Qt::Key_Escape);
                }
            }
            ADialog.done(mrCancel);
        });
        DialogLaunchers().EditMPRAnimals(2, {}, {});
        EXPECT_TRUE(steps.AllRan());
        EXPECT_TRUE(Changes().isEmpty());
        ExpectSaid(c.Message);
        EXPECT_FALSE(shown.contains(QLatin1Char('-')));
        EXPECT_LE(shown.size(), 9);
        for (const char *member : {"Yield", "RACK_NUMBER", "ROW_NR"})
            for (const QJsonValue &value : Posted(QLatin1String(member)))
                if (!value.isNull()) {
                    EXPECT_TRUE(value.isDouble()) << member;
                    EXPECT_GE(value.toDouble(), 0) << member;
                    EXPECT_LE(value.toDouble(), double(std::numeric_limits<qint32>::max())) << member;
                }
    }
}

} // namespace
