/*
 * Batch entry of one recording session's animals: a grid with a row per animal takes yields, rack,
 * bottle, barcode and status, and the rows go to the server as one list. The constructor loads the
 * session and builds the columns; the first show loads the rows of the milking date into the
 * datasource. A sort proxy lies between datasource and grid, so view rows go through SourceRow
 * before a record is touched. The delegate checks and writes what is typed, then calls CellEdited
 * for the follow-up rules, while ForwardMove steers Enter and Tab. Save completes the sample
 * identifiers and hands over to PostYields, which relies on FEditedRows, FLoadedIds and
 * FRowsUnsure.
 */
#include "fClient.EditMPRAnimals.h"

#include "cxtvnDateEdit.h"
#include "tvnGridSortProxy.h"
#include "uClient.BusyManager.h"
#include "uClient.Clock.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.RightsManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.UnansweredCreate.h"
#include "uGeneral.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uMessagePresenter.h"
#include "uRestObjects.Animal.h"
#include "uRestObjects.FarmOverview.h"
#include "uSO.h"
#include "uString.h"

#include "ui_fClient_EditMPRAnimals.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

#include <set>

using DS = TMPRAnimalDatasource;

namespace {

// The column code is kept on the editor widget itself, because the delegate's eventFilter receives
// only the widget and no index. An editor without the property reads as code 0, to which none of
// the rules there apply.
constexpr char ItemCodeProperty[] = "ItemCode";
// What an editor showed when it opened: an editor left as it was writes nothing back.
constexpr char InitialProperty[] = "InitialValue";

// Turns an exception from the lookup into a null pointer, which LoadMPRAnimals hands to
// SetBusyManager as it is.
std::shared_ptr<IBusyManager> BusyManagerOrNone()
{
    try {
        return GetBusyManager();
    } catch (...) {
        return nullptr;   // no container (tests of the dialog alone)
    }
}

// Relies on the three yield codes being consecutive numbers. LastYieldCode and YieldTyped
// calculate with them in the same way, so a code put in between would break all three.
bool IsYieldCode(int ACode)
{
    return ACode >= DS::icYield1 && ACode <= DS::icYield3;
}

// Writes the calendar day as midnight with a Z and converts no time zone, so the day cannot shift:
// 5 March 2024 becomes 2024-03-05T00:00:00.000Z.
QString QueryDateText(const QDate &ADate)
{
    return QString::asprintf("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", ADate.year(), ADate.month(), ADate.day(), 0, 0, 0, 0);
}

// Gives nothing for an empty text, for a list such as "1,2" and for a number beyond 32 bits, so a
// caller can tell a typed 0 from no number. Blanks around the number are dropped: " 12 " gives 12.
std::optional<qint32> WholeNumber(const QString &AText)
{
    bool ok = false;
    const qint32 value = AText.trimmed().toInt(&ok);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

// Whole numbers by value first, then the texts (comma-joined values): a strict weak order.
int CompareRackTexts(const Variant &A, const Variant &B)
{
    // Both sides are parsed first, so that rack 9 comes before rack 10; compared as texts, "10"
    // would come first.
    const std::optional<qint32> a = WholeNumber(A.ToString());
    const std::optional<qint32> b = WholeNumber(B.ToString());
    if (a && b)
        return *a < *b ? -1 : (*a > *b ? 1 : 0);
    // With one number and one text the number goes first: 10 stands before "1,2". An empty cell is
    // no number either, so in ascending order it follows the numbered ones.
    if (a || b)
        return a ? -1 : 1;
    return QString::compare(A.ToString(), B.ToString());
}

} // namespace

// ---- grid ----

TMPRAnimalsGridView::TMPRAnimalsGridView(QWidget *AParent) : TtvnGridView(AParent)
{
    // By pixels: a cell scrolled to can then stand just right of the kept name.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// Lays a second table view over the left edge that shows the same model and shares the selection,
// with every column but this one hidden. The view and its connections are made once; model and
// selection are taken over at each call, so the grid must have its model before.
void TMPRAnimalsGridView::FreezeColumn(int AColumn)
{
    FFrozenColumn = AColumn;
    if (!FFrozen) {
        FFrozen = new QTableView(this);
        FFrozen->setObjectName(QStringLiteral("grdFrozenColumn"));
        // The overlay takes no focus: keys stay with the grid, whose keyPressEvent holds the entry
        // rules.
        FFrozen->setFocusPolicy(Qt::NoFocus);
        FFrozen->verticalHeader()->hide();
        FFrozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        FFrozen->horizontalHeader()->setSectionsClickable(false);
        FFrozen->horizontalHeader()->setDefaultAlignment(horizontalHeader()->defaultAlignment());
        FFrozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FFrozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FFrozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        FFrozen->setWordWrap(false);
        FFrozen->setFrameShape(QFrame::NoFrame);
        FFrozen->setVerticalScrollMode(verticalScrollMode());
        FFrozen->viewport()->installEventFilter(this);
        FFrozen->hide();
        // The coupling runs one way, from the grid to the overlay. It needs no way back, as
        // eventFilter passes a wheel turned over the overlay to the grid.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, FFrozen->verticalScrollBar(), &QScrollBar::setValue);
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TMPRAnimalsGridView::UpdateFrozen);
        // Carries over a row height changed on its own; the common default height is copied in
        // UpdateFrozen.
        connect(verticalHeader(), &QHeaderView::sectionResized, this,
                [this](int ARow, int, int ASize) { FFrozen->setRowHeight(ARow, ASize); });
    }
    // The model goes first: Qt refuses a selection model that works on another model than the
    // view's own.
    FFrozen->setModel(model());
    FFrozen->setSelectionModel(selectionModel());
    FFrozen->setSelectionMode(selectionMode());
    FFrozen->setSelectionBehavior(selectionBehavior());
    if (model()) {
        // UniqueConnection keeps a repeated FreezeColumn on the same model from connecting twice.
        // Qt supports it for member functions such as this one, but not for lambdas.
        connect(model(), &QAbstractItemModel::modelReset, this, &TMPRAnimalsGridView::UpdateFrozen, Qt::UniqueConnection);
        connect(model(), &QAbstractItemModel::layoutChanged, this, &TMPRAnimalsGridView::UpdateFrozen, Qt::UniqueConnection);
        connect(model(), &QAbstractItemModel::rowsInserted, this, &TMPRAnimalsGridView::UpdateFrozen, Qt::UniqueConnection);
    }
    UpdateFrozen();
}

// Decides whether the overlay is needed and, if so, brings its geometry, font and scroll position
// in line with the grid. It can be called at any time, also before FreezeColumn, when it does
// nothing.
void TMPRAnimalsGridView::UpdateFrozen()
{
    if (!FFrozen)
        return;
    // A negative position means that the left edge of the column has gone out of view: a name 100
    // pixels from the start, scrolled by 130, stands at -30. A name cut only in part therefore
    // already brings up the overlay.
    const bool scrolledOut = model() && FFrozenColumn >= 0 && FFrozenColumn < model()->columnCount()
                             && !isColumnHidden(FFrozenColumn) && columnViewportPosition(FFrozenColumn) < 0;
    if (!scrolledOut) {
        FFrozen->hide();
        return;
    }
    // Set anew at each update, so that the overlay still shows just the one column after a model
    // reset or after another column was chosen.
    for (int column = 0; column < model()->columnCount(); ++column)
        FFrozen->setColumnHidden(column, column != FFrozenColumn);
    FFrozen->setColumnWidth(FFrozenColumn, columnWidth(FFrozenColumn));
    FFrozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    FFrozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    FFrozen->setFont(font());
    // The overlay is a child of the grid and not of its viewport, so frame and row header count in
    // its position: a frame of 1 and a header of 30 put it at 31. For the same reason its height
    // adds the column header to the viewport.
    const int left = frameWidth() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
    FFrozen->setGeometry(left, frameWidth(), columnWidth(FFrozenColumn), horizontalHeader()->height() + viewport()->height());
    // Set by hand as well, since valueChanged reports only later movements and the overlay may
    // have just been given its size.
    FFrozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    FFrozen->show();
    FFrozen->raise();
}

// The width hidden under the overlay; 0 when there is none or it is not visible. scrollTo uses it
// to find how far a cell is covered.
int TMPRAnimalsGridView::FrozenWidth() const
{
    return FFrozen && FFrozen->isVisible() ? FFrozen->width() : 0;
}

// The inherited scroll comes first and the overlay is updated after it, because that scroll may
// itself bring the overlay in or take it away. Only then is the covered width known.
void TMPRAnimalsGridView::scrollTo(const QModelIndex &AIndex, ScrollHint AHint)
{
    TtvnGridView::scrollTo(AIndex, AHint);
    UpdateFrozen();
    if (!AIndex.isValid() || AIndex.column() == FFrozenColumn)
        return;
    // A cell scrolled to never lies under the kept name.
    const int covered = FrozenWidth();
    // With an overlay of 120 pixels and a cell at 80, the bar goes back by 40 and the cell lands
    // at 120, just beside the name. The sum holds because the bar counts pixels.
    const int left = columnViewportPosition(AIndex.column());
    if (covered > 0 && left < covered)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (covered - left));
}

// The overlay's height follows the viewport's, so a new size has to be passed on.
void TMPRAnimalsGridView::resizeEvent(QResizeEvent *AEvent)
{
    TtvnGridView::resizeEvent(AEvent);
    UpdateFrozen();
}

// Only sideways movement can bring the name in or out of view; up and down the overlay follows
// through the connected scroll bars.
void TMPRAnimalsGridView::scrollContentsBy(int ADx, int ADy)
{
    TtvnGridView::scrollContentsBy(ADx, ADy);
    if (ADx != 0)
        UpdateFrozen();
}

bool TMPRAnimalsGridView::eventFilter(QObject *AObject, QEvent *AEvent)
{
    // What the user does on the kept name goes to the grid's own cell of that name.
    if (FFrozen && AObject == FFrozen->viewport()) {
        switch (AEvent->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(AEvent);
            const QPoint at = mouse->position().toPoint();
            const QModelIndex index = FFrozen->indexAt(at);
            // Below the last row there is no cell to pass the event to, so it ends here.
            if (!index.isValid())
                return true;
            // The offset within the overlay's cell is added to the top left of the grid's own
            // cell, which lies out of view on the left. A click 12 pixels into the name, with the
            // real cell at -200, is sent to -188.
            const QPoint inCell = at - FFrozen->visualRect(index).topLeft();
            const QPoint target = visualRect(index).topLeft() + inCell;
            QMouseEvent forwarded(mouse->type(), QPointF(target), viewport()->mapToGlobal(QPointF(target)), mouse->button(),
                                  mouse->buttons(), mouse->modifiers());
            QCoreApplication::sendEvent(viewport(), &forwarded);
            // Consumed here, or the overlay would act on the click too and change the shared
            // selection a second time.
            return true;
        }
        case QEvent::Wheel:
            QCoreApplication::sendEvent(viewport(), AEvent);
            return true;
        default: break;
        }
    }
    return TtvnGridView::eventFilter(AObject, AEvent);
}

// Sends a forward step through ForwardMove. Qt calls this as well when an editor closes with the
// hint to edit the next item, so the same rules hold with and without an open editor. The call is
// no mere question: ForwardMove can tick "Confirmed" or propose a rack.
QModelIndex TMPRAnimalsGridView::moveCursor(CursorAction ACursorAction, Qt::KeyboardModifiers AModifiers)
{
    const QModelIndex proposed = TtvnGridView::moveCursor(ACursorAction, AModifiers);
    if (ACursorAction == MoveNext && Dialog && proposed.isValid())
        return Dialog->ForwardMove(currentIndex(), proposed);
    return proposed;
}

// Handles the keys only while no editor is open; in an open editor the delegate's eventFilter has
// the first say. Without a dialog, as during its destruction, the grid behaves like its base
// class.
void TMPRAnimalsGridView::keyPressEvent(QKeyEvent *AEvent)
{
    if (!Dialog || IsEditing()) {
        TtvnGridView::keyPressEvent(AEvent);
        return;
    }
    const QModelIndex current = currentIndex();
    // Without a current cell the code is 0, which is meant to match none of the columns tested
    // below.
    const int code = current.isValid() ? Dialog->Datasource()->Column(current.column()).ItemCode : 0;
    int key = AEvent->key();
    // Down acts as Enter in the session's last yield column and in "Confirmed".
    if (key == Qt::Key_Down && (code == Dialog->LastYieldCode() || code == DS::icConfirmed))
        key = Qt::Key_Return;
    // Delete empties yields, status and "Confirmed" without opening an editor. In the other
    // columns, rack and bottle among them, the key goes on to the base class.
    if (key == Qt::Key_Delete && (IsYieldCode(code) || code == DS::icStatus || code == DS::icConfirmed)) {
        const int row = Dialog->SourceRow(current);
        const Variant old = Dialog->Value(row, code);
        if (code == DS::icConfirmed && !Dialog->CanEditConfirmed(row))
            return AEvent->accept();
        // Deleting in a cell that was already empty does not make the row an edited one, so
        // closing asks nothing because of it.
        if (!old.IsEmptyOrNull())
            Dialog->SetModified(row);
        // The same order as in setModelData: the value is written first and CellEdited runs after
        // it, since that method reads the new value back from the row.
        Dialog->SetValue(row, code, Variant::Null());
        Dialog->CellEdited(row, code, old);
        return AEvent->accept();
    }
    // Enter and Tab first look for the next cell, then move there and open its editor where the
    // cell allows it. Tab with Shift is left to the base class.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_Tab && !(AEvent->modifiers() & Qt::ShiftModifier))) {
        QModelIndex next;
        // From "Confirmed" Enter jumps straight to the rack of the next row when racks are shown,
        // and so does Down, which was turned into Enter above. In the last row ViewIndex gives no
        // cell and the normal step below takes over.
        if (code == DS::icConfirmed && key != Qt::Key_Tab && Dialog->Datasource()->ShowRacks()
            && Dialog->ColumnShown(DS::icRack))
            next = Dialog->ViewIndex(current.row() + 1, DS::icRack);
        if (!next.isValid())
            next = moveCursor(MoveNext, AEvent->modifiers());
        // Past the last cell Tab leaves the grid for the next control (Enter stays).
        if (key == Qt::Key_Tab && (!next.isValid() || next == current))
            return TtvnGridView::keyPressEvent(AEvent);
        if (next.isValid() && next != current) {
            setCurrentIndex(next);
            scrollTo(next);
            if (next.flags() & Qt::ItemIsEditable)
                edit(next);
        }
        return AEvent->accept();
    }
    TtvnGridView::keyPressEvent(AEvent);
}

// A double click on a cell that can be neither edited nor ticked opens the animal's own dialog.
// Editable cells and check boxes keep their usual double click, and so does a row with animal id
// 0.
void TMPRAnimalsGridView::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    const QModelIndex index = indexAt(AEvent->position().toPoint());
    if (Dialog && index.isValid() && !(index.flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) {
        const int row = Dialog->SourceRow(index);
        if (Dialog->Value(row, DS::icAnimalID).ToString().toLongLong() != 0) {
            // Queued, so that the mouse event is finished before another dialog opens. The
            // QPointer covers the time in between: if this dialog is gone by then, nothing
            // happens.
            QMetaObject::invokeMethod(Dialog, [dialog = QPointer<TfrmEditMPRAnimals>(Dialog), row] {
                if (dialog) {
                    const qint64 animal = dialog->Value(row, DS::icAnimalID).ToString().toLongLong();
                    const qint64 farm = dialog->MPR() ? dialog->MPR()->FarmID.GetValueOrDefault(0) : 0;
                    ExecuteEditAnimal(animal, farm, false, [dialog, animal](const TAnimalEditForm &AAnimal) {
                        if (!dialog)
                            return;
                        // The record is looked up by the animal's id and not by the row number,
                        // since rows may have come or gone while the animal's dialog was open.
                        const IList<TMPRDailyYieldForm> &list = dialog->Datasource()->AnimalList();
                        if (list)
                            for (const auto &item : *list)
                                if (item->AnimalID.GetValueOrDefault(0) == animal) {
                                    // Written straight into the record, without SetModified: the
                                    // change was made in the animal's dialog and is no unsaved
                                    // entry here. As it also goes round the model's setData,
                                    // DataChanged is called once at the end.
                                    item->Name = AAnimal.Name;
                                    item->Number = AAnimal.Number;
                                }
                        dialog->Datasource()->DataChanged();
                    });
                }
            }, Qt::QueuedConnection);
            return AEvent->accept();
        }
    }
    TtvnGridView::mouseDoubleClickEvent(AEvent);
}

// ---- delegate ----

TMPRAnimalsDelegate::TMPRAnimalsDelegate(TfrmEditMPRAnimals *ADialog) : QStyledItemDelegate(ADialog), FDialog(ADialog) {}

// Uses the column of the view's index as the datasource's column. That holds as long as the proxy
// only reorders rows and leaves the columns in their place.
int TMPRAnimalsDelegate::CodeOf(const QModelIndex &AIndex) const
{
    return AIndex.isValid() ? FDialog->Datasource()->Column(AIndex.column()).ItemCode : 0;
}

// Picks the editor by the column code and stores that code on it for eventFilter. The content
// comes later, from setEditorData, which must run before EditorChanged can tell a typed value from
// a shown one.
QWidget *TMPRAnimalsDelegate::createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption,
                                           const QModelIndex &AIndex) const
{
    const int code = CodeOf(AIndex);
    QWidget *editor = nullptr;
    if (IsYieldCode(code)) {
        auto *edit = new TcxMaskEdit(AParent);
        // At most three digits; a minus or a fourth digit is refused with the reason.
        TcxNumberValidator::Install(edit, 3);
        // A persistent index stays with its cell when rows move while the editor is open.
        const QPersistentModelIndex index(AIndex);
        TfrmEditMPRAnimals *dialog = FDialog;
        // The first two yields move on by themselves at the third digit: "12" waits, "123" is
        // posted and the next cell opens. textEdited reports only the user's typing, so a
        // three-digit yield filled in by setEditorData does not jump.
        if (code == DS::icYield1 || code == DS::icYield2)
            connect(edit, &QLineEdit::textEdited, edit, [dialog, edit, index](const QString &AText) {
                if (AText.size() > 2)
                    dialog->YieldTyped(edit, index);
            });
        editor = edit;
    } else if (code == DS::icRack || code == DS::icBottle) {
        // Nine digits give at most 999999999, which stays under the 32-bit limit of 2147483647;
        // with ten digits a number could exceed it.
        auto *edit = new TcxMaskEdit(AParent);
        // Numbers that fit their 32-bit fields, several separated by commas.
        TcxNumberValidator::Install(edit, 9, 0, false, true);
        editor = edit;
    } else if (code == DS::icBarcode) {
        editor = new TcxTextEdit(AParent);
    } else if (code == DS::icStatus) {
        // The entries are added in the order of StatusItems, because setEditorData and
        // setModelData use the combo's index as the index into that list. The activated signal
        // comes from the user's choice and not from setCurrentIndex, so filling the combo posts
        // nothing.
        auto *combo = new TcxComboBox(AParent);
        for (const TcxImageComboBoxItem &item : FDialog->StatusItems().Items())
            combo->addItem(item.Description);
        // The status posts at once.
        connect(combo, &QComboBox::activated, this, [this, combo] { Q_EMIT const_cast<TMPRAnimalsDelegate *>(this)->commitData(combo); });
        editor = combo;
    } else if (code == DS::icOrders) {
        auto *combo = new TcxCheckComboBox(AParent);
        for (const TcxCheckComboBoxItem &item : FDialog->OrderItems().Items())
            combo->AddItem(item.Description, item.Tag);
        editor = combo;
    } else {
        // A column without rules of its own gets Qt's standard editor, and that one carries no
        // column code.
        return QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
    }
    editor->setProperty(ItemCodeProperty, code);
    editor->setObjectName(QStringLiteral("edCell%1").arg(code));
    return editor;
}

// Shows the stored value and records what the editor then displays. EditorChanged compares with
// this record, so each branch has to set it after the filling is done.
void TMPRAnimalsDelegate::setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const
{
    const int code = CodeOf(AIndex);
    const Variant value = FDialog->Value(FDialog->SourceRow(AIndex), code);
    if (auto *combo = qobject_cast<TcxCheckComboBox *>(AEditor)) {
        // A stored "2,5" ticks the items with tags 2 and 5. An empty value splits into one empty
        // part, which is no number, and so ticks nothing.
        std::set<qint64> tags;
        for (const QString &part : value.ToString().split(QLatin1Char(',')))
            if (const std::optional<qint32> tag = WholeNumber(part))
                tags.insert(*tag);
        combo->BeginUpdate();
        for (int i = 0; i < combo->ItemCount(); ++i)
            combo->SetItemChecked(i, tags.count(combo->ItemTag(i)) > 0);
        combo->EndUpdate();
        // Taken from the combo and not from the stored text. A stored "5,2", or a tag that the
        // list does not offer, would otherwise look like a change and be written back by merely
        // passing through.
        AEditor->setProperty(InitialProperty, CheckedTags(combo));
    } else if (auto *combo = qobject_cast<QComboBox *>(AEditor)) {
        const QSignalBlocker blocker(combo);
        // No status and a status that the list does not know both show the empty first entry. As
        // index 0 is then also the recorded start, leaving the cell keeps an unknown status as it
        // is stored.
        int index = value.IsEmptyOrNull() ? 0 : FDialog->StatusItems().IndexOfValue(Variant(value.ToInt32()));
        combo->setCurrentIndex(index < 0 ? 0 : index);
        AEditor->setProperty(InitialProperty, combo->currentIndex());
    } else if (auto *edit = qobject_cast<QLineEdit *>(AEditor)) {
        edit->setText(value.ToString());
        // With everything selected, the first digit typed replaces the old value.
        edit->selectAll();
        AEditor->setProperty(InitialProperty, edit->text());
    } else {
        QStyledItemDelegate::setEditorData(AEditor, AIndex);
    }
}

// Lists the ticked tags in the order of the items. Both sides of the comparison in EditorChanged
// come from here, so ticking an item and unticking it again counts as no change.
QString TMPRAnimalsDelegate::CheckedTags(const TcxCheckComboBox *ACombo)
{
    std::vector<qint64> tags;
    for (int i = 0; i < ACombo->ItemCount(); ++i)
        if (ACombo->ItemChecked(i))
            tags.push_back(ACombo->ItemTag(i));
    return DS::JoinInt64Array(tags, QLatin1Char(','));
}

// Tells whether the editor shows something else than when it was filled.
bool TMPRAnimalsDelegate::EditorChanged(const QWidget *AEditor)
{
    const QVariant initial = AEditor->property(InitialProperty);
    // Without a recorded start the editor counts as changed, so that an input is written rather
    // than lost.
    if (!initial.isValid())
        return true;
    if (auto *combo = qobject_cast<const TcxCheckComboBox *>(AEditor))
        return CheckedTags(combo) != initial.toString();
    if (auto *combo = qobject_cast<const QComboBox *>(AEditor))
        return combo->currentIndex() != initial.toInt();
    if (auto *edit = qobject_cast<const QLineEdit *>(AEditor))
        return edit->text() != initial.toString();
    return true;
}

// Two tests come before a write: the editor must show something new, and the new value must differ
// from the stored one. Then the row is marked, the value set and CellEdited called with the old
// value.
void TMPRAnimalsDelegate::setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const
{
    Q_UNUSED(AModel);
    const int code = CodeOf(AIndex);
    const int row = FDialog->SourceRow(AIndex);
    // Walking through a cell writes nothing: the shown text is not always the stored value
    // (a rack of the first yield, written back, would land on every sampled yield).
    if (!EditorChanged(AEditor))
        return;
    // Null stands for an emptied cell: no text, no tick or the first status entry all leave it in
    // place.
    Variant value = Variant::Null();
    if (auto *combo = qobject_cast<TcxCheckComboBox *>(AEditor)) {
        std::vector<qint64> tags;
        for (int i = 0; i < combo->ItemCount(); ++i)
            if (combo->ItemChecked(i))
                tags.push_back(combo->ItemTag(i));
        if (!tags.empty())
            value = Variant(DS::JoinInt64Array(tags, QLatin1Char(',')));
    } else if (auto *combo = qobject_cast<QComboBox *>(AEditor)) {
        // Works as a direct look-up because createEditor added the entries in the list's order. An
        // index outside the list leaves the value null.
        const int index = combo->currentIndex();
        if (index >= 0 && index < FDialog->StatusItems().Count())
            value = FDialog->StatusItems().Item(index).Value;
        if (value.IsEmpty())
            value = Variant::Null();
    } else if (auto *edit = qobject_cast<QLineEdit *>(AEditor)) {
        // Yields are stored as numbers, so a typed 0 is a value and differs from an empty cell.
        // Rack, bottle and barcode stay texts, which keeps a list such as "1,2" whole.
        const QString text = edit->text().trimmed();
        if (!text.isEmpty())
            value = IsYieldCode(code) ? Variant(text.toInt()) : Variant(text);
    } else {
        QStyledItemDelegate::setModelData(AEditor, AModel, AIndex);
        return;
    }
    const Variant old = FDialog->Value(row, code);
    if (old.SameAs(value))
        return;
    // Only what the user typed counts as unsaved: the rules' own proposals ask nothing.
    FDialog->SetModified(row);
    // CellEdited must come after the write: for a status or a rack it reads the new value from the
    // row and not from its arguments.
    FDialog->SetValue(row, code, value);
    FDialog->CellEdited(row, code, old);
}

// Guards the check box of "Confirmed", which is switched in the cell without an editor and so does
// not pass through setModelData.
bool TMPRAnimalsDelegate::editorEvent(QEvent *AEvent, QAbstractItemModel *AModel, const QStyleOptionViewItem &AOption,
                                      const QModelIndex &AIndex)
{
    // The events that can switch a check box: the mouse released or double clicked, Space and
    // Select. Only these ask CanEditConfirmed, as its refusal shows a message that moving the
    // mouse or other keys must not bring up.
    const bool toggles = AEvent->type() == QEvent::MouseButtonRelease || AEvent->type() == QEvent::MouseButtonDblClick
                         || (AEvent->type() == QEvent::KeyPress
                             && (static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Space
                                 || static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Select));
    if (toggles && CodeOf(AIndex) == DS::icConfirmed && !FDialog->CanEditConfirmed(FDialog->SourceRow(AIndex)))
        return true;
    // The state before and after is compared, since an event can be handled without switching
    // anything. Only a real switch marks the row as edited.
    const QVariant before = AIndex.data(Qt::CheckStateRole);
    const bool handled = QStyledItemDelegate::editorEvent(AEvent, AModel, AOption, AIndex);
    if (handled && AIndex.isValid() && AIndex.data(Qt::CheckStateRole) != before)
        FDialog->SetModified(FDialog->SourceRow(AIndex));
    return handled;
}

// Sees the keys and the focus changes of an open editor before Qt does. Returning true keeps an
// event from the editor and from Qt's own closing, which is how a refused rack, bottle or barcode
// holds the user in its cell.
bool TMPRAnimalsDelegate::eventFilter(QObject *AObject, QEvent *AEvent)
{
    auto *editor = qobject_cast<QWidget *>(AObject);
    const int code = editor ? editor->property(ItemCodeProperty).toInt() : 0;
    if (AEvent->type() == QEvent::Wheel && code == DS::icStatus)
        return true;   // the wheel never changes a status
    if (code == DS::icStatus && AEvent->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        // Paging belongs to the grid: in the combo it would jump to the first or last status
        // and post it at once, clearing the row's rack and bottle.
        if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) {
            // The editor is closed before the key is sent on: the grid's keyPressEvent tests
            // IsEditing first. The QPointer covers the case that closing takes the grid away.
            QPointer<TMPRAnimalsGridView> grid(FDialog->grdMPRAnimals);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
            if (grid) {
                QKeyEvent page(QEvent::KeyPress, key->key(), key->modifiers());
                QCoreApplication::sendEvent(grid, &page);
            }
            return true;
        }
    }
    const bool sampleIdent = code == DS::icRack || code == DS::icBottle || code == DS::icBarcode;
    auto *edit = qobject_cast<QLineEdit *>(editor);
    // The rules of a sample identifier judge what the user typed; a value walked past stays.
    auto valid = [this, code, edit] {
        if (!EditorChanged(edit))
            return true;
        // The row is that of the grid's current cell, taken to be the cell being edited. The
        // lambda needs a line edit; both places that call it test for one first.
        const int row = FDialog->SourceRow(FDialog->grdMPRAnimals->currentIndex());
        if (code == DS::icRack)
            return FDialog->ValidateRack(row, edit->text());
        if (code == DS::icBottle)
            return FDialog->ValidateBottle(row, edit->text());
        return FDialog->ValidateBarcode(row, edit->text());
    };
    if (edit && AEvent->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        const bool leaves = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return
                            || key->key() == Qt::Key_Enter;
        if (leaves && sampleIdent && !valid())
            return true;   // the editor stays open on a refusal
        // Down in the last yield column posts and goes on as Enter does. The EditNextItem hint
        // leads to moveCursor and from there to ForwardMove.
        if (key->key() == Qt::Key_Down && code == FDialog->LastYieldCode()) {
            Q_EMIT commitData(edit);
            Q_EMIT closeEditor(edit, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    if (edit && AEvent->type() == QEvent::FocusOut && sampleIdent) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(AEvent)->reason();
        // A message box or popup takes the focus for a moment: keep the editor as it is.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return true;
        if (!valid()) {
            // The focus is still on its way to another widget here, so it is fetched back once
            // that has finished. With the editor as context the call is dropped if the editor is
            // deleted before.
            QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(AObject, AEvent);
}

// ---- dialog ----

TfrmEditMPRAnimals::TfrmEditMPRAnimals(qint64 AMPRID, QWidget *AParent)
    : TfrmBaseEdit(AParent), ui(std::make_unique<Ui::TfrmEditMPRAnimals>())
{
    setObjectName(QStringLiteral("frmEditMPRAnimals"));
    setWindowTitle(QStringLiteral("Batch entry sampling"));
    auto *page = new QWidget;
    ui->setupUi(page);
    pcBase->addTab(page, QStringLiteral("General"));
    lblWarning = ui->lblWarning;
    chkConfirmedInMPR = ui->chkConfirmedInMPR;
    deMilkingDate = ui->deMilkingDate;
    grdMPRAnimals = ui->grdMPRAnimals;
    btnEditRacks = ui->btnEditRacks;
    btnRemoveAnimals = ui->btnRemoveAnimals;
    btnAddAnimal = ui->btnAddAnimal;
    resize(994, 721);

    // The action buttons stand in the bottom bar before Cancel and Save.
    if (auto *bar = qobject_cast<QBoxLayout *>(Panel1->layout())) {
        // Each insertion at position 0 pushes the earlier ones to the right, so the bar reads from
        // the left: edit racks, remove animals, add animal.
        bar->insertWidget(0, btnAddAnimal);
        bar->insertWidget(0, btnRemoveAnimals);
        bar->insertWidget(0, btnEditRacks);
    }
    // The button must not close the dialog by itself: Save calls done only after the server has
    // accepted the rows, so a refused post leaves them on the screen.
    SetButtonModalResult(btnSave, mrNone);
    // Cancel, Escape and the close box ask before typed rows are dropped.
    SetButtonModalResult(btnCancel, mrNone);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditMPRAnimals::CancelClicked);

    // 1. The warning: bold orange text, hidden.
    QFont bold = lblWarning->font();
    bold.setBold(true);
    lblWarning->setFont(bold);
    lblWarning->setStyleSheet(QStringLiteral("color: #FFA500;"));   // TColor 42495
    lblWarning->hide();

    // 2. The session.
    LoadMPR(AMPRID);

    // 3, 4. The grid over its source.
    FMPRDatasource = new TMPRAnimalDatasource(FMPR.get(), this);
    FMPRDatasource->setObjectName(QStringLiteral("FMPRDatasource"));
    // The columns must be there before ColumnOf is of use, thus before the frozen name, the first
    // sort and the SetColumnShown calls below.
    BuildColumns();
    FProxy = new TtvnGridSortProxy(this);
    FProxy->setDynamicSortFilter(false);   // rows stay put while the user types
    FProxy->setSourceModel(FMPRDatasource);
    grdMPRAnimals->Dialog = this;
    grdMPRAnimals->setModel(FProxy);
    grdMPRAnimals->setItemDelegate(new TMPRAnimalsDelegate(this));
    grdMPRAnimals->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The animal's name stays in view at the end of a row.
    grdMPRAnimals->FreezeColumn(ColumnOf(DS::icName));
    // AnyKeyPressed lets the user type straight into the current cell, without opening it first.
    grdMPRAnimals->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed);
    // Texts stay on one line; the dialog sizes the columns to their captions and contents
    // (FitColumns), so that numbers and ear tags are never cut.
    grdMPRAnimals->setWordWrap(false);
    QHeaderView *columns = grdMPRAnimals->horizontalHeader();
    columns->setSectionsMovable(false);
    // Fixed sections cannot be dragged, so FitColumns alone decides the widths and overwrites
    // nothing the user has set.
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setStretchLastSection(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grdMPRAnimals->viewport()->installEventFilter(this);
    grdMPRAnimals->verticalHeader()->setDefaultSectionSize(grdMPRAnimals->fontMetrics().height() + 8);
    grdMPRAnimals->setSortingEnabled(true);
    grdMPRAnimals->sortByColumn(ColumnOf(DS::icItemNR), Qt::AscendingOrder);
    // A reload resets the header's columns: the dialog's choices are applied again.
    connect(FProxy, &QAbstractItemModel::modelReset, this, [this] {
        for (auto it = FColumnShown.cbegin(); it != FColumnShown.cend(); ++it)
            grdMPRAnimals->BandedHeader()->SetColumnVisible(ColumnOf(it.key()), it.value());
        FitColumns();
    });

    // 5. Columns by the session and the capabilities.
    const int milkings = FMPR ? FMPR->MilkingsCount.GetValueOrDefault(0) : 0;
    // Two milkings show the first two yields and three show all of them; any other count, such as
    // 0 or 4, shows none at first. LoadMPRAnimals can still add the second and third when a loaded
    // row has that many milkings.
    SetColumnShown(DS::icYield1, milkings >= 1 && milkings <= 3);
    SetColumnShown(DS::icYield2, milkings == 2 || milkings == 3);
    SetColumnShown(DS::icYield3, milkings == 3);
    SetColumnShown(DS::icBarcode, HasCapability(KRDCapability::BarcodeIds));
    SetColumnShown(DS::icRack, FMPRDatasource->ShowRacks());

    connect(chkConfirmedInMPR, &QCheckBox::toggled, this,
            [this](bool AOn) { SetColumnShown(DS::icConfirmedCount, AOn); });
    connect(deMilkingDate, &TcxtvnDateEdit::EditValueChanged, this, &TfrmEditMPRAnimals::MilkingDateChanged);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditMPRAnimals::Save);
    connect(btnEditRacks, &QPushButton::clicked, this, &TfrmEditMPRAnimals::EditRacks);
    connect(btnRemoveAnimals, &QPushButton::clicked, this, &TfrmEditMPRAnimals::RemoveAnimals);
    connect(btnAddAnimal, &QPushButton::clicked, this, &TfrmEditMPRAnimals::AddAnimal);
    btnRemoveAnimals->setEnabled(false);
    // Connected after setModel, because a view gets a new selection model with its model; a
    // connection made earlier would listen to the old one.
    connect(grdMPRAnimals->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { btnRemoveAnimals->setEnabled(grdMPRAnimals->selectionModel()->hasSelection()); });
}

TfrmEditMPRAnimals::~TfrmEditMPRAnimals()
{
    // An open editor may lose its focus while the widgets go: it must not reach this dialog.
    grdMPRAnimals->Dialog = nullptr;
    // The columns' texts read members of this dialog: the grid lets go of them first.
    grdMPRAnimals->setModel(nullptr);
    QAbstractItemDelegate *delegate = grdMPRAnimals->itemDelegate();
    // The delegate holds a bare pointer to this dialog and filters the events of an open editor. A
    // plain delegate, owned by the grid, takes its place before it is deleted.
    grdMPRAnimals->setItemDelegate(new QStyledItemDelegate(grdMPRAnimals));
    delete delegate;
    // The grid's source points at the session: release the rows first.
    if (FMPRDatasource)
        FMPRDatasource->SetMPR(nullptr);
}

// Answers false as long as there is no datasource.
bool TfrmEditMPRAnimals::HasCapability(quint8 ACode) const
{
    return FMPRDatasource ? FMPRDatasource->HasCapability(ACode) : false;
}

// Leaves FMPR empty when the session cannot be read or is not the one asked for. Execute tests for
// that and does not open the dialog; the other methods treat a missing session as id 0 or do
// nothing.
void TfrmEditMPRAnimals::LoadMPR(qint64 AMPRID)
{
    FMPR.reset();
    std::shared_ptr<IRestResult> result;
    try {
        GetRestActionManager()
            ->NewAction()
            ->SetRestURI(QStringLiteral("/mpr/editform"))
            ->SetQueryParams([AMPRID](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), QString::number(AMPRID)); })
            ->Get(result);
    } catch (...) {
        return;   // reported by the server-error procedure; no session
    }
    QString failure;
    FMPR = LoadedRecord<TMPREditForm>(result, failure);
    // Rows entered under another session's form would be saved into that session.
    DropRecordOfAnother(FMPR, AMPRID, [](const TMPREditForm &AMPR) { return AMPR.MPRID; }, &failure);
    if (!failure.isEmpty())
        ShowFailure(Translate(QStringLiteral("Error: ")) + failure);
}

// The order here is the order on the screen and, as sections cannot be moved, also the one in
// which Tab walks. ForwardMove counts on it: it compares column positions and expects "Confirmed"
// to follow the status.
void TfrmEditMPRAnimals::BuildColumns()
{
    auto column = [this](int ACode, const char *ACaption, bool AEditable = false, bool AHidden = false) {
        TtvnGridColumn result(ACode, Translate(QString::fromLatin1(ACaption)));
        result.Editable = AEditable;
        result.Hidden = AHidden;
        return result;
    };
    std::vector<TtvnGridColumn> columns;
    columns.push_back(column(DS::icID, "ID", false, true));
    columns.push_back(column(DS::icMPRID, "MPRID", false, true));
    columns.push_back(column(DS::icNumber, "Animal number"));
    columns.back().Sort = TtvnGridSort::gsNatural;
    columns.push_back(column(DS::icName, "Name"));
    columns.back().Sort = TtvnGridSort::gsNatural;
    columns.push_back(column(DS::icEartag, "Eartag"));
    columns.push_back(column(DS::icItemNR, "ItemNR"));
    columns.push_back(column(DS::icYield1, "Milk yields 1", true));
    columns.push_back(column(DS::icYield2, "Milk yields 2", true));
    columns.push_back(column(DS::icYield3, "Milk yields 3", true));
    columns.push_back(column(DS::icRack, "Rack number", true));
    columns.back().Compare = CompareRackTexts;
    columns.push_back(column(DS::icBottle, "Bottle number", true));
    columns.back().Compare = CompareRackTexts;
    columns.push_back(column(DS::icBarcode, "Barcode", true));
    columns.push_back(column(DS::icStatus, "Status", true));
    // Looks the description up when the cell is painted. The columns are built before any code
    // list is loaded, and a list that ApplyCodeLists fills later is used without building them
    // again.
    columns.back().Format = [this](const Variant &AValue) {
        return AValue.IsEmptyOrNull() ? QString() : FStatusItems.DescriptionOf(Variant(AValue.ToInt32()));
    };
    columns.push_back(column(DS::icConfirmed, "Confirmed", true));
    columns.back().Kind = TtvnGridColumnKind::ckCheck;
    columns.push_back(column(DS::icAnimalID, "AnimalID", false, true));
    // The results stay hidden here; FormShow brings them up for the tester's view.
    for (const auto &[code, caption] : std::initializer_list<std::pair<int, const char *>>{
             {DS::icProtein, "Protein"}, {DS::icFat, "Fat"}, {DS::icLactose, "Lactose"}, {DS::icCells, "Cellcount"},
             {DS::icNefa, "Nefa"}, {DS::icUrea, "Urea"}, {DS::icMixed, "Mixed"}})
        columns.push_back(column(code, caption, false, true));
    columns.push_back(column(DS::icObjectIndex, "ObjectIndex", false, true));
    columns.push_back(column(DS::icOrders, "Orders", true));
    // Turns the stored tags into descriptions, so "2,5" shows the texts of items 2 and 5 with a
    // semicolon between them. A tag missing from the list shows as its number and does not
    // disappear.
    columns.back().Format = [this](const Variant &AValue) {
        QStringList texts;
        for (const QString &part : AValue.ToString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int index = WholeNumber(part) ? FOrderItems.IndexOfTag(*WholeNumber(part)) : -1;
            texts << (index >= 0 ? FOrderItems.Item(index).Description : part);
        }
        return texts.join(QStringLiteral("; "));
    };
    columns.push_back(column(DS::icTimes, "Times", false, true));
    columns.push_back(column(DS::icConfirmedCount, "Confirmed in MPR", false, true));
    columns.push_back(column(DS::icYieldStatus, "Yield status", false, true));
    FMPRDatasource->SetColumns(std::move(columns));
}

// A negative result means that there is no such column, which ColumnShown, SetValue and ViewIndex
// test for.
int TfrmEditMPRAnimals::ColumnOf(int AItemCode) const
{
    return FMPRDatasource->ColumnOfItemCode(AItemCode);
}

// Notes the choice in FColumnShown besides applying it, because the header forgets it at a model
// reset and the handler in the constructor then applies the noted choices again. A column hidden
// by another way would come back.
void TfrmEditMPRAnimals::SetColumnShown(int AItemCode, bool AShown)
{
    FColumnShown.insert(AItemCode, AShown);
    grdMPRAnimals->BandedHeader()->SetColumnVisible(ColumnOf(AItemCode), AShown);
    FitColumns();
}

bool TfrmEditMPRAnimals::eventFilter(QObject *AObject, QEvent *AEvent)
{
    // After the layout settled (a scroll bar coming or going resizes the viewport again).
    if (grdMPRAnimals && AObject == grdMPRAnimals->viewport() && AEvent->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &TfrmEditMPRAnimals::FitColumns);
    // The resize is only observed, not consumed: the viewport still has to handle it.
    return TfrmBaseEdit::eventFilter(AObject, AEvent);
}

// Works in three steps: measure each shown column, narrow the name if the room is short, then
// spread what is left. FFitting stops a second run from starting inside the first, as changing the
// sections can cause a new layout.
void TfrmEditMPRAnimals::FitColumns()
{
    if (!grdMPRAnimals || !FMPRDatasource || FFitting)
        return;
    FFitting = true;
    QHeaderView *header = grdMPRAnimals->horizontalHeader();
    // Each shown column gets the width of its caption or its widest text (the rows in view
    // and a sample beyond), whichever is larger.
    const int rows = FProxy ? FProxy->rowCount() : 0;
    const QFontMetrics metrics(grdMPRAnimals->font());
    const int padding = metrics.horizontalAdvance(QLatin1Char('0')) * 2 + 8;
    std::vector<std::pair<int, int>> widths;   // logical column, width
    // Texts repeat down a column and across columns (yields, dates, codes): each is measured once.
    QHash<QString, int> advances;
    const auto advanceOf = [&](const QString &AText) {
        auto it = advances.constFind(AText);
        if (it == advances.cend())
            it = advances.insert(AText, metrics.horizontalAdvance(AText));
        return *it;
    };
    int total = 0;
    // Goes through the columns as they stand on the screen, so that the last entry of widths is
    // the rightmost one, which takes up the rounding below.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        int width = header->sectionSizeHint(column);
        const int code = FMPRDatasource->Column(column).ItemCode;
        // This column shows a box and no text, so the width of the indicator is measured.
        if (code == DS::icConfirmed) {
            width = std::max(width, grdMPRAnimals->style()->pixelMetric(QStyle::PM_IndicatorWidth) + padding);
        } else {
            // At most 500 rows are measured, in their sorted order, which bounds the work for a
            // large herd. A longer text further down does not widen its column.
            for (int row = 0; row < std::min(rows, 500); ++row) {
                const QString text = FProxy->index(row, column).data(Qt::DisplayRole).toString();
                width = std::max(width, advanceOf(text) + padding);
            }
        }
        widths.emplace_back(column, width);
        total += width;
    }
    // What is left over goes to the columns in proportion, so the grid fills its width; when
    // the room is short, the name gives way down to its caption first.
    const int room = grdMPRAnimals->viewport()->width() - 1;
    const int name = ColumnOf(DS::icName);
    for (auto &[column, width] : widths)
        if (column == name && total > room) {
            // With 1000 pixels needed, 900 available and a name of 200, the name shrinks to 100.
            // Were its caption to need 120 it would stop there, and the rest is reached by
            // scrolling, where the frozen name takes over.
            const int narrower = std::max(header->sectionSizeHint(column), width - (total - room));
            total -= width - narrower;
            width = narrower;
        }
    // Needing 800 with room for 1000 gives a factor of 1.25, so a column of 100 becomes 125. When
    // the room is too small the factor is 1 and the measured widths stand.
    double stretch = total > 0 && room > total ? double(room) / total : 1.0;
    int given = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        int width = int(widths[i].second * stretch);
        // Cutting to whole pixels loses a little at each column; the last one gets what remains,
        // so that no gap shows at the right edge.
        if (i + 1 == widths.size() && stretch > 1.0)
            width = std::max(widths[i].second, room - given);
        header->resizeSection(widths[i].first, width);
        given += width;
    }
    FFitting = false;
}

// Marks the dialog as unsaved and remembers the record by its address. The address still fits
// after rows above it are deleted, when a row number would point to another animal.
void TfrmEditMPRAnimals::SetModified(int ASourceRow)
{
    FModified = true;
    if (const TMPRDailyYieldForm *animal = FMPRDatasource->Animal(ASourceRow))
        FEditedRows.insert(animal);
}

// Tells rows the user typed in from rows only walked through. Save and ForwardMove change more in
// the former, so that a loaded row is not altered by passing over it.
bool TfrmEditMPRAnimals::RowEdited(int ASourceRow) const
{
    const TMPRDailyYieldForm *animal = FMPRDatasource->Animal(ASourceRow);
    return animal && FEditedRows.contains(animal);
}

bool TfrmEditMPRAnimals::ColumnShown(int AItemCode) const
{
    const int column = ColumnOf(AItemCode);
    return column >= 0 && grdMPRAnimals->BandedHeader()->IsColumnVisible(column);
}

Variant TfrmEditMPRAnimals::Value(int ASourceRow, int AItemCode) const
{
    return FMPRDatasource->GetValue(ASourceRow, AItemCode);
}

// Writes through setData, the usual way by which attached views learn of a change. A code without
// a column goes to the datasource directly. Nothing is marked as edited here; that is up to the
// caller.
void TfrmEditMPRAnimals::SetValue(int ASourceRow, int AItemCode, const Variant &AValue)
{
    const int column = ColumnOf(AItemCode);
    if (column >= 0)
        FMPRDatasource->setData(FMPRDatasource->index(ASourceRow, column), QVariant::fromValue(AValue), TtvnGridModel::ValueRole);
    else
        FMPRDatasource->SetValue(ASourceRow, AItemCode, AValue);
}

// Needed before Value, SetValue or Animal get a row from the grid: after sorting, the third line
// on the screen can be any record of the list.
int TfrmEditMPRAnimals::SourceRow(const QModelIndex &AViewIndex) const
{
    return grdMPRAnimals->MapToSource(AViewIndex).row();
}

// Gives an invalid index for a row past either end or a missing column. Callers build on that:
// asking for the row after the last one is how they notice the end of the grid.
QModelIndex TfrmEditMPRAnimals::ViewIndex(int AViewRow, int AItemCode) const
{
    const int column = ColumnOf(AItemCode);
    if (column < 0 || AViewRow < 0 || AViewRow >= FProxy->rowCount())
        return {};
    return FProxy->index(AViewRow, column);
}

// With 3 milkings this is the first code plus 2, thus the third yield. A missing session or a
// count outside 1 to 3 falls back to the first yield.
int TfrmEditMPRAnimals::LastYieldCode() const
{
    const int milkings = FMPR ? FMPR->MilkingsCount.GetValueOrDefault(0) : 0;
    return milkings >= 1 && milkings <= 3 ? DS::icYield1 + milkings - 1 : DS::icYield1;
}

// The rows are loaded at the first show only; loading them again at a later one would drop what
// has been typed.
void TfrmEditMPRAnimals::showEvent(QShowEvent *AEvent)
{
    TfrmBaseEdit::showEvent(AEvent);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Runs once: it settles the milking date, warns about a session already calculated and then loads
// the rows. The date has to be set first, since the rows are asked for by it.
void TfrmEditMPRAnimals::FormShow()
{
    for (int code : {DS::icProtein, DS::icFat, DS::icLactose, DS::icCells, DS::icNefa, DS::icUrea, DS::icTimes, DS::icMixed,
                     DS::icYieldStatus})
        SetColumnShown(code, TesterUI());
    if (TesterUI()) {
        resize(width() + 220, height());
        FMPRDatasource->SetShowSeperatedSampleIdents(true);
    }
    FMilkingDate = FMPR && FMPR->MCDate.HasValue() ? DateToQt(FMPR->MCDate.Value()) : ClientToday();
    {
        // Blocked, because the change would otherwise reach MilkingDateChanged, which asks about
        // unsaved data and loads the rows.
        const QSignalBlocker blocker(deMilkingDate);
        deMilkingDate->SetDate(DateFromQt(FMilkingDate).Value);
    }
    LoadMPRProgress();
    LoadMPRAnimals(FMilkingDate, FMPR ? FMPR->MPRID.GetValueOrDefault(0) : 0);
    // With no rows ViewIndex gives an invalid index and the grid starts without a current cell.
    const QModelIndex first = ViewIndex(0, DS::icStatus);
    if (first.isValid())
        grdMPRAnimals->setCurrentIndex(first);
    grdMPRAnimals->setFocus();
}

// Fetches only a warning, so a request that fails or gives no record is passed over and the entry
// goes on.
void TfrmEditMPRAnimals::LoadMPRProgress()
{
    if (!FMPR)
        return;
    const qint64 id = FMPR->MPRID.GetValueOrDefault(0);
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/progress"))
        ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), QString::number(id)); })
        ->Get(result);
    if (!result || !result->GetSuccessful())
        return;
    std::unique_ptr<TMPRProgress> progress = ReadRecord<TMPRProgress>(*result);
    // Another session's progress says nothing of this one.
    DropRecordOfAnother(progress, id, [](const TMPRProgress &AProgress) { return AProgress.MPRID; });
    if (progress && progress->MPR.GetValueOrDefault(false)) {
        const QString second = Translate(QStringLiteral("Editing the MPR data will cause the server to recreate the MPR."));
        ShowMessageBox(Translate(QStringLiteral("This MPR has already been calculated.")) + QLatin1Char('\n') + second,
                       Translate(QStringLiteral("Batch entry")), mbxOK | mbxIconWarning);
        // The message box is gone after one click; the label keeps the warning in view during the
        // entry.
        lblWarning->setText(Translate(QStringLiteral("Warning")) + QStringLiteral(": ") + second);
        lblWarning->show();
    }
}

// Rebuilds the status and order lists from the codes that come along with a row, and shows the
// orders column only if there are any to choose from. It runs before the list reaches the
// datasource.
void TfrmEditMPRAnimals::ApplyCodeLists(const TMPRDailyYieldForm &ARow)
{
    FStatusItems.BeginUpdate();
    FStatusItems.Clear();
    // The entry without a value must stay first: the delegate shows index 0 for a row without
    // status, and choosing it clears the status.
    FStatusItems.Add().Value = Variant::Null();
    for (const auto *codes : {&ARow.MCRemarkCodes, &ARow.MCStatusProdCodes})
        for (const auto &code : *codes) {
            if (!code)
                continue;
            TcxImageComboBoxItem &item = FStatusItems.Add();
            item.Description = code->description1.AsString();
            // Stored as a 32-bit number, the same type in which the delegate and the column's
            // Format look a status up.
            item.Value = Variant(qint32(code->code));
        }
    FStatusItems.EndUpdate();
    SetColumnShown(DS::icOrders, !ARow.SamplingOrderCodes.empty());
    FOrderItems.BeginUpdate();
    FOrderItems.Clear();
    for (const auto &code : ARow.SamplingOrderCodes) {
        if (!code)
            continue;
        TcxCheckComboBoxItem &item = FOrderItems.Add();
        item.Description = code->description1.AsString();
        item.Tag = code->code;
    }
    FOrderItems.EndUpdate();
    FMPRDatasource->SetMPRNullableStatusses(ARow.MCNullRemStatCodes);
}

// Only prepares the request; the caller adds its own handling and sends it with Get. Loading and
// AdoptStoredRows share it, so both ask for exactly the same session and day.
TRestAction *TfrmEditMPRAnimals::AnimalsOfDay(qint64 AMPRID, const QDate &ADate)
{
    return GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/animals"))
        ->SetQueryParams([AMPRID, ADate](const IQueryParams &AParams) {
            AParams->Add(QStringLiteral("MPRID"), QString::number(AMPRID));
            AParams->Add(QStringLiteral("DATE"), QueryDateText(ADate));
        });
}

// Replaces the rows by those of the given day and starts the bookkeeping of edits afresh. Whatever
// was typed is lost, so callers ask or save first.
void TfrmEditMPRAnimals::LoadMPRAnimals(const QDate &ADate, qint64 AMPRID)
{
    // Emptied before the request: if that fails, the grid shows nothing and not the rows of the
    // former day under the new date.
    FMPRDatasource->SetAnimalList(nullptr);
    std::shared_ptr<IRestResult> result;
    AnimalsOfDay(AMPRID, ADate)
        ->SetBusyManager(BusyManagerOrNone())
        ->Get(result);
    QString failure;
    IList<TMPRDailyYieldForm> list = LoadedList<TMPRDailyYieldForm>(result, failure);
    // Another session's rows are never shown, nor saved, as this one's.
    const bool read = list != nullptr;
    DropListOfAnother(list, AMPRID, [](const TMPRDailyYieldForm &ARow) { return ARow.MPRID; }, &failure);
    if (!failure.isEmpty())
        ShowFailure(Translate(QStringLiteral("Error: ")) + failure);
    if (!list) {
        // Three cases arrive here without a list. Rows of another session and a failed request end
        // the loading; a successful answer without rows goes on with an empty list, to which
        // animals can be added.
        if (read || !result || !result->GetSuccessful())
            return;
        list = std::make_shared<TObjectList<TMPRDailyYieldForm>>();
    }
    if (!list->empty()) {
        ApplyCodeLists(*list->back());
        // The highest number of milkings in any row. A session set to 1 with a row of 3 gets the
        // second and third yield columns too, as that row's yields would otherwise be out of
        // sight. Columns are only added here.
        const int most = [&list] {
            int result = 0;
            for (const auto &row : *list)
                result = std::max(result, int(row->Milkings.GetValueOrDefault(0)));
            return result;
        }();
        if (most > 1)
            SetColumnShown(DS::icYield2, true);
        if (most > 2)
            SetColumnShown(DS::icYield3, true);
    }
    FMPRDatasource->SetAnimalList(list);
    FModified = false;
    // The addresses belong to the records of the former list and must go with it; a new record
    // could come to lie at an old address.
    FEditedRows.clear();
    // The ids known from the server at this moment. AdoptStoredRows recognizes by them which
    // stored rows have appeared since.
    FLoadedIds.clear();
    for (const auto &row : *list)
        if (row->ID.GetValueOrDefault(0) > 0)
            FLoadedIds.insert(row->ID.Value());
    FRowsUnsure = false;
    FitColumns();
    // The proxy does not sort by itself, so new rows are sorted here: by the column the user last
    // chose, or by the item number when there is none.
    FProxy->sort(FProxy->sortColumn() >= 0 ? FProxy->sortColumn() : ColumnOf(DS::icItemNR), FProxy->sortOrder());
}

// Cancel, with everything led to it, closes at once when nothing is unsaved; otherwise only OK
// closes, and Cancel is the preset answer.
void TfrmEditMPRAnimals::CancelClicked()
{
    if (FModified
        && ShowMessageDialog(Translate(QStringLiteral("Batch entry")),
                             Translate(QStringLiteral("This will discard any unsaved data on this date!")), mtInformation,
                             {mdbOK, mdbCancel}, mdbCancel, false, 460, true)
               != mrOk)
        return;
    done(mrCancel);
}

void TfrmEditMPRAnimals::MilkingDateChanged()
{
    const Variant value = deMilkingDate->EditValue();
    const QDate date = value.IsEmptyOrNull() ? QDate() : DateToQt(TDate(value.Date().Value));
    // Putting the shown date in again is no change and asks nothing.
    if (date == FMilkingDate)
        return;
    const int answer = ShowMessageDialog(Translate(QStringLiteral("Batch entry")),
                                         Translate(QStringLiteral("This will discard any unsaved data on this date!")),
                                         mtInformation, {mdbOK, mdbCancel}, mdbCancel, false, 460, true);
    // Only OK together with a valid date loads other rows. In all other cases the former date is
    // put back, with signals blocked so that this does not ask again; emptying the field thus ends
    // with the old date.
    if (answer == mrOk && date.isValid()) {
        FMilkingDate = date;
        LoadMPRAnimals(FMilkingDate, FMPR ? FMPR->MPRID.GetValueOrDefault(0) : 0);
    } else {
        const QSignalBlocker blocker(deMilkingDate);
        deMilkingDate->SetDate(DateFromQt(FMilkingDate).Value);
    }
}

void TfrmEditMPRAnimals::ShowInfo(const QString &AText, const QString &ACaption)
{
    ShowMessageDialog(ACaption.isEmpty() ? Translate(QStringLiteral("Batch entry")) : ACaption, AText, mtInformation, {mdbOK},
                      mdbOK, false, 460, true);
}

// Tells whether some milking of the animal would keep the typed rack, bottle or barcode. An empty
// text passes, as does a row without a record. On a refusal the user gets the first reason that
// fits: no yield yet, no bottle filling, or no sampled milking.
bool TfrmEditMPRAnimals::SampleIdentTaken(int ASourceRow, int AItemCode, const QString &AText)
{
    const TMPRDailyYieldForm *animal = FMPRDatasource->Animal(ASourceRow);
    if (AText.trimmed().isEmpty() || !animal || FMPRDatasource->SampleIdentTakers(*animal, AItemCode) > 0)
        return true;
    // Nothing would keep the value: say why instead of letting it vanish.
    const qint32 bottleFilling = FMPR ? FMPR->BOTTLEFILLING.GetValueOrDefault(0) : 0;
    if (!animal->HasYields())
        ShowInfo(Translate(QStringLiteral("Enter a milk yield first: a rack, bottle or barcode belongs to a sampled milking.")));
    else if (FMPR && FMPR->MILK_PRODUCTION.GetValueOrDefault(0) == 1 && (bottleFilling < 0 || bottleFilling > 4))
        ShowInfo(Translate(QStringLiteral("The MPR has no bottle filling, so no milking takes a sample. Choose the bottle filling in the MPR first.")));
    else
        ShowInfo(Translate(QStringLiteral("No milking of this animal takes a sample, so this value cannot be kept.")));
    return false;
}

bool TfrmEditMPRAnimals::ValidateBarcode(int ASourceRow, const QString &AText)
{
    return SampleIdentTaken(ASourceRow, DS::icBarcode, AText);
}

// Refuses a rack that no milking would keep, one that is full, and a rack and bottle pair that
// another row already has. An empty text passes, and without shown racks only the first test
// applies.
bool TfrmEditMPRAnimals::ValidateRack(int ASourceRow, const QString &AText)
{
    const QString rack = AText.trimmed();
    if (!SampleIdentTaken(ASourceRow, DS::icRack, rack))
        return false;
    if (rack.isEmpty() || !FMPRDatasource->ShowRacks())
        return true;
    const int rows = FMPRDatasource->RowCount();
    if (!HasCapability(KRDCapability::KODA)) {
        int bottles = 0;
        // Counts the other rows that hold this rack and some bottle; the row being edited is left
        // out, so it does not count against itself. The texts must be equal: a row with "1,2" does
        // not count for rack 1.
        for (int row = 0; row < rows; ++row)
            if (row != ASourceRow && Value(row, DS::icRack).ToString() == rack && !Value(row, DS::icBottle).ToString().isEmpty())
                ++bottles;
        if (bottles >= DS::BottlesPerRack) {
            ShowInfo(Translate(QStringLiteral("Maximum number of bottles reached for this rack")));
            return false;
        }
    }
    const QString bottle = Value(ASourceRow, DS::icBottle).ToString();
    const int bottleNr = WholeNumber(bottle).value_or(0);
    // The pair is compared only when both are whole numbers other than 0. A bottle list such as
    // "3,4" counts as 0 and skips this test.
    if (bottleNr != 0 && WholeNumber(rack).value_or(0) != 0) {
        for (int row = 0; row < rows; ++row)
            if (row != ASourceRow && Value(row, DS::icRack).ToString() == rack && Value(row, DS::icBottle).ToString() == bottle) {
                ShowInfo(Translate(QStringLiteral("This rack/bottle combination has already been entered")));
                return false;
            }
    }
    return true;
}

// Checks each bottle of a list by itself, so in "3,4" both must be free. With racks a bottle has
// to be unique within its rack, without them among all loaded rows.
bool TfrmEditMPRAnimals::ValidateBottle(int ASourceRow, const QString &AText)
{
    if (AText.trimmed().isEmpty())
        return true;
    if (!SampleIdentTaken(ASourceRow, DS::icBottle, AText))
        return false;
    const bool racks = FMPRDatasource->ShowRacks();
    const int rows = FMPRDatasource->RowCount();
    for (const QString &part : AText.split(QLatin1Char(','))) {
        const std::optional<qint32> bottle = WholeNumber(part);
        // Parts that are no whole number, such as the one after a trailing comma, are passed over.
        if (!bottle)
            continue;
        // Written anew from the number, so that a typed "07" is found against a stored "7".
        const QString bottleText = QString::number(*bottle);
        if (racks) {
            int rack = 0;
            // The last rack of a list counts: "5,6" gives 6. Without a usable rack the value stays
            // 0 and no comparison is made, since a bottle number repeats from rack to rack.
            const QStringList rackParts = Value(ASourceRow, DS::icRack).ToString().split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (!rackParts.isEmpty())
                rack = WholeNumber(rackParts.last()).value_or(0);
            if (rack > 0) {
                for (int row = 0; row < rows; ++row)
                    if (row != ASourceRow && Value(row, DS::icRack).ToString() == QString::number(rack)
                        && Value(row, DS::icBottle).ToString() == bottleText) {
                        ShowInfo(Translate(QStringLiteral("This bottle has already been entered")));
                        return false;
                    }
            }
        } else if (*bottle != 0) {
            for (int row = 0; row < rows; ++row)
                if (row != ASourceRow && Value(row, DS::icBottle).ToString() == bottleText) {
                    ShowInfo(Translate(QStringLiteral("This bottle has already been entered")));
                    return false;
                }
        }
        // With racks shown and without the KODA capability, a bottle number beyond the size of a
        // rack is refused.
        if (!HasCapability(KRDCapability::KODA) && racks && *bottle > DS::BottlesPerRack) {
            ShowInfo(Translate(QStringLiteral("Maximum number of bottles reached")));
            return false;
        }
    }
    return true;
}

// A row can be confirmed with a status of 1 or more, or with at least one yield. It shows its
// message itself, so it is called at the moment of the change and not for painting or enabling
// cells.
bool TfrmEditMPRAnimals::CanEditConfirmed(int ASourceRow)
{
    const Variant status = Value(ASourceRow, DS::icStatus);
    bool allowed = !status.IsEmptyOrNull() && status.ToInt32() >= 1;
    for (int code = DS::icYield1; code <= DS::icYield3 && !allowed; ++code)
        allowed = !Value(ASourceRow, code).IsEmptyOrNull();
    if (!allowed)
        ShowInfo(Translate(QStringLiteral("To confirm you first need to enter some data!")));
    return allowed;
}

// The rules that follow a change by the user, called by setModelData and the Delete key after the
// value is stored. Values set by SetValue alone, such as a proposed rack, do not pass here, so a
// rule does not set off another.
void TfrmEditMPRAnimals::CellEdited(int ASourceRow, int AItemCode, const Variant &AOldValue)
{
    if (AItemCode == DS::icStatus) {
        const Variant status = Value(ASourceRow, DS::icStatus);
        if (!status.IsEmptyOrNull() && FMPRDatasource->IsNullableStatus(status.ToInt32())) {
            // An animal without milking gives no sample: its positions are freed. (Writing an
            // empty value would change nothing.)
            if (TMPRDailyYieldForm *animal = FMPRDatasource->Animal(ASourceRow)) {
                FMPRDatasource->ClearSampleIdent(*animal, DS::icRack);
                FMPRDatasource->ClearSampleIdent(*animal, DS::icBottle);
            }
            // The row is no longer confirmed either: the tick applied to what stood there before
            // this status.
            SetValue(ASourceRow, DS::icConfirmed, Variant::Null());
            FMPRDatasource->DataChanged();
        }
        return;
    }
    if (AItemCode != DS::icRack || !HasCapability(KRDCapability::RackColumn))
        return;
    // A new rack while the previous animal's rack still has room: offer to move the earlier
    // animals of the old rack along.
    TMPRDailyYieldForm *animal = FMPRDatasource->Animal(Value(ASourceRow, DS::icObjectIndex).ToInt32());
    // Read back from the row, not passed in. A list of racks or an emptied cell gives no number,
    // and then there is nothing to move along.
    const std::optional<qint32> entered = WholeNumber(Value(ASourceRow, DS::icRack).ToString());
    // The offer needs an animal before this one and a bottle beyond the first. At bottle 1, or
    // with none, a new rack number is simply the start of a new rack.
    if (!animal || !entered || animal->ItemNR.GetValueOrDefault(0) <= 1 || !animal->HasYields()
        || animal->FirstYield()->RowNR.GetValueOrDefault(0) <= 1)
        return;
    Q_UNUSED(AOldValue);
    const qint32 item = animal->ItemNR.Value();
    const TMPRDailyYieldForm *previous = nullptr;
    // The previous animal is the one with the item number one lower, not the row above, which
    // depends on how the grid is sorted.
    for (const auto &row : *FMPRDatasource->AnimalList())
        if (row->ItemNR.GetValueOrDefault(0) == item - 1)
            previous = row.get();
    if (!previous || !previous->HasYields())
        return;
    const TMPRYield *first = previous->FirstYield();
    const qint32 oldRack = first->RackNumber.GetValueOrDefault(0);
    // No question when the old rack is full, when there was none or when the number is the same; a
    // change of rack is then expected or means nothing.
    if (first->RowNR.GetValueOrDefault(0) >= DS::BottlesPerRack || oldRack == 0 || oldRack == *entered)
        return;
    const int answer = ShowMessageDialog(
        Translate(QStringLiteral("Change rack numbers?")),
        FormatText(Translate(QStringLiteral("Change previous rack numbers from %s into %s?")),
                   {QString::number(oldRack), QString::number(*entered)}),
        mtConfirmation, {mdbYes, mdbNo}, mdbNo, false, 460, true);
    if (answer != mrYes)
        return;
    // The earlier animals whose bottle (the first yield) stands in the old rack move along;
    // other yields keep their rack.
    for (const auto &row : *FMPRDatasource->AnimalList()) {
        // Example: animals 1 to 3 stand in rack 5 and animal 4 is given rack 7. After Yes, 1 to 3
        // move to 7 as well. Animals with a higher item number stay where they are.
        if (row->ItemNR.GetValueOrDefault(0) > item || !row->HasYields())
            continue;
        TMPRYield *bottle = row->FirstYield();
        if (bottle->RackNumber.HasValue() && bottle->RackNumber.Value() == oldRack)
            bottle->RackNumber = *entered;
    }
    FMPRDatasource->DataChanged();
}

// Fills in the next free position when the user arrives at the status of a row without one. It
// does not call SetModified, so a proposal alone neither marks the row nor makes closing ask.
void TfrmEditMPRAnimals::ProposeRack(int ASourceRow)
{
    const Variant status = Value(ASourceRow, DS::icStatus);
    const int code = status.IsEmptyOrNull() ? 0 : status.ToInt32();
    const Variant item = Value(ASourceRow, DS::icItemNR);
    // Only a row without any rack or bottle gets a proposal: a stored bottle is never replaced.
    if ((code != 0 && code != 40) || item.IsEmptyOrNull() || !Value(ASourceRow, DS::icRack).ToString().isEmpty()
        || !Value(ASourceRow, DS::icBottle).ToString().isEmpty() || !HasCapability(KRDCapability::RackColumn))
        return;
    int bottle = 0;
    int rack = 0;
    // Rack and bottle come as a pair; when no position is found both cells stay empty.
    if (FMPRDatasource->GetNextRackLoc(item.ToInt32(), bottle, rack)) {
        SetValue(ASourceRow, DS::icRack, Variant(QString::number(rack)));
        SetValue(ASourceRow, DS::icBottle, Variant(QString::number(bottle)));
    }
}

// Gets the step that the grid would make and returns the one to make in its place. It also acts on
// the way: it can tick "Confirmed", clear a status and propose a rack, so it is to be called once
// for each step really taken.
QModelIndex TfrmEditMPRAnimals::ForwardMove(const QModelIndex &AFrom, const QModelIndex &ATo)
{
    // A target further left is returned as it is. That also covers the wrap from the end of a row
    // to the start of the next.
    if (!AFrom.isValid() || !ATo.isValid() || ATo.column() < AFrom.column())
        return ATo;
    const int fromCode = FMPRDatasource->Column(AFrom.column()).ItemCode;
    const int toCode = FMPRDatasource->Column(ATo.column()).ItemCode;
    const int row = SourceRow(AFrom);
    // A row the user typed nothing in keeps its stored status: walking is no instruction to
    // clear it. Confirming (all yields filled) and proposing a rack for an empty rack are the
    // keyboard's own steps and apply to loaded rows too; they make no row typed in (a save
    // fills no sample into a walked row). A tick is still the user's change that a save sends,
    // so closing asks before dropping it.
    const bool edited = RowEdited(row);
    QModelIndex target = ATo;
    if (fromCode == DS::icStatus && toCode == DS::icConfirmed && ATo.row() == AFrom.row()) {
        const bool y1 = !Value(row, DS::icYield1).IsEmptyOrNull();
        const bool y2 = !Value(row, DS::icYield2).IsEmptyOrNull();
        const bool y3 = !Value(row, DS::icYield3).IsEmptyOrNull();
        bool all = false;
        bool any = false;
        // With two milkings: both yields filled means tick and go on, one filled means stop at
        // "Confirmed", none means go on without a tick. With a single milking there is no halfway
        // case, so "any" stays false. Any other count behaves as if nothing were filled.
        switch (FMPR ? FMPR->MilkingsCount.GetValueOrDefault(0) : 0) {
        case 1: all = y1; break;
        case 2: all = y1 && y2; any = y1 || y2; break;
        case 3: all = y1 && y2 && y3; any = y1 || y2 || y3; break;
        default: break;
        }
        const Variant confirmed = Value(row, DS::icConfirmed);
        const bool isTrue = confirmed.Type() == TVarType::Bool && confirmed.Bool();
        if (all && !isTrue) {
            SetValue(row, DS::icConfirmed, Variant(true));
            // Read back, so that the dialog counts as unsaved only if the row really took the
            // tick. FModified is set directly and not by SetModified, which would make the walked
            // row an edited one.
            const Variant ticked = Value(row, DS::icConfirmed);
            if (ticked.Type() == TVarType::Bool && ticked.Bool())
                FModified = true;
        }
        if (all || !any) {
            // Continues at the first yield of the next line on the screen; after the last line the
            // step ends on "Confirmed".
            const QModelIndex next = ViewIndex(AFrom.row() + 1, DS::icYield1);
            target = next.isValid() ? next : ATo;
        } else if (!isTrue) {
            target = ATo;   // the user decides on "Confirmed"
        }
    } else if (fromCode == DS::icBottle && !FMPRDatasource->ShowRacks() && HasCapability(KRDCapability::BarcodeIds)) {
        // Skips the cells between the bottle and the status when barcodes are in use and racks are
        // not shown.
        target = ViewIndex(AFrom.row(), DS::icStatus);
    } else if (fromCode == DS::icYield1 && Value(row, DS::icStatus).ToString() == QStringLiteral("50")) {
        // For a row with status 50 an empty first yield leads straight to the status. With a yield
        // there the status is cleared, but only in a row the user has typed in.
        if (Value(row, DS::icYield1).IsEmptyOrNull())
            target = ViewIndex(AFrom.row(), DS::icStatus);
        else if (edited)
            SetValue(row, DS::icStatus, Variant::Null());
    }
    // Tested on the final target, so that the proposal goes to the row where the user really
    // lands.
    if (target.isValid() && FMPRDatasource->Column(target.column()).ItemCode == DS::icStatus)
        ProposeRack(SourceRow(target));
    return target.isValid() ? target : ATo;
}

// The cell is made current before it is edited, because the validation in the delegate takes its
// row from the current cell. An invalid index changes nothing.
QModelIndex TfrmEditMPRAnimals::OpenEditorAt(const QModelIndex &AIndex)
{
    if (!AIndex.isValid())
        return AIndex;
    grdMPRAnimals->setCurrentIndex(AIndex);
    grdMPRAnimals->scrollTo(AIndex);
    if (AIndex.flags() & Qt::ItemIsEditable)
        grdMPRAnimals->edit(AIndex);
    return AIndex;
}

// Called at the third digit of a yield: posts it and opens the next cell without Enter or Tab.
void TfrmEditMPRAnimals::YieldTyped(QWidget *AEditor, const QModelIndex &AIndex)
{
    auto *delegate = qobject_cast<TMPRAnimalsDelegate *>(grdMPRAnimals->itemDelegate());
    // A yield holding a refused key stays where the user is putting it right.
    if (!delegate || !AIndex.isValid() || !RefusedInput(AEditor).isEmpty())
        return;
    const int code = FMPRDatasource->Column(AIndex.column()).ItemCode;
    const int milking = code - DS::icYield1 + 1;
    const int milkings = FMPR ? FMPR->MilkingsCount.GetValueOrDefault(0) : 0;
    // The next cell is the following yield while the session has more milkings, then the status if
    // racks are shown, otherwise the bottle. With 3 milkings the first yield leads to the second;
    // with 2 and racks the second leads to the status, where ForwardMove has a rack proposed.
    int targetCode = DS::icBottle;
    if (milkings > milking)
        targetCode = code + 1;
    else if (FMPRDatasource->ShowRacks())
        targetCode = DS::icStatus;
    // The cell is copied before the editor closes. The commit comes ahead of ForwardMove, which
    // has to see the yield just typed, and NoHint keeps the grid from moving by itself in between.
    const QModelIndex from(AIndex);
    Q_EMIT delegate->commitData(AEditor);
    Q_EMIT delegate->closeEditor(AEditor, QAbstractItemDelegate::NoHint);
    const QModelIndex target = ForwardMove(from, ViewIndex(from.row(), targetCode));
    OpenEditorAt(target);
}

// Sends all rows and returns true only when the server has accepted them; every other way out
// leaves the rows as typed. Save and EditRacks both use it. FConfirmed and FSendSampleOrders keep
// the answers of the user for Execute.
bool TfrmEditMPRAnimals::PostYields()
{
    const IList<TMPRDailyYieldForm> &list = FMPRDatasource->AnimalList();
    if (!FMPR || !list)
        return false;
    // Rows added here that an earlier post may have stored are found again first: sent
    // without their id, they would be stored twice.
    if (FRowsUnsure && !AdoptStoredRows()
        && ShowMessageDialog(Translate(QStringLiteral("Save")),
                             Translate(QStringLiteral("The server did not answer the last save in time; the record may "
                                                      "have been stored already. Save it again as a new record?")),
                             mtWarning, {mdbYes, mdbNo}, mdbNo, false, 460, true)
               != mrYes)
        return false;
    TMPRDailyYieldPostForm body;
    if (FMPR->MilkingSource.GetValueOrDefault(0) != 3 && FMPR->SamplingInputMethod.GetValueOrDefault(0) == 0
        && !FMPR->HasStatus(8)) {
        FConfirmed = ShowMessageDialog(Translate(QStringLiteral("MPR")), Translate(QStringLiteral("Confirm entries?")),
                                       mtConfirmation, {mdbYes, mdbNo}, mdbYes, false, 460, true)
                     == mrYes;
        body.Confirmed = FConfirmed;
        // Lab orders are offered only for confirmed entries of a session that has milk tests.
        if (FConfirmed && !FMPR->MilkTests.empty()) {
            FSendSampleOrders = ShowMessageDialog(Translate(QStringLiteral("MPR")),
                                                  Translate(QStringLiteral("Send additional lab orders?")), mtConfirmation,
                                                  {mdbYes, mdbNo}, mdbYes, false, 460, true)
                                == mrYes;
            body.SendLabOrders = FSendSampleOrders;
        }
    }
    // The rows go into the body only while it is written; the grid keeps them.
    QString json;
    // The body takes over the records for the time of the writing and the list holds null pointers
    // meanwhile. Nothing that reads the rows may run before the loop below has given them back.
    for (auto &row : *list)
        body.Yields.emplace_back(row.release());
    try {
        // An exception must not leave here, or the grid would lose its rows; an empty text then
        // tells of the failure further down.
        json = Serialize::ToJson(&body);
    } catch (...) {
    }
    // Each record returns to its own place with the same address, so the addresses in FEditedRows
    // still fit.
    for (size_t i = 0; i < body.Yields.size(); ++i)
        (*list)[i].reset(static_cast<TMPRDailyYieldForm *>(body.Yields[i].release()));
    body.Yields.clear();

    auto failed = [this] {
        // Nothing was saved: nothing may be confirmed or ordered afterwards.
        FConfirmed = false;
        FSendSampleOrders = false;
        return false;
    };
    if (json.isEmpty())
        return failed();
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/animals"))
        ->SetContentJson(json)
        ->SetContentType(QStringLiteral("application/json"))
        ->Post(result);
    // Rows without id are stored by a post that went out, answered or not.
    const bool withoutId = std::any_of(list->begin(), list->end(),
                                       [](const auto &ARow) { return ARow->ID.GetValueOrDefault(0) <= 0; });
    if (withoutId && result && (result->GetSuccessful() || AnswerNeverCame(*result)))
        FRowsUnsure = true;
    // The rows stay as typed whatever failed: the user may save again.
    if (!result || !result->GetSuccessful()) {
        ShowFailure(FailureText(result));
        return failed();
    }
    // An answer that cannot be read counts as a failure, although the server may have stored the
    // rows; the dialog then stays open.
    const auto answer = ReadRecord<TKRDRestValidate<TMPRDailyYield>>(result);
    if (!answer) {
        ShowFailure(FailureText(*result));
        return failed();
    }
    if (IsOkKind(answer->Kind)) {
        ShowMessageDialog(Translate(QStringLiteral("MPR")),
                          Translate(QStringLiteral("Batch entry data saved")) + QLatin1Char('\n') + answer->Message,
                          ValidateKindToDialogType(answer->Kind), {mdbOK}, mdbOK, false, 460, true);
        FModified = false;
        return true;
    }
    ShowFailure(AnswerFailureText(answer.get(), *result));
    grdMPRAnimals->clearSelection();
    // If the refusal names a record, the grid goes to its row, so that the user sees which animal
    // is meant.
    if (answer->Data && answer->Data->ID.HasValue()) {
        const int row = FMPRDatasource->FindRow(DS::icID, Variant(answer->Data->ID.Value()));
        if (row >= 0)
            grdMPRAnimals->FocusSourceRow(row);
    }
    return failed();
}

// Counts what is unconfirmed, completes the sample identifiers of edited rows, asks if needed and
// posts. The dialog closes only after an accepted post.
void TfrmEditMPRAnimals::Save()
{
    if (grdMPRAnimals->IsEditing())
        grdMPRAnimals->setFocus();   // posts the open editor
    const IList<TMPRDailyYieldForm> &list = FMPRDatasource->AnimalList();
    const int rows = FMPRDatasource->RowCount();
    int confirmed = 0;
    int withStatus = 0;
    for (int row = 0; row < rows; ++row) {
        const Variant status = Value(row, DS::icStatus);
        const Variant isConfirmed = Value(row, DS::icConfirmed);
        // A status comes before the tick, so a row with both is counted once. Of 50 rows with 6
        // statuses and 40 ticks, 4 are left as unconfirmed.
        if (!status.IsEmptyOrNull() && status.ToInt32() > 0)
            ++withStatus;
        else if (isConfirmed.Type() == TVarType::Bool && isConfirmed.Bool())
            ++confirmed;
        TMPRDailyYieldForm *animal = (*list)[size_t(row)].get();
        // A sampled milking's bottle also goes to the sampled milkings of the row the user typed
        // in that have none yet (a yield typed since). An identifier a yield holds is kept, and
        // the yields keep their order: the save changes no sample the user did not type.
        const TMPRYield *sampled = RowEdited(row) ? DS::FirstSampledYield(*animal) : nullptr;
        if (sampled) {
            // With barcodes only the barcode is passed on; otherwise rack and bottle go together,
            // as one names a position only with the other.
            if (HasCapability(KRDCapability::BarcodeIds)) {
                FMPRDatasource->FillSampleIdent(*animal, DS::icBarcode, sampled->Barcode.AsVariant());
            } else {
                const Variant rack = sampled->RackNumber.AsVariant();
                const Variant bottle = sampled->RowNR.AsVariant();
                FMPRDatasource->FillSampleIdent(*animal, DS::icRack, rack);
                FMPRDatasource->FillSampleIdent(*animal, DS::icBottle, bottle);
            }
        }
    }
    const int unconfirmed = rows - confirmed - withStatus;
    if (unconfirmed > 0) {
        const QString text = Translate(QStringLiteral("To proceed you need to confirm all milk yield entries.")) + QLatin1Char('\r')
                             + Translate(QStringLiteral("%s entries are unconfirmed. Do you want to save now?"))
                                   .replace(QStringLiteral("%s"), QString::number(unconfirmed));
        if (ShowMessageDialog(Translate(QStringLiteral("MPR")), text, mtConfirmation, {mdbYes, mdbNo}, mdbNo, false, 460, true)
            != mrYes)
            return;
    }
    // Locked during the post, so that a second click can neither send the rows twice nor close the
    // dialog while the answer is awaited.
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);
    const bool posted = PostYields();
    btnSave->setEnabled(true);
    btnCancel->setEnabled(true);
    if (posted)
        done(mrOk);
}

void TfrmEditMPRAnimals::EditRacks()
{
    // The typed rows are saved first: the rack dialog's changes reload them from the server.
    if (!PostYields())
        return;
    // The batch entry stays open; only racks that were saved change its rows.
    if (ExecuteEditRackNumbers(FMPR ? FMPR->MPRID.GetValueOrDefault(0) : 0))
        LoadMPRAnimals(FMilkingDate, FMPR ? FMPR->MPRID.GetValueOrDefault(0) : 0);
}

// Looks on the server for rows added here and takes over their ids, so that the next post updates
// them. False means that this could not be settled; PostYields then asks the user whether to save
// them as new.
bool TfrmEditMPRAnimals::AdoptStoredRows()
{
    const IList<TMPRDailyYieldForm> &rows = FMPRDatasource->AnimalList();
    if (!FMPR || !rows)
        return false;
    const qint64 mpr = FMPR->MPRID.GetValueOrDefault(0);
    const QDate date = FMilkingDate;
    std::shared_ptr<IRestResult> result;
    // A failure of this look-up is marked as handled, since the caller's question already covers
    // it.
    AnimalsOfDay(mpr, date)
        ->SetResultProc([](const std::shared_ptr<IRestResult> &AResult) { AResult->SetErrorHandled(true); })
        ->Get(result);
    QString failure;
    IList<TMPRDailyYieldForm> stored = LoadedList<TMPRDailyYieldForm>(result, failure);
    DropListOfAnother(stored, mpr, [](const TMPRDailyYieldForm &ARow) { return ARow.MPRID; }, &failure);
    if (!stored)
        return false;
    for (const auto &row : *rows) {
        if (row->ID.GetValueOrDefault(0) > 0)
            continue;
        // Only a row that was not there before: never another row of the session.
        qint64 found = 0;
        // A match has the same animal and an id that was not there at the last loading. One match
        // gives its id, say 120; a second one turns the result into -1. The different defaults 0
        // and -1 keep two rows without an animal from matching.
        for (const auto &candidate : *stored)
            if (candidate->AnimalID.GetValueOrDefault(0) == row->AnimalID.GetValueOrDefault(-1)
                && candidate->ID.GetValueOrDefault(0) > 0
                && !FLoadedIds.contains(candidate->ID.Value()))
                found = found == 0 ? candidate->ID.Value() : -1;
        if (found < 0)
            return false;   // which one is this row cannot be told
        // With no match the row was not stored; it keeps having no id and is sent as a new one.
        if (found > 0) {
            row->ID = found;
            FLoadedIds.insert(found);
        }
    }
    // Cleared only after all rows are settled. On an early return the flag stays, and rows already
    // matched keep their ids.
    FRowsUnsure = false;
    return true;
}

// Removes the chosen animals on the server first and takes their rows out of the grid only after
// its answer.
void TfrmEditMPRAnimals::RemoveAnimals()
{
    if (!FMPR || !grdMPRAnimals->selectionModel()->hasSelection())
        return;
    // The animals are held by their ids across the question: the rows may change under it.
    std::set<qint64> animals;
    // The selection lists cells, so a row with several selected cells turns up several times; the
    // set keeps each animal once. Rows without an animal id are left out.
    for (const QModelIndex &index : grdMPRAnimals->selectionModel()->selectedIndexes())
        if (const qint64 animal = Value(SourceRow(index), DS::icAnimalID).ToString().toLongLong(); animal != 0)
            animals.insert(animal);
    const QPointer<TfrmEditMPRAnimals> self(this);
    if (ShowMessageDialog(Translate(QStringLiteral("MPR")),
                          Translate(QStringLiteral("Do you want to remove the selected animals from the MPR?")), mtInformation,
                          {mdbYes, mdbNo}, mdbNo, false, 460, true)
            != mrYes
        || !self || !FMPR)
        return;
    // The rows are looked up again by animal after the question, as source rows, whose numbers do
    // not depend on the sorting.
    std::set<int> rows;
    for (int row = 0; row < FMPRDatasource->RowCount(); ++row)
        if (animals.count(Value(row, DS::icAnimalID).ToString().toLongLong()) > 0)
            rows.insert(row);
    std::vector<std::unique_ptr<TMPRDailyYield>> body;
    for (int row : rows) {
        const qint64 animal = Value(row, DS::icAnimalID).ToString().toLongLong();
        auto item = std::make_unique<TMPRDailyYield>();
        item->AnimalID = animal;
        item->MPRID = FMPR->MPRID;
        body.push_back(std::move(item));
    }
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/animals/delete"))
        ->SetContentJson(Serialize::ListToJson(body, true, false))
        ->SetContentType(QStringLiteral("application/json"))
        ->Post(result);
    // The server answers a removal with a line of text; anything else leaves the rows.
    const QString answer = result ? PlainTextAnswer(*result) : QString();
    if (answer.isEmpty()) {
        ShowFailure(result && result->GetSuccessful() ? UnreadableAnswerText() : FailureText(result));
        return;
    }
    // From the last row to the first: with rows 2 and 5, taking out 2 first would move the other
    // to 4, and the wrong animal would go.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // A later row may take the freed record's place: it is not edited by being there.
        FEditedRows.remove(FMPRDatasource->Animal(*it));
        FMPRDatasource->DeleteRecord(*it);
    }
    ShowMessageDialog(Translate(QStringLiteral("MPR")), answer, mtInformation, {mdbOK}, mdbOK, false, 460, true);
}

void TfrmEditMPRAnimals::ShowFailure(const QString &AText)
{
    ShowMessageDialog(Translate(QStringLiteral("MPR")), AText, mtError, {mdbOK}, mdbOK, false, 460, true);
}

// The animal's dialog hands over its result in a callback, which may come when this dialog is
// gone; the QPointer is tested for that.
void TfrmEditMPRAnimals::AddAnimal()
{
    if (!FMPR)
        return;
    QPointer<TfrmEditMPRAnimals> self(this);
    ExecuteEditAnimal(0, FMPR->FarmID.GetValueOrDefault(0), true, [self](const TAnimalEditForm &AAnimal) {
        if (!self)
            return;
        const qint64 id = AAnimal.ID.GetValueOrDefault(0);
        // Null after a failed loading; a new list then takes the added animal.
        IList<TMPRDailyYieldForm> list = self->FMPRDatasource->AnimalList();
        if (!list)
            list = std::make_shared<TObjectList<TMPRDailyYieldForm>>();
        // An animal can stand in the list only once. Removal and the matching of stored rows go by
        // the animal's id and could not tell two apart.
        for (const auto &row : *list)
            if (row->AnimalID.GetValueOrDefault(0) == id) {
                ShowMessageBox(self->Translate(QStringLiteral("This cow is already on this MPR.")), QString(),
                               mbxOK | mbxIconError);
                return;
            }
        // The row has no id until it is stored, which is what PostYields and AdoptStoredRows
        // recognize a new row by. Its date is the one chosen in the dialog.
        auto row = std::make_unique<TMPRDailyYieldForm>();
        row->AnimalID = id;
        row->Name = AAnimal.Name;
        row->Country = AAnimal.Country.GetValueOrDefault(QString());
        row->Eartag = AAnimal.Eartag.GetValueOrDefault(QString());
        row->OriginalName = AAnimal.Name;
        row->MPRID = self->FMPR->MPRID;
        row->Number = AAnimal.Number;
        row->MilkingDate = DateFromQt(self->FMilkingDate);
        list->push_back(std::move(row));
        // The list is set again so that the grid learns of the new row. This comes before
        // SetModified, which looks the record up in the datasource by its row.
        self->FMPRDatasource->SetAnimalList(list);
        self->SetModified(int(list->size()) - 1);
        self->grdMPRAnimals->setFocus();
        self->grdMPRAnimals->FocusSourceRow(int(list->size()) - 1);
    });
}

// Returns true only if the rows were saved with Save. The two callbacks depend on the user's
// answers at the last post and not on this result, so a post made for the rack dialog and followed
// by Cancel counts too.
bool TfrmEditMPRAnimals::Execute(qint64 AMPRID, std::function<void()> AConfirmed, std::function<void()> ASendSampleOrders)
{
    bool result = false;
    bool confirmed = false;
    bool orders = false;
    {
        TfrmEditMPRAnimals dialog(AMPRID, QApplication::activeWindow());
        if (!dialog.MPR()) {
            ShowMessageDialog(dialog.Translate(QStringLiteral("Batch entry")),
                              dialog.Translate(QStringLiteral("The MPR could not be loaded.")), mtError, {mdbOK}, mdbOK,
                              false, 460, true);
            return false;
        }
        result = dialog.exec() == mrOk;
        // Copied before the block ends and destroys the dialog. The callbacks run after that, so
        // they can open other screens without this one underneath.
        confirmed = dialog.Confirmed();
        orders = dialog.SendSampleOrders();
    }
    if (confirmed && AConfirmed)
        AConfirmed();
    if (orders && ASendSampleOrders)
        ASendSampleOrders();
    return result;
}

void RegisterEditMPRAnimalsDialog()
{
    // Enters Execute in the table of launchers, through which the dialog can be opened without
    // including its header.
    DialogLaunchers().EditMPRAnimals = &TfrmEditMPRAnimals::Execute;
}
