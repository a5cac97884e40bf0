/*
 * Edits one farm in a tabbed dialog, from two server records: the farm itself in FFarm and its
 * settings in FFarmSettings. SetFarmID starts the load; DownloadFarm fills the farm's editors and
 * then fetches the settings. Save copies the editors back into both records, posts the farm, and
 * posts the settings only after the farm was taken, under the id then known. FSaving spans both
 * posts. Capabilities of the user decide which editors show and which values are copied back.
 * Asynchronous answers hold the dialog through a QPointer, since it may be gone when they arrive.
 */
#include "fClient.EditFarm.h"

#include "IvJsonDic.h"
#include "Shared.CallBackManager.h"
#include "Shared.JobProgress.h"
#include "Shared.TranslationManager.h"
#include "Shared.WebSocketManager.h"
#include "uClient.BusyManager.h"
#include "uClient.Clock.h"
#include "uClient.Codes.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.RightsManager.h"
#include "uClient.SaveInFlight.h"
#include "uEditorValueUtility.h"
#include "uFormatSettings.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uRestObjects.ResultFile.h"
#include "uRestObjects.Sampler.h"
#include "uSO.h"
#include "uString.h"

#include "ui_fClient_EditFarm.h"

#include <QAction>
#include <optional>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QUuid>


namespace {

// AddEmail offers this text as a pattern to type over; when it comes back unchanged nothing is
// added to the list.
const QString ExampleEmail = QStringLiteral("name@example.com");

// Null shows as empty text. TextOrNull is the way back, so an empty text from the server returns
// to it as null.
QString Text(const QXNullable<QString> &AValue)
{
    return AValue.HasValue() ? AValue.Value() : QString();
}

// Only a wholly empty text becomes null; a text of blanks is kept as typed.
NullableString TextOrNull(const QString &AText)
{
    return AText.isEmpty() ? NullableString() : NullableString(AText);
}

// The form at AURI of farm AID; nullptr with vFailure set to what to show (null when the
// main window reports the failure itself).
template <class T>
std::unique_ptr<T> GetFarmForm(const QString &AURI, qint64 AID, QString &vFailure)
{
    // The callback fills this local and vFailure by reference, so the function depends on Get
    // running it before it returns. PostASync could not be put in its place.
    std::unique_ptr<T> loaded;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(AURI)
        ->SetQueryParams([AID](const IQueryParams &AParams) { AParams->Add(QStringLiteral("FARMID"), QString::number(AID)); })
        ->Get([&](const std::shared_ptr<IRestResult> &AResult) {
            if (!AResult->GetSuccessful()) {
                // When the main window reports the status itself, vFailure stays null and the
                // callers show nothing, so the user does not get the same error twice.
                if (!ReportedByMainWindow(AResult->GetHTTPStatus())) {
                    AResult->SetErrorHandled(true);
                    vFailure = FailureText(*AResult);
                }
                return;
            }
            // A successful answer can still hold no readable record; that counts as a failure too,
            // so nullptr never comes back from here without a reason.
            loaded = ReadRecord<T>(*AResult);
            if (!loaded)
                vFailure = FailureText(*AResult);
        });
    return loaded;
}

// The selected item's code, or null.
NullableInteger SelectedCode(const TcxComboBox *ACombo)
{
    // Each item carries its code as the item object. An index of -1 means nothing is selected and
    // gives null, which the callers keep apart from code 0.
    const int index = ACombo->ItemIndex();
    return index >= 0 ? NullableInteger(qint32(ACombo->ItemObject(index))) : NullableInteger();
}

// Selects by code, not by position. A code the list does not hold leaves the present selection as
// it is.
void SelectCode(TcxComboBox *ACombo, qint32 ACode)
{
    const int index = ACombo->IndexOfObject(ACode);
    if (index >= 0)
        ACombo->SetItemIndex(index);
}

// The UBN editor: digits and Backspace; with Ctrl only copy and paste. Keys without text
// (arrows, Delete, Home, End, Tab) keep working.
class TUBNKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning True swallows the key. Only key presses are checked, so pasted text gets past this
    // filter; ValidateUBN looks at the whole text when the editor is left and again in Save.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() != QEvent::KeyPress)
            return QObject::eventFilter(AWatched, AEvent);
        const auto *key = static_cast<QKeyEvent *>(AEvent);
        // Decided before the digit check, and only letters are held back: Ctrl+A and Ctrl+X are
        // swallowed, Ctrl+C and Ctrl+V pass, and so does Ctrl+Left, which is no letter.
        if (key->modifiers() & Qt::ControlModifier) {
            const bool letter = key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z;
            return letter && key->key() != Qt::Key_C && key->key() != Qt::Key_V;
        }
        if (key->key() == Qt::Key_Backspace)
            return false;
        const QString text = key->text();
        // Enter, Tab and Escape may carry a control character as their text. It is not printable,
        // so these keys pass and still work in the dialog.
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        // One character outside 0 to 9 refuses the whole key press: "7" passes, "a" and "-" do
        // not.
        for (QChar c : text)
            if (c < u'0' || c > u'9')
                return true;
        return false;
    }
};

// The External ID editor: Delete clears it.
class TClearOnDeleteFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Delete empties the whole editor wherever the cursor stands. True keeps the editor from
    // handling the same key once more.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Delete) {
            if (auto *edit = qobject_cast<QLineEdit *>(AWatched)) {
                edit->clear();
                return true;
            }
        }
        return QObject::eventFilter(AWatched, AEvent);
    }
};

} // namespace

// Builds the dialog without any farm data. Both records are still null here, so Save stays
// disabled until SetFarmID has loaded them.
TfrmEditFarm::TfrmEditFarm(QWidget *AParent) : TfrmBaseEdit(AParent), ui(std::make_unique<Ui::TfrmEditFarm>())
{
    setObjectName(QStringLiteral("frmEditFarm"));
    setWindowTitle(QStringLiteral("Edit Farm"));
    // The generated form is set up on a tab widget of its own, whose pages are then moved into the
    // base dialog's pcBase.
    auto *pages = new QTabWidget(this);
    ui->setupUi(pages);
    // The Delete and Synchronize buttons join the bottom bar; the pages go to pcBase.
    static_cast<QHBoxLayout *>(Panel1->layout())->insertWidget(0, ui->pnlFarmButtons);
    // The title is read while the page still belongs to the old tab widget; addTab takes the page
    // out of it, and with it the title.
    for (QWidget *page : {ui->tsGeneral, ui->tsSettings, ui->tsSorting, ui->tsComment, ui->tsFarmBaseData})
        pcBase->addTab(page, pages->tabText(pages->indexOf(page)));
    // The old tab widget remains a child of the dialog and would otherwise appear together with
    // it.
    pages->hide();
    resize(760, 680);

    // The click must not close the dialog by itself: the save is answered later, and PostSettings
    // closes with mrOk once both records are stored.
    SetButtonModalResult(btnSave, mrNone);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditFarm::Save);
    for (QLabel *value : {ui->lblCreated, ui->lblModified})
        value->setProperty("krdNoTranslate", true);

    // Ties each combo box to its code list and its value in the settings. FillSettingsEditors and
    // StoreSettings both walk this table, so a row added here is loaded and saved alike. The
    // number is what is saved when nothing is selected: -1 for cbBottleFilling, 0 for cbSendMPR,
    // and null for cbMilkingSource with its std::nullopt.
    FSettingCombos = {
        {ui->cbBottleFilling, &TFarmSettingsForm::BottleFillingCodes, &TBaseFarmSettings::BOTTLEFILLING, -1, false, false},
        {ui->cbCCFreq, &TFarmSettingsForm::FreqCellCountCodes, &TBaseFarmSettings::CCFREQ, -1, true, false},
        {ui->cbResearch, &TFarmSettingsForm::ResearchCodes, &TBaseFarmSettings::RESEARCH, -1, true, false},
        {ui->cbMilkMethod, &TFarmSettingsForm::MilkproductionCodes, &TBaseFarmSettings::MILK_PRODUCTION, -1, false, false},
        {ui->cbSampleFormSorting, &TFarmSettingsForm::SampleFormSortingCodes, &TBaseFarmSettings::SFORM_SORTING, -1, false, false},
        {ui->cbSampleFormOverview, &TFarmSettingsForm::SampleFormOverviewCodes, &TBaseFarmSettings::SFORM_OVERVIEW, -1, true, false},
        {ui->cbResultAnimal, &TFarmSettingsForm::AnimalOverviewCodes, &TBaseFarmSettings::RESULT_ANIMAL, -1, true, false},
        {ui->cbResultSorting, &TFarmSettingsForm::MPRSortingCodes, &TBaseFarmSettings::RESULT_SORTING, -1, false, false},
        {ui->cbResultForm, &TFarmSettingsForm::SampleFormGroupCodes, &TBaseFarmSettings::RESULT_FORM, -1, true, false},
        {ui->cbHerdLevel, &TFarmSettingsForm::HerdLevelCodes, &TBaseFarmSettings::HerdLevel, -1, false, false},
        {ui->cbRecognized, &TFarmSettingsForm::RecognitionCodes, &TBaseFarmSettings::RECOGNIZED, -1, true, false},
        {ui->cbSendSampleForm, &TFarmSettingsForm::SendPrefPrintableCodes, &TBaseFarmSettings::Send_SampleForm, 0, false, true},
        {ui->cbSendEDINRS, &TFarmSettingsForm::SendPreferenceCodes, &TBaseFarmSettings::Send_EDINRS, 0, false, true},
        {ui->cbSendMPR, &TFarmSettingsForm::SendPrefPrintableCodes, &TBaseFarmSettings::Send_MPR, 0, false, true},
        {ui->cbSamplingInputMethod, &TFarmSettingsForm::SamplingInputMethodCodes, &TBaseFarmSettings::SamplingInputMethod, 0, true, true},
        {ui->cbMilkingSource, &TFarmSettingsForm::MilkingSourceCodes, &TBaseFarmSettings::MilkingSource, std::nullopt, false, true},
        {ui->cbScanDirection, &TFarmSettingsForm::ScanDirectionVertCodes, &TBaseFarmSettings::ScanDirectionVert, 0, true, true},
        {ui->cbReportView, &TFarmSettingsForm::ReportViewCodes, &TBaseFarmSettings::ReportView, 0, false, true},
        {ui->cbMPRType, &TFarmSettingsForm::MPRTypeCodes, &TBaseFarmSettings::MPRType, 0, false, true},
    };

    // General.
    ui->edtUBN->installEventFilter(new TUBNKeyFilter(ui->edtUBN));
    // Leaving the editor only brings up the message; the focus is not sent back. A save with an
    // invalid UBN is refused in Save.
    connect(ui->edtUBN, &QLineEdit::editingFinished, this, [this] {
        // Leaving for Cancel needs no valid UBN.
        if (QApplication::focusWidget() != btnCancel)
            ValidateUBN();
    });
    TcxNumberValidator::Install(ui->sedtExternalid, 18);
    ui->sedtExternalid->installEventFilter(new TClearOnDeleteFilter(ui->sedtExternalid));
    // The action holds the enabled state and the button follows it through the changed signal, so
    // other code switches the action only.
    actnRemoveEmail = new QAction(QStringLiteral("Remove"), this);
    actnRemoveEmail->setObjectName(QStringLiteral("actnRemoveEmail"));
    actnRemoveEmail->setEnabled(false);
    connect(actnRemoveEmail, &QAction::triggered, this, &TfrmEditFarm::RemoveEmails);
    connect(ui->btnRemoveEmail, &QPushButton::clicked, actnRemoveEmail, &QAction::trigger);
    connect(actnRemoveEmail, &QAction::changed, this, [this] { ui->btnRemoveEmail->setEnabled(actnRemoveEmail->isEnabled()); });
    // The action was disabled before the changed signal was connected, so the button has to be
    // given its first state by hand.
    ui->btnRemoveEmail->setEnabled(false);
    connect(ui->libEmailAdditional, &QListWidget::itemSelectionChanged, this,
            [this] { actnRemoveEmail->setEnabled(!ui->libEmailAdditional->selectedItems().isEmpty()); });
    connect(ui->btnAddEmail, &QPushButton::clicked, this, &TfrmEditFarm::AddEmail);
    // The list keeps its height; the form's spare room stays below the last row.
    ui->libEmailAdditional->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Room for four lines of text, the frame above and below, and 8 pixels to spare: a line
    // spacing of 16 and a frame of 1 give 64 + 2 + 8 = 74.
    ui->libEmailAdditional->setFixedHeight(ui->libEmailAdditional->fontMetrics().lineSpacing() * 4 +
                                           2 * ui->libEmailAdditional->frameWidth() + 8);
    ui->pnlEmailAdditional->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The lambda drops the result of SynchronizeFarm; only showEvent needs it, to decide whether a
    // new farm can be edited at all.
    connect(ui->btnSynchronize, &QPushButton::clicked, this, [this] { SynchronizeFarm(); });
    actnDeleteFarm = new QAction(QStringLiteral("Delete"), this);
    actnDeleteFarm->setObjectName(QStringLiteral("actnDeleteFarm"));
    connect(actnDeleteFarm, &QAction::triggered, this, &TfrmEditFarm::DeleteFarm);
    connect(ui->btnDelete, &QPushButton::clicked, actnDeleteFarm, &QAction::trigger);

    // Languages of the language file.
    const std::shared_ptr<ITranslationManager> translations = GetTranslationManager();
    ui->cbLanguage->setUpdatesEnabled(false);
    // FillFarmEditors and CopyFarm use the index in this combo box as the index of the translation
    // manager's language, so the items have to stand in the manager's order.
    for (int i = 0; i < translations->GetLanguageCount(); ++i)
        if (const TIvLanguage *language = translations->GetLanguage(i))
            ui->cbLanguage->AddItem(language->NativeName, language->LocaleId());
    ui->cbLanguage->setUpdatesEnabled(true);
    // The first language is what a farm without a language shows, and CopyFarm then stores it. An
    // empty list has no selection, and the farm's language is left alone.
    ui->cbLanguage->SetItemIndex(ui->cbLanguage->count() > 0 ? 0 : -1);

    // Settings.
    ui->rgICAR->SetColumns(3);
    // The position is the stored value: A is 0, B is 1, C is 2. B means no sampler: its editor is
    // hidden and StoreSettings clears the sampler's id.
    ui->rgICAR->SetItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    ui->rgICAR->SetItemIndex(0);
    ui->rgICAR->setProperty("krdNoTranslate", true);
    connect(ui->rgICAR, &TcxRadioGroup::ItemIndexChanged, this, &TfrmEditFarm::IcarChanged);
    // What the fields hold; a number beyond is brought back to the bound, and said.
    ui->speMilkingsCount->Properties()->SetRange(1, 3);
    ui->spedDryOff->Properties()->SetRange(0, 365);
    for (TcxSpinEdit *spin : {ui->speMilkingsCount, ui->spedDryOff, ui->seMilkOwnUse, ui->seCalculatedAvgCalvingAge})
        connect(spin, &TcxSpinEdit::ValueChanged, this, &TfrmEditFarm::MilkingsCountChanged);
    ui->seMilkOwnUse->Properties()->ValueType = vtFloat;
    ui->seMilkOwnUse->Properties()->SetRange(0, 99999);
    TcxNumberValidator::Install(ui->edAvgCalvingAge, 4);
    // While FillSettingsEditors runs, a change comes from the loaded record and not from the user.
    // Reacting to it would change other editors, such as the number of milkings, in the middle of
    // the fill. The handler of cbMilkMethod below is held back for the same reason.
    connect(ui->cbMilkingSource, &QComboBox::currentIndexChanged, this, [this] {
        if (!FLoading)
            MilkingSourceChanged();
    });
    connect(ui->cbMilkMethod, &QComboBox::currentIndexChanged, this, [this] {
        if (!FLoading)
            MilkMethodChanged();
    });
    // The sampler editor: "..." picks a sampler, the second button clears it.
    auto *clearSampler = ui->edtSampler->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    clearSampler->setObjectName(QStringLiteral("actnClearSampler"));
    connect(clearSampler, &QAction::triggered, this, &TfrmEditFarm::ClearSampler);
    connect(ui->edtSampler, &TcxButtonEdit::ButtonClick, this, [this](int) { SelectSampler(); });

    // Initial farm data.
    actnReadInitialFarmData = new QAction(QStringLiteral("Read initial farm data"), this);
    actnReadInitialFarmData->setObjectName(QStringLiteral("actnReadInitialFarmData"));
    connect(actnReadInitialFarmData, &QAction::triggered, this, &TfrmEditFarm::ReadInitialFarmData);
    connect(ui->btnReadInitialFarmData, &QPushButton::clicked, actnReadInitialFarmData, &QAction::trigger);
    connect(actnReadInitialFarmData, &QAction::changed, this,
            [this] { ui->btnReadInitialFarmData->setEnabled(actnReadInitialFarmData->isEnabled()); });
    // The indicator shows only while an upload is under way: ReadInitialFarmData turns it on and
    // StopUpload off.
    ui->aiReadFarmData->setVisible(false);

    // Brings the empty dialog into a matching state: Save and the sampler are off without a loaded
    // farm, and the time editors follow the number of milkings.
    UpdateSaveState();
    MilkingsCountChanged();
}

TfrmEditFarm::~TfrmEditFarm()
{
    // Hiding the dialog on its way out must not validate the UBN any more.
    ui->edtUBN->disconnect(this);
    // Normally done has already stopped the upload and this finds no channel. It matters when the
    // dialog is destroyed without having been closed.
    StopUpload();
}

// Loads the farm before the dialog is shown. A tab outside the range, such as -1, leaves the page
// as it is. AID is written back whatever the result: after a synchronized new farm and Cancel it
// holds the stored farm's id although the result is False, and after a delete it is 0 with True.
bool TfrmEditFarm::Execute(qint64 &AID, qint32 ATab)
{
    TfrmEditFarm form;
    form.SetFarmID(AID);
    if (ATab >= 0 && ATab < form.pcBase->count())
        form.pcBase->setCurrentIndex(ATab);
    const int result = form.exec();
    AID = form.FarmID();
    return result == mrOk;
}

// Accepting and rejecting a dialog both end here, so Cancel and Escape stop the upload as well as
// a finished save does.
void TfrmEditFarm::done(int AResult)
{
    // The upload's channel must not outlive the dialog.
    StopUpload();
    TfrmBaseEdit::done(AResult);
}

// An exception from the rights manager counts as not having the capability, so callers can ask at
// any moment, even while the dialog is being built or shown.
bool TfrmEditFarm::HasCapability(int ACode) const
{
    try {
        return GetRightsManager()->HasCapability(quint8(ACode));
    } catch (const std::exception &) {
        return false;
    }
}

// Translates the caption itself, so callers pass it untranslated; AText is shown as it comes. The
// message is modal, and after it returns a caller in a callback has to check that the dialog still
// exists.
void TfrmEditFarm::ShowError(const QString &ACaption, const QString &AText)
{
    ShowMessageDialog(Translate(ACaption), Translate(QStringLiteral("Error: ")) + AText, mtError, {mdbOK}, mdbOK, false, 460, true);
}

// Hides or shows the whole form row, so the label goes with its editor. An editor that is in no
// form layout is switched by itself.
void TfrmEditFarm::SetEditorShown(QWidget *AEditor, bool AShown)
{
    for (QFormLayout *form : findChildren<QFormLayout *>()) {
        // Stays -1 when this layout does not hold the editor, and the search goes on with the next
        // one.
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(AEditor, &row, &role);
        if (row >= 0) {
            form->setRowVisible(row, AShown);
            return;
        }
    }
    AEditor->setVisible(AShown);
}

// Reads back what SetEditorShown set. It does not ask whether the editor can be seen right now:
// one on a tab that is not in front still counts as shown, and CopyFarm relies on that to store
// it.
bool TfrmEditFarm::EditorShown(const QWidget *AEditor) const
{
    for (QFormLayout *form : findChildren<QFormLayout *>()) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(const_cast<QWidget *>(AEditor), &row, &role);
        if (row >= 0)
            return form->isRowVisible(row);
    }
    return !AEditor->isHidden();
}

// Capability 11 switches between two groups: with it the first group is hidden, without it the
// second. So cbMCFreq shows only without it and cbMilkTests only with it; an editor in neither
// group is visible for both. This only answers; hiding is up to the caller.
bool TfrmEditFarm::IsSettingVisible(const QWidget *AEditor)
{
    if (HasCapability(11))
        return !(AEditor == ui->cbRecognized || AEditor == ui->cbCCFreq || AEditor == ui->cbResearch ||
                 AEditor == ui->cbSampleFormOverview || AEditor == ui->cbMCFreq || AEditor == ui->cbResultAnimal ||
                 AEditor == ui->cbResultForm || AEditor == ui->cbReportView);
    return !(AEditor == ui->cbSamplingInputMethod || AEditor == ui->seMilkOwnUse || AEditor == ui->cbScanDirection ||
             AEditor == ui->cbMPRType || AEditor == ui->cbVacationMonth || AEditor == ui->cbICARFrequency ||
             AEditor == ui->cbMilkTests);
}

// The editors are disabled, not hidden, so the values remain readable and CopyFarm sends them back
// as they were loaded.
void TfrmEditFarm::UpdateMasterDataEditors()
{
    // With capability 1 the master data come from the outside source.
    const bool editable = !HasCapability(1);
    for (QWidget *editor : {static_cast<QWidget *>(ui->edtUBN), static_cast<QWidget *>(ui->edtFarmName),
                            static_cast<QWidget *>(ui->edtPrefix), static_cast<QWidget *>(ui->edtStreetName),
                            static_cast<QWidget *>(ui->edtStreetNumber), static_cast<QWidget *>(ui->edtPostalCode),
                            static_cast<QWidget *>(ui->edtPlace), static_cast<QWidget *>(ui->cbCountries),
                            static_cast<QWidget *>(ui->edtPhoneNumber)})
        editor->setEnabled(editable);
}

// The same id is not loaded twice. SynchronizeFarm goes round this check: it sets FFarmID itself
// and calls DownloadFarm, so that the same farm is read anew.
void TfrmEditFarm::SetFarmID(qint64 AValue)
{
    if (AValue == FFarmID)
        return;
    // Kept even when the load fails. In a fresh dialog FFarm or FFarmSettings is then still null,
    // and UpdateSaveState keeps Save disabled.
    FFarmID = AValue;
    DownloadFarm(AValue);
}

void TfrmEditFarm::UpdateSaveState()
{
    // Without a loaded farm and settings there is nothing to save into.
    const bool loaded = FFarm && FFarmSettings;
    btnSave->setEnabled(loaded && !FSaving);
    ui->edtSampler->setEnabled(loaded);
}

// Turned on before the farm is posted and turned off at every end of the chain: a failure in
// TakeSaveAnswer, an answer for another farm, or the stored settings. A new way out of the save
// has to turn it off too, or Save stays disabled.
void TfrmEditFarm::SetSaveRunning(bool ARunning)
{
    FSaving = ARunning;
    SetSaveInFlight(this, ARunning);
    UpdateSaveState();
}

// Fetches the farm first and the settings after it, even when the farm failed. A failed load
// leaves the record already in FFarm untouched.
void TfrmEditFarm::DownloadFarm(qint64 AID)
{
    QString failure;
    std::unique_ptr<TFarmEditForm> loaded = GetFarmForm<TFarmEditForm>(QStringLiteral("/farms/editform"), AID, failure);
    // Only a stored farm has an id to compare the answer with; the form of a new farm is taken as
    // it comes.
    if (AID > 0)
        DropRecordOfAnother(loaded, AID, [](const TFarmEditForm &AFarm) { return AFarm.ID; }, &failure);
    if (loaded) {
        FFarm = std::move(loaded);
        FillFarmEditors();
    } else if (!failure.isNull()) {
        ShowError(QStringLiteral("Farm"), failure);
    }
    CreateFarmSettings(AID);
}

// Needs FFarm. The record brings its own code lists, so each combo box is filled first and its
// value selected after that.
void TfrmEditFarm::FillFarmEditors()
{
    const TFarmEditForm &farm = *FFarm;
    ui->edtUBN->setText(Text(farm.UBN));
    ui->edtFarmName->setText(Text(farm.Name));
    ui->edtPrefix->setText(Text(farm.Prefix));
    ui->edtStreetName->setText(Text(farm.StreetName));
    ui->edtStreetNumber->setText(Text(farm.StreetNumber));
    ui->edtPostalCode->setText(Text(farm.PostalCode));
    ui->edtPlace->setText(Text(farm.Place));
    TKRDCodeListUtility::Fill(farm.CountryCodes, ui->cbCountries, false, clfDescription1, {}, true);
    SelectComboItem(ui->cbCountries, farm.CountryCode, false);
    TKRDCodeListUtility::Fill(farm.Companies, ui->cbCompany, false, clfDescription1, {}, true);
    SelectComboItem(ui->cbCompany, farm.CompanyID, false);
    // Without breed codes there is nothing to choose: the row is hidden, and CopyFarm then leaves
    // the farm's breed code alone instead of storing null.
    SetEditorShown(ui->cbBreedCode, !farm.BreedCodes.empty());
    if (!farm.BreedCodes.empty()) {
        TKRDCodeListUtility::Fill(farm.BreedCodes, ui->cbBreedCode, false, clfDescription1, {}, true);
        SelectComboItem(ui->cbBreedCode, farm.BreedCode, false);
    }
    ui->cbVacationMonth->clear();
    // A setting the user may not see is not filled. CopyFarm skips a hidden editor, so the loaded
    // value goes back unchanged.
    if (IsSettingVisible(ui->cbVacationMonth)) {
        TKRDCodeListUtility::Fill(farm.VacationMonthCodes, ui->cbVacationMonth, false, clfDescription1, {}, true);
        SelectComboItem(ui->cbVacationMonth, farm.VacationMonth, false);
    }
    if (IsSettingVisible(ui->cbICARFrequency)) {
        TKRDCodeListUtility::Fill(farm.ICARFreqCodes, ui->cbICARFrequency, false, clfDescription1, {}, true);
        SelectComboItem(ui->cbICARFrequency, farm.ICARFreq, false);
    }
    ui->edtPhoneNumber->setText(Text(farm.PhoneNumber));
    ui->edtEmail->setText(Text(farm.Email));
    ui->memComment->SetText(Text(farm.Comment));
    if (farm.Language.HasValue()) {
        const std::shared_ptr<ITranslationManager> translations = GetTranslationManager();
        // Compares the farm's key with each language and stops at the first match; the smaller of
        // the two counts bounds the index. A language that is not found leaves the selection as it
        // was.
        for (int i = 0; i < translations->GetLanguageCount() && i < ui->cbLanguage->count(); ++i)
            if (const TIvLanguage *language = translations->GetLanguage(i); language && language->ISOKey() == farm.Language.Value()) {
                ui->cbLanguage->SetItemIndex(i);
                break;
            }
    }
    ui->sedtExternalid->setText(farm.ExternalID.HasValue() ? QString::number(farm.ExternalID.Value()) : QString());
    ui->libEmailAdditional->clear();
    // Splits at each run of line ends and drops empty parts, so "a\r\n\r\nb" gives two items.
    // CopyFarm joins them again with one line end after each.
    for (const QString &address : Text(farm.EmailAdditional).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        ui->libEmailAdditional->addItem(address);
    // A farm that is not stored yet shows today's date as its creation date and no change date.
    const bool stored = farm.ID.HasValue() && farm.ID.Value() > 0;
    ui->lblCreated->setText(stored ? ShortDate(farm.Created) : DateToStr(DateFromQt(ClientToday())));
    ui->lblModified->setText(stored ? ShortDate(farm.Updated) : QString());
    SetEditorShown(ui->lblModified, farm.Created.HasValue());
}

// The last step of each load, and so the place where the save state is refreshed: it depends on
// both records. When the settings cannot be loaded into a fresh dialog, Save stays disabled
// although the farm is shown.
void TfrmEditFarm::CreateFarmSettings(qint64 AID)
{
    QString failure;
    std::unique_ptr<TFarmSettingsForm> loaded = GetFarmForm<TFarmSettingsForm>(QStringLiteral("/farms/settingsform"), AID, failure);
    // Another farm's settings would be saved as that farm's; settings that name no farm are this one's.
    if (AID > 0)
        DropRecordOfAnother(
            loaded, AID,
            [AID](const TFarmSettingsForm &ASettings) { return ASettings.FarmID.HasValue() ? ASettings.FarmID : QXNullable<qint64>(AID); },
            &failure);
    if (loaded) {
        FFarmSettings = std::move(loaded);
        FillSettingsEditors();
    } else if (!failure.isNull()) {
        ShowError(QStringLiteral("Settings"), failure);
    }
    UpdateSaveState();
}

void TfrmEditFarm::FillSettingsEditors()
{
    const TFarmSettingsForm &settings = *FFarmSettings;
    // Holds back MilkingSourceChanged and MilkMethodChanged until every value is in its editor;
    // what they would have adjusted is set after the flag is cleared.
    FLoading = true;
    for (const TSettingCombo &combo : FSettingCombos) {
        TKRDCodeListUtility::Fill(settings.*(combo.List), combo.Editor, false, clfDescription1, {}, true);
        const NullableInteger &value = settings.*(combo.Member);
        // Three cases: a value selects its item, null selects code 0 where the row asks for it,
        // and otherwise null empties the combo box, which StoreSettings saves as the row's value
        // for no selection.
        if (value.HasValue())
            SelectComboItem(combo.Editor, value, false);
        else if (combo.ZeroWhenNull)
            SelectCode(combo.Editor, 0);
        else
            combo.Editor->Clear();
    }
    TKRDCodeListUtility::Fill(settings.MCFrequencies, ui->cbMCFreq, false, clfDescription1, {}, true);
    // This combo box is handled by its text and not by its selected item. Null shows as 0, and
    // StoreSettings reads the number back from the text.
    ui->cbMCFreq->setEditText(QString::number(settings.MCFREQ.HasValue() ? settings.MCFREQ.Value() : 0));
    TKRDCodeListUtility::Fill(settings.MPRGroupingCodes, ui->cbResultGrouping, false, clfDescription1, {}, true);
    SetCheckedItems(ui->cbResultGrouping, settings.RESULT_GROUPINGS, false);
    TKRDCodeListUtility::Fill(settings.SamplingOrderTypeCodes, ui->cbMilkTests, false, clfDescription1, {}, true);
    SetCheckedItems(ui->cbMilkTests, settings.MilkTests, false);
    TEditorValueUtility::SetEditorValue(ui->speMilkingsCount, settings.MilkingsCount);
    TEditorValueUtility::SetEditorValue(ui->chkAlternend, settings.ALTERNEND);
    ui->rgICAR->SetItemIndex(settings.ICAR.HasValue() ? settings.ICAR.Value() : 0);
    ui->edEquipment->setText(Text(settings.Equipment));
    // The editors are paired with the address of their value, so one loop fills all six; a null
    // time is passed on as null.
    const std::pair<TcxTimeEdit *, const QXNullable<TTime> *> times[] = {
        {ui->etStart1, &settings.MILKING1_START}, {ui->etEnd1, &settings.MILKING1_END}, {ui->etStart2, &settings.MILKING2_START},
        {ui->etEnd2, &settings.MILKING2_END},     {ui->etStart3, &settings.MILKING3_START}, {ui->etEnd3, &settings.MILKING3_END}};
    for (const auto &[editor, value] : times)
        TEditorValueUtility::SetEditorValue(editor, *value);
    TEditorValueUtility::SetEditorValue(ui->spedDryOff, settings.DryPeriod);
    TEditorValueUtility::SetEditorValue(ui->seMilkOwnUse, settings.MilkOwnUse);
    ui->edAvgCalvingAge->setText(settings.AvgCalvingAge.HasValue() ? QString::number(settings.AvgCalvingAge.Value()) : QString());
    TEditorValueUtility::SetEditorValue(ui->seCalculatedAvgCalvingAge, settings.CalculatedAvgCalvingAge);
    ui->edtSampler->setText(Text(settings.SamplerName));
    FLoading = false;

    // The handlers were held back during the fill, so the state that goes with source 3 is set
    // here. A reload after SynchronizeFarm needs it as well, because showEvent does this part only
    // once.
    const bool sourceThree = settings.MilkingSource.HasValue() && settings.MilkingSource.Value() == 3;
    ui->pnlMilkingTimes->setVisible(!sourceThree);
    ui->lblCbBottleFilling->setEnabled(!sourceThree);
    ui->cbBottleFilling->setEnabled(!sourceThree);
    SetEditorShown(ui->edtSampler, ui->rgICAR->ItemIndex() != 1);
    if (ui->cbMilkingSource->ItemIndex() >= 0)
        ui->speMilkingsCount->setEnabled(ui->cbMilkingSource->ItemObject(ui->cbMilkingSource->ItemIndex()) != 3);
    MilkingsCountChanged();
}

// The one-time setup runs here and not in the constructor because it needs the farm's id, which
// Execute sets before it shows the dialog.
void TfrmEditFarm::showEvent(QShowEvent *AEvent)
{
    TfrmBaseEdit::showEvent(AEvent);
    // A dialog can be shown more than once. Running the rest again would reset the rows and ask
    // for the External ID of a new farm a second time.
    if (FShown)
        return;
    FShown = true;
    ui->btnDelete->setVisible(TesterUI() && FFarmID != 0);
    ui->btnSynchronize->setVisible(HasCapability(1));
    pcBase->setTabVisible(pcBase->indexOf(ui->tsFarmBaseData), HasCapability(6) && FFarmID != 0);
    SetEditorShown(ui->cbCompany, HasCapability(10));
    SetEditorShown(ui->sedtExternalid, HasCapability(9));
    // Has to come before MilkingSourceChanged, which hides the scan direction again for sources
    // other than 3 and 4. The other way round this loop would bring it back.
    for (QWidget *editor : std::initializer_list<QWidget *>{
             ui->cbRecognized, ui->cbCCFreq, ui->cbResearch, ui->cbSampleFormOverview, ui->cbMCFreq, ui->cbResultAnimal,
             ui->cbResultSorting, ui->cbResultForm, ui->seMilkOwnUse, ui->cbScanDirection, ui->cbReportView, ui->cbMPRType,
             ui->cbVacationMonth, ui->cbICARFrequency, ui->cbMilkTests})
        SetEditorShown(editor, IsSettingVisible(editor));
    // The milking source decides over times, bottle filling, sampling method and scan direction.
    MilkingSourceChanged();
    UpdateMasterDataEditors();
    // SynchronizeFarm gives True as soon as its request is sent and False when no External ID was
    // given. So only a missing id closes the dialog here; a request that fails later shows its
    // message and leaves it open.
    if (FFarmID == 0) {
        setWindowTitle(Translate(QStringLiteral("New Farm")));
        // A new farm's master data come from the outside source; without them there is
        // nothing to edit. The close waits until the dialog is shown.
        if (HasCapability(1) && !SynchronizeFarm())
            QTimer::singleShot(0, this, [this] { done(mrCancel); });
    }
}

// Passes an empty text too, since the pattern asks for digits only and not for a number of them.
// The message is shown here, so callers just stop on False.
bool TfrmEditFarm::ValidateUBN()
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    if (digits.match(ui->edtUBN->text()).hasMatch())
        return true;
    ShowMessageDialog(Translate(QStringLiteral("Edit farm")), Translate(QStringLiteral("This UBN has invalid character(s)!")),
                      mtInformation, {mdbOK}, mdbOK, false, 460, true);
    return false;
}

// One milking shows the first pair of times, two show the second as well, three show all; an empty
// number counts as 0 and shows just the first. Hidden times keep their values, and StoreSettings
// still saves them.
void TfrmEditFarm::MilkingsCountChanged()
{
    const Variant value = ui->speMilkingsCount->Value();
    const qint64 count = value.IsNull() ? 0 : value.ToInt64();
    for (QWidget *widget : {static_cast<QWidget *>(ui->lblStart2), static_cast<QWidget *>(ui->etStart2),
                            static_cast<QWidget *>(ui->lblEnd2), static_cast<QWidget *>(ui->etEnd2)})
        widget->setVisible(count > 1);
    for (QWidget *widget : {static_cast<QWidget *>(ui->lblStart3), static_cast<QWidget *>(ui->etStart3),
                            static_cast<QWidget *>(ui->lblEnd3), static_cast<QWidget *>(ui->etEnd3)})
        widget->setVisible(count > 2);
}

// Sets everything that depends on the milking source. As far as the capabilities allow: code 0
// shows the times and no scan direction, code 3 shows the scan direction but no times, code 4
// shows both. Without a selection nothing changes.
void TfrmEditFarm::MilkingSourceChanged()
{
    const int index = ui->cbMilkingSource->ItemIndex();
    if (index < 0)
        return;
    const qint64 code = ui->cbMilkingSource->ItemObject(index);
    if (code != 3) {
        ui->speMilkingsCount->setEnabled(true);
        ui->lblCbBottleFilling->setEnabled(true);
        ui->cbBottleFilling->setEnabled(true);
        ui->pnlMilkingTimes->setVisible(true);
        SetEditorShown(ui->cbSamplingInputMethod, IsSettingVisible(ui->cbSamplingInputMethod));
    } else {
        // Source 3 knows one milking only, so the number is set to 1 before its editor is locked.
        ui->speMilkingsCount->SetValue(qint64(1));
        ui->speMilkingsCount->setEnabled(false);
        ui->lblCbBottleFilling->setEnabled(false);
        ui->cbBottleFilling->setEnabled(false);
        ui->pnlMilkingTimes->setVisible(false);
        SetEditorShown(ui->cbSamplingInputMethod, false);
    }
    if (code != 3 && code != 4) {
        SetEditorShown(ui->cbScanDirection, false);
    } else {
        SetEditorShown(ui->cbScanDirection, IsSettingVisible(ui->cbScanDirection));
        // Gives a missing sampling method a default, code 1, and leaves a chosen one alone. It
        // applies to source 3 as well, where the editor has just been hidden.
        if (ui->cbSamplingInputMethod->ItemIndex() < 0)
            SelectCode(ui->cbSamplingInputMethod, 1);
    }
    MilkingsCountChanged();
}

// Method code 2 chooses milking source 3, any other method source 0. The changed source then runs
// its own handler, which adjusts the times and the other editors. Without a selected method the
// source is left alone.
void TfrmEditFarm::MilkMethodChanged()
{
    const int index = ui->cbMilkMethod->ItemIndex();
    if (index < 0)
        return;
    SelectCode(ui->cbMilkingSource, ui->cbMilkMethod->ItemObject(index) == 2 ? 3 : 0);
}

// Position 1, B, has no sampler. Only the editor is hidden here; the id stays until StoreSettings,
// so going from B back to A before saving keeps the chosen sampler.
void TfrmEditFarm::IcarChanged()
{
    SetEditorShown(ui->edtSampler, ui->rgICAR->ItemIndex() != 1);
}

void TfrmEditFarm::SelectSampler()
{
    if (!FFarm || !FFarmSettings)
        return;
    // 0 stands for no sampler chosen yet.
    const qint64 current = FFarmSettings->SamplerID.HasValue() ? FFarmSettings->SamplerID.Value() : 0;
    QPointer<TfrmEditFarm> self(this);
    ExecuteEditSampler(current, [self](const TSampler &ASampler) {
        if (!self || !self->FFarmSettings)
            return;
        // The editor shows only the name, so the id goes straight into the settings, and
        // StoreSettings does not have to read it. Cancelling the dialog drops it together with the
        // record.
        self->FFarmSettings->SamplerID = ASampler.SamplerID;
        self->ui->edtSampler->setText(Text(ASampler.SamplerNAME));
    });
}

// Clears the name and the id together; with the text alone cleared, the old sampler would still be
// saved.
void TfrmEditFarm::ClearSampler()
{
    if (!FFarm || !FFarmSettings)
        return;
    ui->edtSampler->clear();
    FFarmSettings->SamplerID.Clear();
}

// Needs FFarm, and changes the loaded record instead of building a new one, so fields without an
// editor go back to the server as they came.
void TfrmEditFarm::CopyFarm()
{
    TFarmEditForm &farm = *FFarm;
    farm.UBN = TextOrNull(ui->edtUBN->text());
    farm.Name = TextOrNull(ui->edtFarmName->text());
    farm.Prefix = TextOrNull(ui->edtPrefix->text());
    farm.StreetName = TextOrNull(ui->edtStreetName->text());
    farm.StreetNumber = TextOrNull(ui->edtStreetNumber->text());
    farm.PostalCode = TextOrNull(ui->edtPostalCode->text());
    farm.Place = TextOrNull(ui->edtPlace->text());
    farm.PhoneNumber = TextOrNull(ui->edtPhoneNumber->text());
    farm.Email = TextOrNull(ui->edtEmail->text());
    farm.Comment = TextOrNull(ui->memComment->Text());
    farm.CountryCode = SelectedCode(ui->cbCountries);
    // A hidden editor has no selection worth storing; reading it would replace the loaded code
    // with null.
    if (EditorShown(ui->cbBreedCode))
        farm.BreedCode = SelectedCode(ui->cbBreedCode);
    // The same capability as in showEvent: who cannot see the company does not change it. The
    // item's 32-bit code is widened to the 64-bit id.
    if (HasCapability(10)) {
        const NullableInteger company = SelectedCode(ui->cbCompany);
        farm.CompanyID = company.HasValue() ? NullableInt64(qint64(company.Value())) : NullableInt64();
    }
    // Every address gets a line end, the last one included: the items a and b give "a\r\nb\r\n".
    // FillFarmEditors drops the empty part this leaves at the end.
    QString additional;
    for (int i = 0; i < ui->libEmailAdditional->count(); ++i)
        additional += ui->libEmailAdditional->item(i)->text() + QStringLiteral("\r\n");
    farm.EmailAdditional = additional;
    const int language = ui->cbLanguage->ItemIndex();
    if (language >= 0)
        if (const TIvLanguage *entry = GetTranslationManager()->GetLanguage(language))
            farm.Language = entry->ISOKey();
    if (HasCapability(9)) {
        bool ok = false;
        // An empty text does not convert and is stored as null, not as 0.
        const qint64 external = ui->sedtExternalid->text().toLongLong(&ok);
        farm.ExternalID = ok ? NullableInt64(external) : NullableInt64();
    }
    if (EditorShown(ui->cbVacationMonth))
        farm.VacationMonth = SelectedCode(ui->cbVacationMonth);
    if (EditorShown(ui->cbICARFrequency))
        farm.ICARFreq = SelectedCode(ui->cbICARFrequency);
}

// Runs twice in a save: from Save with the present id, so that a field that cannot be read stops
// it early, and again when the farm is answered, with the final id. It can throw, and it changes
// the loaded settings in place.
void TfrmEditFarm::StoreSettings(qint64 AID)
{
    TFarmSettingsForm &settings = *FFarmSettings;
    settings.FarmID = AID;
    settings.MilkingsCount = TEditorValueUtility::GetEditorValue<NullableInteger>(ui->speMilkingsCount);
    settings.ALTERNEND = TEditorValueUtility::GetEditorValue<NullableBoolean>(ui->chkAlternend);
    // A text that is no number is saved as 4: " 12 " gives 12, "abc" and an empty text give 4.
    // When the editor is not for this user, the loaded number stays.
    if (IsSettingVisible(ui->cbMCFreq)) {
        bool ok = false;
        const qint32 frequency = ui->cbMCFreq->currentText().trimmed().toInt(&ok);
        settings.MCFREQ = ok ? frequency : 4;
    }
    for (const TSettingCombo &combo : FSettingCombos) {
        // A row marked as dependent keeps its loaded value when the user's capabilities hide its
        // editor; otherwise the row's value for no selection would overwrite it.
        if (combo.Dependent && !IsSettingVisible(combo.Editor))
            continue;
        const NullableInteger selected = SelectedCode(combo.Editor);
        settings.*(combo.Member) = selected.HasValue() ? selected
                                   : combo.WhenNone ? NullableInteger(*combo.WhenNone)
                                                    : NullableInteger();
    }
    GetCheckedItems(ui->cbResultGrouping, false, settings.RESULT_GROUPINGS);
    settings.ICAR = ui->rgICAR->ItemIndex();
    settings.Equipment = TextOrNull(ui->edEquipment->text());
    settings.MILKING1_START = ui->etStart1->Time();
    settings.MILKING1_END = ui->etEnd1->Time();
    settings.MILKING2_START = ui->etStart2->Time();
    settings.MILKING2_END = ui->etEnd2->Time();
    settings.MILKING3_START = ui->etStart3->Time();
    settings.MILKING3_END = ui->etEnd3->Time();
    settings.DryPeriod = TEditorValueUtility::GetEditorValue<NullableInteger>(ui->spedDryOff);
    settings.MilkOwnUse = TEditorValueUtility::GetEditorValue<NullableDouble>(ui->seMilkOwnUse);
    bool ok = false;
    const qint32 age = ui->edAvgCalvingAge->text().toInt(&ok);
    settings.AvgCalvingAge = ok ? NullableInteger(age) : NullableInteger();
    // Also changes the screen: the sampling method stays visible only when the milk production
    // just stored is 1. It has to follow the loop above, which sets that value.
    SetEditorShown(ui->cbSamplingInputMethod, IsSettingVisible(ui->cbSamplingInputMethod) && settings.MILK_PRODUCTION.HasValue() &&
                                                  settings.MILK_PRODUCTION.Value() == 1);
    // The sampler's id has no editor of its own, so the choice of B has to remove it here.
    if (ui->rgICAR->ItemIndex() == 1)
        settings.SamplerID.Clear();
    if (HasCapability(5))
        GetCheckedItems(ui->cbMilkTests, false, settings.MilkTests);
}

void TfrmEditFarm::Save()
{
    // The button is disabled in these cases already; the check also covers a click that was still
    // on its way.
    if (!FFarm || !FFarmSettings || FSaving)
        return;
    if (!ValidateUBN())
        return;
    // A new farm whose last save got no answer may be stored already: saved as new again, it
    // would be stored twice; a farm of that UBN that existed before is never taken for it.
    if (FFarmID <= 0) {
        // The result decides how to go on: below 0 the save stops, 0 goes on as a new farm, and
        // above 0 is the id of the farm stored by the earlier attempt, which this save then
        // updates.
        const qint64 stored = FUnanswered.BeforeCreate(
            ui->edtUBN->text().trimmed(),
            {QStringLiteral("/farms/searchlist"),
             [](const TFarmSearch &AFarm, const QString &AUBN) { return AFarm.UBN.GetValueOrDefault().trimmed() == AUBN; },
             [](const TFarmSearch &AFarm) { return AFarm.ID.GetValueOrDefault(0); }});
        if (stored < 0)
            return;
        if (stored > 0) {
            FFarmID = stored;
            FFarm->ID = stored;
        }
    }
    // Taken after the check above, so a farm found again counts as an existing one from here on.
    const bool isNew = FFarmID <= 0;
    CopyFarm();
    // The settings are read before anything is stored: a field that cannot be read stops the
    // save here, with its reason, instead of after the farm without its settings.
    try {
        StoreSettings(FFarmID);
    } catch (const Exception &error) {
        ShowError(QStringLiteral("Settings"), error.Message());
        return;
    }
    // The request gets a copy in an envelope of its own; FFarm stays with the dialog and receives
    // the id from the answer.
    TKRDRestValidate<TFarmEditForm> envelope;
    envelope.Data = std::make_unique<TFarmEditForm>();
    envelope.Data->Assign(*FFarm);
    // A new farm's answer may name none of the farms there were before.
    const QSet<qint64> known = isNew ? FUnanswered.KnownBefore() : QSet<qint64>();
    // The id as it is when the post leaves. The answer is compared with this one, whatever FFarmID
    // holds by then.
    const qint64 savedID = FFarmID;
    // One save at a time: a second click must not create a second farm.
    SetSaveRunning(true);
    QPointer<TfrmEditFarm> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/farms/editform"))
        ->SetContentJson(Serialize::ToJson(&envelope))
        ->SetContentType(QStringLiteral("application/json"))
        ->PostASync([self, isNew, known, savedID, ubn = envelope.Data->UBN.GetValueOrDefault().trimmed(),
                     name = envelope.Data->Name.GetValueOrDefault().trimmed()](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            // Comes before TakeSaveAnswer, which gives up on a failed request: a create without an
            // answer has to be noted for the next Save. The name is compared besides the UBN, and
            // both are copies, because the envelope is gone by now.
            if (isNew)
                self->FUnanswered.Note(AResult.get(), [=](const TFarmSearch &AStored) {
                    return AStored.UBN.GetValueOrDefault().trimmed() == ubn && AStored.Name.GetValueOrDefault().trimmed() == name;
                });
            const std::unique_ptr<TKRDRestValidate<TFarmEditForm>> answer = self->TakeSaveAnswer<TFarmEditForm>(AResult);
            if (!answer)
                return;
            // The settings go under the farm the answer names: another farm's are not written.
            QString another;
            if (answer->Data && SaveAnsweredForAnother(answer->Data->ID.GetValueOrDefault(0), savedID, known, another)) {
                self->SetSaveRunning(false);
                self->ShowError(QStringLiteral("Farm"), another);
                return;
            }
            // Takes the id from the answer when it is above 0, else the one the farm had: a farm
            // with id 12 whose answer names none remains 12.
            const qint64 id = answer->Data && answer->Data->ID.HasValue() && answer->Data->ID.Value() > 0
                                  ? answer->Data->ID.Value()
                                  : (self->FFarm->ID.HasValue() ? self->FFarm->ID.Value() : 0);
            // The id only: reloading here would overwrite the typed settings before they are stored.
            self->FFarm->ID = id;
            self->FFarmID = id;
            // For a new farm the first call could only store the id it had then, 0 or less; now
            // the settings get the farm they belong to.
            self->StoreSettings(id);
            self->PostSettings();
        });
}

// Shared by both posts. Nullptr means the save is over: the reason has been shown, here or by the
// main window, and Save is enabled again. The form may be gone by then, so a caller must return
// without touching it.
template <class T>
std::unique_ptr<TKRDRestValidate<T>> TfrmEditFarm::TakeSaveAnswer(const std::shared_ptr<IRestResult> &AResult)
{
    // The error message is modal: the form may be gone when it closes.
    QPointer<TfrmEditFarm> self(this);
    if (!AResult->GetSuccessful()) {
        if (!ReportedByMainWindow(AResult->GetHTTPStatus())) {
            AResult->SetErrorHandled(true);
            ShowError(QStringLiteral("Settings"), FailureText(*AResult));
        }
        if (self)
            SetSaveRunning(false);
        return nullptr;
    }
    std::unique_ptr<TKRDRestValidate<T>> answer =
        ReadRecord<TKRDRestValidate<T>>(*AResult);
    // An answered request is not yet a stored record: the envelope has to say so too. If it does
    // not, its reason is shown and the save ends like a failed one.
    if (!AnswerSaysSaved(answer.get(), *AResult)) {
        ShowError(QStringLiteral("Settings"), AnswerFailureText(answer.get(), *AResult));
        if (self)
            SetSaveRunning(false);
        return nullptr;
    }
    return answer;
}

// The second half of the save, started with FSaving still on. If it fails, the farm is already
// stored and FFarmID holds its id, so the next Save updates that farm and does not create another.
void TfrmEditFarm::PostSettings()
{
    TKRDRestValidate<TFarmSettingsForm> envelope;
    envelope.Data = std::make_unique<TFarmSettingsForm>();
    envelope.Data->Assign(*FFarmSettings);
    // The id the settings are sent under; an answer that names a different farm is reported as an
    // error and leaves the dialog open.
    const qint64 farm = envelope.Data->FarmID.GetValueOrDefault(0);
    QPointer<TfrmEditFarm> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/farms/settingsform"))
        ->SetContentJson(Serialize::ToJson(&envelope))
        ->SetContentType(QStringLiteral("application/json"))
        ->PostASync([self, farm](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            const std::unique_ptr<TKRDRestValidate<TFarmSettingsForm>> answer = self->TakeSaveAnswer<TFarmSettingsForm>(AResult);
            if (!answer)
                return;
            QString another;
            if (answer->Data && SaveAnsweredForAnother(answer->Data->FarmID.GetValueOrDefault(0), farm, {}, another)) {
                self->SetSaveRunning(false);
                self->ShowError(QStringLiteral("Settings"), another);
                return;
            }
            self->SetSaveRunning(false);
            self->done(mrOk);
        });
}

// A failed delete leaves the dialog open with the farm still in it. On success it closes with
// mrOk, like a save; the caller can tell the two apart by the id.
void TfrmEditFarm::DeleteFarm()
{
    if (ShowMessageDialog(Translate(QStringLiteral("Delete farm")),
                          Translate(QStringLiteral("This will delete the farm and all it's data. Are you sure?")), mtConfirmation,
                          {mdbOK, mdbCancel}, mdbCancel, false, 460, true) != mrOk)
        return;
    const qint64 id = FFarmID;
    SetSaveInFlight(this, true);
    QPointer<TfrmEditFarm> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/farms"))
        ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("FARMID"), QString::number(id)); })
        ->DeleteASync([self](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            SetSaveInFlight(self, false);
            if (!AResult->GetSuccessful()) {
                if (!ReportedByMainWindow(AResult->GetHTTPStatus())) {
                    AResult->SetErrorHandled(true);
                    self->ShowError(QStringLiteral("Farm"), FailureText(*AResult));
                }
                return;
            }
            ShowMessageDialog(self->Translate(QStringLiteral("Farm")), self->Translate(QStringLiteral("Succesfully deleted Farm")),
                              mtInformation, {mdbOK}, mdbOK, false, 460, true);
            // The message above is modal, and the dialog may have been destroyed while it was
            // open.
            if (!self)
                return;
            // Execute hands this id back, so the caller gets 0 together with True for a deleted
            // farm.
            self->FFarmID = 0;
            self->done(mrOk);
        });
}

// Asks the outside source to store the farm with this External ID, then loads the result. True
// means only that the request was sent; what became of it shows later, in the callback. False
// means there was no usable id.
bool TfrmEditFarm::SynchronizeFarm()
{
    bool ok = false;
    qint64 external = ui->sedtExternalid->text().trimmed().toLongLong(&ok);
    // The id in the editor is taken when it is a number other than 0; otherwise the user is asked.
    // Typed text that is no number becomes 0 and ends the call without a request.
    if (!ok || external == 0) {
        QString typed;
        if (!InputQuery(Translate(QStringLiteral("External ID")), Translate(QStringLiteral("Please fill in an External ID")), typed))
            return false;
        external = typed.trimmed().toLongLong(&ok);
        if (!ok)
            external = 0;
    }
    if (external == 0)
        return false;
    QPointer<TfrmEditFarm> self(this);
    TRestAction *action = GetRestActionManager()
                              ->NewAction()
                              ->SetRestURI(QStringLiteral("/external/farm/update"))
                              ->SetQueryParams([external](const IQueryParams &AParams) {
                                  AParams->Add(QStringLiteral("EXTERNALID"), QString::number(external));
                              });
    try {
        action->SetBusyManager(GetBusyManager());
    } catch (const std::exception &) {
        // Without a busy manager (no main window) the request runs unannounced.
    }
    SetSaveInFlight(this, true);
    action->PostASync([self](const std::shared_ptr<IRestResult> &AResult) {
        if (!self)
            return;
        SetSaveInFlight(self, false);
        std::unique_ptr<TFarm> farm;
        if (AResult->GetSuccessful())
            farm = ReadRecord<TFarm>(*AResult);
        else
            AResult->SetErrorHandled(!ReportedByMainWindow(AResult->GetHTTPStatus()));
        // An answer that succeeded but names no farm id is a failure too: without the id there
        // would be nothing to load.
        if (!farm || !farm->ID.HasValue()) {
            ShowMessageDialog(self->Translate(QStringLiteral("Edit farm")), self->Translate(QStringLiteral("Synchronize failed")),
                              mtInformation, {mdbOK}, mdbOK, false, 460, true);
            return;
        }
        ShowMessageDialog(self->Translate(QStringLiteral("Edit farm")), self->Translate(QStringLiteral("Farm saved")), mtInformation,
                          {mdbOK}, mdbOK, false, 460, true);
        if (!self)
            return;
        // The source stored the farm: the dialog edits that farm from now on, a new one no more.
        self->FFarmID = farm->ID.Value();
        // Loads both records again and fills the editors from them, so anything typed but not
        // saved is overwritten.
        self->DownloadFarm(farm->ID.Value());
    });
    return true;
}

void TfrmEditFarm::AddEmail()
{
    // Lives outside the loop, so after Retry the prompt shows the text typed before and it can be
    // corrected instead of typed again.
    QString value = ExampleEmail;
    for (;;) {
        if (!InputQuery(Translate(QStringLiteral("Email")), Translate(QStringLiteral("Please enter a valid email-address.")), value))
            return;
        if (IsValidEmail(value))
            break;
        if (ShowMessageDialog(Translate(QStringLiteral("Invalid email-address")), Translate(QStringLiteral("The provided email-address is invalid.")),
                              mtError, {mdbRetry, mdbCancel}, mdbRetry, false, 460, true) != mrRetry)
            return;
    }
    const QString address = value.trimmed();
    // The unchanged example, the farm's main address and an address already in the list are
    // dropped without a message. The search in the list compares the whole text and ignores case.
    if (address == ExampleEmail || address == ui->edtEmail->text().trimmed() ||
        !ui->libEmailAdditional->findItems(address, Qt::MatchFixedString).isEmpty())
        return;
    ui->libEmailAdditional->addItem(address);
}

void TfrmEditFarm::RemoveEmails()
{
    // Deleting a list item also takes it out of its list widget, so no separate removal is needed.
    qDeleteAll(ui->libEmailAdditional->selectedItems());
    actnRemoveEmail->setEnabled(!ui->libEmailAdditional->selectedItems().isEmpty());
}

// Sends the chosen file to the server, where a job reads it; the progress comes back through a web
// socket channel made for this upload. The whole file is held in memory and sent inside the JSON.
void TfrmEditFarm::ReadInitialFarmData()
{
    QString fileName;
    if (!ChooseFile({fdkOpen, QString(), QStringLiteral("BasisRunder files|*.*"), QString(), QString(), this}, fileName))
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Farm"), fileName);
        return;
    }
    // Ends the subscription of an earlier upload; FChannel has room for one channel only.
    StopUpload();
    // A fresh id for each upload keeps its messages apart from those of others. The braces around
    // the id are removed from the channel's name.
    QString channel = GuidToString(QUuid::createUuid());
    channel.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    // Stays off until StopUpload turns it on again, so a second upload cannot start while this one
    // runs.
    actnReadInitialFarmData->setEnabled(false);
    TCallbackResultFile upload;
    upload.FileContent = std::make_unique<TSerializableStream>();
    upload.FileContent->SetData(file.readAll());
    upload.FileName = QFileInfo(fileName).fileName();
    upload.WSCallbackID = channel;
    ui->aiReadFarmData->setVisible(true);
    // Set before subscribing, because InitialFarmDataProgress ignores messages for any other
    // channel. Subscribing in turn comes before the post, so the job's first messages are not
    // missed.
    FChannel = channel;
    GetWebSocketManager()->Subscribe(channel, TWebSocketCallBackProc(this, &TfrmEditFarm::InitialFarmDataProgress));
    QPointer<TfrmEditFarm> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/basisrund"))
        ->SetContent(Serialize::ToJson(&upload))
        ->PostASync([self](const std::shared_ptr<IRestResult> &AResult) {
            // A successful answer does not end the upload: from then on the channel tells when the
            // job has finished or failed.
            if (!self || AResult->GetSuccessful())
                return;
            // No job runs: nothing will arrive on the channel.
            self->StopUpload();
        });
}

// Can be called at any time and more than once: without a channel only the indicator and the
// action are reset. It is the one place that ends an upload, whether finished, failed, replaced by
// a new one or cut off by closing.
void TfrmEditFarm::StopUpload()
{
    if (!FChannel.isEmpty()) {
        // Names the same channel and method as Subscribe did, so it has to run before FChannel is
        // cleared.
        GetWebSocketManager()->Unsubscribe(FChannel, TWebSocketCallBackProc(this, &TfrmEditFarm::InitialFarmDataProgress));
        FChannel.clear();
    }
    if (ui && ui->aiReadFarmData)
        ui->aiReadFarmData->setVisible(false);
    if (actnReadInitialFarmData)
        actnReadInitialFarmData->setEnabled(true);
}

void TfrmEditFarm::InitialFarmDataProgress(const QString &AChannel, const QString &AText)
{
    // Drops messages of an earlier upload, and late ones after StopUpload, when FChannel is empty.
    if (AChannel != FChannel)
        return;
    const std::optional<TJobProgressMessage> message = TJobProgressMessage::Decode(AText);
    if (!message)
        return;   // not a progress message
    if (!message->Error.isEmpty()) {
        // Comes before the modal message, so the subscription has ended and the button works again
        // while the message is open.
        StopUpload();
        ShowMessageDialog(Translate(QStringLiteral("Progress")),
                          FormatText(Translate(QStringLiteral("%s: %s")), {message->FileName, message->Error}), mtError, {mdbOK},
                          mdbOK, false, 460, true);
        return;
    }
    ui->meInitialFarmProgress->appendPlainText(FormatText(QStringLiteral("%s: %s"), {message->FileName, message->Message}));
    // The last message leaves two lines in the log, the plain one above and this one marked as
    // done.
    if (message->Finished) {
        ui->meInitialFarmProgress->appendPlainText(
            FormatText(Translate(QStringLiteral("Done: %s: %s")), {message->FileName, message->Message}));
        StopUpload();
    }
}

// Has to run before a screen opens this dialog through DialogLaunchers; the launcher then calls
// Execute with its in and out id.
void RegisterEditFarmDialog()
{
    DialogLaunchers().EditFarm = &TfrmEditFarm::Execute;
}
