#pragma once
// QXNullable<T>: the optional value of the client. Holds a T or nothing ("null").
// Instantiated for exactly ten value types: QString, qint64, qint32, double, Currency,
// TGUID, TDateTime, TDate, TTime and bool.
//
// C++ mapping of the conversions and operators:
// - from T: implicit constructor; from nullptr: null (assigning nullptr clears); from any
//   other pointer: throws "Cannot assign non-null pointer to nullable type." when non-null
//   (a non-nil `const char *` is UTF-8 text for QXNullable<QString>);
// - from Variant: explicit constructor, Create and FromVariant (Empty and Null give null);
// - to T: explicit operator T (throws while null; for bool this makes `if (n)` read Value);
// - to Variant: implicit operator Variant, same as AsVariant;
// - `!`, `||`, `&&` are LogicalNot/Or/And (no short-circuit: both sides are evaluated);
//   `|`, `&` are BitwiseOr/And; `^` is ExclusiveOr for bool and BitwiseXor for every other T.
//   Unsupported combinations throw at run time with the texts of the named functions.
// Storage is the value and a flag; a zero-initialised object is null.

#include "uPlatformTypes.h"
#include "uVariant.h"

#include <QString>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

namespace krd::nullable {

template <typename T>
inline constexpr bool IsValueType =
    std::is_same_v<T, QString> || std::is_same_v<T, qint64> || std::is_same_v<T, qint32>
    || std::is_same_v<T, double> || std::is_same_v<T, Currency> || std::is_same_v<T, TGUID>
    || std::is_same_v<T, TDateTime> || std::is_same_v<T, TDate> || std::is_same_v<T, TTime>
    || std::is_same_v<T, bool>;

template <typename T>
inline constexpr bool IsFloatKind =
    std::is_same_v<T, double> || std::is_same_v<T, Currency> || std::is_same_v<T, TDateTime>
    || std::is_same_v<T, TDate> || std::is_same_v<T, TTime>;

template <typename T>
inline constexpr bool IsDayNumber =
    std::is_same_v<T, TDateTime> || std::is_same_v<T, TDate> || std::is_same_v<T, TTime>;

template <typename C>
inline constexpr bool IsNarrowChar = std::is_same_v<std::remove_cv_t<C>, char>;

[[noreturn]] void RaiseNoValue();
// "Type of T not supported in operator overloading", with " (<operation>)" when given.
[[noreturn]] void RaiseNotSupported(const char *operation = nullptr);
[[noreturn]] void RaiseNotFloat();
[[noreturn]] void RaiseNonNullPointer();
[[noreturn]] void RaiseInvalidCast();

// Variant -> T: false for Empty and Null; throws EInvalidCast when the content does not convert.
bool FromVariant(const Variant &v, QString &out);
bool FromVariant(const Variant &v, qint64 &out);
bool FromVariant(const Variant &v, qint32 &out);
bool FromVariant(const Variant &v, double &out);
bool FromVariant(const Variant &v, Currency &out);
bool FromVariant(const Variant &v, TGUID &out);
bool FromVariant(const Variant &v, TDateTime &out);
bool FromVariant(const Variant &v, TDate &out);
bool FromVariant(const Variant &v, TTime &out);
bool FromVariant(const Variant &v, bool &out);

QString Text(const QString &v);
QString Text(qint64 v);
QString Text(qint32 v);
QString Text(double v);
QString Text(Currency v);
QString Text(const TGUID &v);
QString Text(TDateTime v);
QString Text(TDate v);
QString Text(TTime v);
QString Text(bool v);
QString Text(double v, int digits);
QString Text(Currency v, int digits);

Variant ToVariant(const QString &v);
Variant ToVariant(qint64 v);
Variant ToVariant(qint32 v);
Variant ToVariant(double v);
Variant ToVariant(Currency v);
Variant ToVariant(const TGUID &v);
Variant ToVariant(TDateTime v);
Variant ToVariant(TDate v);
Variant ToVariant(TTime v);
Variant ToVariant(bool v);

// Relative tolerance 1e-12, never below 1e-12 absolute.
bool SameDouble(double a, double b);

} // namespace krd::nullable

template <typename T>
class QXNullable
{
    static_assert(krd::nullable::IsValueType<T>,
                  "QXNullable supports QString, qint64, qint32, double, Currency, TGUID, TDateTime, TDate, TTime and bool");

public:
    using ValueType = T;

    QXNullable() = default;
    QXNullable(const T &value) : FValue(value), FHasValue(true) {}
    QXNullable(T &&value) : FValue(std::move(value)), FHasValue(true) {}
    // UTF-8 text; a nil text clears like any nil pointer. (A member template, so that an
    // explicit instantiation for another T leaves it out with every compiler.)
    template <typename C = T>
        requires std::is_same_v<C, QString>
    QXNullable(const char *text)
        : FValue(text ? QString::fromUtf8(text) : QString()), FHasValue(text != nullptr) {}
    // nullptr clears.
    template <typename N>
        requires std::is_null_pointer_v<N>
    QXNullable(N) {}
    // Any other pointer must be nil.
    template <typename P>
        requires(!(std::is_same_v<T, QString> && krd::nullable::IsNarrowChar<P>))
    QXNullable(P *pointer)
    {
        if (pointer)
            krd::nullable::RaiseNonNullPointer();
    }
    explicit QXNullable(const Variant &value) { FHasValue = krd::nullable::FromVariant(value, FValue); }

    static QXNullable Create(const T &value) { return QXNullable(value); }
    template <typename C = T>
        requires std::is_same_v<C, QString>
    static QXNullable Create(const char *text)
    {
        return QXNullable(text);
    }
    static QXNullable Create(const Variant &value) { return QXNullable(value); }
    static QXNullable FromVariant(const Variant &value) { return QXNullable(value); }

    const T &Value() const
    {
        if (!FHasValue)
            krd::nullable::RaiseNoValue();
        return FValue;
    }
    bool HasValue() const { return FHasValue; }
    bool IsNull() const { return !FHasValue; }
    T GetValueOrDefault() const { return FHasValue ? FValue : T(); }
    T GetValueOrDefault(const T &defaultValue) const { return FHasValue ? FValue : defaultValue; }

    QString AsString() const { return FHasValue ? krd::nullable::Text(FValue) : QString(); }
    // Double and Currency with `digits` decimals and thousands separators; -1 and every
    // other T give the plain text form.
    QString AsString(int digits) const
    {
        if (!FHasValue)
            return QString();
        if constexpr (std::is_same_v<T, double> || std::is_same_v<T, Currency>) {
            if (digits != -1)
                return krd::nullable::Text(FValue, digits);
        }
        return krd::nullable::Text(FValue);
    }
    Variant AsVariant() const { return FHasValue ? krd::nullable::ToVariant(FValue) : Variant::Null(); }
    // The empty date (-700000) while null; the day number of the floating-point kinds.
    double AsDateTime() const
    {
        if (!FHasValue)
            return EmptyDate;
        if constexpr (std::is_same_v<T, double>)
            return FValue;
        else if constexpr (std::is_same_v<T, Currency>)
            return FValue.ToDouble();
        else if constexpr (krd::nullable::IsDayNumber<T>)
            return FValue.Value;
        else
            krd::nullable::RaiseNotFloat();
    }

    // Null for 0; otherwise the value goes through a variant of its own kind into T.
    static QXNullable ZeroAsNull(qint64 value) { return value == 0 ? QXNullable() : QXNullable(Variant(value)); }
    static QXNullable ZeroAsNull(qint32 value) { return value == 0 ? QXNullable() : QXNullable(Variant(value)); }
    static QXNullable ZeroAsNull(double value) { return value == 0 ? QXNullable() : QXNullable(Variant(value)); }
    static QXNullable ZeroAsNull(Currency value)
    {
        return value.Raw() == 0 ? QXNullable() : QXNullable(Variant(value));
    }
    static QXNullable ZeroAsNull(TDateTime value) { return value.Value == 0 ? QXNullable() : QXNullable(Variant(value)); }
    static QXNullable ZeroAsNull(TDate value) { return value.Value == 0 ? QXNullable() : QXNullable(Variant(value.Value)); }
    static QXNullable ZeroAsNull(TTime value) { return value.Value == 0 ? QXNullable() : QXNullable(Variant(value.Value)); }
    static QXNullable EmptyAsNull(const QString &value)
    {
        return value.isEmpty() ? QXNullable() : QXNullable(Variant(value));
    }

    void Clear()
    {
        FValue = T();
        FHasValue = false;
    }

    explicit operator T() const { return Value(); }
    operator Variant() const { return AsVariant(); }

    // Equality: two nulls are equal, a null never equals a value.
    friend bool operator==(const QXNullable &a, const QXNullable &b)
    {
        if (a.FHasValue != b.FHasValue)
            return false;
        if (!a.FHasValue)
            return true;
        if constexpr (std::is_same_v<T, double>)
            return krd::nullable::SameDouble(a.FValue, b.FValue);
        else
            return a.FValue == b.FValue;
    }
    friend bool operator!=(const QXNullable &a, const QXNullable &b) { return !(a == b); }

    // Ordering: a null takes part as the default of T.
    friend bool operator<(const QXNullable &a, const QXNullable &b) { return Order<OrderOp::Less>(a, b); }
    friend bool operator>(const QXNullable &a, const QXNullable &b) { return Order<OrderOp::Greater>(a, b); }
    friend bool operator<=(const QXNullable &a, const QXNullable &b) { return Order<OrderOp::LessEqual>(a, b); }
    friend bool operator>=(const QXNullable &a, const QXNullable &b) { return Order<OrderOp::GreaterEqual>(a, b); }

    static QXNullable Add(const QXNullable &a, const QXNullable &b)
    {
        if (!a.FHasValue && !b.FHasValue)
            return QXNullable();
        const T x = a.GetValueOrDefault();
        const T y = b.GetValueOrDefault();
        if constexpr (std::is_same_v<T, QString>)
            return QXNullable(x + y);
        else if constexpr (std::is_same_v<T, qint32>)
            return QXNullable(qint32(quint32(x) + quint32(y)));
        else if constexpr (std::is_same_v<T, qint64>)
            return QXNullable(qint64(quint64(x) + quint64(y)));
        else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, Currency>)
            return QXNullable(x + y);
        else if constexpr (krd::nullable::IsDayNumber<T>)
            return QXNullable(T(x.Value + y.Value));
        else
            krd::nullable::RaiseNotSupported();
    }
    static QXNullable Subtract(const QXNullable &a, const QXNullable &b)
    {
        if (!a.FHasValue && !b.FHasValue)
            return QXNullable();
        const T x = a.GetValueOrDefault();
        const T y = b.GetValueOrDefault();
        if constexpr (std::is_same_v<T, qint32>)
            return QXNullable(qint32(quint32(x) - quint32(y)));
        else if constexpr (std::is_same_v<T, qint64>)
            return QXNullable(qint64(quint64(x) - quint64(y)));
        else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, Currency>)
            return QXNullable(x - y);
        else if constexpr (krd::nullable::IsDayNumber<T>)
            return QXNullable(T(x.Value - y.Value));
        else
            krd::nullable::RaiseNotSupported();
    }
    friend QXNullable operator+(const QXNullable &a, const QXNullable &b) { return Add(a, b); }
    friend QXNullable operator-(const QXNullable &a, const QXNullable &b) { return Subtract(a, b); }

    // Logical operators: bool only, null counts as false, the result is always set.
    static QXNullable LogicalNot(const QXNullable &a)
    {
        if constexpr (std::is_same_v<T, bool>)
            return QXNullable(!a.GetValueOrDefault());
        else
            krd::nullable::RaiseNotSupported();
    }
    static QXNullable LogicalOr(const QXNullable &a, const QXNullable &b)
    {
        if constexpr (std::is_same_v<T, bool>)
            return QXNullable(a.GetValueOrDefault() || b.GetValueOrDefault());
        else
            krd::nullable::RaiseNotSupported("LogicalOr");
    }
    static QXNullable LogicalAnd(const QXNullable &a, const QXNullable &b)
    {
        if constexpr (std::is_same_v<T, bool>)
            return QXNullable(a.GetValueOrDefault() && b.GetValueOrDefault());
        else
            krd::nullable::RaiseNotSupported();
    }
    static QXNullable ExclusiveOr(const QXNullable &a, const QXNullable &b)
    {
        if constexpr (std::is_same_v<T, bool>)
            return QXNullable(a.GetValueOrDefault() != b.GetValueOrDefault());
        else
            krd::nullable::RaiseNotSupported();
    }
    // Bitwise operators: or/and for qint32 and bool, xor for qint32 only.
    static QXNullable BitwiseOr(const QXNullable &a, const QXNullable &b)
    {
        if constexpr (std::is_same_v<T, qint32> || std::is_same_v<T, bool>)
            return QXNullable(T(a.GetValueOrDefault() | b.GetValueOrDefault()));
        else
            krd::nullable::RaiseNotSupported("BitwiseOr");
    }
    static QXNullable BitwiseAnd(const QXNullable &a, const QXNullable &b)
    {
        if constexpr (std::is_same_v<T, qint32> || std::is_same_v<T, bool>)
            return QXNullable(T(a.GetValueOrDefault() & b.GetValueOrDefault()));
        else
            krd::nullable::RaiseNotSupported("BitwiseAnd");
    }
    static QXNullable BitwiseXor(const QXNullable &a, const QXNullable &b)
    {
        if constexpr (std::is_same_v<T, qint32>)
            return QXNullable(T(a.GetValueOrDefault() ^ b.GetValueOrDefault()));
        else
            krd::nullable::RaiseNotSupported("BitwiseXor");
    }
    friend QXNullable operator!(const QXNullable &a) { return LogicalNot(a); }
    friend QXNullable operator||(const QXNullable &a, const QXNullable &b) { return LogicalOr(a, b); }
    friend QXNullable operator&&(const QXNullable &a, const QXNullable &b) { return LogicalAnd(a, b); }
    friend QXNullable operator|(const QXNullable &a, const QXNullable &b) { return BitwiseOr(a, b); }
    friend QXNullable operator&(const QXNullable &a, const QXNullable &b) { return BitwiseAnd(a, b); }
    friend QXNullable operator^(const QXNullable &a, const QXNullable &b)
    {
        if constexpr (std::is_same_v<T, bool>)
            return ExclusiveOr(a, b);
        else
            return BitwiseXor(a, b);
    }

private:
    enum class OrderOp { Less, Greater, LessEqual, GreaterEqual };

    // Each operator compares directly, so a NaN compares false everywhere.
    template <OrderOp Op, typename U>
    static bool Compare(const U &x, const U &y)
    {
        if constexpr (Op == OrderOp::Less)
            return x < y;
        else if constexpr (Op == OrderOp::Greater)
            return x > y;
        else if constexpr (Op == OrderOp::LessEqual)
            return x <= y;
        else
            return x >= y;
    }

    template <OrderOp Op>
    static bool Order(const QXNullable &a, const QXNullable &b)
    {
        if constexpr (std::is_same_v<T, TGUID>) {
            krd::nullable::RaiseNotSupported();
        } else if constexpr (std::is_same_v<T, QString>) {
            // Ordinal by UTF-16 code unit, case-sensitive, no locale.
            const QString &x = a.FValue;
            const QString &y = b.FValue;
            const std::u16string_view u(reinterpret_cast<const char16_t *>(x.utf16()), size_t(x.size()));
            const std::u16string_view v(reinterpret_cast<const char16_t *>(y.utf16()), size_t(y.size()));
            return Compare<Op>(u, v);
        } else {
            const T x = a.GetValueOrDefault();
            const T y = b.GetValueOrDefault();
            if constexpr (krd::nullable::IsDayNumber<T>)
                return Compare<Op>(x.Value, y.Value);
            else if constexpr (std::is_same_v<T, Currency>)
                return Compare<Op>(x.Raw(), y.Raw());
            else
                return Compare<Op>(x, y);
        }
    }

    T FValue{};
    bool FHasValue = false;
};

template <typename T>
struct IsQXNullable : std::false_type
{
};
template <typename T>
struct IsQXNullable<QXNullable<T>> : std::true_type
{
};
template <typename T>
inline constexpr bool IsQXNullableV = IsQXNullable<T>::value;

using NullableString = QXNullable<QString>;
using NullableInt64 = QXNullable<qint64>;
using NullableInteger = QXNullable<qint32>;
using NullableDouble = QXNullable<double>;
using NullableCurrency = QXNullable<Currency>;
using NullableGUID = QXNullable<TGUID>;
using NullableDateTime = QXNullable<TDateTime>;
using NullableDate = QXNullable<TDate>;
using NullableTime = QXNullable<TTime>;
using NullableBoolean = QXNullable<bool>;

extern template class QXNullable<QString>;
extern template class QXNullable<qint64>;
extern template class QXNullable<qint32>;
extern template class QXNullable<double>;
extern template class QXNullable<Currency>;
extern template class QXNullable<TGUID>;
extern template class QXNullable<TDateTime>;
extern template class QXNullable<TDate>;
extern template class QXNullable<TTime>;
extern template class QXNullable<bool>;
