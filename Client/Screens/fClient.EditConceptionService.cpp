/*
 * Edits one conception service in a modal dialog, with FID deciding the mode: above 0 the service
 * is loaded, updated and can be deleted, otherwise a new one is created. The constructor builds
 * the form and loads the record at once. Save posts a fresh object made from the editors and
 * closes with mrOk only after an accepted answer, while Delete closes with mrYes. Execute treats
 * both results as a change and hands FID back to its caller. FUnanswered links a creation that got
 * no answer to the next press of Save.
 */
#include "fClient.EditConceptionService.h"

#include "uClient.BusyManager.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uEditorValueUtility.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uRestObjects.Conception.h"
#include "uSO.h"

#include "ui_fClient_EditConceptionService.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPushButton>
#include <QTabWidget>

// The service is requested before the constructor returns, so a load failure is reported before
// the dialog itself appears.
TfrmEditConceptionService::TfrmEditConceptionService(qint64 AID, QWidget *AParent)
    : TfrmBaseEdit(AParent), ui(std::make_unique<Ui::TfrmEditConceptionService>()), FID(AID)
{
    setWindowTitle(QStringLiteral("Edit Conception Service"));
    // The editors live on a page of the base dialog's tab control; with a single page the tab bar
    // has no use and is hidden.
    QWidget *page = new QWidget(pcBase);
    ui->setupUi(page);
    pcBase->addTab(page, QStringLiteral("Conception Service"));
    pcBase->tabBar()->hide();
    edName = ui->edName;
    edUsername = ui->edUsername;
    edPassword = ui->edPassword;
    edURL = ui->edURL;
    edPassword->setEchoMode(QLineEdit::Password);

    btnDelete = new QPushButton(QStringLiteral("Delete"), Panel1);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    if (auto *layout = qobject_cast<QBoxLayout *>(Panel1->layout()))
        layout->insertWidget(0, btnDelete);
    // Only a stored service can be deleted, so a new one does not show the button.
    btnDelete->setVisible(FID > 0);
    // Enter saves; Delete, put first in the bar, must never be the button Enter presses.
    btnDelete->setAutoDefault(false);
    btnSave->setDefault(true);
    // With mrNone neither button closes the dialog by itself. Save and Delete call done
    // themselves; a modal result on Save would close the dialog even when the server refuses the
    // input.
    SetButtonModalResult(btnDelete, mrNone);
    SetButtonModalResult(btnSave, mrNone);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditConceptionService::Save);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmEditConceptionService::Delete);
    resize(460, 230);
    LoadService();
}

TfrmEditConceptionService::~TfrmEditConceptionService() = default;

// Fills the editors from the server, or leaves them empty for a new service.
void TfrmEditConceptionService::LoadService()
{
    for (TcxTextEdit *editor : {edName, edUsername, edPassword, edURL})
        editor->clear();
    if (FID <= 0)
        return;
    std::shared_ptr<IRestResult> result;
    const qint64 id = FID;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/conceptionservices"))
        ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("ID"), QString::number(id)); })
        ->Get(result);
    QString failure;
    auto service = LoadedRecord<TConceptionService>(result, failure);
    // A record with another id than the one asked for is dropped and then handled like a failed
    // load, so it cannot be edited and saved under this id.
    DropRecordOfAnother(service, id, [](const TConceptionService &AService) { return AService.ID; }, &failure);
    if (!service) {
        // Empty editors saved over the service would wipe it.
        btnSave->setEnabled(false);
        if (!failure.isEmpty())
            ShowMessageDialog(Translate(QStringLiteral("Settings")), Translate(QStringLiteral("Error: ")) + failure, mtError,
                              {mdbOK}, mdbOK, false, 460, true);
        return;
    }
    TEditorValueUtility::SetEditorValue(edName, service->Name);
    TEditorValueUtility::SetEditorValue(edUsername, service->Username);
    TEditorValueUtility::SetEditorValue(edPassword, NullableString(service->Password()));
    TEditorValueUtility::SetEditorValue(edURL, service->URL);
}

void TfrmEditConceptionService::Save()
{
    // A new service whose last save got no answer may be stored already: saved as new again,
    // it would be stored twice; a service of that name that existed before is never taken for it.
    if (FID <= 0) {
        const qint64 stored = FUnanswered.BeforeCreate(
            edName->text().trimmed(),
            {QStringLiteral("/conceptionservices"),
             [](const TConceptionService &AService, const QString &AName) {
                 return SameName(AService.Name.GetValueOrDefault(), AName);
             },
             [](const TConceptionService &AService) { return AService.ID.GetValueOrDefault(0); }});
        // Below 0 the save stops and the dialog stays open. 0 keeps the service new. A found id,
        // say 12, becomes FID, so isNew is false and the post updates service 12 instead of
        // creating a second one.
        if (stored < 0)
            return;
        FID = stored;
    }
    const bool isNew = FID <= 0;
    TConceptionService service;
    // A new service is sent with id 0, the value BeforeCreate returned.
    service.ID = FID;
    service.Name = TEditorValueUtility::GetEditorValue<NullableString>(edName);
    service.Username = TEditorValueUtility::GetEditorValue<NullableString>(edUsername);
    service.URL = TEditorValueUtility::GetEditorValue<NullableString>(edURL);
    // An empty editor reads as null, which the password does not take: it is an empty password.
    const NullableString password = TEditorValueUtility::GetEditorValue<NullableString>(edPassword);
    service.SetPassword(password.HasValue() ? password : NullableString(QString()));

    // A new service's answer may name none of the services there were before.
    const QSet<qint64> known = isNew ? FUnanswered.KnownBefore() : QSet<qint64>();
    // Disabled while the request runs, so that a second click cannot post the same service again.
    btnSave->setEnabled(false);
    bool saved = false;
    // The handler writes to saved and reads service and known by reference, so it has to run
    // before Post returns; saved is tested right after.
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/conceptionservices"))
        ->SetContentJson(&service)
        ->SetContentType(QStringLiteral("application/json"))
        ->Post([this, &saved, &service, &known, isNew](const std::shared_ptr<IRestResult> &AResult) {
            if (!AResult)
                return;
            // Noted before the success check, so that failed results are seen too. A stored
            // service counts as the one sent only if name, user name and URL all match exactly;
            // the password is not compared.
            if (isNew)
                FUnanswered.Note(AResult.get(), [sent = QStringList{service.Name.GetValueOrDefault(), service.Username.GetValueOrDefault(),
                                                                   service.URL.GetValueOrDefault()}](const TConceptionService &AStored) {
                    return QStringList{AStored.Name.GetValueOrDefault(), AStored.Username.GetValueOrDefault(),
                                       AStored.URL.GetValueOrDefault()}
                        == sent;
                });
            if (!AResult->GetSuccessful()) {
                // Rights and lost connections are the main window's to report; the rest is said here.
                if (!ReportedByMainWindow(AResult->GetHTTPStatus())) {
                    // Marked as handled because this dialog tells the user about the failure
                    // itself.
                    AResult->SetErrorHandled(true);
                    ShowMessageDialog(Translate(QStringLiteral("Settings")), Translate(QStringLiteral("Error: ")) + FailureText(*AResult),
                                      mtError, {mdbOK}, mdbOK, false, 460, true);
                }
                return;
            }
            const auto answer = ReadRecord<TKRDRestValidate<TConceptionService>>(*AResult);
            if (!answer) {
                ShowMessageDialog(Translate(QStringLiteral("Settings")), Translate(QStringLiteral("Error: ")) + FailureText(*AResult),
                                  mtError, {mdbOK}, mdbOK, false, 460, true);
                return;
            }
            // Only a plain OK saves the service; a warning is refused like an error, and the
            // dialog stays open with the user's input.
            if (!AnswerSaysSaved(answer.get(), *AResult)) {
                ShowMessageDialog(Translate(QStringLiteral("Settings")), Translate(QStringLiteral("Error: ")) + AnswerFailureText(answer.get(), *AResult), mtError,
                                  {mdbOK}, mdbOK, false, 460, true);
                return;
            }
            // An accepted answer may lack data or an id, which gives 0. If the check below passes,
            // FID then falls back to the id that was sent: an update of service 12 stays 12.
            const qint64 newId = answer->Data && answer->Data->ID.HasValue() ? answer->Data->ID.Value() : 0;
            if (QString another; SaveAnsweredForAnother(newId, service.ID.GetValueOrDefault(0), known, another)) {
                ShowMessageDialog(Translate(QStringLiteral("Settings")), Translate(QStringLiteral("Error: ")) + another, mtError,
                                  {mdbOK}, mdbOK, false, 460, true);
                return;
            }
            FID = newId > 0 ? newId : service.ID.Value();
            saved = true;
        });
    // Enabled again on failure as well, so the user can correct the input, which is still in the
    // editors, and retry.
    btnSave->setEnabled(true);
    // Closed here and not in the handler, so the request is finished before the dialog ends.
    if (saved)
        done(mrOk);
}

// Asks first and sends the request only on OK. The handler uses this dialog for its messages, so
// it must run while the dialog still exists.
void TfrmEditConceptionService::Delete()
{
    const int answer = ShowMessageDialog(Translate(QStringLiteral("Delete")),
                                         Translate(QStringLiteral("Are you sure you want to delete this Conception Service?")),
                                         mtConfirmation, {mdbOK, mdbCancel}, mdbOK, false, 460, true);
    if (answer == mrOk) {
        const qint64 id = FID;
        GetRestActionManager()
            ->NewAction()
            ->SetRestURI(QStringLiteral("/conceptionservices"))
            ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("ID"), QString::number(id)); })
            ->SetBusyManager(GetBusyManager())
            ->SetShowProgressOnBusyController(true)
            ->Delete([this](const std::shared_ptr<IRestResult> &AResult) {
                if (AResult && AResult->GetSuccessful())
                    ShowMessageDialog(Translate(QStringLiteral("Conception Service")),
                                      Translate(QStringLiteral("Succesfully deleted Conception Service!")), mtInformation, {mdbOK},
                                      mdbOK, false, 460, true);
                else
                    ShowMessageDialog(Translate(QStringLiteral("Conception Service")),
                                      Translate(QStringLiteral("Error: ")) + (AResult ? FailureText(*AResult) : QString()), mtError,
                                      {mdbOK}, mdbOK, false, 460, true);
            });
    }
    // The list is refreshed whether or not the user went on.
    done(mrYes);
}

// Runs the dialog modally. AID is input and output: 0 opens a new service, and after a save it
// holds the stored id. On cancel it is left as it was. True tells the caller to refresh its list;
// after mrYes it does not prove that something was deleted.
bool TfrmEditConceptionService::Execute(qint64 &AID)
{
    TfrmEditConceptionService dialog(AID);
    if (AID == 0)
        dialog.setWindowTitle(dialog.Translate(QStringLiteral("New Conception Service")));
    const int result = dialog.exec();
    if (result != mrOk && result != mrYes)
        return false;
    AID = dialog.ID();
    return true;
}

// Other screens open the dialog through this launcher entry and need not know its class, so it has
// to be set before the first of them uses it.
void RegisterEditConceptionServiceDialog()
{
    DialogLaunchers().EditConceptionService = &TfrmEditConceptionService::Execute;
}
