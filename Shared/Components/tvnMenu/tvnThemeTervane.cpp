#include "tvnThemeTervane.h"

#include "tvnMenuEditorEx.h"
#include "tvnMenuUtils.h"

QString TtvnThemeTervaneClass::ColorScheme(int AIndex) const
{
    static const char *const names[] = {"Blue", "Black", "Silver", "Green", "Gray"};
    if (AIndex < 0 || AIndex > 4)
        return QString();
    return QString::fromLatin1(names[AIndex]);
}

std::unique_ptr<TtvnTheme> TtvnThemeTervaneClass::Create(const QString &AActiveColorScheme) const
{
    return std::make_unique<TtvnThemeTervane>(AActiveColorScheme);
}

const TtvnThemeClass &TtvnThemeTervane::ClassObject()
{
    static const TtvnThemeTervaneClass cls;
    return cls;
}

TtvnThemeTervane::TtvnThemeTervane(const QString &AActiveColorScheme)
    : TtvnTheme(AActiveColorScheme), FSchemeIndex(TtvnThemeTervane::ClassObject().ColorSchemeIndex(AActiveColorScheme))
{
}

int TtvnThemeTervane::MenuItemHeight(QPainter *ACanvas, QObject *AItem)
{
    if (qobject_cast<TtvnSeparatorMenuItemEx *>(AItem))
        return Scaled(ACanvas, 2);
    if (qobject_cast<TtvnMenuItemEx *>(AItem) || qobject_cast<TtvnSubMenuItemEx *>(AItem))
        return Scaled(ACanvas, 22);
    return 0;
}

int TtvnThemeTervane::MenuSpineWidth(QPainter *ACanvas, TCustomImageList *)
{
    return Scaled(ACanvas, 22);
}

TColor TtvnThemeTervane::GetSelectionColor(int AIndex)
{
    if (AIndex < 0 || AIndex > 2)
        return clNone;
    switch (FSchemeIndex) {
    case 0: case 1: case 2: {
        static const TColor c[] = {0xB2F1F9, 0x8AE4FD, 0xDFFCFC};
        return c[AIndex];
    }
    case 3: {
        const TColor c[] = {0xB6DDD1, LightenColor(0x46B77B, 20), LightenColor(0xB6DDD1, 20)};
        return c[AIndex];
    }
    case 4: {
        static const TColor c[] = {0xFFFFFF, 0xC3C3C3, 0xE7E3E0};
        return c[AIndex];
    }
    default:
        return clNone;
    }
}

TColor TtvnThemeTervane::GetBackGroundColor()
{
    return FSchemeIndex >= 0 && FSchemeIndex <= 4 ? TColor(0xE7E3E0) : clNone;
}

TColor TtvnThemeTervane::TextColor(bool AEnabled) const
{
    if (FSchemeIndex < 0 || FSchemeIndex > 4)
        return clNone;
    if (!AEnabled)
        return clBtnShadow;
    static const TColor c[] = {0x6E1500, 0x5C534C, 0x464646, 0x464646, 0x464646};
    return c[FSchemeIndex];
}

TColor TtvnThemeTervane::SelectionOuterColor(int AIndex)
{
    if (AIndex < 0 || AIndex > 3 || FSchemeIndex < 0 || FSchemeIndex > 4)
        return clNone;
    if (FSchemeIndex <= 2) {
        static const TColor c[] = {0x99CEDB, 0x77A8C1, 0x76A7C0, 0xB3D0D7};
        return c[AIndex];
    }
    static const int map[] = {0, 1, 1, 2};
    return GetSelectionColor(map[AIndex]);
}

TColor TtvnThemeTervane::SelectionInnerColor(int AIndex)
{
    if (AIndex < 0 || AIndex > 3 || FSchemeIndex < 0 || FSchemeIndex > 4)
        return clNone;
    if (FSchemeIndex <= 2) {
        static const TColor c[] = {0xFBFFFF, 0xE3F9FF, 0xC9F2FF, 0xB5F8FF};
        return c[AIndex];
    }
    static const int map[] = {0, 1, 1, 2};
    return GetSelectionColor(map[AIndex]);
}

TColor TtvnThemeTervane::SelectionCornerColor(int AIndex)
{
    if (AIndex < 0 || AIndex > 1 || FSchemeIndex < 0 || FSchemeIndex > 4)
        return clNone;
    if (FSchemeIndex <= 2) {
        static const TColor c[] = {0xEEF9FB, 0xA2ECF6};
        return c[AIndex];
    }
    static const int map[] = {1, 0};
    return GetSelectionColor(map[AIndex]);
}

TColor TtvnThemeTervane::TileGradientColor(int AIndex) const
{
    if (AIndex < 0 || AIndex > 1 || FSchemeIndex < 0 || FSchemeIndex > 4)
        return clNone;
    if (FSchemeIndex <= 2) {
        static const TColor c[] = {0xEEF9FB, 0xA2ECF6};
        return c[AIndex];
    }
    static const TColor c[] = {0x19B47F, 0x209C5B};
    return c[AIndex];
}

// The outlook-bar tables name Blue, Black and Silver; Green and Gray take Silver's.
namespace {
TColor OutlookEntry(int scheme, const TColor (&table)[3])
{
    if (scheme < 0 || scheme > 4)
        return clNone;
    return table[scheme <= 2 ? scheme : 2];
}
} // namespace

TColor TtvnThemeTervane::OutlookSplitterLineColor() const
{
    static const TColor t[3] = {0xCF9365, 0x74706F, 0x5C534C};
    return OutlookEntry(FSchemeIndex, t);
}

TColor TtvnThemeTervane::OutlookSplitterGradientStart() const
{
    static const TColor t[3] = {0xFFEFE3, 0xBFA7A8, 0xF2F1F0};
    return OutlookEntry(FSchemeIndex, t);
}

TColor TtvnThemeTervane::OutlookSplitterGradientEnd() const
{
    static const TColor t[3] = {0xFFD6B6, 0x977677, 0xCEC8C3};
    return OutlookEntry(FSchemeIndex, t);
}

TColor TtvnThemeTervane::OutlookHeaderTextColor() const
{
    static const TColor t[3] = {0x8B4215, 0x8B4215, 0x000000};
    return OutlookEntry(FSchemeIndex, t);
}
