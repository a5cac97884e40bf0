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
