#include "fClient.EditAnimal.h"

#include "Shared.TranslationManager.h"
#include "uClient.Animals.Datasource.h"
#include "uClient.Clock.h"
#include "uClient.Codes.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.SaveInFlight.h"
#include "uEditorValueUtility.h"
#include "uFormatSettings.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uMessagePresenter.h"
#include "uSO.h"
#include "tvnGridSortProxy.h"
#include "tvnGridView.h"

#include "ui_fClient_EditAnimal.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int PopupWidth = 470;
constexpr int PopupHeight = 210;

// Takes only texts of the characters AAllowed accepts, typed or pasted; a refused key or paste
// is said beside the edit (a box would take the keys typed next), never silently dropped.
class TCharacterValidator : public QValidator
{
public:
    TCharacterValidator(QLineEdit *AEdit, std::function<bool(QChar)> AAllowed, QString ARefusal)
        : QValidator(AEdit), FAllowed(std::move(AAllowed))
    {
        AEdit->setValidator(this);
        // A text cut at its maximum length is said by the edit itself.
        connect(AEdit, &QLineEdit::inputRejected, this, [this, AEdit, ARefusal] {
            QString text = AEdit->text();
            int position = 0;
            if (text.size() < AEdit->maxLength() || validate(text, position) == Invalid)
                ShowNote(AEdit, ARefusal);
        });
    }

    State validate(QString &AInput, int &) const override
    {
        return std::all_of(AInput.cbegin(), AInput.cend(), FAllowed) ? Acceptable : Invalid;
    }

private:
    std::function<bool(QChar)> FAllowed;
};

bool IsDigit(QChar C) { return C >= u'0' && C <= u'9'; }
bool IsLetter(QChar C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }

QString Part(const QXNullable<QString> &AValue)
{
    return AValue.HasValue() ? AValue.Value() : QString();
}

enum TReproductionCode { rcType = 1, rcDate, rcInsType, rcSource, rcCreated, rcUpdated };

} // namespace

TfrmEditAnimal::TfrmEditAnimal(qint64 AAnimalID, QWidget *AParent)
    : TfrmBaseEdit(AParent), ui(std::make_unique<Ui::TfrmEditAnimal>())
{
    setObjectName(QStringLiteral("frmEditAnimal"));
    setWindowTitle(QStringLiteral("Edit Animal"));
    auto *pages = new QTabWidget(this);
    ui->setupUi(pages);
    while (pages->count() > 0) {
        QWidget *page = pages->widget(0);
        const QString title = pages->tabText(0);
        pages->removeTab(0);
        pcBase->addTab(page, title);
    }
    pages->hide();
    SetButtonModalResult(btnSave, mrNone);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditAnimal::Save);
    resize(920, 560);

    for (QLabel *value : {ui->lblCreated, ui->lblModified, ui->lblCreatedByVal, ui->lblUpdatedByVal})
        value->setProperty("krdNoTranslate", true);

    // Lactations, newest first.
    FdsLactations = new TdsLactations(this);
    FLactationProxy = new TtvnGridSortProxy(this);
    FLactationProxy->setSourceModel(FdsLactations);
    ui->grdtvLactations->setModel(FLactationProxy);
    ui->grdtvLactations->setSortingEnabled(true);
    ui->grdtvLactations->sortByColumn(FdsLactations->ColumnOfItemCode(TdsLactations::icLactNo), Qt::DescendingOrder);
    ui->grdtvLactations->verticalHeader()->hide();
    // Every caption whole, also before the first lactation gives the columns a width.
    {
        QHeaderView *header = ui->grdtvLactations->horizontalHeader();
        int width = 0;
        for (int column = 0; column < FLactationProxy->columnCount(); ++column)
            width += header->sectionSizeHint(column);
        ui->grdtvLactations->setMinimumWidth(width + ui->grdtvLactations->verticalScrollBar()->sizeHint().width()
                                             + 2 * ui->grdtvLactations->frameWidth() + 4);
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    ui->grdtvLactations->setWordWrap(false);
    ui->grdtvLactations->BandedHeader()->SetBandRowVisible(false);
    ui->grdtvLactations->setItemDelegate(new TLactationDelegate(ui->grdtvLactations));
    ui->grdtvLactations->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed);
    connect(ui->btnAddEmail, &QPushButton::clicked, this, [this] {
        const int count = FdsLactations->Append();
        if (count > 0)
            ui->grdtvLactations->FocusSourceRow(count - 1);
    });
    connect(ui->btnRemoveEmail, &QPushButton::clicked, this, [this] {
        FdsLactations->Delete(ui->grdtvLactations->FocusedSourceRow());
    });

    // Sessions the animal took part in.
    FdsMilkTests = new TtvnListGridModel<TMPRBasic>(
        [](const TMPRBasic &AMPR, int AItemCode) { return AItemCode == 1 ? GridDate(AMPR.MCDate) : Variant::Null(); }, this);
    TtvnGridColumn mprDate(1, Translate(QStringLiteral("Date")), QStringLiteral("Animal in MPR"));
    mprDate.Format = [](const Variant &AValue) { return GridDateText(AValue, QStringLiteral("dd-MM-yyyy")); };
    FdsMilkTests->SetColumns({mprDate});
    ui->grdtvMilkTests->setModel(FdsMilkTests);
    ui->grdtvMilkTests->BandedHeader()->SetBandCaption(QStringLiteral("Animal in MPR"), Translate(QStringLiteral("Animal in MPR")));
    ui->grdtvMilkTests->verticalHeader()->hide();
    ui->grdtvMilkTests->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    {
        // The narrow list keeps its band caption and a date whole at any scale.
        QHeaderView *header = ui->grdtvMilkTests->horizontalHeader();
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int caption = header->fontMetrics().horizontalAdvance(Translate(QStringLiteral("Animal in MPR")));
        const int date = ui->grdtvMilkTests->fontMetrics().horizontalAdvance(QStringLiteral("00-00-0000")) + 8;
        const int scrollBar = ui->grdtvMilkTests->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ui->grdtvMilkTests);
        const int width = std::max(caption + margin, date) + scrollBar + 2 * ui->grdtvMilkTests->frameWidth();
        ui->grdtvMilkTests->setMinimumWidth(width);
        ui->grdtvMilkTests->setMaximumWidth(std::max(ui->grdtvMilkTests->maximumWidth(), width));
    }
    ui->grdtvMilkTests->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Reproductions, with the descriptions of their type and source.
    FdsReproductions = new TtvnListGridModel<TAnimalReproduction>(
        [this](const TAnimalReproduction &AItem, int AItemCode) -> Variant {
            const auto describe = [](const TCodeList &AList, const QXNullable<qint32> &ACode) {
                return AList.empty() ? Variant::Null()
                                     : Variant(TKRDCodeListUtility::FindDescription(AList, ACode, clfDescription1));
            };
            switch (AItemCode) {
            case rcType: return FReproductions ? describe(FReproductions->AnimalReproTypeCodeList, AItem.ReproductionType) : Variant::Null();
            case rcDate: return GridDate(AItem.Date);
            case rcInsType: return AItem.InseminationType;
            case rcSource: return FReproductions ? describe(FReproductions->AnimalSourceTypeCodeList, AItem.ReproductionSource) : Variant::Null();
            case rcCreated: return AItem.Created;
            case rcUpdated: return AItem.Updated;
            default: return Variant::Null();
            }
        },
        this);
    std::vector<TtvnGridColumn> reproductionColumns{
        TtvnGridColumn(rcType, Translate(QStringLiteral("Type"))), TtvnGridColumn(rcDate, Translate(QStringLiteral("Date"))),
        TtvnGridColumn(rcInsType, Translate(QStringLiteral("Ins. type"))), TtvnGridColumn(rcSource, Translate(QStringLiteral("Source"))),
        TtvnGridColumn(rcCreated, Translate(QStringLiteral("Created"))), TtvnGridColumn(rcUpdated, Translate(QStringLiteral("Updated")))};
    for (TtvnGridColumn &column : reproductionColumns)
        if (column.ItemCode != rcType && column.ItemCode != rcInsType && column.ItemCode != rcSource)
            column.Format = [](const Variant &AValue) { return GridDateText(AValue, QStringLiteral("dd-MM-yyyy")); };
    FdsReproductions->SetColumns(reproductionColumns);
    ui->grdtvReproductions->setModel(FdsReproductions);
    ui->grdtvReproductions->BandedHeader()->SetBandRowVisible(false);
    ui->grdtvReproductions->verticalHeader()->hide();
    ui->grdtvReproductions->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->grdtvReproductions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(pcBase, &QTabWidget::currentChanged, this, [this](int AIndex) {
        if (pcBase->widget(AIndex) == ui->tsReproductions && FAnimal && FAnimal->ID.HasValue())
            LoadReproductions();
    });

    // The search popup: a frame over the form, steered from the number, ear-tag and name
    // editors.
    pnlAnimals = new QFrame(this);
    pnlAnimals->setObjectName(QStringLiteral("pnlAnimals"));
    pnlAnimals->setFrameShape(QFrame::Box);
    pnlAnimals->setAutoFillBackground(true);
    auto *popupLayout = new QVBoxLayout(pnlAnimals);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    popupLayout->setSpacing(0);
    grdtvAnimals = new TtvnGridView(pnlAnimals);
    grdtvAnimals->setObjectName(QStringLiteral("grdtvAnimals"));
    popupLayout->addWidget(grdtvAnimals);
    imgClearCloseSearch = new QToolButton(pnlAnimals);
    imgClearCloseSearch->setObjectName(QStringLiteral("imgClearCloseSearch"));
    imgClearCloseSearch->setText(QStringLiteral("X"));
    imgClearCloseSearch->setAutoRaise(true);
    imgClearCloseSearch->setFocusPolicy(Qt::NoFocus);
    popupLayout->addWidget(imgClearCloseSearch, 0, Qt::AlignRight);
    FdsAnimals = new TAnimalDatasource(this);
    FAnimalProxy = new TtvnGridSortProxy(this);
    FAnimalProxy->setSourceModel(FdsAnimals);
    FSearchFilter = std::make_unique<TAnimalSearchFilter>(*FdsAnimals);
    FAnimalProxy->SetRowFilter([this](int ARow) { return FSearchFilter->Accepts(ARow); });
    grdtvAnimals->setModel(FAnimalProxy);
    grdtvAnimals->BandedHeader()->SetBandRowVisible(false);
    grdtvAnimals->verticalHeader()->hide();
    grdtvAnimals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdtvAnimals->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdtvAnimals->setSelectionMode(QAbstractItemView::SingleSelection);
    grdtvAnimals->setFocusPolicy(Qt::NoFocus);
    grdtvAnimals->setWordWrap(false);
    grdtvAnimals->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdtvAnimals->horizontalHeader()->setStretchLastSection(true);
    grdtvAnimals->verticalHeader()->setDefaultSectionSize(grdtvAnimals->fontMetrics().height() + 6);
    // Selected rows stay highlighted while the editors have the focus.
    QPalette palette = grdtvAnimals->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::HighlightedText));
    grdtvAnimals->setPalette(palette);
    connect(grdtvAnimals, &QAbstractItemView::clicked, this, [this](const QModelIndex &AIndex) {
        const TAnimal *animal = FdsAnimals->Item(FAnimalProxy->mapToSource(AIndex).row());
        if (animal && animal->ID.HasValue())
            PickAnimal(animal->ID.Value());
    });
    connect(imgClearCloseSearch, &QToolButton::clicked, this, &TfrmEditAnimal::HidePopup);
    pnlAnimals->installEventFilter(this);
    pnlAnimals->hide();

    // Editor rules.
    // Eight digits; no maximum length beside it, which would cut a longer paste into another
    // number where the rule refuses it whole.
    TcxNumberValidator::Install(ui->edtNumber, 8);
    for (QLineEdit *eartag : {static_cast<QLineEdit *>(ui->edtEartag), static_cast<QLineEdit *>(ui->edtDamEartag)})
        new TCharacterValidator(eartag, &IsDigit, TranslateText(QStringLiteral("Only digits can be typed here")));
    for (QLineEdit *country : {static_cast<QLineEdit *>(ui->edtCountry), static_cast<QLineEdit *>(ui->edtDamCountry)}) {
        new TCharacterValidator(country, &IsLetter, TranslateText(QStringLiteral("Only letters can be typed here")));
        connect(country, &QLineEdit::textEdited, country, [country](const QString &AText) {
            if (AText != AText.toUpper()) {
                const int position = country->cursorPosition();
                country->setText(AText.toUpper());
                country->setCursorPosition(position);
            }
        });
    }
    ui->sedtLactationNumber->Properties()->MaxValue = 40;
    connect(ui->btnDeleteStatus, &QToolButton::clicked, this, [this] {
        if (FAnimal)
            FAnimal->Status.Clear();
        ui->cbAnimalStatus->Clear();
    });

    // The search editors steer the popup; every other editor of the tab hides it.
    for (QWidget *editor : ui->tsGeneral->findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(editor) || qobject_cast<QAbstractSpinBox *>(editor) || qobject_cast<QComboBox *>(editor))
            editor->installEventFilter(this);
    connect(ui->edtNumber, &QLineEdit::textEdited, this, [this](const QString &AText) {
        if (pnlAnimals->isVisible())
            FilterPopup(TSearchField::sfNumber, AText);
    });
    connect(ui->edtEartag, &QLineEdit::textEdited, this, [this](const QString &AText) { FilterPopup(TSearchField::sfEartag, AText); });
    connect(ui->edtName, &QLineEdit::textEdited, this, [this](const QString &AText) { FilterPopup(TSearchField::sfName, AText); });

    LoadAnimal(AAnimalID);
}

TfrmEditAnimal::~TfrmEditAnimal()
{
    FAnimalProxy->SetRowFilter({});
    // The lactation source points into the animal.
    FdsLactations->SetData(nullptr);
}

bool TfrmEditAnimal::Execute(qint64 AAnimalID, qint64 AFarmID, bool AShowSearch, TNewAnimalProc ANewAnimalProc)
{
    TfrmEditAnimal form(AAnimalID);
    form.SetSearchVisible(AShowSearch);
    form.SetFarmID(AFarmID);
    if (AAnimalID == 0)
        form.setWindowTitle(QStringLiteral("New Animal"));
    const bool ok = form.exec() == mrOk;
    if (ok && ANewAnimalProc && form.Animal())
        ANewAnimalProc(*form.Animal());
    return ok;
}

void TfrmEditAnimal::SetFarmID(qint64 AValue)
{
    FFarmID = AValue;
    LoadAnimals();
    LoadMPRList();
}

void TfrmEditAnimal::SetAnimal(std::unique_ptr<TAnimalEditForm> AValue)
{
    FdsLactations->SetData(nullptr);
    FAnimal = std::move(AValue);
    // Another record is shown: a lost save of the one before is not this one's.
    FUnanswered.Forget();
    FUnansweredLactations.clear();
}

std::vector<TfrmEditAnimal::TSentLactation> TfrmEditAnimal::SentLactations(const TAnimalEditForm &AAnimal)
{
    std::vector<TSentLactation> sent;
    for (const auto &lactation : AAnimal.LactationList)
        if (lactation && !lactation->ID.HasValue())
            sent.push_back({lactation.get(), lactation->LactNo, lactation->CalvingDate, lactation->DryOffDate, lactation->Calves});
    return sent;
}

bool TfrmEditAnimal::FindUnansweredLactations()
{
    const qint64 id = FAnimal->ID.Value();
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/farms/animals/editform"))
        ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("ANIMALID"), QString::number(id)); })
        ->Get(result);
    std::unique_ptr<TAnimalEditForm> stored = result && result->GetSuccessful() ? ReadRecord<TAnimalEditForm>(*result) : nullptr;
    DropRecordOfAnother(stored, id, [](const TAnimalEditForm &AAnimal) { return AAnimal.ID; });
    if (!stored) {
        // What is stored cannot be told: the user decides.
        if (ShowMessageDialog(Translate(QStringLiteral("Animal")),
                              Translate(QStringLiteral("The server did not answer the last save in time; the new "
                                                       "lactations may have been stored already. Save them again?")),
                              mtWarning, {mdbYes, mdbNo}, mdbNo, false, 460, true)
            != mrYes)
            return false;
        FUnansweredLactations.clear();
        return true;
    }
    // Stored lactations the dialog does not know: those the lost save made.
    QSet<qint64> known(FAnimal->LactationsToDelete.begin(), FAnimal->LactationsToDelete.end());
    for (const auto &lactation : FAnimal->LactationList)
        if (lactation && lactation->ID.HasValue())
            known.insert(lactation->ID.Value());
    for (const TSentLactation &sent : FUnansweredLactations) {
        const auto row = std::find_if(FAnimal->LactationList.begin(), FAnimal->LactationList.end(),
                                      [&sent](const auto &ALactation) { return ALactation.get() == sent.Row; });
        if (row == FAnimal->LactationList.end() || (*row)->ID.HasValue())
            continue;
        for (const auto &made : stored->LactationList) {
            if (!made || !made->ID.HasValue() || known.contains(made->ID.Value()))
                continue;
            if (made->LactNo == sent.LactNo && made->CalvingDate == sent.CalvingDate && made->DryOffDate == sent.DryOffDate
                && made->Calves == sent.Calves) {
                (*row)->ID = made->ID;
                known.insert(made->ID.Value());
                break;
            }
        }
    }
    FUnansweredLactations.clear();
    return true;
}

int TfrmEditAnimal::SearchColumn(TSearchField AField) const
{
    switch (AField) {
    case TSearchField::sfNumber: return FdsAnimals->ColumnOfItemCode(TAnimalDatasource::icNumber);
    case TSearchField::sfEartag: return FdsAnimals->ColumnOfItemCode(TAnimalDatasource::icEartag);
    case TSearchField::sfName: return FdsAnimals->ColumnOfItemCode(TAnimalDatasource::icName);
    default: return -1;
    }
}

TfrmEditAnimal::TSearchField TfrmEditAnimal::FieldOf(QObject *AEditor) const
{
    if (AEditor == ui->edtNumber)
        return TSearchField::sfNumber;
    if (AEditor == ui->edtEartag)
        return TSearchField::sfEartag;
    if (AEditor == ui->edtName)
        return TSearchField::sfName;
    return TSearchField::sfNone;
}

bool TfrmEditAnimal::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == pnlAnimals) {
        if (AEvent->type() == QEvent::Leave && !ui->edtNumber->hasFocus() && !ui->edtEartag->hasFocus() && !ui->edtName->hasFocus())
            HidePopup();
        return TfrmBaseEdit::eventFilter(AWatched, AEvent);
    }
    const TSearchField field = FieldOf(AWatched);
    if (AEvent->type() == QEvent::FocusIn) {
        if (field == TSearchField::sfNone)
            HidePopup();
        else
            ShowPopup(field, static_cast<QWidget *>(AWatched));
    } else if (AEvent->type() == QEvent::KeyPress && field != TSearchField::sfNone && FSearchVisible && pnlAnimals->isVisible()) {
        switch (static_cast<QKeyEvent *>(AEvent)->key()) {
        case Qt::Key_Up:
            MovePopupFocus(-1);
            return true;
        case Qt::Key_Down:
            MovePopupFocus(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (grdtvAnimals->currentIndex().isValid()) {
                PickFocusedAnimal();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return TfrmBaseEdit::eventFilter(AWatched, AEvent);
}

void TfrmEditAnimal::ShowPopup(TSearchField AField, QWidget *AEditor)
{
    FSearchFilter->Clear();
    FAnimalProxy->RefilterRows();
    if (!FSearchVisible)
        return;
    FAnimalProxy->sort(SearchColumn(AField), Qt::DescendingOrder);
    grdtvAnimals->setCurrentIndex({});
    const QPoint below = AEditor->mapTo(this, QPoint(0, AEditor->height()));
    const int width = std::min(PopupWidth, this->width() - below.x());
    const int height = std::min(PopupHeight, this->height() - below.y());
    pnlAnimals->setGeometry(below.x(), below.y(), std::max(width, 100), std::max(height, 60));
    pnlAnimals->raise();
    pnlAnimals->show();
}

void TfrmEditAnimal::HidePopup()
{
    pnlAnimals->hide();
}

void TfrmEditAnimal::FilterPopup(TSearchField AField, const QString &AText)
{
    FSearchFilter->Set(FdsAnimals->Column(SearchColumn(AField)).ItemCode, AText);
    FAnimalProxy->RefilterRows();
}

void TfrmEditAnimal::MovePopupFocus(int ADelta)
{
    const int rows = FAnimalProxy->rowCount();
    if (rows == 0)
        return;
    const QModelIndex current = grdtvAnimals->currentIndex();
    const int row = current.isValid() ? std::clamp(current.row() + ADelta, 0, rows - 1) : (ADelta > 0 ? 0 : rows - 1);
    const QModelIndex target = FAnimalProxy->index(row, std::max(current.column(), 0));
    grdtvAnimals->setCurrentIndex(target);
    grdtvAnimals->scrollTo(target);
}

qint64 TfrmEditAnimal::PopupFocusedID() const
{
    const TAnimal *animal = FdsAnimals->Item(grdtvAnimals->FocusedSourceRow());
    return animal && animal->ID.HasValue() ? animal->ID.Value() : 0;
}

void TfrmEditAnimal::PickFocusedAnimal()
{
    const qint64 id = PopupFocusedID();
    HidePopup();
    if (id > 0)
        PickAnimal(id);
}

void TfrmEditAnimal::PickAnimal(qint64 AAnimalID)
{
    LoadAnimal(AAnimalID);
    // The session dates belong to the picked animal now.
    LoadMPRList();
}

void TfrmEditAnimal::LoadAnimal(qint64 AAnimalID)
{
    HidePopup();
    std::unique_ptr<TAnimalEditForm> loaded;
    QString unreadable;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/farms/animals/editform"))
        ->SetQueryParams([AAnimalID](const IQueryParams &AParams) { AParams->Add(QStringLiteral("ANIMALID"), QString::number(AAnimalID)); })
        ->Get([&](const std::shared_ptr<IRestResult> &AResult) { loaded = LoadedRecord<TAnimalEditForm>(*AResult, unreadable); });
    // Another animal's record shown here would be saved as that animal.
    if (AAnimalID > 0)
        DropRecordOfAnother(loaded, AAnimalID, [](const TAnimalEditForm &AAnimal) { return AAnimal.ID; }, &unreadable);
    if (!loaded) {
        ShowLoadFailure(unreadable);
        // Nothing to save into until an animal is loaded.
        btnSave->setEnabled(FAnimal != nullptr && !FSaving);
        return;
    }
    SetAnimal(std::move(loaded));
    FillEditors();
    btnSave->setEnabled(!FSaving);
}

void TfrmEditAnimal::FillEditors()
{
    TAnimalEditForm &animal = *FAnimal;
    const bool stored = animal.ID.HasValue() && animal.ID.Value() > 0;
    ui->edtNumber->setText(animal.Number.HasValue() ? QString::number(animal.Number.Value()) : QString());
    TEditorValueUtility::SetEditorValue(ui->sedtPreviousNumber, animal.Prev_number);
    ui->sedtPreviousNumber->setEnabled(!animal.ID.HasValue());
    ui->edtCountry->setText(Part(animal.Country));
    ui->edtEartag->setText(Part(animal.Eartag));
    ui->edtROEartag->setText(Part(animal.Country) + QLatin1Char(' ') + Part(animal.Eartag));
    ui->edtName->setText(Part(animal.Name));
    TEditorValueUtility::SetEditorValue(ui->dedtBirthDate, animal.Birthdate);
    TEditorValueUtility::SetEditorValue(ui->sedtLactationNumber, animal.LactNo);
    TEditorValueUtility::SetEditorValue(ui->dedtLatestCalving, animal.LastCalvingDate);
    ui->edtHairColor->setText(Part(animal.Haircolor));
    ui->edtBirthFarmUBN->setText(Part(animal.BirthFarmUBN));
    TEditorValueUtility::SetEditorValue(ui->sedtDamNumber, animal.Damnumber);
    ui->edtDamCountry->setText(Part(animal.DamCountry));
    ui->edtDamEartag->setText(Part(animal.DamEartag));
    ui->edtRODamEartag->setText(Part(animal.DamCountry) + QLatin1Char(' ') + Part(animal.DamEartag));
    TEditorValueUtility::SetEditorValue(ui->sedtGroupNumber, animal.GroupNr);
    TEditorValueUtility::SetEditorValue(ui->dedtCullingDate, animal.CullingDate);

    if (!animal.AnimalSourceCodes.empty()) {
        ui->lblCreatedByVal->setText(TKRDCodeListUtility::FindDescription(
            animal.AnimalSourceCodes, animal.CreateSourceID.HasValue() ? animal.CreateSourceID.Value() : 0, clfDescription1));
        ui->lblUpdatedByVal->setText(TKRDCodeListUtility::FindDescription(
            animal.AnimalSourceCodes, animal.UpdateSourceID.HasValue() ? animal.UpdateSourceID.Value() : 0, clfDescription1));
    }
    TKRDCodeListUtility::Fill(animal.MCStatusProdCodes, ui->cbAnimalStatus, false, clfDescription1, {}, true);
    SelectComboItem(ui->cbAnimalStatus, animal.Status, false);
    if (!animal.Breedlist.empty()) {
        ui->cbBreed->clear();
        for (const auto &breed : animal.Breedlist)
            ui->cbBreed->AddItem(Part(breed->Description), breed->BreedID.HasValue() ? breed->BreedID.Value() : 0);
    }
    ui->cbBreed->SetItemIndex(-1);
    if (animal.Breed.HasValue()) {
        int index = ui->cbBreed->IndexOfObject(animal.Breed.Value());
        // A breed the list does not know still shows, under the animal's breed name.
        if (index < 0) {
            ui->cbBreed->AddItem(Part(animal.BreedName), animal.Breed.Value());
            index = ui->cbBreed->count() - 1;
        }
        ui->cbBreed->SetItemIndex(index);
    }

    if (stored) {
        ui->lblCreated->setText(ShortDate(animal.Created));
        ui->lblModified->setText(ShortDate(animal.Updated));
        ui->dedtBirthDate->setEnabled(!animal.Birthdate.HasValue());
        ui->edtHairColor->setEnabled(false);
        ui->edtBirthFarmUBN->setEnabled(false);
    } else {
        ui->lblCreated->setText(DateToStr(DateFromQt(ClientToday())));
        ui->lblModified->clear();
        ui->dedtBirthDate->setEnabled(true);
        ui->edtHairColor->setEnabled(true);
        ui->edtBirthFarmUBN->setEnabled(true);
    }
    ui->edtROEartag->setVisible(stored);
    ui->edtRODamEartag->setVisible(stored);
    for (QWidget *editor : {static_cast<QWidget *>(ui->edtCountry), static_cast<QWidget *>(ui->edtEartag),
                            static_cast<QWidget *>(ui->edtDamCountry), static_cast<QWidget *>(ui->edtDamEartag)})
        editor->setVisible(!stored);
    ui->lblModifiedCaption->setVisible(animal.Created.HasValue());
    ui->lblModified->setVisible(animal.Created.HasValue());
    FdsLactations->SetData(FAnimal.get());
}

void TfrmEditAnimal::LoadAnimals()
{
    IList<TAnimal> list;
    QString failure;
    const qint64 farm = FFarmID;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/farms/animals"))
        ->SetQueryParams([farm](const IQueryParams &AParams) { AParams->Add(QStringLiteral("FARMID"), QString::number(farm)); })
        ->Get([&](const std::shared_ptr<IRestResult> &AResult) { list = LoadedList<TAnimal>(*AResult, failure); });
    // An animal of another farm picked here would be saved onto this farm.
    DropListOfAnother(list, farm, [](const TAnimal &AAnimal) { return AAnimal.FARMID; }, &failure);
    // A list that failed to load shows empty, never the list of before.
    FdsAnimals->SetAnimalList(list);
    ShowLoadFailure(failure);
}

void TfrmEditAnimal::ShowLoadFailure(const QString &AFailure)
{
    if (!AFailure.isEmpty())
        ShowMessageDialog(Translate(QStringLiteral("Animal")), Translate(QStringLiteral("Error: ")) + AFailure, mtError,
                          {mdbOK}, mdbOK, false, 460, true);
}

void TfrmEditAnimal::LoadMPRList()
{
    const qint64 animal = FAnimal && FAnimal->ID.HasValue() ? FAnimal->ID.Value() : 0;
    const qint64 farm = FFarmID;
    IList<TMPRBasic> list;
    QString failure;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mprlist/animal"))
        ->SetQueryParams([animal, farm](const IQueryParams &AParams) {
            AParams->Add(QStringLiteral("ANIMALID"), QString::number(animal));
            AParams->Add(QStringLiteral("FARMID"), QString::number(farm));
        })
        ->Get([&](const std::shared_ptr<IRestResult> &AResult) { list = LoadedList<TMPRBasic>(*AResult, failure); });
    DropListOfAnother(list, farm, [](const TMPRBasic &ASession) { return ASession.FarmID; }, &failure);
    FdsMilkTests->SetList(list);
    ShowLoadFailure(failure);
}

void TfrmEditAnimal::LoadReproductions()
{
    if (!FAnimal || !FAnimal->ID.HasValue())
        return;
    const qint64 id = FAnimal->ID.Value();
    FdsReproductions->SetList(nullptr);
    FReproductions.reset();
    QString failure;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/farms/animals/reproductions"))
        ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("ANIMALID"), QString::number(id)); })
        ->Get([this, &failure](const std::shared_ptr<IRestResult> &AResult) {
            // No content: the animal has no reproductions.
            if (AResult->GetHTTPStatus() != 204)
                FReproductions = LoadedRecord<TAnimalReproductionForm>(*AResult, failure);
        });
    if (!FReproductions) {
        ShowLoadFailure(failure);
        return;
    }
    auto list = std::make_shared<TObjectList<TAnimalReproduction>>();
    for (auto &reproduction : FReproductions->Reproductions)
        list->push_back(std::move(reproduction));
    FReproductions->Reproductions.clear();
    // Another animal's reproductions are not shown as this one's.
    DropListOfAnother(list, id, [](const TAnimalReproduction &AReproduction) { return AReproduction.AnimalID; }, &failure);
    ShowLoadFailure(failure);
    FdsReproductions->SetList(list);
}

void TfrmEditAnimal::CopyEditorsToAnimal()
{
    TAnimalEditForm &animal = *FAnimal;
    animal.FARMID = FFarmID;
    const QString number = ui->edtNumber->text().trimmed();
    if (number.isEmpty()) {
        animal.Number.Clear();
    } else {
        bool ok = false;
        const qint32 value = number.toInt(&ok);
        animal.Number = ok ? value : 1;
    }
    animal.Prev_number = TEditorValueUtility::GetEditorValue<NullableInteger>(ui->sedtPreviousNumber);
    const bool stored = animal.ID.HasValue() && animal.ID.Value() > 0;
    if (!stored) {
        animal.Country = TEditorValueUtility::GetEditorValue<NullableString>(ui->edtCountry);
        animal.Eartag = TEditorValueUtility::GetEditorValue<NullableString>(ui->edtEartag);
        animal.DamCountry = TEditorValueUtility::GetEditorValue<NullableString>(ui->edtDamCountry);
        animal.DamEartag = TEditorValueUtility::GetEditorValue<NullableString>(ui->edtDamEartag);
    }
    animal.Name = TEditorValueUtility::GetEditorValue<NullableString>(ui->edtName);
    animal.Birthdate = TEditorValueUtility::GetEditorValue<NullableDate>(ui->dedtBirthDate);
    animal.LactNo = TEditorValueUtility::GetEditorValue<NullableInteger>(ui->sedtLactationNumber);
    animal.LastCalvingDate = TEditorValueUtility::GetEditorValue<NullableDate>(ui->dedtLatestCalving);
    animal.Haircolor = TEditorValueUtility::GetEditorValue<NullableString>(ui->edtHairColor);
    const int breed = ui->cbBreed->ItemIndex();
    if (breed >= 0)
        animal.Breed = qint32(ui->cbBreed->ItemObject(breed));
    else
        animal.Breed.Clear();
    animal.BirthFarmUBN = TEditorValueUtility::GetEditorValue<NullableString>(ui->edtBirthFarmUBN);
    animal.Damnumber = TEditorValueUtility::GetEditorValue<NullableInteger>(ui->sedtDamNumber);
    animal.GroupNr = TEditorValueUtility::GetEditorValue<NullableInteger>(ui->sedtGroupNumber);
    animal.CullingDate = TEditorValueUtility::GetEditorValue<NullableDate>(ui->dedtCullingDate);
    const int status = ui->cbAnimalStatus->ItemIndex();
    if (status >= 0)
        animal.Status = qint32(ui->cbAnimalStatus->ItemObject(status));
    else
        animal.Status.Clear();
}

void TfrmEditAnimal::SetSaveRunning(bool ARunning)
{
    FSaving = ARunning;
    SetSaveInFlight(this, ARunning);
    btnSave->setEnabled(!ARunning && FAnimal != nullptr);
}

void TfrmEditAnimal::Save()
{
    if (!FAnimal || FSaving)
        return;
    // A new animal whose last save got no answer may be stored already: saved as new again,
    // it would be stored twice; an animal of that ear tag that existed before is never taken
    // for it.
    if (FAnimal->ID.GetValueOrDefault(0) <= 0) {
        const QString farm = QString::number(FFarmID);
        const qint64 stored = FUnanswered.BeforeCreate(
            QStringList{farm, ui->edtCountry->text().trimmed(), ui->edtEartag->text().trimmed()},
            {QStringLiteral("/farms/animals"),
             [](const TAnimal &AAnimal, const QStringList &AKey) {
                 return AAnimal.Country.GetValueOrDefault().trimmed() == AKey[1]
                     && AAnimal.Eartag.GetValueOrDefault().trimmed() == AKey[2];
             },
             [](const TAnimal &AAnimal) { return AAnimal.ID.GetValueOrDefault(0); },
             [farm](const IQueryParams &AParams) { AParams->Add(QStringLiteral("FARMID"), farm); }});
        if (stored < 0)
            return;
        if (stored > 0)
            FAnimal->ID = stored;
    }
    // Lactations without an id that a save without an answer sent may be stored already.
    if (!FUnansweredLactations.empty() && FAnimal->ID.GetValueOrDefault(0) > 0 && !FindUnansweredLactations())
        return;
    const bool isNew = FAnimal->ID.GetValueOrDefault(0) <= 0;
    CopyEditorsToAnimal();
    TKRDRestValidate<TAnimalEditForm> envelope;
    envelope.Data = std::make_unique<TAnimalEditForm>();
    envelope.Data->Assign(*FAnimal);
    envelope.Data->SetSourceID(3);
    if (!envelope.Data->OwnerFARMID.HasValue() || envelope.Data->OwnerFARMID.Value() == 0)
        envelope.Data->OwnerFARMID = FFarmID;
    // A new animal's answer may name none of the farm's animals there were before.
    const QSet<qint64> known = isNew ? FUnanswered.KnownBefore() : QSet<qint64>();
    const qint64 savedID = FAnimal->ID.GetValueOrDefault(0);
    // One post at a time: a second click must not create the animal twice.
    SetSaveRunning(true);
    QPointer<TfrmEditAnimal> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/farms/animals/editform"))
        ->SetContentJson(Serialize::ToJson(&envelope))
        ->SetContentType(QStringLiteral("application/json"))
        ->PostASync([self, isNew, known, savedID, lactations = SentLactations(*FAnimal), country = envelope.Data->Country.GetValueOrDefault().trimmed(),
                     eartag = envelope.Data->Eartag.GetValueOrDefault().trimmed(), number = envelope.Data->Number,
                     name = envelope.Data->Name.GetValueOrDefault().trimmed()](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            self->SetSaveRunning(false);
            if (isNew)
                self->FUnanswered.Note(AResult.get(), [=](const TAnimal &AStored) {
                    return AStored.Country.GetValueOrDefault().trimmed() == country
                        && AStored.Eartag.GetValueOrDefault().trimmed() == eartag && AStored.Number == number
                        && AStored.Name.GetValueOrDefault().trimmed() == name;
                });
            self->FUnansweredLactations = AnswerNeverCame(*AResult) ? lactations : std::vector<TSentLactation>();
            const auto error = [&self](const QString &AText) {
                ShowMessageDialog(self->Translate(QStringLiteral("Animal")), self->Translate(QStringLiteral("Error: ")) + AText,
                                  mtError, {mdbOK}, mdbOK, false, 460, true);
            };
            if (!AResult->GetSuccessful()) {
                if (!ReportedByMainWindow(AResult->GetHTTPStatus())) {
                    AResult->SetErrorHandled(true);
                    error(FailureText(*AResult));
                }
                return;
            }
            const std::unique_ptr<TKRDRestValidate<TAnimalEditForm>> answer =
                ReadRecord<TKRDRestValidate<TAnimalEditForm>>(*AResult);
            if (!answer) {
                error(FailureText(*AResult));
                return;
            }
            if (answer->Kind != vrkOK) {
                error(answer->Message);
                return;
            }
            if (QString another; answer->Data && SaveAnsweredForAnother(answer->Data->ID.GetValueOrDefault(0), savedID, known, another)) {
                error(another);
                return;
            }
            ShowMessageDialog(self->Translate(QStringLiteral("Animal")),
                              self->Translate(QStringLiteral("Animal data saved")) + QLatin1Char('\n') + answer->Message,
                              mtInformation, {mdbOK}, mdbOK, false, 460, true);
            if (!self)
                return;
            if (answer->Data && answer->Data->ID.HasValue() && answer->Data->ID.Value() > 0)
                self->FAnimal->ID = answer->Data->ID.Value();
            self->done(mrOk);
        });
}

void RegisterEditAnimalDialog()
{
    DialogLaunchers().EditAnimal = &TfrmEditAnimal::Execute;
}
