#include "uClient.ScreenRest.h"

#include "RestServer.Objects.h"
#include "Shared.TranslationManager.h"
#include "uClient.BusyManager.h"
#include "uFormatSettings.h"
#include "uMessageDialog.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// A server message longer than this is no message but a dump: the status text says more.
constexpr int MaxMessageLength = 1000;
// Error bodies larger than this are not parsed for a message.
constexpr int MaxParsedBody = 1024 * 1024;

QString Usable(const QString &AText)
{
    const QString text = AText.trimmed();
    return text.size() <= MaxMessageLength ? text : QString();
}

// The message member of a JSON error or validate answer; empty when there is none.
QString JsonMessage(const QByteArray &ABody)
{
    if (ABody.size() > MaxParsedBody)
        return QString();
    const QJsonDocument document = QJsonDocument::fromJson(ABody);
    if (!document.isObject())
        return QString();
    const QJsonObject object = document.object();
    // "BugReport" is for the developers: a trace is no message.
    for (const char *key : {"ExceptionMessage", "Message", "message", "error_description"}) {
        const QString text = Usable(object.value(QLatin1String(key)).toString());
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

std::shared_ptr<IBusyManager> BusyManagerIfAny()
{
    try {
        return GetBusyManager();
    } catch (const std::exception &) {
        return nullptr;
    }
}

void HideBusy()
{
    if (const std::shared_ptr<IBusyManager> busy = BusyManagerIfAny())
        busy->HideBusy();
}

bool IsPlainText(const QString &AContentType)
{
    return AContentType.trimmed().startsWith(QLatin1String("text/plain"), Qt::CaseInsensitive);
}

} // namespace

QString UnreadableAnswerText()
{
    return TranslateText(QStringLiteral("The server's answer could not be read."));
}

bool ReportedByMainWindow(int AStatus)
{
    return AStatus == 403 || AStatus == 0;
}

void InstallServerFailureHandlers()
{
    const std::shared_ptr<IRestActionManager> manager = GetRestActionManager();
    const std::weak_ptr<IRestActionManager> weak = manager;
    auto show = [](const QString &AText, TMsgDlgType AType) {
        ShowMessageDialog(TranslateText(QStringLiteral("Server error")), AText, AType, {mdbOK}, mdbOK, false, 460, true);
    };
    manager->SetServerErrorProc([show](int AHTTPStatus, const QString &AContent) {
        HideBusy();
        if (AHTTPStatus == 403)
            show(TranslateText(QStringLiteral("You do not have the required user rights for this action.")), mtInformation);
        else if (AHTTPStatus == 0 && !AContent.isEmpty())
            show(TranslateText(AContent), mtError);
    });
    manager->SetServerExceptionProc([show, weak](const QString &AExceptionMessage, const QString &) {
        const auto rest = std::dynamic_pointer_cast<TBaseRestActionManager>(weak.lock());
        if (rest && rest->InSynchronousRequest())
            return;
        HideBusy();
        // The bug report is for the developers, not for the user.
        const QString text = Usable(AExceptionMessage);
        show(text.isEmpty() ? TranslateText(QStringLiteral("The server answered with status %1.")).arg(500) : text, mtError);
    });
}

QString FailureText(const IRestResult &AResult)
{
    const int status = AResult.GetHTTPStatus();
    if (status == 0) {
        // No answer: the content is the transport's own text.
        const QString text = Usable(AResult.GetContent());
        return TranslateText(text.isEmpty() ? QStringLiteral("Unable to connect to server.") : text);
    }
    // A successful status whose answer cannot be used is still a failure; what such an answer
    // says of itself is not taken ("Saved" without "Kind").
    if (status >= 200 && status < 300)
        return UnreadableAnswerText();
    QString message = JsonMessage(AResult.GetContentBytes());
    if (message.isEmpty() && IsPlainText(AResult.GetContentType()))
        message = Usable(AResult.GetContent());
    if (!message.isEmpty())
        return message;
    const QString statusText = AResult.GetHTTPStatusMsg().trimmed();
    return statusText.isEmpty() ? TranslateText(QStringLiteral("The server answered with status %1.")).arg(status)
                                : statusText;
}

QString FailureText(const std::shared_ptr<IRestResult> &AResult)
{
    return AResult ? FailureText(*AResult) : TranslateText(QStringLiteral("Unable to connect to server."));
}

QString PlainTextAnswer(const IRestResult &AResult)
{
    return AResult.GetSuccessful() && IsPlainText(AResult.GetContentType()) ? Usable(AResult.GetContent()) : QString();
}

QString AnswerFailureText(const TSOBaseRestValidate *AAnswer, const IRestResult &AResult)
{
    // A failed status says what failed in its own body.
    if (!AResult.GetSuccessful())
        return FailureText(AResult);
    if (AAnswer && !AAnswer->Message.trimmed().isEmpty())
        return AAnswer->Message;
    if (AAnswer && AResult.GetSuccessful())
        return UnreadableAnswerText();
    return FailureText(AResult);
}

bool AnswerSaysSaved(const TSOBaseRestValidate *AAnswer, const IRestResult &AResult)
{
    return AResult.GetSuccessful() && AAnswer && AAnswer->Kind == vrkOK;
}

QString ShortDate(const TDateTime &AValue)
{
    return DateToStr(TDate(std::floor(AValue.Value)));
}

QString ShortDate(const QXNullable<TDateTime> &AValue)
{
    return AValue.HasValue() ? ShortDate(AValue.Value()) : QString();
}

void ShowBusyProgress(TRestAction *AAction)
{
    if (const std::shared_ptr<IBusyManager> busy = BusyManagerIfAny())
        AAction->SetBusyManager(busy)->SetShowProgressOnBusyController(true);
}

bool SaveAnsweredForAnother(qint64 AAnsweredID, qint64 ASavedID, const QSet<qint64> &AKnownBefore, QString &AFailure)
{
    const bool another = AAnsweredID > 0 && (ASavedID > 0 ? AAnsweredID != ASavedID : AKnownBefore.contains(AAnsweredID));
    if (another)
        AFailure = TranslateText(QStringLiteral(
            "The server answered for another record than the one sent; nothing more is sent. Please check the record."));
    return another;
}
