/*
 * Shows one MPR session in a modal dialog for creating, changing or deleting, with a REST service
 * as its store. The session object FMPR is loaded while the dialog is constructed, copied into the
 * editors, kept in step with them when milking times or the test date change, and posted by Save.
 * FFilling marks changes made by code so that handlers do not take them for the user's, and FBusy
 * blocks a second save or delete while one awaits its answer. ApplyMilkMethod and
 * MilkingsCountChanged decide which milking rows are shown, and that visibility decides which
 * times EditorsToSession reads back. Answers arrive in callbacks that hold a QPointer to the
 * dialog, because it may be gone by then.
 */
#include "fClient.EditMPR.h"

#include "cxtvnDateEdit.h"
#include "cxtvnEditors.h"
#include "tvnGridModel.h"
#include "tvnGridView.h"
#include "uClient.BusyManager.h"
#include "uClient.Clock.h"
#include "Shared.TranslationManager.h"
#include "uClient.Codes.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.RightsManager.h"
#include "uFormatSettings.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uMessagePresenter.h"
#include "uRestObjects.Sampler.h"
#include "uSO.h"
#include "uString.h"

#include "ui_fClient_EditMPR.h"

#include <QApplication>
#include <QColor>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// A missing rights manager or an exception counts as not having the capability, so a failed rights
// lookup removes optional features from the dialog instead of stopping it.
bool HasCapabilityOf(quint8 ACode)
{
    try {
        const std::shared_ptr<IRightsManager> rights = GetRightsManager();
        return rights && rights->HasCapability(ACode);
    } catch (...) {
        return false;
    }
}

// An exception while fetching the manager becomes a null pointer, so LoadLog can still send its
// request.
std::shared_ptr<IBusyManager> BusyManagerOrNone()
{
    try {
        return GetBusyManager();
    } catch (...) {
        return nullptr;
    }
}

// The selected item's code, else ADefault.
QXNullable<qint32> SelectedCode(const TcxComboBox *ACombo, const QXNullable<qint32> &ADefault)
{
    // ItemIndex is negative when nothing is selected. Save uses ADefault to choose what is then
    // stored: -1 for most combos, 0 for the report view and the MPR type, null for the milking
    // source and scan direction.
    const int index = ACombo->ItemIndex();
    // The code travels as the item's object value and is narrowed to 32 bits here, so the codes in
    // these combos have to fit a qint32.
    return index >= 0 ? QXNullable<qint32>(qint32(ACombo->ItemObject(index))) : ADefault;
}

// The selection is cleared after filling, so a session without a value shows an empty combo rather
// than whatever item the fill left current. SelectedCode then reports that combo as unselected.
void FillCombo(TcxComboBox *ACombo, const TCodeList &ACodes, const QXNullable<qint32> &AValue)
{
    TKRDCodeListUtility::Fill(ACodes, ACombo, false, clfDescription1, nullptr, true);
    ACombo->SetItemIndex(-1);
    if (AValue.HasValue())
        SelectComboItem(ACombo, AValue, false);
}

// The log: rows coloured by their type (1 information, 2 warning, 3 error).
class TMPRLogModel : public TtvnGridModel
{
public:
    // These codes tie the columns set up in the TfrmEditMPR constructor to the cases in GetValue.
    // A new column needs an entry here, a case there and a TtvnGridColumn.
    enum TItemCode { icType = 1, icSubject, icDescription, icTime, icTypeCode, icUsername };

    explicit TMPRLogModel(QObject *AParent) : TtvnGridModel(AParent) {}

    // The model keeps a bare pointer and does not own the log. The caller must pass nullptr before
    // the log object is destroyed or replaced; LoadLog does this. The reset calls make attached
    // views drop their rows and read again.
    void SetLog(const TMPRLogEntriesForm *ALog)
    {
        beginResetModel();
        FLog = ALog;
        endResetModel();
    }
    int RowCount() const override { return FLog ? int(FLog->Entries.size()) : 0; }
    Variant GetValue(int ARow, int AItemCode) const override
    {
        // Without a log, or for a row outside the entries, the cell is null. This check also
        // guards the unsigned index on the next line against a negative row.
        if (!FLog || ARow < 0 || ARow >= RowCount())
            return Variant::Null();
        const TMPRLogEntry &entry = *FLog->Entries[size_t(ARow)];
        switch (AItemCode) {
        // Type and subject are stored as codes and shown through the code lists that came with the
        // same log, so no separate lookup request is needed.
        case icType: return Variant(TKRDCodeListUtility::FindDescription(FLog->TypeCodes, entry.LogType, clfDescription1));
        case icSubject:
            return Variant(TKRDCodeListUtility::FindDescription(FLog->SubjectCodes, entry.Subject, clfDescription1));
        case icDescription: return entry.LogText.AsVariant();
        case icTime: return Variant(entry.Created.HasValue() ? DateTimeToStr(entry.Created.Value()) : QString());
        case icTypeCode: return entry.LogType.AsVariant();
        case icUsername: return entry.Username.AsVariant();
        default: return Variant::Null();
        }
    }
    QVariant data(const QModelIndex &AIndex, int ARole) const override
    {
        // Only the text colour is decided here; the other roles go to the base class. An entry
        // without a type counts as 0 and, like an unknown type, gets an invalid QVariant, which
        // leaves the view's own colour in place.
        if (ARole == Qt::ForegroundRole && AIndex.isValid() && FLog && AIndex.row() < RowCount()) {
            switch (FLog->Entries[size_t(AIndex.row())]->LogType.GetValueOrDefault(0)) {
            case 1: return QColor(Qt::black);
            // A TColor holds red in its lowest byte: 1544189 is 0x178FFD, which gives red 0xFD,
            // green 0x8F and blue 0x17.
            case 2: return QColor(0xFD, 0x8F, 0x17);   // TColor 1544189
            case 3: return QColor(Qt::red);
            default: return {};
            }
        }
        return TtvnGridModel::data(AIndex, ARole);
    }

private:
    const TMPRLogEntriesForm *FLog = nullptr;
};

// The order start, end, start, end is relied on elsewhere: entry i belongs to milking i / 2 + 1,
// an even i is a start and an odd i an end. RefusedMilkingTime uses the same index for its
// editors. The texts are also the captions under which the rows are found in FItems.
const QStringList MilkingItems{QStringLiteral("Milking 1: Start"), QStringLiteral("Milking 1: End"),
                               QStringLiteral("Milking 2: Start"), QStringLiteral("Milking 2: End"),
                               QStringLiteral("Milking 3: Start"), QStringLiteral("Milking 3: End")};

// A milking editor without a time shows empty. Entered, it takes a date to type the time over;
// left without a change, it is empty again (no time is made up for the user).
class TEmptyTimeEditing : public QObject
{
public:
    TEmptyTimeEditing(QDateTimeEdit *AEditor, std::function<QDateTime()> AProposal)
        : QObject(AEditor), FEditor(AEditor), FProposal(std::move(AProposal))
    {
        // The editor is the parent of this object and so deletes it; nobody has to keep the
        // pointer. The proposal callback is run when the editor receives focus, so whatever it
        // captures must live as long as the editor.
        AEditor->installEventFilter(this);
        // This sees changes by the user only because code that sets these editors blocks their
        // signals first. A new setDateTime call without a QSignalBlocker would make a proposed
        // time count as entered.
        connect(AEditor, &QDateTimeEdit::dateTimeChanged, this, [this] { FChanged = true; });
    }

protected:
    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        // The minimum stands for "no time", so a proposal is made just for an empty editor; one
        // that holds a time is left alone.
        if (AObject == FEditor && AEvent->type() == QEvent::FocusIn && FEditor->dateTime() <= FEditor->minimumDateTime()) {
            const QSignalBlocker blocker(FEditor);
            FEditor->setDateTime(FProposal());
            FProposed = true;
            FChanged = false;
        } else if (AObject == FEditor && AEvent->type() == QEvent::FocusOut && FProposed) {
            // An event filter runs before the editor's own focus handling, which is where Qt emits
            // editingFinished. An untouched proposal is therefore already back at the minimum when
            // the handler on the first milking start reads the editors.
            FProposed = false;
            if (!FChanged) {
                const QSignalBlocker blocker(FEditor);
                FEditor->setDateTime(FEditor->minimumDateTime());
            }
        }
        // The event is passed on, since the editor still needs it for its cursor, selection and
        // editingFinished.
        return false;
    }

private:
    QDateTimeEdit *FEditor;
    std::function<QDateTime()> FProposal;
    bool FProposed = false;
    bool FChanged = false;
};

} // namespace

TfrmEditMPR::TfrmEditMPR(qint64 AMPRID, qint64 AFarmID, QWidget *AParent)
    : TfrmBaseEdit(AParent), ui(std::make_unique<Ui::TfrmEditMPR>()), FMPRID(AMPRID), FFarmID(AFarmID)
{
    setObjectName(QStringLiteral("frmEditMPR"));
    setWindowTitle(QStringLiteral("Edit MPR"));
    lcGeneral = new QTabWidget;
    ui->setupUi(lcGeneral);
    pcBase->addTab(lcGeneral, QStringLiteral("General"));
    // The layout's own tabs begin with "General": one row of tabs, not that caption twice.
    pcBase->tabBar()->hide();
    resize(742, 629);

    cbResearch = ui->cbResearch;
    cbSampleFormOverview = ui->cbSampleFormOverview;
    cbMilkMethod = ui->cbMilkMethod;
    cbCCFrequency = ui->cbCCFrequency;
    cbMCFrequency = ui->cbMCFrequency;
    cbBottleFilling = ui->cbBottleFilling;
    cbRecognized = ui->cbRecognized;
    cbSamplingInputMethod = ui->cbSamplingInputMethod;
    cbReportView = ui->cbReportView;
    cbMPRType = ui->cbMPRType;
    cbResultAnimal = ui->cbResultAnimal;
    cbHerdLevel = ui->cbHerdLevel;
    cbMilkingSource = ui->cbMilkingSource;
    cbScandirectionVert = ui->cbScandirectionVert;
    cbSampleFormSorting = ui->cbSampleFormSorting;
    cbResultSorting = ui->cbResultSorting;
    cbResultForm = ui->cbResultForm;
    tsAddMissingAnimals = ui->tsAddMissingAnimals;
    chkConfirmed = ui->chkConfirmed;
    chkAlternend = ui->chkAlternend;
    dedtMCDate = ui->dedtMCDate;
    sedtMilkingsCount = ui->sedtMilkingsCount;
    sedtAnimalCount = ui->sedtAnimalCount;
    sedtAvgCalvingAge = ui->sedtAvgCalvingAge;
    sedtExternalid = ui->sedtExternalid;
    seMilkOwnUse = ui->seMilkOwnUse;
    // Milk for own use is the one spin box here that takes fractions; Save reads it back as a
    // double.
    seMilkOwnUse->Properties()->ValueType = vtFloat;
    // What the fields hold; a number beyond is brought back to the bound, and said.
    seMilkOwnUse->Properties()->SetRange(0, 99999);
    // The form has start and end rows for three milkings, and the loops over milking rows rely on
    // no more than that.
    sedtMilkingsCount->Properties()->SetRange(1, 3);
    sedtAnimalCount->Properties()->SetRange(0, 99999);
    sedtAvgCalvingAge->Properties()->SetRange(0, 9999);
    // The external ID is stored as a qint64, so the editor has to handle values beyond 32 bits,
    // such as 3000000000.
    sedtExternalid->Properties()->Int64Values = true;
    rgICAR = ui->rgICAR;
    rgICAR->SetItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    rgICAR->SetColumns(3);
    lblMPRNumber = ui->lblMPRNumber;
    lblCreated = ui->lblCreated;
    lblModified = ui->lblModified;
    edEquipment = ui->edEquipment;
    dedtMilking1Start = ui->dedtMilking1Start;
    dedtMilking1End = ui->dedtMilking1End;
    dedtMilking2Start = ui->dedtMilking2Start;
    dedtMilking2End = ui->dedtMilking2End;
    dedtMilking3Start = ui->dedtMilking3Start;
    dedtMilking3End = ui->dedtMilking3End;
    // A milking without a time shows empty (its lowest value), not as 30-12-1899 00:00.
    for (QDateTimeEdit *editor : {dedtMilking1Start, dedtMilking1End, dedtMilking2Start, dedtMilking2End, dedtMilking3Start,
                                  dedtMilking3End}) {
        // The lowest value doubles as the mark for "no time": SessionToEditors writes it for a
        // null member and EditorsToSession turns it back into null.
        editor->setMinimumDateTime(DateTimeToQt(TDateTime(0)));
        // Qt shows this text in place of the minimum value. An empty string would switch that off
        // and bring the date back, hence the single blank.
        editor->setSpecialValueText(QStringLiteral(" "));
        new TEmptyTimeEditing(editor, [this] {
            // The proposal is midnight on the test date, or on the client's today while no test
            // date is set, so the user normally has to type just the time.
            const QDate day = dedtMCDate && dedtMCDate->HasDate() ? DateToQt(TDate(dedtMCDate->Date())) : ClientToday();
            return QDateTime(day, QTime(0, 0));
        });
    }
    cbMilkTests = ui->cbMilkTests;
    cbProgressItems = ui->cbProgressItems;
    edtSampler = ui->edtSampler;
    edtSampler->setReadOnly(true);
    lbResultGrouping = ui->lbResultGrouping;
    grdtvLog = ui->grdtvLog;

    // The layout items by caption: label and editor.
    for (QFormLayout *form : {ui->lytLeft, ui->lytRight, ui->lytProgress, ui->lytSorting})
        for (int row = 0; row < form->rowCount(); ++row) {
            // Both items of a row are dereferenced, so the rows of these four layouts need a label
            // item and a field item. A row whose label is not a QLabel, or whose field is a layout
            // instead of a widget, stays out of FItems and cannot be shown or hidden by caption.
            // The caption is read once here, so changing a label's text later does not change its
            // key.
            auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            QWidget *field = form->itemAt(row, QFormLayout::FieldRole)->widget();
            if (label && field)
                FItems.insert(label->text(), {label, field});
        }

    btnDeleteMPR = new QPushButton(QStringLiteral("Delete"), Panel1);
    btnDeleteMPR->setObjectName(QStringLiteral("btnDeleteMPR"));
    // In a dialog, Qt lets Enter press an auto-default button. Turning that off keeps a stray
    // Enter from starting a deletion.
    btnDeleteMPR->setAutoDefault(false);
    btnDropYieldsNoSample = new QPushButton(QStringLiteral("Drop yields no sample"), Panel1);
    btnDropYieldsNoSample->setObjectName(QStringLiteral("btnDropYieldsNoSample"));
    btnDropYieldsNoSample->setAutoDefault(false);
    if (auto *bar = qobject_cast<QBoxLayout *>(Panel1->layout())) {
        // Both buttons go in at position 0, so the one inserted last ends up leftmost: Delete,
        // then Drop yields no sample, then what the bar already held.
        bar->insertWidget(0, btnDropYieldsNoSample);
        bar->insertWidget(0, btnDeleteMPR);
    }
    // Save waits for the server's answer and closes the dialog itself, so the click must not close
    // it by a modal result of its own.
    SetButtonModalResult(btnSave, mrNone);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditMPR::Save);
    connect(btnDeleteMPR, &QPushButton::clicked, this, &TfrmEditMPR::DeleteMPR);
    connect(btnDropYieldsNoSample, &QPushButton::clicked, this, &TfrmEditMPR::DropYieldsNoSample);

    auto *log = new TMPRLogModel(this);
    TtvnGridColumn typeCode(TMPRLogModel::icTypeCode, QStringLiteral("TypeCode"));
    // The raw type code is kept as a hidden column, because the visible Type column holds the
    // description.
    typeCode.Hidden = true;
    log->SetColumns({TtvnGridColumn(TMPRLogModel::icType, Translate(QStringLiteral("Type"))),
                     TtvnGridColumn(TMPRLogModel::icSubject, Translate(QStringLiteral("Subject"))),
                     TtvnGridColumn(TMPRLogModel::icDescription, Translate(QStringLiteral("Description"))),
                     TtvnGridColumn(TMPRLogModel::icTime, Translate(QStringLiteral("Time"))), typeCode,
                     TtvnGridColumn(TMPRLogModel::icUsername, Translate(QStringLiteral("Username")))});
    LogModel = log;
    grdtvLog->setModel(log);
    grdtvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdtvLog->setWordWrap(true);
    grdtvLog->BandedHeader()->SetBandRowVisible(false);
    grdtvLog->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdtvLog->horizontalHeader()->setStretchLastSection(true);
    // Column indexes follow the SetColumns list above: 0 is Type, 1 is Subject, 2 is Description.
    // Reordering that list means changing this number.
    grdtvLog->setColumnWidth(2, 220);   // "Description", at least 160 wide
    // The log is requested each time its tab becomes current, so opening the dialog does not wait
    // for it and coming back to the tab refreshes it.
    connect(lcGeneral, &QTabWidget::currentChanged, this, [this](int AIndex) {
        if (lcGeneral->widget(AIndex) == ui->tsLog)
            LoadLog();
    });

    // Loading comes before the connections below, so the first fill of the editors triggers none
    // of these handlers. The log tab's connection above is not affected by the fill.
    LoadMPR();

    // True tells ApplyMilkMethod that the user chose another method, which lets it reset the
    // bottle filling. While the form is being filled, a stored bottle filling must survive.
    connect(cbMilkMethod, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            ApplyMilkMethod(true);
    });
    connect(cbReportView, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            ApplyMilkMethod();
    });
    connect(cbMilkingSource, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling && SelectedCode(cbMilkingSource, {}).GetValueOrDefault(-1) == 4)
            ApplyMilkMethod();
    });
    connect(sedtMilkingsCount, &TcxSpinEdit::ValueChanged, this, &TfrmEditMPR::MilkingsCountChanged);
    connect(sedtExternalid, &TcxSpinEdit::ValueChanged, this, &TfrmEditMPR::MilkingsCountChanged);
    connect(cbMPRType, &QComboBox::currentIndexChanged, this, [this] {
        const bool locked = FMPR && FMPR->MPRType.GetValueOrDefault(0) == 1;
        cbBottleFilling->setEnabled(!locked);
        cbMilkTests->setEnabled(!locked);
    });
    // Index 1 is "B", which has no sampler. Hiding the row does not clear the sampler; Save
    // decides whether it is dropped.
    connect(rgICAR, &TcxRadioGroup::ItemIndexChanged, this, [this](int AIndex) { SetItemShown(QStringLiteral("Sampler"), AIndex != 1); });
    connect(edtSampler, &TcxButtonEdit::ButtonClick, this, [this](int) { SelectSampler(); });
    auto *clear = edtSampler->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("actClearSampler"));
    // The ID and the shown name are cleared together, since the name is for display and the ID is
    // what gets posted.
    connect(clear, &QAction::triggered, this, [this] {
        if (FMPR)
            FMPR->SamplerID = nullptr;
        edtSampler->clear();
    });
    // The warning concerns a stored session whose sample form may already be in use. A new session
    // starts with the option on and gets no message.
    connect(tsAddMissingAnimals, &QCheckBox::toggled, this, [this](bool AOn) {
        if (!FFilling && AOn && FMPRID > 0)
            ShowMessageBox(Translate(QStringLiteral(
                               "Activating the \"add missing animals\" feature will affect the sorting on the sample form and batch entry.")),
                           Translate(QStringLiteral("Warning")), mbxOK | mbxIconWarning);
    });
    // The order matters: the typed times go into the session, their dates are worked out there,
    // and the result is shown again. Finishing another milking editor does not do this; its time
    // is picked up by the next pass or by Save.
    connect(dedtMilking1Start, &QDateTimeEdit::editingFinished, this, [this] {
        if (!FMPR)
            return;
        EditorsToSession();
        // Leaving the field without a change moves no stored milking.
        if (TimesAsStored())
            return;
        RefillMilkingDates();
        SessionToEditors();
    });
    connect(dedtMCDate, &TcxtvnDateEdit::EditValueChanged, this, [this] {
        const QDate day = dedtMCDate->HasDate() ? DateToQt(TDate(dedtMCDate->Date())) : QDate();
        // The editor can report a change while the day is still the same, for instance when its
        // text is committed again. Comparing with FLastMCDate keeps that from recalculating
        // milking dates. With milk method 2 the session is left as it is here, and Save takes the
        // date from the editor.
        if (FFilling || !FMPR || day == FLastMCDate || SelectedCode(cbMilkMethod, {}).GetValueOrDefault(-1) == 2)
            return;
        FLastMCDate = day;
        // The session needs the new day before RefillMilkingDates runs, because the recalculation
        // works on the session and not on the editors.
        FMPR->MCDate = day.isValid() ? QXNullable<TDate>(DateFromQt(day)) : QXNullable<TDate>();
        EditorsToSession();
        RefillMilkingDates();
        SessionToEditors();
    });
    // Ticking or unticking an entry rebuilds the list so that ticked entries stay on top.
    // FillGrouping raises FFilling, which stops its own item changes from coming back here.
    connect(lbResultGrouping, &QListWidget::itemChanged, this, [this] {
        if (!FFilling)
            FillGrouping(CheckedGroupings());
    });
}

TfrmEditMPR::~TfrmEditMPR()
{
    // The log model is a child of the dialog and is deleted by the base destructor, after the
    // member FLog it points into is gone. Detaching the grid first keeps it from reading through
    // that pointer during teardown.
    grdtvLog->setModel(nullptr);
}

// With the KODA capability everything is visible except the first list; without it everything is
// visible except the second. "Sorting farm", for example, shows without KODA and is hidden with
// it. A caption in neither list counts as visible. Save asks the same question, so a setting the
// user cannot see is not overwritten.
bool TfrmEditMPR::IsMPRSettingVisible(const QString &AItem) const
{
    static const QSet<QString> hiddenForKoda{QStringLiteral("Recognition"),      QStringLiteral("Cell count frequency"),
                                             QStringLiteral("Research"),         QStringLiteral("Sample form"),
                                             QStringLiteral("Milk test frequency"), QStringLiteral("Animal overview"),
                                             QStringLiteral("Orders"),           QStringLiteral("Sorting farm"),
                                             QStringLiteral("Report view")};
    static const QSet<QString> kodaOnly{QStringLiteral("Sampling method"), QStringLiteral("Milk for own use")};
    if (HasCapabilityOf(KRDCapability::KODA))
        return !hiddenForKoda.contains(AItem);
    return !kodaOnly.contains(AItem);
}

bool TfrmEditMPR::ItemShown(const QString &AItem) const
{
    const auto it = FItems.find(AItem);
    // isHidden reports what was explicitly set on the widget. isVisible would be false for every
    // field while the dialog is not yet shown or another tab is in front, and EditorsToSession
    // would then discard the times of milkings 2 and 3.
    return it != FItems.end() && !it->second->isHidden();
}

void TfrmEditMPR::SetItemShown(const QString &AItem, bool AShown)
{
    const auto it = FItems.find(AItem);
    // An unknown caption is ignored, so a misspelled one has no effect and gives no message.
    if (it == FItems.end())
        return;
    it->first->setVisible(AShown);
    it->second->setVisible(AShown);
}

void TfrmEditMPR::LoadMPR()
{
    std::shared_ptr<IRestResult> result;
    const qint64 id = FMPRID;
    const qint64 farm = FFarmID;
    try {
        // The form is fetched in a blocking call, because the constructor needs the session before
        // it can go on. Errors are marked as handled since the dialog shows its own message below,
        // and an exception ends up in that same path as an empty result.
        GetRestActionManager()
            ->NewAction()
            ->SetRestURI(QStringLiteral("/mpr/editform"))
            ->SetQueryParams([id, farm](const IQueryParams &AParams) {
                AParams->Add(QStringLiteral("MPRID"), QString::number(id));
                AParams->Add(QStringLiteral("FARMID"), QString::number(farm));
            })
            ->SetResultProc([](const std::shared_ptr<IRestResult> &AResult) { AResult->SetErrorHandled(true); })
            ->Get(result);
    } catch (...) {
        result.reset();
    }
    if (result && result->GetSuccessful())
        FMPR = ReadRecord<TMPREditForm>(*result);
    // A stored session answered as another one (or as none) cannot be edited under this one.
    if (id > 0)
        DropRecordOfAnother(FMPR, id, [](const TMPREditForm &AMPR) { return AMPR.MPRID; });
    // A new session's form for another farm carries that farm's settings.
    else if (farm > 0)
        DropRecordOfAnother(FMPR, farm, [farm](const TMPREditForm &AMPR) {
            // An answer that names no farm is accepted as being for the requested one. One that
            // names a different farm is dropped, which leads to the load error below.
            return AMPR.FarmID.HasValue() ? AMPR.FarmID : QXNullable<qint64>(farm);
        });
    if (!FMPR) {
        // Without a session there is nothing to save.
        btnSave->setEnabled(false);
        btnDeleteMPR->setEnabled(false);
        ShowMessageDialog(Translate(QStringLiteral("MPR")), Translate(QStringLiteral("The MPR could not be loaded.")), mtError,
                          {mdbOK}, mdbOK, false, 460, true);
        // The editors stay unfilled and FMPR stays null. The dialog can still be opened in this
        // state, which is why the methods and handlers that use the session test FMPR first.
        return;
    }
    FillEditors();
}

void TfrmEditMPR::FillEditors()
{
    // Setting combos and check boxes emits change signals. While this flag is up, the guarded
    // handlers ignore them; it is lowered again after the last editor is filled.
    FFilling = true;
    TMPREditForm &m = *FMPR;
    tsAddMissingAnimals->SetChecked(FMPRID == 0);
    // An editor is set only when the session has a value; otherwise it keeps the content it was
    // created with.
    if (m.ANIMALCOUNT.HasValue())
        sedtAnimalCount->SetValue(qint64(m.ANIMALCOUNT.Value()));
    // The codes match the radio positions: 0 is A, 1 is B, 2 is C. A session without a value is
    // shown as A.
    rgICAR->SetItemIndex(m.ICAR.GetValueOrDefault(0));
    FillCombo(cbRecognized, m.RecognitionCodes, m.RECOGNIZED);
    FillCombo(cbBottleFilling, m.BottleFillingCodes, m.BOTTLEFILLING);
    FillCombo(cbCCFrequency, m.FreqCellCountCodes, m.CCFREQ);
    FillCombo(cbResearch, m.ResearchCodes, m.RESEARCH);
    FillCombo(cbMilkingSource, m.MilkingSourceCodes, m.MilkingSource);
    FillCombo(cbMilkMethod, m.MilkproductionCodes, m.MILK_PRODUCTION);
    FillCombo(cbSampleFormSorting, m.SampleFormSortingCodes, m.SFORM_SORTING);
    FillCombo(cbSampleFormOverview, m.SampleFormOverviewCodes, m.SFORM_OVERVIEW);
    FillCombo(cbHerdLevel, m.HerdLevelCodes, m.HerdLevel);
    FillCombo(cbResultAnimal, m.AnimalOverviewCodes, m.RESULT_ANIMAL);
    FillCombo(cbResultSorting, m.MPRSortingCodes, m.RESULT_SORTING);
    FillCombo(cbResultForm, m.SampleFormGroupCodes, m.RESULT_FORM);
    FillCombo(cbSamplingInputMethod, m.SamplingInputMethodCodes, m.SamplingInputMethod);
    FillCombo(cbScandirectionVert, m.ScanDirectionVertCodes, m.ScanDirectionVert);
    FillCombo(cbReportView, m.ReportViewCodes, m.ReportView);
    FillCombo(cbMPRType, m.MPRTypeCodes, m.MPRType);
    TKRDCodeListUtility::Fill(m.MCFrequencies, cbMCFrequency, false, clfDescription1, nullptr, true);
    // The user may type a frequency that is not in the list. Save therefore reads the text of this
    // combo and not a selected code.
    cbMCFrequency->setEditable(true);
    cbMCFrequency->setEditText(QString::number(m.MCFREQ.GetValueOrDefault(0)));
    if (m.MilkingsCount.HasValue())
        sedtMilkingsCount->SetValue(qint64(m.MilkingsCount.Value()));
    {
        const QSignalBlocker blocker(dedtMCDate);
        dedtMCDate->SetDate(m.MCDate.HasValue() ? m.MCDate.Value().Value : EmptyDate);
        // The loaded day is remembered as the last one handled, so the date handler reacts to a
        // different day and not to the one just loaded.
        FLastMCDate = m.MCDate.HasValue() ? DateToQt(m.MCDate.Value()) : QDate();
    }
    chkAlternend->SetChecked(m.ALTERNEND.GetValueOrDefault(false));
    if (m.ExternalID.HasValue())
        sedtExternalid->SetValue(m.ExternalID.Value());
    if (m.AvgCalvingAge.HasValue())
        sedtAvgCalvingAge->SetValue(qint64(m.AvgCalvingAge.Value()));
    edEquipment->setText(m.Equipment.AsString());
    edtSampler->setText(m.SamplerName.AsString());
    if (m.MilkOwnUse.HasValue())
        seMilkOwnUse->SetValue(m.MilkOwnUse.Value());

    // Orders.
    SetItemShown(QStringLiteral("Orders"), false);
    // The milk tests are filled and ticked just for users with the SampleOrders capability and for
    // sessions of a type other than 1; in other cases the row stays hidden.
    if (HasCapabilityOf(KRDCapability::SampleOrders) && m.MPRType.GetValueOrDefault(0) != 1) {
        SetItemShown(QStringLiteral("Orders"), IsMPRSettingVisible(QStringLiteral("Sampling method")));
        TKRDCodeListUtility::Fill(m.SamplingOrderTypeCodes, cbMilkTests, false, clfDescription1, nullptr, true);
        SetCheckedItems(cbMilkTests, m.MilkTests, false);
    }
    TKRDCodeListUtility::Fill(m.ProgressItemCodes, cbProgressItems, false, clfDescription1, nullptr, true);
    SetCheckedItems(cbProgressItems, m.ProgressItems, false);
    chkConfirmed->SetChecked(m.Confirmed.GetValueOrDefault(false));
    SetItemShown(QStringLiteral("Confirmed"), false);

    if (FMPRID > 0) {
        lblCreated->setText(m.Created.HasValue() ? DateToStr(TDate(m.Created.Value().Value)) : QString());
        lblModified->setText(m.Updated.HasValue() ? DateToStr(TDate(m.Updated.Value().Value)) : QString());
    } else {
        lblCreated->setText(DateToStr(DateFromQt(ClientToday())));
    }
    SetItemShown(QStringLiteral("Date modified"), m.Created.HasValue());
    SetItemShown(QStringLiteral("Sampler"), m.ICAR.GetValueOrDefault(0) != 1);
    SetItemShown(QStringLiteral("MPR Number"), m.MPRNumber.HasValue());
    lblMPRNumber->setText(m.MPRNumber.AsString());

    // Passing the stored codes keeps their stored order, which is also the order shown to the
    // user.
    FillGrouping(m.RESULT_GROUPINGS);
    // This snapshot is what TimesAsStored compares with, in the same order as its own array. It is
    // taken before any editor value is written back, so it holds what the server sent.
    FStoredTimes = {m.MILKING1_START, m.MILKING1_END, m.MILKING2_START, m.MILKING2_END, m.MILKING3_START, m.MILKING3_END};
    FStoredDay = m.MCDate;
    SessionToEditors();
    FFilling = false;
    // This runs last because it needs the selected method and source, and it sets which milking
    // rows show. It raises FFilling for its own changes.
    ApplyMilkMethod();
}

void TfrmEditMPR::showEvent(QShowEvent *AEvent)
{
    TfrmBaseEdit::showEvent(AEvent);
    // A window is shown again after being minimised or hidden. The set-up below runs on the first
    // show only, so later changes to row visibility are kept.
    if (FShown)
        return;
    FShown = true;
    if (FMPRID == 0)
        setWindowTitle(Translate(QStringLiteral("New MPR")));
    SetItemShown(QStringLiteral("External ID"), TesterUI());
    btnDropYieldsNoSample->setVisible(TesterUI());
    for (const QString &item :
         {QStringLiteral("Recognition"), QStringLiteral("Cell count frequency"), QStringLiteral("Research"),
          QStringLiteral("Sample form"), QStringLiteral("Milk test frequency"), QStringLiteral("Animal overview"),
          QStringLiteral("Sorting farm"), QStringLiteral("Milk for own use"), QStringLiteral("Report view")})
        SetItemShown(item, IsMPRSettingVisible(item));
    // The list above leaves out the milking rows, "Sampling method" and "Scan direction", because
    // they depend on the chosen milk method as well. They are settled here.
    if (FMPR)
        ApplyMilkMethod();
}

// Puts the ticked codes first, in the order of ACodes, and the remaining ones after them in code
// list order. With codes 1, 2, 3, 4 and ACodes 3, 1 the list reads 3, 1, 2, 4; ticking 4 then
// gives 3, 1, 4, 2. A code given twice gets one row, and a code missing from the code list gets
// none.
void TfrmEditMPR::FillGrouping(const std::vector<qint32> &ACodes)
{
    if (!FMPR)
        return;
    // The earlier value is restored at the end instead of simply clearing the flag, because
    // FillEditors calls this while it is still filling.
    const bool filling = FFilling;
    FFilling = true;
    lbResultGrouping->clear();
    auto add = [this](const TSOQXCode &ACode, bool AChecked) {
        auto *item = new QListWidgetItem(ACode.description1.AsString(), lbResultGrouping);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, qint64(ACode.code));
    };
    std::vector<qint64> done;
    for (qint32 code : ACodes)
        for (const auto &row : FMPR->MPRGroupingCodes)
            if (row && row->code == code && std::find(done.begin(), done.end(), row->code) == done.end()) {
                add(*row, true);
                done.push_back(row->code);
                break;
            }
    for (const auto &row : FMPR->MPRGroupingCodes)
        if (row && std::find(done.begin(), done.end(), row->code) == done.end())
            add(*row, false);
    FFilling = filling;
}

// The codes come back from top to bottom, and Save posts them that way, so the position of a
// ticked entry is part of what is stored.
std::vector<qint32> TfrmEditMPR::CheckedGroupings() const
{
    std::vector<qint32> codes;
    for (int i = 0; i < lbResultGrouping->count(); ++i)
        if (lbResultGrouping->item(i)->checkState() == Qt::Checked)
            codes.push_back(lbResultGrouping->item(i)->data(Qt::UserRole).toInt());
    return codes;
}

// Brings the rows and defaults in line with the chosen method and source. Method 2 with a source
// other than 4 fixes the count at one milking and hides the milking times; any other combination
// shows them and leaves the count free. With method 2 and no source the source becomes 3, whereas
// method 2 with source 4 takes the second branch.
void TfrmEditMPR::ApplyMilkMethod(bool ANewMethod)
{
    const qint32 method = SelectedCode(cbMilkMethod, {}).GetValueOrDefault(-1);
    const qint32 source = SelectedCode(cbMilkingSource, {}).GetValueOrDefault(-1);
    const bool filling = FFilling;
    // Selecting a default source below would otherwise run the handlers that call this method
    // again.
    FFilling = true;
    if (method == 2 && source != 4) {
        // Once the signals are connected, this also runs MilkingsCountChanged, which does not look
        // at FFilling and so takes the count of one over into the session.
        sedtMilkingsCount->SetValue(qint64(1));
        sedtMilkingsCount->setEnabled(false);
        for (const QString &item : MilkingItems)
            SetItemShown(item, false);
        // The first bottle filling is chosen when the user has just switched method or when none
        // is selected. On loading, a stored choice is left alone. An empty list leaves nothing
        // selected.
        if (ANewMethod || cbBottleFilling->currentIndex() < 0)
            cbBottleFilling->SetItemIndex(cbBottleFilling->count() > 0 ? 0 : -1);
        if (source < 0)
            SelectComboItem(cbMilkingSource, qint32(3), false);
        SetItemShown(QStringLiteral("Sampling method"), false);
        SelectComboItem(cbSamplingInputMethod, qint32(1), false);
        SetItemShown(QStringLiteral("Scan direction"), IsMPRSettingVisible(QStringLiteral("Scan direction")));
    } else {
        sedtMilkingsCount->setEnabled(true);
        SetItemShown(QStringLiteral("Milking 1: Start"), true);
        SetItemShown(QStringLiteral("Milking 1: End"), true);
        SetItemShown(QStringLiteral("Sampling method"), IsMPRSettingVisible(QStringLiteral("Sampling method")));
        if (source < 0)
            SelectComboItem(cbMilkingSource, qint32(0), false);
        SetItemShown(QStringLiteral("Scan direction"), false);
        // The flag goes back to its earlier value before the rows of milkings 2 and 3 are worked
        // out, which needs the first milking's rows to be shown already.
        FFilling = filling;
        MilkingsCountChanged();
    }
    FFilling = filling;
}

// Shows the rows of milkings 2 and 3 according to the count: 1 hides both, 2 shows the second, 3
// shows both, and an empty count works as 0. When the first milking is hidden the method allows no
// times, so the rows are left as ApplyMilkMethod set them.
void TfrmEditMPR::MilkingsCountChanged()
{
    const Variant value = sedtMilkingsCount->Value();
    const qint64 count = value.IsEmptyOrNull() ? 0 : value.ToInt64();
    if (ItemShown(QStringLiteral("Milking 1: Start"))) {
        for (int milking = 2; milking <= 3; ++milking) {
            SetItemShown(QStringLiteral("Milking %1: Start").arg(milking), count >= milking);
            SetItemShown(QStringLiteral("Milking %1: End").arg(milking), count >= milking);
        }
    }
    // A session that has no count is not given one here; Save reads the count from the editor in
    // any case.
    if (FMPR && FMPR->MilkingsCount.HasValue() && !value.IsEmptyOrNull())
        FMPR->MilkingsCount = qint32(count);
}

// The two arrays run in parallel, so member i is shown in editor i. Signals are blocked, which
// also keeps TEmptyTimeEditing from taking these values for the user's input.
void TfrmEditMPR::SessionToEditors()
{
    if (!FMPR)
        return;
    const QXNullable<TDateTime> *members[] = {&FMPR->MILKING1_START, &FMPR->MILKING1_END, &FMPR->MILKING2_START,
                                              &FMPR->MILKING2_END,   &FMPR->MILKING3_START, &FMPR->MILKING3_END};
    QDateTimeEdit *editors[] = {dedtMilking1Start, dedtMilking1End, dedtMilking2Start,
                                dedtMilking2End,   dedtMilking3Start, dedtMilking3End};
    for (int i = 0; i < 6; ++i) {
        const QSignalBlocker blocker(editors[i]);
        editors[i]->setDateTime(members[i]->HasValue() ? DateTimeToQt(members[i]->Value()) : editors[i]->minimumDateTime());
    }
}

void TfrmEditMPR::EditorsToSession()
{
    if (!FMPR)
        return;
    auto read = [](QDateTimeEdit *AEditor) {
        // At or below the minimum means the editor is empty, which becomes null and not a time in
        // 1899.
        return AEditor->dateTime() <= AEditor->minimumDateTime() ? QXNullable<TDateTime>()
                                                                 : QXNullable<TDateTime>(DateTimeFromQt(AEditor->dateTime()));
    };
    FMPR->MILKING1_START = read(dedtMilking1Start);
    FMPR->MILKING1_END = read(dedtMilking1End);
    // A time in a hidden row is not taken over; the session gets null instead. After a change from
    // three milkings to two, the third one's times are gone from the session, and the next
    // SessionToEditors empties their editors too. Milking 1 is read whether it is shown or not.
    const bool two = ItemShown(QStringLiteral("Milking 2: Start"));
    const bool three = ItemShown(QStringLiteral("Milking 3: Start"));
    FMPR->MILKING2_START = two ? read(dedtMilking2Start) : QXNullable<TDateTime>();
    FMPR->MILKING2_END = two ? read(dedtMilking2End) : QXNullable<TDateTime>();
    FMPR->MILKING3_START = three ? read(dedtMilking3Start) : QXNullable<TDateTime>();
    FMPR->MILKING3_END = three ? read(dedtMilking3End) : QXNullable<TDateTime>();
}

void TfrmEditMPR::RefillMilkingDates()
{
    if (!FMPR)
        return;
    QXNullable<TDateTime> *members[] = {&FMPR->MILKING1_START, &FMPR->MILKING1_END, &FMPR->MILKING2_START,
                                        &FMPR->MILKING2_END,   &FMPR->MILKING3_START, &FMPR->MILKING3_END};
    // Which times were empty is noted before the recalculation, and those members are set to null
    // again afterwards. A milking the user left blank thus stays blank, whatever the call puts
    // there.
    bool empty[6];
    for (int i = 0; i < 6; ++i)
        empty[i] = members[i]->IsNull();
    FMPR->ReFillMilkingDates(DateFromQt(ClientToday()));
    for (int i = 0; i < 6; ++i)
        if (empty[i])
            *members[i] = nullptr;
}

// Tells whether the session's times and test date still equal what was loaded. Call
// EditorsToSession first, as it looks at the session and not at the editors. A new session has
// nothing stored and gives false, so its dates are always recalculated.
bool TfrmEditMPR::TimesAsStored() const
{
    if (!FMPR || FMPRID <= 0)
        return false;
    // Editors hold whole minutes.
    const auto minutes = [](const QXNullable<TDateTime> &AValue) {
        // A time is a number of days, so multiplying by 24 and 60 gives minutes: 45000.25 becomes
        // 64800360. Rounding makes a stored time with a few seconds equal to the editor's whole
        // minute. Null becomes -1, so a time that was added or removed counts as a change.
        return AValue.HasValue() ? std::llround(AValue.Value().Value * 24.0 * 60.0) : -1LL;
    };
    const QXNullable<TDateTime> current[] = {FMPR->MILKING1_START, FMPR->MILKING1_END, FMPR->MILKING2_START,
                                             FMPR->MILKING2_END,   FMPR->MILKING3_START, FMPR->MILKING3_END};
    for (size_t i = 0; i < FStoredTimes.size(); ++i)
        if (minutes(current[i]) != minutes(FStoredTimes[i]))
            return false;
    const auto day = [](const QXNullable<TDate> &AValue) {
        return AValue.HasValue() ? qint64(std::floor(AValue.Value().Value)) : -1;
    };
    // Another test date counts as a change even when the times are the same, because the milkings
    // then have to move to the new day.
    return day(FMPR->MCDate) == day(FStoredDay);
}

// Returns the editor at fault and puts the reason in AMessage, or returns null when the times can
// be saved. It reads the session's times, so EditorsToSession must have run. Hidden milking rows
// are not checked, because that method asks for no times.
QDateTimeEdit *TfrmEditMPR::RefusedMilkingTime(QString &AMessage) const
{
    if (!FMPR || !ItemShown(QStringLiteral("Milking 1: Start")))
        return nullptr;
    const Variant value = sedtMilkingsCount->Value();
    // The limit of 3 keeps the index below 6, the size of the editor array and of MilkingItems.
    const int count = value.IsEmptyOrNull() ? 0 : int(std::clamp<qint64>(value.ToInt64(), 0, 3));
    QDateTimeEdit *editors[] = {dedtMilking1Start, dedtMilking1End, dedtMilking2Start,
                                dedtMilking2End,   dedtMilking3Start, dedtMilking3End};
    // Start and end of each used milking, in the order the milkings are held.
    std::vector<std::pair<int, double>> times;
    for (int i = 0; i < 2 * count; ++i) {
        // For i = 3 this asks for the end of milking 2, whose caption is "Milking 2: End".
        const NullableDateTime time = i % 2 == 0 ? FMPR->MilkingStart(i / 2 + 1) : FMPR->MilkingEnd(i / 2 + 1);
        if (time.IsNull()) {
            AMessage = FormatText(Translate(QStringLiteral("\"%s\" has no time.")), {Translate(MilkingItems.at(i))});
            return editors[i];
        }
        times.emplace_back(i, time.Value().Value);
    }
    for (size_t i = 1; i < times.size(); ++i) {
        // A milking ends after it starts, and the next milking starts after the previous ended.
        if (times[i].second < times[i - 1].second) {
            // Equal times pass; only an earlier one is refused. Start 45000.25 with end 45000.20
            // is refused at the end field, and the message names both rows.
            AMessage = FormatText(Translate(QStringLiteral("\"%s\" lies before \"%s\".")),
                                  {Translate(MilkingItems.at(times[i].first)), Translate(MilkingItems.at(times[i - 1].first))});
            return editors[times[i].first];
        }
    }
    return nullptr;
}

void TfrmEditMPR::SelectSampler()
{
    QPointer<TfrmEditMPR> self(this);
    const qint64 current = FMPR ? FMPR->SamplerID.GetValueOrDefault(0) : 0;
    ExecuteEditSampler(current, [self](const TSampler &ASampler) {
        // The choice arrives through a callback, so both the dialog and its session are checked
        // again before the sampler is stored.
        if (!self || !self->FMPR)
            return;
        self->FMPR->SamplerID = ASampler.SamplerID;
        self->edtSampler->setText(ASampler.SamplerNAME.AsString());
    });
}

void TfrmEditMPR::Save()
{
    if (!FMPR || FBusy)
        return;
    // A new session whose last save got no answer may be stored already (a farm has one
    // session a day): saved as new again, it would be stored twice; a session of that day
    // that existed before is never taken for it.
    if (FMPRID <= 0) {
        // The farm given to the dialog takes precedence; without one, the farm named in the loaded
        // form is used.
        const qint64 farm = FFarmID > 0 ? FFarmID : FMPR->FarmID.GetValueOrDefault(0);
        const qint64 stored = FUnanswered.BeforeCreate(
            dedtMCDate->HasDate() ? qint64(std::floor(TDate(dedtMCDate->Date()).Value)) : 0,
            {QStringLiteral("/mpr"),
             [](const TMPRResult &ASession, qint64 ADay) {
                 return ASession.MCDate.HasValue() && qint64(std::floor(ASession.MCDate.Value().Value)) == ADay;
             },
             [](const TMPRResult &ASession) { return ASession.MPRID.GetValueOrDefault(0); },
             [farm](const IQueryParams &AParams) { AParams->Add(QStringLiteral("FARMID"), QString::number(farm)); }});
        if (stored < 0)
            return;
        // A positive answer is the ID of the session that the unanswered save did create. Taking
        // it over turns this save into a change of that session. A negative answer ends the save
        // before anything is posted, and 0 continues as new.
        if (stored > 0) {
            FMPRID = stored;
            FMPR->MPRID = stored;
        }
    }
    // Evaluated after the ID may have been taken over, so a session found that way no longer
    // counts as new.
    const bool isNew = FMPRID <= 0;
    btnSave->setEnabled(false);
    TMPREditForm &m = *FMPR;
    // "B" has no sampler: a new session or a change to "B" goes without one; a session stored
    // as "B" keeps what it has, so an untouched save changes nothing.
    const bool samplerDropped = rgICAR->ItemIndex() == 1 && (FMPRID <= 0 || m.ICAR.GetValueOrDefault(0) != 1);
    m.FarmID = FFarmID > 0 ? QXNullable<qint64>(FFarmID) : m.FarmID;
    m.ANIMALCOUNT = QXNullable<qint32>(sedtAnimalCount->Value());
    // The test for dropping the sampler needs the loaded ICAR value and therefore stands above
    // this assignment.
    m.ICAR = qint32(rgICAR->ItemIndex());
    m.MilkingsCount = QXNullable<qint32>(sedtMilkingsCount->Value());
    m.ExternalID = QXNullable<qint64>(sedtExternalid->Value());
    m.MCDate = dedtMCDate->HasDate() ? QXNullable<TDate>(TDate(dedtMCDate->Date())) : QXNullable<TDate>();
    m.ALTERNEND = chkAlternend->Checked();
    m.Equipment = edEquipment->text();
    m.MCDiff = 0;
    if (IsMPRSettingVisible(QStringLiteral("Milk test frequency"))) {
        bool ok = false;
        const int frequency = cbMCFrequency->currentText().trimmed().toInt(&ok);
        // Text that is not a whole number is stored as 4. Surrounding blanks do not matter: " 6 "
        // gives 6.
        m.MCFREQ = ok ? frequency : 4;
    }
    m.Confirmed = chkConfirmed->Checked();
    m.AddMissingAnimals = tsAddMissingAnimals->Checked();
    m.BOTTLEFILLING = SelectedCode(cbBottleFilling, -1);
    // Settings hidden from this user are skipped here and below, so the values loaded with the
    // session go back as they came.
    if (IsMPRSettingVisible(QStringLiteral("Cell count frequency")))
        m.CCFREQ = SelectedCode(cbCCFrequency, -1);
    if (IsMPRSettingVisible(QStringLiteral("Recognition")))
        m.RECOGNIZED = SelectedCode(cbRecognized, -1);
    if (IsMPRSettingVisible(QStringLiteral("Research")))
        m.RESEARCH = SelectedCode(cbResearch, -1);
    if (IsMPRSettingVisible(QStringLiteral("Sample form")))
        m.SFORM_OVERVIEW = SelectedCode(cbSampleFormOverview, -1);
    if (IsMPRSettingVisible(QStringLiteral("Animal overview")))
        m.RESULT_ANIMAL = SelectedCode(cbResultAnimal, -1);
    if (IsMPRSettingVisible(QStringLiteral("Sampling method")))
        m.SamplingInputMethod = SelectedCode(cbSamplingInputMethod, -1);
    m.MILK_PRODUCTION = SelectedCode(cbMilkMethod, -1);
    m.SFORM_SORTING = SelectedCode(cbSampleFormSorting, -1);
    m.HerdLevel = SelectedCode(cbHerdLevel, -1);
    // What the user sees is saved: "Sorting animal" always, "Sorting farm" while it is shown.
    m.RESULT_SORTING = SelectedCode(cbResultSorting, -1);
    if (IsMPRSettingVisible(QStringLiteral("Sorting farm")))
        m.RESULT_FORM = SelectedCode(cbResultForm, -1);
    // The source and scan direction are stored as null when nothing is selected, unlike the combos
    // above, which store -1.
    m.MilkingSource = SelectedCode(cbMilkingSource, {});
    m.ScanDirectionVert = SelectedCode(cbScandirectionVert, {});
    m.AvgCalvingAge = QXNullable<qint32>(sedtAvgCalvingAge->Value());
    // The new test date must already be in the session, since TimesAsStored compares it and a
    // changed day has to lead to a recalculation.
    EditorsToSession();
    // Times nobody changed are posted as they are stored; changed ones are put on their days,
    // and the editors show what goes out (also when the save then fails).
    if (!TimesAsStored())
        RefillMilkingDates();
    SessionToEditors();
    // Never a milking posted without its time or before the one it follows: the batch entry
    // would put the samples on the wrong yields.
    QString refusal;
    if (QDateTimeEdit *field = RefusedMilkingTime(refusal)) {
        ShowMessageDialog(Translate(QStringLiteral("MPR")), refusal, mtError, {mdbOK}, mdbOK, false, 460, true);
        // Nothing has been posted yet, so the dialog stays open with Save available again and the
        // focus on the field to correct.
        btnSave->setEnabled(true);
        field->setFocus();
        return;
    }
    m.RESULT_GROUPINGS = CheckedGroupings();
    GetCheckedItems(cbProgressItems, false, m.ProgressItems);
    // Without the capability the tests were not offered, so the loaded list is posted unchanged
    // instead of being emptied.
    if (HasCapabilityOf(KRDCapability::SampleOrders)) {
        m.MilkTests.clear();
        if (m.MPRType.GetValueOrDefault(0) != 1)
            GetCheckedItems(cbMilkTests, false, m.MilkTests);
    }
    m.ReportView = SelectedCode(cbReportView, 0);
    m.MPRType = SelectedCode(cbMPRType, 0);
    if (samplerDropped)
        m.SamplerID = nullptr;
    m.MilkOwnUse = QXNullable<double>(seMilkOwnUse->Value());

    // The session itself goes into the envelope only while it is written.
    TKRDRestValidate<TMPREditForm> envelope;
    // Only ownership moves into the envelope; the session object stays where it is, so the
    // reference m is valid throughout. FMPR is null until it is moved back, and the catch block
    // makes sure that happens even when serialising throws. The handlers expect FMPR to be set.
    envelope.Data = std::move(FMPR);
    QString json;
    try {
        json = Serialize::ToJson(&envelope);
    } catch (...) {
    }
    FMPR = std::move(envelope.Data);

    // A new session's answer may name none of the farm's sessions there were before.
    const QSet<qint64> known = isNew ? FUnanswered.KnownBefore() : QSet<qint64>();
    // Holds the ID the request was sent for, so the callback can check the answer against that
    // one.
    const qint64 savedID = FMPRID;
    FBusy = true;
    QPointer<TfrmEditMPR> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/editform"))
        ->SetContentJson(json)
        ->SetContentType(QStringLiteral("application/json"))
        ->Post([self, isNew, known, savedID, day = m.MCDate.HasValue() ? qint64(std::floor(m.MCDate.Value().Value)) : 0,
                milkings = m.MilkingsCount, icar = m.ICAR, equipment = m.Equipment.GetValueOrDefault().trimmed(),
                external = m.ExternalID](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            self->FBusy = false;
            // The callback carries copies of the day, count, ICAR, equipment and external ID as
            // posted. A stored session is recognised as this one when all five agree, and edits
            // made in the form meanwhile do not affect the comparison.
            if (isNew)
                self->FUnanswered.Note(AResult.get(), [=](const TMPRResult &AStored) {
                    return AStored.MCDate.HasValue() && qint64(std::floor(AStored.MCDate.Value().Value)) == day
                        && AStored.MilkingsCount == milkings && AStored.ICAR == icar
                        && AStored.Equipment.GetValueOrDefault().trimmed() == equipment && AStored.ExternalID == external;
                });
            const QString caption = self->Translate(QStringLiteral("MPR"));
            // The answer passes three checks before the save counts as done: the request
            // succeeded, the answer itself says saved, and it names the right session. Each
            // failure shows a message and makes Save available again.
            if (!AResult->GetSuccessful()) {
                // Reported here, and Save may be pressed again.
                AResult->SetErrorHandled(true);
                ShowMessageDialog(caption, self->Translate(QStringLiteral("Error: ")) + FailureText(*AResult), mtError,
                                  {mdbOK}, mdbOK, false, 460, true);
                self->btnSave->setEnabled(true);
                return;
            }
            const auto answer = ReadRecord<TKRDRestValidate<TMPREditForm>>(*AResult);
            if (!AnswerSaysSaved(answer.get(), *AResult)) {
                ShowMessageDialog(caption,
                                  self->Translate(QStringLiteral("Error: ")) + AnswerFailureText(answer.get(), *AResult),
                                  mtError, {mdbOK}, mdbOK, false, 460, true);
                self->btnSave->setEnabled(true);
                return;
            }
            if (QString another; answer->Data && SaveAnsweredForAnother(answer->Data->MPRID.GetValueOrDefault(0), savedID, known, another)) {
                ShowMessageDialog(caption, self->Translate(QStringLiteral("Error: ")) + another, mtError, {mdbOK}, mdbOK, false, 460, true);
                if (self)
                    self->btnSave->setEnabled(true);
                return;
            }
            ShowMessageDialog(caption, self->Translate(QStringLiteral("MPR data saved")), mtInformation, {mdbOK}, mdbOK, false,
                              460, true);
            const qint64 saved = answer->Data ? answer->Data->MPRID.GetValueOrDefault(0) : 0;
            // A positive ID in the answer comes first, then the session's own, then the one the
            // dialog had. For a new session stored as 57, FMPRID becomes 57, and Execute passes
            // that on to its caller.
            self->FMPRID = saved > 0 ? saved : (self->FMPR ? self->FMPR->MPRID.GetValueOrDefault(0) : self->FMPRID);
            self->done(mrCancel);
        });
}

void TfrmEditMPR::CloseAfter(bool AHandled)
{
    FBusy = false;
    if (AHandled)
        done(mrCancel);
}

void TfrmEditMPR::DeleteMPR()
{
    if (!FMPR || FBusy)
        return;
    if (ShowMessageDialog(Translate(QStringLiteral("Delete MPR")), Translate(QStringLiteral("Are you sure?")), mtWarning,
                          {mdbYes, mdbNo}, mdbNo, false, 460, true)
        != mrYes) {
        done(mrCancel);   // the button closes the dialog whatever the answer
        return;
    }
    FBusy = true;
    btnDeleteMPR->setEnabled(false);
    // The ID comes from the loaded session and is copied before the request, so the parameter
    // callback does not need the dialog.
    const qint64 id = FMPR->MPRID.GetValueOrDefault(0);
    QPointer<TfrmEditMPR> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr"))
        ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), QString::number(id)); })
        ->Delete([self](const std::shared_ptr<IRestResult> &AResult) {
            // The free function TranslateText is used because this part runs even when the dialog
            // no longer exists. The user still learns how the deletion ended.
            const QString caption = TranslateText(QStringLiteral("MPR"));
            if (AResult->GetSuccessful()) {
                ShowMessageDialog(caption, TranslateText(QStringLiteral("Succesfully deleted MPR!")), mtInformation, {mdbOK},
                                  mdbOK, false, 460, true);
            } else {
                AResult->SetErrorHandled(true);
                ShowMessageDialog(caption, TranslateText(QStringLiteral("Error: ")) + FailureText(*AResult), mtError, {mdbOK},
                                  mdbOK, false, 460, true);
            }
            if (self)
                self->CloseAfter(true);
        });
}

void TfrmEditMPR::DropYieldsNoSample()
{
    if (!FMPR || FBusy)
        return;
    if (ShowMessageDialog(Translate(QStringLiteral("Delete Yields without samples?")), Translate(QStringLiteral("Are you sure?")),
                          mtWarning, {mdbYes, mdbNo}, mdbNo, false, 460, true)
        != mrYes) {
        done(mrCancel);
        return;
    }
    FBusy = true;
    const qint64 id = FMPR->MPRID.GetValueOrDefault(0);
    QPointer<TfrmEditMPR> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/dropyieldsnosample"))
        ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), QString::number(id)); })
        ->Post([self](const std::shared_ptr<IRestResult> &AResult) {
            if (AResult->GetSuccessful()) {
                const auto answer =
                    ReadRecord<TKRDRestValidate<TSerializableObject>>(*AResult);
                // The service words the outcome itself, and the kind it sends decides which type
                // of message box shows it.
                ShowMessageDialog(TranslateText(QStringLiteral("Yields")), answer ? answer->Message : QString(),
                                  answer ? ValidateKindToDialogType(answer->Kind) : mtInformation, {mdbOK}, mdbOK, false, 460,
                                  true);
            } else {
                AResult->SetErrorHandled(true);
                ShowMessageDialog(TranslateText(QStringLiteral("MPR")),
                                  TranslateText(QStringLiteral("Error: ")) + FailureText(*AResult), mtError, {mdbOK}, mdbOK,
                                  false, 460, true);
            }
            if (self)
                self->CloseAfter(true);
        });
}

void TfrmEditMPR::LoadLog()
{
    const QString id = FMPR && FMPR->MPRID.HasValue() ? QString::number(FMPR->MPRID.Value()) : QString();
    // Remembers which session the log was requested for. It is 0 for a session not stored yet, and
    // a failure then gives no message.
    const qint64 asked = FMPR ? FMPR->MPRID.GetValueOrDefault(0) : 0;
    QPointer<TfrmEditMPR> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/log"))
        ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), id); })
        ->SetBusyManager(BusyManagerOrNone())
        ->Get([self, asked](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            auto *model = static_cast<TMPRLogModel *>(self->LogModel);
            // The model lets go of the old log before FLog is replaced, which destroys the object
            // the model pointed to. The new log is handed over after the checks, so the grid does
            // not show entries that are then rejected.
            model->SetLog(nullptr);
            QString failure;
            self->FLog = LoadedRecord<TMPRLogEntriesForm>(*AResult, failure);
            // An object without the log's entries is no log, not an empty one.
            if (self->FLog
                && !QJsonDocument::fromJson(AResult->GetContentUtf8()).object().contains(QStringLiteral("Entries"))) {
                self->FLog.reset();
                failure = UnreadableAnswerText();
            }
            // Another session's log is not shown as this one's.
            if (self->FLog)
                for (const auto &entry : self->FLog->Entries)
                    if (entry && entry->MPRID.HasValue() && entry->MPRID.Value() != asked) {
                        self->FLog.reset();
                        failure = UnreadableAnswerText();
                        break;
                    }
            // After a rejected or failed load FLog is null, and the grid is simply empty.
            model->SetLog(self->FLog.get());
            self->grdtvLog->resizeRowsToContents();
            // An empty log grid is no answer: a log that could not be loaded is said (a session
            // not stored yet has none to load).
            if (!failure.isEmpty() && asked > 0)
                ShowMessageDialog(self->Translate(QStringLiteral("MPR")), self->Translate(QStringLiteral("Error: ")) + failure,
                                  mtError, {mdbOK}, mdbOK, false, 460, true);
        });
}

bool TfrmEditMPR::Execute(qint64 &vID, qint64 &AFarmID)
{
    TfrmEditMPR dialog(vID, AFarmID, QApplication::activeWindow());
    const int result = dialog.exec();
    // The ID is written back whatever the result, so the caller learns the number of a session
    // created here. AFarmID is only read.
    vID = dialog.MPRID();
    return result == mrOk;
}

// Registers the dialog under DialogLaunchers, so other screens can open it without including this
// form. It has to be called before the first of them uses EditMPR.
void RegisterEditMPRDialog()
{
    DialogLaunchers().EditMPR = &TfrmEditMPR::Execute;
}
