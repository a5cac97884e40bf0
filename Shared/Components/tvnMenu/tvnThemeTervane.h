#pragma once
// The office-style theme ("Office 2010 Theme") with five colour schemes; the product
// theme descends from it.

#include "tvnTheme.h"

class TtvnThemeTervaneClass : public TtvnThemeClass
{
public:
    QString ClassName() const override { return QStringLiteral("TtvnThemeTervane"); }
    const TtvnThemeClass *ClassParent() const override { return &TtvnTheme::ClassObject(); }
    QString ThemeName() const override { return QStringLiteral("Office 2010 Theme"); }
    int ColorSchemesCount() const override { return 5; }
    // "Blue", "Black", "Silver", "Green", "Gray"; empty beyond.
    QString ColorScheme(int AIndex) const override;
    std::unique_ptr<TtvnTheme> Create(const QString &AActiveColorScheme) const override;
};

class TtvnThemeTervane : public TtvnTheme
{
public:
    explicit TtvnThemeTervane(const QString &AActiveColorScheme);

    static const TtvnThemeClass &ClassObject();
    const TtvnThemeClass &ClassType() const override { return ClassObject(); }

    int MenuBorderWidthHorz() override { return 2; }
    int MenuBorderWidthVert() override { return 2; }
    int MenuColumnSeparatorWidth() override { return 2; }
    QPoint MenuPopupOffset(QObject *) override { return QPoint(0, 0); }
    // Separators 2, plain and sub-menu items 22, anything else 0; scaled.
    int MenuItemHeight(QPainter *ACanvas, QObject *AItem) override;
    int MenuSpineWidth(QPainter *ACanvas, TCustomImageList *AImageList) override;

    TColor GetSelectionColor(int AIndex) override;
    TColor GetBackGroundColor() override;

    // The per-scheme colours (clNone for an index outside the table or an unknown scheme).
    TColor TextColor(bool AEnabled) const;
    TColor SelectionOuterColor(int AIndex);
    TColor SelectionInnerColor(int AIndex);
    TColor SelectionCornerColor(int AIndex);
    TColor TileGradientColor(int AIndex) const;
    TColor OutlookSplitterLineColor() const;
    TColor OutlookSplitterGradientStart() const;
    TColor OutlookSplitterGradientEnd() const;
    TColor OutlookHeaderTextColor() const;

    // The index of the active scheme: 0 Blue, 1 Black, 2 Silver, 3 Green, 4 Gray.
    int SchemeIndex() const { return FSchemeIndex; }

private:
    int FSchemeIndex;
};
