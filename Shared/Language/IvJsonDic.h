#pragma once
// The translation dictionary of the client: the languages and the rows of source (English)
// texts with their translations, read from the ZIP language file's entry "translation.json".
//
// Language 0 is the program's own language (English); language k (1 .. count - 1) is column k
// of each row. Texts are looked up by their English source text alone.

#include "uExceptions.h"
#include "uPlatformTypes.h"

#include <QHash>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// A language index outside the dictionary's range.
class ERangeError : public Exception
{
    using Exception::Exception;
};

// One language of the dictionary, as its "Languages" object describes it.
class TIvLanguage
{
public:
    QString EnglishName;
    QString NativeName;
    int Charset = 0;
    int CodePage = 0;
    int Primary = 0;       // primary language id
    int Sub = 0;           // sub-language id
    QString Variant;
    QString AllSubs;
    int DefaultSub = 0;
    int ActiveSub = 0;
    QString ISOLanguage;
    QString ISOAllCountries;
    QString ISODefaultCountry;
    QString FontName;
    int FontSize = 0;
    TDateTime LastImportDate;
    TDateTime LastChangeDate;

    // The later of the two dates.
    TDateTime LastModified() const;
    // Sub-language << 10 | primary language: Dutch (19, sub 1) is 1043.
    int LocaleId() const;
    // The ISO code by which the server names the language ("nl", "en").
    QString ISOKey() const;
};

// How a row's current translation was found.
enum TIvMatch { imNone, imNormal, imFallback };

struct TIvTranslation
{
    QString Source;
    QString Translation;
    TIvMatch Match = imNone;
};

class TIvJsonDictionary
{
public:
    TIvJsonDictionary();
    ~TIvJsonDictionary();
    TIvJsonDictionary(const TIvJsonDictionary &) = delete;
    TIvJsonDictionary &operator=(const TIvJsonDictionary &) = delete;

    QString Name() const { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &AValue) { FFileName = AValue; }

    // Reads the file: throws EDictionaryError when it is no ZIP archive, has no
    // "translation.json" or that entry is no JSON object. A missing file opens empty.
    void Open();
    void Close();
    bool IsOpen() const { return FOpen; }
    // Reads the dictionary from the text of "translation.json" (the same checks as Open).
    void OpenJson(const QByteArray &AJson);

    // "LanguageCount"; 0 when closed.
    int GetLanguageCount() const;
    // The language of "Languages"[AIndex]; nullptr past the array's end, for a negative index
    // and when closed.
    const TIvLanguage *GetLanguage(int AIndex) const;
    int GetLocaleCount() const { return 0; }
    // "TranslationCount"; 0 when closed.
    int GetTranslationCount() const;

    // The index of the language with that locale id / ISO code; -1 when none.
    int FindLanguageByLocale(int ALocale) const;
    int FindLanguageByISO(const QString &AIsoLanguage) const;

    // The active language: -1 none, 0 the source language. On an open dictionary a change
    // rebuilds the translations and runs OnLanguageChange; throws ERangeError ("Language index
    // %d is out of range") for an index below -2 or at or past the language count.
    int Language() const { return FLanguage; }
    void SetLanguage(int AIndex);
    // The language used when the active one has no text for a row; -1 none.
    int FallbackLanguage() const { return FFallbackLanguage; }
    void SetFallbackLanguage(int AIndex) { FFallbackLanguage = AIndex; }
    int SubLanguage() const { return FSubLanguage; }
    void SetSubLanguage(int AValue) { FSubLanguage = AValue; }
    // The ISO key of the active language; empty when there is none.
    QString LanguageISO() const;

    // The current translation of the English text, or the text itself when there is none.
    QString Translate(const QString &ASource) const;
    // The same by context (form and component are ignored): true when a translation was found.
    bool GetContextString(const QString &AForm, const QString &AComponent, const QString &ASource,
                          QString &ATranslation) const;
    // The rows of the active language, in the order of the file.
    std::vector<TIvTranslation> Translations() const;

    // Runs after each change of the active language on an open dictionary.
    std::function<void()> OnLanguageChange;

private:
    void BuildTranslations();
    void ReadLanguages();

    QString FName;
    QString FFileName;
    bool FOpen = false;
    int FLanguage = 0;
    int FFallbackLanguage = -1;
    int FSubLanguage = 0;
    int FLanguageCount = 0;
    int FTranslationCount = 0;
    std::vector<std::unique_ptr<TIvLanguage>> FLanguages;   // "Languages", possibly shorter
    std::vector<QStringList> FRows;                          // "Translations"
    std::vector<TIvTranslation> FTranslations;
    QHash<QString, int> FLookup;                             // source text -> index in FTranslations
    // Qt asks for its own texts from any thread; the rows change on the GUI thread only.
    mutable QReadWriteLock FTranslationsLock;
};

// A language file that exists but cannot be read.
class EDictionaryError : public Exception
{
    using Exception::Exception;
};
