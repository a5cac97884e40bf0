/*
 * Feeds the user interface with texts from one dictionary held by a process-wide manager. When the
 * dictionary's language changes it calls back into the manager, which renews the month and day
 * names, reinstalls the Qt translator, runs the registered handlers and last emits its signal.
 * Each form's translator object is such a handler: it walks the widget tree again and replaces
 * captions, tips and action texts. The English source of each text is kept in dynamic properties
 * on the object, so every switch starts from English.
 */
#include "Shared.TranslationManager.h"

#include "IvJsonDic.h"
#include "uFormatSettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBox>
#include <QTranslator>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

std::shared_ptr<TTranslationManager> &InstanceVariable()
{
    static std::shared_ptr<TTranslationManager> instance;
    return instance;
}

// These English names are the lookup keys, so a language change starts from them and not from the
// names now in the format settings. "May" stands in both month tables and gets one translation,
// because the dictionary looks up by source text alone.
const char *const ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
const char *const ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Qt's own texts (standard buttons, dialogs, edit menus) go through the dictionary too.
class TIvDialogTranslator : public QTranslator
{
public:
    explicit TIvDialogTranslator(const TIvJsonDictionary &ADictionary) : FDictionary(ADictionary) {}

    QString translate(const char *AContext, const char *ASourceText, const char *ADisambiguation,
                      int AN) const override
    {
        Q_UNUSED(AContext);
        Q_UNUSED(ADisambiguation);
        Q_UNUSED(AN);
        QString translation;
        if (ASourceText && FDictionary.GetContextString(QString(), QString(), QString::fromUtf8(ASourceText), translation))
            return translation;
        // A null string tells Qt that this translator has no text, and Qt goes on to the next
        // translator or the source text.
        return QString();
    }
    // The base class would report empty because no message file is loaded, and Qt sends no
    // language-change event when an empty translator is installed.
    bool isEmpty() const override { return false; }

private:
    // Held by reference: the dictionary must outlive the translator, which the manager's member
    // order ensures.
    const TIvJsonDictionary &FDictionary;
};

// One translatable text of an object, kept with the English source it came from.
void TranslateProperty(QObject *AObject, const QByteArray &AKey, const QString &ACurrent,
                   const std::function<void(const QString &)> &ASetter)
{
    const QByteArray sourceKey = "_krdSrc_" + AKey;
    const QByteArray shownKey = "_krdTr_" + AKey;
    const QVariant storedSource = AObject->property(sourceKey.constData());
    const QVariant storedShown = AObject->property(shownKey.constData());
    // A label reading "Open" and shown as "Openen" stores that pair; at the next switch the
    // current "Openen" matches the shown text, so "Open" is looked up again. If the program has
    // meanwhile set "Close", nothing matches and "Close" becomes the new source.
    QString source = ACurrent;
    // A text the program changed since the last translation is English again.
    if (storedSource.isValid() && storedShown.isValid() && storedShown.toString() == ACurrent)
        source = storedSource.toString();
    if (source.isEmpty())
        return;
    const QString translated = ::TranslateText(source);
    AObject->setProperty(sourceKey.constData(), source);
    AObject->setProperty(shownKey.constData(), translated);
    if (translated != ACurrent)
        ASetter(translated);
}

bool Skipped(const QObject *AObject)
{
    return AObject->property("krdNoTranslate").toBool();
}

void TranslateAction(QAction *AAction)
{
    if (Skipped(AAction))
        return;
    TranslateProperty(AAction, "text", AAction->text(), [AAction](const QString &AText) { AAction->setText(AText); });
    // An action with no tool tip of its own reports one made from its text, which is translated by
    // now. Unless that text is itself a source in the dictionary, it comes back unchanged and the
    // tool tip goes on following the text.
    TranslateProperty(AAction, "toolTip", AAction->toolTip(),
                  [AAction](const QString &AText) { AAction->setToolTip(AText); });
    TranslateProperty(AAction, "statusTip", AAction->statusTip(),
                  [AAction](const QString &AText) { AAction->setStatusTip(AText); });
}

void TranslateOneWidget(QWidget *AWidget)
{
    // The flag covers this widget's own texts, tabs and actions; TranslateComponent visits the
    // child widgets separately, so each needs its own flag.
    if (Skipped(AWidget))
        return;
    TranslateProperty(AWidget, "windowTitle", AWidget->windowTitle(),
                  [AWidget](const QString &AText) { AWidget->setWindowTitle(AText); });
    TranslateProperty(AWidget, "toolTip", AWidget->toolTip(),
                  [AWidget](const QString &AText) { AWidget->setToolTip(AText); });
    TranslateProperty(AWidget, "statusTip", AWidget->statusTip(),
                  [AWidget](const QString &AText) { AWidget->setStatusTip(AText); });
    if (auto *label = qobject_cast<QLabel *>(AWidget))
        TranslateProperty(label, "text", label->text(), [label](const QString &AText) { label->setText(AText); });
    else if (auto *button = qobject_cast<QAbstractButton *>(AWidget))
        TranslateProperty(button, "text", button->text(), [button](const QString &AText) { button->setText(AText); });
    else if (auto *group = qobject_cast<QGroupBox *>(AWidget))
        TranslateProperty(group, "title", group->title(), [group](const QString &AText) { group->setTitle(AText); });
    else if (auto *edit = qobject_cast<QLineEdit *>(AWidget))
        TranslateProperty(edit, "placeholderText", edit->placeholderText(),
                      [edit](const QString &AText) { edit->setPlaceholderText(AText); });
    else if (auto *menu = qobject_cast<QMenu *>(AWidget))
        TranslateProperty(menu, "title", menu->title(), [menu](const QString &AText) { menu->setTitle(AText); });
    if (auto *tabs = qobject_cast<QTabWidget *>(AWidget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            // Tabs are keyed by their page, which keeps its key when tabs move.
            QWidget *page = tabs->widget(i);
            // The setter looks up the page's index when it runs, and does not rely on i.
            TranslateProperty(page, "tabText", tabs->tabText(i), [tabs, page](const QString &AText) {
                tabs->setTabText(tabs->indexOf(page), AText);
            });
        }
    } else if (auto *toolBox = qobject_cast<QToolBox *>(AWidget)) {
        for (int i = 0; i < toolBox->count(); ++i) {
            QWidget *page = toolBox->widget(i);
            TranslateProperty(page, "itemText", toolBox->itemText(i), [toolBox, page](const QString &AText) {
                toolBox->setItemText(toolBox->indexOf(page), AText);
            });
        }
    }
    // An action shared by a menu and a tool bar comes by twice; the second time its text equals
    // the stored translation, so the setter is not called again.
    for (QAction *action : AWidget->actions())
        TranslateAction(action);
}

} // namespace

int TMulticastNotifyEvent::Add(THandler AHandler)
{
    // Handles count up from 1 and are not reused, so removing an old one twice cannot hit a later
    // handler.
    const int handle = FNextHandle++;
    FHandlers.emplace_back(handle, std::move(AHandler));
    return handle;
}

void TMulticastNotifyEvent::Remove(int AHandle)
{
    FHandlers.erase(std::remove_if(FHandlers.begin(), FHandlers.end(),
                                   [AHandle](const auto &AEntry) { return AEntry.first == AHandle; }),
                    FHandlers.end());
}

void TMulticastNotifyEvent::Invoke(QObject *ASender) const
{
    // A handler may add or remove handlers: run a copy.
    const auto handlers = FHandlers;
    for (const auto &entry : handlers)
        if (entry.second)
            entry.second(ASender);
}

TTranslationManager::TTranslationManager()
    : FDictionary(std::make_unique<TIvJsonDictionary>()),
      FDialogModule(std::make_unique<TIvDialogTranslator>(*FDictionary))
{
    FDictionary->SetName(QStringLiteral("Dictionary"));
    FDictionary->SetSubLanguage(0);
    FDictionary->SetLanguage(0);
    // Set after the initial SetLanguage, so LanguageChange cannot run while the manager is still
    // being built.
    FDictionary->OnLanguageChange = [this] { LanguageChange(); };
    // Without an application object there is nothing to install into yet; LanguageChange then
    // installs the translator at a later change.
    if (QCoreApplication::instance())
        QCoreApplication::installTranslator(FDialogModule.get());
}

TTranslationManager::~TTranslationManager()
{
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(FDialogModule.get());
    FDictionary->OnLanguageChange = nullptr;
}

std::shared_ptr<TTranslationManager> TTranslationManager::Instance()
{
    std::shared_ptr<TTranslationManager> &instance = InstanceVariable();
    if (!instance)
        instance = std::make_shared<TTranslationManager>();
    return instance;
}

void TTranslationManager::ReleaseInstance()
{
    // Drops one reference only: each TIvTranslator holds its own, so the old manager lives until
    // the last of them is gone.
    InstanceVariable().reset();
}

bool TTranslationManager::LoadDictionary(const QString &AFileName, int ALocale)
{
    // Leaves before Close, so a dictionary loaded earlier stays in use.
    if (!QFileInfo::exists(AFileName))
        return true;
    bool result = true;
    try {
        FDictionary->Close();
        FDictionary->SetFileName(AFileName);
        FDictionary->Open();
    } catch (const std::exception &) {
        result = false;
    }
    const int locale = ALocale == -1 ? 0 : ALocale;
    // A locale id is sub-language << 10 | primary, so 1043 is looked up, while 0, -1 (turned into
    // 0 above) or a bare 19 select no language.
    const int language = locale <= 1000 ? -1 : FDictionary->FindLanguageByLocale(locale);
    FDictionary->SetLanguage(language);
    return result;
}

void TTranslationManager::SetLanguageISO(const QString &AIsoLanguage)
{
    if (FDictionary->GetLanguageCount() > 0)
        FDictionary->SetLanguage(FDictionary->FindLanguageByISO(AIsoLanguage));
}

QString TTranslationManager::GetLanguageISO() const
{
    return FDictionary->LanguageISO();
}

const TIvLanguage *TTranslationManager::GetLanguage(int AIndex) const
{
    return FDictionary->GetLanguage(AIndex);
}

int TTranslationManager::GetLanguageCount() const
{
    return FDictionary->GetLanguageCount();
}

void TTranslationManager::LanguageChange()
{
    TFormatSettings settings = FormatSettings();
    // The lists are refilled by appending, so without the clearing 12 month names would grow to
    // 24. Translate hands back the English name when it has no other, which keeps each list at
    // full length.
    settings.ShortMonthNames.clear();
    settings.LongMonthNames.clear();
    settings.ShortDayNames.clear();
    settings.LongDayNames.clear();
    for (const char *name : ShortMonthNames)
        settings.ShortMonthNames.append(FDictionary->Translate(QString::fromLatin1(name)));
    for (const char *name : LongMonthNames)
        settings.LongMonthNames.append(FDictionary->Translate(QString::fromLatin1(name)));
    for (const char *name : ShortDayNames)
        settings.ShortDayNames.append(FDictionary->Translate(QString::fromLatin1(name)));
    for (const char *name : LongDayNames)
        settings.LongDayNames.append(FDictionary->Translate(QString::fromLatin1(name)));
    // Stored before the handlers run, so a form that formats a date while retranslating gets the
    // new names.
    SetFormatSettings(settings);

    // Reinstalling the translator sends every widget Qt's language-change event.
    if (QCoreApplication::instance()) {
        QCoreApplication::removeTranslator(FDialogModule.get());
        QCoreApplication::installTranslator(FDialogModule.get());
    }

    FOnLanguageChanged.Invoke(this);
    Q_EMIT LanguageChanged();
}

std::shared_ptr<ITranslationManager> GetTranslationManager()
{
    return TTranslationManager::Instance();
}

QString TranslateText(const QString &AText)
{
    return TTranslationManager::Instance()->Dictionary().Translate(AText);
}

void TranslateComponent(QWidget *AWidget)
{
    if (!AWidget)
        return;
    TranslateOneWidget(AWidget);
    for (QWidget *child : AWidget->findChildren<QWidget *>())
        TranslateOneWidget(child);
}

TIvTranslator::TIvTranslator(QWidget *AForm)
    : QObject(AForm), FForm(AForm), FManager(TTranslationManager::Instance())
{
    setObjectName(QStringLiteral("Translator"));
    // The handler captures this object, so the destructor has to remove it by this handle.
    FHandle = FManager->GetOnLanguageChanged().Add([this](QObject *) { Translate(); });
    Translate();
}

TIvTranslator::~TIvTranslator()
{
    FManager->GetOnLanguageChanged().Remove(FHandle);
}

void TIvTranslator::Translate()
{
    if (FForm)
        TranslateComponent(FForm);
}
