#pragma once
// Code lists in the dialogs. TKRDCodeListUtility fills combo boxes, check combo boxes and the
// item lists of grid columns from a server code list, and looks descriptions up. The combo
// helpers below it select a combo item by value and set or collect a check combo's checked
// items. The lists never own the rows: the payload holding the code list does.

#include "RestServer.Objects.h"
#include "Shared.Codes.h"
#include "Shared.Types.h"
#include "cxtvnEditors.h"
#include "uNullable.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

using TCodeList = std::vector<std::unique_ptr<TSOQXCode>>;
// Decides per row whether it gets an item; an empty function lets every row in.
using TCodeFilter = std::function<bool(const TSOQXCode &ARow)>;

// A code row's id is its code.
template <>
qint64 TBaseUtility<TSOQXCode>::GetId(const TSOQXCode &AItem);

class TKRDCodeListUtility : public TBaseUtility<TSOQXCode>
{
public:
    TKRDCodeListUtility() = delete;

    // Combo box: one item per accepted row showing its AField text (a null member shows as
    // empty text); the item's object is the row (AUseObject) or its code as an integer.
    static void Fill(const TCodeList &AArray, TcxComboBox *AComboBox, bool AUseObject, TCodeListField AField,
                     const TCodeFilter &AFilterProc, bool AClearList);
    // Image-combo items of a grid column: one item per row described as "<code>: <text>"; an
    // accepted row's value is its code (AUseObject) or the row's address, a rejected row's
    // item has none.
    static void Fill(const TCodeList &AArray, TcxImageComboBoxItems *AItems, bool AUseObject, TCodeListField AField,
                     const TCodeFilter &AFilterProc, bool AClearList);
    // Check combo box: one unchecked item per accepted row; its tag is the row (AUseObject) or
    // its code as an integer.
    static void Fill(const TCodeList &AArray, TcxCheckComboBox *AComboBox, bool AUseObject, TCodeListField AField,
                     const TCodeFilter &AFilterProc, bool AClearList);
    // Check-combo items of a grid column: as the image-combo items, with the tag.
    static void Fill(const TCodeList &AArray, TcxCheckComboBoxItems *AItems, bool AUseObject, TCodeListField AField,
                     const TCodeFilter &AFilterProc, bool AClearList);

    // The AField text of the first row with code ACode: a null text member gives "", a null
    // number "0"; no such row (or a null ACode) gives "".
    static QString FindDescription(const TCodeList &AArray, qint32 ACode, TCodeListField AField);
    static QString FindDescription(const TCodeList &AArray, const QXNullable<qint32> &ACode, TCodeListField AField);

    // The AField text of a row, a null member as empty text.
    static QString FieldText(const TSOQXCode &ARow, TCodeListField AField);
};

// Selects the first item carrying AValue: with AIsCode the item's row has that code, else the
// item's object is AValue. True when found; no match keeps the selection, a null value clears
// it (and gives False).
bool SelectComboItem(TcxComboBox *ACombo, const QXNullable<qint32> &AValue, bool AIsCode);
bool SelectComboItem(TcxComboBox *ACombo, qint32 AValue, bool AIsCode);
bool SelectComboItem(TcxComboBox *ACombo, const QXNullable<qint64> &AValue, bool AIsCode);

// Checks exactly the items whose key is among AValues: the key is the item's tag, or with
// AIsCode the code of its row. Always True.
bool SetCheckedItems(TcxCheckComboBox *ACombo, const std::vector<qint32> &AValues, bool AIsCode);
// The keys of the checked items in item order (AValues is emptied first).
void GetCheckedItems(TcxCheckComboBox *ACombo, bool AIsCode, std::vector<qint32> &AValues);
