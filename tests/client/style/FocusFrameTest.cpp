// Whoever works by keyboard sees where the focus is: reached with Tab, each kind of control
// the screens use differs from its unfocused self by a frame of at least 3:1 contrast, on the
// application's look and on each layout look-and-feel the program offers.

#include "dClient.LookAndFeel.Data.h"
#include "tvnFocusFrameStyle.h"
#include "tvnGridView.h"
#include "uClient.Style.PLQ.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Relative luminance from 0 for black to 1 for white: each sRGB channel is made linear first, then
// weighted by how bright the eye sees it. The three weights add up to 1.
double Luminance(const QColor &AColor)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(AColor.redF()) + 0.7152 * channel(AColor.greenF()) + 0.0722 * channel(AColor.blueF());
}

// The order of the arguments does not matter, because the lighter colour is always divided by the
// darker. The added 0.05 keeps black from causing a division by zero and sets the range: equal
// colours give 1, white on black gives 1.05 / 0.05 = 21.
double Contrast(const QColor &A, const QColor &B)
{
    const double a = Luminance(A) + 0.05;
    const double b = Luminance(B) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

// Pixels of the control that change by at least 3:1 when it takes the focus.
int ChangedPixels(const QImage &ABefore, const QImage &AAfter)
{
    int changed = 0;
    // The bounds come from the first picture only, so both must have the same size.
    for (int y = 0; y < ABefore.height(); ++y)
        for (int x = 0; x < ABefore.width(); ++x)
            if (Contrast(ABefore.pixelColor(x, y), AAfter.pixelColor(x, y)) >= 3.0)
                ++changed;
    return changed;
}

// One row of the table below. Make builds a new control as a child of the widget it is given, so
// that parent owns and deletes it.
struct TControl
{
    const char *Name;
    std::function<QWidget *(QWidget *)> Make;
};

// Builds a small grid of three rows and two columns whose middle row is current but not selected.
// The model is a child of the grid and the items belong to the model, so all of it goes when the
// grid does.
QWidget *MakeGrid(QWidget *AParent)
{
    auto *grid = new TtvnGridView(AParent);
    auto *model = new QStandardItemModel(3, 2, grid);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column) {
            auto *item = new QStandardItem(QStringLiteral("Anna %1").arg(row));
            item->setEditable(false);
            model->setItem(row, column, item);
        }
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setCurrentIndex(model->index(1, 0));
    // Drops the selection but keeps the current index, so a selection colour cannot stand in for
    // the focus frame.
    grid->clearSelection();   // the focused row alone, as after a reload
    grid->setFixedSize(220, 110);
    return grid;
}

const TControl Controls[] = {
    {"button", [](QWidget *AParent) { return new QPushButton(QStringLiteral("Edit"), AParent); }},
    {"check box", [](QWidget *AParent) { return new QCheckBox(QStringLiteral("Alternating"), AParent); }},
    {"radio button", [](QWidget *AParent) { return new QRadioButton(QStringLiteral("A"), AParent); }},
    {"line edit", [](QWidget *AParent) { return new QLineEdit(QStringLiteral("Linde"), AParent); }},
    {"combo box",
     [](QWidget *AParent) {
         auto *combo = new QComboBox(AParent);
         combo->addItems({QStringLiteral("Morning"), QStringLiteral("Evening")});
         return combo;
     }},
    {"grid", MakeGrid},
};

class FocusFrameTest : public ::testing::Test
{
protected:
    // The looks as the program sets them up at start.
    void SetUp() override
    {
        // Kept as a name and not as a pointer, because the application owns its style and may
        // delete it once another one is set.
        FFormerStyle = QApplication::style()->name();
        InstallFocusFrameStyle();
        RegisterKRDStylePainter();
    }
    void TearDown() override
    {
        UnregisterKRDStylePainter();
        // Creates the former style anew from its name, so that later tests in the same program do
        // not run with this look.
        QApplication::setStyle(FFormerStyle);
    }
    QString FFormerStyle;
};

} // namespace

// Takes two pictures of each control under each look, one before and one after Tab moves the focus
// to it, and counts the pixels that differ clearly. A fresh window per pair keeps one look from
// leaking into the next.
TEST_F(FocusFrameTest, EveryControlShowsItsFocusInEveryLook)
{
    TdmlookAndFeelDataPLQ data(nullptr);
    // The null entry stands for no layout look at all: Apply is skipped for it and the name falls
    // back to "the plain look".
    std::vector<TdxLayoutSkinLookAndFeel *> looks{nullptr};   // the plain look first
    for (TdxLayoutSkinLookAndFeel *look : data.LayoutLookAndFeelList())
        looks.push_back(look);
    for (TdxLayoutSkinLookAndFeel *look : looks) {
        for (const TControl &control : Controls) {
            const QString name = QStringLiteral("%1 on %2").arg(QLatin1String(control.Name),
                                                                 look ? look->objectName() : QStringLiteral("the plain look"));
            SCOPED_TRACE(name.toStdString());
            QWidget window;
            auto *layout = new QHBoxLayout(&window);
            // Tab follows the order in which the children are created, so this edit must come
            // before the subject for one Tab to lead from here to there.
            auto *before = new QLineEdit(&window);
            layout->addWidget(before);
            QWidget *subject = control.Make(&window);
            layout->addWidget(subject);
            layout->addWidget(new QLineEdit(&window));
            if (look)
                look->Apply(&window);
            window.show();
            window.activateWindow();
            // Widgets get the keyboard focus only in an active window; without this wait the check
            // of hasFocus() below could fail for no fault of the control.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            // Parks the focus away from the subject, so that the first picture shows it unfocused.
            // Pending events are handled before the grab so that the picture is up to date.
            before->setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();
            const QImage unfocused = subject->grab().toImage();
            QTest::keyClick(before, Qt::Key_Tab);
            QApplication::processEvents();
            // Without the focus, the two pictures would both show the unfocused control and the
            // count would mean nothing.
            ASSERT_TRUE(subject->hasFocus());
            const QImage focused = subject->grab().toImage();
            // At least a one-pixel frame along half the control's outline.
            const int need = unfocused.width() + unfocused.height();
            // For the grid of 220 by 110, at one image pixel per unit, 330 changed pixels are
            // needed; its full one-pixel outline has 656.
            const int changed = ChangedPixels(unfocused, focused);
            EXPECT_GE(changed, need) << changed << " pixels changed";
            // Saves the pairs for viewing only when the variable is set. Control and look are both
            // in the file name, so no pair overwrites another.
            if (qEnvironmentVariableIsSet("KRD_SCREENSHOT_DIR")) {
                unfocused.save(QStringLiteral("%1/focus-%2-off.png").arg(qEnvironmentVariable("KRD_SCREENSHOT_DIR"), name));
                focused.save(QStringLiteral("%1/focus-%2-on.png").arg(qEnvironmentVariable("KRD_SCREENSHOT_DIR"), name));
            }
        }
    }
}
