/*
 * Saves the process-wide time zone and JSON settings before each test and puts them back
 * afterwards, so a test may change them without affecting the next.
 */
#pragma once
// Common set-up of the serialiser tests: sample classes registered, settings restored,
// local time of Europe/Amsterdam.

#include "SampleClasses.h"

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>

// Readable QString values in failure messages.
static inline void PrintTo(const QString &AText, std::ostream *AOut)
{
    *AOut << '"' << AText.toStdString() << '"';
}

inline TDateTime MakeDateTime(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return TDateTime(krd::EncodeDayNumber(QDate(y, m, d), QTime(h, mi, s, ms)));
}

class SerializationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FOldTz = qgetenv("TZ");
        // Kept apart from the value, because qgetenv returns empty bytes for an unset TZ as well
        // as for an empty one.
        FHadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Amsterdam");
        // Makes the C library take over the changed TZ.
        tzset();
        RegisterSampleClasses();
        FBehavior = JsonDefaultDateTimeBehavior;
        FIgnoreParseErrors = JsonIgnoreParseErrors;
        FCompact = JsonCompactOutput;
        // Has to follow the saves above, or TearDown would restore this value instead of the
        // earlier one.
        JsonDefaultDateTimeBehavior = dtbNoTZ;
        TSampleHooked::Log().clear();
    }
    void TearDown() override
    {
        JsonDefaultDateTimeBehavior = FBehavior;
        JsonIgnoreParseErrors = FIgnoreParseErrors;
        JsonCompactOutput = FCompact;
        if (FHadTz)
            qputenv("TZ", FOldTz);
        else
            qunsetenv("TZ");
        tzset();
    }

    static QString Json(TSerializableObject &AObject) { return Serialize::ToJson(&AObject); }

private:
    QByteArray FOldTz;
    bool FHadTz = false;
    TJsonDateTimeBehavior FBehavior = dtbNormal;
    bool FIgnoreParseErrors = true;
    bool FCompact = true;
};
