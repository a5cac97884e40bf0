#pragma once
// The recording-session dialog: a session's milk test, milkings, sampler and the recording
// settings copied from its farm, the sorting of its reports, and its log.

#include "cxtvnToggleSwitch.h"
#include "fClient.BaseEdit.h"
#include "uClient.UnansweredCreate.h"
#include "uRestObjects.MPR.h"

#include <QHash>

#include <array>

#include <memory>

class QDateTimeEdit;
class QFormLayout;
class QLabel;
class QListWidget;
class TcxButtonEdit;
class TcxCheckBox;
class TcxCheckComboBox;
class TcxComboBox;
class TcxRadioGroup;
class TcxSpinEdit;
class TcxTextEdit;
class TcxtvnDateEdit;
class TtvnGridView;
class TtvnGridModel;

namespace Ui {
class TfrmEditMPR;
}

class TfrmEditMPR : public TfrmBaseEdit
{
    Q_OBJECT
public:
    TfrmEditMPR(qint64 AMPRID, qint64 AFarmID, QWidget *AParent = nullptr);
    ~TfrmEditMPR() override;

    // vID in and out (the saved id); True only for OK, which no path sets: callers test vID.
    static bool Execute(qint64 &vID, qint64 &AFarmID);

    TMPREditForm *MPR() const { return FMPR.get(); }
    qint64 MPRID() const { return FMPRID; }
    qint64 FarmID() const { return FFarmID; }

    // Whether a layout item (by its caption) is shown for the user's variant of the service.
    bool IsMPRSettingVisible(const QString &AItem) const;
    bool ItemShown(const QString &AItem) const;
    void SetItemShown(const QString &AItem, bool AShown);

    void Save();
    void DeleteMPR();
    void DropYieldsNoSample();
    void LoadLog();
    // The grouping list from codes: the given ones checked, in their order, then the others.
    void FillGrouping(const std::vector<qint32> &ACodes);
    std::vector<qint32> CheckedGroupings() const;
    // The milk method's rules; ANewMethod when the user has just chosen the milk method, the
    // only time the bottle filling is set over one already chosen (a stored or picked filling
    // is kept otherwise, and only an empty one gets the first item).
    void ApplyMilkMethod(bool ANewMethod = false);
    void MilkingsCountChanged();
    void EditorsToSession();
    void SessionToEditors();
    // Puts the milkings on real dates; a milking without a time keeps none (it is not made
    // midnight), so that it shows empty and a save can refuse it.
    void RefillMilkingDates();
    // The milking times and the milk test day are those loaded (a stored session only): a
    // save then leaves them as they are stored.
    bool TimesAsStored() const;
    // The milking field a save refuses with its message: a used milking without a time, or
    // one before the time it follows; nullptr when the times are in order.
    QDateTimeEdit *RefusedMilkingTime(QString &AMessage) const;
    bool Busy() const { return FBusy; }

    // The same editors under their component names.
    TcxComboBox *cbResearch, *cbSampleFormOverview, *cbMilkMethod, *cbCCFrequency, *cbMCFrequency, *cbBottleFilling,
        *cbRecognized, *cbSamplingInputMethod, *cbReportView, *cbMPRType, *cbResultAnimal, *cbHerdLevel, *cbMilkingSource,
        *cbScandirectionVert, *cbSampleFormSorting, *cbResultSorting, *cbResultForm;
    TdxToggleSwitch *tsAddMissingAnimals;
    TcxCheckBox *chkConfirmed, *chkAlternend;
    TcxtvnDateEdit *dedtMCDate;
    TcxSpinEdit *sedtMilkingsCount, *sedtAnimalCount, *sedtAvgCalvingAge, *sedtExternalid, *seMilkOwnUse;
    TcxRadioGroup *rgICAR;
    QLabel *lblMPRNumber, *lblCreated, *lblModified;
    TcxTextEdit *edEquipment;
    QDateTimeEdit *dedtMilking1Start, *dedtMilking1End, *dedtMilking2Start, *dedtMilking2End, *dedtMilking3Start,
        *dedtMilking3End;
    TcxCheckComboBox *cbMilkTests, *cbProgressItems;
    TcxButtonEdit *edtSampler;
    QListWidget *lbResultGrouping;
    TtvnGridView *grdtvLog;
    TtvnGridModel *LogModel = nullptr;
    QTabWidget *lcGeneral;
    QPushButton *btnDeleteMPR = nullptr;
    QPushButton *btnDropYieldsNoSample = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void LoadMPR();
    void FillEditors();
    void SelectSampler();
    // A request of Delete or Drop that closes the dialog once its answer is handled.
    void CloseAfter(bool AHandled);

    std::unique_ptr<Ui::TfrmEditMPR> ui;
    std::unique_ptr<TMPREditForm> FMPR;
    std::unique_ptr<TMPRLogEntriesForm> FLog;
    qint64 FMPRID = 0;
    qint64 FFarmID = 0;
    TUnansweredCreateOf<TMPRResult, qint64> FUnanswered; // a new session's save without an answer, by milk test day
    bool FShown = false;
    bool FFilling = false;
    bool FBusy = false;
    QHash<QString, QPair<QWidget *, QWidget *>> FItems;   // caption -> label and editor
    QDate FLastMCDate;
    std::array<QXNullable<TDateTime>, 6> FStoredTimes;
    QXNullable<TDate> FStoredDay;
};

void RegisterEditMPRDialog();
