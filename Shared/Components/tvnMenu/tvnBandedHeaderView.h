#pragma once
// The banded column header of the grids.

#include <QHeaderView>
#include <QHash>
#include <QStringList>

// A horizontal header with a band row ("General", "Log", ...) over the column headers. A
// column's band is the model's header data under BandRole (TtvnGridModel::BandRole): a name
// that identifies the band, shown as its caption (SetBandCaption); bands are ordered by their
// first column. Hiding a band hides its columns; showing it shows again
// those of its columns that are not hidden on their own (SetColumnVisible). The band row
// itself can be switched off (a grid without band headers).
class TtvnBandedHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit TtvnBandedHeaderView(QWidget *AParent = nullptr);

    void setModel(QAbstractItemModel *AModel) override;

    QStringList Bands() const { return FBands; }
    // The text shown for a band (e.g. its translation); the band's name until one is set.
    void SetBandCaption(const QString &ABand, const QString &ACaption);
    QString BandCaption(const QString &ABand) const { return FBandCaptions.value(ABand, ABand); }
    QString BandOfColumn(int ALogicalIndex) const;
    void SetBandVisible(const QString &ABand, bool AVisible);
    bool IsBandVisible(const QString &ABand) const;

    // A column's own visibility; it shows only while its band shows too.
    void SetColumnVisible(int ALogicalIndex, bool AVisible);
    bool IsColumnVisible(int ALogicalIndex) const;   // own flag and band

    void SetBandRowVisible(bool AVisible);
    // Columns that share the view's width (stretched) keep at least the room of the widest
    // shown caption, so no caption is cut; the view scrolls when they do not fit.
    void KeepCaptionsWhole();
    bool IsBandRowVisible() const { return FBandRowVisible; }
    int BandRowHeight() const;   // 0 while the band row is off or no column has a band

    // The band row's rectangle of a band's first visible run of columns, in viewport
    // coordinates; empty when the band shows no column.
    QRect BandRect(const QString &ABand) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void paintSection(QPainter *APainter, const QRect &ARect, int ALogicalIndex) const override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;

private:
    void ReadBands(bool AResetColumns);
    void ApplyVisibility();
    bool InBandRow(const QPoint &APos) const;
    void PaintBand(QPainter &APainter, const QString &ABand, const QRect &ARect) const;

    QStringList FBands;              // in order of their first column
    QStringList FColumnBands;        // per logical column
    QVector<bool> FColumnHidden;     // a column's own hidden flag
    QHash<QString, bool> FBandHidden;   // kept by name across model resets
    QHash<QString, QString> FBandCaptions;
    bool FBandRowVisible = true;
    bool FPressedInBandRow = false;
    mutable int FPaintBandHeight = 0;   // the band row's height during one paint
};
