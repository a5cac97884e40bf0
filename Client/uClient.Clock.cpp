/*
 * Serves the current time from one replaceable process-wide function, with the system clock as
 * fallback while that function is empty.
 */
#include "uClient.Clock.h"

namespace {

TClientClock &Installed()
{
    static TClientClock clock;
    return clock;
}

} // namespace

QDateTime ClientNow()
{
    if (const TClientClock &clock = Installed())
        return clock();
    return QDateTime::currentDateTime();
}

QDate ClientToday()
{
    return ClientNow().date();
}

TClientClock SetClientClock(TClientClock AClock)
{
    TClientClock former = std::move(Installed());
    Installed() = std::move(AClock);
    return former;
}

TClientClockScope::TClientClockScope(TClientClock AClock)
    : FFormer(SetClientClock(std::move(AClock)))
{
}

TClientClockScope::TClientClockScope(const QDateTime &AFixed)
    : TClientClockScope(TClientClock([AFixed] { return AFixed; }))
{
}

TClientClockScope::~TClientClockScope()
{
    // Nested scopes must end in reverse order: the inner one puts back the outer one's clock, the
    // outer one the clock before both.
    SetClientClock(std::move(FFormer));
}
