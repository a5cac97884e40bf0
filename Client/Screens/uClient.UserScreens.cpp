/*
 * Supplies the drawn images, row colours and scroll bar look of the user and group lists, and
 * turns the server's answer to a save or delete into a message and a yes or no. An answer passes
 * through ReadUserAnswer or ReadGroupAnswer, which share one template and differ only in how the
 * id is read, and the resulting TValidateOutcome then goes to ShowValidateOutcome. The scroll bar
 * look comes from proxy styles kept in one table and shared by the bars.
 */
#include "uClient.UserScreens.h"

#include "RestServer.ActionManager.h"
#include "Shared.TranslationManager.h"
#include "uClient.ScreenRest.h"
#include "uColor.h"
#include "uMessageDialog.h"
#include "uRestObjects.Group.h"
#include "uRestObjects.User.h"
#include "uSO.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace {

QPixmap DrawImage(int ASize, const std::function<void(QPainter &, qreal)> &ADraw)
{
    // Drawn at twice the size so that it stays sharp at 150 %.
    QPixmap pixmap(ASize * 2, ASize * 2);
    // The ratio must be set before the painter is opened: a 16 unit image has 32 x 32 real pixels,
    // but the painter then works in 16 x 16 units, so ADraw need not know about the doubling.
    pixmap.setDevicePixelRatio(2.0);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    ADraw(painter, ASize);
    return pixmap;
}

// AIdOf is called only when the envelope carries a Data object; otherwise DataId stays 0. Without
// a readable envelope Kind keeps its initial vrkOK, so a caller has to look at Answered before
// Kind.
template <class T>
TValidateOutcome ReadAnswer(const std::shared_ptr<IRestResult> &AResult, const std::function<qint64(const T &)> &AIdOf)
{
    TValidateOutcome outcome;
    const std::unique_ptr<TKRDRestValidate<T>> answer = ReadRecord<TKRDRestValidate<T>>(AResult);
    if (!answer) {
        // What failed, in words: the answer's message or its status.
        outcome.Message = FailureText(AResult);
        return outcome;
    }
    outcome.Answered = true;
    outcome.Kind = answer->Kind;
    outcome.Message = answer->Message;
    // An error must not reach the user as an empty box, so a message of nothing but blanks is
    // replaced too.
    if (outcome.Kind == vrkError && outcome.Message.trimmed().isEmpty())
        outcome.Message = AnswerFailureText(answer.get(), *AResult);
    if (answer->Data)
        outcome.DataId = AIdOf(*answer->Data);
    return outcome;
}

// The application's style with the scroll bar's thumb drawn as a grey bar.
class TScrollThumbStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of ABase, so it must be an instance that nobody else owns or
    // uses.
    explicit TScrollThumbStyle(QStyle *ABase) : QProxyStyle(ABase) {}

    void drawComplexControl(ComplexControl AControl, const QStyleOptionComplex *AOption, QPainter *APainter,
                            const QWidget *AWidget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(AOption);
        if (AControl != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarSlider)) {
            QProxyStyle::drawComplexControl(AControl, AOption, APainter, AWidget);
            return;
        }
        // The base style paints groove and arrows from a copy of the option without the slider, so
        // its own thumb does not show beneath the grey one.
        QStyleOptionSlider rest(*bar);
        rest.subControls &= ~SC_ScrollBarSlider;
        QProxyStyle::drawComplexControl(AControl, &rest, APainter, AWidget);
        const QRect slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, AWidget);
        // With nothing to scroll (maximum not above minimum) the groove stays without a thumb.
        if (!slider.isValid() || bar->maximum <= bar->minimum)
            return;
        // Sunken alone could mean a pressed arrow or groove; the slider must be the active part as
        // well.
        const bool pressed = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
        // A fifth of the shorter side is left free, at least 2 pixels: a slider 15 wide and 60
        // high gets an inset of 3 and so a thumb 9 wide, while a width of 8 would give 1 and is
        // raised to 2.
        const int inset = qMax(2, slider.width() < slider.height() ? slider.width() / 5 : slider.height() / 5);
        const QRectF thumb = bar->orientation == Qt::Vertical ? QRectF(slider).adjusted(inset, 1, -inset, -1)
                                                               : QRectF(slider).adjusted(1, inset, -1, -inset);
        APainter->save();
        APainter->setRenderHint(QPainter::Antialiasing);
        APainter->setPen(Qt::NoPen);
        APainter->setBrush(pressed ? QColor(0x60, 0x60, 0x60) : QColor(0x90, 0x90, 0x90));
        // Half the shorter side makes the ends full half circles: 4.5 for a thumb 9 wide.
        const qreal radius = qMin(thumb.width(), thumb.height()) / 2.0;
        APainter->drawRoundedRect(thumb, radius, radius);
        APainter->restore();
    }
};

// QWidget::setStyle does not take ownership, so the style has to be kept here. Bars whose styles
// have the same name share one instance.
QStyle *ScrollThumbStyle(QStyle *ABase)
{
    // One per base style, living as long as the program: scroll bars never outlive it.
    static QHash<QString, QPointer<QStyle>> styles;
    const QString name = ABase ? ABase->name() : QString();
    QPointer<QStyle> &style = styles[name];
    if (!style) {
        // A fresh base is created by name instead of wrapping ABase, because the proxy would take
        // ABase over from its present owner.
        QStyle *base = QStyleFactory::create(name.isEmpty() ? QStringLiteral("Fusion") : name);
        style = new TScrollThumbStyle(base);
        // The application frees the style; the QPointer in the table then turns null by itself.
        style->setParent(qApp);
    }
    return style;
}

} // namespace

void ShowScrollThumbs(QAbstractScrollArea *AList)
{
    for (QScrollBar *bar : {AList->verticalScrollBar(), AList->horizontalScrollBar()})
        bar->setStyle(ScrollThumbStyle(bar->style()));
}

QIcon SearchImage()
{
    return QIcon(DrawImage(16, [](QPainter &APainter, qreal ASize) {
        // The line is 2 units wide at size 16. The circle has its centre at 0.4 and a radius of
        // 0.25, so its lower right edge lies at about 0.4 + 0.25 x 0.71 = 0.58, where the handle
        // starts.
        APainter.setPen(QPen(QColor(90, 90, 90), ASize / 8.0, Qt::SolidLine, Qt::RoundCap));
        APainter.drawEllipse(QRectF(ASize * 0.15, ASize * 0.15, ASize * 0.5, ASize * 0.5));
        APainter.drawLine(QPointF(ASize * 0.58, ASize * 0.58), QPointF(ASize * 0.88, ASize * 0.88));
    }));
}

QIcon ClearSearchImage()
{
    return QIcon(DrawImage(16, [](QPainter &APainter, qreal ASize) {
        APainter.setPen(Qt::NoPen);
        APainter.setBrush(QColor(150, 150, 150));
        APainter.drawEllipse(QRectF(ASize * 0.1, ASize * 0.1, ASize * 0.8, ASize * 0.8));
        APainter.setPen(QPen(Qt::white, ASize / 9.0, Qt::SolidLine, Qt::RoundCap));
        // The two strokes cross at 0.5, the centre of the disc.
        APainter.drawLine(QPointF(ASize * 0.35, ASize * 0.35), QPointF(ASize * 0.65, ASize * 0.65));
        APainter.drawLine(QPointF(ASize * 0.65, ASize * 0.35), QPointF(ASize * 0.35, ASize * 0.65));
    }));
}

QColor DisabledRowBackground()
{
    return ToQColor(clMenuBar);
}

QColor DisabledRowText()
{
    return ToQColor(clGrayText);
}

TValidateOutcome ReadUserAnswer(const std::shared_ptr<IRestResult> &AResult)
{
    return ReadAnswer<TKRDUser>(AResult, [](const TKRDUser &AUser) { return AUser.Id.GetValueOrDefault(); });
}

TValidateOutcome ReadGroupAnswer(const std::shared_ptr<IRestResult> &AResult)
{
    // The id is converted to qint64 so that users and groups fit the same DataId.
    return ReadAnswer<TKRDGroup>(AResult, [](const TKRDGroup &AGroup) { return qint64(AGroup.ID.GetValueOrDefault()); });
}

bool ShowValidateOutcome(const TValidateOutcome &AOutcome, const QString &ACaption)
{
    // Checked before Kind, which still reads vrkOK when no envelope could be read.
    if (!AOutcome.Answered) {
        ShowMessageDialog(ACaption,
                          AOutcome.Message.isEmpty() ? TranslateText(QStringLiteral("Connection error")) : AOutcome.Message,
                          mtError, {mdbOK}, mdbOK, false, 460, true);
        return false;
    }
    switch (AOutcome.Kind) {
    case vrkOK:
        ShowMessageDialog(ACaption, AOutcome.Message, mtInformation, {mdbOK}, mdbOK, false, 460, true);
        return true;
    case vrkError:
        ShowMessageDialog(ACaption, AOutcome.Message, mtError, {mdbOK}, mdbOK, false, 460, true);
        return false;
    default:
        // Warnings, confirmations and questions are not answers these screens know: nothing
        // is shown and nothing counts as done.
        return false;
    }
}
