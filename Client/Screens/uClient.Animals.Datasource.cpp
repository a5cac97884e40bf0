/*
 * Turns animals and lactations into grid cells and writes edited cells back into the objects.
 * Reading goes by item code: a switch picks the member, and dates become date variants that a
 * column's Format turns into text only for display. The search filter reads rows through the same
 * value function as the grid, so both agree on what a cell holds. Lactation edits pass from the
 * delegate's editors as typed variants to the lactation source, which changes the form's own list
 * in place. That form is shared, not owned, and until one is set the lactation source has no rows.
 */
#include "uClient.Animals.Datasource.h"

#include "cxtvnDateEdit.h"
#include "cxtvnEditors.h"
#include "Shared.TranslationManager.h"
#include "uClient.Clock.h"
#include "uKRD.Global.h"
#include "uSOClasses.h"

#include <QLineEdit>

#include <exception>

namespace {

// Null and empty text become the same here, so a caller can compare or show the result without
// testing for null first.
QString TextOf(const QXNullable<QString> &AValue)
{
    return AValue.HasValue() ? AValue.Value() : QString();
}

// Gives Null unless both parts are present. AJoinUnknown decides what a failed format yields: with
// it, country "XX" and ear tag "123" give "XX123"; without it the result is an empty text.
Variant LifeNumber(const QXNullable<QString> &ACountry, const QXNullable<QString> &AEartag, bool AJoinUnknown)
{
    if (!ACountry.HasValue() || !AEartag.HasValue())
        return Variant::Null();
    QString text = FormatLifeNumber(ACountry.Value(), AEartag.Value(), true);
    // An unknown country has no format: show the two parts as they are.
    if (text.isEmpty() && AJoinUnknown)
        text = ACountry.Value() + AEartag.Value();
    return Variant(text);
}

} // namespace

// The day number is wrapped in a TDateTime so that the variant has the type Date. Columns sort on
// this value; sorting the "dd-MM-yy" text instead would put 02-01-24 after 01-12-24.
Variant GridDate(const QXNullable<TDate> &AValue)
{
    return AValue.HasValue() ? Variant(TDateTime(AValue.Value().Value)) : Variant::Null();
}

QString GridDateText(const Variant &AValue, const QString &AFormat)
{
    if (AValue.IsEmptyOrNull())
        return QString();
    // A variant of another type is taken as a plain day number, so a date that arrives as a double
    // is formatted the same way.
    const double day = AValue.Type() == TVarType::Date ? AValue.Date().Value : AValue.ToDouble();
    return krd::DayNumberDate(day).toString(AFormat);
}

TAnimalDatasource::TAnimalDatasource(QObject *AParent) : TtvnListGridModel<TAnimal>(&TAnimalDatasource::AnimalValue, AParent)
{
    SetColumns(StandardColumns());
}

// Static, because it serves both as the value function handed to the base model in the constructor
// and as the search filter's way to read an animal without going through a model index.
Variant TAnimalDatasource::AnimalValue(const TAnimal &AAnimal, int AItemCode)
{
    switch (AItemCode) {
    case icID: return AAnimal.ID;
    case icNumber:
        // This column mixes numbers and texts: animal 12 gives a number, an animal without one
        // gives its ear number as text, and one with neither gives an empty text rather than Null.
        if (AAnimal.Number.HasValue())
            return AAnimal.Number;
        return Variant(TextOf(AAnimal.EarNumber));
    case icPrevNumber: return AAnimal.Prev_number;
    case icCountry: return AAnimal.Country;
    case icEartag: return AAnimal.Eartag;
    case icName: return AAnimal.Name;
    case icBirthdate: return GridDate(AAnimal.Birthdate);
    case icLactNo: return AAnimal.LactNo;
    case icLastCalvingDate: return GridDate(AAnimal.LastCalvingDate);
    case icHaircolor: return AAnimal.Haircolor;
    case icBreed: return AAnimal.Breed;
    case icBirthFarmUBN: return AAnimal.BirthFarmUBN;
    case icDamnumber: return AAnimal.Damnumber;
    case icDamCountry: return AAnimal.DamCountry;
    case icDamEartag: return AAnimal.DamEartag;
    case icGroupNr: return AAnimal.GroupNr;
    case icStatus: return AAnimal.Status;
    case icCullingDate: return GridDate(AAnimal.CullingDate);
    case icLifeNumber: return LifeNumber(AAnimal.Country, AAnimal.Eartag, true);
    case icLastInsDate: return GridDate(AAnimal.LastInsDate);
    case icOriginalNumber: return AAnimal.OriginalNumber;
    case icDamLifeNumber: return LifeNumber(AAnimal.DamCountry, AAnimal.DamEartag, false);
    default: return Variant::Null();
    }
}

std::vector<TtvnGridColumn> TAnimalDatasource::StandardColumns()
{
    struct TSpec
    {
        int Code;
        const char *Caption;
        bool Hidden;
        TtvnGridSort Sort;
    };
    // The order of the entries is the order of the columns, and the five visible ones come first.
    // Sort must suit what AnimalValue returns for the code: gsNatural stands with the texts and
    // with icNumber, which can be either text or number.
    static const TSpec specs[] = {
        {icNumber, "Number", false, TtvnGridSort::gsNatural},
        {icPrevNumber, "Prev.No.", false, TtvnGridSort::gsVariant},
        {icLifeNumber, "Eartag", false, TtvnGridSort::gsNatural},
        {icName, "Name", false, TtvnGridSort::gsNatural},
        {icBirthdate, "Birthdate", false, TtvnGridSort::gsVariant},
        {icID, "ID", true, TtvnGridSort::gsVariant},
        {icCountry, "Country", true, TtvnGridSort::gsNatural},
        {icEartag, "Eartag", true, TtvnGridSort::gsNatural},
        {icLactNo, "Lact.No.", true, TtvnGridSort::gsVariant},
        {icLastCalvingDate, "Last Calving", true, TtvnGridSort::gsVariant},
        {icLastInsDate, "Last Insemination", true, TtvnGridSort::gsVariant},
        {icHaircolor, "Haircolor", true, TtvnGridSort::gsNatural},
        {icBreed, "Breed", true, TtvnGridSort::gsVariant},
        {icBirthFarmUBN, "Birth farm UBN", true, TtvnGridSort::gsNatural},
        {icDamnumber, "Dam No.", true, TtvnGridSort::gsVariant},
        {icDamCountry, "Dam country", true, TtvnGridSort::gsNatural},
        {icDamEartag, "Dam eartag", true, TtvnGridSort::gsNatural},
        {icGroupNr, "Group No.", true, TtvnGridSort::gsVariant},
        {icStatus, "Status", true, TtvnGridSort::gsVariant},
        {icCullingDate, "Culling date", true, TtvnGridSort::gsVariant},
        {icOriginalNumber, "Original number", true, TtvnGridSort::gsVariant},
        {icDamLifeNumber, "Dam Eartag", true, TtvnGridSort::gsNatural},
        {icLastUpdate, "Last update", true, TtvnGridSort::gsVariant},
    };
    std::vector<TtvnGridColumn> columns;
    columns.reserve(std::size(specs));
    for (const TSpec &spec : specs) {
        TtvnGridColumn column(spec.Code, QString::fromLatin1(spec.Caption));
        column.Hidden = spec.Hidden;
        column.Sort = spec.Sort;
        // A date column missing from this condition would get no Format of its own. The formatter
        // touches only the shown text; the cell's value stays a date.
        if (spec.Code == icBirthdate || spec.Code == icLastCalvingDate || spec.Code == icCullingDate || spec.Code == icLastInsDate)
            column.Format = [](const Variant &AValue) { return GridDateText(AValue, QStringLiteral("dd-MM-yy")); };
        columns.push_back(column);
    }
    return columns;
}

void TAnimalDatasource::SetAnimalList(IList<TAnimal> AList)
{
    SetList(std::move(AList));
    // The flag describes edits to the current list, so a new list starts without any.
    FAnimalListModified = false;
}

bool TAnimalDatasource::SetValue(int ARow, int AItemCode, const Variant &AValue)
{
    // Refuses a missing row and every code except number and name before a snapshot is taken.
    TAnimal *animal = Item(ARow);
    if (!animal || (AItemCode != icNumber && AItemCode != icName))
        return false;
    // The snapshot has to start before the first assignment and be asked for changes before
    // EndEditing. The list is marked modified only when the animal really differs, so retyping the
    // same name does not mark it.
    TSerializableObjectEditor snapshot(animal);
    snapshot.StartEditing();
    if (AItemCode == icNumber) {
        // Blanks around the number are dropped, so a cell holding only spaces counts as emptied.
        const QString text = AValue.IsEmptyOrNull() ? QString() : AValue.ToString().trimmed();
        if (text.isEmpty()) {
            // An emptied cell is no number (not number 1).
            animal->Number.Clear();
        } else if (animal->Number.HasValue() || text != TextOf(animal->EarNumber)) {
            // A row that showed its ear number and was left as it was keeps no number.
            bool ok = false;
            // With no Number and ear number "0123", leaving "0123" never gets here, while typing
            // "124" stores 124. Text that toInt refuses, such as "12a" or a value beyond 32 bits,
            // stores 1.
            const qint32 number = text.toInt(&ok);
            animal->Number = ok ? number : 1;
        }
    } else {
        if (AValue.IsEmptyOrNull())
            animal->Name.Clear();
        else
            animal->Name = AValue.ToString();
    }
    // The flag is only ever raised here; an edit without effect must not hide an earlier one that
    // still has to be posted.
    if (snapshot.IsModified())
        FAnimalListModified = true;
    snapshot.EndEditing();
    return true;
}

// Only stores the criteria. Rows are not tested again until Accepts is called, so whoever owns the
// view has to trigger the filtering.
void TAnimalSearchFilter::Set(int AItemCode, const QString &AText)
{
    FItemCode = AItemCode;
    FText = AText;
}

bool TAnimalSearchFilter::Accepts(int ARow) const
{
    if (FText.isEmpty())
        return true;
    const TAnimal *animal = FSource.Item(ARow);
    if (!animal)
        return false;
    // Text members are compared as they are, without a Variant in between.
    const QXNullable<QString> *text = FItemCode == TAnimalDatasource::icName     ? &animal->Name
                                      : FItemCode == TAnimalDatasource::icEartag ? &animal->Eartag
                                                                                 : nullptr;
    // A null name or ear tag matches no search text.
    if (text)
        return text->HasValue() && text->Value().startsWith(FText, Qt::CaseInsensitive);
    // Other codes compare the value the grid holds, so searching the number column for "12" also
    // finds an animal without a number whose ear number is "1234". Dates are compared by the
    // variant's own text, not by the column's Format.
    return TAnimalDatasource::AnimalValue(*animal, FItemCode).ToString().startsWith(FText, Qt::CaseInsensitive);
}

QWidget *TAnimalNumberDelegate::createEditor(QWidget *AParent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(AParent);
    // Eight digits reach at most 99999999, which fits the 32-bit number that SetValue parses.
    TcxNumberValidator::Install(editor, 8);
    return editor;
}

// ------------------------------------------------------------------------------------------

namespace {

// Asks the index's own model for the code instead of relying on the column position, so the
// delegate does not depend on the column order. The index must be valid.
int ItemCodeOf(const QModelIndex &AIndex)
{
    return AIndex.model()->headerData(AIndex.column(), Qt::Horizontal, TtvnGridModel::ItemCodeRole).toInt();
}

} // namespace

QWidget *TLactationDelegate::createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    switch (ItemCodeOf(AIndex)) {
    case TdsLactations::icLactNo:
    case TdsLactations::icCalves: {
        auto *editor = new TcxSpinEdit(AParent);
        const bool number = ItemCodeOf(AIndex) == TdsLactations::icLactNo;
        // Lactation numbers start at 1, but zero calves is a valid entry.
        editor->Properties()->MinValue = number ? 1 : 0;
        editor->Properties()->MaxValue = number ? 40 : 10;
        editor->setFrame(false);
        return editor;
    }
    case TdsLactations::icCalvingDate:
    case TdsLactations::icDryOffDate: {
        auto *editor = new TcxtvnDateEdit(AParent);
        editor->setFrame(false);
        return editor;
    }
    default:
        return QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
    }
}

void TLactationDelegate::setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const
{
    // Reads the typed value rather than the display text, so a date never has to be parsed back
    // from its "dd-MM-yyyy" form.
    const Variant value = AIndex.data(TtvnGridModel::ValueRole).value<Variant>();
    if (auto *spin = qobject_cast<TcxSpinEdit *>(AEditor)) {
        // A null value leaves the spin empty, which keeps "not filled in" distinct from 0 calves.
        if (value.IsEmptyOrNull())
            spin->Clear();
        else
            spin->SetValue(qint64(value.ToDouble()));
        // The first key typed replaces the value, as in a text cell.
        spin->selectAll();
    } else if (auto *date = qobject_cast<TcxtvnDateEdit *>(AEditor)) {
        date->SetEditValue(value);
    } else {
        QStyledItemDelegate::setEditorData(AEditor, AIndex);
    }
}

void TLactationDelegate::setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const
{
    Variant value;
    if (auto *spin = qobject_cast<TcxSpinEdit *>(AEditor)) {
        // Typed text must be posted before Value is read, or the last keystrokes could be missed.
        // The date branch does the same with ValidateEdit.
        spin->PostEditValue();
        // A text it could not take stays in the editor: writing the former value back would
        // replace it there.
        if (!RefusedInput(spin).isEmpty())
            return;
        const Variant posted = spin->Value();
        // An emptied spin is passed on as Null, not as 0 or the minimum.
        value = posted.IsEmptyOrNull() ? Variant::Null() : Variant(qint32(posted.ToDouble()));
    } else if (auto *date = qobject_cast<TcxtvnDateEdit *>(AEditor)) {
        date->ValidateEdit();
        if (!RefusedInput(date).isEmpty())
            return;
        value = date->EditValue();
    } else {
        QStyledItemDelegate::setModelData(AEditor, AModel, AIndex);
        // The standard editor has already written its own value, so the typed write below must not
        // follow.
        return;
    }
    AModel->setData(AIndex, QVariant::fromValue(value), TtvnGridModel::ValueRole);
}

// ------------------------------------------------------------------------------------------

TdsLactations::TdsLactations(QObject *AParent) : TtvnGridModel(AParent)
{
    TtvnGridColumn lactNo(icLactNo, TranslateText(QStringLiteral("Lact. no.")));
    TtvnGridColumn calving(icCalvingDate, TranslateText(QStringLiteral("Calvingdate")));
    TtvnGridColumn dryOff(icDryOffDate, TranslateText(QStringLiteral("Dryoff date")));
    TtvnGridColumn calves(icCalves, TranslateText(QStringLiteral("Calves")));
    // Runs over pointers so that the columns themselves change, and before SetColumns, which is
    // given copies of them.
    for (TtvnGridColumn *column : {&lactNo, &calving, &dryOff, &calves})
        column->Editable = true;
    for (TtvnGridColumn *column : {&calving, &dryOff})
        column->Format = [](const Variant &AValue) { return GridDateText(AValue, QStringLiteral("dd-MM-yyyy")); };
    SetColumns({lactNo, calving, dryOff, calves});
}

void TdsLactations::SetData(TAnimalEditForm *AData)
{
    // Every row may differ under another form, so the swap is a full reset and views drop their
    // old indexes. The form must outlive its use here; setting nullptr detaches it.
    beginResetModel();
    FData = AData;
    endResetModel();
}

// The returned pointer belongs to the form's list and is valid only until that row is deleted.
// Negative rows are refused before the cast to size_t would turn them into huge ones.
TAnimalLactation *TdsLactations::Item(int ARow) const
{
    if (!FData || ARow < 0 || size_t(ARow) >= FData->LactationList.size())
        return nullptr;
    return FData->LactationList[size_t(ARow)].get();
}

int TdsLactations::RowCount() const
{
    return FData ? int(FData->LactationList.size()) : 0;
}

int TdsLactations::Append()
{
    if (!FData)
        return 0;
    // The list need not be in order, so all of it is searched, with a missing number counting as
    // 0: rows 1, 3, 2 give 4 for the new one.
    const TAnimalLactation *highest = nullptr;
    for (const auto &lactation : FData->LactationList) {
        const qint32 number = lactation->LactNo.HasValue() ? lactation->LactNo.Value() : 0;
        if (!highest || number > (highest->LactNo.HasValue() ? highest->LactNo.Value() : 0))
            highest = lactation.get();
    }
    auto lactation = std::make_unique<TAnimalLactation>();
    lactation->CalvingDate = DateFromQt(ClientToday());
    lactation->Calves = 1;
    lactation->LactNo = highest ? (highest->LactNo.HasValue() ? highest->LactNo.Value() : 0) + 1 : 1;
    // The row goes at the end, and its index is taken before the list grows because
    // beginInsertRows must announce it first.
    const int row = RowCount();
    beginInsertRows({}, row, row);
    FData->LactationList.push_back(std::move(lactation));
    endInsertRows();
    // The new row is therefore the result minus one; 0 means that no form is set.
    return RowCount();
}

bool TdsLactations::Delete(int ARow)
{
    const TAnimalLactation *lactation = Item(ARow);
    if (!lactation)
        return false;
    // The id must be noted before the erase destroys the lactation. A row appended and removed
    // again before it was stored has no id and leaves nothing to delete.
    if (lactation->ID.HasValue())
        FData->LactationsToDelete.push_back(lactation->ID.Value());
    beginRemoveRows({}, ARow, ARow);
    FData->LactationList.erase(FData->LactationList.begin() + ARow);
    endRemoveRows();
    return true;
}

Variant TdsLactations::GetValue(int ARow, int AItemCode) const
{
    const TAnimalLactation *lactation = Item(ARow);
    if (!lactation)
        return Variant::Null();
    switch (AItemCode) {
    case icLactNo: return lactation->LactNo;
    case icCalvingDate: return GridDate(lactation->CalvingDate);
    case icDryOffDate: return GridDate(lactation->DryOffDate);
    case icCalves: return lactation->Calves;
    default: return Variant::Null();
    }
}

bool TdsLactations::SetValue(int ARow, int AItemCode, const Variant &AValue)
{
    TAnimalLactation *lactation = Item(ARow);
    if (!lactation)
        return false;
    // A value that is no number or date leaves the lactation as it was.
    try {
        // Each conversion finishes before its assignment, so when it throws the member keeps its
        // old value and the caller gets false. The limits 1..40 and 0..10 are set by the editors;
        // here only the type counts.
        switch (AItemCode) {
        case icLactNo: lactation->LactNo = QXNullable<qint32>(AValue); return true;
        case icCalvingDate: lactation->CalvingDate = QXNullable<TDate>(AValue); return true;
        case icDryOffDate: lactation->DryOffDate = QXNullable<TDate>(AValue); return true;
        case icCalves: lactation->Calves = QXNullable<qint32>(AValue); return true;
        default: return false;
        }
    } catch (const std::exception &) {
        return false;
    }
}
