#pragma once
// The animal dialog: creates or edits one animal of a farm with its lactations, shows the
// sessions it took part in and its reproduction events. For a new animal a search popup
// offers the farm's animals while the number, ear tag or name is typed, so that an existing
// animal is picked instead of created twice.
//
//   if (TfrmEditAnimal::Execute(0, farmId, true, [&](const TAnimalEditForm &A) { id = A.ID; })) ...

#include "fClient.BaseEdit.h"
#include "uClient.UnansweredCreate.h"
#include "uRestObjects.Animal.h"
#include "uRestObjects.MPR.h"
#include "tvnGridModel.h"

#include <QPointer>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

class QFrame;
class QLineEdit;
class QToolButton;
class TAnimalDatasource;
class TAnimalSearchFilter;
class TdsLactations;
class TtvnGridSortProxy;
class TtvnGridView;

namespace Ui {
class TfrmEditAnimal;
}

class TfrmEditAnimal : public TfrmBaseEdit
{
    Q_OBJECT
public:
    using TNewAnimalProc = std::function<void(const TAnimalEditForm &)>;

    // Loads animal AAnimalID (0: a new animal).
    explicit TfrmEditAnimal(qint64 AAnimalID, QWidget *AParent = nullptr);
    ~TfrmEditAnimal() override;

    // Shows the dialog for AAnimalID of farm AFarmID; on OK ANewAnimalProc gets the saved
    // animal. True when the dialog closed with OK.
    static bool Execute(qint64 AAnimalID, qint64 AFarmID, bool AShowSearch, TNewAnimalProc ANewAnimalProc);

    qint64 FarmID() const { return FFarmID; }
    // Stores the farm and loads its animals and the animal's session dates.
    void SetFarmID(qint64 AValue);
    TAnimalEditForm *Animal() const { return FAnimal.get(); }
    void SetAnimal(std::unique_ptr<TAnimalEditForm> AValue);
    bool SearchVisible() const { return FSearchVisible; }
    void SetSearchVisible(bool AValue) { FSearchVisible = AValue; }

    void LoadAnimal(qint64 AAnimalID);
    void LoadAnimals();
    void ShowLoadFailure(const QString &AFailure);
    void LoadMPRList();
    void LoadReproductions();
    // Copies the editors into Animal and posts it; the answer closes the dialog or keeps it
    // open with the server's message.
    void Save();

    TdsLactations *LactationSource() const { return FdsLactations; }
    TAnimalDatasource *AnimalSource() const { return FdsAnimals; }
    TtvnGridSortProxy *AnimalProxy() const { return FAnimalProxy; }
    TtvnGridModel *MilkTestSource() const { return FdsMilkTests; }
    TtvnGridModel *ReproductionSource() const { return FdsReproductions; }
    // The popup's focused animal id, 0 when none.
    qint64 PopupFocusedID() const;

    // The search popup: a child frame over the form, shown under the editor being typed in.
    QFrame *pnlAnimals = nullptr;
    TtvnGridView *grdtvAnimals = nullptr;
    QToolButton *imgClearCloseSearch = nullptr;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    enum class TSearchField { sfNone, sfNumber, sfEartag, sfName };

    void FillEditors();
    void CopyEditorsToAnimal();
    void SetSaveRunning(bool ARunning);
    void ShowPopup(TSearchField AField, QWidget *AEditor);
    void HidePopup();
    void FilterPopup(TSearchField AField, const QString &AText);
    void MovePopupFocus(int ADelta);
    void PickFocusedAnimal();
    void PickAnimal(qint64 AAnimalID);
    int SearchColumn(TSearchField AField) const;
    TSearchField FieldOf(QObject *AEditor) const;

    std::unique_ptr<Ui::TfrmEditAnimal> ui;
    qint64 FFarmID = 0;
    // A new animal's save without an answer, by farm, country and ear tag.
    TUnansweredCreateOf<TAnimal, QStringList> FUnanswered;
    // A lactation without an id as a save sent it.
    struct TSentLactation
    {
        const TAnimalLactation *Row;
        QXNullable<qint32> LactNo;
        QXNullable<TDate> CalvingDate;
        QXNullable<TDate> DryOffDate;
        QXNullable<qint32> Calves;
    };
    static std::vector<TSentLactation> SentLactations(const TAnimalEditForm &AAnimal);
    // Gives the lactations a save without an answer may have stored their stored ids; false
    // when nothing is to be sent now.
    bool FindUnansweredLactations();
    std::vector<TSentLactation> FUnansweredLactations;   // sent by a save whose answer never came
    std::unique_ptr<TAnimalEditForm> FAnimal;
    TdsLactations *FdsLactations = nullptr;
    TtvnGridSortProxy *FLactationProxy = nullptr;
    TAnimalDatasource *FdsAnimals = nullptr;
    TtvnGridSortProxy *FAnimalProxy = nullptr;
    TtvnListGridModel<TMPRBasic> *FdsMilkTests = nullptr;
    TtvnListGridModel<TAnimalReproduction> *FdsReproductions = nullptr;
    std::unique_ptr<TAnimalReproductionForm> FReproductions;
    bool FSearchVisible = false;
    std::unique_ptr<TAnimalSearchFilter> FSearchFilter;
    bool FSaving = false;
};

// Installs TfrmEditAnimal::Execute as the animal dialog's launcher.
void RegisterEditAnimalDialog();
