// Every registered payload class, filled through its member table, survives writing and
// reading into a fresh object created by its "ClassName"; the JSON carries "ClassName"
// first and a class's own members before its parent's.

#include "PayloadFixture.h"

#include <set>


using namespace payloadtest;

namespace {

// Writes a filled object, reads it back by class name and compares; under one date-time
// behaviour.
void RoundTrip(const TClassInfo &AClass)
{
    std::unique_ptr<TSerializableObject> source = AClass.CreateInstance();
    ASSERT_TRUE(source);
    TMemberFiller filler;
    filler.Fill(*source);

    const std::vector<TRttiCachedField> &fields = TRttiCacheList::GetFieldCache(AClass).SerializableFields();
    const QByteArray first = Serialize::ToJsonUtf8(source.get());

    // "ClassName" first, then every member in table order (own members before the parent's).
    QStringList expectedKeys{QStringLiteral("ClassName")};
    for (const TRttiCachedField &field : fields) {
        if (!field.IsShadowed() && IsWritten(*source, field))
            expectedKeys << field.JsonFieldName();
    }
    EXPECT_EQ(JsonKeys(first), expectedKeys) << first.constData();

    TJsonDocument doc;
    doc.Parse(first.constData(), size_t(first.size()));
    ASSERT_TRUE(doc.IsObject());
    ASSERT_TRUE(doc.HasMember("ClassName"));
    const QString className = QString::fromUtf8(doc["ClassName"].GetString());
    EXPECT_EQ(className, AClass.ClassName());

    const TClassInfo *byName = TRttiCacheList::GetClass(className);
    ASSERT_EQ(byName, &AClass);
    std::unique_ptr<TSerializableObject> copy = byName->CreateInstance();
    Deserialize::FromJSonUtf8(copy.get(), first, false);

    const QByteArray second = Serialize::ToJsonUtf8(copy.get());
    EXPECT_EQ(QString::fromUtf8(second), QString::fromUtf8(first));
    ExpectSameMembers(*source, *copy, AClass.ClassName());
}

} // namespace

TEST_F(PayloadTest, EveryRegisteredClassRoundTrips)
{
    const std::vector<const TClassInfo *> &classes = RegisteredPayloadClasses();
    ASSERT_GE(classes.size(), 40u);
    for (TJsonDateTimeBehavior behavior : {dtbNoTZ, dtbNormal, dtbNormalAsUTC}) {
        JsonDefaultDateTimeBehavior = behavior;
        for (const TClassInfo *cls : classes) {
            SCOPED_TRACE(qPrintable(cls->ClassName() + QStringLiteral(" behaviour %1").arg(int(behavior))));
            ASSERT_TRUE(cls->CanCreate());
            RoundTrip(*cls);
        }
    }
}

TEST_F(PayloadTest, EveryRegisteredClassIsFoundByItsExactName)
{
    for (const TClassInfo *cls : RegisteredPayloadClasses()) {
        SCOPED_TRACE(qPrintable(cls->ClassName()));
        EXPECT_EQ(TRttiCacheList::GetClass(cls->ClassName()), cls);
        EXPECT_EQ(TRttiCacheList::GetClass(cls->ClassName().toLower()), nullptr);
    }
}

TEST_F(PayloadTest, OwnMembersComeBeforeTheParentsAndEachMemberHasItsOwnStorage)
{
    for (const TClassInfo *cls : RegisteredPayloadClasses()) {
        SCOPED_TRACE(qPrintable(cls->ClassName()));
        const auto &fields = TRttiCacheList::GetFieldCache(*cls).SerializableFields();
        if (const TClassInfo *parent = cls->ClassParent()) {
            const auto &inherited = TRttiCacheList::GetFieldCache(*parent).SerializableFields();
            ASSERT_GE(fields.size(), inherited.size());
            const size_t own = fields.size() - inherited.size();
            for (size_t i = 0; i < inherited.size(); ++i) {
                EXPECT_EQ(fields[own + i].JsonFieldName(), inherited[i].JsonFieldName());
                EXPECT_EQ(fields[own + i].ValueType(), inherited[i].ValueType());
            }
        }
        // Two keys on one member would hide a member the server sends.
        std::unique_ptr<TSerializableObject> object = cls->CreateInstance();
        std::set<const void *> addresses;
        for (const TRttiCachedField &field : fields)
            EXPECT_TRUE(addresses.insert(field.Address(object.get())).second) << qPrintable(field.JsonFieldName());
        for (const TRttiCachedField &field : fields)
            EXPECT_NE(field.ValueType(), rftUnknown) << qPrintable(field.JsonFieldName());
    }
}
