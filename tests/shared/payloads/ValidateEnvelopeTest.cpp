// The validate envelope: its generic class name, member order, the record read from
// "Data" by class name, the merge of validation results, and ownership.

#include "PayloadFixture.h"

#include "uKRD.Global.h"
#include "uRestObjects.Sampler.h"
#include "uRestObjects.User.h"

namespace {

// One row of the merge table: the state before, what is appended, and the state expected after.
// Both append tests walk the same rows, so the envelope and the plain result have to merge alike,
// and a new row tests both.
struct AppendCase
{
    TValidateResultKind StartKind;
    const char *StartMessage;
    TValidateResultKind Kind;
    const char *Message;
    TValidateResultKind ExpectedKind;
    const char *ExpectedMessage;
};

// Two independent rules are covered. The kind moves only towards the more severe one: vrkQuestion
// outranks vrkConfirm, and vrkOK never lowers anything. The message grows by "\r\n" plus the new
// text, unless that text is empty or already occurs in the message; "Second" is found inside
// "Second line" and so is not added. An empty start message takes the new text without a leading
// line break.
const AppendCase AppendCases[] = {
    {vrkError, "", vrkWarning, "", vrkError, ""},                 // a milder kind keeps the error
    {vrkWarning, "", vrkError, "", vrkError, ""},
    {vrkConfirm, "", vrkConfirm, "", vrkConfirm, ""},
    {vrkQuestion, "", vrkConfirm, "", vrkQuestion, ""},
    {vrkOK, "", vrkOK, "First", vrkOK, "First"},
    {vrkOK, "First", vrkWarning, "Second", vrkWarning, "First\r\nSecond"},
    {vrkOK, "First line\r\nSecond line", vrkOK, "Second", vrkOK, "First line\r\nSecond line"},   // contained
    {vrkOK, "Abc", vrkOK, "abc", vrkOK, "Abc\r\nabc"},            // case-sensitive
    {vrkOK, "Message", vrkQuestion, "", vrkQuestion, "Message"},  // an empty text changes only the kind
    {vrkError, "", vrkOK, "", vrkError, ""},
};

} // namespace

TEST_F(PayloadTest, EnvelopeAppendValidateResultMergesKindAndMessage)
{
    for (const AppendCase &c : AppendCases) {
        SCOPED_TRACE(std::string(c.StartMessage) + " + " + c.Message);
        // A new envelope for each row, since appending accumulates and a reused one would carry
        // the previous row's kind and text along.
        TKRDRestValidate<TSampler> envelope;
        envelope.Kind = c.StartKind;
        envelope.Message = QString::fromUtf8(c.StartMessage);
        envelope.AppendValidateResult({c.Kind, QString::fromUtf8(c.Message)});
        EXPECT_EQ(envelope.Kind, c.ExpectedKind);
        EXPECT_EQ(envelope.Message, QString::fromUtf8(c.ExpectedMessage));
    }
}

TEST_F(PayloadTest, ValidateResultAppendRules)
{
    for (const AppendCase &c : AppendCases) {
        SCOPED_TRACE(std::string(c.StartMessage) + " + " + c.Message);
        TKRDValidateResult result{c.StartKind, QString::fromUtf8(c.StartMessage)};
        result.AppendValidate({c.Kind, QString::fromUtf8(c.Message)});
        EXPECT_EQ(result.Kind, c.ExpectedKind);
        EXPECT_EQ(result.Message, QString::fromUtf8(c.ExpectedMessage));

        // The kind half on its own must reach the same kind as the full merge and leave the
        // message as it started. It needs its own object because result has already been merged.
        TKRDValidateResult kindOnly{c.StartKind, QString::fromUtf8(c.StartMessage)};
        kindOnly.AppendKind(c.Kind);
        EXPECT_EQ(kindOnly.Kind, c.ExpectedKind);
        EXPECT_EQ(kindOnly.Message, QString::fromUtf8(c.StartMessage));

        // The message half must not depend on the kinds. For "First" plus "Second" the text
        // becomes "First\r\nSecond" while the kind stays vrkOK, although the row appends
        // vrkWarning.
        TKRDValidateResult messageOnly{c.StartKind, QString::fromUtf8(c.StartMessage)};
        messageOnly.AppendMessage(QString::fromUtf8(c.Message));
        EXPECT_EQ(messageOnly.Kind, c.StartKind);
        EXPECT_EQ(messageOnly.Message, QString::fromUtf8(c.ExpectedMessage));
    }
}

TEST_F(PayloadTest, EnvelopeSetsAndGivesItsValidateResult)
{
    // Defaults first: no record, no check fields, kind vrkOK and an empty message. The later steps
    // change this same envelope, so the checks have to come before them.
    TKRDRestValidate<TKRDUser> envelope;
    EXPECT_EQ(envelope.Data, nullptr);
    EXPECT_TRUE(envelope.CheckFields.empty());
    EXPECT_EQ(envelope.AsValidateResult().Kind, vrkOK);
    EXPECT_TRUE(envelope.AsValidateResult().Message.isEmpty());

    envelope.SetValidateResult({vrkConfirm, QStringLiteral("Sure?")});
    EXPECT_EQ(envelope.Kind, vrkConfirm);
    EXPECT_EQ(envelope.Message, QStringLiteral("Sure?"));
    const TKRDValidateResult result = envelope.AsValidateResult();
    EXPECT_EQ(result.Kind, vrkConfirm);
    EXPECT_EQ(result.Message, QStringLiteral("Sure?"));
    // Setting replaces, even with a milder kind.
    envelope.SetValidateResult({vrkOK, QString()});
    // Appending an empty text would have left "Sure?" in place, so the empty message here shows
    // that setting overwrites both parts.
    EXPECT_EQ(envelope.Kind, vrkOK);
    EXPECT_TRUE(envelope.Message.isEmpty());
}

TEST_F(PayloadTest, EnvelopeClassNamesCarryTheRecordsUnitAndClass)
{
    // The name in the angle brackets is the record's unit and class joined by a dot, so the unit
    // differs per record type: uRestObjects.User, uSOClasses, uRestObjects.Sampler.
    TKRDRestValidate<TKRDUser> user;
    TKRDRestValidate<TSerializableObject> plain;
    TKRDRestValidate<TSampler> sampler;
    EXPECT_EQ(user.ClassName(), QStringLiteral("TKRDRestValidate<uRestObjects.User.TKRDUser>"));
    EXPECT_EQ(plain.ClassName(), QStringLiteral("TKRDRestValidate<uSOClasses.TSerializableObject>"));
    EXPECT_EQ(sampler.ClassName(), QStringLiteral("TKRDRestValidate<uRestObjects.Sampler.TSampler>"));
    // The base template has a class name of its own, read here from the static class info without
    // creating an instance.
    EXPECT_EQ(TSOBaseObjectRestValidate<TSampler>::StaticClassInfo().ClassName(),
              QStringLiteral("TSOBaseObjectRestValidate<uRestObjects.Sampler.TSampler>"));
}

TEST_F(PayloadTest, EnvelopeWritesItsOwnMembersFirstAndTheRecordInside)
{
    TKRDRestValidate<TSampler> envelope;
    // An untouched envelope still writes Code, Message and Kind with their default values, while
    // the empty CheckFields, Data, Extra and AnswerList are left out. The comparison is on the
    // whole string, so member order counts as well.
    EXPECT_EQ(QString::fromUtf8(Json(envelope)),
              QStringLiteral(R"({"ClassName":"TKRDRestValidate<uRestObjects.Sampler.TSampler>","Code":0,"Message":"","Kind":0})"));

    envelope.Data = std::make_unique<TSampler>();
    envelope.Data->SamplerID = qint64(5);
    envelope.Data->SamplerNAME = QStringLiteral("Jan");
    envelope.CheckFields = {1, 2};
    envelope.Kind = vrkWarning;
    envelope.Extra = qint64(77);
    auto answer = std::make_unique<TSOValidateAnswer>();
    answer->Code = 3;
    answer->YesNo = vaYes;
    answer->RecordId = 9;
    // The list takes ownership of the answer; the local pointer is null from here on.
    envelope.AnswerList.push_back(std::move(answer));
    // CheckFields and Data come before Code, Message and Kind, and Extra and AnswerList follow.
    // Enum values are written as numbers: vrkWarning as 1 and vaYes as 1.
    EXPECT_EQ(QString::fromUtf8(Json(envelope)),
              QStringLiteral(R"({"ClassName":"TKRDRestValidate<uRestObjects.Sampler.TSampler>","CheckFields":[1,2],)"
                             R"("Data":{"ClassName":"TSampler","SamplerID":5,"SamplerNAME":"Jan"},"Code":0,"Message":"",)"
                             R"("Kind":1,"Extra":77,"AnswerList":[{"ClassName":"TSOValidateAnswer","Code":3,"YesNo":1,"RecordId":9}]})"));
}

TEST_F(PayloadTest, EnvelopeReadsTheRecordOfTheClassItNames)
{
    struct
    {
        const char *Json;
        const char *DataClass;   // nullptr: no record; "-": the read fails
    } cases[] = {
        // The declared class, named or not.
        {R"({"Data":{"ClassName":"TSampler","SamplerID":5}})", "TSampler"},
        {R"({"Data":{"SamplerID":5}})", "TSampler"},
        // A name the registry does not know falls back to the declared class.
        {R"({"Data":{"ClassName":"TNoSuchClass","SamplerID":5}})", "TSampler"},
        {R"({"Data":null})", nullptr},
        {R"({"Kind":4})", nullptr},
        // A registered class that is not a sampler cannot be stored.
        {R"({"Data":{"ClassName":"TKRDUser","Id":5}})", "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Json);
        std::unique_ptr<TKRDRestValidate<TSampler>> envelope =
            Deserialize::CreateFromJSon<TKRDRestValidate<TSampler>>(QString::fromUtf8(c.Json), false);
        // The null test must come first, because building a std::string from a null pointer is
        // undefined. A record that does not fit the declared class makes the whole read return
        // null, not an envelope with an empty Data.
        if (c.DataClass && std::string(c.DataClass) == "-") {
            EXPECT_EQ(envelope, nullptr);
            continue;
        }
        ASSERT_TRUE(envelope);
        if (!c.DataClass) {
            EXPECT_EQ(envelope->Data, nullptr);
            continue;
        }
        ASSERT_TRUE(envelope->Data);
        EXPECT_EQ(envelope->Data->ClassName(), QString::fromLatin1(c.DataClass));
        // Each row that gets this far has SamplerID 5 in its JSON, so this also proves that the
        // fallback for an unknown class name still fills in the members.
        EXPECT_EQ(envelope->Data->SamplerID, QXNullable<qint64>(5));
    }
}

TEST_F(PayloadTest, EnvelopeWithoutRecordClassReadsWhatDataNames)
{
    // Answers without a record of their own still carry the record the server names.
    std::unique_ptr<TKRDRestValidate<TSerializableObject>> envelope =
        Deserialize::CreateFromJSon<TKRDRestValidate<TSerializableObject>>(
            QStringLiteral(R"({"Kind":1,"Message":"Saved","Data":{"ClassName":"TSampler","SamplerNAME":"Piet"}})"),
            false);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->Kind, vrkWarning);
    ASSERT_TRUE(envelope->Data);
    // Data is declared here as the plain base class, so the sampler's members are reachable only
    // through a cast. The cast gives null if the reader created the declared class instead of the
    // named one.
    const auto *sampler = dynamic_cast<const TSampler *>(envelope->Data.get());
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->SamplerNAME, QXNullable<QString>(QStringLiteral("Piet")));

    // With no class name in the JSON the declared class itself is created. An empty object still
    // counts as a record, unlike a null.
    std::unique_ptr<TKRDRestValidate<TSerializableObject>> bare =
        Deserialize::CreateFromJSon<TKRDRestValidate<TSerializableObject>>(QStringLiteral(R"({"Data":{}})"), false);
    ASSERT_TRUE(bare);
    ASSERT_TRUE(bare->Data);
    EXPECT_EQ(bare->Data->ClassName(), QStringLiteral("TSerializableObject"));
}

TEST_F(PayloadTest, EnvelopeRoundTripsThroughItsRegisteredName)
{
    TKRDRestValidate<TKRDUser> envelope;
    envelope.Data = std::make_unique<TKRDUser>();
    envelope.Data->UserName = QStringLiteral("piet");
    envelope.Message = QStringLiteral("Line 1\r\nLine 2");
    envelope.Kind = vrkQuestion;
    const QByteArray json = Json(envelope);

    const TClassInfo *cls = TRttiCacheList::GetClass(QStringLiteral("TKRDRestValidate<uRestObjects.User.TKRDUser>"));
    // Compares addresses: the lookup by name must return the one static class info of this
    // template instance, not an equal copy.
    ASSERT_EQ(cls, &TKRDRestValidate<TKRDUser>::StaticClassInfo());
    std::unique_ptr<TSerializableObject> read = cls->CreateInstance();
    Deserialize::FromJSonUtf8(read.get(), json, false);
    // A view only; read keeps ownership of the envelope, so typed must not outlive it.
    auto *typed = dynamic_cast<TKRDRestValidate<TKRDUser> *>(read.get());
    ASSERT_NE(typed, nullptr);
    ASSERT_TRUE(typed->Data);
    EXPECT_EQ(typed->Data->UserName, QXNullable<QString>(QStringLiteral("piet")));
    EXPECT_EQ(typed->AsValidateResult().Kind, vrkQuestion);
    EXPECT_EQ(typed->AsValidateResult().Message, QStringLiteral("Line 1\r\nLine 2"));
    // Writing the read envelope again must give identical bytes, which also covers members not
    // checked one by one above, such as Code.
    EXPECT_EQ(Json(*typed), json);
}

TEST_F(PayloadTest, EnvelopeOwnsItsRecordAndAnswers)
{
    // Run under the leak checker: nothing may be left behind, and a never-set record is fine.
    {
        TKRDRestValidate<TKRDUser> empty;
    }
    auto envelope = std::make_unique<TKRDRestValidate<TKRDUser>>();
    envelope->Data = std::make_unique<TKRDUser>();
    for (int i = 0; i < 3; ++i)
        envelope->AnswerList.push_back(std::make_unique<TSOValidateAnswer>());
    // Destroys the envelope at once, and with it the record and the three answers. There is
    // nothing to assert here; a leak would show up only in the leak checker.
    envelope.reset();

    // Reading over an envelope frees the old record and answers.
    TKRDRestValidate<TKRDUser> reused;
    reused.Data = std::make_unique<TKRDUser>();
    reused.AnswerList.push_back(std::make_unique<TSOValidateAnswer>());
    Deserialize::FromJSon(&reused, QStringLiteral(R"({"Data":{"Id":4},"AnswerList":[{"Code":1},{"Code":2}]})"), false);
    ASSERT_TRUE(reused.Data);
    EXPECT_EQ(reused.Data->Id, QXNullable<qint64>(4));
    // Two, not three: the list is replaced by the one in the JSON, not extended. The size is
    // asserted before indexing, so a shorter list ends the test instead of reading past the end.
    ASSERT_EQ(reused.AnswerList.size(), 2u);
    EXPECT_EQ(reused.AnswerList[1]->Code, 2);
}
