// Member tables, the class registry, Assign, the key member, the array helpers, the JSON
// comparison and the edit snapshot.

#include "SerializationFixture.h"

namespace {

// Two classes whose member tables are first built under a key style.
class TSampleLowerKeys : public TSerializableObject
{
    KRD_SERIALIZABLE(TSampleLowerKeys, TSerializableObject, "uSampleObjects")
public:
    qint32 Code = 1;
    qint32 UIStyleID = 2;
    // One key is declared with a capital and one without, so either style has something to change:
    // style 2 turns "Code" into "code", and style 1 turns "uiStyleId" into "UiStyleId".
    static void DefineMembers(TMemberTable<TSampleLowerKeys> &t)
    {
        t.Add("Code", &TSampleLowerKeys::Code);
        t.Add("uiStyleId", &TSampleLowerKeys::UIStyleID);
    }
};

// This has the same members as TSampleLowerKeys but must be a class of its own. A class has one
// member table, built once, so reusing the first class under style 1 would meet the table already
// built under style 2.
class TSampleUpperKeys : public TSerializableObject
{
    KRD_SERIALIZABLE(TSampleUpperKeys, TSerializableObject, "uSampleObjects")
public:
    qint32 Code = 1;
    qint32 UIStyleID = 2;
    static void DefineMembers(TMemberTable<TSampleUpperKeys> &t)
    {
        t.Add("Code", &TSampleUpperKeys::Code);
        t.Add("uiStyleId", &TSampleUpperKeys::UIStyleID);
    }
};

// A descendant that forgot its declaration: it would be written as its parent.
class TSampleUndeclared : public TSampleCode
{
};

} // namespace

TEST_F(SerializationTest, KeyStyles)
{
    // The style is put back on the last line. The checks in between are EXPECT and not ASSERT,
    // because a failed ASSERT would leave the test before the style is restored for the tests that
    // follow.
    const quint8 saved = JsonKeyStyle;
    JsonKeyStyle = 2;
    TSampleLowerKeys lower;
    // The key that holds the class name follows the style too: "className" here, "ClassName" under
    // style 1.
    EXPECT_EQ(Json(lower), QStringLiteral(R"({"className":"TSampleLowerKeys","code":1,"uiStyleId":2})"));
    JsonKeyStyle = 1;
    TSampleUpperKeys upper;
    EXPECT_EQ(Json(upper), QStringLiteral(R"({"ClassName":"TSampleUpperKeys","Code":1,"UiStyleId":2})"));
    JsonKeyStyle = 2;
    Deserialize::FromJSon(&lower, QStringLiteral(R"({"code":5,"uiStyleId":6})"), false);
    EXPECT_EQ(lower.Code, 5);
    EXPECT_EQ(lower.UIStyleID, 6);
    JsonKeyStyle = saved;
}

TEST_F(SerializationTest, UndeclaredDescendantIsRefused)
{
    TSampleUndeclared object;
    // The two directions refuse differently: writing throws, while creating from JSON hands back
    // an empty result that the caller has to check.
    EXPECT_THROW(Serialize::ToJson(&object), Exception);
    EXPECT_FALSE(Deserialize::CreateFromJSon<TSampleUndeclared>(QStringLiteral("{}"), false));
}

// A class's own members come before those of its parent: "Extra" belongs to TSampleCodeEx, and
// "Code" and "Description" come from TSampleCode. Tests that pick a member by index depend on this
// order.
TEST_F(SerializationTest, MemberTableOrderKindsAndAttributes)
{
    const TRttiFieldCache &cache = TRttiCacheList::GetFieldCache(TSampleCodeEx::StaticClassInfo());
    struct
    {
        const char *Key;
        TRttiFieldType Kind;
        bool IsKey;
        const char *DBField;
    } expected[] = {
        {"Extra", rftNullableInteger, false, ""},
        {"Code", rftInteger, true, "CODE"},
        {"Description", rftNullableString, false, "DESCRIPTION"},
    };
    // This has to be an ASSERT, since the loop indexes the cached fields by the length of the
    // expected table.
    ASSERT_EQ(cache.SerializableFields().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TRttiCachedField &f = cache.SerializableFields()[i];
        EXPECT_EQ(f.JsonFieldName(), QLatin1String(expected[i].Key));
        EXPECT_EQ(f.ValueType(), expected[i].Kind);
        EXPECT_EQ(f.IsKeyField(), expected[i].IsKey);
        EXPECT_EQ(f.DBFieldName(), QLatin1String(expected[i].DBField));
        EXPECT_FALSE(f.HasNoStoreAttribute());
        EXPECT_EQ(f.JsonDateTimeBehavior(), dtbUseGlobal);
    }
    EXPECT_EQ(&cache.RttiType(), &TSampleCodeEx::StaticClassInfo());
    // The cache is built once.
    EXPECT_EQ(&TRttiCacheList::GetFieldCache(TSampleCodeEx::StaticClassInfo()), &cache);

    const TRttiCachedField *found = nullptr;
    // Unlike the class registry, Find ignores case: "description" finds the member "Description"
    // at index 2.
    EXPECT_TRUE(cache.Find(QStringLiteral("description"), found));
    EXPECT_EQ(found, &cache.SerializableFields()[2]);
    EXPECT_FALSE(cache.Find(QStringLiteral("Nope"), found));
    // The pointer still holds the hit of the previous search, so this shows that a miss resets it
    // to null.
    EXPECT_EQ(found, nullptr);

    // The key member is inherited: TSampleCodeEx adds only "Extra", so its key is the "Code" of
    // its parent. A class without a key member gives a null pointer.
    EXPECT_EQ(TRttiCacheList::GetKeyField(TSampleCodeEx::StaticClassInfo())->JsonFieldName(), QStringLiteral("Code"));
    EXPECT_EQ(TRttiCacheList::GetKeyField(TSampleOther::StaticClassInfo()), nullptr);
}

TEST_F(SerializationTest, KindOfEveryMemberType)
{
    const TRttiFieldCache &cache = TRttiCacheList::GetFieldCache(TSampleAnimal::StaticClassInfo());
    // The order is that of the member table. The first 32 kinds, indexes 0 to 31, are the class's
    // own and the last two, 32 and 33, its parent's. A member added to the class moves the indexes
    // used further down.
    const TRttiFieldType kinds[] = {
        rftNullableInt64, rftInteger, rftInt64, rftString, rftFloat, rftCurrency, rftDateTime, rftDate,
        rftTime, rftBoolean, rftEnumeration, rftGuid, rftDynArray, rftDynArray, rftDynArray, rftDynArray,
        rftDynArray, rftDynArray, rftClass, rftDynArray, rftSerializableStream, rftNullableString,
        rftNullableInt64, rftNullableInteger, rftNullableDouble, rftNullableCurrency, rftNullableGuid,
        rftNullableDateTime, rftNullableDate, rftNullableTime, rftNullableBoolean, rftNullableDate,
        // the parent's
        rftNullableDateTime, rftNullableDate};
    const auto &fields = cache.SerializableFields();
    ASSERT_EQ(fields.size(), std::size(kinds));
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fields[i].ValueType(), kinds[i]) << qPrintable(fields[i].JsonFieldName());
    // An array's kind says only rftDynArray; what it holds is in ElementType.
    EXPECT_EQ(fields[19].RttiField().ElementType, rftClass);
    EXPECT_EQ(fields[12].RttiField().ElementType, rftString);
    EXPECT_EQ(fields[15].RttiField().ElementType, rftEnumeration);
    // The parent's "MCDate" is shadowed by the class's own.
    EXPECT_FALSE(fields[31].IsShadowed());
    // A shadowed member stays in the list and is only marked. Code that walks the fields therefore
    // meets "MCDate" twice, at 31 and 33, and has to ask IsShadowed to tell them apart.
    EXPECT_TRUE(fields[33].IsShadowed());
    EXPECT_EQ(fields[33].JsonFieldName(), QStringLiteral("MCDate"));
}

// The set records which limits apply. A maximum below the minimum is not a limit: 5 with 0 leaves
// only the minimum, and 12 with 1 leaves neither. The rows also go through the integer,
// floating-point and flags-only forms of Constraints.
TEST_F(SerializationTest, ConstraintSets)
{
    struct
    {
        std::function<void(TMemberDeclaration &)> Declare;
        TRestConstraintTypes Expected;
    } cases[] = {
        {[](TMemberDeclaration &d) { d.Constraints(5, 0, false, false); }, {rcMin}},
        {[](TMemberDeclaration &d) { d.Constraints(1, 12, true, false); }, {rcRequired, rcMin, rcMax}},
        {[](TMemberDeclaration &d) { d.Constraints(12, 1, false, false); }, {}},
        {[](TMemberDeclaration &d) { d.Constraints(0.5, 2.5, false, true); }, {rcReadonly, rcMin, rcMax}},
        {[](TMemberDeclaration &d) { d.Constraints(true, false); }, {rcRequired}},
    };
    for (const auto &c : cases) {
        // The table is built straight into a local vector, past the cache, so every row starts
        // with a fresh declaration. What Declare sets through the returned declaration must show
        // up in fields[0].
        std::vector<TRttiCachedField> fields;
        TMemberTable<TSampleCode> table(fields);
        TMemberDeclaration declaration = table.Add("Code", &TSampleCode::Code);
        c.Declare(declaration);
        EXPECT_EQ(fields[0].RestConstraintTypes().Bits(), c.Expected.Bits());
        EXPECT_EQ(fields[0].HasRestConstraintsAttribute(), !c.Expected.IsEmpty());
    }
    const TRttiCachedField &count = TRttiCacheList::GetFieldCache(TSampleAnimal::StaticClassInfo()).SerializableFields()[1];
    EXPECT_TRUE(count.RestConstraintsIsRequired());
    EXPECT_FALSE(count.RestConstraintsIsReadonly());
    EXPECT_EQ(count.RestConstraintMin().Int32(), 1);
    EXPECT_EQ(count.RestConstraintMax().Int32(), 12);
    const TRttiCachedField &data =
        TRttiCacheList::GetFieldCache(TSampleEnvelope<TSampleCode>::StaticClassInfo()).SerializableFields()[1];
    EXPECT_EQ(data.RestConstraintTypes(), TRestConstraintTypes({rcRequired}));
    // The bounds read 1 and 0 although neither rcMin nor rcMax is in the set. Check the set before
    // using a bound.
    EXPECT_EQ(data.RestConstraintMin().Int32(), 1);
    EXPECT_EQ(data.RestConstraintMax().Int32(), 0);
}

TEST_F(SerializationTest, ClassRegistryByExactName)
{
    EXPECT_EQ(TRttiCacheList::GetClass(QStringLiteral("TSampleCode")), &TSampleCode::StaticClassInfo());
    EXPECT_EQ(TRttiCacheList::GetClass(QStringLiteral("tsamplecode")), nullptr);
    // A template class is registered under a name that contains the qualified name of its
    // argument, unit included.
    EXPECT_EQ(TRttiCacheList::GetClass(QStringLiteral("TSampleEnvelope<uSampleObjects.TSampleCode>")),
              &TSampleEnvelope<TSampleCode>::StaticClassInfo());
    EXPECT_EQ(TRttiCacheList::GetClass(QStringLiteral("TSerializableObject")), &TSerializableObject::StaticClassInfo());
    EXPECT_EQ(TRttiCacheList::GetClass(QStringLiteral("")), nullptr);

    // The instance comes back as a pointer to the base class, but it must be a real TSampleCodeEx,
    // which the class name and InheritsFrom confirm.
    const std::unique_ptr<TSerializableObject> created = TSampleCodeEx::StaticClassInfo().CreateInstance();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->ClassName(), QStringLiteral("TSampleCodeEx"));
    EXPECT_TRUE(created->InheritsFrom(TSampleCode::StaticClassInfo()));
    EXPECT_FALSE(created->InheritsFrom(TSampleOther::StaticClassInfo()));
    EXPECT_EQ(TSampleCode::StaticClassInfo().QualifiedClassName(), QStringLiteral("uSampleObjects.TSampleCode"));
    EXPECT_EQ(TSampleCodeEx::StaticClassInfo().ClassParent(), &TSampleCode::StaticClassInfo());
}

TEST_F(SerializationTest, AssignCopiesAndKeepsWhatTheSourceLeavesOut)
{
    TSampleAnimal source;
    source.Count = 4;
    source.NName = QStringLiteral("n");
    // A descendant goes into an array of TSampleCode, to show later that Assign keeps the actual
    // class of an element.
    source.Codes.push_back(std::make_unique<TSampleCodeEx>());
    source.Codes[0]->Code = 3;

    TSampleAnimal target;
    target.NBig = qint64(5);   // not in the source: kept
    target.Breed = std::make_unique<TSampleCode>();
    target.Numbers = {1, 2};
    TSampleHooked::Log().clear();
    target.Assign(source);
    EXPECT_EQ(target.Count, 4);
    EXPECT_EQ(target.NName, QXNullable<QString>(QStringLiteral("n")));
    // A null member of the source counts as left out and does not clear the target, so NBig stays
    // 5 and Breed keeps its object. To copy nulls as well, the caller has to reset the target
    // first.
    EXPECT_EQ(target.NBig, QXNullable<qint64>(5));
    EXPECT_TRUE(target.Breed);
    EXPECT_TRUE(target.Numbers.empty());   // arrays are always read
    ASSERT_EQ(target.Codes.size(), 1u);
    EXPECT_EQ(target.Codes[0]->ClassName(), QStringLiteral("TSampleCodeEx"));
    // Elements are copied, not shared: both arrays own their objects through unique_ptr.
    EXPECT_NE(target.Codes[0].get(), source.Codes[0].get());
    // NBig and Breed are the two members the target kept for itself. Once they are cleared, both
    // objects must give the same JSON.
    target.NBig = nullptr;
    target.Breed.reset();
    EXPECT_EQ(Json(target), Json(source));

    // No deserialisation hook of the target runs.
    TSampleHooked hookedSource, hookedTarget;
    hookedSource.Name = QStringLiteral("s");
    // The log belongs to the class, not to one object, so it is emptied to leave only what Assign
    // itself causes.
    TSampleHooked::Log().clear();
    hookedTarget.Assign(hookedSource);
    EXPECT_EQ(hookedTarget.Name, QStringLiteral("s"));
    EXPECT_FALSE(TSampleHooked::Log().join(QLatin1Char(' ')).contains(QStringLiteral("Deserialize")));
}

// The key is returned as a nullable 64-bit value, whatever integer type the member has. Null can
// mean either an unset key, as for the new animal, or a class without a key member, as for
// TSampleOther.
TEST_F(SerializationTest, KeyFieldValue)
{
    TSampleAnimal animal;
    EXPECT_TRUE(animal.KeyFieldValue().IsNull());
    animal.AnimalID = qint64(12);
    EXPECT_EQ(animal.KeyFieldValue(), QXNullable<qint64>(12));
    TSampleCode code;
    code.Code = 7;
    EXPECT_EQ(code.KeyFieldValue(), QXNullable<qint64>(7));
    TSampleOther other;
    EXPECT_TRUE(other.KeyFieldValue().IsNull());
}

TEST_F(SerializationTest, ArrayHelpers)
{
    std::vector<qint32> values{1, 3, 2, 3};
    // Every occurrence goes and the order of the rest is kept: 1, 3, 2, 3 becomes 1, 2. Removing a
    // value that is not there changes nothing.
    RemoveArrayValue(values, 3);
    EXPECT_EQ(values, (std::vector<qint32>{1, 2}));
    RemoveArrayValue(values, 3);
    EXPECT_EQ(values, (std::vector<qint32>{1, 2}));

    std::vector<std::unique_ptr<TSampleCode>> objects;
    FreeArrayObjects(objects);
    EXPECT_TRUE(objects.empty());
    objects.push_back(std::make_unique<TSampleCode>());
    // A null element must be accepted, as must the empty array above.
    objects.push_back(nullptr);
    FreeArrayObjects(objects);
    EXPECT_TRUE(objects.empty());
}

namespace {
struct CompareCase
{
    const char *A;
    const char *B;
    // When true, the contents of nested objects and lists are not compared: {"x":1} against
    // {"x":2} under the same key is then equal.
    bool Flat;
    TCompareResult Expected;
};
} // namespace

// A missing field and a differing value are reported apart. Lists of different length give a value
// difference, but a field missing from an object inside a list still gives a field difference. A
// pass sees only the fields of its left side, so the comparison needs both directions.
TEST_F(SerializationTest, JsonComparer)
{
    const CompareCase cases[] = {
        {R"({"a":1})", R"({"a":1})", false, crEqual},
        {R"({"a":1})", R"({"a":1,"b":2})", false, crFieldDiff},   // found in the second direction
        {R"({"a":1,"b":2})", R"({"a":1})", false, crFieldDiff},
        {R"({"a":1})", R"({"a":"1"})", false, crEqual},           // each side read as the other's type
        {R"({"a":1})", R"({"a":2})", false, crValueDiff},
        {R"({"a":1})", R"({"a":1.5})", false, crValueDiff},       // 1.5 reads as 1, but 1 not as 1.5
        {R"({"a":"x"})", R"({"a":"X"})", false, crValueDiff},
        {R"({"a":true})", R"({"a":1})", false, crEqual},
        {R"({"a":9000000000})", R"({"a":9000000001})", false, crValueDiff},
        {R"({"a":null})", R"({"a":5})", false, crValueDiff},       // null is not compared, but 5 against null is
        {R"({"o":{"x":1}})", R"({"o":{"x":2}})", false, crValueDiff},
        {R"({"o":{"x":1}})", R"({"o":{"x":2}})", true, crEqual},
        {R"({"o":{"x":1}})", R"({"o":{"x":1,"y":0}})", false, crFieldDiff},
        {R"({"l":[1,2]})", R"({"l":[1,2]})", false, crEqual},
        {R"({"l":[1,2]})", R"({"l":[1]})", false, crValueDiff},
        {R"({"l":[1,2]})", R"({"l":[1,3]})", false, crValueDiff},
        {R"({"l":[1,2]})", R"({"l":[1,3]})", true, crEqual},
        {R"({"l":[{"x":1}]})", R"({"l":[{"x":1,"z":1}]})", false, crFieldDiff},
        {R"({"l":[[1]]})", R"({"l":[[2]]})", false, crEqual},      // nested arrays are not compared
        {"{}", "{}", false, crEqual},
    };
    for (const CompareCase &c : cases) {
        SCOPED_TRACE(std::string(c.A) + " vs " + c.B);
        TJsonDocument a, b;
        a.Parse(c.A);
        b.Parse(c.B);
        EXPECT_EQ(TJsonComparer::Compare(&a, &b, c.Flat), c.Expected);
    }
    TJsonDocument one;
    one.Parse("{}");
    // The typed pointer selects the JSON form of Compare; the same name also takes serializable
    // objects, as used at the end of this test.
    const TJsonValue *none = nullptr;
    EXPECT_EQ(TJsonComparer::Compare(none, none, false), crEqual);
    // No value at all differs even from an empty object.
    EXPECT_EQ(TJsonComparer::Compare(&one, none, false), crFieldDiff);
    EXPECT_EQ(TJsonComparer::Compare(none, &one, false), crFieldDiff);

    // Values that cannot be read as the other side's type fail.
    const char *failing[][2] = {{R"({"a":1})", R"({"a":"x"})"}, {R"({"a":[1]})", R"({"a":1})"}, {R"({"a":{}})", R"({"a":1})"}};
    for (const auto &f : failing) {
        TJsonDocument a, b;
        a.Parse(f[0]);
        b.Parse(f[1]);
        // Not every mismatch ends in a result: "1" against 1 can be converted and is equal, but
        // "x" against 1 throws, so callers have to expect EJsonCastError.
        EXPECT_THROW(TJsonComparer::Compare(&a, &b, false), EJsonCastError) << f[0] << f[1];
    }

    TSampleCode x, y;
    x.Code = y.Code = 1;
    EXPECT_EQ(TJsonComparer::Compare(&x, &y, false), crEqual);
    y.Description = QStringLiteral("d");
    // This is a field difference and not a value difference, because the null Description of x is
    // left out of its JSON altogether.
    EXPECT_EQ(TJsonComparer::Compare(&x, &y, false), crFieldDiff);
}

TEST_F(SerializationTest, EditorModifyAndCancel)
{
    TSampleAnimal animal;
    animal.Count = 2;
    animal.Codes.push_back(std::make_unique<TSampleCode>());
    animal.Codes[0]->Code = 1;
    // The editor works on the object through a plain pointer and does not own it, so the animal is
    // declared first and outlives it.
    std::shared_ptr<ISerializableObjectEditor> editor = std::make_shared<TSerializableObjectEditor>(&animal);

    // The message is checked too, which EXPECT_THROW cannot do.
    try {
        editor->IsModified();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("StartEditing not called!"));
    }
    // Without a snapshot, CancelEditing does nothing, while IsModified throws.
    editor->CancelEditing();   // nothing to cancel
    EXPECT_EQ(animal.Count, 2);

    editor->StartEditing();
    EXPECT_FALSE(editor->IsModified());
    animal.Count = 3;
    EXPECT_TRUE(editor->IsModified());
    editor->StartEditing();   // keeps the first snapshot
    EXPECT_TRUE(editor->IsModified());
    animal.Codes[0]->Code = 9;
    animal.NName = QStringLiteral("new");
    editor->CancelEditing();
    EXPECT_EQ(animal.Count, 2);
    // Restoring replaces the array instead of adding to it: there is still one element, with Code
    // back from 9 to 1.
    ASSERT_EQ(animal.Codes.size(), 1u);
    EXPECT_EQ(animal.Codes[0]->Code, 1);
    EXPECT_TRUE(animal.NName.IsNull());   // absent from the snapshot: reset
    animal.Count = 4;
    editor->CancelEditing();   // the snapshot is gone: nothing changes
    EXPECT_EQ(animal.Count, 4);
    EXPECT_THROW(editor->IsModified(), Exception);

    editor->StartEditing();
    animal.Count = 5;
    // RestartEditing takes a new snapshot with Count 5, so the object counts as unmodified.
    // StartEditing would have kept the one with 4.
    editor->RestartEditing();
    EXPECT_FALSE(editor->IsModified());
    editor->EndEditing();
    EXPECT_THROW(editor->IsModified(), Exception);

    // Cancelling runs the object's hooks.
    TSampleHooked hooked;
    TSerializableObjectEditor hookedEditor(&hooked);
    hookedEditor.StartEditing();
    hooked.Name = QStringLiteral("changed");
    // Emptied after StartEditing, so that hooks run while taking the snapshot are not counted.
    TSampleHooked::Log().clear();
    hookedEditor.CancelEditing();
    EXPECT_EQ(hooked.Name, QString());
    // Assign runs no deserialisation hook on its target, but restoring a snapshot does run the
    // object's hooks and leaves two log entries. A class with hooks must be ready for them on
    // cancel.
    EXPECT_EQ(TSampleHooked::Log().size(), 2);
}
