/*
 * Tests the copying of the system font into a QFont, the marking of a widget tree with a property,
 * and the loading of the system's locale settings. The font tests start from a font unlike the
 * system's, so a part that was wrongly copied or wrongly kept shows up. Command-line parameters
 * are mostly passed in explicitly, which keeps the real command line out of the result. The locale
 * test changes the process-wide default QLocale and has to put it back.
 */
#include "uFormatSettings.h"
#include "uGeneral.Win.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// DemiBold is chosen with care: AssignSystemFont sets the weight to Normal or Bold, so a DemiBold
// afterwards can only be the original weight.
QFont UnlikeSystemFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(31.5);
    font.setWeight(QFont::DemiBold);
    font.setItalic(true);
    font.setUnderline(true);
    font.setStrikeOut(true);
    font.setFixedPitch(true);
    return font;
}
} // namespace

TEST(GeneralWin, AssignSystemFontCopiesEveryPart)
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    ASSERT_FALSE(system.family().isEmpty());
    QFont font = UnlikeSystemFont();
    // The first empty argument excludes no part; the second is an empty parameter list, so no
    // switch applies.
    AssignSystemFont(font, {}, {});
    EXPECT_EQ(font.family(), system.family());
    // A QFont holds its size in pixels or in points and reports -1 for the other, so only the unit
    // in use can be compared.
    if (system.pixelSize() > 0)
        EXPECT_EQ(font.pixelSize(), system.pixelSize());
    else
        EXPECT_DOUBLE_EQ(font.pointSizeF(), system.pointSizeF());
    // The weight is reduced to two steps: a DemiBold system font is expected as Normal, and
    // anything from Bold upwards as Bold.
    EXPECT_EQ(font.weight(), system.weight() >= QFont::Bold ? QFont::Bold : QFont::Normal);
    EXPECT_EQ(font.italic(), system.italic());
    EXPECT_EQ(font.underline(), system.underline());
    EXPECT_EQ(font.strikeOut(), system.strikeOut());
    EXPECT_EQ(font.fixedPitch(), system.fixedPitch());
}

TEST(GeneralWin, AssignSystemFontKeepsExcludedParts)
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QFont original = UnlikeSystemFont();

    QFont all = original;
    AssignSystemFont(all, TFontPart::Name | TFontPart::Height | TFontPart::Charset | TFontPart::Style | TFontPart::Pitch
                              | TFontPart::Orientation, {});
    EXPECT_EQ(all, original);

    QFont keepStyle = original;
    // Style covers the weight, italic, underline and strike-out together; the family still comes
    // from the system.
    AssignSystemFont(keepStyle, TFontPart::Style, {});
    EXPECT_EQ(keepStyle.family(), system.family());
    EXPECT_EQ(keepStyle.weight(), QFont::DemiBold);
    EXPECT_TRUE(keepStyle.italic());
    EXPECT_TRUE(keepStyle.underline());
    EXPECT_TRUE(keepStyle.strikeOut());

    QFont keepName = original;
    AssignSystemFont(keepName, TFontPart::Name | TFontPart::Height, {});
    EXPECT_EQ(keepName.family(), QStringLiteral("Courier New"));
    EXPECT_DOUBLE_EQ(keepName.pointSizeF(), 31.5);
    EXPECT_EQ(keepName.italic(), system.italic());
}

TEST(GeneralWin, FontTestSwitchGivesImpact)
{
    for (const QString &param : {QStringLiteral("-fonttest"), QStringLiteral("/FontTest")}) {
        QFont font = UnlikeSystemFont();
        AssignSystemFont(font, {}, {QStringLiteral("x"), param});
        EXPECT_EQ(font.family(), QStringLiteral("Impact"));
        QFont excluded = UnlikeSystemFont();
        // The switch outranks the exclusion: the family becomes Impact even though Name is to be
        // kept.
        AssignSystemFont(excluded, TFontPart::Name, {param});
        EXPECT_EQ(excluded.family(), QStringLiteral("Impact"));
    }
    QFont font = UnlikeSystemFont();
    AssignSystemFont(font, {}, {QStringLiteral("fonttest")});   // no switch character
    EXPECT_NE(font.family(), QStringLiteral("Impact"));
    // The test program runs without the switch.
    QFont own = UnlikeSystemFont();
    AssignSystemFont(own);
    EXPECT_EQ(own.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

TEST(GeneralWin, SetDisplayDragImageMarksTheWholeTree)
{
    QWidget outside;
    QWidget root;
    auto *panel = new QWidget(&root);
    auto *layout = new QVBoxLayout(panel);
    auto *label = new QLabel(QStringLiteral("x"), panel);
    layout->addWidget(label);
    // A child of the label that is in no layout, so the marking has to follow the parent-child
    // tree below the root's direct children.
    auto *deep = new QWidget(label);
    SetDisplayDragImage(&root);
    for (QWidget *w : {&root, panel, static_cast<QWidget *>(label), deep})
        EXPECT_TRUE(w->property(DisplayDragImageProperty).toBool()) << w->metaObject()->className();
    // A dynamic property that was never set reads as an invalid QVariant. Testing toBool() alone
    // could not tell that from a stored false.
    EXPECT_FALSE(outside.property(DisplayDragImageProperty).isValid());
    SetDisplayDragImage(nullptr);   // nothing happens

    QWidget leaf;
    SetDisplayDragImage(&leaf);
    EXPECT_TRUE(leaf.property(DisplayDragImageProperty).toBool());
}

TEST(GeneralWin, InitThreadLocaleLoadsSystemSettings)
{
    TFormatSettings odd;
    // '#' and '~' are no locale's separators, so a setting that was not reloaded stands out.
    odd.DecimalSeparator = QLatin1Char('#');
    odd.ThousandSeparator = QLatin1Char('~');
    odd.ShortDateFormat = QStringLiteral("yyyy");
    TFormatSettingsScope scope(odd);
    // A default-constructed QLocale copies the current default, which makes this the value to
    // restore.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));

    InitThreadLocale();
    const QLocale defaultAfter;
    const TFormatSettings after = FormatSettings();
    // Both results are captured first and the default is restored before any check, so a failing
    // check cannot leave Japanese behind for later tests.
    QLocale::setDefault(saved);

    const TFormatSettings expected = TFormatSettings::FromLocale(QLocale::system());
    EXPECT_EQ(defaultAfter, QLocale::system());
    EXPECT_EQ(after.DecimalSeparator, expected.DecimalSeparator);
    EXPECT_EQ(after.ThousandSeparator, expected.ThousandSeparator);
    EXPECT_EQ(after.ShortDateFormat, expected.ShortDateFormat);
    EXPECT_EQ(after.LongTimeFormat, expected.LongTimeFormat);
}
