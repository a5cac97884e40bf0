#pragma once
// Desktop adapters: the system font of the screens, drag images on a control tree and
// the start-up locale.

#include <QFlags>
#include <QFont>
#include <QStringList>

class QWidget;

// Parts of a font that AssignSystemFont leaves alone.
enum class TFontPart : quint8 {
    Name = 0x01,
    Height = 0x02,
    Charset = 0x04,
    Style = 0x08,
    Pitch = 0x10,
    Orientation = 0x20,
};
Q_DECLARE_FLAGS(TFontExclusions, TFontPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontExclusions)

// Copies the system's UI font (QFontDatabase::GeneralFont, the font of icon titles and
// messages) into AFont, except the excluded parts: height (pixel or point size, as the
// system font gives it), style (bold from weight 700, italic, underline, strike-out;
// any other weight becomes normal), pitch (fixed or variable) and name. Character set
// and orientation have no counterpart in QFont and are never changed. With the switch
// "fonttest" among the parameters the name becomes "Impact", even when excluded.
// Without AParams the program's own parameters are read.
void AssignSystemFont(QFont &AFont, TFontExclusions AExclude = {});
void AssignSystemFont(QFont &AFont, TFontExclusions AExclude, const QStringList &AParams);

// The dynamic property that SetDisplayDragImage sets to true.
inline constexpr const char *DisplayDragImageProperty = "DisplayDragImage";

// Marks AControl and all its child widgets, recursively, as showing drag images: each
// gets the dynamic property DisplayDragImageProperty = true, which drag code reads to
// decide whether to attach a pixmap to its QDrag. Does nothing for nullptr.
void SetDisplayDragImage(QWidget *AControl);

// Makes the user's regional settings the program's: QLocale::system() becomes the
// default locale and the process-wide format settings are reloaded from it. Called once
// at start-up, before any number or date is formatted.
void InitThreadLocale();
