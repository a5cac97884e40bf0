// A dialog whose record or list arrives in a shape it cannot read says so in words; the
// unreadable answer never escapes as an exception (which would end the program).

#include "journey/DialogSweep.h"

#include "uClient.DialogLaunchers.h"
#include "uStandInServer.h"

namespace {

using namespace Journey;

class DialogLoadFaultTest : public TJourneyTest
{
};

// Each case stands alone: one path gets one canned answer, the dialog is opened through its
// launcher entry, and then both the request and the message are checked.
TEST_F(DialogLoadFaultTest, AnUnreadableRecordOrListIsAFailureInWords)
{
    // All bodies go out with status 200 and are valid JSON, so neither the status nor the parser
    // gives the fault away; only the shape is wrong.
    const struct
    {
        const char *Dialog;
        const char *Path;
        QByteArray Body;
    } cases[] = {
        {"Farm", "/farms/editform", "[1,2]"},
        {"Farm", "/farms/editform", "[{\"ID\":1}]"},
        {"Farm", "/farms/settingsform", "[1,2]"},
        {"Animal", "/farms/animals/editform", "[1,2]"},
        {"Animal", "/farms/animals", "[1,2]"},
        {"Animal", "/mprlist/animal", "[1,2]"},
        {"Rack numbers", "/mpr/racknumbers", "[1,2]"},
        {"Batch entry sampling", "/mpr/animals", "[1,2]"},
        {"Sampler", "/samplerlist", "[1,2]"},
        {"Conception Service", "/conceptionservices", "[1,2]"},
    };
    const auto entries = DialogLauncherEntries();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Dialog) + " " + c.Path + " " + c.Body.toStdString());
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const TDialogLauncherEntry &AEntry) { return AEntry.Name == QLatin1String(c.Dialog); });
        // A dialog name that matches no launcher entry stops the test here, before entry is
        // dereferenced below.
        ASSERT_NE(entry, entries.end());
        Server().ClearFaults();
        TStandInFault fault;
        fault.Verb = "GET";
        fault.Path = QString::fromLatin1(c.Path);
        fault.Status = 200;
        fault.Body = c.Body;
        fault.ContentType = "application/json";
        Server().AddFault(fault);
        FPresenter->Records.clear();
        // The count is compared, not just tested for zero, because the request log is not cleared
        // between cases. /farms/editform comes twice: if the first case left 1 request, the second
        // passes only with 2 or more.
        const int asked = int(Server().Requests("GET", QString::fromLatin1(c.Path)).size());
        {
            // The dialog, if it opens, is closed once its reading is done.
            TModalCloser closer(nullptr);
            EXPECT_NO_THROW(entry->Open(SweepRecords()));
        }
        Server().ClearFaults();
        // Without a new request the fault was never delivered, and a message found below would
        // prove nothing.
        ASSERT_GT(Server().Requests("GET", QString::fromLatin1(c.Path)).size(), asked) << "the dialog did not read it";
        const QStringList said = Messages();
        ASSERT_FALSE(said.isEmpty());
        EXPECT_TRUE(said.join(QLatin1Char('|')).contains(QStringLiteral("could not be read"))) << said.join(QLatin1Char('|')).toStdString();
    }
}

} // namespace
