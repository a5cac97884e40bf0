// A note beside an editor (a refused key, a value it could not take) takes no click and no key:
// the next click meant for another editor of the window lands on that editor, and the note
// lies over no other editor. Clicks land where a user's would (the widget at that point of the
// screen), so a note lying over an editor would take them.

#include "journey/DialogSweep.h"

#include "cxtvnDateEdit.h"
#include "fClient.EditAnimal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>

#include <algorithm>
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

// What of AWidget a note keeps off, on the screen: a grid's cells, any other editor whole; of a
// scrolled page only the editors on it.
QRect CoveredPart(QWidget *AWidget)
{
    if (qobject_cast<QScrollArea *>(AWidget))
        return {};
    QWidget *part = AWidget;
    if (auto *view = qobject_cast<QAbstractItemView *>(AWidget))
        part = view->viewport();
    return ShownPart(part).translated(part->mapToGlobal(QPoint(0, 0)));
}

// The field the keys go to after AField with Tab.
QWidget *NextField(QWidget *AField)
{
    for (QWidget *w = AField->nextInFocusChain(); w && w != AField; w = w->nextInFocusChain()) {
        if (w->window() != AField->window() || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)
            || w->focusProxy() || AField->isAncestorOf(w) || qobject_cast<QTabBar *>(w))
            continue;
        if (qobject_cast<QAbstractButton *>(w) && !qobject_cast<QCheckBox *>(w) && !qobject_cast<QRadioButton *>(w))
            continue;
        return w;
    }
    return nullptr;
}

// A place of ASize on AScreen that lies over none of ATaken, tried every two pixels; null when
// there is none.
QRect FreePlace(const QSize &ASize, const QRect &AScreen, const QList<QRect> &ATaken)
{
    for (int top = AScreen.top(); top + ASize.height() <= AScreen.bottom() + 1; top += 2)
        for (int left = AScreen.left(); left + ASize.width() <= AScreen.right() + 1; left += 2) {
            const QRect place(QPoint(left, top), ASize);
            if (std::none_of(ATaken.cbegin(), ATaken.cend(), [&](const QRect &T) { return T.intersects(place); }))
                return place;
        }
    return {};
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
        // Only a note said now counts: one said before for another field may still show.
        const qsizetype before = FPresenter->Records.size();
        const auto said = [&] {
            const auto &records = FPresenter->Records;
            const bool now = std::any_of(records.cbegin() + std::min(before, records.size()), records.cend(),
                                         [](const auto &R) { return R.Kind == TRecordingMessagePresenter::rkNote; });
            note = now ? ShownNoteOf(AWindow) : nullptr;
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
// editor of its window lands on that editor, and the note lies over none of them (a grid: its
// cells) unless the screen has no free place of its size, and then not over the next field; a
// note said on a page or in a window left since lies over none of the fields shown now.
TEST_F(EditorNoteSweepTest, ANoteTakesNoClickMeantForAnotherEditor)
{
    ForEachSweptDialog(KnownFaults(), [&](const TSweptDialog &ADialog) {
        ADialog.Use([&](QWidget &AWindow) {
            QPointer<QWidget> window(&AWindow);
            const QList<TFieldPlace> places = FieldsOf(&AWindow);
            // The page of the field the note shown last was said beside ("-1": outside the
            // pages, shown with each of them; none: said in a window closed since).
            QString notePage;
            const auto pageOf = [](const TFieldPlace &APlace) {
                return APlace.Page < 0 ? QStringLiteral("-1") : APlace.TabWidget + QLatin1Char('#') + QString::number(APlace.Page);
            };
            for (const TFieldPlace &place : places) {
                if (!window)
                    return;
                QWidget *field = ShowField(window, place);
                if (!field)
                    continue;
                // A note said beside a field no longer shown (another page, a closed window)
                // lies over none of the fields shown now.
                if (QLabel *former = ShownNoteOf(window); former && notePage != QStringLiteral("-1") && notePage != pageOf(place)) {
                    QStringList covered;
                    for (const TFieldPlace &otherPlace : places)
                        if (otherPlace.Page < 0 || pageOf(otherPlace) == pageOf(place))
                            if (QWidget *other = ShowField(window, otherPlace); other && !ShownPart(other).isEmpty()
                                                                                 && GlobalRect(former).intersects(CoveredPart(other)))
                                covered << otherPlace.Name;
                    EXPECT_TRUE(covered.isEmpty()) << "the note \"" << former->text().toStdString() << "\" said "
                                                   << (notePage.isEmpty() ? std::string("in a window closed since")
                                                                          : "on page " + notePage.toStdString())
                                                   << " lies over " << covered.join(QStringLiteral(", ")).toStdString();
                    field = ShowField(window, place);
                    if (!field)
                        continue;
                }
                QPointer<QWidget> guard(field);
                QLabel *note = Provoke(window, field);
                if (!note || !guard || !window)
                    continue;
                notePage = pageOf(place);
                ++FNotes;
                SCOPED_TRACE((place.Name + QStringLiteral(": ") + note->text()).toStdString());
                if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
                    std::cout << "  note beside " << place.Name.toStdString() << ": " << note->text().toStdString() << std::endl;
                const QRect shown = GlobalRect(note);
                // What the note keeps off: the other fields shown with it, the field (a grid's
                // cell being edited) and the field the keys are in now.
                QList<QRect> taken;
                QStringList covered;
                if (auto *view = qobject_cast<QAbstractItemView *>(field))
                    taken << view->visualRect(view->currentIndex()).translated(view->viewport()->mapToGlobal(QPoint(0, 0)));
                else
                    taken << GlobalRect(field);
                if (QWidget *focused = Focused(); focused && focused->window() == window->window())
                    taken << GlobalRect(focused);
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
                    taken << CoveredPart(other);
                    if (shown.intersects(CoveredPart(other)))
                        covered << otherPlace.Name;
                    EXPECT_TRUE(ClickLandsOn(other)) << "a click on " << otherPlace.Name.toStdString() << " lands on "
                                                     << Describe(WidgetAt(other, ShownPart(other).center())).toStdString();
                }
                // Over another field only where the screen has no place of its size free, and
                // then not over the field the keys go to next.
                if (!covered.isEmpty()) {
                    const QScreen *screen = note->screen() ? note->screen() : QGuiApplication::primaryScreen();
                    const QRect free = FreePlace(shown.size(), screen->availableGeometry(), taken);
                    EXPECT_TRUE(free.isNull()) << "the note lies over " << covered.join(QStringLiteral(", ")).toStdString()
                                               << " while " << free.x() << "," << free.y() << " is free";
                    if (QWidget *next = NextField(field))
                        EXPECT_FALSE(shown.intersects(CoveredPart(next))) << "the note lies over the next field " << Describe(next).toStdString();
                }
                // The screen around the window as the user sees it, note and all.
                if (const QString dir = qEnvironmentVariable("KRD_SCREENSHOT_DIR"); !dir.isEmpty()) {
                    QDir().mkpath(dir);
                    QWidget *top = window->window();
                    const QRect area = GlobalRect(top).united(shown).adjusted(-20, -20, 20, 20);
                    const qreal ratio = top->devicePixelRatioF();
                    QPixmap shot(area.size() * ratio);
                    shot.setDevicePixelRatio(ratio);
                    shot.fill(Qt::black);
                    {
                        QPainter painter(&shot);
                        painter.drawPixmap(GlobalRect(top).topLeft() - area.topLeft(), top->grab());
                        painter.drawPixmap(shown.topLeft() - area.topLeft(), note->grab());
                    }
                    QString name = ADialog.Name + QLatin1Char('-') + place.Name;
                    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
                    shot.save(QDir(dir).filePath(QStringLiteral("note-%1.png").arg(name)));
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
            // What was typed to draw the notes is dropped when the window closes.
            FPresenter->Answers.push_back(mrOk);
        });
        FPresenter->Answers.clear();
    });
    EXPECT_GT(FNotes, 0) << "no editor said anything in a note";
}

} // namespace
