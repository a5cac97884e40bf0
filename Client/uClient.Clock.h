#pragma once
// The client's clock: what the screens take as "today" and "now". The program reads the
// system clock; tests install a clock of their own to work on a fixed day.
//
//   const QDate today = ClientToday();
//   TClientClockScope fixed(QDateTime(QDate(2020, 11, 18), QTime(9, 30)));   // in a test

#include <QDate>
#include <QDateTime>

#include <functional>

// Gives the current local date-time.
using TClientClock = std::function<QDateTime()>;

// The current local date-time (local wall-clock time).
QDateTime ClientNow();
// The date of ClientNow().
QDate ClientToday();

// Installs AClock (empty: the system clock again); returns the former one (empty when it
// was the system clock).
TClientClock SetClientClock(TClientClock AClock);

// Installs a clock for the lifetime of the object, then restores the former one.
class TClientClockScope
{
public:
    explicit TClientClockScope(TClientClock AClock);
    // A clock that stands still at AFixed.
    explicit TClientClockScope(const QDateTime &AFixed);
    ~TClientClockScope();
    TClientClockScope(const TClientClockScope &) = delete;
    TClientClockScope &operator=(const TClientClockScope &) = delete;

private:
    TClientClock FFormer;
};
