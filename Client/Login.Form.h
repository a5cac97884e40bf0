#pragma once
// The login dialog: server, user name and password; posts the login and, on success, loads the
// server's menu, switches the language, refreshes the rights and remembers what was asked.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class IRestResult;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

// The parts of a server text: "[protocol://][user[:password]@]host[:port][/path]".
struct TServerAddress
{
    QString Protocol;   // without "://"
    QString User;
    QString Password;
    QString Host;
    QString Port;       // as written
    QString Path;
};
TServerAddress ParseServerAddress(const QString &AText);
// The server text without a user name and password written before its host.
QString ServerAddressWithoutUser(const QString &AText);
// Makes a file of remembered settings readable and writable by its owner only.
void KeepPrivate(const QString &AFileName);
// Creates the file when missing, private from the start.
void CreatePrivate(const QString &AFileName);

// The per-user file of remembered credentials.
QString LoginSettingsFileName();

class TfrmLogin : public QDialog
{
    Q_OBJECT
public:
    // Fills the dialog from the registry, the settings file and AArguments (the command line).
    explicit TfrmLogin(const QStringList &AArguments, QWidget *AParent = nullptr);
    ~TfrmLogin() override;

    // Shows the dialog modally with the program's command line; true when it closed with OK.
    static bool Execute();
    static bool Execute(const QStringList &AArguments);

    QString Translate(const QString &AText) const;

    // The OK action: only while the login page shows and both trimmed fields have text.
    bool OKEnabled() const;
    void OK();
    void Cancel();

    // The cipher keys of the remembered user name and password.
    static QString UserNameKey();
    static QString PasswordKey(const QString &AUserName);

    QComboBox *cbServer = nullptr;
    QLineEdit *edUsername = nullptr;
    QLineEdit *edPassword = nullptr;
    QComboBox *cbLanguage = nullptr;
    QCheckBox *chRememberLogin = nullptr;
    QAction *actnOK = nullptr;
    QAction *actnCancel = nullptr;

private:
    void BuildForm();
    void FillLanguages();
    void ReadRegistry();
    void ReadSettingsFile();
    void ReadArguments(const QStringList &AArguments);
    void UpdateActions();
    void LoginAnswered(const std::shared_ptr<IRestResult> &AResult);
    void SaveCredentials();
    void SaveServerAddress();
    void ShowError(const QString &AMessage);
    void ShowInformation(const QString &AMessage);

    QStringList FArguments;
    QStackedWidget *pcLogin = nullptr;
    QWidget *tsLogin = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    bool FHasFilledFile = false;
    bool FAutoLogin = false;
    bool FLoginPending = false;
};
