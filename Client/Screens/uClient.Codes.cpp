/*
 * Turns a code list into items for combo boxes, check combo boxes and grid columns, then finds,
 * selects and collects combo items by key. The Fill overloads run through two shared loops:
 * AddComboRows skips a rejected row, while FillItems still adds its item but gives it no key.
 * Items may refer to rows by plain pointer or address, so the code list must outlive them. The
 * AIsCode passed to the select and check functions must match how the items were filled: true
 * needs items that hold rows.
 */
#include "uClient.Codes.h"

#include <algorithm>

template <>
qint64 TBaseUtility<TSOQXCode>::GetId(const TSOQXCode &AItem)
{
    return AItem.code;
}

namespace {

// Repaints once when the bracket closes, however the fill ends.
class TPaintBracket
{
public:
    // The former state is saved instead of assumed to be on, so a bracket on a widget whose
    // updates are already off does not switch painting on too early.
    explicit TPaintBracket(QWidget *AWidget) : FWidget(AWidget), FWasEnabled(AWidget->updatesEnabled())
    {
        FWidget->setUpdatesEnabled(false);
    }
    ~TPaintBracket() { FWidget->setUpdatesEnabled(FWasEnabled); }
    TPaintBracket(const TPaintBracket &) = delete;
    TPaintBracket &operator=(const TPaintBracket &) = delete;

private:
    QWidget *FWidget;
    bool FWasEnabled;
};

// Pairs BeginUpdate with EndUpdate over a scope, so a filter that throws halfway through a fill
// still ends the update. Copying is barred because a copy would call EndUpdate a second time.
template <class TList>
class TListBracket
{
public:
    explicit TListBracket(TList *AList) : FList(AList) { FList->BeginUpdate(); }
    ~TListBracket() { FList->EndUpdate(); }
    TListBracket(const TListBracket &) = delete;
    TListBracket &operator=(const TListBracket &) = delete;

private:
    TList *FList;
};

// The test for an empty filter has to come first: calling an empty std::function throws.
bool Accepted(const TCodeFilter &AFilterProc, const TSOQXCode &ARow)
{
    return !AFilterProc || AFilterProc(ARow);
}

// The address serves as an integer key and identifies the row only while the code list keeps that
// object alive.
qint64 Address(const TSOQXCode &ARow)
{
    return qint64(quintptr(&ARow));
}

// AKey stores the key in the item, the one step in which the two grid item types differ (Value or
// Tag). A row with code 3 and text "Cow" is described as "3: Cow".
template <class TItems>
void FillItems(const TCodeList &AArray, TItems *AItems, TCodeListField AField, const TCodeFilter &AFilterProc,
               bool AClearList, const std::function<void(typename TItems::TItemType &, const TSOQXCode &)> &AKey)
{
    if (AClearList)
        AItems->Clear();
    TListBracket<TItems> bracket(AItems);
    for (const std::unique_ptr<TSOQXCode> &row : AArray) {
        if (!row)
            continue;
        auto &item = AItems->Add();
        item.Description = QString::number(row->code) + QStringLiteral(": ")
                           + TKRDCodeListUtility::FieldText(*row, AField);
        // The filter decides only about the key here; by this point the item is already in the
        // list with its description.
        if (Accepted(AFilterProc, *row))
            AKey(item, *row);
    }
}

// A null pointer or an object of another class gives nullptr, so callers test the result before
// they read a code.
const TSOQXCode *RowOf(const TSerializableObject *AObject)
{
    return dynamic_cast<const TSOQXCode *>(AObject);
}

// Appends an item per accepted row: the row itself, or its code as an integer.
template <typename TCombo>
void AddComboRows(const TCodeList &AArray, TCombo *ACombo, bool AUseObject, TCodeListField AField,
                  const TCodeFilter &AFilterProc)
{
    for (const std::unique_ptr<TSOQXCode> &row : AArray) {
        if (!row || !Accepted(AFilterProc, *row))
            continue;
        // The object form keeps a pointer into AArray. The integer form cuts the code to 32 bits
        // and widens it again, so a code of 4294967301 is stored as 5.
        const QString text = TKRDCodeListUtility::FieldText(*row, AField);
        if (AUseObject)
            ACombo->AddItem(text, row.get());
        else
            ACombo->AddItem(text, qint64(qint32(row->code)));
    }
}

} // namespace

QString TKRDCodeListUtility::FieldText(const TSOQXCode &ARow, TCodeListField AField)
{
    switch (AField) {
    case clfDescription1: return ARow.description1.GetValueOrDefault();
    case clfDescription2: return ARow.description2.GetValueOrDefault();
    case clfDescription3: return ARow.description3.GetValueOrDefault();
    case clfDescription4: return ARow.description4.GetValueOrDefault();
    case clfAbbr: return ARow.abbr.GetValueOrDefault();
    case clfSort: return ARow.sort.AsString();
    case clfValue1: return ARow.value1.AsString();
    case clfValue2: return ARow.value2.AsString();
    }
    // Reached only by an AField value outside the cases above.
    return QString();
}

void TKRDCodeListUtility::Fill(const TCodeList &AArray, TcxComboBox *AComboBox, bool AUseObject, TCodeListField AField,
                               const TCodeFilter &AFilterProc, bool AClearList)
{
    TPaintBracket bracket(AComboBox);
    if (AClearList)
        AComboBox->clear();
    AddComboRows(AArray, AComboBox, AUseObject, AField, AFilterProc);
}

void TKRDCodeListUtility::Fill(const TCodeList &AArray, TcxCheckComboBox *AComboBox, bool AUseObject,
                               TCodeListField AField, const TCodeFilter &AFilterProc, bool AClearList)
{
    // Declared before the list bracket and therefore destroyed after it, so EndUpdate runs while
    // painting is still off.
    TPaintBracket paint(AComboBox);
    TListBracket<TcxCheckComboBox> bracket(AComboBox);
    if (AClearList)
        AComboBox->ClearItems();
    AddComboRows(AArray, AComboBox, AUseObject, AField, AFilterProc);
}

void TKRDCodeListUtility::Fill(const TCodeList &AArray, TcxImageComboBoxItems *AItems, bool AUseObject,
                               TCodeListField AField, const TCodeFilter &AFilterProc, bool AClearList)
{
    // AUseObject selects the code here and the address otherwise, whereas in the overloads for
    // whole combo boxes it selects the row. Keep this in mind when moving a call from one kind to
    // the other.
    FillItems<TcxImageComboBoxItems>(AArray, AItems, AField, AFilterProc, AClearList,
                                     [AUseObject](TcxImageComboBoxItem &AItem, const TSOQXCode &ARow) {
                                         AItem.Value = Variant(AUseObject ? ARow.code : Address(ARow));
                                     });
}

void TKRDCodeListUtility::Fill(const TCodeList &AArray, TcxCheckComboBoxItems *AItems, bool AUseObject,
                               TCodeListField AField, const TCodeFilter &AFilterProc, bool AClearList)
{
    FillItems<TcxCheckComboBoxItems>(AArray, AItems, AField, AFilterProc, AClearList,
                                     [AUseObject](TcxCheckComboBoxItem &AItem, const TSOQXCode &ARow) {
                                         AItem.Tag = AUseObject ? ARow.code : Address(ARow);
                                     });
}

QString TKRDCodeListUtility::FindDescription(const TCodeList &AArray, qint32 ACode, TCodeListField AField)
{
    for (const std::unique_ptr<TSOQXCode> &row : AArray) {
        // The comparison is made in 64 bits, so a row code beyond the qint32 range cannot match by
        // truncation.
        if (!row || row->code != qint64(ACode))
            continue;
        // Number fields are formatted here and not by FieldText, because a null number must read
        // "0" in a lookup but stay empty as an item text.
        switch (AField) {
        case clfSort: return QString::number(row->sort.GetValueOrDefault());
        case clfValue1: return QString::number(row->value1.GetValueOrDefault());
        case clfValue2: return QString::number(row->value2.GetValueOrDefault());
        default: return FieldText(*row, AField);
        }
    }
    return QString();
}

QString TKRDCodeListUtility::FindDescription(const TCodeList &AArray, const QXNullable<qint32> &ACode,
                                             TCodeListField AField)
{
    // Null is tested before Value() is read, which also keeps it apart from code 0, a code that is
    // looked up like any other.
    return ACode.IsNull() ? QString() : FindDescription(AArray, ACode.Value(), AField);
}

namespace {

// The first item carrying AValue (see SelectComboItem), else -1.
int FindComboItem(TcxComboBox *ACombo, qint64 AValue, bool AIsCode)
{
    for (int i = 0; i < ACombo->count(); ++i) {
        // A code is read through the row behind the item. Items filled with plain integers are
        // searched with AIsCode false, where 7 finds the item whose stored object is 7.
        // ItemHasObject keeps an item without an object from matching, even when 0 is sought.
        if (AIsCode) {
            const TSOQXCode *row = RowOf(ACombo->ItemRow(i));
            if (row && row->code == AValue)
                return i;
        } else if (ACombo->ItemHasObject(i) && ACombo->ItemObject(i) == AValue) {
            return i;
        }
    }
    return -1;
}

bool SelectFound(TcxComboBox *ACombo, qint64 AValue, bool AIsCode)
{
    const int index = FindComboItem(ACombo, AValue, AIsCode);
    // Passing -1 on to SetItemIndex would clear the selection, which a failed search must leave
    // alone.
    if (index < 0)
        return false;
    ACombo->SetItemIndex(index);
    return true;
}

// The key of a check item; false for an item that has none (no row while AIsCode).
bool CheckItemKey(TcxCheckComboBox *ACombo, int AIndex, bool AIsCode, qint64 &AKey)
{
    // In tag mode no item is refused, and a tag of 0 counts as a key like any other.
    if (!AIsCode) {
        AKey = ACombo->ItemTag(AIndex);
        return true;
    }
    const TSOQXCode *row = RowOf(ACombo->ItemRow(AIndex));
    if (!row)
        return false;
    AKey = row->code;
    return true;
}

} // namespace

bool SelectComboItem(TcxComboBox *ACombo, const QXNullable<qint32> &AValue, bool AIsCode)
{
    if (AValue.IsNull()) {
        ACombo->SetItemIndex(-1);
        return false;
    }
    return SelectFound(ACombo, AValue.Value(), AIsCode);
}

// The value is widened with its sign, so -1 is searched for as a value and does not clear the
// selection as null does.
bool SelectComboItem(TcxComboBox *ACombo, qint32 AValue, bool AIsCode)
{
    return SelectFound(ACombo, AValue, AIsCode);
}

bool SelectComboItem(TcxComboBox *ACombo, const QXNullable<qint64> &AValue, bool AIsCode)
{
    if (AValue.IsNull()) {
        ACombo->SetItemIndex(-1);
        return false;
    }
    return SelectFound(ACombo, AValue.Value(), AIsCode);
}

bool SetCheckedItems(TcxCheckComboBox *ACombo, const std::vector<qint32> &AValues, bool AIsCode)
{
    TListBracket<TcxCheckComboBox> bracket(ACombo);
    for (int i = 0; i < ACombo->ItemCount(); ++i) {
        qint64 key = 0;
        // An item without a key becomes unchecked before the initial 0 in key could be compared.
        // Every item is written, so earlier checks do not survive: with AValues 2 and 5, items
        // keyed 1, 2 and 5 end up unchecked, checked and checked.
        const bool listed = CheckItemKey(ACombo, i, AIsCode, key)
                            && std::find(AValues.begin(), AValues.end(), key) != AValues.end();
        ACombo->SetItemChecked(i, listed);
    }
    return true;
}

void GetCheckedItems(TcxCheckComboBox *ACombo, bool AIsCode, std::vector<qint32> &AValues)
{
    AValues.clear();
    for (int i = 0; i < ACombo->ItemCount(); ++i) {
        qint64 key = 0;
        // A checked item without a key is left out, so the result can be shorter than the number
        // of checked items.
        if (ACombo->ItemChecked(i) && CheckItemKey(ACombo, i, AIsCode, key))
            AValues.push_back(qint32(key));
    }
}
