// The farm overview's file uploads of the farm data page: a lab's sample file, an EMM file
// (and its reload for the session), a milking robot's file. After each the farm is read again.

#include "fClient.Farms.h"

#include "uClient.BusyManager.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uMessagePresenter.h"
#include "uRestObjects.ResultFile.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// Sends files the user picks to the server for the farm on screen and shows what the server
// answers. Each upload reads a file through ReadFileToUpload, wraps it in a validate record and
// hands its request to PostUpload, which holds the screen busy, passes the answer to the upload's
// own callback and then reads the farm again. ReloadEMMFile sends no file and runs its own request
// along the same path. Answers arrive later, so callbacks test a guarded pointer to the screen and
// compare the farm of the request with the one now shown.
QString ValidateMessage(const IRestResult &AResult, TValidateResultKind &AKind, bool &ARead)
{
    const auto answer = ReadRecord<TKRDRestValidate<TSerializableObject>>(AResult);
    ARead = answer != nullptr;
    if (!answer)
        return {};
    AKind = answer->Kind;
    return answer->Message;
}

} // namespace

// Null means there is nothing to upload, either because the dialog was cancelled or because the
// file could not be opened. Only the second case shows a message, so callers simply return on
// null.
std::unique_ptr<TResultFile> TFrmClientFarms::ReadFileToUpload(const QString &ACaption)
{
    TFileDialogRequest request;
    request.Kind = fdkOpen;
    request.Owner = this;
    QString name;
    if (!ChooseFile(request, name) || name.isEmpty())
        return nullptr;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowScreenMessage(ACaption, Translate(QStringLiteral("Upload failed!")), mtError);
        return nullptr;
    }
    auto result = std::make_unique<TResultFile>();
    // Only the bare file name goes along, so the user's folder path stays out of the request.
    result->FileName = QFileInfo(name).fileName();
    result->FileContent = std::make_unique<TSerializableStream>();
    result->FileContent->SetData(file.readAll());
    return result;
}

// Runs an upload whose URI and content are already set. AShowAnswer gets failed results as well as
// successful ones and must report both.
void TFrmClientFarms::PostUpload(TRestAction *AAction, const QString &ABusyText, bool ABusyWindow,
                                 const std::function<void(const IRestResult &)> &AShowAnswer)
{
    SetFormIsBusy(true);
    ShowBusyText(Translate(ABusyText));
    if (ABusyWindow)
        AAction->SetBusyManager(GetBusyManager());
    // The farm is fixed when the request is sent, because FCurrentID may have moved on by the time
    // the answer comes.
    const qint64 farm = FCurrentID;
    const QPointer<TFrmClientFarms> self(this);
    AAction->PostASync([self, AShowAnswer, farm](const std::shared_ptr<IRestResult> &AResult) {
        if (!self)
            return;
        // AShowAnswer reports failures itself, so the error is marked as handled before it runs.
        AResult->SetErrorHandled(true);
        // The busy state ends before the answer is shown, so a message or dialog does not open
        // over a screen still held busy.
        self->SetFormIsBusy(false);
        AShowAnswer(*AResult);
        // What the answer opened may have closed the screen; another farm's pages stay as they are.
        if (self && self->FCurrentID == farm)
            self->LoadFarm(farm);
    });
}

void TFrmClientFarms::UploadSampleFile()
{
    const QString caption = Translate(QStringLiteral("Upload sample file"));
    std::unique_ptr<TResultFile> file = ReadFileToUpload(caption);
    if (!file)
        return;
    TKRDRestValidate<TResultFile> body;
    body.Data = std::move(file);
    // The farm id is set after the move, on the record the body now owns; the local pointer is
    // empty from here on.
    body.Data->FarmID = FCurrentID;
    TRestAction *action = GetRestActionManager()
                              ->NewAction()
                              ->SetRestURI(QStringLiteral("/mcresult"))
                              ->SetContentJson(&body);
    // Capturing the bare this is sound here because PostUpload calls the callback only after
    // finding the screen still alive.
    PostUpload(action, QStringLiteral("Uploading sample file"), true, [this, caption](const IRestResult &AResult) {
        // A failed request is not parsed at all; it ends in the same message as an answer that
        // cannot be read.
        const auto answer = AResult.GetSuccessful() ? ReadRecord<TKRDRestValidate<TResultFile>>(AResult) : nullptr;
        if (!answer) {
            ShowScreenMessage(caption, Translate(QStringLiteral("Upload failed!")), mtError);
            return;
        }
        const TMsgDlgType type = answer->Kind == vrkOK ? mtInformation : answer->Kind == vrkWarning ? mtWarning : mtError;
        ShowScreenMessage(caption, answer->Message, type);
    });
}

void TFrmClientFarms::UploadEMMFile()
{
    const QString caption = Translate(QStringLiteral("Upload EMM file"));
    std::unique_ptr<TResultFile> file = ReadFileToUpload(caption);
    if (!file)
        return;
    // The text by its byte-order mark, Windows-1252 without one.
    TKRDRestValidate<TPublicTextFile> body;
    // The text record is built from the file just read. Unlike the other two uploads, no farm id
    // is set on it here.
    body.Data = std::make_unique<TPublicTextFile>(*file);
    TRestAction *action = GetRestActionManager()
                              ->NewAction()
                              ->SetRestURI(QStringLiteral("/EMM"))
                              ->SetContent(Serialize::ToJson(&body));
    PostUpload(action, QStringLiteral("Uploading EMM file"), false, [caption](const IRestResult &AResult) {
        // The record is tried whatever the status, so a refusal that carries a readable one shows
        // its own message; FailureText serves the rest.
        if (const auto answer = ReadRecord<TKRDRestValidate<TPublicTextFile>>(AResult))
            ShowScreenMessage(caption, answer->Message, ValidateKindToDialogType(answer->Kind));
        else
            ShowScreenMessage(caption, FailureText(AResult), mtError);
    });
}

void TFrmClientFarms::UploadRobotFile()
{
    const QString caption = Translate(QStringLiteral("Upload robot file"));
    std::unique_ptr<TResultFile> file = ReadFileToUpload(caption);
    if (!file)
        return;
    TKRDRestValidate<TResultFile> body;
    body.Data = std::move(file);
    body.Data->ResultType = 4;
    body.Data->FarmID = FCurrentID;
    // The content is serialized here, after ResultType and FarmID are set; a field changed later
    // would not be sent.
    TRestAction *action = GetRestActionManager()
                              ->NewAction()
                              ->SetRestURI(QStringLiteral("/vms"))
                              ->SetContent(Serialize::ToJson(&body));
    PostUpload(action, QStringLiteral("Uploading robot file"), true, [caption](const IRestResult &AResult) {
        const auto answer = ReadRecord<TKRDRestValidate<TResultFile>>(AResult);
        if (!answer) {
            ShowScreenMessage(caption, FailureText(AResult), mtError);
            return;
        }
        ShowScreenMessage(caption, answer->Message, ValidateKindToDialogType(answer->Kind));
        // The rack numbers only for a file that was read.
        if (IsOkKind(answer->Kind) && answer->Data && answer->Data->MPRID.HasValue())
            ExecuteEditRackNumbers(answer->Data->MPRID.Value());
    });
}

void TFrmClientFarms::ReloadEMMFile()
{
    SetFormIsBusy(true);
    ShowBusyText(Translate(QStringLiteral("Reloading EMM file")));
    // Both ids are copied now, since the user may pick another session or farm before the answer
    // arrives.
    const qint64 mprId = FMPRID;
    const qint64 farm = FCurrentID;
    const QPointer<TFrmClientFarms> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/emm/reload"))
        ->SetQueryParams([mprId](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), QString::number(mprId)); })
        ->PostASync([self, farm](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            // Cleared ahead of every later return, so a failed or unreadable answer cannot leave
            // the screen busy.
            self->SetFormIsBusy(false);
            if (!AResult->GetSuccessful())
                return;
            const QString caption = self->Translate(QStringLiteral("Reload EMM file"));
            TValidateResultKind kind = vrkOK;
            bool read = false;
            const QString message = ValidateMessage(*AResult, kind, read);
            // With read false, kind still holds its starting vrkOK and says nothing about the
            // outcome, so read is tested first.
            if (!read) {
                ShowScreenMessage(caption, self->NameFarm(farm, self->Translate(QStringLiteral("Failed"))), mtError);
                return;
            }
            ShowScreenMessage(caption, self->NameFarm(farm, message), ValidateKindToDialogType(kind));
            // The screen is tested again because it can be closed while the message is open.
            if (self && self->FCurrentID == farm)
                self->LoadFarm(farm);
        });
}
