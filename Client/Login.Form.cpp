#include "Login.Form.h"

#include "IvJsonDic.h"
#include "RestServer.NoAnswer.h"
#include "Shared.ManagerContainer.h"
#include "Shared.TranslationManager.h"
#include "Splash.Form.h"
#include "uClient.MenuManager.h"
#include "uClient.RestActionManager.h"
#include "uClient.RightsManager.h"
#include "uEncryption.h"
#include "uGeneral.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uRestObjects.User.h"
#include "uSO.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Pieces of the cipher keys; a key is only ever put together at the moment it is used.
const char *const KeyText1 = "7qJ+d)6<}0xXskH]L0=tYvFYhVNnP,:.5+USNOXfE)P/1YaDUWhlIu]7*.FgQEKR";
const char *const KeyText11 = "yQDbR<IlF8H";
const char *const KeyText2 = "<s)gx33]O]je=HS]I(TNRllh=ysvR6cbIGDd!IAzFbk_*7>9HhvCe?;jN~:*gBE3";
const char *const KeyText3 = "P2pU#d]t^?.pD}j]Dh{!zQ?~U}625q7=.Tz&A@;Kj|#PWV%^LA<s)Kj+:LZL>IdD";
const char *const KeyText4 = "(}<w/@ufcPaXdw0YSN1{QS:9HgXBNSR3bV(060o^ywn@T-1jE0u0ssR:uJIt0=)M";
const char *const KeyText5 = "]#(3DRE_[*2A}iy|X[|4A~c+bam{u&0^!w6uHT(m7--iNJ,&1<=2T77&kJR)}yo2";

// Shown in the password box in place of a remembered password, which never leaves the manager.
const QString DummyPassword = QStringLiteral("**********");
// Read when the file has no password: never valid cipher text.
const QString NoPassword = QStringLiteral("-");

const QString SettingsSection = QStringLiteral("Data");
const QString UserNameEntry = QStringLiteral("gn");
const QString PasswordEntry = QStringLiteral("vc");
const QString ServerAddressValue = QStringLiteral("ServerAddress");

// The picture at the top, painted for the screen it is on: sharp at any device pixel ratio.
class TLoginPicture final : public QWidget
{
public:
    explicit TLoginPicture(QWidget *AParent) : QWidget(AParent) { setFixedSize(320, 70); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, QColor(139, 0, 0));
        gradient.setColorAt(1, QColor(90, 0, 0));
        painter.fillRect(rect(), gradient);
        painter.setPen(Qt::white);
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(26);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRect(16, 0, width() - 16, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("Milk Recording"));
    }
};

} // namespace

TServerAddress ParseServerAddress(const QString &AText)
{
    TServerAddress address;
    QString rest = AText.trimmed();
    const int scheme = rest.indexOf(QStringLiteral("://"));
    if (scheme >= 0) {
        address.Protocol = rest.left(scheme);
        rest = rest.mid(scheme + 3);
    }
    const int slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        address.Path = rest.mid(slash);
        rest = rest.left(slash);
    }
    const int at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString credentials = rest.left(at);
        rest = rest.mid(at + 1);
        const int colon = credentials.indexOf(QLatin1Char(':'));
        address.User = colon >= 0 ? credentials.left(colon) : credentials;
        if (colon >= 0)
            address.Password = credentials.mid(colon + 1);
    }
    if (rest.startsWith(QLatin1Char('['))) {
        // An IPv6 address in brackets.
        const int close = rest.indexOf(QLatin1Char(']'));
        address.Host = rest.left(close + 1);
        rest = close >= 0 ? rest.mid(close + 1) : QString();
        if (rest.startsWith(QLatin1Char(':')))
            address.Port = rest.mid(1);
    } else {
        const int colon = rest.lastIndexOf(QLatin1Char(':'));
        address.Host = colon >= 0 ? rest.left(colon) : rest;
        if (colon >= 0)
            address.Port = rest.mid(colon + 1);
    }
    return address;
}

QString ServerAddressWithoutUser(const QString &AText)
{
    const int scheme = AText.indexOf(QStringLiteral("://"));
    const int start = scheme >= 0 ? scheme + 3 : 0;
    int end = AText.indexOf(QLatin1Char('/'), start);
    if (end < 0)
        end = AText.size();
    if (end <= start)
        return AText;
    const int at = AText.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at < start)
        return AText;
    return AText.left(start) + AText.mid(at + 1);
}

void KeepPrivate(const QString &AFileName)
{
    if (QFileInfo::exists(AFileName))
        QFile::setPermissions(AFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void CreatePrivate(const QString &AFileName)
{
    // Made private before anything is written into it; rewriting keeps the permissions.
    if (!QFileInfo::exists(AFileName)) {
        QDir().mkpath(QFileInfo(AFileName).absolutePath());
        QFile create(AFileName);
        if (create.open(QIODevice::WriteOnly))
            create.close();
    }
    KeepPrivate(AFileName);
}

QString LoginSettingsFileName()
{
    QString folder = qEnvironmentVariable("LOCALAPPDATA");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("KRDClient.ini");
}

QString TfrmLogin::UserNameKey()
{
    return QString::fromLatin1(KeyText1) + QString::fromLatin1(KeyText11) + QString::fromLatin1(KeyText2);
}

QString TfrmLogin::PasswordKey(const QString &AUserName)
{
    return QString::fromLatin1(KeyText3) + AUserName + QString::fromLatin1(KeyText4) + QString::fromLatin1(KeyText11)
         + QString::fromLatin1(KeyText5);
}

TfrmLogin::TfrmLogin(const QStringList &AArguments, QWidget *AParent)
    : QDialog(AParent), FArguments(AArguments)
{
    BuildForm();
    FillLanguages();
    ReadRegistry();
    FHasFilledFile = false;
    ReadSettingsFile();
    ReadArguments(AArguments);
    UpdateActions();
    // Start in the first box that still needs typing.
    if (cbServer->currentText().isEmpty())
        cbServer->setFocus();
    else if (edUsername->text().isEmpty())
        edUsername->setFocus();
    else
        edPassword->setFocus();
    // Logs in as soon as the dialog runs.
    FAutoLogin = FindCmdLineSwitch(QStringLiteral("autologin"), AArguments);
    if (FAutoLogin)
        QTimer::singleShot(0, this, [this] {
            if (actnOK->isEnabled())
                OK();
        });
}

TfrmLogin::~TfrmLogin() = default;

bool TfrmLogin::Execute()
{
    return Execute(QCoreApplication::arguments());
}

bool TfrmLogin::Execute(const QStringList &AArguments)
{
    TfrmLogin dialog(AArguments);
    // Placed where the dialog would place itself before its window exists: moved once the
    // window exists, the window system reports the move back and the frame is asked for again.
    dialog.adjustPosition(dialog.parentWidget());
    return dialog.exec() == QDialog::Accepted;
}

QString TfrmLogin::Translate(const QString &AText) const
{
    return TranslateText(AText);
}

void TfrmLogin::BuildForm()
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setFixedSize(320, 271);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *picture = new TLoginPicture(this);
    picture->setObjectName(QStringLiteral("imgLogin"));
    layout->addWidget(picture);

    pcLogin = new QStackedWidget(this);
    pcLogin->setObjectName(QStringLiteral("pcLogin"));
    tsLogin = new QWidget(pcLogin);
    tsLogin->setObjectName(QStringLiteral("tsLogin"));
    tsLogin->setAutoFillBackground(true);
    QPalette page = tsLogin->palette();
    page.setColor(QPalette::Window, Qt::gray);
    page.setColor(QPalette::WindowText, Qt::white);
    tsLogin->setPalette(page);
    pcLogin->addWidget(tsLogin);
    layout->addWidget(pcLogin, 1);

    auto *form = new QFormLayout;
    cbServer = new QComboBox(tsLogin);
    cbServer->setObjectName(QStringLiteral("cbServer"));
    cbServer->setEditable(true);
    edUsername = new QLineEdit(tsLogin);
    edUsername->setObjectName(QStringLiteral("edUsername"));
    edPassword = new QLineEdit(tsLogin);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    cbLanguage = new QComboBox(tsLogin);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    cbLanguage->setVisible(false);
    auto *languageLabel = new QLabel(QStringLiteral("Language"), tsLogin);
    languageLabel->setVisible(false);
    form->addRow(new QLabel(QStringLiteral("Server"), tsLogin), cbServer);
    form->addRow(new QLabel(QStringLiteral("User name"), tsLogin), edUsername);
    form->addRow(new QLabel(QStringLiteral("Password"), tsLogin), edPassword);
    form->addRow(languageLabel, cbLanguage);

    chRememberLogin = new QCheckBox(QStringLiteral("Remember login"), tsLogin);
    chRememberLogin->setObjectName(QStringLiteral("chRememberLogin"));
    chRememberLogin->setChecked(false);

    actnOK = new QAction(QStringLiteral("OK"), this);
    actnOK->setObjectName(QStringLiteral("actnOK"));
    actnCancel = new QAction(QStringLiteral("Cancel"), this);
    actnCancel->setObjectName(QStringLiteral("actnCancel"));
    connect(actnOK, &QAction::triggered, this, [this] { OK(); });
    connect(actnCancel, &QAction::triggered, this, [this] { Cancel(); });

    btnOK = new QPushButton(QStringLiteral("OK"), tsLogin);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), tsLogin);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The product's buttons: dark red with white text.
    const QString buttonStyle = QStringLiteral(
        "QPushButton { background-color: rgb(139,0,0); color: white; font-family: Tahoma; font-size: 15px;"
        " border: 1px solid rgb(90,0,0); padding: 4px 14px; }"
        "QPushButton:disabled { color: rgb(215,180,180); }");
    btnOK->setStyleSheet(buttonStyle);
    btnCancel->setStyleSheet(buttonStyle);
    connect(btnOK, &QPushButton::clicked, actnOK, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, actnCancel, &QAction::trigger);
    connect(actnOK, &QAction::changed, btnOK, [this] { btnOK->setEnabled(actnOK->isEnabled()); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *pageLayout = new QVBoxLayout(tsLogin);
    pageLayout->addLayout(form);
    pageLayout->addLayout(buttons);
    pageLayout->addWidget(chRememberLogin);

    setTabOrder(cbServer, edUsername);
    setTabOrder(edUsername, edPassword);
    setTabOrder(edPassword, btnOK);
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, chRememberLogin);

    connect(edUsername, &QLineEdit::textChanged, this, [this] { UpdateActions(); });
    connect(edPassword, &QLineEdit::textChanged, this, [this] { UpdateActions(); });
    // A typed password counts again, not the remembered one.
    connect(edPassword, &QLineEdit::textEdited, this, [this] { FHasFilledFile = false; });
    connect(pcLogin, &QStackedWidget::currentChanged, this, [this] { UpdateActions(); });

    new TIvTranslator(this);
}

void TfrmLogin::FillLanguages()
{
    const std::shared_ptr<ITranslationManager> translations = GetTranslationManager();
    for (int i = 0; i < translations->GetLanguageCount(); ++i)
        if (const TIvLanguage *language = translations->GetLanguage(i))
            cbLanguage->addItem(language->NativeName, language->LocaleId());
    if (cbLanguage->count() > 0)
        cbLanguage->setCurrentIndex(0);
}

void TfrmLogin::ReadRegistry()
{
    QSettings registry(QCoreApplication::applicationName());
    if (registry.contains(ServerAddressValue))
        cbServer->setEditText(registry.value(ServerAddressValue).toString());
}

void TfrmLogin::ReadSettingsFile()
{
    const QString fileName = LoginSettingsFileName();
    if (!QFileInfo::exists(fileName))
        return;
    // A file that cannot be read or deciphered leaves the dialog as it is.
    try {
        QSettings file(fileName, QSettings::IniFormat);
        file.beginGroup(SettingsSection);
        const QString userName =
            DecryptString(file.value(UserNameEntry, Translate(QStringLiteral("Username"))).toString(), UserNameKey());
        if (edUsername->text().isEmpty() || edUsername->text() != Translate(QStringLiteral("Username"))) {
            const QString password = DecryptString(file.value(PasswordEntry, NoPassword).toString(), PasswordKey(userName));
            // Only a password that could be read back stands behind the dummy text.
            edPassword->setText(DummyPassword);
            FHasFilledFile = true;
            edUsername->setText(userName);
            GetRestActionManager()->SetPassword(password);
        }
    } catch (const std::exception &) {
    }
}

void TfrmLogin::ReadArguments(const QStringList &AArguments)
{
    // The last of each wins over the settings file.
    if (const auto server = FindCmdLineValue(QStringLiteral("/server:"), AArguments))
        cbServer->setEditText(*server);
    if (const auto user = FindCmdLineValue(QStringLiteral("/username:"), AArguments))
        edUsername->setText(*user);
    if (const auto password = FindCmdLineValue(QStringLiteral("/password:"), AArguments)) {
        edPassword->setText(*password);
        FHasFilledFile = false;
    }
}

bool TfrmLogin::OKEnabled() const
{
    return !FLoginPending && pcLogin->currentWidget() == tsLogin && !edUsername->text().trimmed().isEmpty()
        && !edPassword->text().trimmed().isEmpty();
}

void TfrmLogin::UpdateActions()
{
    actnOK->setEnabled(OKEnabled());
    btnOK->setEnabled(actnOK->isEnabled());
}

void TfrmLogin::ShowError(const QString &AMessage)
{
    ShowMessageDialog(Translate(QStringLiteral("Login")), AMessage, mtError, {mdbOK}, mdbOK, false, 460, true);
}

void TfrmLogin::ShowInformation(const QString &AMessage)
{
    ShowMessageDialog(Translate(QStringLiteral("Login")), AMessage, mtInformation, {mdbOK}, mdbOK, false, 460, true);
}

void TfrmLogin::OK()
{
    if (!OKEnabled())
        return;
    const TServerAddress address = ParseServerAddress(cbServer->currentText());
    if (address.Host.isEmpty())
        return;
    try {
        bool isNumber = false;
        const int port = address.Port.toInt(&isNumber);
        const QString protocol = address.Protocol.isEmpty() ? QStringLiteral("http") : address.Protocol;

        const std::shared_ptr<IKRDRestActionManager> rest = GetRestActionManager();
        rest->SetConnectionError([this] {
            ShowError(Translate(QStringLiteral("Error: ")) + QStringLiteral(" Connection failed!"));
        });
        rest->SetServer(address.Host);
        rest->SetPort(isNumber ? port : 80);
        rest->SetProto(protocol + QStringLiteral("://"));
        rest->SetUsername(edUsername->text());
        if (!FHasFilledFile)
            rest->SetPassword(QString(edPassword->text()).remove(QStringLiteral("\r\n")));
        rest->SetRestRootURI(QStringLiteral("/restapi"));
        rest->SetLanguageID(cbLanguage->currentData().toInt());
        rest->SetRestVersion(QStringLiteral("V1/"));

        TKRDLoginRequest request;
        request.ClientType = IsResultsUploaderName(QCoreApplication::applicationName()) ? 1 : 0;
        const QPointer<TfrmLogin> self(this);
        // One login at a time: OK waits for the answer.
        FLoginPending = true;
        UpdateActions();
        rest->NewAction()
            ->SetRestURI(QStringLiteral("/login"))
            ->SetContentJson(&request)
            ->PostASync([self](const std::shared_ptr<IRestResult> &AResult) {
                if (!self)
                    return;
                self->FLoginPending = false;
                self->UpdateActions();
                self->LoginAnswered(AResult);
            });
    } catch (const std::exception &E) {
        FLoginPending = false;
        UpdateActions();
        ShowError(Translate(QStringLiteral("Error: ")) + QString::fromUtf8(E.what()));
        throw;
    }
}

void TfrmLogin::Cancel()
{
    done(QDialog::Rejected);
}

void TfrmLogin::LoginAnswered(const std::shared_ptr<IRestResult> &AResult)
{
    std::unique_ptr<TKRDLoginResponse> answer;
    if (AResult->GetSuccessful())
        answer = Deserialize::CreateFromJSonUtf8<TKRDLoginResponse>(AResult->GetContentUtf8(), true);
    // A 200 we cannot read (a damaged body, a page of HTML, no JSON) is no login: without its
    // menu the program has nothing to show. The user may try again.
    if (AResult->GetHTTPStatus() == 200 && !answer) {
        AResult->SetErrorHandled(true);
        ShowError(Translate(QStringLiteral("Error: ")) + Translate(QStringLiteral("The login answer of the server could not be read.")));
        return;
    }
    if (answer) {
        TMenuItemArray menu;
        for (auto &item : answer->MainMenu)
            menu.push_back(std::move(item));
        GetMenuManager()->LoadMenus(nullptr, nullptr, &menu, nullptr, nullptr);
        GetTranslationManager()->SetLanguageISO(answer->Language.GetValueOrDefault());
    }
    switch (AResult->GetHTTPStatus()) {
    case 200:
        done(QDialog::Accepted);
        // The rights are read synchronously: the splash tells the user what the program waits for.
        TfrmSplash::ShowSplash(FArguments, false);
        try {
            // A rights manager made here reads the rights as it is made.
            const bool existed = GetManagerContainer() && GetManagerContainer()->IsCreated<IRightsManager>();
            const std::shared_ptr<IRightsManager> rights = GetRightsManager();
            if (existed)
                rights->Refresh();
        } catch (const std::exception &E) {
            // Rights that cannot be read now are read again before the next check.
            qWarning("Reading the rights failed: %s", E.what());
        }
        if (chRememberLogin->isChecked()) {
            SaveCredentials();
            SaveServerAddress();
        }
        break;
    case 401:
        ShowInformation(Translate(QStringLiteral("Invalid username or password!")));
        break;
    case 404:
        ShowInformation(Translate(QStringLiteral("Server not found!")));
        break;
    default:
        // A login changes nothing on the server: an unanswered one is a timeout, not a change
        // that may have been saved.
        ShowError(Translate(QStringLiteral("Error: "))
                  + (AResult->GetContent() == NoAnswerText() ? QStringLiteral("The operation timed out")
                                                             : AResult->GetContent()));
        done(QDialog::Rejected);
        break;
    }
}

void TfrmLogin::SaveCredentials()
{
    const std::shared_ptr<IKRDRestActionManager> rest = GetRestActionManager();
    const QString fileName = LoginSettingsFileName();
    CreatePrivate(fileName);
    QSettings file(fileName, QSettings::IniFormat);
    file.beginGroup(SettingsSection);
    file.setValue(UserNameEntry, EncryptString(rest->GetUsername(), UserNameKey()));
    if (edUsername->text().isEmpty() || edUsername->text() != Translate(QStringLiteral("Username")))
        file.setValue(PasswordEntry, EncryptString(rest->GetPassword(), PasswordKey(edUsername->text())));
    file.endGroup();
    file.sync();
    KeepPrivate(fileName);
}

void TfrmLogin::SaveServerAddress()
{
    QSettings registry(QCoreApplication::applicationName());
    CreatePrivate(registry.fileName());
    // A user name and password written into the address stay out of the settings.
    const QString server = ServerAddressWithoutUser(cbServer->currentText());
    if (!registry.contains(ServerAddressValue) || registry.value(ServerAddressValue).toString() != server)
        registry.setValue(ServerAddressValue, server);
    registry.sync();
    KeepPrivate(registry.fileName());
}
