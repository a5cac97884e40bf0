// The farm overview's Animals page: the farm's animals with number and name editable in place,
// the animal dialog for one animal, and the save of the whole list.

#include "fClient.Farms.h"

#include "cxtvnButton.h"
#include "cxtvnEditors.h"
#include "tvnGridSortProxy.h"
#include "tvnGridView.h"
#include "uClient.Animals.Datasource.h"
#include "uClient.BusyManager.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uRestObjects.Animal.h"
#include "uRestObjects.Farm.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

// The animals as a JSON array: every member, also those the server does not store, and no
// class names.
QString AnimalListJson(const TObjectList<TAnimal> &AList)
{
    TJsonDocument document = Serialize::ToJsonArray(AList, true, false);
    for (auto &item : document.GetArray())
        if (item.IsObject())
            item.RemoveMember("ClassName");
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return QString::fromUtf8(buffer.GetString(), qsizetype(buffer.GetSize()));
}

} // namespace

void TFrmClientFarms::SetUpAnimalsPage()
{
    FAnimalDataSource = new TAnimalDatasource(this);
    std::vector<TtvnGridColumn> columns = TAnimalDatasource::StandardColumns();
    for (TtvnGridColumn &column : columns) {
        column.Caption = Translate(column.Caption);
        switch (column.ItemCode) {
        case TAnimalDatasource::icNumber:
        case TAnimalDatasource::icName: column.Editable = true; break;
        case TAnimalDatasource::icLactNo:
        case TAnimalDatasource::icLastCalvingDate:
        case TAnimalDatasource::icLastInsDate:
        case TAnimalDatasource::icGroupNr:
        case TAnimalDatasource::icStatus:
        case TAnimalDatasource::icCullingDate:
        case TAnimalDatasource::icDamLifeNumber: column.Hidden = false; break;
        default: break;
        }
    }
    FAnimalDataSource->SetColumns(std::move(columns));
    FAnimalProxy = new TtvnGridSortProxy(this);
    FAnimalProxy->setSourceModel(FAnimalDataSource);
    // Rows stay where they are while the recorder types; a reload sorts again.
    FAnimalProxy->setDynamicSortFilter(false);

    grdtvAnimals->setModel(FAnimalProxy);
    grdtvAnimals->BandedHeader()->SetBandRowVisible(false);
    // Row numbers of the source would read as nonsense once sorted.
    grdtvAnimals->verticalHeader()->hide();
    grdtvAnimals->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdtvAnimals->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click opens the animal, so editing starts by typing or F2.
    grdtvAnimals->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    const int numberColumn = FAnimalDataSource->ColumnOfItemCode(TAnimalDatasource::icNumber);
    grdtvAnimals->setItemDelegateForColumn(numberColumn, new TAnimalNumberDelegate(grdtvAnimals));
    grdtvAnimals->setSortingEnabled(true);
    grdtvAnimals->sortByColumn(numberColumn, Qt::AscendingOrder);

    // Unsaved grid edits would be lost to the reload after the dialog: they are saved first,
    // and the save's reload must not lose the animal to edit.
    const auto askThenEdit = [this] {
        const Variant id = FAnimalDataSource->GetValue(grdtvAnimals->FocusedSourceRow(), TAnimalDatasource::icID);
        if (id.IsEmptyOrNull() || !AskSaveAnimals())
            return;
        const int row = FAnimalDataSource->FindRow(TAnimalDatasource::icID, id);
        if (row >= 0 && grdtvAnimals->FocusedSourceRow() != row)
            grdtvAnimals->FocusSourceRow(row);
        EditAnimal();
    };
    connect(grdtvAnimals, &QAbstractItemView::doubleClicked, this, askThenEdit);
    connect(grdtvAnimals->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (pgctrlMain->currentWidget() == tsAnimals && btnNewAnimal->isEnabled()) {
            const bool has = grdtvAnimals->currentIndex().isValid();
            btnEditAnimal->setEnabled(has);
            btnEditAnimal->setDefault(has);
        }
    });
    grdtvAnimals->SetOpenButton(btnEditAnimal);
    connect(btnEditAnimal, &QPushButton::clicked, this, askThenEdit);
    connect(btnNewAnimal, &QPushButton::clicked, this, [this] {
        if (AskSaveAnimals())
            NewAnimal();
    });
    connect(btnSaveAnimals, &QPushButton::clicked, this, [this] { PostAnimals(); });
    // Save waits while a cell holds what it could not take (a number with a refused digit).
    InstallSaveGuard(btnSaveAnimals, this);
    btnEditAnimal->setEnabled(false);
}

void TFrmClientFarms::LoadAnimals(qint64 AFarmID)
{
    const std::shared_ptr<IRestResult> result = GetOfFarm(QStringLiteral("/farms/animals"), AFarmID);
    FAnimalsFarmID = AFarmID;
    FRefusedAnimalRow = -1;
    if (result && result->GetSuccessful()) {
        IList<TAnimal> list;
        try {
            list = ReadList<TAnimal>(*result);
        } catch (...) {
            list.reset();
        }
        // Another farm's animals saved back from here would move to this farm.
        QString another;
        DropListOfAnother(list, AFarmID, [](const TAnimal &AAnimal) { return AAnimal.FARMID; }, &another);
        // An answer that cannot be read is said, never shown as a farm without animals.
        if (!list)
            ShowScreenMessage(Translate(QStringLiteral("Animals")),
                              Translate(QStringLiteral("Error: ")) + (another.isEmpty() ? FailureText(*result) : another), mtError);
        grdtvAnimals->setUpdatesEnabled(false);
        FAnimalDataSource->SetAnimalList(list ? list : std::make_shared<TObjectList<TAnimal>>());
        grdtvAnimals->resizeColumnsToContents();
        grdtvAnimals->setUpdatesEnabled(true);
        return;
    }
    // No other farm's animals under this farm's name.
    FAnimalDataSource->SetAnimalList(std::make_shared<TObjectList<TAnimal>>());
    if (result && result->GetHTTPStatus() == 404) {
        EnableControls(false);
        ShowScreenMessage(Translate(QStringLiteral("Server")), Translate(QStringLiteral("Connection to server lost!")), mtError);
    } else if (result && !result->GetContent().trimmed().isEmpty() && !ReportedByMainWindow(result->GetHTTPStatus())) {
        // A refusal's own message says what failed.
        result->SetErrorHandled(true);
        ShowScreenMessage(Translate(QStringLiteral("Animals")), Translate(QStringLiteral("Error: ")) + FailureText(*result), mtError);
    } else {
        ShowScreenMessage(Translate(QStringLiteral("Animals")), Translate(QStringLiteral("There is no data!")), mtInformation);
    }
}

void TFrmClientFarms::RefreshAnimals()
{
    const TtvnGridRowKeeper keeper(grdtvAnimals);
    LoadAnimals(FCurrentID);
    keeper.Restore();
    if (window()->isVisible())
        grdtvAnimals->setFocus();
    EnableControls(true);
}

bool TFrmClientFarms::PostAnimals()
{
    const IList<TAnimal> &list = FAnimalDataSource->AnimalList();
    const QString body = list ? AnimalListJson(*list) : QStringLiteral("[]");
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/farms/animals"))
        ->SetContentJson(body)
        ->SetBusyManager(GetBusyManager())
        ->Post(result);
    const QString caption = Translate(QStringLiteral("Animals"));
    const auto answer = result && result->GetSuccessful()
                            ? ReadRecord<TKRDRestValidate<TAnimal>>(*result)
                            : nullptr;
    if (!answer) {
        // The edits and their flag stay, so nothing is lost. A failed answer says what went
        // wrong in its content, unless the main window reports it itself.
        if (result && !result->GetSuccessful() && ReportedByMainWindow(result->GetHTTPStatus()))
            return false;
        if (result)
            result->SetErrorHandled(true);
        ShowScreenMessage(caption,
                        result && !result->GetSuccessful() ? FailureText(*result)
                                                           : Translate(QStringLiteral("Something went wrong")),
                        mtError);
        return false;
    }
    if (answer->Kind != vrkOK) {
        ShowScreenMessage(caption, answer->Message, mtError);
        grdtvAnimals->clearSelection();
        FRefusedAnimalRow = -1;
        if (answer->Data && answer->Data->ID.HasValue())
            FRefusedAnimalRow = FAnimalDataSource->FindRow(TAnimalDatasource::icID, Variant(answer->Data->ID.Value()));
        // Asked on the way to another page, the page comes back first (LeaveAnimals).
        if (pgctrlMain->currentWidget() == tsAnimals)
            FocusRefusedAnimal();
        return false;
    }
    ShowScreenMessage(Translate(QStringLiteral("MPR")), Translate(QStringLiteral("Batch entry data saved")), mtInformation);
    LoadAnimals(FAnimalsFarmID);
    return true;
}

void TFrmClientFarms::FocusRefusedAnimal()
{
    if (FRefusedAnimalRow < 0)
        return;
    const QModelIndex number = grdtvAnimals->MapFromSource(
        FAnimalDataSource->index(FRefusedAnimalRow, FAnimalDataSource->ColumnOfItemCode(TAnimalDatasource::icNumber)));
    if (!number.isValid())
        return;
    grdtvAnimals->setFocus();
    // One editor, on the refused number, with the keyboard: an editor still open elsewhere
    // is closed first (keeping what it holds), one already on the number only takes the focus.
    if (QWidget *open = grdtvAnimals->IsEditing() ? grdtvAnimals->indexWidget(grdtvAnimals->currentIndex()) : nullptr) {
        if (grdtvAnimals->currentIndex() == number) {
            open->setFocus();
            return;
        }
        grdtvAnimals->CommitEditor();
    }
    grdtvAnimals->setCurrentIndex(number);
    grdtvAnimals->scrollTo(number);
    grdtvAnimals->edit(number);
}

bool TFrmClientFarms::HasUnsavedChanges()
{
    return FAnimalDataSource && FAnimalDataSource->AnimalListModified();
}

bool TFrmClientFarms::AskSaveAnimals()
{
    if (!FAnimalDataSource->AnimalListModified())
        return true;
    // Cancel stays with the edits: leaving by mistake loses nothing and stores nothing.
    const int answer = ShowScreenMessage(Translate(QStringLiteral("Animals")),
                                       Translate(QStringLiteral("Would you like to save the animal data?")), mtInformation,
                                       {mdbYes, mdbNo, mdbCancel}, mdbYes);
    if (answer != mrYes && answer != mrNo)
        return false;
    if (answer == mrYes && !PostAnimals())
        return false;
    FAnimalDataSource->SetAnimalListModified(false);
    return true;
}

bool TFrmClientFarms::LeaveAnimals()
{
    if (AskSaveAnimals())
        return true;
    // Cancelled, or the save was refused: back to the edited farm's animals, with the edits.
    FCurrentID = FAnimalsFarmID;
    FCurrentIndex = -1;
    if (FFarmsList) {
        for (size_t i = 0; i < FFarmsList->size(); ++i) {
            const auto &farm = (*FFarmsList)[i];
            if (farm->ID.HasValue() && farm->ID.Value() == FCurrentID) {
                FCurrentIndex = qint64(i);
                const QString name = farm->Name.HasValue() ? farm->Name.Value() : QString();
                const QString ubn = farm->UBN.HasValue() ? farm->UBN.Value() : QString();
                lblFarmNameUBN->setText(name + QStringLiteral(" (") + ubn + QLatin1Char(')'));
                break;
            }
        }
    }
    {
        const QSignalBlocker blocker(pgctrlMain);
        pgctrlMain->setCurrentWidget(tsAnimals);
    }
    btnSaveAnimals->setVisible(true);
    FocusRefusedAnimal();
    return false;
}

void TFrmClientFarms::EditAnimal()
{
    const TAnimal *animal = FAnimalDataSource->Item(grdtvAnimals->FocusedSourceRow());
    if (!animal || !animal->ID.HasValue())
        return;
    // The animal dialog carries the farm of the listed animals.
    const qint64 farm = FAnimalsFarmID;
    if (farm <= 0)
        return;
    const TtvnGridRowKeeper keeper(grdtvAnimals);
    // A cancelled dialog reloads too: the kept id starts as the animal's.
    qint64 kept = animal->ID.Value();
    ExecuteEditAnimal(kept, farm, false,
                      [&kept](const TAnimalEditForm &ASaved) { kept = ASaved.ID.HasValue() ? ASaved.ID.Value() : 0; });
    if (kept != 0)
        LoadAnimals(farm);
    keeper.Restore(false);
    grdtvAnimals->setFocus();
}

void TFrmClientFarms::NewAnimal()
{
    const qint64 farm = FAnimalsFarmID;
    if (farm <= 0)
        return;
    const TtvnGridRowKeeper keeper(grdtvAnimals);
    grdtvAnimals->setCurrentIndex(QModelIndex());
    qint64 kept = 0;
    ExecuteEditAnimal(0, farm, false,
                      [&kept](const TAnimalEditForm &ASaved) { kept = ASaved.ID.HasValue() ? ASaved.ID.Value() : 0; });
    if (kept != 0) {
        LoadAnimals(farm);
        const int row = FAnimalDataSource->FindRow(TAnimalDatasource::icID, Variant(kept));
        if (row < 0 || !grdtvAnimals->FocusSourceRow(row))
            grdtvAnimals->setCurrentIndex(QModelIndex());
    } else {
        keeper.Restore(false);
    }
    if (grdtvAnimals->currentIndex().isValid())
        grdtvAnimals->setFocus();
    EnableControls(true);
}
