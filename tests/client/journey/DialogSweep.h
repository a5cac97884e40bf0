#pragma once
// What the sweeping checks share: every dialog of the launcher registry opened on a record of
// the demo world, and the fields a user reaches in it, page by page, in the focus order.

#include "journey/Journey.h"

#include "journey/DialogLauncherList.h"

#include <QMap>
#include <QString>
#include <QTabWidget>
#include <QWidget>

#include <functional>

namespace Journey {

// The record each dialog opens on: its id and, where the dialog takes one, its farm.
struct TDialogRecord
{
    qint64 ID = 0;
    qint64 FarmID = 0;
};

// The demo records the sweeps open; a launcher without an entry fails the sweep, so a new
// dialog is never skipped silently.
const QMap<QString, TDialogRecord> &SweepRecords();

// Opens the dialog of the launcher on ARecord (through the launcher, so it is modal).
template <class TLauncher>
void OpenDialog(TLauncher &ALauncher, const TDialogRecord &ARecord)
{
    if constexpr (std::is_same_v<TLauncher, TEditFarmLauncher>) {
        qint64 id = ARecord.ID;
        ALauncher(id, 0);
    } else if constexpr (std::is_same_v<TLauncher, TEditAnimalLauncher>) {
        ALauncher(ARecord.ID, ARecord.FarmID, false, {});
    } else if constexpr (std::is_same_v<TLauncher, TEditSamplerLauncher>) {
        ALauncher(ARecord.ID, {});
    } else if constexpr (std::is_same_v<TLauncher, TEditMPRLauncher>) {
        qint64 id = ARecord.ID;
        qint64 farm = ARecord.FarmID;
        ALauncher(id, farm);
    } else if constexpr (std::is_same_v<TLauncher, TEditMPRAnimalsLauncher>) {
        ALauncher(ARecord.ID, {}, {});
    } else if constexpr (std::is_same_v<TLauncher, TEditRackNumbersLauncher>) {
        ALauncher(ARecord.ID);
    } else if constexpr (std::is_same_v<TLauncher, TEditUserLauncher>) {   // also the group's
        qint32 id = qint32(ARecord.ID);
        ALauncher(id);
    } else if constexpr (std::is_same_v<TLauncher, TEditConceptionServiceLauncher>) {
        qint64 id = ARecord.ID;
        ALauncher(id);
    } else {
        static_assert(sizeof(TLauncher) == 0, "a launcher the sweeps cannot open yet");
    }
}

// A field of a dialog as the sweeps find it again after the dialog was opened anew: the page
// it is on (tab widget and index, none for fields outside pages) and its place among the
// fields of that page.
struct TFieldPlace
{
    QString TabWidget;
    int Page = -1;
    int Ordinal = 0;
    QString Name;   // for messages
};

// The pages of ADialog (every tab of every tab widget), each shown by clicking its tab, and
// for each the fields newly visible on it: the controls that take the focus with Tab, that
// are shown and enabled, except push buttons and tab bars.
QList<TFieldPlace> FieldsOf(QWidget *ADialog);
// Shows the field's page by clicking its tab, and gives the field (nullptr when gone).
QWidget *ShowField(QWidget *ADialog, const TFieldPlace &APlace);

// The shown and enabled button that saves ADialog (a dialog or a screen); nullptr when none.
QWidget *SaveButton(QWidget *ADialog);

// Waits until the server has had no request for AQuietMs (at most ATimeoutMs), so a dialog's
// loading is done before the sweep starts on it.
void WaitForServerQuiet(const std::function<int()> &ARequestCount, int AQuietMs = 250, int ATimeoutMs = 8000);

} // namespace Journey
