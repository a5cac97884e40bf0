// Every record of every demo document of the stand-in server, read through the client's own
// payload classes. The reader itself skips keys it does not know; this walk is strict: an
// unknown key, a value of the wrong kind or an unknown "ClassName" fails, so the demo world and
// the client's JSON form cannot drift apart.

#ifdef KRD_HAVE_STANDINSERVER

#include "Shared.Codes.h"
#include "uEncryption.h"
#include "uRestObjects.Conception.h"
#include "uRestObjects.Registry.h"
#include "uSO.h"
#include "uSOClasses.h"
#include "uStandInServer.h"
#include "uStandInStore.h"

#include <QDate>
#include <QTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// Checks one JSON value against the cached field information of a class and gathers what it finds
// as texts instead of stopping at the first. Object looks up a field for each key and hands the
// value to Member; Member goes back to Object for class members and array elements, or on to
// Scalar for plain values. The path grows along the way, so a fault reads like "farms[3].ID: a
// whole number expected".
class TStrictWalk
{
public:
    // Nothing here clears the list, so a fresh walk per record keeps one record's faults apart
    // from the next one's.
    QStringList Faults;

    // The walk goes from the JSON to the class: it reports keys the class lacks, but a field that
    // is absent from the JSON is no fault.
    void Object(const QJsonValue &AValue, const TClassInfo &ADeclared, const QString &APath)
    {
        if (!AValue.isObject()) {
            Faults << QStringLiteral("%1: an object of %2 expected").arg(APath, ADeclared.ClassName());
            return;
        }
        const QJsonObject object = AValue.toObject();
        const TClassInfo *cls = &ADeclared;
        // Without this key the declared class stands. With it, both the lookup and the descent
        // check must succeed before any member is looked at, so a wrong class gives one fault and
        // not one more for each of its keys.
        if (object.contains(QStringLiteral("ClassName"))) {
            const QString name = object.value(QStringLiteral("ClassName")).toString();
            const TClassInfo *named = TRttiCacheList::GetClass(name);
            if (!named) {
                Faults << QStringLiteral("%1: unknown ClassName \"%2\"").arg(APath, name);
                return;
            }
            // The named class may be the declared one or a descendant. A TSampler where TFarm is
            // declared ends here with "TSampler is no TFarm".
            if (!named->InheritsFrom(ADeclared)) {
                Faults << QStringLiteral("%1: %2 is no %3").arg(APath, name, ADeclared.ClassName());
                return;
            }
            // Keys are matched against the named class from here on, so fields that a descendant
            // adds are known even where the member declares the base.
            cls = named;
        }
        const TRttiFieldCache &cache = TRttiCacheList::GetFieldCache(*cls);
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() == QLatin1String("ClassName"))
                continue;
            const TRttiCachedField *field = nullptr;
            // The comparison is exact, so "name" and "Name" are different keys. A shadowed field
            // is passed over and the search goes on, which lets another field with the same JSON
            // name still match.
            for (const TRttiCachedField &candidate : cache.SerializableFields())
                if (candidate.JsonFieldName() == it.key() && !candidate.IsShadowed()) {
                    field = &candidate;
                    break;
                }
            if (!field) {
                Faults << QStringLiteral("%1: %2 has no key \"%3\"").arg(APath, cls->ClassName(), it.key());
                // The remaining keys are still walked, so one run shows all unknown keys of a
                // record together.
                continue;
            }
            Member(it.value(), field->ValueType(), field->RttiField(), APath + QLatin1Char('.') + it.key());
        }
    }

private:
    // Depends on the order of TRttiFieldType: whatever stands at or after rftNullableString counts
    // as nullable. A kind added to the enumeration must be placed with that in mind, or named here
    // as rftClass and rftSerializableStream are.
    static bool Nullable(TRttiFieldType AKind)
    {
        return AKind >= rftNullableString || AKind == rftClass || AKind == rftSerializableStream;
    }

    // A date must pass two tests: its leading part is valid ISO, and the client's own conversion
    // takes the whole text without an exception.
    void Date(const QJsonValue &AValue, TJsonDateTimeFormat AFormat, const QString &APath)
    {
        if (!AValue.isString()) {
            Faults << QStringLiteral("%1: a date text expected").arg(APath);
            return;
        }
        // For a time the first 8 characters count ("08:30:00"), otherwise the first 10, so
        // "2020-11-20T08:30:00" is tested as "2020-11-20". The time behind a date is left to the
        // client's conversion. "yesterday" has no valid date in its first 10 characters and fails.
        const QString text = AValue.toString();
        // The reader is lenient; the world holds ISO texts only.
        const bool iso = AFormat == dtfTime ? QTime::fromString(text.left(8), Qt::ISODate).isValid()
                                            : QDate::fromString(text.left(10), Qt::ISODate).isValid();
        bool read = true;
        try {
            // Whatever is thrown becomes a fault with its path, so one bad date does not end the
            // walk.
            JsonUtils::JSONToDateTime(text, AFormat);
        } catch (...) {
            read = false;
        }
        if (!iso || !read)
            Faults << QStringLiteral("%1: \"%2\" is no date the client reads").arg(APath, text);
    }

    void Scalar(const QJsonValue &AValue, TRttiFieldType AKind, const QString &APath)
    {
        auto integral = [&] {
            if (!AValue.isDouble() || std::floor(AValue.toDouble()) != AValue.toDouble())
                Faults << QStringLiteral("%1: a whole number expected").arg(APath);
        };
        switch (AKind) {
        // Enumerations are expected as numbers, so a name in the JSON is a fault.
        case rftInteger: case rftInt64: case rftEnumeration:
        case rftNullableInteger: case rftNullableInt64: case rftNullableUInt64:
            integral();
            break;
        case rftFloat: case rftCurrency: case rftNullableDouble: case rftNullableCurrency:
            if (!AValue.isDouble())
                Faults << QStringLiteral("%1: a number expected").arg(APath);
            break;
        // Guids and streams are checked for being texts; what the text holds is not looked at
        // here.
        case rftString: case rftNullableString: case rftGuid: case rftNullableGuid: case rftSerializableStream:
            if (!AValue.isString())
                Faults << QStringLiteral("%1: a text expected").arg(APath);
            break;
        case rftBoolean: case rftNullableBoolean:
            if (!AValue.isBool())
                Faults << QStringLiteral("%1: true or false expected").arg(APath);
            break;
        case rftDateTime: case rftNullableDateTime: Date(AValue, dtfDateTime, APath); break;
        case rftDate: case rftNullableDate: Date(AValue, dtfDate, APath); break;
        case rftTime: case rftNullableTime: Date(AValue, dtfTime, APath); break;
        // A kind that has no case yet becomes a fault instead of passing unseen. An array directly
        // inside an array ends here too, because Member hands its inner elements to Scalar.
        default:
            Faults << QStringLiteral("%1: a member of kind %2 the walk does not know").arg(APath).arg(int(AKind));
        }
    }

    // Chooses the check by the kind of the field; the accessor supplies the declared class and the
    // element type, which the kind alone does not tell.
    void Member(const QJsonValue &AValue, TRttiFieldType AKind, const TMemberAccessor &AAccessor, const QString &APath)
    {
        // Null is settled before the kinds are told apart, since the checks below would report it
        // as a wrong kind. Array elements do not come through here, so a null inside an array is a
        // fault even when the element type is nullable.
        if (AValue.isNull()) {
            if (!Nullable(AKind))
                Faults << QStringLiteral("%1: null for a member that cannot be null").arg(APath);
            return;
        }
        if (AKind == rftClass) {
            Object(AValue, *AAccessor.DeclaredClass(), APath);
        } else if (AKind == rftDynArray) {
            if (!AValue.isArray()) {
                Faults << QStringLiteral("%1: an array expected").arg(APath);
                return;
            }
            const QJsonArray array = AValue.toArray();
            for (qsizetype i = 0; i < array.size(); ++i) {
                // The index goes into the path, so a fault in the third element reads "[2]".
                const QString path = QStringLiteral("%1[%2]").arg(APath).arg(i);
                if (AAccessor.ElementType == rftClass)
                    Object(array.at(i), *AAccessor.DeclaredClass(), path);
                else
                    Scalar(array.at(i), AAccessor.ElementType, path);
            }
        } else {
            Scalar(AValue, AKind, APath);
        }
    }
};

// The class each record of a document is read as.
const std::map<QString, QString> &DocumentClasses()
{
    // Built once and returned by reference, so an iterator from find() may be compared with end()
    // from a second call. "version" and "codelists" have no entry because the test handles them
    // before it looks here.
    static const std::map<QString, QString> classes{
        {QStringLiteral("animals"), QStringLiteral("TAnimal")},
        {QStringLiteral("breeds"), QStringLiteral("TAnimalBreed")},
        {QStringLiteral("companies"), QStringLiteral("TCompanyEditFormFull")},
        {QStringLiteral("companyvaluetypes"), QStringLiteral("TSOQXCode")},
        {QStringLiteral("conceptionservices"), QStringLiteral("TConceptionService")},
        {QStringLiteral("farms"), QStringLiteral("TFarm")},
        {QStringLiteral("farmsettings"), QStringLiteral("TFarmSettings")},
        {QStringLiteral("groups"), QStringLiteral("TKRDGroup")},
        {QStringLiteral("lactations"), QStringLiteral("TAnimalLactation")},
        {QStringLiteral("menu"), QStringLiteral("TSOActionMenuItem")},
        {QStringLiteral("milkyields"), QStringLiteral("TMPRDailyYield")},
        {QStringLiteral("mprs"), QStringLiteral("TMPRResult")},
        {QStringLiteral("planning"), QStringLiteral("TPlanningItem")},
        {QStringLiteral("reproductions"), QStringLiteral("TAnimalReproduction")},
        {QStringLiteral("resultfiles"), QStringLiteral("TResultFileExt")},
        {QStringLiteral("samplers"), QStringLiteral("TSampler")},
        {QStringLiteral("settings"), QStringLiteral("TSetting")},
        {QStringLiteral("users"), QStringLiteral("TKRDUser")},
    };
    return classes;
}

class DemoWorldPayloadTest : public ::testing::Test
{
protected:
    // The tests fetch classes by name through TRttiCacheList::GetClass, so registration has to
    // come before the first of them runs.
    static void SetUpTestSuite() { RegisterAllSerializableClasses(); }

    // One store serves all tests of the suite and is filled on first use. The flag stays false
    // after a failed load, so the next call tries again and reports the error in that test as
    // well.
    static TStandInStore &World()
    {
        static TStandInStore store;
        static bool loaded = false;
        if (!loaded) {
            QString error;
            // The date is fixed, so today's date does not enter into what is loaded.
            loaded = store.LoadDirectory(TStandInServer::DemoDataFolder(), &error, QDate(2020, 11, 20));
            EXPECT_TRUE(loaded) << error.toStdString();
        }
        return store;
    }

    // Strict walk, then the client's own reader on the same text.
    static void ReadRecord(const QJsonValue &ARecord, const TClassInfo &AClass, const QString &APath, QStringList &AFaults)
    {
        // Both readings add to the same list: the walk finds what the reader passes over, and the
        // reader shows that the text can really be loaded into an instance.
        TStrictWalk walk;
        walk.Object(ARecord, AClass, APath);
        AFaults << walk.Faults;
        std::unique_ptr<TSerializableObject> object = AClass.CreateInstance();
        // A record that is no object turns into an empty one here. The walk has already reported
        // it, so the reader need not fail on it again.
        const QByteArray text = QJsonDocument(ARecord.toObject()).toJson(QJsonDocument::Compact);
        try {
            Deserialize::FromJSonUtf8(object.get(), text, false);
        } catch (const std::exception &AError) {
            AFaults << QStringLiteral("%1: the reader failed: %2").arg(APath, QString::fromUtf8(AError.what()));
        }
    }
};

TEST_F(DemoWorldPayloadTest, EveryRecordOfEveryDocumentReadsStrictly)
{
    // Faults of all documents are collected and printed together at the end, so one run shows the
    // full extent of a mismatch.
    QStringList faults;
    int records = 0;
    for (const QString &name : World().Names()) {
        const QJsonValue document = World().Value(name);
        if (name == QLatin1String("version")) {   // read as plain JSON by the main form
            EXPECT_TRUE(document.toObject().value(QStringLiteral("VERSION")).isString());
            continue;
        }
        // This document is an object of arrays, unlike the others, so it cannot go through the
        // class table. The path names the list but not the row.
        if (name == QLatin1String("codelists")) {   // one code list per member
            const QJsonObject lists = document.toObject();
            ASSERT_FALSE(lists.isEmpty());
            for (auto it = lists.begin(); it != lists.end(); ++it)
                for (const QJsonValue &code : it.value().toArray()) {
                    ReadRecord(code, TSOQXCode::StaticClassInfo(), name + QLatin1Char('.') + it.key(), faults);
                    ++records;
                }
            continue;
        }
        const auto cls = DocumentClasses().find(name);
        // A demo document without an entry in DocumentClasses fails the test, so a new document
        // needs its class added there.
        if (cls == DocumentClasses().end()) {
            faults << QStringLiteral("document %1: no payload class known for it").arg(name);
            continue;
        }
        const TClassInfo *info = TRttiCacheList::GetClass(cls->second);
        // Fatal, because the info is dereferenced for each record below.
        ASSERT_NE(info, nullptr) << cls->second.toStdString();
        ASSERT_TRUE(document.isArray()) << name.toStdString();
        const QJsonArray array = document.toArray();
        EXPECT_FALSE(array.isEmpty()) << name.toStdString();
        for (qsizetype i = 0; i < array.size(); ++i) {
            ReadRecord(array.at(i), *info, QStringLiteral("%1[%2]").arg(name).arg(i), faults);
            ++records;
        }
    }
    // Without this an empty world would have no faults and pass.
    EXPECT_GT(records, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The walk itself catches what the reader would silently skip.
TEST_F(DemoWorldPayloadTest, StrictWalkRefusesUnknownKeysKindsAndClasses)
{
    struct TCase
    {
        const char *Json;
        const char *Fault;
    };
    // Each case holds exactly one mistake. In the fifth, the null for "name" is allowed and the
    // number in "Comment" is the fault; in the last two the walk stops at the class name and does
    // not reach the ID.
    const TCase cases[] = {
        {R"({"ClassName":"TFarm","ID":1,"Nmae":"x"})", "no key \"Nmae\""},
        {R"({"ClassName":"TFarm","ID":"one"})", "whole number"},
        {R"({"ClassName":"TFarm","LastIenR":"yesterday"})", "no date"},
        {R"({"ClassName":"TFarm","LastIenR":20201120})", "a date text"},
        {R"({"ClassName":"TFarm","name":null,"Comment":3})", "a text"},
        {R"({"ClassName":"TFarmX","ID":1})", "unknown ClassName"},
        {R"({"ClassName":"TSampler","SamplerID":1})", "is no TFarm"},
    };
    for (const TCase &c : cases) {
        TStrictWalk walk;
        walk.Object(QJsonDocument::fromJson(c.Json).object(), *TRttiCacheList::GetClass(QStringLiteral("TFarm")),
                    QStringLiteral("case"));
        // An exact count also shows that the correct keys of the case raise nothing. It is fatal
        // because first() needs an element.
        ASSERT_EQ(walk.Faults.size(), 1) << c.Json;
        EXPECT_TRUE(walk.Faults.first().contains(QLatin1String(c.Fault))) << walk.Faults.first().toStdString();
    }
}

// Every code list an edit payload carries is in the world under its member's key, so a screen's
// resource fills its form from "codelists" alone.
TEST_F(DemoWorldPayloadTest, EveryCodeListOfTheEditFormsIsInTheWorld)
{
    const QJsonObject lists = World().Object(QStringLiteral("codelists"));
    const char *forms[] = {"TFarmEditForm", "TFarmSettingsForm", "TMPREditForm", "TAnimalEditForm", "TMPRDailyYieldForm",
                           "TAnimalReproductionForm", "TMPRLogEntriesForm", "TPlanningItemsForm",
                           "TMPRCompletionOverviewForm", "TMPRICARFrequencyOverviewFormRequestData", "TSettingsForm"};
    QStringList missing;
    int checked = 0;
    for (const char *form : forms) {
        const TClassInfo *cls = TRttiCacheList::GetClass(QString::fromLatin1(form));
        ASSERT_NE(cls, nullptr) << form;
        for (const TRttiCachedField &field : TRttiCacheList::GetFieldCache(*cls).SerializableFields()) {
            // Picks the fields that are arrays of TSOQXCode itself. The class is compared by the
            // address of its info, so an array declared with a descendant would not be counted.
            if (field.ValueType() != rftDynArray || field.RttiField().ElementType != rftClass
                || field.RttiField().DeclaredClass() != &TSOQXCode::StaticClassInfo())
                continue;
            ++checked;
            // A missing key, a value that is no array and an empty list all give an empty array
            // here, so each counts as missing.
            if (lists.value(field.JsonFieldName()).toArray().isEmpty())
                missing << QStringLiteral("%1.%2").arg(QString::fromLatin1(form), field.JsonFieldName());
        }
    }
    // Guards the filter above: if it matched hardly any field, the list of missing ones would be
    // empty for the wrong reason.
    EXPECT_GT(checked, 20);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
    // One row without a description, for the editors' empty texts.
    bool nullDescription = false;
    // isNull() is true for a null written in the JSON; an absent key gives an undefined value,
    // which does not count.
    for (auto it = lists.begin(); it != lists.end(); ++it)
        for (const QJsonValue &code : it.value().toArray())
            nullDescription |= code.toObject().value(QStringLiteral("description1")).isNull();
    EXPECT_TRUE(nullDescription);
}

// The stored passwords are the client's cipher text: they decrypt with the service key.
TEST_F(DemoWorldPayloadTest, ConceptionServicePasswordsAreTheClientsCipherText)
{
    int withPassword = 0;
    for (const QJsonValue &value : World().Array(QStringLiteral("conceptionservices"))) {
        const QJsonValue cipher = value.toObject().value(QStringLiteral("Password"));
        // A service with a null password or none at all is passed over; the count below makes sure
        // that enough remain.
        if (!cipher.isString())
            continue;
        ++withPassword;
        const QString plain = DecryptString(cipher.toString(), ConceptionServiceKey());
        // A wrong key gives garbage and no exception, so the known ending is what proves that key
        // and cipher text belong together.
        EXPECT_TRUE(plain.endsWith(QLatin1String("-demo"))) << cipher.toString().toStdString() << " -> "
                                                             << plain.toStdString();
    }
    EXPECT_GE(withPassword, 2);
}

} // namespace

#endif
