#include "uClient.UserScreens.h"

#include "RestServer.ActionManager.h"
#include "Shared.TranslationManager.h"
#include "uClient.ScreenRest.h"
#include "uColor.h"
#include "uMessageDialog.h"
#include "uRestObjects.Group.h"
#include "uRestObjects.User.h"
#include "uSO.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap DrawImage(int ASize, const std::function<void(QPainter &, qreal)> &ADraw)
{
    // Drawn at twice the size so that it stays sharp at 150 %.
    QPixmap pixmap(ASize * 2, ASize * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    ADraw(painter, ASize);
    return pixmap;
}

template <class T>
TValidateOutcome ReadAnswer(const std::shared_ptr<IRestResult> &AResult, const std::function<qint64(const T &)> &AIdOf)
{
    TValidateOutcome outcome;
    const std::unique_ptr<TKRDRestValidate<T>> answer = ReadRecord<TKRDRestValidate<T>>(AResult);
    if (!answer)
        return outcome;
    outcome.Answered = true;
    outcome.Kind = answer->Kind;
    outcome.Message = answer->Message;
    if (answer->Data)
        outcome.DataId = AIdOf(*answer->Data);
    return outcome;
}

} // namespace

QIcon SearchImage()
{
    return QIcon(DrawImage(16, [](QPainter &APainter, qreal ASize) {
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
    return ReadAnswer<TKRDGroup>(AResult, [](const TKRDGroup &AGroup) { return qint64(AGroup.ID.GetValueOrDefault()); });
}

bool ShowValidateOutcome(const TValidateOutcome &AOutcome, const QString &ACaption)
{
    if (!AOutcome.Answered) {
        ShowMessageDialog(ACaption, TranslateText(QStringLiteral("Connection error")), mtError, {mdbOK}, mdbOK, false,
                          460, true);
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
