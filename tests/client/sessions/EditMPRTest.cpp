// The recording-session dialog against the stand-in server: a new session from the farm's
// settings, the milk-method rule, the KODA variant's sorting, delete and the log.
#include "SessionDialogTestSupport.h"

#include "cxtvnDateEdit.h"
#include "cxtvnEditors.h"
#include "cxtvnToggleSwitch.h"
#include "fClient.EditMPR.h"
#include "tvnGridModel.h"
#include "uClient.Codes.h"

#include <QColor>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#ifdef KRD_HAVE_STANDINSERVER

using namespace SessionTest;

namespace {

// Drives the session dialog with clicks and combo choices and judges it by the JSON that reaches
// the server, the messages kept in FPresenter and the dialog's own state. Each test builds its
// dialog through Open. Those that save go through SaveAndWait, which turns the newest recorded
// request back into the session object. Session id 0 opens a new session and 4242 stands for one
// that cannot be loaded. Data in the server's store, the login and the presenter's answers have to
// be in place before the step that uses them.
class EditMPRTest : public TSessionDialogTest
{
protected:
    // Does no waiting of its own, so a caller asserts that MPR() is not null before it touches the
    // fields. Both ids are qint64 and the compiler will not notice a swap: the session comes
    // first, then the farm.
    std::unique_ptr<TfrmEditMPR> Open(qint64 AMPRID, qint64 AFarmID)
    {
        auto dialog = std::make_unique<TfrmEditMPR>(AMPRID, AFarmID);
        dialog->show();
        return dialog;
    }
    // Saves and waits for the answer; the posted session.
    QJsonObject SaveAndWait(TfrmEditMPR &ADialog)
    {
        // Counted before the click, because one test may save twice on the same dialog and the
        // second answer must be judged by its own request.
        const int before = Posts(QStringLiteral("/mpr/editform")).size();
        ADialog.btnSave->click();
        // EXPECT and not ASSERT, since googletest's ASSERT macros return without a value and do
        // not compile in a function that returns one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ADialog.Busy(); }, 10000));
        const QList<QJsonObject> posts = Posts(QStringLiteral("/mpr/editform"));
        // Exactly one new request is accepted. None at all or a doubled one gives an empty object,
        // which a caller can catch by asserting that the result is not empty.
        if (posts.size() != before + 1)
            return {};
        // The recorded request holds its body as text, so it is parsed a second time; the
        // session's fields sit under "Data".
        return QJsonDocument::fromJson(posts.last().value(QStringLiteral("body")).toString().toUtf8())
            .object()
            .value(QStringLiteral("Data"))
            .toObject();
    }
    // A failing ASSERT leaves only this helper. The calling test is marked as failed but runs on
    // with the old selection.
    static void Select(TcxComboBox *ACombo, qint32 ACode) { ASSERT_TRUE(SelectComboItem(ACombo, ACode, false)); }
};

// Saves twice on one dialog: the first try lacks a date and leaves the dialog open, the second
// closes it. The grouping changes made before the refusal must still be there in the second
// request.
TEST_F(EditMPRTest, ANewSessionCopiesTheFarmSettingsAndHandsBackItsId)
{
    auto dialog = Open(0, 1);
    ASSERT_NE(dialog->MPR(), nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("New MPR"));
    EXPECT_TRUE(dialog->tsAddMissingAnimals->Checked());
    EXPECT_EQ(dialog->sedtMilkingsCount->Value().ToString(), QStringLiteral("2"));
    EXPECT_EQ(dialog->cbMilkMethod->currentText(), QStringLiteral("Morning and evening"));
    EXPECT_EQ(dialog->edtSampler->text(), QStringLiteral("Jan de Vries (car 1)"));
    EXPECT_TRUE(dialog->ItemShown(QStringLiteral("Milking 2: Start")));
    EXPECT_FALSE(dialog->ItemShown(QStringLiteral("Milking 3: Start")));
    EXPECT_FALSE(dialog->ItemShown(QStringLiteral("Orders")));   // farm 1 has MPR type 1
    // Groupings: the farm's (1, 2) checked first, then the rest.
    ASSERT_EQ(dialog->lbResultGrouping->count(), 3);
    EXPECT_EQ(dialog->CheckedGroupings(), (std::vector<qint32>{1, 2}));
    // Ticking comes before unticking on purpose. With all three rows checked nothing has to move,
    // so item 0 is still grouping 1 on the next line.
    dialog->lbResultGrouping->item(2)->setCheckState(Qt::Checked);
    dialog->lbResultGrouping->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(dialog->CheckedGroupings(), (std::vector<qint32>{2, 3}));
    // Item 2 was ticked above and is unticked now, because the list keeps checked groupings on
    // top: the rows 1, 2, 3 have become 2, 3, 1.
    EXPECT_EQ(dialog->lbResultGrouping->item(2)->checkState(), Qt::Unchecked);

    // No date yet: the server refuses and Save can be pressed again.
    QJsonObject posted = SaveAndWait(*dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->btnSave->isEnabled());
    EXPECT_EQ(FPresenter->Records.last().Request.DlgType, mtError);

    dialog->dedtMCDate->SetDate(DateFromQt(Today().addDays(3)).Value);
    posted = SaveAndWait(*dialog);
    // Success hides the dialog but does not destroy it; the unique_ptr still owns it, so MPRID()
    // can be read further down.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(FPresenter->Records.last().Request.Message, QStringLiteral("MPR data saved"));
    EXPECT_EQ(posted.value(QStringLiteral("FarmID")).toInt(), 1);
    EXPECT_EQ(posted.value(QStringLiteral("MCDiff")).toInt(), 0);
    EXPECT_EQ(posted.value(QStringLiteral("MilkTests")).toArray(), QJsonArray());   // no orders with MPR type 1
    EXPECT_EQ(posted.value(QStringLiteral("MilkingsCount")).toInt(), 2);
    // ICAR "B": no sampler.
    EXPECT_EQ(posted.value(QStringLiteral("ICAR")).toInt(), 1);
    // Qt keeps JSON numbers as doubles, so this accepts null as well as an absent key. The sampler
    // field did hold a name when the dialog opened.
    EXPECT_FALSE(posted.value(QStringLiteral("SamplerID")).isDouble());
    EXPECT_EQ(posted.value(QStringLiteral("RESULT_GROUPINGS")).toArray(), (QJsonArray{2, 3}));
    EXPECT_TRUE(posted.value(QStringLiteral("AddMissingAnimals")).toBool());
    // The dialog was opened with id 0, so a higher id can only have come in with the save. The
    // store lookup then shows that the session was really kept under it.
    EXPECT_GT(dialog->MPRID(), 7);
    EXPECT_FALSE(Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), static_cast<double>(dialog->MPRID())).isEmpty());
}

// Uses a session with three milkings so that there are second and third times to leave out.
// Choosing method 2 locks the count, hides the milking rows and makes the saved count 1.
TEST_F(EditMPRTest, MilkMethodTwoSendsNoSecondAndThirdMilkingTimes)
{
    auto dialog = Open(4, 2);   // a three-milking session
    ASSERT_NE(dialog->MPR(), nullptr);
    EXPECT_TRUE(dialog->ItemShown(QStringLiteral("Milking 3: Start")));
    Select(dialog->cbMilkMethod, 2);
    EXPECT_FALSE(dialog->sedtMilkingsCount->isEnabled());
    EXPECT_FALSE(dialog->ItemShown(QStringLiteral("Milking 1: Start")));
    EXPECT_FALSE(dialog->ItemShown(QStringLiteral("Sampling method")));
    const QJsonObject posted = SaveAndWait(*dialog);
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.value(QStringLiteral("MilkingsCount")).toInt(), 1);
    // Looking up an absent key in a QJsonObject gives undefined, so the times may be sent as null
    // or not at all. The streamed key tells which of the four failed.
    for (const char *key : {"MILKING2_START", "MILKING2_END", "MILKING3_START", "MILKING3_END"})
        EXPECT_TRUE(posted.value(QLatin1String(key)).isNull() || posted.value(QLatin1String(key)).isUndefined()) << key;
    // Milking 1's row is hidden too, yet its start is still sent: here hiding a row does not drop
    // its value.
    EXPECT_FALSE(posted.value(QStringLiteral("MILKING1_START")).toString().isEmpty());
    // Milking source 4 lifts the rule.
    auto again = Open(4, 2);
    Select(again->cbMilkMethod, 2);
    // The source is chosen after the method, so the later choice has to undo a lock that is
    // already in force.
    Select(again->cbMilkingSource, 4);
    EXPECT_TRUE(again->sedtMilkingsCount->isEnabled());
    EXPECT_TRUE(again->ItemShown(QStringLiteral("Milking 1: Start")));
}

TEST_F(EditMPRTest, TheKodaVariantSavesTheSortingItShows)
{
    // The login comes before Open, so that the dialog is built for the koda user.
    LogIn(QStringLiteral("koda"));
    auto dialog = Open(1, 1);
    ASSERT_NE(dialog->MPR(), nullptr);
    EXPECT_FALSE(dialog->ItemShown(QStringLiteral("Sorting farm")));
    EXPECT_TRUE(dialog->ItemShown(QStringLiteral("Sorting animal")));
    EXPECT_TRUE(dialog->ItemShown(QStringLiteral("Sampling method")));
    EXPECT_FALSE(dialog->ItemShown(QStringLiteral("Research")));
    Select(dialog->cbResultSorting, 2);
    Select(dialog->cbResultForm, 2);   // hidden: must not be saved
    const QJsonObject posted = SaveAndWait(*dialog);
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.value(QStringLiteral("RESULT_SORTING")).toInt(), 2);
    // Only rules out the hidden choice. Any other stored value passes, and so does an absent key,
    // which toInt reads as 0.
    EXPECT_NE(posted.value(QStringLiteral("RESULT_FORM")).toInt(), 2);
}

// "Delete" and "Drop yields no sample" close the dialog with Cancel whatever the answer; only
// Yes sends the request.
TEST_F(EditMPRTest, DeleteAndDropCloseOnNoWithoutARequestAndYesRemovesTheSession)
{
    struct TCase
    {
        const char *Button;
        const char *Path;
        QByteArray Verb;
    };
    // The buttons are given by object name, because findChild looks them up by that; verb and path
    // pick out the one request each of them would send.
    const TCase cases[] = {{"btnDeleteMPR", "/restapi/V1/mpr", "DELETE"},
                           {"btnDropYieldsNoSample", "/restapi/V1/mpr/dropyieldsnosample", "POST"}};
    // Each turn needs a dialog of its own, since the answer No closes it. Session 3 survives both
    // turns because nothing is sent, and is there for the Yes part below.
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Button);
        auto dialog = Open(3, 1);
        ASSERT_NE(dialog->MPR(), nullptr);
        auto *button = dialog->findChild<QPushButton *>(QString::fromLatin1(test.Button));
        ASSERT_NE(button, nullptr);
        button->show();   // the drop button belongs to the tester's view
        // The answer is queued before the click, because the question comes up while mouseClick is
        // still running. The checks after it need no waiting, as the whole No path ends within the
        // click.
        FPresenter->Answers = {mrNo};
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), int(mrCancel));
        EXPECT_EQ(FPresenter->Records.last().Request.Message, QStringLiteral("Are you sure?"));
        EXPECT_TRUE(FServer->Server().Requests(test.Verb, QString::fromLatin1(test.Path)).isEmpty());
    }

    auto dialog = Open(3, 1);
    FPresenter->Answers = {mrYes};
    QTest::mouseClick(dialog->btnDeleteMPR, Qt::LeftButton);
    // With Yes a request goes out, so the dialog closes later, through the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 10000));
    EXPECT_EQ(dialog->result(), int(mrCancel));
    // Waited for separately, since the message need not be there yet at the moment the dialog
    // disappears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FPresenter->Records.last().Request.Message == QStringLiteral("Succesfully deleted MPR!"); }, 10000));
    for (const QJsonValue &value : Store().Array(QStringLiteral("mprs")))
        EXPECT_NE(value.toObject().value(QStringLiteral("MPRID")).toInt(), 3);
}

// "Add missing animals" is a switch that warns when turned on for a stored session, and the
// sampler's clear button shows an icon that every desktop has; both are sent with the save.
TEST_F(EditMPRTest, TheSwitchWarnsAndTheSamplerIsClearedByItsButton)
{
    auto dialog = Open(1, 1);
    ASSERT_NE(dialog->MPR(), nullptr);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    // Looked up as a plain widget and then cast, so a wrong name and a widget of another type both
    // end as null at the next check.
    auto *toggle = qobject_cast<TdxToggleSwitch *>(dialog->findChild<QWidget *>(QStringLiteral("tsAddMissingAnimals")));
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->Checked());
    // Aims one height in from the left and half a height down, for a height of 20 at the point
    // (20, 10). The centre would move with the width the layout gives the widget.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(toggle->height(), toggle->height() / 2));
    EXPECT_TRUE(toggle->Checked());
    ASSERT_FALSE(FPresenter->Records.isEmpty());
    EXPECT_EQ(FPresenter->Records.last().Kind, TRecordingMessagePresenter::rkMessageBox);
    EXPECT_TRUE(FPresenter->Records.last().Text.startsWith(QStringLiteral("Activating the \"add missing animals\" feature")));

    // ICAR "A" shows the sampler; its clear button empties it.
    QRadioButton *icarA = nullptr;
    for (QRadioButton *radio : dialog->rgICAR->findChildren<QRadioButton *>())
        if (radio->text() == QStringLiteral("A"))
            icarA = radio;
    ASSERT_NE(icarA, nullptr);
    // Clicks near the left edge, where a radio button has its indicator, and not in the middle of
    // a possibly much wider widget.
    QTest::mouseClick(icarA, Qt::LeftButton, {}, QPoint(6, icarA->height() / 2));
    ASSERT_TRUE(dialog->edtSampler->isVisible());
    ASSERT_FALSE(dialog->edtSampler->text().isEmpty());
    auto *clear = dialog->edtSampler->findChild<QAction *>(QStringLiteral("actClearSampler"));
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->icon().pixmap(16, 16).isNull());
    QToolButton *clearButton = nullptr;
    // A QLineEdit shows an added action through a tool button of its own. That button carries no
    // name known here, so it is recognised by its default action.
    for (QToolButton *button : dialog->edtSampler->findChildren<QToolButton *>())
        if (button->defaultAction() == clear)
            clearButton = button;
    ASSERT_NE(clearButton, nullptr);
    ASSERT_TRUE(clearButton->isVisible());
    QTest::mouseClick(clearButton, Qt::LeftButton);
    EXPECT_TRUE(dialog->edtSampler->text().isEmpty());

    const QJsonObject posted = SaveAndWait(*dialog);
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.value(QStringLiteral("ICAR")).toInt(), 0);
    // With ICAR "A" the sampler counts, so its absence comes from the clear button and not from
    // the ICAR choice, as it does for a new session with "B".
    EXPECT_FALSE(posted.value(QStringLiteral("SamplerID")).isDouble());
    EXPECT_TRUE(posted.value(QStringLiteral("AddMissingAnimals")).toBool());
}

TEST_F(EditMPRTest, LogRowsAreColouredByType)
{
    // The entries are stored before the dialog opens. Id and type are equal, so row 0 is expected
    // to hold type 1 and row 2 type 3.
    for (int type = 1; type <= 3; ++type)
        Store().Upsert(QStringLiteral("mprlog"), QStringLiteral("ID"),
                       QJsonObject{{QStringLiteral("ID"), type},
                                   {QStringLiteral("MPRID"), 1},
                                   {QStringLiteral("LogType"), type},
                                   {QStringLiteral("Subject"), 2},
                                   {QStringLiteral("LogText"), QStringLiteral("Entry %1").arg(type)},
                                   {QStringLiteral("Created"), StandInDateText(Today()) + QStringLiteral("T10:00:00.000")},
                                   {QStringLiteral("Username"), QStringLiteral("staff")}});
    auto dialog = Open(1, 1);
    dialog->lcGeneral->setCurrentIndex(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->LogModel->rowCount() == 3; }, 10000));
    // Indexed by row: type 1 is black, type 2 orange and type 3 red.
    const QColor expected[] = {QColor(Qt::black), QColor(0xFD, 0x8F, 0x17), QColor(Qt::red)};
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = dialog->LogModel->index(row, 0);
        EXPECT_EQ(dialog->LogModel->data(index, Qt::ForegroundRole).value<QColor>(), expected[row]) << row;
    }
    // Row 1 is the entry of type 2, so the type reads "Warning"; its subject, also 2, reads "Milk
    // yields".
    EXPECT_EQ(dialog->LogModel->index(1, 0).data().toString(), QStringLiteral("Warning"));
    EXPECT_EQ(dialog->LogModel->index(1, 1).data().toString(), QStringLiteral("Milk yields"));
    EXPECT_EQ(dialog->LogModel->index(1, 2).data().toString(), QStringLiteral("Entry 2"));
}

// Without a loaded session there is nothing to save: MPR() stays null, Save is disabled and the
// user gets a message.
TEST_F(EditMPRTest, AFailedLoadDisablesSave)
{
    auto dialog = Open(4242, 1);
    EXPECT_EQ(dialog->MPR(), nullptr);
    EXPECT_FALSE(dialog->btnSave->isEnabled());
    EXPECT_EQ(FPresenter->Records.last().Request.Message, QStringLiteral("The MPR could not be loaded."));
}

} // namespace

#endif
