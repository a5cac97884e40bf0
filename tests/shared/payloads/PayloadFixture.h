/*
 * Puts the process into one known state for each payload test and back afterwards. SetUp saves TZ
 * and the global date-time behaviour before replacing them, and TearDown restores both from the
 * fixture's fields, so tests outside this fixture keep their settings.
 */
#pragma once
// Common set-up of the payload tests: every payload class registered, serialiser
// settings restored, local time of Europe/Amsterdam.

#include "PayloadTestSupport.h"
#include "uRestObjects.Registry.h"
#include "uSO.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>

static inline void PrintTo(const QString &AText, std::ostream *AOut)
{
    *AOut << '"' << AText.toStdString() << '"';
}

class PayloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An unset TZ and an empty one both read as an empty array, so the difference is kept here
        // for TearDown.
        FHadTz = qEnvironmentVariableIsSet("TZ");
        FOldTz = qgetenv("TZ");
        qputenv("TZ", "Europe/Amsterdam");
        tzset();
        FBehavior = JsonDefaultDateTimeBehavior;
        // The main window's setting.
        JsonDefaultDateTimeBehavior = dtbNoTZ;
        RegisterAllSerializableClasses();
    }
    void TearDown() override
    {
        JsonDefaultDateTimeBehavior = FBehavior;
        if (FHadTz)
            qputenv("TZ", FOldTz);
        else
            qunsetenv("TZ");
        // The C library keeps its own zone data, which follows TZ only after this call.
        tzset();
    }

    static QByteArray Json(TSerializableObject &AObject) { return Serialize::ToJsonUtf8(&AObject); }

private:
    bool FHadTz = false;
    QByteArray FOldTz;
    TJsonDateTimeBehavior FBehavior = dtbNormal;
};
