/*
 * Draws a horizontal header with an extra row on top, where neighbouring columns of one band share
 * a single caption cell. Bands and initial hidden flags are read from the model's header data into
 * per-column lists, and a column is shown only while neither its own flag nor its band hides it.
 * Every visibility change passes through one routine that updates the sections and announces the
 * new geometry. Painting lets the base class draw the column cells first, lowered below the band
 * row, and then lays the band cells over the free strip. Mouse input that starts on a band cell is
 * kept from the base class.
 */
#include "tvnBandedHeaderView.h"

#include "tvnGridModel.h"

#include <QMouseEvent>
#include <QStyle>
#include <QPainter>
#include <QStyleOptionHeader>

#include <algorithm>

TtvnBandedHeaderView::TtvnBandedHeaderView(QWidget *AParent) : QHeaderView(Qt::Horizontal, AParent)
{
    // A header view created on its own is not clickable; a table view turns this on only for the
    // header it builds itself.
    setSectionsClickable(true);
    setHighlightSections(true);
}

void TtvnBandedHeaderView::setModel(QAbstractItemModel *AModel)
{
    if (AModel == model())
        return;
    // The lambdas connected below cannot be named for a disconnect, so everything between the old
    // model and this header is cut. Otherwise the old model would go on triggering rebuilds here.
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    QHeaderView::setModel(AModel);
    // Connected after the base class, so the sections exist again when the bands are read.
    if (AModel) {
        auto rebuild = [this] { ReadBands(true); };
        connect(AModel, &QAbstractItemModel::modelReset, this, rebuild);
        connect(AModel, &QAbstractItemModel::columnsInserted, this, rebuild);
        connect(AModel, &QAbstractItemModel::columnsRemoved, this, rebuild);
        // Inserted, removed or moved columns shift the logical indexes, so the hidden flags kept
        // by index are read again instead of being carried over.
        connect(AModel, &QAbstractItemModel::columnsMoved, this, rebuild);
        connect(AModel, &QAbstractItemModel::headerDataChanged, this, [this] { ReadBands(false); });
    }
    ReadBands(true);
}

// With AResetColumns the hidden flags come from the model again; without it, flags set through
// SetColumnVisible survive as long as the column count is the same. Bands hidden by SetBandVisible
// are kept by name, so they stay hidden through either kind of rebuild.
void TtvnBandedHeaderView::ReadBands(bool AResetColumns)
{
    const int count = model() ? model()->columnCount() : 0;
    FColumnBands.clear();
    FBands.clear();
    if (AResetColumns || FColumnHidden.size() != count)
        FColumnHidden.fill(false, count);
    for (int column = 0; column < count; ++column) {
        const QString band = model()->headerData(column, Qt::Horizontal, TtvnGridModel::BandRole).toString();
        FColumnBands << band;
        if (!band.isEmpty() && !FBands.contains(band))
            FBands << band;
        if (AResetColumns)
            FColumnHidden[column] = model()->headerData(column, Qt::Horizontal, TtvnGridModel::HiddenRole).toBool();
    }
    ApplyVisibility();
}

void TtvnBandedHeaderView::ApplyVisibility()
{
    // The section count is checked as well as the list, because the two may differ while the model
    // is changing.
    for (int column = 0; column < FColumnBands.size() && column < count(); ++column) {
        const bool hidden = FColumnHidden.value(column) || FBandHidden.value(FColumnBands[column], false);
        if (isSectionHidden(column) != hidden)
            setSectionHidden(column, hidden);
    }
    updateGeometry();
    // Emitted even when no section changed: switching the band row alters only the height, and a
    // table view lays out its header again on this signal.
    Q_EMIT geometriesChanged();
    viewport()->update();
}

QString TtvnBandedHeaderView::BandOfColumn(int ALogicalIndex) const
{
    return FColumnBands.value(ALogicalIndex);
}

void TtvnBandedHeaderView::SetBandVisible(const QString &ABand, bool AVisible)
{
    // Stored by name, so a band that no column reports yet is hidden as soon as one does.
    FBandHidden[ABand] = !AVisible;
    ApplyVisibility();
}

void TtvnBandedHeaderView::SetBandCaption(const QString &ABand, const QString &ACaption)
{
    FBandCaptions[ABand] = ACaption;
    viewport()->update();
}

bool TtvnBandedHeaderView::IsBandVisible(const QString &ABand) const
{
    return !FBandHidden.value(ABand, false);
}

void TtvnBandedHeaderView::SetColumnVisible(int ALogicalIndex, bool AVisible)
{
    if (ALogicalIndex < 0 || ALogicalIndex >= FColumnHidden.size())
        return;
    // Only the column's own flag changes. In a hidden band the column stays out of sight until the
    // band is shown too.
    FColumnHidden[ALogicalIndex] = !AVisible;
    ApplyVisibility();
}

bool TtvnBandedHeaderView::IsColumnVisible(int ALogicalIndex) const
{
    return ALogicalIndex >= 0 && ALogicalIndex < FColumnHidden.size() && !FColumnHidden[ALogicalIndex]
        && IsBandVisible(FColumnBands.value(ALogicalIndex));
}

void TtvnBandedHeaderView::SetBandRowVisible(bool AVisible)
{
    if (FBandRowVisible == AVisible)
        return;
    FBandRowVisible = AVisible;
    ApplyVisibility();
}

int TtvnBandedHeaderView::BandRowHeight() const
{
    // FBands also lists bands whose columns are all hidden, so hiding bands does not collapse the
    // row.
    if (!FBandRowVisible || FBands.isEmpty())
        return 0;
    // As high as a column header of one line, so both rows scale with the font and the screen.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.text = QStringLiteral("Xg");
    const QFontMetrics metrics(font());
    const QSize contents(metrics.horizontalAdvance(option.text), metrics.height());
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, contents, this).height();
}

QSize TtvnBandedHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.rheight() += BandRowHeight();
    return size;
}

QSize TtvnBandedHeaderView::minimumSizeHint() const
{
    QSize size = QHeaderView::minimumSizeHint();
    size.rheight() += BandRowHeight();
    return size;
}

// Spans the first unbroken run of the band's visible columns, in viewport coordinates. With
// 50-pixel columns of bands A, A, B, A the result for A is 100 wide and leaves out the last
// column. It is null when the row is off or the band has no visible column.
QRect TtvnBandedHeaderView::BandRect(const QString &ABand) const
{
    const int height = BandRowHeight();
    if (height == 0)
        return {};
    QRect result;
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical))
            continue;
        if (FColumnBands.value(logical) == ABand) {
            const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), height);
            result = result.isNull() ? section : result.united(section);
        } else if (!result.isNull()) {
            break;   // the end of the first run
        }
    }
    return result;
}

void TtvnBandedHeaderView::paintEvent(QPaintEvent *AEvent)
{
    // Set before the base class paints, because that call reaches paintSection, which needs the
    // height for each section.
    FPaintBandHeight = BandRowHeight();
    QHeaderView::paintEvent(AEvent);
    if (FPaintBandHeight == 0)
        return;
    QPainter painter(viewport());
    // Runs of neighbouring visible columns of one band, in the order they are shown.
    QString runBand;
    QRect runRect;
    auto flush = [&] {
        if (!runBand.isEmpty() && !runRect.isNull())
            PaintBand(painter, runBand, runRect);
        runBand.clear();
        runRect = QRect();
    };
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical))
            continue;
        const QString band = FColumnBands.value(logical);
        // Hidden columns were skipped above, so they do not split a run, while a column without
        // band does. Four 50-pixel columns A, A, none, A give two cells for A, at 0 to 99 and at
        // 150 to 199.
        if (band != runBand)
            flush();
        if (band.isEmpty())
            continue;
        runBand = band;
        const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), FPaintBandHeight);
        runRect = runRect.isNull() ? section : runRect.united(section);
    }
    // The last run has no following column to end it.
    flush();
}

void TtvnBandedHeaderView::PaintBand(QPainter &APainter, const QString &ABand, const QRect &ARect) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = ARect;
    option.textAlignment = Qt::AlignCenter;
    option.position = QStyleOptionHeader::Middle;
    option.sortIndicator = QStyleOptionHeader::None;
    option.orientation = Qt::Horizontal;
    style()->drawControl(QStyle::CE_HeaderSection, &option, &APainter, this);
    // The caption is centred over the part of the band that is seen: a band cut by the
    // grid's edge still names its columns.
    const QRect seen = ARect.intersected(viewport()->rect());
    if (seen.isEmpty())
        return;
    // A band starting at -80 and 200 wide is seen from 0 to 119, so its caption is centred near 60
    // instead of 20.
    option.rect = seen;
    option.text = BandCaption(ABand);
    style()->drawControl(QStyle::CE_HeaderLabel, &option, &APainter, this);
}

void TtvnBandedHeaderView::paintSection(QPainter *APainter, const QRect &ARect, int ALogicalIndex) const
{
    // A column of a band sits under the band row; a column without band takes both rows.
    QRect rect = ARect;
    if (!FColumnBands.value(ALogicalIndex).isEmpty())
        rect.setTop(ARect.top() + FPaintBandHeight);
    QHeaderView::paintSection(APainter, rect, ALogicalIndex);
}

bool TtvnBandedHeaderView::InBandRow(const QPoint &APos) const
{
    // Right of the last section the index is -1, which yields an empty band and so false. Above a
    // column without band the result is false too, since that column's cell fills both rows.
    return APos.y() < BandRowHeight() && !FColumnBands.value(logicalIndexAt(APos.x())).isEmpty();
}

// A click on a band neither sorts, moves nor resizes the column below it.
void TtvnBandedHeaderView::mousePressEvent(QMouseEvent *AEvent)
{
    // Remembered until the release, so the whole gesture follows the place of the press, even when
    // the pointer leaves the band row.
    FPressedInBandRow = InBandRow(AEvent->position().toPoint());
    if (FPressedInBandRow)
        return AEvent->accept();
    QHeaderView::mousePressEvent(AEvent);
}

void TtvnBandedHeaderView::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (FPressedInBandRow) {
        FPressedInBandRow = false;
        return AEvent->accept();
    }
    QHeaderView::mouseReleaseEvent(AEvent);
}

void TtvnBandedHeaderView::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    // Qt delivers a double click in place of the second press, so the position is tested here and
    // not taken from the flag.
    if (InBandRow(AEvent->position().toPoint()))
        return AEvent->accept();
    QHeaderView::mouseDoubleClickEvent(AEvent);
}

void TtvnBandedHeaderView::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (FPressedInBandRow)
        return AEvent->accept();
    QHeaderView::mouseMoveEvent(AEvent);
}

// Raises the one minimum width shared by all sections to fit the widest visible caption. With a
// margin of 4, a mark of 12 and a widest caption of 90, the minimum becomes 110. Hidden columns
// are not measured.
void TtvnBandedHeaderView::KeepCaptionsWhole()
{
    if (!model())
        return;
    // Both margins and the sort indicator beside the text.
    const int room = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this)
                   + style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this);
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        if (!isSectionHidden(i))
            widest = std::max(widest, fontMetrics().horizontalAdvance(model()->headerData(i, orientation()).toString()));
    // The current minimum takes part, so repeated calls can only widen it.
    setMinimumSectionSize(std::max(minimumSectionSize(), widest + room));
}
