#pragma once
// The company meta data screen: pick a company (or type a new name), edit its typed values
// (texts and pictures) and save the whole company.

#include "fClient.Base.h"
#include "uClient.UnansweredCreate.h"
#include "uRestObjects.Company.h"
#include "uSO.h"

#include <memory>

class QComboBox;
class QPushButton;
class TdsCompany;
class TtvnGridView;

namespace Ui {
class TfrmEditCompanies;
}

class TfrmEditCompanies : public TfrmClientBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrmEditCompanies(QWidget *AParent = nullptr);
    ~TfrmEditCompanies() override;

    // Fills the combo box from the server's companies.
    void LoadCompanies();
    // True when the server's form is in the data source (also an unreadable one: no company).
    bool LoadCompany(qint64 AID);
    // An empty company named after the combo box's text.
    void NewCompany();
    void AddMetaItem();
    // Saves the company; an answer the server refused keeps the form as it is.
    void Save();
    // The file chooser's picture into the row's picture cell; false when cancelled or no picture.
    bool LoadPicture(int ARow);
    void ClearPicture(int ARow);
    void UpdateActions();

    TdsCompany *DataSource() const { return FdsCompany; }
    const IList<TCompanyBase> &Companies() const { return FCompanies; }

    QComboBox *cbCompany = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnSave = nullptr;
    TtvnGridView *grdCompany = nullptr;

protected:
    bool HasUnsavedChanges() override;

private:
    void CompanyChosen(int AIndex);
    // The combo box names the company the grid shows (after a switch the user declined).
    void ShowShownCompanyInCombo();
    // Whether the combo's text is the name of the company shown.
    bool NameOfShownCompanyTyped() const;
    void ShowCellMenu(const QPoint &APos);

    std::unique_ptr<Ui::TfrmEditCompanies> ui;
    IList<TCompanyBase> FCompanies;
    TdsCompany *FdsCompany = nullptr;
    TUnansweredCreateOf<TCompanyBase, QString> FUnanswered; // a new company's save without an answer, by name
};

// Registers the screen by its class name, and takes it back at shut-down.
void RegisterEditCompaniesForm();
void UnRegisterEditCompaniesForm();
