#pragma once
// Batch entry: the milk yields, statuses and sample positions of every animal of a recording
// session on one milking date, typed by keyboard. The cursor moves on by itself after three
// digits, proposes the next free rack position and confirms complete rows.

#include "fClient.BaseEdit.h"
#include "tvnGridView.h"
#include "uClient.MPRAnimal.Datasource.h"
#include "cxtvnEditors.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class QCheckBox;
class TRestAction;
class QLabel;
class TcxtvnDateEdit;
class TfrmEditMPRAnimals;
class TtvnGridSortProxy;

namespace Ui {
class TfrmEditMPRAnimals;
}

// The grid of the batch entry: forward moves of the cursor pass the dialog's rules.
class TMPRAnimalsGridView : public TtvnGridView
{
    Q_OBJECT
public:
    explicit TMPRAnimalsGridView(QWidget *AParent = nullptr);
    TfrmEditMPRAnimals *Dialog = nullptr;

    // Keeps a column (the name) in view at the left while the grid scrolls sideways: once it
    // scrolled out, a copy of it stands over the left edge, and a cell scrolled to stays right
    // of that copy. Call after the model is set.
    void FreezeColumn(int AColumn);
    // The copy of the kept column (nullptr before FreezeColumn).
    QTableView *FrozenView() const { return FFrozen; }
    void scrollTo(const QModelIndex &AIndex, ScrollHint AHint = EnsureVisible) override;

protected:
    QModelIndex moveCursor(CursorAction ACursorAction, Qt::KeyboardModifiers AModifiers) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void scrollContentsBy(int ADx, int ADy) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    // The kept column's copy: shown only while the column is scrolled out, over its place.
    void UpdateFrozen();
    // The width the copy covers at the left of the cells (0 while it is not shown).
    int FrozenWidth() const;

    QTableView *FFrozen = nullptr;
    int FFrozenColumn = -1;
};

// The editors of the batch entry's cells, with their key filters and validations.
class TMPRAnimalsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TMPRAnimalsDelegate(TfrmEditMPRAnimals *ADialog);

    QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override;
    void setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const override;
    bool editorEvent(QEvent *AEvent, QAbstractItemModel *AModel, const QStyleOptionViewItem &AOption,
                     const QModelIndex &AIndex) override;

protected:
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    // The tags of the checked items, comma-joined.
    static QString CheckedTags(const TcxCheckComboBox *ACombo);
    // False while the editor still shows what it opened with.
    static bool EditorChanged(const QWidget *AEditor);
    int CodeOf(const QModelIndex &AIndex) const;
    TfrmEditMPRAnimals *FDialog;
};

class TfrmEditMPRAnimals : public TfrmBaseEdit
{
    Q_OBJECT
public:
    explicit TfrmEditMPRAnimals(qint64 AMPRID, QWidget *AParent = nullptr);
    ~TfrmEditMPRAnimals() override;

    // Shows the batch entry of the session; AConfirmed and ASendSampleOrders run afterwards
    // when the last save asked for them. True when it closed with OK.
    static bool Execute(qint64 AMPRID, std::function<void()> AConfirmed, std::function<void()> ASendSampleOrders);

    TMPREditForm *MPR() const { return FMPR.get(); }
    bool Confirmed() const { return FConfirmed; }
    bool SendSampleOrders() const { return FSendSampleOrders; }
    QDate MilkingDate() const { return FMilkingDate; }
    TMPRAnimalDatasource *Datasource() const { return FMPRDatasource; }
    TtvnGridSortProxy *Proxy() const { return FProxy; }
    const TcxImageComboBoxItems &StatusItems() const { return FStatusItems; }
    const TcxCheckComboBoxItems &OrderItems() const { return FOrderItems; }

    // The model column of an item code, -1 when the grid has none.
    int ColumnOf(int AItemCode) const;
    bool ColumnShown(int AItemCode) const;
    void SetColumnShown(int AItemCode, bool AShown);
    // The value of a source row's cell.
    Variant Value(int ASourceRow, int AItemCode) const;
    void SetValue(int ASourceRow, int AItemCode, const Variant &AValue);
    int SourceRow(const QModelIndex &AViewIndex) const;
    // The view index of a view row's cell by item code.
    QModelIndex ViewIndex(int AViewRow, int AItemCode) const;
    bool HasCapability(quint8 ACode) const;

    // The request for the session's rows of one milking day, to be sent by the caller.
    TRestAction *AnimalsOfDay(qint64 AMPRID, const QDate &ADate);
    void LoadMPRAnimals(const QDate &ADate, qint64 AMPRID);
    bool PostYields();
    void Save();
    void RemoveAnimals();
    void AddAnimal();
    void EditRacks();
    void MilkingDateChanged();
    // Typed values that were not posted yet.
    bool Modified() const { return FModified; }
    // The user changed a value of the source row.
    void SetModified(int ASourceRow);
    // The user changed a value of the source row since it was loaded: the entry rules fill in
    // and tick only such rows, so walking over the others changes nothing.
    bool RowEdited(int ASourceRow) const;

    // Rules of the cell editors (true: the value may be taken).
    bool ValidateRack(int ASourceRow, const QString &AText);
    bool ValidateBottle(int ASourceRow, const QString &AText);
    bool ValidateBarcode(int ASourceRow, const QString &AText);
    bool CanEditConfirmed(int ASourceRow);
    // After an edit was written.
    void CellEdited(int ASourceRow, int AItemCode, const Variant &AOldValue);
    // Where a forward move from AFrom to ATo ends, after the move's rules ran.
    QModelIndex ForwardMove(const QModelIndex &AFrom, const QModelIndex &ATo);
    // Three digits typed in a yield cell: close it and go on.
    void YieldTyped(QWidget *AEditor, const QModelIndex &AIndex);
    // The last yield column of the session.
    int LastYieldCode() const;

    QLabel *lblWarning = nullptr;
    QCheckBox *chkConfirmedInMPR = nullptr;
    TcxtvnDateEdit *deMilkingDate = nullptr;
    TMPRAnimalsGridView *grdMPRAnimals = nullptr;
    QPushButton *btnEditRacks = nullptr;
    QPushButton *btnRemoveAnimals = nullptr;
    QPushButton *btnAddAnimal = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    void LoadMPR(qint64 AMPRID);
    void CancelClicked();
    // Sizes the shown columns to their captions and texts, spreading spare width over them.
    void FitColumns();
    void BuildColumns();
    void FormShow();
    void LoadMPRProgress();
    void ApplyCodeLists(const TMPRDailyYieldForm &ARow);
    void EditAnimal(int ASourceRow);
    void ShowInfo(const QString &AText, const QString &ACaption = QString());
    // Says what failed in a save or a removal.
    void ShowFailure(const QString &AText);
    void ProposeRack(int ASourceRow);
    // False, after saying why, when no yield of the row would keep a typed sample identifier.
    bool SampleIdentTaken(int ASourceRow, int AItemCode, const QString &AText);
    QModelIndex OpenEditorAt(const QModelIndex &AIndex);
    // Rows added here have no id until the server's rows are read back: gives each the id of
    // the stored row of its animal that was not there when the rows were loaded. False when
    // the stored rows cannot be read.
    bool AdoptStoredRows();

    std::unique_ptr<Ui::TfrmEditMPRAnimals> ui;
    std::unique_ptr<TMPREditForm> FMPR;
    QDate FMilkingDate;
    TMPRAnimalDatasource *FMPRDatasource = nullptr;
    TtvnGridSortProxy *FProxy = nullptr;
    TcxImageComboBoxItems FStatusItems;
    TcxCheckComboBoxItems FOrderItems;
    bool FConfirmed = false;
    bool FSendSampleOrders = false;
    bool FShown = false;
    bool FModified = false;
    bool FFitting = false;
    QHash<int, bool> FColumnShown;   // the dialog's choices, kept over reloads
    QSet<const TMPRDailyYieldForm *> FEditedRows;
    QSet<qint64> FLoadedIds;     // the ids of the rows as loaded
    bool FRowsUnsure = false;    // rows without id may be stored (a post went out)
};

void RegisterEditMPRAnimalsDialog();
