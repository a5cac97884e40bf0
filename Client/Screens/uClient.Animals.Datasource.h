#pragma once
// The grid sources of animals: TAnimalDatasource shows a farm's animals (the animal dialog's
// search popup, the farm overview's animal grid); TdsLactations shows and edits the
// lactations of the animal in the animal dialog.
//
//   auto *animals = new TAnimalDatasource(this);          // columns: every item code
//   animals->SetAnimalList(Deserialize::CreateListFromJSon<TAnimal>(json));
//   grid->setModel(animals);                               // or through a TtvnGridSortProxy
//   grid->setItemDelegateForColumn(animals->ColumnOfItemCode(TAnimalDatasource::icNumber),
//                                  new TAnimalNumberDelegate(grid));

#include "tvnGridModel.h"
#include "uRestObjects.Animal.h"

#include <QStyledItemDelegate>

// A date member as the grids show and sort it: a date variant (Null for a null member).
Variant GridDate(const QXNullable<TDate> &AValue);
// The text of a grid date in AFormat ("dd-MM-yy"); empty for Null.
QString GridDateText(const Variant &AValue, const QString &AFormat);

class TAnimalDatasource : public TtvnListGridModel<TAnimal>
{
    Q_OBJECT
public:
    enum TItemCode {
        icID = 1,
        icNumber = 2,          // Number, else the text of EarNumber
        icPrevNumber = 3,
        icCountry = 4,
        icEartag = 5,
        icName = 6,
        icBirthdate = 7,
        icLactNo = 8,
        icLastCalvingDate = 9,
        icHaircolor = 10,
        icBreed = 11,
        icBirthFarmUBN = 12,
        icDamnumber = 13,
        icDamCountry = 14,
        icDamEartag = 15,
        icGroupNr = 16,
        icStatus = 17,
        icCullingDate = 18,
        icLifeNumber = 19,     // country and ear tag as a life number
        icLastInsDate = 20,
        icOriginalNumber = 21,
        icDamLifeNumber = 22,
        icLastUpdate = 0       // "Last update": a column without a value of its own
    };

    explicit TAnimalDatasource(QObject *AParent = nullptr);

    // The value of an item code for an animal (Null for a null member or unknown code).
    static Variant AnimalValue(const TAnimal &AAnimal, int AItemCode);
    // Every item code as a column, with the search popup's captions; the popup's hidden
    // columns start hidden. A screen may set columns of its own.
    static std::vector<TtvnGridColumn> StandardColumns();

    const IList<TAnimal> &AnimalList() const { return List(); }
    // Replaces the rows and clears AnimalListModified.
    void SetAnimalList(IList<TAnimal> AList);
    // Set when a grid edit changed an animal (the list must be posted).
    bool AnimalListModified() const { return FAnimalListModified; }
    void SetAnimalListModified(bool AValue) { FAnimalListModified = AValue; }

    // Writes the number (code 2) or the name (code 6) under an edit snapshot; other codes
    // write nothing. An empty number is no number; a text that is no whole number gives 1.
    bool SetValue(int ARow, int AItemCode, const Variant &AValue) override;

private:
    bool FAnimalListModified = false;
};

// The search popup's filter: the rows whose value of one item code begins with a text
// (without regard to case), as "column LIKE 'text%'". No text lets every row in.
class TAnimalSearchFilter
{
public:
    explicit TAnimalSearchFilter(const TAnimalDatasource &ASource) : FSource(ASource) {}
    void Set(int AItemCode, const QString &AText);
    void Clear() { FText.clear(); }
    int ItemCode() const { return FItemCode; }
    QString Text() const { return FText; }
    bool Accepts(int ARow) const;

private:
    const TAnimalDatasource &FSource;
    int FItemCode = 0;
    QString FText;
};

// The editor of the animal-number column: digits only, up to 8 of them.
class TAnimalNumberDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
};

// The editors of the lactation grid: a spin 1..40 for the number, a spin up to 10 for the
// calves and date editors (with a "no date" state) for the two dates. What is typed reaches
// the source as a number or a date, never as text.
class TLactationDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override;
    void setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const override;
};

// The lactations of the edited animal (TAnimalEditForm::LactationList; the form is not
// owned). Item codes 1 LactNo, 2 CalvingDate, 3 DryOffDate, 4 Calves.
class TdsLactations : public TtvnGridModel
{
    Q_OBJECT
public:
    enum TItemCode { icLactNo = 1, icCalvingDate = 2, icDryOffDate = 3, icCalves = 4 };

    explicit TdsLactations(QObject *AParent = nullptr);

    TAnimalEditForm *Data() const { return FData; }
    void SetData(TAnimalEditForm *AData);

    TAnimalLactation *Item(int ARow) const;
    // Adds lactation "highest number + 1" (1 for the first) calved today with one calf;
    // returns the new row count.
    int Append();
    // Removes a row; a stored lactation's id goes into LactationsToDelete.
    bool Delete(int ARow);

    int RowCount() const override;
    Variant GetValue(int ARow, int AItemCode) const override;
    bool SetValue(int ARow, int AItemCode, const Variant &AValue) override;

private:
    TAnimalEditForm *FData = nullptr;
};
