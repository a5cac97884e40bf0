// The batch entry's grid source on rows built in memory: item codes, the yield lookup, the
// status split, the confirmed rule, orders, sample identifiers and the next rack position.
#include "uClient.MPRAnimal.Datasource.h"
#include "uFormatSettings.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace {

// Reads and writes animals built in memory through the grid source, with no server or dialog.
// MakeAnimal turns a few TYieldSpec entries into an animal whose times come from At, all counted
// from one fixed day. The fixture's Add puts the animal into a list shared with FSource, so a test
// writes with SetValue and looks at the same object afterwards. The source holds a pointer to
// FMPR, so changed session settings count from the next call on.
TDateTime At(int ADay, const QTime &ATime)
{
    return DateTimeFromQt(QDateTime(QDate(2020, 11, 20).addDays(ADay), ATime));
}

// The tests fill this by position: {25.3, 6:00, 1, 3, 88} is yield, start, milking, rack and
// bottle. What is left out stays null in the yield, and that is how unnumbered or unsampled yields
// are made.
struct TYieldSpec
{
    std::optional<double> Yield = std::nullopt;
    QTime Start = QTime();
    std::optional<int> Milking = std::nullopt;
    std::optional<int> Rack = std::nullopt;
    std::optional<int> Bottle = std::nullopt;
};

std::unique_ptr<TMPRYield> MakeYield(const TYieldSpec &ASpec)
{
    auto yield = std::make_unique<TMPRYield>();
    if (ASpec.Yield)
        yield->Yield = *ASpec.Yield;
    // A default QTime is invalid, so a spec without a time gives a yield without a start.
    if (ASpec.Start.isValid())
        yield->Start = At(0, ASpec.Start);
    if (ASpec.Milking)
        yield->Milking = qint32(*ASpec.Milking);
    if (ASpec.Rack)
        yield->RackNumber = qint32(*ASpec.Rack);
    if (ASpec.Bottle)
        yield->RowNR = qint32(*ASpec.Bottle);
    yield->SourceIDYield = 1;
    return yield;
}

// The ids follow from the item number so that a row can be recognised: item 7 gets ID 1007 and
// AnimalID 7. The milking date is the same day as At(0, ...), which the default start of a new
// yield relies on.
std::unique_ptr<TMPRDailyYieldForm> MakeAnimal(int AItemNR, std::vector<TYieldSpec> AYields = {})
{
    auto animal = std::make_unique<TMPRDailyYieldForm>();
    animal->ID = qint64(1000 + AItemNR);
    animal->AnimalID = qint64(AItemNR);
    animal->ItemNR = qint32(AItemNR);
    animal->MilkingDate = DateFromQt(QDate(2020, 11, 20));
    for (const TYieldSpec &spec : AYields)
        animal->Yields.push_back(MakeYield(spec));
    return animal;
}

class MPRAnimalDatasourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The basis for every test: production 1, bottle filling 1, two milkings and no session
        // times. Times are left out because they change how yields are looked up; SetTimes adds
        // them where a test wants that.
        FMPR.MILK_PRODUCTION = 1;
        FMPR.BOTTLEFILLING = 1;
        FMPR.MilkingsCount = 2;
        // Looks into the set at the moment of the call, so a test can insert a capability later
        // without setting the procedure again.
        FSource.SetCapabilityProc([this](quint8 ACode) { return FCapabilities.count(ACode) > 0; });
        FList = std::make_shared<TObjectList<TMPRDailyYieldForm>>();
    }
    // Gives milking 1 the window 5:00 to 7:00 and milking 2 16:00 to 18:00. A yield at 9:00 lies
    // in neither, and milking 3 gets no window.
    void SetTimes()
    {
        FMPR.MILKING1_START = At(0, QTime(5, 0));
        FMPR.MILKING1_END = At(0, QTime(7, 0));
        FMPR.MILKING2_START = At(0, QTime(16, 0));
        FMPR.MILKING2_END = At(0, QTime(18, 0));
    }
    // The list takes ownership. The returned reference points to the animal itself, not to its
    // place in the list, so it stays valid while more animals are added, until this one is
    // removed.
    TMPRDailyYieldForm &Add(std::unique_ptr<TMPRDailyYieldForm> AAnimal)
    {
        FList->push_back(std::move(AAnimal));
        FSource.SetAnimalList(FList);
        return *FList->back();
    }

    // Has to stand before FSource, which is given its address: members are built in this order and
    // destroyed in reverse, so the session outlives the source.
    TMPR FMPR;
    TMPRAnimalDatasource FSource{&FMPR};
    IList<TMPRDailyYieldForm> FList;
    std::set<quint8> FCapabilities;
};

TEST_F(MPRAnimalDatasourceTest, ItemCodesReadTheRowMembers)
{
    TMPRDailyYieldForm &a = Add(MakeAnimal(7, {{25.3, QTime(6, 0), 1, 3, 88}, {18.1, QTime(17, 0), 2, 3, 89}}));
    a.Number = 42;
    a.Name = QStringLiteral("Bella");
    a.Country = QStringLiteral("NL");
    a.Eartag = QStringLiteral("500000137");
    a.MPRID = qint64(9);
    a.ConfirmedCount = 2;
    a.MilkYieldsConfirmed = true;
    // The results hang on the second yield only, so reading 3.4 and 120 shows that the search goes
    // on past a first yield without any.
    a.Yields[1]->MCResult = std::make_unique<TMCResultItem>();
    a.Yields[1]->MCResult->Protein = 3.4;
    a.Yields[1]->MCResult->Cells = 120;
    a.Yields[0]->Barcode = QStringLiteral("BC1");
    auto order = std::make_unique<TAnimalSamplingOrder>();
    order->OrderType = 2;
    a.Orders.push_back(std::move(order));
    struct Case
    {
        int Code;
        QString Text;
    };
    // Yields read in tenths, so 25.3 gives 253. Rack, bottle and barcode come from the first
    // yield, and the times of both are joined without a separator. Fat was never set and milking 3
    // has no yield, so both are empty, as is code 12.
    const Case cases[] = {
        {TMPRAnimalDatasource::icID, QStringLiteral("1007")},
        {TMPRAnimalDatasource::icNumber, QStringLiteral("42")},
        {TMPRAnimalDatasource::icMPRID, QStringLiteral("9")},
        {TMPRAnimalDatasource::icEartag, QStringLiteral("NL 500000137")},
        {TMPRAnimalDatasource::icRack, QStringLiteral("3")},
        {TMPRAnimalDatasource::icBottle, QStringLiteral("88")},
        {TMPRAnimalDatasource::icBarcode, QStringLiteral("BC1")},
        {TMPRAnimalDatasource::icYield1, QStringLiteral("253")},
        {TMPRAnimalDatasource::icYield2, QStringLiteral("181")},
        {TMPRAnimalDatasource::icYield3, QString()},
        {TMPRAnimalDatasource::icConfirmed, QStringLiteral("True")},
        {TMPRAnimalDatasource::icName, QStringLiteral("Bella")},
        {TMPRAnimalDatasource::icAnimalID, QStringLiteral("7")},
        {TMPRAnimalDatasource::icProtein, QStringLiteral("3.4")},
        {TMPRAnimalDatasource::icCells, QStringLiteral("120")},
        {TMPRAnimalDatasource::icFat, QString()},
        {TMPRAnimalDatasource::icItemNR, QStringLiteral("7")},
        {TMPRAnimalDatasource::icObjectIndex, QStringLiteral("0")},
        {TMPRAnimalDatasource::icOrders, QStringLiteral("2")},
        {TMPRAnimalDatasource::icTimes, QStringLiteral("06:00:0017:00:00")},
        {TMPRAnimalDatasource::icConfirmedCount, QStringLiteral("2")},
        {12, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(FSource.GetValue(0, c.Code).ToString(), c.Text);
    }
    a.Country = QStringLiteral("XX");   // no life-number format: plain concatenation
    EXPECT_EQ(FSource.GetValue(0, TMPRAnimalDatasource::icEartag).ToString(), QStringLiteral("XX500000137"));
    // A row beyond the end of the list reads as null.
    EXPECT_TRUE(FSource.GetValue(5, TMPRAnimalDatasource::icID).IsNull());
}

TEST_F(MPRAnimalDatasourceTest, YieldsReadAndWriteInTenths)
{
    Add(MakeAnimal(1, {{25.3, QTime(6, 0), 1}}));
    EXPECT_EQ(FSource.GetValue(0, TMPRAnimalDatasource::icYield1).ToString(), QStringLiteral("253"));
    // The cell's 181 is stored as 18.1.
    ASSERT_TRUE(FSource.SetValue(0, TMPRAnimalDatasource::icYield1, Variant(qint32(181))));
    EXPECT_DOUBLE_EQ((*FList)[0]->Yields[0]->Yield.Value(), 18.1);
    // An empty text clears the number but keeps the yield itself, with its start and milking.
    ASSERT_TRUE(FSource.SetValue(0, TMPRAnimalDatasource::icYield1, Variant(QString())));
    EXPECT_TRUE((*FList)[0]->Yields[0]->Yield.IsNull());
    EXPECT_EQ((*FList)[0]->Yields.size(), 1u);

    // The text goes back from tenths and keeps at least one decimal: 250 becomes "25.0". A half
    // tenth is not rounded away: 253.5 becomes "25.35".
    const struct
    {
        Variant Value;
        QString Text;
    } texts[] = {{Variant(qint32(253)), QStringLiteral("25.3")},
                 {Variant(qint32(250)), QStringLiteral("25.0")},
                 {Variant(253.5), QStringLiteral("25.35")},
                 {Variant::Null(), QString()}};
    for (const auto &t : texts)
        EXPECT_EQ(TMPRAnimalDatasource::YieldText(t.Value), t.Text);
}

TEST_F(MPRAnimalDatasourceTest, AYieldOfAnotherMilkingIsNeitherShownNorOverwritten)
{
    // Only milking 2 was recorded: "Milk yields 1" stays empty and typing there makes a yield
    // of its own.
    TMPRDailyYieldForm &a = Add(MakeAnimal(1, {{18.1, QTime(17, 0), 2}}));
    EXPECT_TRUE(FSource.GetValue(0, TMPRAnimalDatasource::icYield1).IsNull());
    EXPECT_EQ(FSource.GetValue(0, TMPRAnimalDatasource::icYield2).ToString(), QStringLiteral("181"));
    ASSERT_TRUE(FSource.SetValue(0, TMPRAnimalDatasource::icYield1, Variant(qint32(253))));
    // The write to milking 1 added a second yield and did not take over the only one there.
    ASSERT_EQ(a.Yields.size(), 2u);
    EXPECT_EQ(FSource.GetValue(0, TMPRAnimalDatasource::icYield1).ToString(), QStringLiteral("253"));
    EXPECT_EQ(FSource.GetValue(0, TMPRAnimalDatasource::icYield2).ToString(), QStringLiteral("181"));
    // Counts over the whole array, because the place of the new yield is not laid down here.
    // Exactly one yield may still be milking 2 with 18.1.
    int numberedTwo = 0;
    for (const auto &y : a.Yields)
        numberedTwo += y->Milking.GetValueOrDefault(0) == 2 && qFuzzyCompare(y->Yield.Value(), 18.1);
    EXPECT_EQ(numberedTwo, 1);
}

TEST_F(MPRAnimalDatasourceTest, UnnumberedYieldsAreFoundByTimeThenPositionAndNumberedOnWrite)
{
    SetTimes();
    // Unnumbered yield at 17:00 lies in milking 2's times although it is the first by position.
    TMPRDailyYieldForm &a = Add(MakeAnimal(1, {{18.1, QTime(17, 0), std::nullopt}}));
    EXPECT_TRUE(FSource.GetValue(0, TMPRAnimalDatasource::icYield2).ToString() == QStringLiteral("181"));
    ASSERT_TRUE(FSource.SetValue(0, TMPRAnimalDatasource::icYield2, Variant(qint32(190))));
    // Writing has stamped the milking number on the yield, so from now on it is found by number
    // and no longer by its time.
    EXPECT_EQ(a.Yields[0]->Milking.GetValueOrDefault(0), 2);
    // Although it is first in the array, the yield is not offered for milking 1, because it
    // already belongs to milking 2.
    EXPECT_TRUE(FSource.GetValue(0, TMPRAnimalDatasource::icYield1).IsNull());

    // Outside every time window: found by position.
    TMPRDailyYieldForm &b = Add(MakeAnimal(2, {{12.0, QTime(9, 0), std::nullopt}}));
    EXPECT_EQ(FSource.GetValue(1, TMPRAnimalDatasource::icYield1).ToString(), QStringLiteral("120"));
    ASSERT_TRUE(FSource.SetValue(1, TMPRAnimalDatasource::icYield1, Variant(qint32(125))));
    EXPECT_EQ(b.Yields[0]->Milking.GetValueOrDefault(0), 1);
    EXPECT_DOUBLE_EQ(b.Yields[0]->Yield.Value(), 12.5);
}

TEST_F(MPRAnimalDatasourceTest, NewYieldsStartAtTheDefaultStart)
{
    TMPRDailyYieldForm &a = Add(MakeAnimal(1, {{10.0, QTime(6, 0), 1}}));
    // No session times yet, so the new start follows from the yield at 6:00 and lands four hours
    // later, at 10:00. Counting from the milking date would have given 8:00.
    ASSERT_TRUE(FSource.SetValue(0, TMPRAnimalDatasource::icYield2, Variant(qint32(111))));
    ASSERT_EQ(a.Yields.size(), 2u);
    EXPECT_EQ(DateTimeToQt(a.Yields[1]->Start.Value()).time(), QTime(10, 0));
    EXPECT_EQ(a.Yields[1]->Milking.Value(), 2);

    // With session times the session's start wins; without yields the milking date + m x 4 h.
    SetTimes();
    EXPECT_EQ(DateTimeToQt(FSource.DefaultYieldStart(a, 2)).time(), QTime(16, 0));
    TMPRDailyYieldForm &b = Add(MakeAnimal(2));
    // Makes sure that milking 3 has no session start. The second animal has no yields either, so
    // only the milking date is left: midnight plus 3 x 4 hours is 12:00.
    FMPR.MILKING3_START = nullptr;
    EXPECT_EQ(DateTimeToQt(FSource.DefaultYieldStart(b, 3)), QDateTime(QDate(2020, 11, 20), QTime(12, 0)));
    // Writing an empty value where no yield exists makes none.
    ASSERT_TRUE(FSource.SetValue(1, TMPRAnimalDatasource::icYield3, Variant::Null()));
    EXPECT_TRUE(b.Yields.empty());
}

// Only the evening yield has a sample, in rack 4, bottle 12. When the morning yield is typed in
// afterwards, it has to take over rack, bottle and barcode.
TEST_F(MPRAnimalDatasourceTest, NewSampledYieldTakesTheSampleOfTheNextMilking)
{
    TMPRDailyYieldForm &a = Add(MakeAnimal(1, {{18.0, QTime(17, 0), 2, 4, 12}}));
    a.Yields[0]->Barcode = QStringLiteral("B12");
    ASSERT_TRUE(FSource.SetValue(0, TMPRAnimalDatasource::icYield1, Variant(qint32(200))));
    // Found by milking number, since the new yield's place in the array is not something to count
    // on.
    TMPRYield *first = FSource.FindYield(a, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->RackNumber.GetValueOrDefault(0), 4);
    EXPECT_EQ(first->RowNR.GetValueOrDefault(0), 12);
    EXPECT_EQ(first->Barcode.AsString(), QStringLiteral("B12"));
}

// One column serves two members: values from 50 up go to AnimalStatus, lower ones to MCRemark, and
// reading gives back whichever is set.
TEST_F(MPRAnimalDatasourceTest, StatusSplitsIntoRemarkAndAnimalStatus)
{
    TMPRDailyYieldForm &a = Add(MakeAnimal(1));
    const struct
    {
        Variant Value;
        std::optional<int> Status;
        std::optional<int> Remark;
    } cases[] = {{Variant(qint32(50)), 50, std::nullopt},
                 {Variant(qint32(49)), std::nullopt, 49},
                 {Variant(qint32(1)), std::nullopt, 1},
                 {Variant::Null(), std::nullopt, std::nullopt}};
    // All cases write to the same animal, so each also checks that the value before it is gone: 49
    // after 50 must clear the status, and null must clear both.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value.ToString().toStdString());
        ASSERT_TRUE(FSource.SetValue(0, TMPRAnimalDatasource::icStatus, c.Value));
        EXPECT_EQ(a.AnimalStatus.HasValue(), c.Status.has_value());
        EXPECT_EQ(a.MCRemark.HasValue(), c.Remark.has_value());
        if (c.Status) {
            EXPECT_EQ(a.AnimalStatus.Value(), *c.Status);
        }
        if (c.Remark) {
            EXPECT_EQ(a.MCRemark.Value(), *c.Remark);
        }
        EXPECT_EQ(FSource.GetValue(0, TMPRAnimalDatasource::icStatus).ToString(), c.Value.ToString());
    }
}

TEST_F(MPRAnimalDatasourceTest, ConfirmedIsNullForNullableStatusses)
{
    FSource.SetMPRNullableStatusses({2, 55});
    // The yield object exists but has no value, which the loop below switches on and off.
    TMPRDailyYieldForm &a = Add(MakeAnimal(1, {{std::nullopt, QTime(6, 0), 1}}));
    // Stays true through the whole first loop, so a null there comes from the rule and not from
    // the stored value.
    a.MilkYieldsConfirmed = true;
    // Status 55 is in the set and gives null even with a yield. Remark 2 is in the set too, but
    // gives null only as long as no yield is recorded. Remark 1 and status 51 are not in the set
    // and leave the stored value visible.
    const struct
    {
        std::optional<int> Status;
        std::optional<int> Remark;
        bool HasYield;
        bool Null;
    } cases[] = {{55, std::nullopt, true, true},      {std::nullopt, 2, false, true},
                 {std::nullopt, 2, true, false},      {std::nullopt, 1, false, false},
                 {51, std::nullopt, false, false}};
    for (const auto &c : cases) {
        // Both branches are spelled out as QXNullable because the conditional operator needs one
        // common type.
        a.AnimalStatus = c.Status ? QXNullable<qint32>(*c.Status) : QXNullable<qint32>();
        a.MCRemark = c.Remark ? QXNullable<qint32>(*c.Remark) : QXNullable<qint32>();
        a.Yields[0]->Yield = c.HasYield ? QXNullable<double>(10.0) : QXNullable<double>();
        EXPECT_EQ(FSource.GetValue(0, TMPRAnimalDatasource::icConfirmed).IsNull(), c.Null);
    }
    // Any number but 0 counts as true, text that is no boolean as false, and null takes the stored
    // value away.
    const struct
    {
        Variant Value;
        std::optional<bool> Stored;
    } writes[] = {{Variant(true), true},          {Variant(qint32(0)), false}, {Variant(qint32(2)), true},
                  {Variant(QStringLiteral("x")), false}, {Variant::Null(), std::nullopt}};
    for (const auto &w : writes) {
        ASSERT_TRUE(FSource.SetValue(0, TMPRAnimalDatasource::icConfirmed, w.Value));
        EXPECT_EQ(a.MilkYieldsConfirmed.HasValue(), w.Stored.has_value());
        if (w.Stored) {
            EXPECT_EQ(a.MilkYieldsConfirmed.Value(), *w.Stored);
        }
    }
}

TEST_F(MPRAnimalDatasourceTest, OrdersKeepTheOnesThatStayChecked)
{
    TMPRDailyYieldForm &a = Add(MakeAnimal(1));
    auto order = std::make_unique<TAnimalSamplingOrder>();
    order->ID = qint64(77);
    order->OrderType = 1;
    order->Value = QStringLiteral("positive");
    a.Orders.push_back(std::move(order));
    // The list is rebuilt in the order of the text. Type 2 is new and has no id yet, type 1 keeps
    // its object with id 77 and value "positive", and the "x" is skipped.
    ASSERT_TRUE(FSource.SetValue(0, TMPRAnimalDatasource::icOrders, Variant(QStringLiteral("2,1,x"))));
    ASSERT_EQ(a.Orders.size(), 2u);
    EXPECT_EQ(a.Orders[0]->OrderType.Value(), 2);
    EXPECT_TRUE(a.Orders[0]->ID.IsNull());
    EXPECT_EQ(a.Orders[1]->ID.Value(), 77);
    EXPECT_EQ(a.Orders[1]->Value.AsString(), QStringLiteral("positive"));
    EXPECT_EQ(FSource.GetValue(0, TMPRAnimalDatasource::icOrders).ToString(), QStringLiteral("2,1"));
    // Null unchecks everything, including the order that had an id.
    ASSERT_TRUE(FSource.SetValue(0, TMPRAnimalDatasource::icOrders, Variant::Null()));
    EXPECT_TRUE(a.Orders.empty());
    // 10000000000 does not fit into 32 bits, so it shows that the numbers are joined as 64-bit
    // values.
    EXPECT_EQ(TMPRAnimalDatasource::JoinInt64Array({3, 10000000000LL, -1}, QLatin1Char(';')),
              QStringLiteral("3;10000000000;-1"));
}

TEST_F(MPRAnimalDatasourceTest, SampleIdentsSpreadOverTheYieldsThatTakeThem)
{
    struct Case
    {
        const char *Name;
        int Production;
        int BottleFilling;
        std::vector<TYieldSpec> Yields;
        // 6 writes the rack and 7 the bottle, as the choice in the loop below shows.
        int Column;
        QString Text;
        // An empty entry means that the yield must still have no value. For column 7 the entries
        // are bottles, in spite of the name.
        std::vector<std::optional<int>> Racks;   // per yield in array order after the write
    };
    const TYieldSpec plainA{10.0, QTime(6, 0), 1};
    const TYieldSpec plainB{11.0, QTime(17, 0), 2};
    // Already has rack 8 and bottle 3, which matters for production 2, where only such yields take
    // a new value.
    const TYieldSpec rackedB{11.0, QTime(17, 0), 2, 8, 3};
    // With production 1 the bottle filling picks the yields: 1 the first, 2 the second, 4 both, -1
    // none. The parts are dealt out in order. With "5" for two yields the last part repeats,
    // giving 5 and 5; with "5,6,7" for one yield only the 5 is used.
    const std::vector<Case> cases{
        {"two taking yields, two parts", 1, 4, {plainA, plainB}, 6, QStringLiteral("5,6"), {5, 6}},
        {"two taking yields, one part", 1, 4, {plainA, plainB}, 6, QStringLiteral("5"), {5, 5}},
        {"one taking yield, three parts", 1, 1, {plainA, plainB}, 6, QStringLiteral("5,6,7"), {5, std::nullopt}},
        {"not a number", 1, 1, {plainA}, 6, QStringLiteral("x"), {std::nullopt}},
        {"method 2: only racked yields", 2, 4, {plainA, rackedB}, 6, QStringLiteral("9"), {std::nullopt, 9}},
        {"empty changes nothing", 2, 4, {plainA, rackedB}, 6, QString(), {std::nullopt, 8}},
        {"no bottle filling: nothing takes it", 1, -1, {plainA, plainB}, 6, QStringLiteral("5"), {std::nullopt, std::nullopt}},
        {"bottle by method 1", 1, 2, {plainA, plainB}, 7, QStringLiteral("44"), {std::nullopt, 44}},
        // Positions count by start; the yields stay where they are.
        {"evening yield first in the array", 1, 1, {plainB, plainA}, 6, QStringLiteral("5"), {std::nullopt, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        FMPR.MILK_PRODUCTION = c.Production;
        FMPR.BOTTLEFILLING = c.BottleFilling;
        // A fresh animal for each case, passed in directly without the list, so nothing written by
        // one case reaches the next.
        auto animal = MakeAnimal(1, c.Yields);
        FSource.SetSampleIdent(*animal, c.Column, Variant(c.Text));
        // Spreading fills yields that exist and must not add or remove any.
        ASSERT_EQ(animal->Yields.size(), c.Racks.size());
        for (size_t i = 0; i < c.Racks.size(); ++i) {
            const QXNullable<qint32> &value = c.Column == 6 ? animal->Yields[i]->RackNumber : animal->Yields[i]->RowNR;
            EXPECT_EQ(value.HasValue(), c.Racks[i].has_value()) << i;
            // A difference in being set was already reported above; this keeps Value() from being
            // read on a null.
            if (c.Racks[i] && value.HasValue()) {
                EXPECT_EQ(value.Value(), *c.Racks[i]) << i;
            }
        }
    }
}

TEST_F(MPRAnimalDatasourceTest, SeparatedSampleIdentsKeepLeadingCommas)
{
    Add(MakeAnimal(1, {{10.0, QTime(6, 0), 1, 3}, {11.0, QTime(17, 0), 2}}));
    Add(MakeAnimal(2, {{10.0, QTime(6, 0), 1}, {11.0, QTime(17, 0), 2, 3}}));
    Add(MakeAnimal(3));
    FSource.SetShowSeperatedSampleIdents(true);
    EXPECT_EQ(FSource.GetValue(0, TMPRAnimalDatasource::icRack).ToString(), QStringLiteral("3"));
    // The second animal has its rack on the second yield only. The comma holds the empty place of
    // the first one, while the first animal's empty second place adds nothing after its 3.
    EXPECT_EQ(FSource.GetValue(1, TMPRAnimalDatasource::icRack).ToString(), QStringLiteral(",3"));
    EXPECT_TRUE(FSource.GetValue(2, TMPRAnimalDatasource::icRack).IsNull());
    FSource.SetShowSeperatedSampleIdents(false);
    // Without separation the same animal shows just the rack it has.
    EXPECT_EQ(FSource.GetValue(1, TMPRAnimalDatasource::icRack).ToString(), QStringLiteral("3"));
}

TEST_F(MPRAnimalDatasourceTest, NextRackLocationFollowsTheNearestLowerRack)
{
    struct Case
    {
        const char *Name;
        // The animal after these has no yields, so with one pair it is item 2, the one asked for.
        std::vector<std::pair<int, int>> Taken;   // rack/bottle of item numbers 1, 2, ...
        int AskFor;
        bool Found;
        int Rack;
        int Bottle;
    };
    // The search starts from the nearest lower item that has a rack. After 3/89 comes 3/90, and as
    // 90 is the last bottle, after 3/90 comes 4/1. If a higher rack is already in use, that one is
    // continued instead: with 7/1 and 7/2 taken the answer is 7/3, not 4/1.
    const std::vector<Case> cases{
        {"next bottle", {{3, 89}}, 2, true, 3, 90},
        {"rack full after 90", {{3, 90}}, 2, true, 4, 1},
        {"next rack in use", {{3, 90}, {7, 1}, {7, 2}}, 2, true, 7, 3},
        {"taken bottle skipped", {{3, 10}, {3, 11}, {3, 12}}, 2, true, 3, 13},
        {"no earlier rack", {}, 1, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        FList->clear();
        int item = 0;
        for (const auto &[rack, bottle] : c.Taken)
            FList->push_back(MakeAnimal(++item, {{10.0, QTime(6, 0), 1, rack, bottle}}));
        FList->push_back(MakeAnimal(++item));
        // The list was emptied and refilled behind the source's back, so it is handed over again
        // before asking.
        FSource.SetAnimalList(FList);
        int rack = 0;
        int bottle = 0;
        // The bottle comes out first and the rack second. Both are int, so a swap would compile
        // without a word.
        EXPECT_EQ(FSource.GetNextRackLoc(c.AskFor, bottle, rack), c.Found);
        if (c.Found) {
            EXPECT_EQ(rack, c.Rack);
            EXPECT_EQ(bottle, c.Bottle);
        }
    }
    // "taken bottle skipped" asks after item 1 (3/10): 11 and 12 are taken, 13 is free.
}

// Racks are shown for any one of three reasons: input method 1, production 2 or capability 12.
// Each is tried with the other two switched off, which is why the settings are put back in
// between.
TEST_F(MPRAnimalDatasourceTest, RacksCountsAndDeletion)
{
    EXPECT_FALSE(FSource.ShowRacks());
    FMPR.SamplingInputMethod = 1;
    EXPECT_TRUE(FSource.ShowRacks());
    FMPR.SamplingInputMethod = 0;
    FMPR.MILK_PRODUCTION = 2;
    EXPECT_TRUE(FSource.ShowRacks());
    FMPR.MILK_PRODUCTION = 1;
    FCapabilities.insert(12);
    EXPECT_TRUE(FSource.ShowRacks());
    // Has neither a session nor a list, and both questions must still get an answer.
    TMPRAnimalDatasource lonely;
    lonely.SetCapabilityProc([](quint8) { return false; });
    EXPECT_FALSE(lonely.ShowRacks());
    EXPECT_EQ(lonely.RowCount(), 0);

    Add(MakeAnimal(1)).Milkings = 2;
    Add(MakeAnimal(2)).Milkings = 3;
    Add(MakeAnimal(3));
    // The largest Milkings of 2, 3 and one left unset.
    EXPECT_EQ(FSource.GetMaxNrOfYields(), 3);
    // The argument is a row index, not an item number. Row 7 does not exist, so the call changes
    // nothing.
    FSource.DeleteRecord(7);
    EXPECT_EQ(FSource.RowCount(), 3);
    // Removes the animal with three milkings. Item 3 moves up to row 1, and the largest count
    // drops from 3 to 2, so it is worked out from the animals that remain.
    FSource.DeleteRecord(1);
    ASSERT_EQ(FSource.RowCount(), 2);
    EXPECT_EQ(FSource.GetValue(1, TMPRAnimalDatasource::icItemNR).ToString(), QStringLiteral("3"));
    EXPECT_EQ(FSource.GetMaxNrOfYields(), 2);
}

} // namespace
