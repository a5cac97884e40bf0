#pragma once
// The dialog of one conception service: name, user name, password and address. The password
// is sent enciphered.

#include "fClient.BaseEdit.h"
#include "uClient.UnansweredCreate.h"

#include <QStringList>

#include <memory>

class QPushButton;
class TConceptionService;
class TcxTextEdit;

namespace Ui {
class TfrmEditConceptionService;
}

class TfrmEditConceptionService : public TfrmBaseEdit
{
    Q_OBJECT
public:
    // AID 0 edits a new service.
    explicit TfrmEditConceptionService(qint64 AID, QWidget *AParent = nullptr);
    ~TfrmEditConceptionService() override;

    // Shows the dialog for AID; True when it closed with Save or Delete, and then AID is the
    // service's id (the server's id of a new one).
    static bool Execute(qint64 &AID);

    qint64 ID() const { return FID; }

    // Fills the editors (the service is fetched when the id is above 0).
    void LoadService();
    // Posts the service; closes with OK when the server took it, else shows why and stays.
    void Save();
    // Asks, deletes and closes with Yes.
    void Delete();

    TcxTextEdit *edName = nullptr;
    TcxTextEdit *edUsername = nullptr;
    TcxTextEdit *edPassword = nullptr;
    TcxTextEdit *edURL = nullptr;
    QPushButton *btnDelete = nullptr;

private:
    std::unique_ptr<Ui::TfrmEditConceptionService> ui;
    qint64 FID = 0;
    // A new service's save without an answer, by name.
    TUnansweredCreateOf<TConceptionService, QString> FUnanswered;
};

// Installs the dialog's launcher.
void RegisterEditConceptionServiceDialog();
