#pragma once
// A REST answer as the network layer hands it to a screen, and what the screens do with it:
// the result filled from the response and the list read from the result's bytes. The screen
// benchmarks time this path, so that they time what the screens do.

#include "RestServer.ActionManager.h"
#include "RestServer.HTTPClient.h"
#include "uClient.ScreenRest.h"

#include <QByteArray>

namespace BenchAnswer {

inline IHTTPResponse JsonResponse(const QByteArray &ABody)
{
    return THTTPResponse::Create(200, QStringLiteral("OK"), {{"Content-Type", "application/json; charset=utf-8"}}, ABody);
}

template <class T>
IList<T> ScreenRead(const IHTTPResponse &AResponse)
{
    TRestResult result;
    result.SetResponse(AResponse);
    return ScreenRestDetail::ListOfAnswer<T>(result);
}

} // namespace BenchAnswer
