// Constraint validation: the checks and their order, what the asked-for check types
// select, the dotted path of the failing member through envelopes, arrays and nested
// objects, and a missing object or callback.

#include "ConstraintTestObjects.h"

#include "uKRD.Global.h"
#include "uRestObjects.MPR.h"

namespace {

// The ICAR frequency request of the completion overview, valid in every member.
std::unique_ptr<TMPRICARFrequencyOverviewRequest> ValidIcarRequest()
{
    auto request = std::make_unique<TMPRICARFrequencyOverviewRequest>();
    // All three values lie inside their ranges (2000 to 2200 for the year, 1 to 12 for both
    // numbers), so a case that spoils one member fails for that member and no other.
    request->StartYear = 2020;
    request->EndNumber = 12;
    request->StartNumber = 1;
    return request;
}

// An empty set still leaves value ranges in force: numbers, text lengths and currency are tested
// whatever is asked for. What the set selects is the missing, read-only and array count checks.
const TRestConstraintTypes NoChecks{};
const TRestConstraintTypes RequiredOnly{rcRequired};
const TRestConstraintTypes AllChecks{rcRequired, rcReadonly, rcMin, rcMax};

// Gathers what one validation can be observed by: the result, the path after the call and the
// notifications in the order they came.
struct TOutcome
{
    bool Valid = false;
    QString Path;
    QStringList Calls;
};

// Runs one validation with a recorder of its own, so that Calls holds nothing from an earlier run.
// APrefix plays the part of the path an outer caller has already built.
TOutcome Validate(const TSerializableObject *AObject, TRestConstraintTypes AChecks, const QString &APrefix = {})
{
    auto recorder = std::make_shared<TConstraintRecorder>();
    TOutcome outcome;
    // The path argument works both ways: it enters as the prefix and leaves as the path of the
    // failing member, so it has to be set before the call.
    outcome.Path = APrefix;
    outcome.Valid = TSerializableObject::ValidateRestConstraints(AObject, outcome.Path, recorder, AChecks);
    outcome.Calls = recorder->Calls;
    return outcome;
}

// Comparing the whole list with a single entry also proves that validation stops at the first
// failure; a second notification would break the match as surely as a missing one.
void ExpectFailure(const TOutcome &AOutcome, const QString &APath, const QString &ACall)
{
    EXPECT_FALSE(AOutcome.Valid);
    EXPECT_EQ(AOutcome.Path, APath);
    EXPECT_EQ(AOutcome.Calls, QStringList{ACall});
}

// A successful run must hand the prefix back unchanged. A member name left behind on the path
// would show up here, even though the result itself is true.
void ExpectSuccess(const TOutcome &AOutcome, const QString &APrefix = {})
{
    EXPECT_TRUE(AOutcome.Valid);
    EXPECT_EQ(AOutcome.Path, APrefix);
    EXPECT_TRUE(AOutcome.Calls.isEmpty()) << AOutcome.Calls.join(QLatin1Char(' ')).toStdString();
}

// One request and its expected outcome. Path decides which expectation runs, and Call is not read
// when Path is null.
struct TRangeCase
{
    const char *Name;
    qint32 StartYear, EndNumber, StartNumber;
    const char *Path;   // nullptr: valid
    const char *Call;
};

// Both ends of a range belong to it: 2000 and 2200 pass, while 1999 and 2201 fail. Where several
// members are wrong, the expected entry names the one that comes first in the member table.
const TRangeCase RangeCases[] = {
    {"start year below", 1999, 12, 1, "StartYear", "IntegerBelowMin(StartYear, 2000)"},
    {"lowest start year", 2000, 12, 1, nullptr, nullptr},
    {"highest start year", 2200, 12, 1, nullptr, nullptr},
    {"start year above", 2201, 12, 1, "StartYear", "IntegerAboveMax(StartYear, 2200)"},
    {"end number above", 2020, 13, 1, "EndNumber", "IntegerAboveMax(EndNumber, 12)"},
    {"start number below", 2020, 12, 0, "StartNumber", "IntegerBelowMin(StartNumber, 1)"},
    // Members in table order; the first failure ends the validation.
    {"two failures", 1999, 13, 0, "StartYear", "IntegerBelowMin(StartYear, 2000)"},
    {"later two failures", 2020, 0, 13, "EndNumber", "IntegerBelowMin(EndNumber, 1)"},
};

} // namespace

// Eight cases under three sets of checks give 24 validations, and the expected outcome depends on
// the case alone.
TEST(ConstraintValidationTest, IcarRequestRangesWhateverChecksAreAsked)
{
    for (const TRangeCase &c : RangeCases) {
        for (TRestConstraintTypes checks : {NoChecks, RequiredOnly, AllChecks}) {
            // The bits of the set go into the trace because the case name is the same for all
            // three rounds.
            SCOPED_TRACE(std::string(c.Name) + " checks " + std::to_string(checks.Bits()));
            auto request = ValidIcarRequest();
            request->StartYear = c.StartYear;
            request->EndNumber = c.EndNumber;
            request->StartNumber = c.StartNumber;
            const TOutcome outcome = Validate(request.get(), checks);
            if (c.Path)
                ExpectFailure(outcome, QString::fromUtf8(c.Path), QString::fromUtf8(c.Call));
            else
                ExpectSuccess(outcome);
        }
    }
}

// A null value has no number to compare, so the range is passed over: with NoChecks the null year
// is accepted rather than taken as 0 and reported below 2000.
TEST(ConstraintValidationTest, NullStartYearIsMissingOnlyWhenRequiredIsChecked)
{
    auto request = ValidIcarRequest();
    request->StartYear = nullptr;
    ExpectFailure(Validate(request.get(), RequiredOnly), QStringLiteral("StartYear"),
                  QStringLiteral("RequiredMissing(StartYear)"));
    ExpectSuccess(Validate(request.get(), NoChecks));
    // Not a required member and no range: MPRType may stay null.
    EXPECT_TRUE(request->MPRType.IsNull());
}

TEST(ConstraintValidationTest, EnvelopeDataPaths)
{
    // Data starts out null. Whether that counts as a failure depends on rcRequired, just as for a
    // simple member.
    TKRDRestValidate<TMPRICARFrequencyOverviewRequest> envelope;
    ExpectFailure(Validate(&envelope, RequiredOnly), QStringLiteral("Data"), QStringLiteral("RequiredMissing(Data)"));
    ExpectSuccess(Validate(&envelope, NoChecks));

    // With an object in place, validation goes down into it and puts \"Data.\" before the names of
    // its members.
    envelope.Data = ValidIcarRequest();
    ExpectSuccess(Validate(&envelope, AllChecks));

    // The range inside the envelope fails although NoChecks is passed, so the nested object
    // follows the same rule as one validated directly.
    envelope.Data->StartYear = 1999;
    ExpectFailure(Validate(&envelope, NoChecks), QStringLiteral("Data.StartYear"),
                  QStringLiteral("IntegerBelowMin(Data.StartYear, 2000)"));
    envelope.Data->StartYear = nullptr;
    ExpectFailure(Validate(&envelope, RequiredOnly), QStringLiteral("Data.StartYear"),
                  QStringLiteral("RequiredMissing(Data.StartYear)"));

    // The path given on entry is the prefix, and it stays as it was on success.
    ExpectFailure(Validate(&envelope, RequiredOnly, QStringLiteral("Outer")), QStringLiteral("Outer.Data.StartYear"),
                  QStringLiteral("RequiredMissing(Outer.Data.StartYear)"));
    // Back at the lowest allowed year, the object is valid again. The prefix \"Outer\" must then
    // come back without the \"Data\" that was worked on below it.
    envelope.Data->StartYear = 2000;
    ExpectSuccess(Validate(&envelope, RequiredOnly, QStringLiteral("Outer")), QStringLiteral("Outer"));
}

TEST(ConstraintValidationTest, MissingObjectAndMissingCallback)
{
    // A null object fails at once, before any member is looked at; the path stays empty and the
    // notification therefore carries no name.
    ExpectFailure(Validate(nullptr, AllChecks), QString(), QStringLiteral("ObjectMissing()"));

    QString path;
    // Object and callback are both null here, so the failure can be seen in the return value alone
    // and nothing may be called through the null callback.
    EXPECT_FALSE(TSerializableObject::ValidateRestConstraints(nullptr, path, nullptr, AllChecks));

    // Without a callback only the notification is left out.
    TKRDRestValidate<TMPRICARFrequencyOverviewRequest> envelope;
    envelope.Data = ValidIcarRequest();
    envelope.Data->EndNumber = 13;
    // The path must be empty again before it is reused, since whatever it holds would become the
    // prefix of the next result.
    path.clear();
    // Called on the object itself, the validation must fill in the path just as the static form
    // does; 13 is above the maximum of 12.
    EXPECT_FALSE(envelope.ValidateRestConstraints(path, nullptr, NoChecks));
    EXPECT_EQ(path, QStringLiteral("Data.EndNumber"));
}

namespace {

// A TTestConstrained that passes every check.
std::unique_ptr<TTestConstrained> ValidConstrained()
{
    // Two requests meet the array's minimum of 2 and leave room for one more below its maximum of
    // 3. The name has four characters where three are needed. Members not set here keep their
    // defaults, which must be valid too.
    auto object = std::make_unique<TTestConstrained>();
    object->Name = QStringLiteral("Farm");
    object->Requests.push_back(ValidIcarRequest());
    object->Requests.push_back(ValidIcarRequest());
    return object;
}

// One change to a valid object and what it must lead to. As in the range cases, a null Path means
// success.
struct TMemberCase
{
    const char *Name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; one
    // with a capture would not convert.
    void (*Change)(TTestConstrained &);
    TRestConstraintTypes Checks;
    const char *Path;   // nullptr: valid
    const char *Call;
};

// Cases differ from the valid object in a single respect, so the reported call can be traced to
// it. Currency::FromRaw(9999) is 0.9999, one step below the minimum of 1. Four accented letters
// fit the maximum of 4 because characters are counted, not the eight bytes they take in UTF-8. The
// path of an array element carries no index: the fault in Requests[1] is reported as
// Requests.StartNumber.
const TMemberCase MemberCases[] = {
    {"valid, every check", [](TTestConstrained &) {}, AllChecks, nullptr, nullptr},
    {"text too short", [](TTestConstrained &o) { o.Code = QStringLiteral("A"); }, NoChecks, "Code",
     "TextBelowMin(Code, 2)"},
    {"text too long", [](TTestConstrained &o) { o.Code = QStringLiteral("ABCDE"); }, NoChecks, "Code",
     "TextAboveMax(Code, 4)"},
    {"text length in characters", [](TTestConstrained &o) { o.Code = QStringLiteral("\u00e9\u00e9\u00e9\u00e9"); },
     NoChecks, nullptr, nullptr},
    {"empty text is short", [](TTestConstrained &o) { o.Code.clear(); }, NoChecks, "Code", "TextBelowMin(Code, 2)"},
    {"nullable text, minimum only", [](TTestConstrained &o) { o.Name = QStringLiteral("ab"); }, NoChecks, "Name",
     "TextBelowMin(Name, 3)"},
    {"nullable text, no maximum", [](TTestConstrained &o) { o.Name = QString(500, QLatin1Char('x')); }, AllChecks,
     nullptr, nullptr},
    {"null text required", [](TTestConstrained &o) { o.Name = nullptr; }, RequiredOnly, "Name",
     "RequiredMissing(Name)"},
    {"null text not asked for", [](TTestConstrained &o) { o.Name = nullptr; }, NoChecks, nullptr, nullptr},
    {"float below", [](TTestConstrained &o) { o.Weight = 0.25; }, NoChecks, "Weight", "FloatBelowMin(Weight, 0.5)"},
    {"float above", [](TTestConstrained &o) { o.Weight = 10.5; }, NoChecks, "Weight", "FloatAboveMax(Weight, 10)"},
    {"float at the bounds", [](TTestConstrained &o) { o.Weight = 10.0; }, NoChecks, nullptr, nullptr},
    {"currency below", [](TTestConstrained &o) { o.Price = Currency::FromRaw(9999); }, NoChecks, "Price",
     "FloatBelowMin(Price, 1)"},
    {"currency, no maximum", [](TTestConstrained &o) { o.Price = Currency::FromInt(1000000); }, NoChecks, nullptr,
     nullptr},
    {"read-only set", [](TTestConstrained &o) { o.ServerID = 7; }, TRestConstraintTypes{rcReadonly}, "ServerID",
     "ReadonlySet(ServerID)"},
    {"read-only set, not asked for", [](TTestConstrained &o) { o.ServerID = 7; }, RequiredOnly, nullptr, nullptr},
    // A plain member is never missing or read-only; its range still counts.
    {"plain member range", [](TTestConstrained &o) { o.Count = 10; }, AllChecks, "Count",
     "IntegerAboveMax(Count, 9)"},
    {"array empty and required", [](TTestConstrained &o) { o.Requests.clear(); }, RequiredOnly, "Requests",
     "RequiredMissing(Requests)"},
    {"array empty, not asked for", [](TTestConstrained &o) { o.Requests.clear(); }, NoChecks, nullptr, nullptr},
    {"array below minimum", [](TTestConstrained &o) { o.Requests.pop_back(); }, TRestConstraintTypes{rcMin},
     "Requests", "ArrayBelowMin(Requests, 2)"},
    {"array count is checked only when asked",
     [](TTestConstrained &o) { o.Requests.pop_back(); }, RequiredOnly, nullptr, nullptr},
    {"array above maximum",
     [](TTestConstrained &o) {
         // The two requests already there and these two make 4, one more than the maximum of 3.
         o.Requests.push_back(ValidIcarRequest());
         o.Requests.push_back(ValidIcarRequest());
     },
     TRestConstraintTypes{rcMax}, "Requests", "ArrayAboveMax(Requests, 3)"},
    {"array element", [](TTestConstrained &o) { o.Requests[1]->StartNumber = 13; }, NoChecks,
     "Requests.StartNumber", "IntegerAboveMax(Requests.StartNumber, 12)"},
    {"nil array element is skipped", [](TTestConstrained &o) { o.Requests[0].reset(); }, AllChecks, nullptr,
     nullptr},
    {"read-only object set", [](TTestConstrained &o) { o.Locked = ValidIcarRequest(); },
     TRestConstraintTypes{rcReadonly}, "Locked", "ReadonlySet(Locked)"},
    {"unconstrained object is still validated",
     [](TTestConstrained &o) {
         // Optional itself may be null, but once it is set its own members count, and the null
         // year inside it is missing.
         o.Optional = ValidIcarRequest();
         o.Optional->StartYear = nullptr;
     },
     RequiredOnly, "Optional.StartYear", "RequiredMissing(Optional.StartYear)"},
};

} // namespace

TEST(ConstraintValidationTest, MemberKindsAndCheckTypes)
{
    for (const TMemberCase &c : MemberCases) {
        SCOPED_TRACE(c.Name);
        // A new object for each case keeps a change, such as a cleared array, from reaching the
        // next one.
        auto object = ValidConstrained();
        c.Change(*object);
        const TOutcome outcome = Validate(object.get(), c.Checks);
        if (c.Path)
            ExpectFailure(outcome, QString::fromUtf8(c.Path), QString::fromUtf8(c.Call));
        else
            ExpectSuccess(outcome);
    }
}
