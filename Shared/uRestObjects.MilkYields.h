#pragma once
// Milk yields of a recording session: daily yields per animal, single milkings, rack data.

#include "uNullable.h"
#include "uPlatformTypes.h"

// The milking times of a recording session, as the yields need them to place a milking.
// Implemented by the session (TMPR); a yield never owns it.
class IMPRMilkTimes
{
public:
    virtual ~IMPRMilkTimes() = default;
    virtual NullableDateTime MilkingStart(qint32 AMilkingNumber) const = 0;
    virtual NullableDateTime MilkingEnd(qint32 AMilkingNumber) const = 0;
    virtual bool HasMilkTimes() const = 0;
};
