// Every dialog of the launcher registry and every screen of the screen registry against every
// kind of failed answer the stand-in server can give: 5xx with and without a body, refusals
// with a validation answer, HTML, empty and wrong-shaped 200s, truncated and dropped answers,
// an answer slower than the request deadline, one that trickles in, one far too large, and an
// answer for another record than the one asked or saved. Each is opened with the fault on its
// reading requests, and saved as a user saves it with the fault on its writing requests.
// Nothing may crash or outlast the deadline, every failure is said in a message, no "saved" is
// said of a change that was not stored, a failed save keeps its dialog open, the farm screen
// never shows one farm under another's name, nothing is saved after a load answered for another
// record, and a save answered for another record is refused with a message, sends nothing more
// and leaves that record as it was.
//
// The dialogs and screens are split into groups, one test suite each, so that the groups run
// side by side; the last group takes whatever no other group names, so a new dialog or screen
// is covered without being listed.

#include "journey/DialogSweep.h"

#include "RestServer.ActionManager.h"
#include "RestServer.NoAnswer.h"
#include "Shared.TDIManager.Intf.h"
#include "cxtvnButton.h"
#include "cxtvnEditors.h"
#include "fClient.Farms.h"
#include "uClient.RegisterScreens.h"
#include "uClient.ScreenRest.h"
#include "uStandInServer.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>

#include <iostream>

namespace {

using namespace Journey;

// Short, so the slow and trickling answers stay quick; long enough for a sanitized build's
// honest answer on a loaded machine.
constexpr int RequestDeadlineMs = 1000;
// From an action to its message: a request or two at the deadline and room for a busy machine.
constexpr int SettleMs = 2 * RequestDeadlineMs + 2000;
// Longer than this for one opening or one save is a hang: a dialog reads a handful of
// resources, each bounded by the deadline, and a sanitized build on a busy machine takes its
// time to read 50 MB.
constexpr int HangMs = 8 * RequestDeadlineMs + 15000;

struct TFault
{
    const char *Name;
    std::function<void(TStandInFault &)> Apply;
    // Its answers are another record's: a load's is refused, and a save's (the record the
    // answer names) goes no further.
    bool OtherRecord = false;
};

void Answer(TStandInFault &AFault, int AStatus, const QByteArray &ABody, const QByteArray &AContentType)
{
    AFault.Status = AStatus;
    AFault.Body = ABody;
    AFault.ContentType = AContentType;
}

const QList<TFault> &Faults()
{
    static const QByteArray json = "application/json";
    static const QList<TFault> faults{
        {"500 exception", [](TStandInFault &F) {
             Answer(F, 500, R"({"ExceptionMessage":"Database is down","BugReport":"at TDataModule.Open line 12"})", json);
         }},
        {"503 without body", [](TStandInFault &F) { Answer(F, 503, "", "text/html"); }},
        {"400 validation", [](TStandInFault &F) { Answer(F, 400, R"({"Kind":4,"Message":"The name is too long"})", json); }},
        {"403 validation", [](TStandInFault &F) { Answer(F, 403, R"({"Kind":4,"Message":"Not allowed"})", json); }},
        {"404 validation", [](TStandInFault &F) { Answer(F, 404, R"({"Kind":4,"Message":"No such record"})", json); }},
        {"409 validation", [](TStandInFault &F) { Answer(F, 409, R"({"Kind":4,"Message":"Changed by someone else"})", json); }},
        {"200 html", [](TStandInFault &F) { Answer(F, 200, "<html><body>Maintenance</body></html>", "text/html"); }},
        {"200 empty", [](TStandInFault &F) { Answer(F, 200, "", json); }},
        {"200 object without Kind", [](TStandInFault &F) { Answer(F, 200, R"({"Message":"Saved","Surprise":[1,2]})", json); }},
        {"200 array of numbers", [](TStandInFault &F) { Answer(F, 200, "[1,2]", json); }},
        {"200 of 50 MB", [](TStandInFault &F) {
             Answer(F, 200, "[\"" + QByteArray(50 * 1024 * 1024, 'x') + "\"]", json);
         }},
        {"truncated", [](TStandInFault &F) { F.Drop = TStandInDelivery::dMidBody; }},
        {"dropped", [](TStandInFault &F) { F.Drop = TStandInDelivery::dBeforeAnswer; }},
        {"slower than the deadline", [](TStandInFault &F) { F.DelayMs = RequestDeadlineMs + 500; }},
        {"trickling", [](TStandInFault &F) {
             F.SlowBytes = 1;
             F.SlowIntervalMs = RequestDeadlineMs / 3;
         }},
        {"answer for another record", [](TStandInFault &F) { F.OtherRecord = true; }, true},
    };
    return faults;
}

bool SaysSaved(const QString &AText)
{
    // That a change whose answer never came may have been saved is no claim that it was.
    const QString text = QString(AText).remove(NoAnswerText());
    return text.contains(QLatin1String("saved"), Qt::CaseInsensitive) || text.contains(QLatin1String("succes"), Qt::CaseInsensitive);
}

// The groups of dialogs (launcher names) and screens (class names); "" is everything else.
const QMap<QString, QStringList> &Groups()
{
    static const QMap<QString, QStringList> groups{
        {QStringLiteral("Farm"), {QStringLiteral("Farm")}},
        {QStringLiteral("FarmScreen"), {QStringLiteral("TFrmClientFarms")}},
        {QStringLiteral("Animal"), {QStringLiteral("Animal")}},
        {QStringLiteral("Sampler"), {QStringLiteral("Sampler"), QStringLiteral("Rack numbers")}},
        {QStringLiteral("Session"), {QStringLiteral("MPR"), QStringLiteral("Batch entry sampling")}},
        {QStringLiteral("Users"), {QStringLiteral("User"), QStringLiteral("Group")}},
        {QStringLiteral("UserScreens"), {QStringLiteral("TfrmClientUserManageMain"), QStringLiteral("TfrmClientGroupManageMain")}},
        {QStringLiteral("Settings"), {QStringLiteral("Conception Service"), QStringLiteral("TfrmSystemSettings")}},
        {QStringLiteral("Companies"), {QStringLiteral("TfrmEditCompanies")}},
    };
    return groups;
}

// Findings not mended yet, each with why; printed, not failed.
QString KnownGap(const QString &AFinding)
{
    static const QMap<QString, QString> gaps{};
    return gaps.value(AFinding);
}

bool InGroup(const QString &AGroup, const QString &AName)
{
    if (!AGroup.isEmpty())
        return Groups().value(AGroup).contains(AName);
    for (const QStringList &names : Groups())
        if (names.contains(AName))
            return false;
    return true;
}

class TFaultMatrixTest : public TSweepTest
{
protected:
    void SetUp() override
    {
        TSweepTest::SetUp();
        if (HasFatalFailure())
            return;
        ReportFailuresAndWaitAtMost(RequestDeadlineMs);
    }

    // Runs the matrix over the dialogs and screens of AGroup and fails on every finding.
    void RunGroup(const QString &AGroup)
    {
        QElapsedTimer total;
        total.start();
        int covered = 0;
        for (const TDialogLauncherEntry &entry : DialogLauncherEntries()) {
            if (!InGroup(AGroup, entry.Name))
                continue;
            ++covered;
            DialogMatrix(entry);
        }
        for (const QString &screen : RegisteredFormClasses()) {
            if (!InGroup(AGroup, screen))
                continue;
            ++covered;
            ScreenMatrix(screen);
        }
        // Every name a group lists must still be a dialog or screen of the program.
        for (const QString &name : Groups().value(AGroup)) {
            bool known = RegisteredFormClasses().contains(name);
            for (const TDialogLauncherEntry &entry : DialogLauncherEntries())
                known = known || entry.Name == name;
            EXPECT_TRUE(known) << name.toStdString() << " is neither a dialog nor a screen";
        }
        std::cout << covered << " dialogs and screens in " << total.elapsed() << " ms" << std::endl;
        for (const QString &note : std::as_const(FNotes))
            std::cout << "note: " << note.toStdString() << std::endl;
        for (const QString &finding : std::as_const(FFindings)) {
            if (const QString gap = KnownGap(finding); !gap.isEmpty())
                std::cout << "[ KNOWN    ] " << finding.toStdString() << " (" << gap.toStdString() << ")" << std::endl;
            else
                ADD_FAILURE() << finding.toStdString();
        }
    }

private:
    int CountOf(const QList<QByteArray> &AVerbs) const
    {
        int count = 0;
        for (const QByteArray &verb : AVerbs)
            count += int(Requests(verb, {}).size());
        return count;
    }
    // Until the server has heard nothing for a moment and the client waits for no answer.
    void Quiet()
    {
        WaitForServerQuiet([this] { return RequestCount(); });
        const auto manager = std::dynamic_pointer_cast<TBaseRestActionManager>(GetRestActionManager());
        if (manager)
            WaitUntil([&] { return manager->RunningRequestCount() == 0 && manager->QueuedActionCount() == 0; }, HangMs);
    }

    // The whole store, to tell a stored change from none.
    QJsonObject Snapshot()
    {
        QJsonObject all;
        for (const QString &name : Store().Names())
            all.insert(name, Store().Value(name));
        return all;
    }

    void Inject(const TFault &AFault, const QList<QByteArray> &AVerbs)
    {
        Server().ClearFaults();
        for (const QByteArray &verb : AVerbs) {
            TStandInFault fault;
            fault.Verb = verb;
            AFault.Apply(fault);
            Server().AddFault(fault);
        }
    }

    void Finding(const QString &AWhere, const QString &AWhat) { FFindings << AWhere + QStringLiteral(": ") + AWhat; }
    // KRD_SWEEP_TRACE=1 names each case as it starts, while a hang is looked into.
    static void Trace(const QString &AWhere)
    {
        if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
            std::cout << "case " << AWhere.toStdString() << std::endl;
    }

    // What one case left: the messages from AFirst on. A failure with no message and a
    // "saved" said of nothing stored are findings.
    void Judge(const QString &AWhere, int AFirst, bool AStored)
    {
        JudgeMessages(AWhere, AFirst, AStored ? QString() : QStringLiteral("says \"%1\" of nothing stored"));
    }
    // The messages from AFirst on: none is a finding, and so is each that says "saved" when
    // ASavedFinding (with %1 for the message) names why that is wrong.
    void JudgeMessages(const QString &AWhere, int AFirst, const QString &ASavedFinding)
    {
        QStringList texts;
        for (int i = AFirst; i < FPresenter->Records.size(); ++i)
            texts << FPresenter->Records[i].Text;
        if (texts.isEmpty())
            Finding(AWhere, QStringLiteral("no message"));
        for (const QString &text : std::as_const(texts))
            if (SaysSaved(text) && !ASavedFinding.isEmpty())
                Finding(AWhere, ASavedFinding.arg(text));
    }

    // Runs AStep on the first modal window shown while AOpen runs (AOpen returns once it is
    // closed); the window is closed after the step. False when no window opened.
    bool WhileModal(const std::function<void()> &AOpen, const std::function<void(QWidget &)> &AStep)
    {
        bool ran = false;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || ran)
                return;
            ran = true;
            timer.stop();
            QPointer<QWidget> window(modal);
            {
                TModalCloser closer(modal);
                AStep(*modal);
            }
            if (window && window->isVisible())
                CloseDialog(window);
            if (window && window->isVisible()) {
                if (auto *dialog = qobject_cast<QDialog *>(window.data()))
                    dialog->reject();
            }
        });
        timer.start();
        AOpen();
        timer.stop();
        return ran;
    }

    // The answers so far that the stand-in made another record's.
    int OtherRecordAnswers() const
    {
        int count = 0;
        for (const QJsonObject &request : Requests("GET", {}))
            count += request.value(QStringLiteral("otherRecord")).toBool() ? 1 : 0;
        return count;
    }

    // After a load answered for another record, in the shown window AWindow: Save, as a user
    // presses it on what is shown, sends nothing.
    void SaveAfterOtherRecord(const QString &AWhere, QWidget &AWindow, int AOtherBefore)
    {
        Quiet();
        if (OtherRecordAnswers() == AOtherBefore)
            return;
        const QList<QByteArray> writes{"POST", "PUT", "PATCH", "DELETE"};
        const int sent = CountOf(writes);
        const QPointer<QWidget> save(SaveButton(&AWindow));
        if (save && save->isVisible() && save->isEnabled()) {
            Click(save);
            Quiet();
        }
        if (CountOf(writes) > sent)
            Finding(AWhere, QStringLiteral("saved after a load answered for another record"));
    }

    // Opening under a fault on the reading requests: the failure is said.
    void JudgeLoad(const QString &AWhere, const std::function<void()> &AOpen, bool AOtherRecord = false)
    {
        Trace(AWhere);
        Server().ClearFaults();
        Quiet();
        const int first = FPresenter->Records.size();
        const int asked = CountOf({"GET"});
        const int otherBefore = OtherRecordAnswers();
        QElapsedTimer clock;
        clock.start();
        AOpen();
        if (clock.elapsed() > HangMs)
            Finding(AWhere, QStringLiteral("opening took %1 ms").arg(clock.elapsed()));
        Quiet();
        Server().ClearFaults();
        // A window that reads nothing on opening has nothing to fail; under an answer for
        // another record, only a load by id has.
        if (AOtherRecord ? OtherRecordAnswers() > otherBefore : CountOf({"GET"}) > asked) {
            WaitUntil([&] { return FPresenter->Records.size() > first; }, SettleMs);
            Judge(AWhere, first, false);
        }
    }

    // After a save whose writes since the ASent-th were answered for another record: the first
    // such answer is refused with a message that says nothing was saved, nothing more is sent,
    // and the record it named is as it was in ABefore. False when no answer named a record
    // (nothing was moved: the save is judged as any other).
    bool JudgeSaveForAnother(const QString &AWhere, const QJsonObject &ABefore, int AFirst, int ASent)
    {
        QList<QJsonObject> writes;
        for (const QJsonObject &request : Requests({}, {}))
            if (request.value(QStringLiteral("verb")).toString() != QLatin1String("GET"))
                writes << request;
        writes = writes.mid(ASent);
        qsizetype moved = 0;
        while (moved < writes.size() && writes[moved].value(QStringLiteral("otherIds")).toObject().isEmpty())
            ++moved;
        if (moved == writes.size())
            return false;
        if (moved + 1 < writes.size())
            Finding(AWhere, QStringLiteral("sent %1 after a save answered for another record")
                                .arg(writes[moved + 1].value(QStringLiteral("path")).toString()));
        JudgeMessages(AWhere, AFirst, QStringLiteral("says \"%1\" of a save answered for another record"));
        // The record the answer named: every stored row holding one of the moved ids.
        const QJsonObject named = writes[moved].value(QStringLiteral("otherIds")).toObject();
        const QJsonObject after = Snapshot();
        for (const QString &name : after.keys()) {
            const QJsonArray rows = after.value(name).toArray();
            const QJsonArray rowsBefore = ABefore.value(name).toArray();
            for (const QJsonValue &row : rows) {
                for (const QString &key : named.keys()) {
                    if (row.toObject().value(key) != named.value(key))
                        continue;
                    if (!rowsBefore.contains(row))
                        Finding(AWhere, QStringLiteral("%1 with %2 %3 changed").arg(name, key).arg(named.value(key).toInteger()));
                    break;
                }
            }
        }
        return true;
    }

    // One save under AFault in the shown window AWindow (a dialog or a screen); false when
    // there was nothing to save.
    bool SaveUnder(const QString &AWhere, QWidget &AWindow, const TFault &AFault, bool AIsDialog)
    {
        Trace(AWhere);
        Quiet();
        const QPointer<QWidget> window(&AWindow);
        const QPointer<QWidget> save(SaveButton(&AWindow));
        if (!save) {
            FNotes << AWhere + QStringLiteral(": no Save to press");
            return false;
        }
        const QList<QByteArray> writes{"POST", "PUT", "PATCH", "DELETE"};
        const QJsonObject before = Snapshot();
        Inject(AFault, writes);
        const int first = FPresenter->Records.size();
        const int sent = CountOf(writes);
        QElapsedTimer clock;
        clock.start();
        Click(save);
        if (!WaitUntil([&] { return CountOf(writes) > sent || FPresenter->Records.size() > first; }, 3000)) {
            FNotes << AWhere + QStringLiteral(": Save sent nothing");
            Server().ClearFaults();
            return false;
        }
        // The save's request has ended once Save is enabled again or the window is gone.
        if (!WaitUntil([&] { return !window || !window->isVisible() || (save && save->isEnabled()); }, HangMs))
            Finding(AWhere, QStringLiteral("the save did not end within %1 ms").arg(HangMs));
        WaitUntil([&] { return FPresenter->Records.size() > first; }, std::max(100, SettleMs - int(clock.elapsed())));
        Quiet();
        Server().ClearFaults();
        if (AFault.OtherRecord) {
            // An answer that names no record was not moved: the fault left this save alone, and
            // an unchanged form saved again stores nothing new while rightly saying "saved".
            if (!JudgeSaveForAnother(AWhere, before, first, sent))
                FNotes << AWhere + QStringLiteral(": its answer names no record");
            return true;
        }
        const bool stored = Snapshot() != before;
        Judge(AWhere, first, stored);
        if (AIsDialog && !stored && (!window || !window->isVisible()))
            Finding(AWhere, QStringLiteral("a failed save closed the dialog"));
        return true;
    }

    void DialogMatrix(const TDialogLauncherEntry &AEntry)
    {
        const TDialogSweepRecords records = SweepRecords();
        for (const TFault &fault : Faults()) {
            const QString where = QStringLiteral("%1 load, %2").arg(AEntry.Name, QLatin1String(fault.Name));
            const int otherBefore = OtherRecordAnswers();
            JudgeLoad(
                where,
                [&] {
                    Inject(fault, {"GET"});
                    WhileModal([&] { AEntry.Open(records); }, [&](QWidget &ADialog) {
                        Quiet();
                        if (fault.OtherRecord)
                            SaveAfterOtherRecord(where, ADialog, otherBefore);
                    });
                },
                fault.OtherRecord);
        }
        for (const TFault &fault : Faults()) {
            const QString where = QStringLiteral("%1 save, %2").arg(AEntry.Name, QLatin1String(fault.Name));
            Server().ClearFaults();
            bool saved = false;
            const bool opened = WhileModal([&] { AEntry.Open(records); },
                                           [&](QWidget &ADialog) { saved = SaveUnder(where, ADialog, fault, true); });
            Server().ClearFaults();
            if (!opened) {
                Finding(where, QStringLiteral("did not open"));
                return;
            }
            // An untouched dialog that sends nothing on Save has no save to fail.
            if (!saved)
                return;
        }
    }

    QWidget *OpenScreen(const QString &AClass)
    {
        QWidget *form = Open<QWidget>(FNextID++, AClass, AClass);
        QCoreApplication::processEvents();
        return form;
    }
    void CloseScreen(QWidget *AForm)
    {
        const QPointer<QWidget> form(AForm);
        Quiet();
        if (form)
            FManager->CloseForm(form);
        QCoreApplication::processEvents();
    }

    void ScreenMatrix(const QString &AClass)
    {
        for (const TFault &fault : Faults()) {
            const QString where = QStringLiteral("%1 load, %2").arg(AClass, QLatin1String(fault.Name));
            QPointer<QWidget> form;
            const int otherBefore = OtherRecordAnswers();
            JudgeLoad(
                where,
                [&] {
                    Inject(fault, {"GET"});
                    TModalCloser closer(nullptr);
                    form = OpenScreen(AClass);
                    Quiet();
                    if (fault.OtherRecord && form)
                        SaveAfterOtherRecord(where, *form, otherBefore);
                },
                fault.OtherRecord);
            CloseScreen(form);
        }
        for (const TFault &fault : Faults()) {
            const QString where = QStringLiteral("%1 save, %2").arg(AClass, QLatin1String(fault.Name));
            Server().ClearFaults();
            QPointer<QWidget> form = OpenScreen(AClass);
            if (!form) {
                Finding(where, QStringLiteral("did not open"));
                return;
            }
            Quiet();
            if (!SaveButton(form)) {
                FNotes << AClass + QStringLiteral(": no Save to press");
                CloseScreen(form);
                break;
            }
            bool saved = false;
            {
                TModalCloser closer(nullptr);
                saved = SaveUnder(where, *form, fault, false);
            }
            CloseScreen(form);
            if (!saved)
                break;
        }
        if (AClass == QLatin1String("TFrmClientFarms"))
            NextFarmMatrix();
    }

    // The farm screen on farm 1, then the next farm under each fault: nothing of farm 1 may
    // stay under the next farm's caption.
    void NextFarmMatrix()
    {
        const QJsonObject first = Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), 1.0);
        const QString firstUbn = first.value(QStringLiteral("UBN")).toString();
        const QString firstName = first.value(QStringLiteral("name")).toString();
        ASSERT_FALSE(firstUbn.isEmpty());
        for (const TFault &fault : Faults()) {
            const QString where = QStringLiteral("TFrmClientFarms next farm, %1").arg(QLatin1String(fault.Name));
            Trace(where);
            Server().ClearFaults();
            // Anew each time: some failures (a 404: the connection is taken for lost) leave the
            // screen's buttons disabled.
            const QPointer<TFrmClientFarms> farms = qobject_cast<TFrmClientFarms *>(OpenScreen(QStringLiteral("TFrmClientFarms")));
            ASSERT_TRUE(farms);
            if (!WaitUntil([&] { return farms && farms->CurrentID() == 1 && farms->edtUBN->text() == firstUbn; }, SettleMs)) {
                Finding(where, QStringLiteral("farm 1 did not show"));
                CloseScreen(farms);
                continue;
            }
            Quiet();
            const int firstMessage = FPresenter->Records.size();
            Inject(fault, {"GET"});
            QElapsedTimer clock;
            clock.start();
            Click(farms->btnNext);
            Quiet();
            if (clock.elapsed() > HangMs)
                Finding(where, QStringLiteral("took %1 ms").arg(clock.elapsed()));
            WaitUntil([&] { return FPresenter->Records.size() > firstMessage; }, SettleMs);
            Server().ClearFaults();
            if (!farms)
                continue;
            Judge(where, firstMessage, false);
            if (farms->CurrentID() != 1
                && (farms->edtUBN->text() == firstUbn || (!firstName.isEmpty() && farms->edtFarmName->text() == firstName)
                    || (!firstName.isEmpty() && farms->lblFarmNameUBN->text().contains(firstName))))
                Finding(where, QStringLiteral("farm 1 shown under farm %1").arg(farms->CurrentID()));
            CloseScreen(farms);
        }
    }

    int FNextID = 9500;
    QStringList FFindings;
    QStringList FNotes;
};

class FaultMatrixFarmTest : public TFaultMatrixTest
{
};
class FaultMatrixFarmScreenTest : public TFaultMatrixTest
{
};
class FaultMatrixAnimalTest : public TFaultMatrixTest
{
};
class FaultMatrixSamplerTest : public TFaultMatrixTest
{
};
class FaultMatrixSessionTest : public TFaultMatrixTest
{
};
class FaultMatrixUsersTest : public TFaultMatrixTest
{
};
class FaultMatrixUserScreensTest : public TFaultMatrixTest
{
};
class FaultMatrixSettingsTest : public TFaultMatrixTest
{
};
class FaultMatrixCompaniesTest : public TFaultMatrixTest
{
};
class FaultMatrixOtherTest : public TFaultMatrixTest
{
};

TEST_F(FaultMatrixFarmTest, SaysWhatFailedAndNeverCallsAFailureSaved) { RunGroup(QStringLiteral("Farm")); }
TEST_F(FaultMatrixFarmScreenTest, SaysWhatFailedAndNeverShowsAFarmUnderAnothersName) { RunGroup(QStringLiteral("FarmScreen")); }
TEST_F(FaultMatrixAnimalTest, SaysWhatFailedAndNeverCallsAFailureSaved) { RunGroup(QStringLiteral("Animal")); }
TEST_F(FaultMatrixSamplerTest, SaysWhatFailedAndNeverCallsAFailureSaved) { RunGroup(QStringLiteral("Sampler")); }
TEST_F(FaultMatrixSessionTest, SaysWhatFailedAndNeverCallsAFailureSaved) { RunGroup(QStringLiteral("Session")); }
TEST_F(FaultMatrixUsersTest, SaysWhatFailedAndNeverCallsAFailureSaved) { RunGroup(QStringLiteral("Users")); }
TEST_F(FaultMatrixUserScreensTest, SaysWhatFailedAndNeverCallsAFailureSaved) { RunGroup(QStringLiteral("UserScreens")); }
TEST_F(FaultMatrixSettingsTest, SaysWhatFailedAndNeverCallsAFailureSaved) { RunGroup(QStringLiteral("Settings")); }
TEST_F(FaultMatrixCompaniesTest, SaysWhatFailedAndNeverCallsAFailureSaved) { RunGroup(QStringLiteral("Companies")); }
// Every dialog and screen no group above names.
TEST_F(FaultMatrixOtherTest, SaysWhatFailedAndNeverCallsAFailureSaved) { RunGroup(QString()); }

} // namespace
