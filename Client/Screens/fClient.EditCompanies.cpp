/*
 * Lets the user pick or name a company, edit its rows in a grid and post the whole record back.
 * FdsCompany holds the one record being edited, and much of the code keeps the combo's name in
 * step with it. A choice in the combo or the New button first passes MaySwitchRecord, then
 * LoadCompany fetches the form into the data source. Save posts that record, checks the answer
 * before taking it in and reloads the list after a creation. Combo entries are raw pointers into
 * FCompanies, so both are replaced together. FUnanswered carries an unanswered creation from one
 * save to the next until another record is loaded.
 */
#include "fClient.EditCompanies.h"

#include "Shared.TDIManager.Intf.h"
#include "Shared.TranslationManager.h"
#include "cxtvnEditors.h"
#include "tvnGridView.h"
#include "uClient.Company.Datasource.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"

#include "ui_fClient_EditCompanies.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

void ShowCompanyMessage(const QString &AText, TMsgDlgType AType)
{
    ShowMessageDialog(TranslateText(QStringLiteral("Company")), AText, AType, {mdbOK}, mdbOK, false, 460, true);
}

} // namespace

// Builds the model and wires the signals before loading the list, so the first fill finds its
// handlers in place. UpdateActions reads FdsCompany and the buttons, so these are set before a
// signal can call it.
TfrmEditCompanies::TfrmEditCompanies(QWidget *AParent)
    : TfrmClientBase(AParent), ui(std::make_unique<Ui::TfrmEditCompanies>())
{
    ui->setupUi(this);
    cbCompany = ui->cbCompany;
    btnNew = ui->btnNew;
    btnAdd = ui->btnAdd;
    btnSave = ui->btnSave;
    grdCompany = ui->grdCompany;

    FdsCompany = new TdsCompany(this);
    TtvnGridColumn text(TdsCompany::ccText, TranslateText(QStringLiteral("Text")));
    text.Editable = true;
    FdsCompany->SetColumns({TtvnGridColumn(TdsCompany::ccKind, TranslateText(QStringLiteral("Kind"))), text,
                            TtvnGridColumn(TdsCompany::ccData, TranslateText(QStringLiteral("Data")))});
    grdCompany->setModel(FdsCompany);
    grdCompany->BandedHeader()->SetBandRowVisible(false);
    grdCompany->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdCompany->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdCompany->verticalHeader()->hide();
    grdCompany->setIconSize(QSize(160, 48));
    grdCompany->setContextMenuPolicy(Qt::CustomContextMenu);

    // activated is emitted for a user's choice only, so the setCurrentIndex calls below do not
    // load a company.
    connect(cbCompany, &QComboBox::activated, this, &TfrmEditCompanies::CompanyChosen);
    connect(cbCompany, &QComboBox::editTextChanged, this, [this] { UpdateActions(); });
    connect(btnNew, &QPushButton::clicked, this, &TfrmEditCompanies::NewCompany);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmEditCompanies::AddMetaItem);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditCompanies::Save);
    // Save waits while a cell holds what it could not take, rather than saving another value.
    InstallSaveGuard(btnSave, this);
    connect(FdsCompany, &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });
    // The view may order its rows differently from the model, so the index is mapped to the source
    // before its row reaches LoadPicture.
    connect(grdCompany, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &AIndex) {
        const QModelIndex source = grdCompany->MapToSource(AIndex);
        if (source.isValid() && FdsCompany->Column(source.column()).ItemCode == TdsCompany::ccData)
            LoadPicture(source.row());
    });
    connect(grdCompany, &QWidget::customContextMenuRequested, this, &TfrmEditCompanies::ShowCellMenu);
    // A name typed into the combo without New is no company: leaving the combo (other than for
    // New) takes it back, so the combo names the company shown and saved.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *AOld, QWidget *ANow) {
        // Focus can sit on the combo's inner line edit, so the parents are walked up to the owner.
        const auto within = [](QWidget *AWidget, QWidget *AOwner) {
            for (QWidget *w = AWidget; w; w = w->parentWidget())
                if (w == AOwner)
                    return true;
            return false;
        };
        // A question or another window taking the focus is no leaving of the combo.
        const bool left = (within(AOld, cbCompany) || AOld == btnNew) && ANow && ANow->window() == window()
                       && !within(ANow, cbCompany) && ANow != btnNew;
        // New counts as part of the combo: moving from the combo to New takes nothing back, but
        // going on from New to the grid restores the shown company's name if the text still
        // differs. A null ANow, as when the application loses the focus, changes nothing.
        if (left && !NameOfShownCompanyTyped())
            ShowShownCompanyInCombo();
    });
    LoadCompanies();
    UpdateActions();
}

TfrmEditCompanies::~TfrmEditCompanies()
{
    // The children go after this part of the form: their focus changes must not reach it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// Refills the combo and leaves nothing selected; a caller that wants an entry selected does so
// afterwards, as Save does.
void TfrmEditCompanies::LoadCompanies()
{
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/company"))->Get(result);
    // A list that failed to load shows empty, with what failed said.
    QString failure;
    const IList<TCompanyBase> companies = LoadedList<TCompanyBase>(result, failure);
    if (!failure.isEmpty())
        ShowCompanyMessage(Translate(QStringLiteral("Error: ")) + failure, mtError);
    const QSignalBlocker blocker(cbCompany);
    // Cleared before FCompanies is replaced, because the entries point to objects that belong to
    // the old list.
    cbCompany->clear();
    FCompanies = companies;
    if (FCompanies)
        for (const auto &company : *FCompanies)
            cbCompany->addItem(company->CompanyName.HasValue() ? company->CompanyName.Value() : QString(),
                               QVariant::fromValue(static_cast<void *>(company.get())));
    cbCompany->setCurrentIndex(-1);
    UpdateActions();
}

// Choosing the company already shown ends early, so its edits stay and no question is asked.
void TfrmEditCompanies::CompanyChosen(int AIndex)
{
    if (AIndex < 0 || !FCompanies)
        return;
    const auto *company = static_cast<const TCompanyBase *>(cbCompany->itemData(AIndex).value<void *>());
    const TCompanyEditFormFull *shown = FdsCompany->Company();
    if (shown && company && shown->ID.HasValue() && company->ID.HasValue() && shown->ID.Value() == company->ID.Value())
        return;
    // Typed values are not dropped unasked; kept, the combo names the company shown again.
    if (!MaySwitchRecord()) {
        ShowShownCompanyInCombo();
        return;
    }
    // The company of before never stays on screen under the chosen one's name.
    if (company && company->ID.HasValue() && !LoadCompany(company->ID.Value())) {
        FdsCompany->SetCompany(nullptr);
        UpdateActions();
        return;
    }
    // An entry without an id loads nothing, so the combo goes back to the company still shown.
    ShowShownCompanyInCombo();
}

// Fetches the edit form of company AID; 0 asks for the form of a new one, which has no id to check
// the answer against. On false the data source is untouched, and the caller decides what stays on
// screen: CompanyChosen empties it, NewCompany keeps it.
bool TfrmEditCompanies::LoadCompany(qint64 AID)
{
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/company/editform"))
        ->SetQueryParams([AID](const IQueryParams &AParams) { AParams->Add(QStringLiteral("COMPANYID"), QString::number(AID)); })
        ->Get(result);
    QString failure;
    std::unique_ptr<TCompanyEditFormFull> company = LoadedRecord<TCompanyEditFormFull>(result, failure);
    // Another company's record shown under this one's name would be saved as that company.
    if (AID > 0)
        DropRecordOfAnother(company, AID, [](const TCompanyEditFormFull &ACompany) { return ACompany.ID; }, &failure);
    if (!company) {
        if (!failure.isEmpty())
            ShowCompanyMessage(Translate(QStringLiteral("Error: ")) + failure, mtError);
        return false;
    }
    FdsCompany->SetCompany(std::move(company));
    // Another record is shown: a lost save of the one before is not this one's.
    FUnanswered.Forget();
    return true;
}

// Compares the exact text, case included. With no company shown the expected text is empty, so a
// typed name counts as different.
bool TfrmEditCompanies::NameOfShownCompanyTyped() const
{
    const TCompanyEditFormFull *shown = FdsCompany->Company();
    const QString name = shown && shown->CompanyName.HasValue() ? shown->CompanyName.Value() : QString();
    return cbCompany->currentText() == name;
}

// Finds the entry by id, so that of two companies with the same name the right one is selected. A
// new company has no id above 0 and skips the loop; its name is written as edit text only.
void TfrmEditCompanies::ShowShownCompanyInCombo()
{
    const TCompanyEditFormFull *shown = FdsCompany->Company();
    const QSignalBlocker blocker(cbCompany);
    for (int i = 0; shown && shown->ID.HasValue() && shown->ID.Value() > 0 && i < cbCompany->count(); ++i) {
        const auto *item = static_cast<const TCompanyBase *>(cbCompany->itemData(i).value<void *>());
        if (item && item->ID.HasValue() && item->ID.Value() == shown->ID.Value()) {
            cbCompany->setCurrentIndex(i);
            UpdateActions();
            return;
        }
    }
    // The index goes first, since resetting it can empty the edit text that is set next.
    cbCompany->setCurrentIndex(-1);
    cbCompany->setEditText(shown && shown->CompanyName.HasValue() ? shown->CompanyName.Value() : QString());
    UpdateActions();
}

void TfrmEditCompanies::NewCompany()
{
    // Read before the question and the request, because the focus handler may rewrite the combo's
    // text meanwhile.
    const QString name = cbCompany->currentText();
    if (!MaySwitchRecord()) {
        ShowShownCompanyInCombo();
        return;
    }
    // A failed request leaves the company shown as it was, under its own name.
    if (!LoadCompany(0))
        return;
    if (TCompanyEditFormFull *company = FdsCompany->Company())
        company->CompanyName = name;
    UpdateActions();
}

void TfrmEditCompanies::AddMetaItem()
{
    FdsCompany->AddMetaItem();
}

// Replaces the record with the server's version only once the request succeeded, the answer is OK
// and carries data, and it is not another company's. The earlier returns leave the record in the
// data source, edits included.
void TfrmEditCompanies::Save()
{
    TCompanyEditFormFull *company = FdsCompany->Company();
    if (!company)
        return;
    // What is saved is the company the combo names.
    if (!NameOfShownCompanyTyped())
        ShowShownCompanyInCombo();
    // wasNew and isNew differ when a lost creation is found. If BeforeCreate returns 57, the
    // company gets id 57, isNew is false and savedID is 57, so the post updates that company;
    // wasNew stays true, so the combo is still reloaded to list it.
    const bool wasNew = !company->ID.HasValue() || company->ID.Value() <= 0;
    // A new company whose last save got no answer may be stored already: saved as new again,
    // it would be stored twice; a company of that name that existed before is never taken for it.
    if (wasNew) {
        const qint64 stored = FUnanswered.BeforeCreate(
            company->CompanyName.GetValueOrDefault().trimmed(),
            {QStringLiteral("/company"),
             [](const TCompanyBase &ACompany, const QString &AName) {
                 return SameName(ACompany.CompanyName.GetValueOrDefault(), AName);
             },
             [](const TCompanyBase &ACompany) { return ACompany.ID.GetValueOrDefault(0); }});
        // Below 0 the save stops here, 0 goes on as a creation, and above 0 is the id of the
        // company already stored.
        if (stored < 0)
            return;
        if (stored > 0)
            company->ID = stored;
    }
    const bool isNew = !company->ID.HasValue() || company->ID.Value() <= 0;
    const qint64 savedID = isNew ? 0 : company->ID.Value();
    // A new company's answer may name none of the companies the combo lists.
    QSet<qint64> known;
    for (int i = 0; isNew && i < cbCompany->count(); ++i)
        if (const auto *item = static_cast<const TCompanyBase *>(cbCompany->itemData(i).value<void *>()); item && item->ID.HasValue())
            known.insert(item->ID.Value());
    const QString name = company->CompanyName.GetValueOrDefault().trimmed();
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/company/editform"))
        ->SetContentJson(company)
        ->SetContentType(QStringLiteral("application/json"))
        ->Post(result);
    // Noted before the result is checked, so that a missing or failed result reaches FUnanswered
    // too.
    if (isNew)
        FUnanswered.Note(result.get(), [name](const TCompanyBase &AStored) {
            return SameName(AStored.CompanyName.GetValueOrDefault(), name);
        });
    // A failed or unreadable answer is said; the form stays as the user left it.
    if (!result || !result->GetSuccessful()) {
        ShowCompanyMessage(Translate(QStringLiteral("Error: ")) + FailureText(result), mtError);
        return;
    }
    auto answer = ReadRecord<TKRDRestValidate<TCompanyEditFormFull>>(*result);
    if (!answer || !IsOkKind(answer->Kind)) {
        ShowCompanyMessage(Translate(QStringLiteral("Error: ")) + AnswerFailureText(answer.get(), *result), mtError);
        return;
    }
    if (!answer->Data)
        return;
    const qint64 id = answer->Data->ID.HasValue() ? answer->Data->ID.Value() : 0;
    // Another company's data is not taken into this one's form.
    if (QString another; SaveAnsweredForAnother(id, savedID, known, another)) {
        ShowCompanyMessage(Translate(QStringLiteral("Error: ")) + another, mtError);
        return;
    }
    FdsCompany->SetCompany(std::move(answer->Data));
    if (wasNew) {
        // The reload leaves nothing selected, so the saved company is looked up again by its id.
        LoadCompanies();
        for (int i = 0; i < cbCompany->count(); ++i) {
            const auto *item = static_cast<const TCompanyBase *>(cbCompany->itemData(i).value<void *>());
            if (item && item->ID.HasValue() && item->ID.Value() == id) {
                const QSignalBlocker blocker(cbCompany);
                cbCompany->setCurrentIndex(i);
            }
        }
    }
    UpdateActions();
    ShowCompanyMessage(Translate(QStringLiteral("Company data saved")), mtInformation);
}

// Counts what the data source reports; a name merely typed into the combo is no unsaved change.
bool TfrmEditCompanies::HasUnsavedChanges()
{
    return FdsCompany->Modified();
}

bool TfrmEditCompanies::LoadPicture(int ARow)
{
    if (ARow < 0 || ARow >= FdsCompany->RowCount())
        return false;
    QString fileName;
    const TFileDialogRequest request{fdkOpen, Translate(QStringLiteral("Load picture")),
                                     QStringLiteral("Pictures|*.png;*.jpg;*.jpeg;*.bmp;*.gif|All files|*.*"), QString(),
                                     QString(), this};
    if (!ChooseFile(request, fileName))
        return false;
    QFile file(fileName);
    QByteArray data;
    // A file that cannot be opened leaves data empty, and SetPictureData decides on it as on other
    // content.
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    if (!FdsCompany->SetPictureData(ARow, data)) {
        ShowCompanyMessage(Translate(QStringLiteral("The file is no picture.")), mtError);
        return false;
    }
    return true;
}

void TfrmEditCompanies::ClearPicture(int ARow)
{
    FdsCompany->ClearPicture(ARow);
}

// APos is in viewport coordinates, which is what indexAt expects and why the menu's place is
// mapped from the viewport rather than from the grid.
void TfrmEditCompanies::ShowCellMenu(const QPoint &APos)
{
    const QModelIndex source = grdCompany->MapToSource(grdCompany->indexAt(APos));
    if (!source.isValid() || FdsCompany->Column(source.column()).ItemCode != TdsCompany::ccData)
        return;
    QMenu menu(this);
    const int row = source.row();
    menu.addAction(Translate(QStringLiteral("Load picture")), this, [this, row] { LoadPicture(row); });
    menu.addAction(Translate(QStringLiteral("Clear picture")), this, [this, row] { ClearPicture(row); });
    menu.exec(grdCompany->viewport()->mapToGlobal(APos));
}

void TfrmEditCompanies::UpdateActions()
{
    const bool loaded = FdsCompany && FdsCompany->Company();
    btnAdd->setEnabled(loaded);
    btnSave->setEnabled(loaded);
    const QString text = cbCompany->currentText();
    // New needs a name that no entry has exactly: with "Farm A" listed, typing "Farm A" disables
    // the button and "Farm A2" enables it.
    btnNew->setEnabled(!text.isEmpty() && cbCompany->findText(text, Qt::MatchExactly) < 0);
}

void RegisterEditCompaniesForm()
{
    RegisterFormClass<TfrmEditCompanies>();
}

void UnRegisterEditCompaniesForm()
{
    UnRegisterFormClass<TfrmEditCompanies>();
}
