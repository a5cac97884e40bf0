/*
 * Supplies payload objects whose member tables carry known bounds, required marks and read-only
 * marks, along with a callback to hand to the validator. A test changes members away from their
 * defaults, runs the code under test and compares the recorded calls as plain strings. The tables
 * in DefineMembers decide which names and limits apply, so changing a bound there also changes the
 * texts that tests expect.
 */
#pragma once
// Small payload classes for the constraint and value-operation tests, and a callback
// that records the constraint failures it hears of.

#include "uRestObjects.MPR.h"
#include "uSO.h"
#include "uSOClasses.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup and uses it to show a QString as quoted text
// in failure messages. It must be declared in the same namespace as QString for that.
static inline void PrintTo(const QString &AText, std::ostream *AOut)
{
    *AOut << '"' << AText.toStdString() << '"';
}

// Text, float, read-only, array and nested-object constraints.
class TTestConstrained : public TSerializableObject
{
    KRD_SERIALIZABLE(TTestConstrained, TSerializableObject, "uConstraintTestObjects")
public:
    // Code, Weight and Count start within their own bounds: two characters for 2 to 4, 1.0 for 0.5
    // to 10, and 5 for 1 to 9. A test can then break one of them at a time.
    QString Code = QStringLiteral("AB");
    QXNullable<QString> Name;
    double Weight = 1.0;
    QXNullable<Currency> Price;
    QXNullable<qint64> ServerID;
    qint64 Count = 5;
    std::vector<std::unique_ptr<TMPRICARFrequencyOverviewRequest>> Requests;
    std::unique_ptr<TMPRICARFrequencyOverviewRequest> Locked;
    std::unique_ptr<TMPRICARFrequencyOverviewRequest> Optional;

private:
    // With four arguments the bounds come first, then required and read-only; with two there are
    // only those last marks. Count is both required and read-only.
    static void DefineMembers(TMemberTable<TTestConstrained> &t)
    {
        t.Add("Code", &TTestConstrained::Code).Constraints(2, 4, false, false);
        t.Add("Name", &TTestConstrained::Name).Constraints(3, 0, true, false);
        t.Add("Weight", &TTestConstrained::Weight).Constraints(0.5, 10.0, false, false);
        t.Add("Price", &TTestConstrained::Price).Constraints(1.0, 0.0, false, false);
        t.Add("ServerID", &TTestConstrained::ServerID).Constraints(false, true);
        t.Add("Count", &TTestConstrained::Count).Constraints(1, 9, true, true);
        t.Add("Requests", &TTestConstrained::Requests).Constraints(2, 3, true, false);
        t.Add("Locked", &TTestConstrained::Locked).Constraints(false, true);
        // Has the same type as Locked but no constraints, which makes it the counterpart for a
        // nested object that may be set or left out.
        t.Add("Optional", &TTestConstrained::Optional);
    }
};

// Every numeric kind, with a key, a read-only member and members the operations leave alone.
class TTestTotals : public TSerializableObject
{
    KRD_SERIALIZABLE(TTestTotals, TSerializableObject, "uConstraintTestObjects")
public:
    QXNullable<qint64> ID;
    qint32 Count = 0;
    qint64 Big = 0;
    double Weight = 0;
    Currency Amount;
    // The nullable twins of the four numeric members above, so that null can be told apart from 0.
    QXNullable<qint32> NCount;
    QXNullable<qint64> NBig;
    QXNullable<double> NWeight;
    QXNullable<Currency> NAmount;
    qint32 Fixed = 0;
    qint32 Excluded = 0;
    QString Name;
    QXNullable<TDate> Day;

private:
    static void DefineMembers(TMemberTable<TTestTotals> &t)
    {
        // Marks the member that identifies the object, so ID is not just another number although
        // its type is the same as NBig's.
        t.Add("ID", &TTestTotals::ID).Key();
        t.Add("Count", &TTestTotals::Count);
        t.Add("Big", &TTestTotals::Big);
        t.Add("Weight", &TTestTotals::Weight);
        t.Add("Amount", &TTestTotals::Amount);
        t.Add("NCount", &TTestTotals::NCount);
        t.Add("NBig", &TTestTotals::NBig);
        t.Add("NWeight", &TTestTotals::NWeight);
        t.Add("NAmount", &TTestTotals::NAmount);
        t.Add("Fixed", &TTestTotals::Fixed).Constraints(false, true);
        // Nothing in this table sets Excluded apart from Count; it is registered as an ordinary
        // number.
        t.Add("Excluded", &TTestTotals::Excluded);
        t.Add("Name", &TTestTotals::Name);
        t.Add("Day", &TTestTotals::Day);
    }
};

// Of another class than TTestTotals, with the same members.
class TTestTotalsEx : public TTestTotals
{
    // As a subclass it would still pass a cast to TTestTotals, so only a comparison of the exact
    // class tells the two apart.
    KRD_SERIALIZABLE(TTestTotalsEx, TTestTotals, "uConstraintTestObjects")
};

// Turns each callback into one line of text, so a test can compare the whole list and notice a
// missing, repeated or misplaced call.
class TConstraintRecorder : public IRestConstraintsValidatorFailCallback
{
public:
    // Nothing here empties the list, so a recorder used for several runs collects the calls of all
    // of them.
    QStringList Calls;

    void ObjectMissing() override { Calls << QStringLiteral("ObjectMissing()"); }
    void ArrayAboveMax(const QString &APath, qint32 AMax) override { Add("ArrayAboveMax", APath, QString::number(AMax)); }
    void ArrayBelowMin(const QString &APath, qint32 AMin) override { Add("ArrayBelowMin", APath, QString::number(AMin)); }
    void IntegerAboveMax(const QString &APath, qint32 AMax) override { Add("IntegerAboveMax", APath, QString::number(AMax)); }
    void IntegerBelowMin(const QString &APath, qint32 AMin) override { Add("IntegerBelowMin", APath, QString::number(AMin)); }
    // QString::number drops trailing zeros, so a bound of 10.0 is recorded as 10 and 0.5 stays
    // 0.5.
    void FloatAboveMax(const QString &APath, double AMax) override { Add("FloatAboveMax", APath, QString::number(AMax)); }
    void FloatBelowMin(const QString &APath, double AMin) override { Add("FloatBelowMin", APath, QString::number(AMin)); }
    void ReadonlySet(const QString &APath) override { Add("ReadonlySet", APath, {}); }
    void RequiredMissing(const QString &APath) override { Add("RequiredMissing", APath, {}); }
    void TextAboveMax(const QString &APath, qint32 AMax) override { Add("TextAboveMax", APath, QString::number(AMax)); }
    void TextBelowMin(const QString &APath, qint32 AMin) override { Add("TextBelowMin", APath, QString::number(AMin)); }

private:
    void Add(const char *AName, const QString &APath, const QString &ABound)
    {
        // An empty bound leaves out the comma too: TextBelowMin for Code with 2 gives
        // "TextBelowMin(Code, 2)", while ReadonlySet for ServerID gives "ReadonlySet(ServerID)".
        // The parentheses around the condition are needed because + binds tighter than ?:.
        Calls << QLatin1String(AName) + QLatin1Char('(') + APath + (ABound.isEmpty() ? QString() : QStringLiteral(", ") + ABound)
                     + QLatin1Char(')');
    }
};
