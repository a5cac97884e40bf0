// What an editor cannot take, typed with keys into the shown animal dialog: the editor says
// so beside itself without taking the keyboard (no box while the user types on), stores no
// other number or date than the one typed, and a save stops at an editor that could not take
// its text instead of saving another value.

#include "journey/DialogSweep.h"

#include "cxtvnDateEdit.h"
#include "fClient.EditAnimal.h"
#include "tvnGridView.h"
#include "uClient.Animals.Datasource.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace Journey;
using TRecord = TRecordingMessagePresenter::TRecord;

class EditorInputJourneyTest : public TJourneyTest
{
protected:
    int RequestCount() const { return Requests({}, {}).size(); }

    // The animal posts that reached the server.
    QList<QJsonObject> AnimalPosts() const { return Requests("POST", QStringLiteral("/farms/animals/editform")); }

    // The member's value in the last animal post (undefined when none).
    QJsonValue Posted(const QString &AKey) const
    {
        const QList<QJsonObject> posts = AnimalPosts();
        if (posts.isEmpty())
            return QJsonValue(QJsonValue::Undefined);
        QList<QJsonValue> found;
        CollectMember(BodyOf(posts.last()), AKey, found);
        return found.isEmpty() ? QJsonValue(QJsonValue::Undefined) : found.first();
    }

    // The boxes shown so far that take the keyboard.
    static bool IsBox(const TRecord &ARecord)
    {
        using P = TRecordingMessagePresenter;
        return ARecord.Kind == P::rkMessageDialog || ARecord.Kind == P::rkShowMessage || ARecord.Kind == P::rkMessageBox
               || ARecord.Kind == P::rkInputQuery || ARecord.Kind == P::rkFileDialog;
    }
    QStringList Boxes() const
    {
        QStringList boxes;
        for (const TRecord &record : FPresenter->Records)
            if (IsBox(record))
                boxes << record.Text;
        return boxes;
    }

    // What was said beside a control, leaving the keyboard where it was.
    QStringList Notes() const
    {
        QStringList notes;
        for (const TRecord &record : FPresenter->Records)
            if (!IsBox(record))
                notes << record.Text;
        return notes;
    }

    // The note shown beside the controls of ADialog now.
    static QString ShownNote(QWidget &ADialog)
    {
        auto *note = ADialog.findChild<QLabel *>(QStringLiteral("EditorNote"));
        return note && note->isVisible() ? note->text() : QString();
    }

    // Opens the animal dialog (0: New Animal) on farm 1 and runs AInput on it once loaded;
    // closes it when it stays open.
    void RunOnAnimal(qint64 AAnimalID, const std::function<void(TfrmEditAnimal &)> &AInput)
    {
        TModalSteps steps;
        steps.WhenShown<TfrmEditAnimal>([&](TfrmEditAnimal &ADialog) {
            WaitForServerQuiet([this] { return RequestCount(); });
            ClearRequests();
            FPresenter->Records.clear();
            AInput(ADialog);
            WaitForServerQuiet([this] { return RequestCount(); });
            if (ADialog.isVisible())
                CloseDialog(&ADialog);
        });
        DialogLaunchers().EditAnimal(AAnimalID, 1, false, {});
        EXPECT_TRUE(steps.AllRan());
    }

    void ClickSaveAndWait(TfrmEditAnimal &ADialog)
    {
        Click(ADialog.btnSave);
        WaitForServerQuiet([this] { return RequestCount(); });
    }
};

// New Animal: a letter too many in the two-letter country box is refused beside the box; the
// ear tag, name and birth date typed next go into their fields and are posted as typed.
TEST_F(EditorInputJourneyTest, NewAnimalTypingGoesOnAfterARefusedKey)
{
    RunOnAnimal(0, [&](TfrmEditAnimal &ADialog) {
        ASSERT_TRUE(Focus(&ADialog, QStringLiteral("edtCountry")));
        Type(QStringLiteral("n1lx"));
        EXPECT_EQ(ShownNote(ADialog), QStringLiteral("The text is too long: it holds at most 2 characters."));
        Press(Qt::Key_Tab);
        ASSERT_EQ(Focused()->objectName(), QStringLiteral("edtEartag"));
        Type(QStringLiteral("500006666"));
        Press(Qt::Key_Tab);
        ASSERT_EQ(Focused()->objectName(), QStringLiteral("edtName"));
        Type(QStringLiteral("Bella"));
        Press(Qt::Key_Tab);
        ASSERT_EQ(Focused()->objectName(), QStringLiteral("dedtBirthDate"));
        Type(QStringLiteral("01-12-2020"));
        EXPECT_TRUE(Boxes().isEmpty()) << "a box opened while typing: " << Boxes().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(Notes().contains(QStringLiteral("The text is too long: it holds at most 2 characters.")));
        ClickSaveAndWait(ADialog);
    });
    ASSERT_EQ(AnimalPosts().size(), 1);
    EXPECT_EQ(Posted(QStringLiteral("Country")).toString(), QStringLiteral("NL"));
    EXPECT_EQ(Posted(QStringLiteral("Eartag")).toString(), QStringLiteral("500006666"));
    EXPECT_EQ(Posted(QStringLiteral("Name")).toString(), QStringLiteral("Bella"));
    EXPECT_TRUE(Posted(QStringLiteral("Birthdate")).toString().startsWith(QLatin1String("2020-12-01")))
        << Posted(QStringLiteral("Birthdate")).toString().toStdString();
}

// The ear tag and country boxes take only digits and letters: a refused key or paste is said
// beside the box (no box in the middle of typing), the keys typed next go on into it, and
// what is posted is what the box shows.
TEST_F(EditorInputJourneyTest, EartagAndCountryBoxesSayTheCharactersTheyRefuse)
{
    struct TCase
    {
        const char *Field;
        const char *Typed;
        const char *Pasted;   // pasted over the whole text afterwards, refused whole
        const char *Shown;
        const char *Said;
    };
    const TCase cases[] = {
        {"edtCountry", "n1l", "N1", "NL", "Only letters can be typed here"},
        {"edtEartag", "50a06", "12a4", "5006", "Only digits can be typed here"},
        {"edtDamCountry", "d.e", "", "DE", "Only letters can be typed here"},
        {"edtDamEartag", "7 7", "", "77", "Only digits can be typed here"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Typed);
        RunOnAnimal(0, [&](TfrmEditAnimal &ADialog) {
            auto *edit = Child<QLineEdit>(&ADialog, QLatin1String(c.Field));
            ASSERT_NE(edit, nullptr);
            ASSERT_TRUE(Focus(edit));
            SelectAllAndType(QLatin1String(c.Typed));
            EXPECT_EQ(edit->text(), QLatin1String(c.Shown));
            EXPECT_TRUE(Notes().contains(QLatin1String(c.Said))) << Notes().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(Focused(), edit);
            if (*c.Pasted) {
                FPresenter->Records.clear();
                QApplication::clipboard()->setText(QLatin1String(c.Pasted));
                Press(Qt::Key_A, Qt::ControlModifier);
                Press(Qt::Key_V, Qt::ControlModifier);
                EXPECT_EQ(edit->text(), QLatin1String(c.Shown));
                EXPECT_TRUE(Notes().contains(QLatin1String(c.Said))) << Notes().join(QLatin1Char('|')).toStdString();
            }
            EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(QLatin1Char('|')).toStdString();
        });
    }
}

// Number editors store the number typed or none: "1e9" in a whole-number editor is a
// thousand million, not 19; a fraction there is refused, not cut; a ninth digit in the
// eight-digit number is said, and neither a typed nor a pasted number is silently cut.
TEST_F(EditorInputJourneyTest, NumberEditorsStoreTheNumberTypedOrNone)
{
    RunOnAnimal(1, [&](TfrmEditAnimal &ADialog) {
        ASSERT_TRUE(Focus(&ADialog, QStringLiteral("sedtDamNumber")));
        SelectAllAndType(QStringLiteral("1e9"));
        ClickSaveAndWait(ADialog);
    });
    ASSERT_EQ(AnimalPosts().size(), 1);
    EXPECT_EQ(Posted(QStringLiteral("DAMNUMBER")).toDouble(), 1e9);

    // A fraction in a whole-number editor: the save stops at the editor, which says why.
    RunOnAnimal(1, [&](TfrmEditAnimal &ADialog) {
        ASSERT_TRUE(Focus(&ADialog, QStringLiteral("sedtDamNumber")));
        SelectAllAndType(QStringLiteral("1.5"));
        ClickSaveAndWait(ADialog);
        EXPECT_TRUE(AnimalPosts().isEmpty());
        EXPECT_EQ(ShownNote(ADialog), QStringLiteral("Invalid numeric value"));
        EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(QLatin1Char('|')).toStdString();
    });

    // Nine digits typed into the eight-digit number: the ninth is refused and said; the save
    // waits until the user has put the number right, then stores what the box shows.
    RunOnAnimal(1, [&](TfrmEditAnimal &ADialog) {
        auto *number = Child<QLineEdit>(&ADialog, QStringLiteral("edtNumber"));
        ASSERT_NE(number, nullptr);
        Focus(number);
        SelectAllAndType(QStringLiteral("123456789"));
        EXPECT_EQ(ShownNote(ADialog), QStringLiteral("Value too high"));
        ClickSaveAndWait(ADialog);
        EXPECT_TRUE(AnimalPosts().isEmpty());
        EXPECT_EQ(Focused(), number);
        Press(Qt::Key_Backspace);
        const QString shown = number->text();
        ClickSaveAndWait(ADialog);
        ASSERT_EQ(AnimalPosts().size(), 1);
        EXPECT_EQ(Posted(QStringLiteral("Number")).toInteger(), shown.toLongLong());
        for (const QString &box : Boxes())
            EXPECT_TRUE(box.startsWith(QLatin1String("Animal data saved"))) << "a box while typing: " << box.toStdString();
    });

    // A pasted number too long for the field is refused whole, not cut to another number.
    RunOnAnimal(1, [&](TfrmEditAnimal &ADialog) {
        auto *number = Child<QLineEdit>(&ADialog, QStringLiteral("edtNumber"));
        ASSERT_NE(number, nullptr);
        Focus(number);
        const QString before = number->text();
        QApplication::clipboard()->setText(QStringLiteral("123456789"));
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(number->text(), before);
        EXPECT_EQ(ShownNote(ADialog), QStringLiteral("Value too high"));
    });
}

// The lactation grid: "01-12-2026" typed into a calving date that held another date, then
// Save at once, posts the first of December; a day that does not exist holds the save back
// (the stored date is not saved in its place) until it is put right.
TEST_F(EditorInputJourneyTest, LactationDateIsSavedAsTyped)
{
    const auto calvingCell = [](TfrmEditAnimal &ADialog, int ARow) {
        auto *grid = ADialog.findChild<TtvnGridView *>(QStringLiteral("grdtvLactations"));
        TdsLactations *source = ADialog.LactationSource();
        return std::make_pair(grid, grid->MapFromSource(source->index(ARow, source->ColumnOfItemCode(TdsLactations::icCalvingDate))));
    };
    const auto calvingDates = [this] {
        QList<QJsonValue> found;
        if (!AnimalPosts().isEmpty())
            CollectMember(BodyOf(AnimalPosts().last()), QStringLiteral("CalvingDate"), found);
        QStringList dates;
        for (const QJsonValue &value : found)
            dates << value.toString().left(10);
        return dates;
    };
    QStringList before;
    RunOnAnimal(3, [&](TfrmEditAnimal &ADialog) {
        auto [grid, cell] = calvingCell(ADialog, 0);
        ASSERT_TRUE(cell.isValid());
        ASSERT_FALSE(cell.data(Qt::DisplayRole).toString().isEmpty()) << "the first lactation has no calving date";
        ClickCell(grid, cell);
        Type(QStringLiteral("01-12-2026"));
        ClickSaveAndWait(ADialog);
        EXPECT_FALSE(Notes().contains(QStringLiteral("Invalid date"))) << Notes().join(QLatin1Char('|')).toStdString();
    });
    ASSERT_EQ(AnimalPosts().size(), 1);
    EXPECT_TRUE(calvingDates().contains(QStringLiteral("2026-12-01"))) << calvingDates().join(QLatin1Char(' ')).toStdString();
    before = calvingDates();

    RunOnAnimal(3, [&](TfrmEditAnimal &ADialog) {
        auto [grid, cell] = calvingCell(ADialog, 0);
        ASSERT_TRUE(cell.isValid());
        ClickCell(grid, cell);
        Type(QStringLiteral("31-02-2026"));
        ClickSaveAndWait(ADialog);
        // Said beside the cell, and nothing saved with another date.
        EXPECT_TRUE(AnimalPosts().isEmpty());
        EXPECT_EQ(ShownNote(ADialog), QStringLiteral("Invalid date"));
        EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(QLatin1Char('|')).toStdString();
        // Put right, the save goes on with the date typed.
        auto *editor = qobject_cast<TcxtvnDateEdit *>(Focused());
        ASSERT_NE(editor, nullptr);
        SelectAllAndType(QStringLiteral("28-02-2026"));
        ClickSaveAndWait(ADialog);
    });
    ASSERT_EQ(AnimalPosts().size(), 1);
    EXPECT_TRUE(calvingDates().contains(QStringLiteral("2026-02-28"))) << calvingDates().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(calvingDates().contains(QStringLiteral("2026-12-01"))) << calvingDates().join(QLatin1Char(' ')).toStdString();
}

} // namespace
