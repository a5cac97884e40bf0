#pragma once
// The translation manager: the process-wide owner of the default dictionary ("Dictionary").
// It loads the language file, selects the language by locale id or ISO code and, on each
// change, translates the month and day names of the format settings and raises its
// language-changed event.
//
// Forms are written in English; TranslateComponent translates a widget tree through the
// default dictionary, and a TIvTranslator keeps a form translated across language changes.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTranslator;
class QWidget;
class TIvJsonDictionary;
class TIvLanguage;

// An event with any number of handlers, called in the order they were added.
class TMulticastNotifyEvent
{
public:
    using THandler = std::function<void(QObject *ASender)>;

    // Returns the handle that Remove takes.
    int Add(THandler AHandler);
    void Remove(int AHandle);
    int Count() const { return int(FHandlers.size()); }
    void Invoke(QObject *ASender) const;

private:
    std::vector<std::pair<int, THandler>> FHandlers;
    int FNextHandle = 1;
};

class ITranslationManager
{
public:
    virtual ~ITranslationManager() = default;

    // A missing file is no error (True, nothing changes). False when the file cannot be read;
    // the language of the locale id is selected all the same (none for 1000 or less).
    virtual bool LoadDictionary(const QString &AFileName, int ALocale) = 0;
    // Selects the language of the ISO code (none when unknown); nothing without languages.
    virtual void SetLanguageISO(const QString &AIsoLanguage) = 0;
    virtual QString GetLanguageISO() const = 0;
    virtual TMulticastNotifyEvent &GetOnLanguageChanged() = 0;
    // nullptr for an index the file describes no language for.
    virtual const TIvLanguage *GetLanguage(int AIndex) const = 0;
    virtual int GetLanguageCount() const = 0;
};

class TTranslationManager : public QObject, public ITranslationManager
{
    Q_OBJECT
public:
    TTranslationManager();
    ~TTranslationManager() override;

    // The process-wide manager, made on the first call.
    static std::shared_ptr<TTranslationManager> Instance();
    // Drops the process-wide manager (end of the program; tests start afresh with it).
    static void ReleaseInstance();

    bool LoadDictionary(const QString &AFileName, int ALocale) override;
    void SetLanguageISO(const QString &AIsoLanguage) override;
    QString GetLanguageISO() const override;
    TMulticastNotifyEvent &GetOnLanguageChanged() override { return FOnLanguageChanged; }
    const TIvLanguage *GetLanguage(int AIndex) const override;
    int GetLanguageCount() const override;

    TIvJsonDictionary &Dictionary() { return *FDictionary; }
    const TIvJsonDictionary &Dictionary() const { return *FDictionary; }

Q_SIGNALS:
    // Raised after OnLanguageChanged, for widgets that prefer a signal.
    void LanguageChanged();

private:
    void LanguageChange();

    TMulticastNotifyEvent FOnLanguageChanged;
    std::unique_ptr<TIvJsonDictionary> FDictionary;
    // Translates Qt's own texts (standard buttons and dialogs) through the dictionary.
    std::unique_ptr<QTranslator> FDialogModule;
};

std::shared_ptr<ITranslationManager> GetTranslationManager();

// The default dictionary's translation of an English text; the text itself when it has none.
QString TranslateText(const QString &AText);

// Translates the user-visible texts of the widget and its children (window title, labels,
// buttons, group boxes, tab captions, column headers, tool tips, placeholders, actions). Each
// text's English source is remembered on the object, so a later call after a language switch
// translates from English again. Objects whose property "krdNoTranslate" is true are skipped.
void TranslateComponent(QWidget *AWidget);

// Keeps a form translated: translates it when made and again after every language change,
// as long as the form lives. Made as a child of the form.
class TIvTranslator : public QObject
{
    Q_OBJECT
public:
    explicit TIvTranslator(QWidget *AForm);
    ~TIvTranslator() override;

    void Translate();

private:
    QPointer<QWidget> FForm;
    std::shared_ptr<TTranslationManager> FManager;
    int FHandle = 0;
};
