/*
 * Lets the user create or change one group and posts it back as a single record. The constructor
 * fills the three check lists with requests that wait for their answers, then asks for the group
 * asynchronously. GroupLoaded ticks the items whose tags the record names, so the lists must be
 * filled before it runs. SaveGroup rebuilds the record from the ticks, and Saved either closes the
 * dialog or gives editing back. FRecordShown, FCodesLoaded, FCompaniesLoaded and FSaving are the
 * shared state; UpdateEditing turns them into enabled controls and has to follow a change to them.
 */
#include "fClient.EditGroup.h"

#include "ui_fClient_EditGroup.h"

#include "RestServer.ActionManager.h"
#include "uClient.Clock.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.UserScreens.h"
#include "uClient.SaveInFlight.h"
#include "uFormatSettings.h"
#include "uMessageDialog.h"
#include "uRestObjects.Company.h"
#include "uRestObjects.Group.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <algorithm>

namespace {

// Codes below this one are user rights, the others farm rights.
constexpr qint64 FirstFarmRight = 30;

// The list given as parent owns the item. ATag goes into Qt::UserRole, where CheckedTags and
// SetCheckedTags look for it, so the visible text plays no part in what is saved.
void AddCheckItem(QListWidget *AList, const QString &AText, qint64 ATag)
{
    auto *item = new QListWidgetItem(AText, AList);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::UserRole, ATag);
}

} // namespace

TfrmEditGroup::TfrmEditGroup(qint32 AGroupID, QWidget *AParent)
    : TfrmBaseEdit(AParent), ui(std::make_unique<Ui::TfrmEditGroup>()), FGroupID(AGroupID)
{
    setObjectName(QStringLiteral("frmEditGroup"));
    tsGroup = new QWidget(pcBase);
    ui->setupUi(tsGroup);
    pcBase->addTab(tsGroup, QStringLiteral("Group"));
    setWindowTitle(AGroupID == 0 ? QStringLiteral("New Group") : QStringLiteral("Edit Group"));
    // The button must not close the dialog by itself: the save is asynchronous, and Saved decides
    // whether to close once the answer is in.
    SetButtonModalResult(btnSave, mrNone);
    btnSave->setDefault(true);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditGroup::SaveGroup);
    for (QListWidget *list : {ui->chlUserRights, ui->chlFarmRights, ui->chlCompanies})
        ShowScrollThumbs(list);

    // Both loads come before GetGroup, because SetCheckedTags can only tick items that already
    // exist.
    LoadRightCodes();
    LoadCompanies();
    // A new group has no record to wait for, so it counts as shown at once. For an existing one
    // FRecordShown stays false until GroupLoaded sets it, and the page is disabled until then.
    if (FGroupID <= 0) {
        ShowCreated(ShortDate(DateTimeFromQt(QDateTime(ClientToday(), QTime()))), QString(), false);
        FRecordShown = true;
    } else {
        GetGroup();
    }
    UpdateEditing();
    // What the user types first is the name.
    ui->edGroupName->setFocus();
    // A fixed border: the size of the form unless its contents need more.
    setFixedSize(QSize(451, 568).expandedTo(minimumSizeHint()));
}

TfrmEditGroup::~TfrmEditGroup() = default;

bool TfrmEditGroup::Execute(qint32 &vID)
{
    TfrmEditGroup dialog(vID, QApplication::activeWindow());
    const int result = dialog.exec();
    // The id is handed back however the dialog ended. With vID 0 and a save answered with id 17,
    // the caller gets 17 although the result is false.
    vID = dialog.FGroupID;
    return result == mrOk;
}

std::vector<qint64> TfrmEditGroup::CheckedTags(const QListWidget *AList)
{
    std::vector<qint64> tags;
    for (int i = 0; i < AList->count(); ++i)
        if (AList->item(i)->checkState() == Qt::Checked)
            tags.push_back(AList->item(i)->data(Qt::UserRole).toLongLong());
    return tags;
}

// Tags without an item in this list are ignored, which lets GroupLoaded pass the same rights to
// both lists: with rights 12 and 35, the user list ticks 12 and the farm list ticks 35.
void TfrmEditGroup::SetCheckedTags(QListWidget *AList, const std::vector<qint64> &ATags)
{
    for (int i = 0; i < AList->count(); ++i) {
        const qint64 tag = AList->item(i)->data(Qt::UserRole).toLongLong();
        AList->item(i)->setCheckState(std::find(ATags.begin(), ATags.end(), tag) != ATags.end() ? Qt::Checked
                                                                                                : Qt::Unchecked);
    }
}

void TfrmEditGroup::UpdateEditing()
{
    // Nothing is edited before the group is shown, and without the right codes a save would
    // wipe the group's rights.
    const bool editing = FRecordShown && !FSaving;
    tsGroup->setEnabled(editing);
    ui->chlUserRights->setEnabled(editing && FCodesLoaded);
    ui->chlFarmRights->setEnabled(editing && FCodesLoaded);
    ui->chlCompanies->setEnabled(editing && FCompaniesLoaded);
    btnSave->setEnabled(editing && FCodesLoaded && FCompaniesLoaded);
}

void TfrmEditGroup::ShowCreated(const QString &ACreated, const QString &AModified, bool AShowModified)
{
    ui->lblCreated->setText(ACreated);
    ui->lblModified->setText(AModified);
    ui->lciModified->setVisible(AShowModified);
    ui->lblModified->setVisible(AShowModified);
}

// The flag drops before the request and rises only after both lists are filled, so a failed load
// leaves them empty with Save off. A caller outside the constructor has to run UpdateEditing
// afterwards.
void TfrmEditGroup::LoadRightCodes()
{
    ui->chlUserRights->clear();
    ui->chlFarmRights->clear();
    FCodesLoaded = false;
    const std::unique_ptr<TKRDGroupCodes> codes = GetRecord<TKRDGroupCodes>(QStringLiteral("/groups/codes"));
    if (!codes)
        return;
    // Painting is suspended while items are added, so the lists redraw once instead of per item.
    ui->chlUserRights->setUpdatesEnabled(false);
    ui->chlFarmRights->setUpdatesEnabled(false);
    // One list of codes is split in two at FirstFarmRight: code 29 goes to the user rights, code
    // 30 to the farm rights.
    for (const std::unique_ptr<TSOQXCode> &code : codes->Rights)
        AddCheckItem(code->code < FirstFarmRight ? ui->chlUserRights : ui->chlFarmRights,
                     Translate(code->description2.GetValueOrDefault()), code->code);
    ui->chlUserRights->setUpdatesEnabled(true);
    ui->chlFarmRights->setUpdatesEnabled(true);
    FCodesLoaded = true;
}

void TfrmEditGroup::LoadCompanies()
{
    FCompaniesLoaded = false;
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/company"))->Get(result);
    // No answer and an unsuccessful answer both end as a null list, which the test below tells
    // apart from a successful answer with no companies.
    FCompanies = result && result->GetSuccessful() ? ReadList<TCompanyBase>(*result) : nullptr;
    if (!FCompanies) {
        // An empty list saved back would take every company from the group: Save stays off,
        // and the user hears why once the dialog shows.
        const QString why = FailureText(result);
        QPointer<TfrmEditGroup> self(this);
        // The constructor is still running here. A queued call waits for the event loop, which
        // Execute starts with exec().
        QMetaObject::invokeMethod(
            this,
            [self, why] {
                if (self)
                    ShowMessageDialog(self->Translate(QStringLiteral("Group")),
                                      self->Translate(QStringLiteral("The companies could not be loaded.")) + QStringLiteral("\n") + why,
                                      mtError, {mdbOK}, mdbOK, false, 460, true);
            },
            Qt::QueuedConnection);
        return;
    }
    FCompaniesLoaded = true;
    ui->chlCompanies->clear();
    for (const std::unique_ptr<TCompanyBase> &company : *FCompanies)
        AddCheckItem(ui->chlCompanies, company->CompanyName.GetValueOrDefault(), company->ID.GetValueOrDefault());
}

// The count raised here is lowered in GroupLoaded. The callback holds a QPointer, because the
// dialog may be destroyed before the answer comes.
void TfrmEditGroup::GetGroup()
{
    ++FPendingRequests;
    QPointer<TfrmEditGroup> self(this);
    const qint32 id = FGroupID;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/group"))
        ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("GROUPID"), QString::number(id)); })
        ->GetASync([self](const std::shared_ptr<IRestResult> &AResult) {
            if (self)
                self->GroupLoaded(AResult);
        });
}

void TfrmEditGroup::GroupLoaded(const std::shared_ptr<IRestResult> &AResult)
{
    --FPendingRequests;
    std::unique_ptr<TKRDGroup> group = ReadRecord<TKRDGroup>(AResult);
    // Another group's record shown here would be saved onto this one.
    DropRecordOfAnother(group, FGroupID, [](const TKRDGroup &AGroup) { return AGroup.ID; });
    // A missing record and one without a positive id are treated alike. Returning before
    // FRecordShown is set keeps the whole page disabled.
    if (!group || group->ID.GetValueOrDefault() <= 0) {
        // Saving the blank form would wipe the group: Save stays off.
        if (AResult)
            AResult->SetErrorHandled(true);
        ShowMessageDialog(Translate(QStringLiteral("Group")), Translate(QStringLiteral("The group could not be loaded.")),
                          mtError, {mdbOK}, mdbOK, false, 460, true);
        return;
    }
    ui->edGroupName->setText(group->Name.GetValueOrDefault());
    ui->chGroupEnabled->SetChecked(group->Enabled.GetValueOrDefault());
    // A stored group without a creation date shows none: today is only a new group's.
    ShowCreated(ShortDate(group->Created), ShortDate(group->Updated), group->Created.HasValue());
    // Items are created unchecked, so an empty list of rights needs no pass over them.
    if (!group->Rights.empty()) {
        const std::vector<qint64> rights(group->Rights.begin(), group->Rights.end());
        SetCheckedTags(ui->chlUserRights, rights);
        SetCheckedTags(ui->chlFarmRights, rights);
    }
    if (!group->AccessibleCompanies.empty())
        SetCheckedTags(ui->chlCompanies, group->AccessibleCompanies);
    FRecordShown = true;
    UpdateEditing();
    // Focus has to follow UpdateEditing: Qt ignores setFocus on a disabled widget, and the page
    // was disabled while the group loaded.
    ui->edGroupName->setFocus();
}

void TfrmEditGroup::SaveGroup()
{
    // The same conditions that enable the button are tested again, since this method is public and
    // can be called without a click.
    if (!FRecordShown || !FCodesLoaded || !FCompaniesLoaded || FSaving)
        return;
    // A new group whose last save got no answer may be stored already: saved as new again,
    // it would be stored twice; a group of that name that existed before is never taken for it.
    if (FGroupID <= 0) {
        const qint64 stored = FUnanswered.BeforeCreate(
            ui->edGroupName->text().trimmed(),
            {QStringLiteral("/groups"),
             [](const TKRDGroup &AGroup, const QString &AName) { return SameName(AGroup.Name.GetValueOrDefault(), AName); },
             [](const TKRDGroup &AGroup) { return qint64(AGroup.ID.GetValueOrDefault(0)); }});
        // A negative result ends the save before anything is sent. Zero keeps the group new, while
        // a positive id, say 42, becomes FGroupID and turns this save into an update of group 42.
        if (stored < 0)
            return;
        FGroupID = qint32(stored);
    }
    // Has to be read after the step above, which may have given the dialog an id.
    const bool isNew = FGroupID <= 0;
    TKRDRestValidate<TKRDGroup> envelope;
    envelope.Data = std::make_unique<TKRDGroup>();
    TKRDGroup &group = *envelope.Data;
    group.ID = FGroupID;
    group.Name = ui->edGroupName->text();
    group.Enabled = ui->chGroupEnabled->Checked();
    // The two lists are joined again into the single list of rights the record holds, user rights
    // first.
    for (const QListWidget *list : {ui->chlUserRights, ui->chlFarmRights})
        for (qint64 tag : CheckedTags(list))
            group.Rights.push_back(qint32(tag));
    group.AccessibleCompanies = CheckedTags(ui->chlCompanies);

    // A new group's answer may name none of the groups there were before.
    FKnownBefore = isNew ? FUnanswered.KnownBefore() : QSet<qint64>();
    // Set before UpdateEditing, which then disables the page and Save until Saved clears it.
    FSaving = true;
    SetSaveInFlight(this, true);
    UpdateEditing();
    ++FPendingRequests;
    QPointer<TfrmEditGroup> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/group"))
        ->SetContentJson(&envelope)
        ->PostASync([self, isNew, name = group.Name.GetValueOrDefault().trimmed(), enabled = group.Enabled,
                     rights = QSet<qint32>(group.Rights.begin(), group.Rights.end()),
                     companies = QSet<qint64>(group.AccessibleCompanies.begin(), group.AccessibleCompanies.end())](
                        const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            // Only a create is noted. The test passed along compares name, enabled flag, rights
            // and companies, so a group that merely shares the name does not match.
            if (isNew)
                self->FUnanswered.Note(AResult.get(), [=](const TKRDGroup &AStored) {
                    return SameName(AStored.Name.GetValueOrDefault(), name) && AStored.Enabled == enabled
                        && QSet<qint32>(AStored.Rights.begin(), AStored.Rights.end()) == rights
                        && QSet<qint64>(AStored.AccessibleCompanies.begin(), AStored.AccessibleCompanies.end()) == companies;
                });
            self->Saved(AResult);
        });
}

// Ends a save in one of three ways: an answer for another group is reported and the dialog stays
// open, an accepted save closes it, and otherwise editing comes back with the user's input intact.
// FSaving must be cleared first, or UpdateEditing would leave the page disabled.
void TfrmEditGroup::Saved(const std::shared_ptr<IRestResult> &AResult)
{
    --FPendingRequests;
    FSaving = false;
    SetSaveInFlight(this, false);
    if (AResult)
        AResult->SetErrorHandled(true);
    const TValidateOutcome outcome = ReadGroupAnswer(AResult);
    // An answer for another group: this dialog's record stays the one it shows.
    if (QString another; outcome.Answered && outcome.Kind == vrkOK && SaveAnsweredForAnother(outcome.DataId, FGroupID, FKnownBefore, another)) {
        ShowMessageDialog(Translate(QStringLiteral("Group")), another, mtError, {mdbOK}, mdbOK, false, 460, true);
        UpdateEditing();
        return;
    }
    if (ShowValidateOutcome(outcome, Translate(QStringLiteral("Group")))) {
        // An accepted answer without a positive id keeps the id the dialog already had.
        if (outcome.DataId > 0)
            FGroupID = qint32(outcome.DataId);
        // Closing with mrCancel makes Execute return false even after a successful save, so the id
        // is what tells the caller about it.
        done(mrCancel);
        return;
    }
    UpdateEditing();
}

// Has to run before the dialog is opened through DialogLaunchers, as this is what puts Execute
// there.
void RegisterEditGroupDialog()
{
    DialogLaunchers().EditGroup = &TfrmEditGroup::Execute;
}
