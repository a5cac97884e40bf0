// The buttons the program colours itself (the product's dark-red buttons) read, enabled or
// disabled: on every page of every dialog and screen of the registries, the text of such a
// button keeps a contrast of at least 4.5:1 against the button's own face. Buttons in the
// platform's look are the platform's business and are left out.

#include "journey/DialogSweep.h"

#include "tvnMenuUtils.h"

#include <QHash>
#include <QPushButton>

#include <iostream>

namespace {

using namespace Journey;

bool ColouredByTheProgram(const QWidget *AWidget)
{
    for (const QWidget *w = AWidget; w; w = w->parentWidget())
        if (!w->styleSheet().isEmpty())
            return true;
    return false;
}

// The face is the button's most frequent colour; its text is the colour that stands out most
// from the face (the core of a glyph is drawn in the full text colour).
double TextContrast(QPushButton *AButton)
{
    const QImage image = AButton->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb face = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            face = it.key();
        }
    // The text sits inside the button's middle; the frame is left out.
    const QRect inner = image.rect().adjusted(4, 3, -4, -3);
    double best = 1.0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            best = std::max(best, ContrastRatio(QColor(image.pixel(x, y)), QColor(face)));
    return best;
}

} // namespace

class ButtonContrastSweepTest : public TSweepTest
{
};

TEST_F(ButtonContrastSweepTest, TheProgramsOwnButtonsReadEnabledAndDisabled)
{
    QStringList faults;
    int disabledSeen = 0;
    ForEachSweptDialog({}, [&](const TSweptDialog &ADialog) {
        const bool opened = ADialog.Use([&](QWidget &AWindow) {
            ForEachPage(&AWindow, [&](const QString &ATabs, int APage) {
                for (QPushButton *button : AWindow.findChildren<QPushButton *>()) {
                    if (!button->isVisible() || button->text().isEmpty() || !ColouredByTheProgram(button))
                        continue;
                    if (!button->isEnabled())
                        ++disabledSeen;
                    const double contrast = TextContrast(button);
                    if (contrast < 4.5)
                        faults << QStringLiteral("%1 %2:%3 %4 \"%5\" (%6): %7:1")
                                      .arg(ADialog.Name, ATabs)
                                      .arg(APage)
                                      .arg(button->objectName(), button->text(),
                                           button->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                                      .arg(contrast, 0, 'f', 2);
                }
            });
        });
        EXPECT_TRUE(opened) << ADialog.Name.toStdString();
    });
    faults.removeDuplicates();
    for (const QString &fault : std::as_const(faults))
        std::cout << "FAULT: " << fault.toStdString() << std::endl;
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " buttons do not read";
    // The sweep meets disabled product buttons (the farm screen's, planning's): it checks them.
    EXPECT_GT(disabledSeen, 0);
}
