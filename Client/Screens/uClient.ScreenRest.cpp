#include "uClient.ScreenRest.h"

#include "uClient.BusyManager.h"
#include "uFormatSettings.h"

#include <cmath>

bool ReportedByMainWindow(int AStatus)
{
    return AStatus == 403 || AStatus == 0;
}

QString FailureText(const IRestResult &AResult)
{
    const QString content = AResult.GetContent();
    return content.isEmpty() ? AResult.GetHTTPStatusMsg() : content;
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
    std::shared_ptr<IBusyManager> busy;
    try {
        busy = GetBusyManager();
    } catch (const std::exception &) {
        busy.reset();
    }
    if (busy)
        AAction->SetBusyManager(busy)->SetShowProgressOnBusyController(true);
}
