// The animal grid sources: every item code of TAnimalDatasource with the number and life-number
// fallbacks, the edits of number and name under a snapshot, and the lactation source's append,
// delete, get and set.

#include "uClient.Animals.Datasource.h"
#include "uClient.Clock.h"
#include "uGeneral.h"
#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"

#include <QLineEdit>
#include <QTableView>
#include <QValidator>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Fills each member that the item codes read, and gives each one a different value. A code that
// returned a neighbour's member would then fail its comparison instead of passing by chance.
std::unique_ptr<TAnimal> FullAnimal()
{
    auto animal = std::make_unique<TAnimal>();
    animal->ID = qint64(501);
    animal->Number = 12;
    animal->Prev_number = 7;
    animal->Country = QStringLiteral("NL");
    animal->Eartag = QStringLiteral("123456789");
    animal->Name = QStringLiteral("Bella");
    animal->Birthdate = DateFromQt(QDate(2018, 3, 4));
    animal->LactNo = 3;
    animal->LastCalvingDate = DateFromQt(QDate(2020, 9, 1));
    animal->Haircolor = QStringLiteral("ZB");
    animal->Breed = 4;
    animal->BirthFarmUBN = QStringLiteral("1234567");
    animal->Damnumber = 44;
    animal->DamCountry = QStringLiteral("DE");
    animal->DamEartag = QStringLiteral("0987654321");
    animal->GroupNr = 2;
    animal->Status = 1;
    animal->CullingDate = DateFromQt(QDate(2021, 1, 2));
    animal->LastInsDate = DateFromQt(QDate(2020, 10, 20));
    animal->OriginalNumber = 99;
    animal->EarNumber = QStringLiteral("56789");
    return animal;
}

// Makes Null visible as "<null>", so an expectation can tell a missing value from an empty string.
// The number of an animal without numbers is such an empty string, while its life number is Null.
QString Text(const Variant &AValue)
{
    return AValue.IsNull() ? QStringLiteral("<null>") : AValue.ToString();
}

TEST(AnimalDatasource, EveryItemCodeGivesItsMember)
{
    const auto animal = FullAnimal();
    struct TCase
    {
        int Code;
        Variant Expected;
    };
    // Codes 7, 9, 18 and 20 are dates and are expected in the form GridDate gives them. Codes 19
    // and 22 have no member of their own: they join country and ear tag of the animal and of its
    // dam through FormatLifeNumber. EarNumber has no row here because it shows up only as the
    // fallback of code 2.
    const TCase cases[] = {
        {1, animal->ID},           {2, animal->Number},          {3, animal->Prev_number},   {4, animal->Country},
        {5, animal->Eartag},       {6, animal->Name},            {7, GridDate(animal->Birthdate)},     {8, animal->LactNo},
        {9, GridDate(animal->LastCalvingDate)}, {10, animal->Haircolor},   {11, animal->Breed},        {12, animal->BirthFarmUBN},
        {13, animal->Damnumber},   {14, animal->DamCountry},     {15, animal->DamEartag},    {16, animal->GroupNr},
        {17, animal->Status},      {18, GridDate(animal->CullingDate)},
        {19, Variant(FormatLifeNumber(QStringLiteral("NL"), QStringLiteral("123456789"), true))},
        {20, GridDate(animal->LastInsDate)}, {21, animal->OriginalNumber},
        {22, Variant(FormatLifeNumber(QStringLiteral("DE"), QStringLiteral("0987654321"), true))},
    };
    for (const TCase &c : cases)
        EXPECT_TRUE(TAnimalDatasource::AnimalValue(*animal, c.Code).SameAs(c.Expected))
            << c.Code << ": " << Text(TAnimalDatasource::AnimalValue(*animal, c.Code)).toStdString();
    // The expected value for code 19 comes from the same formatter, so two empty results would
    // also count as equal. This check rules that out.
    EXPECT_FALSE(TAnimalDatasource::AnimalValue(*animal, 19).ToString().isEmpty());

    // A fresh animal gives Null for every member code.
    const TAnimal empty;
    // Code 2 is skipped because it does not give Null on a fresh animal: without number and ear
    // number it gives an empty string, as the "neither" case of NumberAndLifeNumberFallbacks
    // shows.
    for (int code = 1; code <= 22; ++code) {
        if (code == 2)
            continue;
        EXPECT_TRUE(TAnimalDatasource::AnimalValue(empty, code).IsNull()) << code;
    }
    // 23 is one past the highest code. An unknown code has to give Null as well, not fail.
    EXPECT_TRUE(TAnimalDatasource::AnimalValue(empty, 23).IsNull());
}

TEST(AnimalDatasource, DatesShowAsDaysAndSortAsDates)
{
    auto list = std::make_shared<TObjectList<TAnimal>>();
    // The later date goes in first, so row 0 is 31 December 2019 and row 1 is 4 March 2018. The
    // third animal, added after the loop, has no birthdate and must show an empty cell.
    for (const QDate &day : {QDate(2019, 12, 31), QDate(2018, 3, 4)}) {
        auto animal = std::make_unique<TAnimal>();
        animal->Birthdate = DateFromQt(day);
        list->push_back(std::move(animal));
    }
    list->push_back(std::make_unique<TAnimal>());
    TAnimalDatasource source;
    source.SetAnimalList(list);
    const int column = source.ColumnOfItemCode(TAnimalDatasource::icBirthdate);
    EXPECT_EQ(source.index(0, column).data().toString(), QStringLiteral("31-12-19"));
    EXPECT_EQ(source.index(1, column).data().toString(), QStringLiteral("04-03-18"));
    EXPECT_EQ(source.index(2, column).data().toString(), QString());
    // The cell text is for display, and sorting goes by the value from GetValue. Row 1 is the
    // earlier date, so comparing it with row 0 must give a negative result.
    EXPECT_LT(CompareVariants(source.GetValue(1, TAnimalDatasource::icBirthdate), source.GetValue(0, TAnimalDatasource::icBirthdate)), 0);
}

TEST(AnimalDatasource, NumberAndLifeNumberFallbacks)
{
    struct TCase
    {
        const char *Why;
        std::optional<qint32> Number;
        std::optional<QString> EarNumber;
        std::optional<QString> Country, Eartag;
        QString ExpectedNumber;
        QString ExpectedLife;   // "<null>" for no value
    };
    // With number 5 and ear number 777 the cell shows 5; without the number it shows 777. A life
    // number needs both parts: ear tag 1 without a country gives Null. NL and 1 become "NL 1" with
    // the formatter's space, while the unknown XX and 42 are simply joined to "XX42".
    const TCase cases[] = {
        {"number wins", 5, QStringLiteral("777"), QStringLiteral("NL"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("NL 1")},
        {"ear number without number", std::nullopt, QStringLiteral("777"), std::nullopt, QStringLiteral("1"), QStringLiteral("777"),
         QStringLiteral("<null>")},
        {"neither", std::nullopt, std::nullopt, QStringLiteral("NL"), std::nullopt, QString(), QStringLiteral("<null>")},
        {"unknown country joins", 1, std::nullopt, QStringLiteral("XX"), QStringLiteral("42"), QStringLiteral("1"), QStringLiteral("XX42")},
    };
    for (const TCase &c : cases) {
        TAnimal animal;
        // A member is assigned only when the case has a value for it. Otherwise it stays unset,
        // which is what triggers the fallbacks; an empty string would be a different input.
        if (c.Number)
            animal.Number = *c.Number;
        if (c.EarNumber)
            animal.EarNumber = *c.EarNumber;
        if (c.Country)
            animal.Country = *c.Country;
        if (c.Eartag)
            animal.Eartag = *c.Eartag;
        const Variant number = TAnimalDatasource::AnimalValue(animal, TAnimalDatasource::icNumber);
        // The number is expected to be non-null in all four cases, also in "neither", where it is
        // an empty string.
        EXPECT_FALSE(number.IsNull()) << c.Why;
        EXPECT_EQ(number.ToString(), c.ExpectedNumber) << c.Why;
        EXPECT_EQ(Text(TAnimalDatasource::AnimalValue(animal, TAnimalDatasource::icLifeNumber)), c.ExpectedLife) << c.Why;
    }
    // The dam's life number has no fallback for an unknown country.
    TAnimal animal;
    animal.DamCountry = QStringLiteral("XX");
    animal.DamEartag = QStringLiteral("42");
    // The same XX and 42 gave "XX42" as the animal's own life number above, but for the dam the
    // text stays empty.
    EXPECT_EQ(TAnimalDatasource::AnimalValue(animal, TAnimalDatasource::icDamLifeNumber).ToString(), QString());
}

// Holds a source with two animals that differ in one point: row 0 has number 12, row 1 has no
// number and so shows its ear number 56789. SetUp builds a new list each time, so a test can call
// it again to get back to this state.
class AnimalDatasourceEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs many times in one process, so this registration has to bear being repeated.
        RegisterAllSerializableClasses();
        auto list = std::make_shared<TObjectList<TAnimal>>();
        auto withNumber = FullAnimal();
        auto withoutNumber = FullAnimal();
        withoutNumber->Number.Clear();
        list->push_back(std::move(withNumber));
        list->push_back(std::move(withoutNumber));
        FSource.SetAnimalList(list);
    }
    // The reference points into the list the source holds at that moment. Don't keep it across
    // another SetUp, which puts new animals in the source.
    TAnimal &Animal(int ARow) { return *FSource.Item(ARow); }
    TAnimalDatasource FSource;
};

TEST_F(AnimalDatasourceEdit, NumberEditsAsTheCellShowsThem)
{
    struct TCase
    {
        const char *Why;
        int Row;
        Variant Value;
        std::optional<qint32> Expected;
        bool Modified;
    };
    // SetValue accepts all of these; what differs is the result. Text that is not a number, such
    // as "abc", is stored as 1, and an empty cell or Null clears the number. On row 1 the
    // unchanged text 56789 is the ear number, so it must not be copied into Number, while 8 does
    // become the number.
    const TCase cases[] = {
        {"same number", 0, Variant(QStringLiteral("12")), 12, false},
        {"new number", 0, Variant(QStringLiteral("13")), 13, true},
        {"not a number", 0, Variant(QStringLiteral("abc")), 1, true},
        {"emptied cell", 0, Variant(QStringLiteral("")), std::nullopt, true},
        {"null", 0, Variant::Null(), std::nullopt, true},
        {"ear number left as shown", 1, Variant(QStringLiteral("56789")), std::nullopt, false},
        {"ear number replaced", 1, Variant(QStringLiteral("8")), 8, true},
    };
    for (const TCase &c : cases) {
        // Starts each case from fresh animals and an unmodified list. Without it, the 13 of the
        // second case would still be there for the third, and the modified flag would stay set.
        SetUp();
        EXPECT_TRUE(FSource.SetValue(c.Row, TAnimalDatasource::icNumber, c.Value)) << c.Why;
        EXPECT_EQ(Animal(c.Row).Number.HasValue(), c.Expected.has_value()) << c.Why;
        // A mismatch in presence is already reported above, so the value is read only when both
        // sides have one.
        if (c.Expected && Animal(c.Row).Number.HasValue()) {
            EXPECT_EQ(Animal(c.Row).Number.Value(), *c.Expected) << c.Why;
        }
        EXPECT_EQ(FSource.AnimalListModified(), c.Modified) << c.Why;
    }
}

TEST_F(AnimalDatasourceEdit, OnlyNumberAndNameAreWritten)
{
    // Writing the name that is already there succeeds but does not count as a change; clearing it
    // with Null does.
    EXPECT_TRUE(FSource.SetValue(0, TAnimalDatasource::icName, Variant(QStringLiteral("Bella"))));
    EXPECT_FALSE(FSource.AnimalListModified());
    EXPECT_TRUE(FSource.SetValue(0, TAnimalDatasource::icName, Variant::Null()));
    EXPECT_FALSE(Animal(0).Name.HasValue());
    EXPECT_TRUE(FSource.AnimalListModified());

    // Handing the source its own list again makes the present contents, with the cleared name, the
    // new starting point for AnimalListModified.
    FSource.SetAnimalList(FSource.AnimalList());
    EXPECT_FALSE(FSource.AnimalListModified());
    for (int code : {1, 3, 4, 5, 7, 19, 22})
        EXPECT_FALSE(FSource.SetValue(0, code, Variant(QStringLiteral("9")))) << code;
    // The list has two rows, so row 7 is out of range and is refused even for a code that can be
    // written.
    EXPECT_FALSE(FSource.SetValue(7, TAnimalDatasource::icName, Variant(QStringLiteral("x"))));
    EXPECT_FALSE(FSource.AnimalListModified());
    EXPECT_EQ(Animal(0).Eartag.Value(), QStringLiteral("123456789"));
}

TEST(AnimalNumberDelegate, EditorTakesUpToEightDigits)
{
    QTableView view;
    TAnimalNumberDelegate delegate;
    // The viewport is the editor's parent, and the unique_ptr owns the editor too. Because it is
    // declared after the view it is destroyed first and leaves its parent, so the editor is not
    // deleted twice.
    std::unique_ptr<QWidget> editor(delegate.createEditor(view.viewport(), {}, {}));
    auto *line = qobject_cast<QLineEdit *>(editor.get());
    ASSERT_NE(line, nullptr);
    struct TCase
    {
        QString Text;
        bool Acceptable;
    };
    const TCase cases[] = {{QStringLiteral("12345678"), true}, {QString(), true}, {QStringLiteral("123456789"), false},
                           {QStringLiteral("12a"), false}, {QStringLiteral("-1"), false}};
    for (const TCase &c : cases) {
        QString text = c.Text;
        int pos = 0;
        // Validator and maximum length together decide what can be entered. validate takes its
        // text by reference, which is why a copy of the constant case is passed.
        EXPECT_EQ(line->validator()->validate(text, pos) == QValidator::Acceptable && text.size() <= line->maxLength(),
                  c.Acceptable)
            << c.Text.toStdString();
    }
}

// ------------------------------------------------------------------------------------------

TEST(Lactations, AppendNumbersOnFromTheHighestWithTodayAndOneCalf)
{
    // Fixes the client's clock for this test, so the calving date that Append fills in can be
    // compared with 20 November 2020.
    TClientClockScope clock(QDateTime(QDate(2020, 11, 20), QTime(9, 0)));
    TAnimalEditForm form;
    TdsLactations source;
    EXPECT_EQ(source.Append(), 0);   // no form: nothing to add to
    source.SetData(&form);
    // The result is the row count after the append: 1 here, and 4 further down, where the new
    // lactation is at row 3.
    EXPECT_EQ(source.Append(), 1);
    ASSERT_EQ(form.LactationList.size(), 1u);
    EXPECT_EQ(form.LactationList[0]->LactNo.Value(), 1);
    EXPECT_EQ(DateToQt(form.LactationList[0]->CalvingDate.Value()), QDate(2020, 11, 20));
    EXPECT_EQ(form.LactationList[0]->Calves.Value(), 1);

    // The highest number counts, wherever it is in the list; a null number counts as 0.
    form.LactationList[0]->LactNo = 4;
    auto older = std::make_unique<TAnimalLactation>();
    older->LactNo = 2;
    form.LactationList.push_back(std::move(older));
    form.LactationList.push_back(std::make_unique<TAnimalLactation>());
    // The list was changed directly, outside the source, so the form is set again before the next
    // append. The numbers are now 4, 2 and null, which makes the new one 5.
    source.SetData(&form);
    EXPECT_EQ(source.Append(), 4);
    EXPECT_EQ(form.LactationList.back()->LactNo.Value(), 5);
    EXPECT_EQ(source.GetValue(3, TdsLactations::icLactNo).ToString(), QStringLiteral("5"));
}

TEST(Lactations, DeleteRecordsOnlyStoredIds)
{
    TAnimalEditForm form;
    auto stored = std::make_unique<TAnimalLactation>();
    stored->ID = qint64(77);
    stored->LactNo = 1;
    form.LactationList.push_back(std::move(stored));
    form.LactationList.push_back(std::make_unique<TAnimalLactation>());
    TdsLactations source;
    source.SetData(&form);
    // Row 1 goes first so that the stored lactation keeps index 0. It has no ID, so there is
    // nothing to remember for deletion; removing the one with ID 77 does leave its ID in
    // LactationsToDelete.
    EXPECT_TRUE(source.Delete(1));
    EXPECT_TRUE(form.LactationsToDelete.empty());
    EXPECT_TRUE(source.Delete(0));
    EXPECT_EQ(form.LactationsToDelete, std::vector<qint64>{77});
    EXPECT_EQ(source.RowCount(), 0);
    EXPECT_FALSE(source.Delete(0));
}

TEST(Lactations, GetAndSetEveryCode)
{
    TAnimalEditForm form;
    form.LactationList.push_back(std::make_unique<TAnimalLactation>());
    TdsLactations source;
    source.SetData(&form);
    const TDate day = DateFromQt(QDate(2020, 5, 6));
    struct TCase
    {
        int Code;
        Variant Value;
    };
    // Each field goes through the same round: Null at first, then the value, then Null again after
    // an empty Variant. Comparing as doubles lets one check serve both the integers and the dates.
    const TCase cases[] = {{TdsLactations::icLactNo, Variant(qint32(3))},
                           {TdsLactations::icCalvingDate, QXNullable<TDate>(day).AsVariant()},
                           {TdsLactations::icDryOffDate, QXNullable<TDate>(day).AsVariant()},
                           {TdsLactations::icCalves, Variant(qint32(2))}};
    for (const TCase &c : cases) {
        EXPECT_TRUE(source.GetValue(0, c.Code).IsNull()) << c.Code;
        EXPECT_TRUE(source.SetValue(0, c.Code, c.Value)) << c.Code;
        EXPECT_EQ(source.GetValue(0, c.Code).ToDouble(), c.Value.ToDouble()) << c.Code;
        EXPECT_TRUE(source.SetValue(0, c.Code, Variant())) << c.Code;
        EXPECT_TRUE(source.GetValue(0, c.Code).IsNull()) << c.Code;
    }
    // A code other than the four above is refused, and so is row 1, as the form has a single
    // lactation at row 0.
    EXPECT_FALSE(source.SetValue(0, 5, Variant(qint32(1))));
    EXPECT_FALSE(source.SetValue(1, TdsLactations::icCalves, Variant(qint32(1))));
}

} // namespace
