#pragma once
// General routines: variant conversions and the variant order of grid sorting, GUID
// text, file version, computer name and the command-line switches.

#include "uVariant.h"

#include <QString>
#include <QStringList>
#include <optional>

// The variant's text converted to an Integer (decimal or "$"/"0x" hexadecimal);
// 0 (VarToInt) or ADefault (VarToIntDef) when it does not convert or is out of range.
qint32 VarToInt(const Variant &V);
qint32 VarToIntDef(const Variant &V, qint32 ADefault);
// The variant's text read by TextToFloat(text, false, true, 0).
double VarToFloat(const Variant &V);
// ADefault for Null; otherwise the variant conversion to Integer, which throws
// (EConvertError/EVariantError) for text that is not a number.
qint32 VarToIntegerDef(const Variant &V, qint32 ADefault);

// A total order of variants for sorting, -1, 0 or 1. Values are ranked by kind first:
//   1. Empty and Null (equal to each other),
//   2. numbers (Int32, Int64, Double, Currency), compared exactly by value across kinds;
//      a NaN comes after every other number,
//   3. dates, by day number (NaN last),
//   4. Booleans, False before True,
//   5. texts, by the locale's collation, ties broken by the UTF-16 code units,
// so 0 means equal and compare(A, B) == -compare(B, A) always.
int CompareVariants(const Variant &A, const Variant &B);

// A new GUID as 36 upper-case characters without braces: 8-4-4-4-12.
QString NewGuidString();

// The four-part version of a file. Only this program's own executable
// (QCoreApplication::applicationFilePath()) carries version information: the version
// the build sets (KRD_VERSION_TEXT). For every other file all outputs are 0 and the
// result is false.
bool GetFileVersion(const QString &AFileName, qint32 &AMajor, qint32 &AMinor, qint32 &ARelease, qint32 &ABuild);
// "major.minor" when AShort, else "major.minor.release.build"; empty without version
// information.
QString GetFileVersionText(const QString &AFileName, bool AShort);

// The computer's host name.
QString GetLocalComputerName();

// The program's parameters, without the program path.
QStringList CmdLineParams();

// True when a parameter is the switch: "-" or "/" followed by ASwitch, any case.
// Without AParams the program's own parameters (without the program path) are read.
bool FindCmdLineSwitch(const QString &ASwitch);
bool FindCmdLineSwitch(const QString &ASwitch, const QStringList &AParams);
// The rest of the last parameter that begins with APrefix (any case), as in
// "/server:host" for the prefix "/server:"; nullopt when no parameter does.
std::optional<QString> FindCmdLineValue(const QString &APrefix);
std::optional<QString> FindCmdLineValue(const QString &APrefix, const QStringList &AParams);
