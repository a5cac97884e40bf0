/*
 * Adapts the desktop's own state to the program through Qt: the system font, the regional settings
 * and a mark on a widget tree. The font routine changes the caller's font in place, part by part,
 * and leaves it untouched when the system font has no family name.
 */
#include "uGeneral.Win.h"

#include "uFormatSettings.h"
#include "uGeneral.h"

#include <QFontDatabase>
#include <QLocale>
#include <QWidget>

void AssignSystemFont(QFont &AFont, TFontExclusions AExclude)
{
    AssignSystemFont(AFont, AExclude, CmdLineParams());
}

void AssignSystemFont(QFont &AFont, TFontExclusions AExclude, const QStringList &AParams)
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (system.family().isEmpty())
        return;   // no description to copy from
    if (!AExclude.testFlag(TFontPart::Height)) {
        // A QFont holds its size in pixels or in points, and the unused one reads as -1. When
        // neither is positive, AFont keeps its height.
        if (system.pixelSize() > 0)
            AFont.setPixelSize(system.pixelSize());
        else if (system.pointSizeF() > 0)
            AFont.setPointSizeF(system.pointSizeF());
    }
    if (!AExclude.testFlag(TFontPart::Style)) {
        AFont.setWeight(system.weight() >= QFont::Bold ? QFont::Bold : QFont::Normal);
        AFont.setItalic(system.italic());
        AFont.setUnderline(system.underline());
        AFont.setStrikeOut(system.strikeOut());
    }
    if (!AExclude.testFlag(TFontPart::Pitch))
        AFont.setFixedPitch(system.fixedPitch());
    if (!AExclude.testFlag(TFontPart::Name))
        AFont.setFamily(system.family());
    if (FindCmdLineSwitch(QStringLiteral("fonttest"), AParams))
        AFont.setFamily(QStringLiteral("Impact"));
}

void SetDisplayDragImage(QWidget *AControl)
{
    if (!AControl)
        return;
    AControl->setProperty(DisplayDragImageProperty, true);
    for (QWidget *child : AControl->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        SetDisplayDragImage(child);
}

void InitThreadLocale()
{
    const QLocale locale = QLocale::system();
    // The default locale and the format settings are stored apart, so both are replaced here.
    QLocale::setDefault(locale);
    SetFormatSettings(TFormatSettings::FromLocale(locale));
}
