/*
 * Draws the skin as a thin layer over TtvnFocusFrameStyle: the overrides let the base do its work
 * first and then change a colour or draw a frame on top. RegisterKRDStylePainter hands a factory
 * to TLookAndFeelPainters, from which controls get the painter by its skin name.
 */
#include "uClient.Style.PLQ.h"

#include "uLookAndFeelPainters.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>

namespace {

// A 1-pixel frame just inside the rectangle, AInset pixels in.
void DrawFrame(QPainter *APainter, const QRect &ARect, const QColor &AColor, int AInset)
{
    // A 1-pixel pen makes drawRect cover one pixel more than the rectangle's width and height,
    // hence the extra -1 at the right and bottom. A 10 x 10 rectangle with AInset 1 becomes 7 x 7
    // and its outline fills pixels 1 to 8, one pixel in on each side.
    const QRect frame = ARect.adjusted(AInset, AInset, -AInset - 1, -AInset - 1);
    // Negative when the rectangle has no room for the inset: 2 x 2 with AInset 1 gives a width of
    // -1.
    if (frame.width() < 0 || frame.height() < 0)
        return;
    // The style's caller goes on drawing with this painter, so its pen and brush must come back
    // unchanged.
    APainter->save();
    APainter->setPen(QPen(AColor, 1));
    APainter->setBrush(Qt::NoBrush);
    APainter->drawRect(frame);
    APainter->restore();
}

} // namespace

TKRDStylePainter::TKRDStylePainter()
    : TtvnFocusFrameStyle(QStringLiteral("Fusion"))
{
    setObjectName(QString::fromLatin1(SkinName));
}

QColor TKRDStylePainter::ToggleSwitchToggleColor(bool AChecked) const
{
    return AChecked ? QColor(0x6d, 0x6d, 0x6d) /* clGrayText */ : QColor(Qt::white);
}

void TKRDStylePainter::polish(QPalette &APalette)
{
    TtvnFocusFrameStyle::polish(APalette);
    // Set after the base's polish, so the grey replaces whatever highlight the base chose.
    APalette.setColor(QPalette::Highlight, GreyColor());
}

void TKRDStylePainter::polish(QWidget *AWidget)
{
    TtvnFocusFrameStyle::polish(AWidget);
    // Tab pages and their bar stand on the grey tab background.
    if (qobject_cast<QTabWidget *>(AWidget) || qobject_cast<QTabBar *>(AWidget)) {
        // Works on a copy of the widget's palette, so the other colour roles keep their values.
        QPalette palette = AWidget->palette();
        palette.setColor(QPalette::Window, DefaultTabBackgroundColor());
        AWidget->setPalette(palette);
    }
}

void TKRDStylePainter::drawPrimitive(PrimitiveElement AElement, const QStyleOption *AOption, QPainter *APainter,
                                     const QWidget *AWidget) const
{
    switch (AElement) {
    case PE_Frame:
    case PE_FrameLineEdit:
    case PE_FrameGroupBox:
    case PE_FrameTabWidget:
        // The ultra-flat border, then a grey frame on all four sides.
        TtvnFocusFrameStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
        // Must follow the base's drawing, which would otherwise paint over these outermost pixels.
        DrawFrame(APainter, AOption->rect, GreyColor(), 0);
        return;
    default:
        break;
    }
    TtvnFocusFrameStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
}

void TKRDStylePainter::drawControl(ControlElement AElement, const QStyleOption *AOption, QPainter *APainter,
                                   const QWidget *AWidget) const
{
    if (AElement == CE_PushButtonBevel) {
        TtvnFocusFrameStyle::drawControl(AElement, AOption, APainter, AWidget);
        // Null when the option is not a button option; the outer white frame is drawn all the
        // same, only the second one is left out.
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(AOption);
        DrawFrame(APainter, AOption->rect, Qt::white, 0);
        if (button && (button->features & QStyleOptionButton::DefaultButton))
            DrawFrame(APainter, AOption->rect, Qt::white, 1);
        return;
    }
    TtvnFocusFrameStyle::drawControl(AElement, AOption, APainter, AWidget);
}

void RegisterKRDStylePainter()
{
    // The registry runs the factory at once, so the painter exists from here on. If the name is
    // already taken, the first painter stays and the factory is not run.
    TLookAndFeelPainters::Register(QString::fromLatin1(TKRDStylePainter::SkinName),
                                   [] { return std::unique_ptr<QStyle>(new TKRDStylePainter()); });
}

void UnregisterKRDStylePainter()
{
    TLookAndFeelPainters::Unregister(QString::fromLatin1(TKRDStylePainter::SkinName));
}
