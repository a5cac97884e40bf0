// The note beside an editor: shown whole inside its window, beside the editor and never over it,
// wherever the editor sits (also at the window's right and bottom edges).

#include "uMessagePresenter.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QRect GlobalRect(const QWidget *AWidget)
{
    return QRect(AWidget->mapToGlobal(QPoint(0, 0)), AWidget->size());
}

// The window with the note drawn over it, as the user sees them (KRD_SCREENSHOT_DIR).
void Screenshot(QWidget *AWindow, QLabel *ANote, const QString &AName)
{
    const QString dir = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QPixmap shot = AWindow->grab();
    {
        QPainter painter(&shot);
        painter.drawPixmap(ANote->mapToGlobal(QPoint(0, 0)) - AWindow->mapToGlobal(QPoint(0, 0)), ANote->grab());
    }
    shot.save(QDir(dir).filePath(QStringLiteral("note-%1.png").arg(AName)));
}

} // namespace

TEST(EditorNote, LiesWholeInsideItsWindowBesideTheEditorWhereverTheEditorSits)
{
    QDialog window;
    auto *grid = new QGridLayout(&window);
    const QStringList names{QStringLiteral("topLeft"), QStringLiteral("topRight"), QStringLiteral("bottomLeft"),
                            QStringLiteral("bottomRight")};
    QList<QLineEdit *> edits;
    for (int i = 0; i < names.size(); ++i) {
        auto *edit = new QLineEdit(&window);
        edit->setObjectName(names[i]);
        grid->addWidget(edit, i / 2 * 4, i % 2 * 2);
        edits << edit;
    }
    // Directly below the top left one, as the next field of a form.
    auto *next = new QLineEdit(&window);
    grid->addWidget(next, 1, 0);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    window.resize(window.fontMetrics().averageCharWidth() * 70, window.fontMetrics().height() * 12);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QStringList texts{QStringLiteral("Value too high"),
                            QStringLiteral("'31-02-2026' is not a valid date: the month has no such day. Type the "
                                           "date again in the order day, month, year.")};
    for (QLineEdit *edit : edits) {
        for (int t = 0; t < texts.size(); ++t) {
            SCOPED_TRACE((edit->objectName() + QLatin1Char(' ') + texts[t].left(12)).toStdString());
            edit->setFocus();
            ShowNote(edit, texts[t]);
            auto *note = window.findChild<QLabel *>(QStringLiteral("EditorNote"));
            ASSERT_TRUE(note);
            ASSERT_TRUE(note->isVisible());
            QTest::qWait(20);
            const QRect shown = GlobalRect(note);
            const QRect inside = GlobalRect(&window);
            EXPECT_TRUE(inside.contains(shown)) << "note " << shown.x() << "," << shown.y() << " " << shown.width()
                                                << "x" << shown.height() << " in window " << inside.x() << ","
                                                << inside.y() << " " << inside.width() << "x" << inside.height();
            EXPECT_FALSE(shown.intersects(GlobalRect(edit))) << "the note covers the editor typed into";
            // Its text whole: on one line as wide as it is, or wrapped to the note's width.
            const QRect room = note->contentsRect().marginsRemoved(QMargins(note->margin(), note->margin(),
                                                                            note->margin(), note->margin()));
            const QFontMetrics metrics = note->fontMetrics();
            if (note->wordWrap())
                EXPECT_GE(room.height(), metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap,
                                                              note->text()).height());
            else
                EXPECT_GE(room.width(), metrics.horizontalAdvance(note->text()));
            EXPECT_GE(room.height(), metrics.height());
            // The keys typed next still reach the editor.
            EXPECT_EQ(QApplication::focusWidget(), edit);
            Screenshot(&window, note, edit->objectName() + QString::number(t));
        }
    }

    // A date is read when the user leaves it: the note then says so beside it, and not over the
    // field the keys go to next (below it).
    next->setFocus();
    ShowNote(edits.first(), texts.first());
    auto *note = window.findChild<QLabel *>(QStringLiteral("EditorNote"));
    ASSERT_TRUE(note && note->isVisible());
    const QRect shown = GlobalRect(note);
    EXPECT_TRUE(GlobalRect(&window).contains(shown));
    EXPECT_FALSE(shown.intersects(GlobalRect(edits.first())));
    EXPECT_FALSE(shown.intersects(GlobalRect(next))) << "the note covers the field typed into next";
    EXPECT_EQ(QApplication::focusWidget(), next);
    Screenshot(&window, note, QStringLiteral("next"));
}

namespace {

// The screen as the user sees it around AArea, note and all (KRD_SCREENSHOT_DIR).
void ScreenShot(const QRect &AArea, const QString &AName)
{
    const QString dir = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = AArea & screen->geometry();
    screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QDir(dir).filePath(QStringLiteral("note-%1.png").arg(AName)));
}

} // namespace

// Where the editors leave no room in the window the note stands beyond its edge on the screen,
// or in a gap too narrow for one line, wrapped; only where the screen has no place free does it
// lie over other editors, and then never over the one typed into nor the next one.
TEST(EditorNote, KeepsOffEveryOtherEditorWherePlaceIsAndOffTheNextOneWhereNone)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString shortText = QStringLiteral("Only digits can be typed here");
    const QString longText = QStringLiteral("'31-02-2026' is not a valid date: the month has no such day. Type the "
                                            "date again in the order day, month, year.");
    struct TCase
    {
        QString Name;
        QString Text;
        bool FillsScreen;   // else a small window amid the screen
        bool NarrowGap;     // a column without editors at the window's right
        bool PlaceFree;
    };
    const QList<TCase> cases{{QStringLiteral("beyond"), shortText, false, false, true},
                             {QStringLiteral("gap"), longText, true, true, true},
                             {QStringLiteral("none"), shortText, true, false, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        QDialog window(nullptr, Qt::FramelessWindowHint);
        auto *grid = new QGridLayout(&window);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        QList<QLineEdit *> edits;
        for (int i = 0; i < 16; ++i) {
            auto *edit = new QLineEdit(&window);
            edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            grid->addWidget(edit, i / 4, i % 4);
            edits << edit;
        }
        const int gap = window.fontMetrics().averageCharWidth() * 22;
        if (c.NarrowGap)
            grid->setColumnMinimumWidth(4, gap);
        window.setGeometry(c.FillsScreen ? screen : QRect(screen.center() - QPoint(200, 100), QSize(400, 200)));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QLineEdit *control = edits[5];
        QLineEdit *next = edits[6];
        control->setFocus();
        ShowNote(control, c.Text);
        auto *note = window.findChild<QLabel *>(QStringLiteral("EditorNote"));
        ASSERT_TRUE(note && note->isVisible());
        QTest::qWait(20);
        const QRect shown = GlobalRect(note);
        EXPECT_TRUE(screen.contains(shown));
        EXPECT_FALSE(shown.intersects(GlobalRect(control))) << "the note covers the editor typed into";
        EXPECT_FALSE(shown.intersects(GlobalRect(next))) << "the note covers the next editor";
        QStringList covered;
        for (QLineEdit *edit : std::as_const(edits))
            if (shown.intersects(GlobalRect(edit)))
                covered << QString::number(edits.indexOf(edit));
        if (c.PlaceFree)
            EXPECT_TRUE(covered.isEmpty()) << "the note covers editors " << covered.join(QLatin1Char(',')).toStdString();
        else
            EXPECT_FALSE(covered.isEmpty()) << "a place was free after all: the case tests nothing";
        // Its text whole.
        const QRect room = note->contentsRect().marginsRemoved(QMargins(note->margin(), note->margin(), note->margin(), note->margin()));
        const QFontMetrics metrics = note->fontMetrics();
        if (note->wordWrap())
            EXPECT_GE(room.height(), metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, note->text()).height());
        else
            EXPECT_GE(room.width(), metrics.horizontalAdvance(note->text()));
        EXPECT_EQ(QApplication::focusWidget(), control);
        ScreenShot(GlobalRect(&window).united(shown).adjusted(-20, -20, 20, 20), QStringLiteral("placed-") + c.Name);
    }
}
