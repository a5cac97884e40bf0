#pragma once
// Filling and comparing any serialisable object through its member table, for the
// registry-wide round trip. Every member gets a value of its kind that differs from its
// reset value and from every other member's, so a member mapped to the wrong key or
// dropped on the way shows up.

#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uSO.h"
#include "uSOClasses.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QUuid>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

namespace payloadtest {

// Nested objects and array elements deeper than this stay empty (menus nest themselves).
inline constexpr int MaxDepth = 3;

class TMemberFiller
{
public:
    void Fill(TSerializableObject &AObject, int ADepth = 0)
    {
        for (const TRttiCachedField &field : TRttiCacheList::GetFieldCache(AObject).SerializableFields())
            FillMember(AObject, field, ADepth);
    }

    QString Text() { return QStringLiteral("Text %1 \u00e9\u20ac\"\\").arg(Next()); }
    qint32 Int32() { return 100 + Next(); }
    qint64 Int64() { return Q_INT64_C(5000000000) + Next(); }
    double Float() { return Next() + 0.5; }
    Currency Money() { return Currency::FromRaw(qint64(Next()) * 10000 + 1234); }
    TDateTime DateTime()
    {
        const int n = Next();
        // Winter dates at whole milliseconds: no zone change in between.
        return TDateTime(krd::EncodeDayNumber(QDate(2021, 1, 1).addDays(n % 60), QTime(7, 8, 9, n % 1000)));
    }
    TDate Date() { return TDate(40000 + Next()); }
    TTime Time() { return TTime(krd::EncodeDayNumber(QDate(1899, 12, 30), QTime(1 + Next() % 22, 30, 15, 250))); }
    TGUID Guid() { return QUuid(QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662%1}").arg(Next() % 256, 2, 16, QChar(u'0'))); }
    QByteArray Bytes()
    {
        QByteArray data;
        const int n = Next();
        for (int i = 0; i < 100; ++i)   // longer than one Base64 line
            data.append(char((i * 37 + n) & 0xFF));
        return data;
    }

private:
    int Next() { return ++FSeed; }

    template <class E>
    void FillNullable(void *AAddress, const E &AValue)
    {
        *static_cast<QXNullable<E> *>(AAddress) = AValue;
    }

    void FillMember(TSerializableObject &AObject, const TRttiCachedField &AField, int ADepth)
    {
        void *p = AField.Address(&AObject);
        const TMemberAccessor &a = AField.RttiField();
        switch (AField.ValueType()) {
        case rftInteger: *static_cast<qint32 *>(p) = Int32(); break;
        case rftInt64: *static_cast<qint64 *>(p) = Int64(); break;
        case rftString: *static_cast<QString *>(p) = Text(); break;
        case rftFloat: *static_cast<double *>(p) = Float(); break;
        case rftCurrency: *static_cast<Currency *>(p) = Money(); break;
        case rftDateTime: *static_cast<TDateTime *>(p) = DateTime(); break;
        case rftDate: *static_cast<TDate *>(p) = Date(); break;
        case rftTime: *static_cast<TTime *>(p) = Time(); break;
        case rftBoolean: *static_cast<bool *>(p) = true; break;
        case rftEnumeration: a.SetOrdinal(p, 1); break;
        case rftGuid: *static_cast<TGUID *>(p) = Guid(); break;
        case rftNullableString: FillNullable(p, Text()); break;
        case rftNullableInt64: FillNullable(p, Int64()); break;
        case rftNullableInteger: FillNullable(p, Int32()); break;
        case rftNullableDouble: FillNullable(p, Float()); break;
        case rftNullableCurrency: FillNullable(p, Money()); break;
        case rftNullableGuid: FillNullable(p, Guid()); break;
        case rftNullableDateTime: FillNullable(p, DateTime()); break;
        case rftNullableDate: FillNullable(p, Date()); break;
        case rftNullableTime: FillNullable(p, Time()); break;
        case rftNullableBoolean: FillNullable(p, false); break;   // set, so still not the reset value
        case rftSerializableStream: a.NewStream(p)->SetData(Bytes()); break;
        case rftClass: {
            const TClassInfo *cls = a.DeclaredClass();
            if (ADepth < MaxDepth && cls && cls->CanCreate()) {
                std::unique_ptr<TSerializableObject> child = cls->CreateInstance();
                Fill(*child, ADepth + 1);
                a.SetObject(p, std::move(child));
            }
            break;
        }
        case rftDynArray: FillArray(p, a, ADepth); break;
        case rftUnknown:
        case rftNullableUInt64: break;
        }
    }

    template <class E, class F>
    void FillVector(void *AAddress, F AMake)
    {
        std::vector<E> values;
        values.push_back(AMake());
        values.push_back(AMake());
        *static_cast<std::vector<E> *>(AAddress) = std::move(values);
    }

    void FillArray(void *p, const TMemberAccessor &a, int ADepth)
    {
        switch (a.ElementType) {
        case rftInteger: FillVector<qint32>(p, [this] { return Int32(); }); break;
        case rftInt64: FillVector<qint64>(p, [this] { return Int64(); }); break;
        case rftString: FillVector<QString>(p, [this] { return Text(); }); break;
        case rftFloat: FillVector<double>(p, [this] { return Float(); }); break;
        case rftCurrency: FillVector<Currency>(p, [this] { return Money(); }); break;
        case rftDateTime: FillVector<TDateTime>(p, [this] { return DateTime(); }); break;
        case rftDate: FillVector<TDate>(p, [this] { return Date(); }); break;
        case rftEnumeration: a.ArraySetOrdinals(p, {1, 0, 1}); break;
        case rftClass: {
            const TClassInfo *cls = a.DeclaredClass();
            if (ADepth < MaxDepth && cls && cls->CanCreate()) {
                std::vector<std::unique_ptr<TSerializableObject>> items;
                for (int i = 0; i < 2; ++i) {
                    items.push_back(cls->CreateInstance());
                    Fill(*items.back(), ADepth + 1);
                }
                a.ArrayStoreObjects(p, std::move(items));
            }
            break;
        }
        default: ADD_FAILURE() << "array element kind " << int(a.ElementType) << " not covered"; break;
        }
    }

    int FSeed = 0;
};

// True when the member holds something the writer writes (used to predict the keys).
inline bool IsWritten(const TSerializableObject &AObject, const TRttiCachedField &AField)
{
    const void *p = AField.Address(&AObject);
    const TMemberAccessor &a = AField.RttiField();
    switch (AField.ValueType()) {
    case rftUnknown:
    case rftNullableUInt64: return false;
    case rftDynArray: return a.ArrayCount(p) > 0;
    case rftClass: return a.GetObject(p) != nullptr;
    case rftSerializableStream: return a.GetStream(p) != nullptr;
    case rftNullableString: return static_cast<const QXNullable<QString> *>(p)->HasValue();
    case rftNullableInt64: return static_cast<const QXNullable<qint64> *>(p)->HasValue();
    case rftNullableInteger: return static_cast<const QXNullable<qint32> *>(p)->HasValue();
    case rftNullableDouble: return static_cast<const QXNullable<double> *>(p)->HasValue();
    case rftNullableCurrency: return static_cast<const QXNullable<Currency> *>(p)->HasValue();
    case rftNullableGuid: return static_cast<const QXNullable<TGUID> *>(p)->HasValue();
    case rftNullableDateTime: return static_cast<const QXNullable<TDateTime> *>(p)->HasValue();
    case rftNullableDate: return static_cast<const QXNullable<TDate> *>(p)->HasValue();
    case rftNullableTime: return static_cast<const QXNullable<TTime> *>(p)->HasValue();
    case rftNullableBoolean: return static_cast<const QXNullable<bool> *>(p)->HasValue();
    default: return true;
    }
}

// Day numbers survive the text form to the millisecond.
inline bool SameDay(double A, double B)
{
    return std::fabs(A - B) < 0.5 / 86400000.0;
}

template <class D>
bool SameNullableDay(const void *A, const void *B)
{
    const auto &a = *static_cast<const QXNullable<D> *>(A);
    const auto &b = *static_cast<const QXNullable<D> *>(B);
    return a.HasValue() == b.HasValue() && (!a.HasValue() || SameDay(a.Value().Value, b.Value().Value));
}

template <class E>
bool SameAs(const void *A, const void *B)
{
    return *static_cast<const E *>(A) == *static_cast<const E *>(B);
}

// Compares every member the two objects' tables list (both objects of one class);
// failures name the member by its path.
inline void ExpectSameMembers(const TSerializableObject &AExpected, const TSerializableObject &AActual,
                              const QString &APath)
{
    ASSERT_EQ(AExpected.ClassName(), AActual.ClassName()) << qPrintable(APath);
    for (const TRttiCachedField &field : TRttiCacheList::GetFieldCache(AExpected).SerializableFields()) {
        // A repeated key is written from the derived member only; reading fills both.
        if (field.IsShadowed())
            continue;
        const QString path = APath + QLatin1Char('.') + field.JsonFieldName();
        const void *e = field.Address(&AExpected);
        const void *g = field.Address(&AActual);
        const TMemberAccessor &a = field.RttiField();
        bool same = true;
        switch (field.ValueType()) {
        case rftInteger: same = SameAs<qint32>(e, g); break;
        case rftInt64: same = SameAs<qint64>(e, g); break;
        case rftString: same = SameAs<QString>(e, g); break;
        case rftFloat: same = SameAs<double>(e, g); break;
        case rftCurrency: same = SameAs<Currency>(e, g); break;
        case rftDateTime: same = SameDay(static_cast<const TDateTime *>(e)->Value, static_cast<const TDateTime *>(g)->Value); break;
        case rftDate: same = SameAs<TDate>(e, g); break;
        case rftTime: same = SameDay(static_cast<const TTime *>(e)->Value, static_cast<const TTime *>(g)->Value); break;
        case rftBoolean: same = SameAs<bool>(e, g); break;
        case rftEnumeration: same = a.GetOrdinal(e) == a.GetOrdinal(g); break;
        case rftGuid: same = SameAs<TGUID>(e, g); break;
        case rftNullableString: same = SameAs<QXNullable<QString>>(e, g); break;
        case rftNullableInt64: same = SameAs<QXNullable<qint64>>(e, g); break;
        case rftNullableInteger: same = SameAs<QXNullable<qint32>>(e, g); break;
        case rftNullableDouble: same = SameAs<QXNullable<double>>(e, g); break;
        case rftNullableCurrency: same = SameAs<QXNullable<Currency>>(e, g); break;
        case rftNullableGuid: same = SameAs<QXNullable<TGUID>>(e, g); break;
        case rftNullableDateTime: same = SameNullableDay<TDateTime>(e, g); break;
        case rftNullableDate: same = SameAs<QXNullable<TDate>>(e, g); break;
        case rftNullableTime: same = SameNullableDay<TTime>(e, g); break;
        case rftNullableBoolean: same = SameAs<QXNullable<bool>>(e, g); break;
        case rftSerializableStream: {
            const TSerializableStream *se = a.GetStream(e);
            const TSerializableStream *sg = a.GetStream(g);
            same = (se == nullptr) == (sg == nullptr) && (!se || se->Data() == sg->Data());
            break;
        }
        case rftClass: {
            const TSerializableObject *oe = a.GetObject(e);
            const TSerializableObject *og = a.GetObject(g);
            same = (oe == nullptr) == (og == nullptr);
            if (same && oe)
                ExpectSameMembers(*oe, *og, path);
            break;
        }
        case rftDynArray: {
            same = a.ArrayCount(e) == a.ArrayCount(g);
            if (!same)
                break;
            switch (a.ElementType) {
            case rftInteger: same = SameAs<std::vector<qint32>>(e, g); break;
            case rftInt64: same = SameAs<std::vector<qint64>>(e, g); break;
            case rftString: same = SameAs<std::vector<QString>>(e, g); break;
            case rftFloat: same = SameAs<std::vector<double>>(e, g); break;
            case rftCurrency: same = SameAs<std::vector<Currency>>(e, g); break;
            case rftDate: same = SameAs<std::vector<TDate>>(e, g); break;
            case rftDateTime: {
                const auto &ve = *static_cast<const std::vector<TDateTime> *>(e);
                const auto &vg = *static_cast<const std::vector<TDateTime> *>(g);
                for (size_t i = 0; i < ve.size(); ++i)
                    same = same && SameDay(ve[i].Value, vg[i].Value);
                break;
            }
            case rftEnumeration:
                for (size_t i = 0; i < a.ArrayCount(e); ++i)
                    same = same && a.ArrayOrdinal(e, i) == a.ArrayOrdinal(g, i);
                break;
            case rftClass:
                for (size_t i = 0; i < a.ArrayCount(e); ++i)
                    ExpectSameMembers(*a.ArrayObject(e, i), *a.ArrayObject(g, i),
                                      path + QStringLiteral("[%1]").arg(i));
                break;
            default: same = false; break;
            }
            break;
        }
        case rftUnknown:
        case rftNullableUInt64: break;
        }
        EXPECT_TRUE(same) << "member " << qPrintable(path) << " differs after the round trip";
    }
}

// The member keys of a written JSON object, in order.
inline QStringList JsonKeys(const QByteArray &AJson)
{
    TJsonDocument doc;
    doc.Parse(AJson.constData(), size_t(AJson.size()));
    QStringList keys;
    if (doc.HasParseError() || !doc.IsObject())
        return keys;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
        keys << QString::fromUtf8(it->name.GetString(), it->name.GetStringLength());
    return keys;
}

} // namespace payloadtest
