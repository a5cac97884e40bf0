#pragma once
// Text helpers: e-mail and number checks, the tolerant number reader of the editors,
// and the Windows-1252 ("ANSI") codec used for the credential cipher and for reading
// Windows-1252 files.

#include <QByteArray>
#include <QString>
#include <QStringList>

// True when the whole text (leading and trailing white space ignored) is one e-mail
// address; letter case does not matter.
bool IsValidEmail(const QString &AText);

// True when the text converts to a 64-bit integer (decimal, or "$"/"0x" hexadecimal).
bool IsIntegerText(const QString &AText);

// Reads a number typed by a user: the text is trimmed, every space and the first "%"
// are removed. With AUseLocaleChar the first thousands separator of the format
// settings is removed; otherwise the first "," and then the first "." become the
// decimal separator. A text that does not convert gives ADefault when AUseDefault,
// else throws EConvertError ("'x' is not a valid floating point value").
double TextToFloat(const QString &AText, bool AUseLocaleChar, bool AUseDefault, double ADefault);

// Windows-1252 codec, independent of the system's code pages.
// ToAnsi: one byte per character; a character Windows-1252 cannot hold (a surrogate
// pair counts as one character) becomes '?'.
QByteArray ToAnsi(const QString &AText);
// FromAnsi: every byte decodes; the five bytes Windows-1252 leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same value, so that
// FromAnsi and ToAnsi round-trip any byte string.
QString FromAnsi(const QByteArray &ABytes);

// The text of a file's bytes: decoded by its byte-order mark (UTF-8, UTF-16 or UTF-32; the
// mark itself left out), as Windows-1252 when it has none.
QString TextFromFileBytes(const QByteArray &ABytes);

// AFormat with each "%s" replaced in turn by the next of AValues; the values are not scanned
// again, and a "%s" without a value stays.
QString FormatText(const QString &AFormat, const QStringList &AValues);
