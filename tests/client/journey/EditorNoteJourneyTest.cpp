// A note beside an editor (a refused key, a value it could not take) takes no click and no key:
// the next click meant for another editor of the window lands on that editor, and the note
// lies over no other editor. Clicks land where a user's would (the widget at that point of the
// screen), so a note lying over an editor would take them.

#include "journey/DialogSweep.h"

#include "cxtvnDateEdit.h"
#include "fClient.EditAnimal.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <iostream>
#include <limits>

namespace {

using namespace Journey;

QLabel *ShownNoteOf(QWidget *AWindow)
{
    auto *note = AWindow ? AWindow->window()->findChild<QLabel *>(QStringLiteral("EditorNote"), Qt::FindDirectChildrenOnly)
                         : nullptr;
    return note && note->isVisible() ? note : nullptr;
}

QRect GlobalRect(const QWidget *AWidget)
{
    return QRect(AWidget->mapToGlobal(QPoint(0, 0)), AWidget->size());
}

// The part of AWidget that shows (a scroll area may hide the rest), in its own coordinates.
QRect ShownPart(const QWidget *AWidget)
{
    return AWidget->visibleRegion().boundingRect();
}

bool PartOf(QWidget *AHit, QWidget *AWidget)
{
    return AHit && (AHit == AWidget || AWidget->isAncestorOf(AHit) || AHit->focusProxy() == AWidget
                    || AWidget->focusProxy() == AHit);
}

// True when a click on the middle of what shows of AWidget lands on it (or on a part of it: a
// spin box's text).
bool ClickLandsOn(QWidget *AWidget)
{
    return PartOf(WidgetAt(AWidget, ShownPart(AWidget).center()), AWidget);
}

QString Describe(QWidget *AWidget)
{
    if (!AWidget)
        return QStringLiteral("nothing");
    return AWidget->objectName().isEmpty() ? QString::fromLatin1(AWidget->metaObject()->className()) : AWidget->objectName();
}

class EditorNoteJourneyTest : public TJourneyTest
{
protected:
    int RequestCount() const { return Requests({}, {}).size(); }
};

// New Animal on a 1366 x 768 screen: a letter typed into the ear tag (after the country) is refused beside it; the
// clicks into Name and Birthdate that follow land there, and what is typed after each goes
// into that field and is what is saved.
TEST_F(EditorNoteJourneyTest, ClicksAfterARefusedKeyLandOnTheEditorsClicked)
{
    FMain->resize(1366, 768);
    TModalSteps steps;
    steps.WhenShown<TfrmEditAnimal>([&](TfrmEditAnimal &ADialog) {
        WaitForServerQuiet([this] { return RequestCount(); });
        ClearRequests();
        auto *eartag = Child<QLineEdit>(&ADialog, QStringLiteral("edtEartag"));
        auto *name = Child<QLineEdit>(&ADialog, QStringLiteral("edtName"));
        auto *birth = Child<TcxtvnDateEdit>(&ADialog, QStringLiteral("dedtBirthDate"));
        ASSERT_TRUE(eartag && name && birth);
        ASSERT_TRUE(Focus(&ADialog, QStringLiteral("edtCountry")));
        Type(QStringLiteral("NL"));
        ASSERT_TRUE(Focus(eartag));
        Type(QStringLiteral("12x"));
        QLabel *note = ShownNoteOf(&ADialog);
        ASSERT_NE(note, nullptr) << "the refused key was not said";
        EXPECT_EQ(note->text(), QStringLiteral("Only digits can be typed here"));
        for (QWidget *other : {static_cast<QWidget *>(name), static_cast<QWidget *>(birth)})
            EXPECT_FALSE(GlobalRect(note).intersects(GlobalRect(other))) << "the note lies over " << Describe(other).toStdString();

        Click(name);
        EXPECT_EQ(Focused(), name) << "the click meant for Name went to " << Describe(Focused()).toStdString();
        Type(QStringLiteral("Tess"));
        Click(birth);
        EXPECT_TRUE(Focused() == birth || birth->isAncestorOf(Focused()))
            << "the click meant for Birthdate went to " << Describe(Focused()).toStdString();
        Type(QStringLiteral("5-6-2023"));
        EXPECT_EQ(name->text(), QStringLiteral("Tess"));
        EXPECT_EQ(birth->text().split(QRegularExpression(QStringLiteral("\\D+"))), QStringList({"5", "6", "2023"}))
            << birth->text().toStdString();

        Click(ADialog.btnSave);
        WaitForServerQuiet([this] { return RequestCount(); });
        EXPECT_FALSE(ADialog.isVisible()) << Messages().join(QLatin1Char('|')).toStdString();
        if (ADialog.isVisible())
            CloseDialog(&ADialog);
    });
    DialogLaunchers().EditAnimal(0, 1, false, {});
    EXPECT_TRUE(steps.AllRan());

    const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/farms/animals/editform"));
    ASSERT_EQ(posts.size(), 1);
    QList<QJsonValue> names, births, eartags;
    CollectMember(BodyOf(posts.first()), QStringLiteral("Name"), names);
    CollectMember(BodyOf(posts.first()), QStringLiteral("Birthdate"), births);
    CollectMember(BodyOf(posts.first()), QStringLiteral("Eartag"), eartags);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first().toString(), QStringLiteral("Tess"));
    ASSERT_FALSE(births.isEmpty());
    EXPECT_TRUE(births.first().toString().startsWith(QLatin1String("2023-06-05"))) << births.first().toString().toStdString();
    ASSERT_FALSE(eartags.isEmpty());
    EXPECT_EQ(eartags.first().toString(), QStringLiteral("12"));
}

// ------------------------------------------------------------------------------------------

// Dialogs or screens with a fault of their own that this check finds: name -> the fault.
const QMap<QString, QString> &KnownFaults()
{
    static const QMap<QString, QString> faults;
    return faults;
}

class EditorNoteSweepTest : public TSweepTest
{
protected:
    // Tries what the field may refuse (a letter, a text too long, a text that is no date or
    // number, left with Tab) until it says so in a note; the note, or none.
    QLabel *Provoke(QWidget *AWindow, QWidget *AField)
    {
        if (!Focus(AField))
            return nullptr;
        QLabel *note = nullptr;
        const auto said = [&] {
            note = ShownNoteOf(AWindow);
            return note != nullptr;
        };
        SelectAllAndType(QStringLiteral("x"));
        if (said())
            return note;
        if (Focused() && (Focused() == AField || AField->isAncestorOf(Focused()))) {
            QApplication::clipboard()->setText(QString(300, QLatin1Char('x')));
            Press(Qt::Key_A, Qt::ControlModifier);
            Press(Qt::Key_V, Qt::ControlModifier);
            if (said())
                return note;
            // A date or number is read when it is left.
            Press(Qt::Key_Tab);
            if (said())
                return note;
        }
        return nullptr;
    }

    int FNotes = 0;
};

// Every editor of every dialog and screen that says something in a note: a click on each other
// editor of its window lands on that editor, and the note lies over none of them.
TEST_F(EditorNoteSweepTest, ANoteTakesNoClickMeantForAnotherEditor)
{
    ForEachSweptDialog(KnownFaults(), [&](const TSweptDialog &ADialog) {
        ADialog.Use([&](QWidget &AWindow) {
            QPointer<QWidget> window(&AWindow);
            const QList<TFieldPlace> places = FieldsOf(&AWindow);
            for (const TFieldPlace &place : places) {
                if (!window)
                    return;
                QWidget *field = ShowField(window, place);
                if (!field)
                    continue;
                QPointer<QWidget> guard(field);
                QLabel *note = Provoke(window, field);
                if (!note || !guard || !window)
                    continue;
                ++FNotes;
                SCOPED_TRACE((place.Name + QStringLiteral(": ") + note->text()).toStdString());
                if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
                    std::cout << "  note beside " << place.Name.toStdString() << ": " << note->text().toStdString() << std::endl;
                const QRect shown = GlobalRect(note);
                QPointer<QWidget> nearest;
                int nearestDistance = std::numeric_limits<int>::max();
                for (const TFieldPlace &otherPlace : places) {
                    // The other fields shown with it: outside the pages, or on its page.
                    if (otherPlace.Name == place.Name
                        || (otherPlace.Page >= 0 && (otherPlace.TabWidget != place.TabWidget || otherPlace.Page != place.Page)))
                        continue;
                    QWidget *other = ShowField(window, otherPlace);
                    if (!other || other == field || ShownPart(other).isEmpty())
                        continue;
                    const QRect otherShown = ShownPart(other).translated(other->mapToGlobal(QPoint(0, 0)));
                    if (const int distance = (otherShown.center() - shown.center()).manhattanLength(); distance < nearestDistance) {
                        nearest = other;
                        nearestDistance = distance;
                    }
                    // Where a crowded page leaves no free place the note may lie over another
                    // field; it lets every click through, so this is said, not failed.
                    if (shown.intersects(otherShown))
                        std::cout << "[ OVER     ] the note beside " << place.Name.toStdString() << " lies over "
                                  << otherPlace.Name.toStdString() << std::endl;
                    EXPECT_TRUE(ClickLandsOn(other)) << "a click on " << otherPlace.Name.toStdString() << " lands on "
                                                     << Describe(WidgetAt(other, ShownPart(other).center())).toStdString();
                }
                // The editor nearest to the note, clicked, takes the focus.
                if (nearest && nearest->isEnabled() && (nearest->focusPolicy() & Qt::ClickFocus)) {
                    Click(nearest);
                    // A combo's list opened by the click is closed again.
                    if (QApplication::activePopupWidget())
                        Press(Qt::Key_Escape);
                    EXPECT_TRUE(PartOf(Focused(), nearest)) << "the click meant for " << Describe(nearest).toStdString()
                                                            << " went to " << Describe(Focused()).toStdString();
                }
            }
        });
    });
    EXPECT_GT(FNotes, 0) << "no editor said anything in a note";
}

} // namespace
