/*
 * Edits one user record held by a REST server. The constructor first fills the group, farm,
 * language and company combos, because a loaded user is shown by looking up its values in them;
 * then an existing user is fetched asynchronously, while a new one can be edited at once. The
 * loaded record stays in FUser, and saving merges it with the editors so that values the combos
 * cannot show survive. FRecordShown and FSaving together decide whether anything can be edited or
 * saved, and UpdateEditing has to follow each change of them. Answers reach the dialog through a
 * QPointer, since it may be closed before they arrive.
 */
#include "fClient.EditUser.h"

#include "ui_fClient_EditUser.h"

#include "IvJsonDic.h"
#include "RestServer.ActionManager.h"
#include "Shared.TranslationManager.h"
#include "uClient.Clock.h"
#include "cxtvnEditors.h"
#include "uClient.Codes.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.UserScreens.h"
#include "uClient.SaveInFlight.h"
#include "uFormatSettings.h"
#include "uMessageDialog.h"
#include "uRestObjects.Company.h"
#include "uRestObjects.Farm.h"
#include "uRestObjects.Group.h"
#include "uRestObjects.User.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>


namespace {

// Turns the locale id kept with a language item into the ISO key that the user record stores. The
// first language with that locale wins; without a manager or a match the result is an empty
// string.
QString LanguageISOOfLocale(qint64 ALocale)
{
    if (std::shared_ptr<ITranslationManager> manager = GetTranslationManager())
        for (int i = 0; i < manager->GetLanguageCount(); ++i)
            if (const TIvLanguage *language = manager->GetLanguage(i); language && language->LocaleId() == ALocale)
                return language->ISOKey();
    return QString();
}

// Delete and Backspace on a closed combo choose its empty first item: no farm, no company.
class TClearComboFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Relies on LoadFarms and LoadCompanies putting the empty item at index 0. Selecting it raises
    // currentIndexChanged, which is how the clearing gets marked as the user's own choice. A combo
    // whose list failed to load has no items, and the key then passes on as usual.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(AEvent)->key();
            auto *combo = qobject_cast<TcxComboBox *>(AWatched);
            if (combo && (key == Qt::Key_Delete || key == Qt::Key_Backspace) && combo->count() > 0) {
                combo->SetItemIndex(0);
                // The key is consumed here, so the combo does not act on it a second time.
                return true;
            }
        }
        return QObject::eventFilter(AWatched, AEvent);
    }
};

} // namespace

TfrmEditUser::TfrmEditUser(qint32 AUserID, QWidget *AParent)
    : TfrmBaseEdit(AParent), ui(std::make_unique<Ui::TfrmEditUser>()), FUserID(AUserID)
{
    setObjectName(QStringLiteral("frmEditUser"));
    tsUser = new QWidget(pcBase);
    ui->setupUi(tsUser);
    pcBase->addTab(tsUser, QStringLiteral("User"));
    setWindowTitle(AUserID == 0 ? QStringLiteral("New User") : QStringLiteral("Edit User"));
    // Save answers itself: it closes only once the server took the user.
    SetButtonModalResult(btnSave, mrNone);
    btnSave->setDefault(true);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditUser::SaveUser);
    ShowScrollThumbs(ui->mmGroupRights);
    // Runs for changes made by code as well: when UserLoaded selects the stored group, its rights
    // are requested from here. Without a group the text is simply emptied.
    connect(ui->cbGroups, &QComboBox::currentIndexChanged, this, [this] {
        if (ui->cbGroups->currentIndex() >= 0)
            GetGroupRights(SelectedGroupID());
        else
            ui->mmGroupRights->Clear();
    });

    // A farm user becomes a staff user again by clearing the farm; the company likewise.
    auto *clearFilter = new TClearComboFilter(this);
    for (TcxComboBox *combo : {ui->cbFarm, ui->cbCompany})
        combo->installEventFilter(clearFilter);
    // Both flags latch, and only once FRecordShown is set. Index changes made while the lists are
    // filled or the loaded user is shown therefore do not count as a choice.
    connect(ui->cbFarm, &QComboBox::currentIndexChanged, this, [this] { FFarmChosen = FFarmChosen || FRecordShown; });
    connect(ui->cbCompany, &QComboBox::currentIndexChanged, this,
            [this] { FCompanyChosen = FCompanyChosen || FRecordShown; });

    // The code names come before the groups, because GroupRightsLoaded can only print rights whose
    // codes are already in the maps.
    LoadRightCodes();
    LoadGroups();
    LoadFarms();
    if (std::shared_ptr<ITranslationManager> manager = GetTranslationManager())
        for (int i = 0; i < manager->GetLanguageCount(); ++i)
            if (const TIvLanguage *language = manager->GetLanguage(i))
                ui->cbLanguage->AddItem(language->NativeName, qint64(language->LocaleId()));
    // The first language is a new user's default; for an existing user UserLoaded replaces it,
    // with no item if need be.
    ui->cbLanguage->SetItemIndex(ui->cbLanguage->count() > 0 ? 0 : -1);
    LoadCompanies();

    // A new user has nothing to wait for, so the record counts as shown immediately. Otherwise
    // FRecordShown stays false until UserLoaded accepts an answer, and the UpdateEditing below
    // disables the page until then.
    if (FUserID <= 0) {
        ShowCreated(ShortDate(DateTimeFromQt(QDateTime(ClientToday(), QTime()))), QString(), false);
        FRecordShown = true;
    } else {
        GetUser();
    }
    UpdateEditing();
    // What the user types first is the name.
    ui->edUserName->setFocus();
    // A fixed border: the size of the form unless its contents need more.
    setFixedSize(QSize(448, 579).expandedTo(minimumSizeHint()));
}

TfrmEditUser::~TfrmEditUser() = default;

bool TfrmEditUser::Execute(qint32 &vID)
{
    TfrmEditUser dialog(vID, QApplication::activeWindow());
    const int result = dialog.exec();
    // Copied back whatever the result was: SaveUser and Saved may both have changed the id, and a
    // dialog closed without a save gives back the id it was opened with.
    vID = dialog.FUserID;
    return result == mrOk;
}

void TfrmEditUser::UpdateEditing()
{
    // Nothing is edited before the user is shown, and nothing while the save runs.
    tsUser->setEnabled(FRecordShown && !FSaving);
    btnSave->setEnabled(FRecordShown && !FSaving);
}

// The caption and the value of the modification date are hidden together, so no caption is left
// standing alone.
void TfrmEditUser::ShowCreated(const QString &ACreated, const QString &AModified, bool AShowModified)
{
    ui->lblCreated->setText(ACreated);
    ui->lblModified->setText(AModified);
    ui->lciModified->setVisible(AShowModified);
    ui->lblModified->setVisible(AShowModified);
}

// Fills both maps by right code. If the codes cannot be read the maps stay empty, and
// GroupRightsLoaded then skips every right. The leading spaces indent the rights below their
// heading.
void TfrmEditUser::LoadRightCodes()
{
    FRights.clear();
    FRightsType.clear();
    const std::unique_ptr<TKRDGroupCodes> codes = GetRecord<TKRDGroupCodes>(QStringLiteral("/groups/codes"));
    if (!codes)
        return;
    for (const std::unique_ptr<TSOQXCode> &code : codes->Rights) {
        FRights.insert(qint32(code->code), QStringLiteral("       %1").arg(Translate(code->description2.GetValueOrDefault())));
        FRightsType.insert(qint32(code->code), QStringLiteral(" %1:").arg(Translate(code->description1.GetValueOrDefault())));
    }
}

void TfrmEditUser::LoadGroups()
{
    FGroups = GetList<TKRDGroup>(QStringLiteral("/groups/names"));
    if (!FGroups)
        return;
    // A Qt combo makes the first item added to it current, which would request the rights of a
    // group nobody chose. Signals stay blocked until the index is back at -1.
    QSignalBlocker blocker(ui->cbGroups);
    for (const std::unique_ptr<TKRDGroup> &group : *FGroups)
        ui->cbGroups->AddItem(group->Name.GetValueOrDefault(), qint64(group->ID.GetValueOrDefault()));
    ui->cbGroups->SetItemIndex(-1);
}

void TfrmEditUser::LoadFarms()
{
    FFarms = GetList<TFarmSearch>(QStringLiteral("/farms/searchlist"));
    if (!FFarms)
        return;
    // This item carries no object, which is how SaveUser tells it from a farm. Index 0 thus means
    // "no farm", while -1 means that nothing has been chosen or that the stored farm is not in the
    // list.
    ui->cbFarm->AddItem(QString());   // no farm: a staff user
    for (const std::unique_ptr<TFarmSearch> &farm : *FFarms)
        ui->cbFarm->AddItem(QStringLiteral("%1  %2").arg(farm->UBN.GetValueOrDefault(), farm->Name.GetValueOrDefault()),
                            farm->ID.GetValueOrDefault());
    ui->cbFarm->SetItemIndex(-1);
}

void TfrmEditUser::LoadCompanies()
{
    FCompanies = GetList<TCompanyBase>(QStringLiteral("/company"));
    if (!FCompanies)
        return;
    // Cleared only after the list has arrived, so a failed request leaves the combo as it was. The
    // items follow the same scheme as the farms: an empty one without an object first, then one
    // for each company.
    ui->cbCompany->clear();
    ui->cbCompany->AddItem(QString());   // no company
    for (const std::unique_ptr<TCompanyBase> &company : *FCompanies)
        ui->cbCompany->AddItem(company->CompanyName.GetValueOrDefault(), company->ID.GetValueOrDefault());
    ui->cbCompany->SetItemIndex(-1);
}

void TfrmEditUser::GetUser()
{
    // Raised before the request goes out and lowered first thing in UserLoaded, so a failed answer
    // is counted off too.
    ++FPendingRequests;
    QPointer<TfrmEditUser> self(this);
    const qint32 id = FUserID;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/user"))
        ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("USERID"), QString::number(id)); })
        ->GetASync([self](const std::shared_ptr<IRestResult> &AResult) {
            if (self)
                self->UserLoaded(AResult);
        });
}

void TfrmEditUser::UserLoaded(const std::shared_ptr<IRestResult> &AResult)
{
    --FPendingRequests;
    std::unique_ptr<TKRDUser> user = ReadRecord<TKRDUser>(AResult);
    // Another user's record shown here would be saved onto this one.
    DropRecordOfAnother(user, FUserID, [](const TKRDUser &AUser) { return AUser.Id; });
    // Covers an unreadable answer, a record dropped just above and one without a usable id.
    if (!user || user->Id.GetValueOrDefault() <= 0) {
        // A blank form must not be saved over the user: Save stays off.
        if (AResult)
            AResult->SetErrorHandled(true);
        ShowMessageDialog(Translate(QStringLiteral("User")), Translate(QStringLiteral("The user could not be loaded.")),
                          mtError, {mdbOK}, mdbOK, false, 460, true);
        // FRecordShown is still false, so the page and Save remain disabled as the constructor
        // left them.
        return;
    }

    ui->edUserName->setText(user->UserName.GetValueOrDefault());
    ui->edEmail->setText(user->Email.GetValueOrDefault());
    // A language, farm or company the lists do not offer shows no item and is kept on save.
    int language = -1;
    // The record holds an ISO key and the items hold locale ids, so they are compared as ISO keys.
    // If several items share the key the last one is selected, which saves the same key again.
    for (int i = 0; i < ui->cbLanguage->count(); ++i)
        if (user->Language.HasValue() && LanguageISOOfLocale(ui->cbLanguage->ItemObject(i)) == user->Language.Value())
            language = i;
    ui->cbLanguage->SetItemIndex(language);
    ui->cbFarm->SetItemIndex(user->FarmID.HasValue() ? ui->cbFarm->IndexOfObject(user->FarmID.Value()) : -1);
    ui->cbCompany->SetItemIndex(user->OwnCompanyID.HasValue() ? ui->cbCompany->IndexOfObject(user->OwnCompanyID.Value())
                                                               : -1);
    ui->chUserEnabled->SetChecked(user->Enabled.GetValueOrDefault());
    // A stored user without a creation date shows none: today is only a new user's.
    ShowCreated(ShortDate(user->Created), ShortDate(user->Updated), user->Created.HasValue());
    // A group missing from the list leaves the combo without an item; SaveUser then sends the one
    // in FUser.
    if (user->GroupId.HasValue() && user->GroupId.Value() != 0) {
        const int group = ui->cbGroups->IndexOfObject(user->GroupId.Value());
        if (group >= 0)
            ui->cbGroups->SetItemIndex(group);
    }
    // Comes after the combos are set: with FRecordShown true any earlier, filling them would look
    // like the user's own choice of farm and company.
    FUser = std::move(user);
    FRecordShown = true;
    UpdateEditing();
    // The focus set in the constructor had no effect while the page was disabled, so it is set
    // again.
    ui->edUserName->setFocus();
}

qint32 TfrmEditUser::SelectedGroupID() const
{
    const int index = ui->cbGroups->currentIndex();
    return index >= 0 ? qint32(ui->cbGroups->ItemObject(index)) : -1;
}

// Quick changes of group can leave several requests running at once. Each callback carries the
// group it asked for, which lets GroupRightsLoaded recognise a late answer.
void TfrmEditUser::GetGroupRights(qint32 AGroupID)
{
    ++FPendingRequests;
    QPointer<TfrmEditUser> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/group"))
        ->SetQueryParams([AGroupID](const IQueryParams &AParams) {
            AParams->Add(QStringLiteral("GROUPID"), QString::number(AGroupID));
        })
        ->GetASync([self, AGroupID](const std::shared_ptr<IRestResult> &AResult) {
            if (self)
                self->GroupRightsLoaded(AGroupID, AResult);
        });
}

void TfrmEditUser::GroupRightsLoaded(qint32 AGroupID, const std::shared_ptr<IRestResult> &AResult)
{
    // Counted off before the check for a late answer. If group 3 and then group 5 is chosen, the
    // answer for 3 is ignored but still no longer pending.
    --FPendingRequests;
    // An answer for a group that is no longer chosen would show the wrong rights.
    if (AGroupID != SelectedGroupID())
        return;
    std::unique_ptr<TKRDGroup> group = ReadRecord<TKRDGroup>(AResult);
    DropRecordOfAnother(group, AGroupID, [](const TKRDGroup &AGroup) { return AGroup.ID; });
    // Emptied before the record is tested, so a failed answer does not leave the previous group's
    // rights under the new name.
    ui->mmGroupRights->Clear();
    if (!group)
        return;
    QStringList lines;
    QString lastHeading;
    for (qint32 code : group->Rights) {
        if (!FRightsType.contains(code))
            continue;
        const QString heading = FRightsType.value(code);
        // A heading is written when it differs from the last one written, so the grouping follows
        // the order of the group's rights. Three rights with the headings A, A and B give five
        // lines: A, two rights, B, one right.
        if (heading != lastHeading && !heading.isEmpty()) {
            lines.append(heading);
            lastHeading = heading;
        }
        lines.append(FRights.value(code));
    }
    ui->mmGroupRights->SetText(lines.join(QLatin1Char('\n')));
}

void TfrmEditUser::SaveUser()
{
    if (!FRecordShown || FSaving)
        return;
    // A new user whose last save got no answer may be stored already: saved as new again, it
    // would be stored twice; a user of that name who existed before is never taken for it.
    if (FUserID <= 0) {
        const qint64 stored = FUnanswered.BeforeCreate(
            ui->edUserName->text().trimmed(),
            {QStringLiteral("/users"),
             [](const TKRDUser &AUser, const QString &AName) { return SameName(AUser.UserName.GetValueOrDefault(), AName); },
             [](const TKRDUser &AUser) { return AUser.Id.GetValueOrDefault(0); }});
        // A negative result stops the save with nothing changed in the dialog. Zero goes on as a
        // new user, and a positive result is the id of the user already stored.
        if (stored < 0)
            return;
        FUserID = qint32(stored);
    }
    // Worked out after the stored id was taken over, so a repeated save that found its user is
    // sent as a change to that user and not as a new one.
    const bool isNew = FUserID <= 0;
    TKRDRestValidate<TKRDUser> envelope;
    envelope.Data = std::make_unique<TKRDUser>();
    TKRDUser &user = *envelope.Data;
    user.Id = qint64(FUserID);
    user.UserName = ui->edUserName->text();
    user.Email = ui->edEmail->text();
    user.Enabled = ui->chUserEnabled->Checked();
    user.Password = ui->edPassword->text();
    // A chosen item wins, and a chosen empty item sends none. A stored farm or company that
    // the list does not offer shows no item; left alone, it is kept.
    if (const int farm = ui->cbFarm->currentIndex(); farm >= 0 && ui->cbFarm->ItemHasObject(farm))
        user.FarmID = ui->cbFarm->ItemObject(farm);
    else if (!FFarmChosen && FUser)
        user.FarmID = FUser->FarmID;
    // The language combo has no empty item, so no selection can only mean a language that is not
    // offered, or no list at all. The loaded value is kept, and a new user sends none.
    if (ui->cbLanguage->currentIndex() >= 0)
        user.Language = LanguageISOOfLocale(ui->cbLanguage->ItemObject(ui->cbLanguage->currentIndex()));
    else if (FUser)
        user.Language = FUser->Language;
    // In order: the chosen group, the stored one if the combo could not show it, and -1 for no
    // group.
    if (ui->cbGroups->currentIndex() >= 0)
        user.GroupId = SelectedGroupID();
    else if (FUser && FUser->GroupId.HasValue())
        user.GroupId = FUser->GroupId;
    else
        user.GroupId = -1;
    if (const int company = ui->cbCompany->currentIndex(); company >= 0 && ui->cbCompany->ItemHasObject(company))
        user.OwnCompanyID = ui->cbCompany->ItemObject(company);
    else if (!FCompanyChosen && FUser)
        user.OwnCompanyID = FUser->OwnCompanyID;

    // A new user's answer may name none of the users there were before.
    FKnownBefore = isNew ? FUnanswered.KnownBefore() : QSet<qint64>();
    // Set before the request is sent, so a second click returns at the top of SaveUser.
    FSaving = true;
    SetSaveInFlight(this, true);
    UpdateEditing();
    ++FPendingRequests;
    QPointer<TfrmEditUser> self(this);
    // The values to compare later are copied into the callback, because the envelope is local and
    // gone by the time the answer arrives.
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/user"))
        ->SetContentJson(&envelope)
        ->PostASync([self, isNew, name = user.UserName.GetValueOrDefault().trimmed(), email = user.Email.GetValueOrDefault().trimmed(),
                     group = user.GroupId, enabled = user.Enabled](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            // Must come before Saved, which may close the dialog. A stored user is taken for this
            // save only if name, e-mail, group and enabled flag all match.
            if (isNew)
                self->FUnanswered.Note(AResult.get(), [=](const TKRDUser &AStored) {
                    return SameName(AStored.UserName.GetValueOrDefault(), name)
                        && AStored.Email.GetValueOrDefault().trimmed() == email && AStored.GroupId == group
                        && AStored.Enabled == enabled;
                });
            self->Saved(AResult);
        });
}

void TfrmEditUser::Saved(const std::shared_ptr<IRestResult> &AResult)
{
    --FPendingRequests;
    // Reset before the answer is judged, so that the UpdateEditing on each path that stays open
    // gives the editors back.
    FSaving = false;
    SetSaveInFlight(this, false);
    if (AResult)
        AResult->SetErrorHandled(true);
    const TValidateOutcome outcome = ReadUserAnswer(AResult);
    // An answer for another user: this dialog's record stays the one it shows.
    if (QString another; outcome.Answered && outcome.Kind == vrkOK && SaveAnsweredForAnother(outcome.DataId, FUserID, FKnownBefore, another)) {
        ShowMessageDialog(Translate(QStringLiteral("User")), another, mtError, {mdbOK}, mdbOK, false, 460, true);
        UpdateEditing();
        return;
    }
    if (ShowValidateOutcome(outcome, Translate(QStringLiteral("User")))) {
        // An answer without an id leaves the known one in place. Execute passes the id on to its
        // caller, who learns of the save from it, as the dialog closes with mrCancel.
        if (outcome.DataId > 0)
            FUserID = qint32(outcome.DataId);
        done(mrCancel);
        return;
    }
    // The save was not accepted: the dialog stays open with everything typed, ready for another
    // try.
    UpdateEditing();
}

void RegisterEditUserDialog()
{
    DialogLaunchers().EditUser = &TfrmEditUser::Execute;
}
