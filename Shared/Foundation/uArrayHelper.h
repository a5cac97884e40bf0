#pragma once
// Argument lists kept for later formatting ("deferred formatting"): a TConstArray holds
// tagged copies of the arguments, so it outlives the call that built it, and Format
// fills a format template from it the way the platform's Format does.

#include "uPlatformTypes.h"
#include "uVariant.h"

#include <QByteArray>
#include <QChar>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <concepts>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

enum class TVarRecType {
    Integer,     // qint32 (also shorter signed integers)
    Boolean,     // bool
    Char,        // char, read as Windows-1252
    WideChar,    // QChar / char16_t
    Pointer,     // an untyped pointer, held as it is (not owned)
    Object,      // a QObject, held as it is (not owned)
    Class,       // a class: its QMetaObject
    Extended,    // double (and float)
    Currency,    // Currency
    Int64,       // qint64 (also unsigned 32-bit values)
    UInt64,      // quint64
    AnsiString,  // 8-bit text (char*, std::string, QByteArray), held as a copy; read as UTF-8
    String,      // QString (implicitly shared: a counted reference)
    Variant,     // Variant, copied
    Interface,   // a counted reference (std::shared_ptr)
};

// One tagged argument value. Texts, variants and interfaces are owned copies or counted
// references; pointers and objects are held as they are.
class TVarRec
{
public:
    using TValue = std::variant<qint32, bool, char, QChar, const void *, QObject *, const QMetaObject *, double,
                                ::Currency, qint64, quint64, QByteArray, QString, ::Variant, std::shared_ptr<void>>;

    TVarRec(bool v) : FType(TVarRecType::Boolean), FValue(v) {}
    TVarRec(char v) : FType(TVarRecType::Char), FValue(v) {}
    TVarRec(QChar v) : FType(TVarRecType::WideChar), FValue(v) {}
    TVarRec(char16_t v) : FType(TVarRecType::WideChar), FValue(QChar(v)) {}
    TVarRec(double v) : FType(TVarRecType::Extended), FValue(v) {}
    TVarRec(float v) : FType(TVarRecType::Extended), FValue(double(v)) {}
    TVarRec(::Currency v) : FType(TVarRecType::Currency), FValue(v) {}
    TVarRec(const char *v) : FType(TVarRecType::AnsiString), FValue(QByteArray(v ? v : "")) {}
    TVarRec(char *v) : TVarRec(static_cast<const char *>(v)) {}
    TVarRec(const std::string &v) : FType(TVarRecType::AnsiString), FValue(QByteArray(v.data(), qsizetype(v.size()))) {}
    TVarRec(std::string_view v) : FType(TVarRecType::AnsiString), FValue(QByteArray(v.data(), qsizetype(v.size()))) {}
    TVarRec(const QByteArray &v) : FType(TVarRecType::AnsiString), FValue(v) {}
    TVarRec(const QString &v) : FType(TVarRecType::String), FValue(v) {}
    TVarRec(const char16_t *v) : FType(TVarRecType::String), FValue(v ? QString::fromUtf16(v) : QString()) {}
    TVarRec(QStringView v) : FType(TVarRecType::String), FValue(v.toString()) {}
    TVarRec(QLatin1String v) : FType(TVarRecType::String), FValue(QString(v)) {}
    TVarRec(const ::Variant &v) : FType(TVarRecType::Variant), FValue(v) {}
    TVarRec(const QMetaObject *v) : FType(TVarRecType::Class), FValue(v) {}
    TVarRec(std::nullptr_t) : FType(TVarRecType::Pointer), FValue(static_cast<const void *>(nullptr)) {}

    // Integers: those that fit in 32 bits signed are Integer, unsigned 32-bit and
    // signed 64-bit ones Int64, unsigned 64-bit ones UInt64.
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t>)
    TVarRec(T v)
    {
        if constexpr ((std::is_signed_v<T> && sizeof(T) <= 4) || sizeof(T) < 4) {
            FType = TVarRecType::Integer;
            FValue = qint32(v);
        } else if constexpr (sizeof(T) == 4 || std::is_signed_v<T>) {
            FType = TVarRecType::Int64;
            FValue = qint64(v);
        } else {
            FType = TVarRecType::UInt64;
            FValue = quint64(v);
        }
    }

    // Pointers: a QObject (or derived) is an Object, any other a Pointer.
    template <typename T>
        requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, char16_t>)
    TVarRec(T *v)
    {
        if constexpr (std::is_base_of_v<QObject, std::remove_cv_t<T>>) {
            FType = TVarRecType::Object;
            FValue = static_cast<QObject *>(const_cast<std::remove_cv_t<T> *>(v));
        } else {
            FType = TVarRecType::Pointer;
            FValue = static_cast<const void *>(v);
        }
    }

    template <typename T>
    TVarRec(std::shared_ptr<T> v) : FType(TVarRecType::Interface), FValue(std::shared_ptr<void>(std::move(v))) {}

    TVarRecType Type() const { return FType; }

    qint32 AsInteger() const { return std::get<qint32>(FValue); }
    bool AsBoolean() const { return std::get<bool>(FValue); }
    char AsChar() const { return std::get<char>(FValue); }
    QChar AsWideChar() const { return std::get<QChar>(FValue); }
    const void *AsPointer() const { return std::get<const void *>(FValue); }
    QObject *AsObject() const { return std::get<QObject *>(FValue); }
    const QMetaObject *AsClass() const { return std::get<const QMetaObject *>(FValue); }
    double AsExtended() const { return std::get<double>(FValue); }
    ::Currency AsCurrency() const { return std::get<::Currency>(FValue); }
    qint64 AsInt64() const { return std::get<qint64>(FValue); }
    quint64 AsUInt64() const { return std::get<quint64>(FValue); }
    const QByteArray &AsAnsiString() const { return std::get<QByteArray>(FValue); }
    const QString &AsString() const { return std::get<QString>(FValue); }
    const ::Variant &AsVariant() const { return std::get<::Variant>(FValue); }
    const std::shared_ptr<void> &AsInterface() const { return std::get<std::shared_ptr<void>>(FValue); }

private:
    TVarRecType FType = TVarRecType::Integer;
    TValue FValue;
};

// Owned copies of an argument list: copying the array copies (or shares) every value.
using TConstArray = std::vector<TVarRec>;

// CreateConstArray(1, "farms", QStringLiteral("x"), 2.5): one element per argument.
template <typename... TArgs>
TConstArray CreateConstArray(TArgs &&...AArgs)
{
    TConstArray result;
    result.reserve(sizeof...(TArgs));
    (result.emplace_back(std::forward<TArgs>(AArgs)), ...);
    return result;
}
inline TConstArray CreateConstArray(std::initializer_list<TVarRec> AArgs) { return TConstArray(AArgs); }

// Releases the copies and empties the array.
void FinalizeConstArray(TConstArray &AArray);

// The platform's Format over a TConstArray. Placeholders:
//   "%" [index ":"] ["-"] [width] ["." precision] type
// with index, width and precision given as digits or "*" (taken from the arguments),
// and the types d (decimal; precision = minimum digits), u (unsigned), x (upper-case
// hexadecimal), e (scientific, precision = significant digits, default 15),
// f (fixed, precision = decimals, default 2), g (general, default 15 significant
// digits), n (fixed with thousands separators), m (money in the default locale's
// currency form), p (pointer), s (text; precision = maximum length); "%%" is "%".
// Numbers use the separators of FormatSettings(). A missing argument throws
// EConvertError "No argument for format '<fmt>'", a bad placeholder or an argument of
// the wrong kind "Format '<fmt>' invalid or incompatible with argument".
QString Format(const QString &AFormat, const TConstArray &AArgs);
