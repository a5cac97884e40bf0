/*
 * Loads a translation table from a JSON entry in a ZIP archive and looks up source texts in the
 * chosen language. Open reads the entry and passes it to OpenJson, which parses into locals,
 * commits them to the members and calls BuildTranslations. That derives FTranslations and its
 * index FLookup from FRows for FLanguage, and SetLanguage repeats it on a change.
 * FTranslationsLock guards those two derived members; the raw rows, languages and FLanguage are
 * changed outside it, so loading, closing and switching must not overlap one another.
 */
#include "IvJsonDic.h"

#include "uSO.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QFileInfo>

#include <algorithm>

namespace {

const char *const JsonEntryName = "translation.json";

// A non-object, a missing member and a JSON null all give nullptr, so the callers below apply one
// default for the three. The pointer refers into the document and is valid only as long as that
// lives.
const TJsonValue *Member(const TJsonValue &AObject, const char *AName)
{
    if (!AObject.IsObject())
        return nullptr;
    const auto found = AObject.FindMember(AName);
    if (found == AObject.MemberEnd() || found->value.IsNull())
        return nullptr;
    return &found->value;
}

QString StringMember(const TJsonValue &AObject, const char *AName)
{
    const TJsonValue *value = Member(AObject, AName);
    return value ? krd::json::AsString(*value) : QString();
}

int IntMember(const TJsonValue &AObject, const char *AName)
{
    const TJsonValue *value = Member(AObject, AName);
    return value ? krd::json::AsInt32(*value) : 0;
}

// A missing member, empty text and unreadable text all end in a default TDateTime, so a bad date
// does not stop the load.
TDateTime DateMember(const TJsonValue &AObject, const char *AName)
{
    const QString text = StringMember(AObject, AName);
    if (text.isEmpty())
        return TDateTime();
    try {
        return JsonUtils::JSONToDateTime(text, dtfDateTime);
    } catch (const Exception &) {
        // A date the file cannot tell only leaves the language's dates empty.
        return TDateTime();
    }
}

QByteArray ReadJsonEntry(const QString &AFileName)
{
    QuaZip zip(AFileName);
    if (!zip.open(QuaZip::mdUnzip))
        throw EDictionaryError(QStringLiteral("The language file \"%1\" is no ZIP archive").arg(AFileName));
    if (!zip.setCurrentFile(QString::fromLatin1(JsonEntryName)))
        throw EDictionaryError(
            QStringLiteral("The language file \"%1\" holds no \"%2\"").arg(AFileName, QString::fromLatin1(JsonEntryName)));
    // QuaZipFile reads the archive's current file, so setCurrentFile must have succeeded before.
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        throw EDictionaryError(QStringLiteral("\"%1\" cannot be read from \"%2\"")
                                   .arg(QString::fromLatin1(JsonEntryName), AFileName));
    const QByteArray bytes = entry.readAll();
    const bool complete = entry.getZipError() == UNZ_OK;
    entry.close();
    // The error is tested twice because the checksum is compared when the entry closes; a CRC
    // mismatch shows after close(), not after readAll().
    if (!complete || entry.getZipError() != UNZ_OK)
        throw EDictionaryError(QStringLiteral("\"%1\" in \"%2\" is damaged")
                                   .arg(QString::fromLatin1(JsonEntryName), AFileName));
    zip.close();
    return bytes;
}

} // namespace

TDateTime TIvLanguage::LastModified() const
{
    return LastChangeDate.Value > LastImportDate.Value ? LastChangeDate : LastImportDate;
}

// Packs the pair as a Windows language identifier, Primary in the low 10 bits: Primary 9 with Sub
// 1 gives 1024 + 9 = 1033.
int TIvLanguage::LocaleId() const
{
    return (Sub << 10) | Primary;
}

QString TIvLanguage::ISOKey() const
{
    return ISOLanguage;
}

TIvJsonDictionary::TIvJsonDictionary() = default;
TIvJsonDictionary::~TIvJsonDictionary() = default;

// A missing file opens as an empty dictionary without languages. If reading an existing one
// throws, the dictionary stays closed, as Close has already run.
void TIvJsonDictionary::Open()
{
    Close();
    QByteArray json;
    if (QFileInfo::exists(FFileName))
        json = ReadJsonEntry(FFileName);
    else
        json = QByteArrayLiteral("{}");
    OpenJson(json);
}

void TIvJsonDictionary::OpenJson(const QByteArray &AJson)
{
    Close();
    TJsonDocument document;
    document.Parse(AJson.constData(), AJson.size());
    if (document.HasParseError() || !document.IsObject())
        throw EDictionaryError(QStringLiteral("\"%1\" is no JSON object").arg(QString::fromLatin1(JsonEntryName)));
    // Results gather in locals until the whole document is read, so an exception leaves the
    // members as Close set them, not half filled.
    int languageCount = 0;
    int translationCount = 0;
    std::vector<std::unique_ptr<TIvLanguage>> languages;
    std::vector<QStringList> rows;
    try {
        // The counts are JSON members of their own, not derived from the array sizes; GetLanguage
        // therefore checks its index against both.
        languageCount = std::max(0, IntMember(document, "LanguageCount"));
        translationCount = std::max(0, IntMember(document, "TranslationCount"));
        if (const TJsonValue *array = Member(document, "Languages")) {
            if (!array->IsArray())
                throw EDictionaryError(QStringLiteral("\"Languages\" is no array"));
            for (const TJsonValue &item : array->GetArray()) {
                auto language = std::make_unique<TIvLanguage>();
                language->EnglishName = StringMember(item, "EnglishName");
                language->NativeName = StringMember(item, "NativeName");
                language->Charset = IntMember(item, "Charset");
                language->CodePage = IntMember(item, "CodePage");
                language->Primary = IntMember(item, "Primary");
                language->Sub = IntMember(item, "Sub");
                language->Variant = StringMember(item, "Variant");
                language->AllSubs = StringMember(item, "AllSubs");
                language->DefaultSub = IntMember(item, "DefaultSub");
                language->ActiveSub = IntMember(item, "ActiveSub");
                language->ISOLanguage = StringMember(item, "ISOLanguage");
                language->ISOAllCountries = StringMember(item, "ISOAllCountries");
                language->ISODefaultCountry = StringMember(item, "ISODefaultCountry");
                language->FontName = StringMember(item, "FontName");
                language->FontSize = IntMember(item, "FontSize");
                language->LastImportDate = DateMember(item, "LastImportDate");
                language->LastChangeDate = DateMember(item, "LastChangeDate");
                languages.push_back(std::move(language));
            }
        }
        if (const TJsonValue *array = Member(document, "Translations")) {
            if (!array->IsArray())
                throw EDictionaryError(QStringLiteral("\"Translations\" is no array"));
            for (const TJsonValue &item : array->GetArray()) {
                if (!item.IsArray())
                    throw EDictionaryError(QStringLiteral("A row of \"Translations\" is no array"));
                QStringList row;
                // A null cell still takes its place in the row: the column number is the language
                // index, and skipping it would shift the later languages.
                for (const TJsonValue &cell : item.GetArray())
                    row.append(cell.IsNull() ? QString() : krd::json::AsString(cell));
                rows.push_back(std::move(row));
            }
        }
    } catch (const EJsonException &e) {
        throw EDictionaryError(e.Message());
    }
    FLanguageCount = languageCount;
    FTranslationCount = translationCount;
    FLanguages = std::move(languages);
    FRows = std::move(rows);
    FOpen = true;
    // SetLanguage stores an index unchecked while closed, so it is checked here: 5 with three
    // languages becomes -1. This must precede BuildTranslations, which uses it as a column.
    if (FLanguage >= FLanguageCount)
        FLanguage = -1;
    BuildTranslations();
}

// FLanguage is left alone, so a later Open returns to the same language if its index still exists.
void TIvJsonDictionary::Close()
{
    FOpen = false;
    FLanguageCount = 0;
    FTranslationCount = 0;
    FLanguages.clear();
    FRows.clear();
    QWriteLocker lock(&FTranslationsLock);
    FTranslations.clear();
    FLookup.clear();
}

int TIvJsonDictionary::GetLanguageCount() const
{
    return FOpen ? FLanguageCount : 0;
}

// The dictionary keeps ownership; the pointer dies with Close or the next load. Callers must
// expect nullptr where the count exceeds the loaded languages.
const TIvLanguage *TIvJsonDictionary::GetLanguage(int AIndex) const
{
    if (!FOpen || AIndex < 0 || AIndex >= FLanguageCount || AIndex >= int(FLanguages.size()))
        return nullptr;
    return FLanguages[size_t(AIndex)].get();
}

int TIvJsonDictionary::GetTranslationCount() const
{
    return FOpen ? FTranslationCount : 0;
}

int TIvJsonDictionary::FindLanguageByLocale(int ALocale) const
{
    for (int i = 0; i < GetLanguageCount(); ++i) {
        const TIvLanguage *language = GetLanguage(i);
        if (language && language->LocaleId() == ALocale)
            return i;
    }
    return -1;
}

// Matches without regard to case, lowest index first. With ISOLanguage "nl" and default country
// "NL", both "nl" and "NL-nl" match, but "nl-BE" does not.
int TIvJsonDictionary::FindLanguageByISO(const QString &AIsoLanguage) const
{
    if (AIsoLanguage.isEmpty())
        return -1;
    for (int i = 0; i < GetLanguageCount(); ++i) {
        const TIvLanguage *language = GetLanguage(i);
        if (!language)
            continue;
        if (language->ISOKey().compare(AIsoLanguage, Qt::CaseInsensitive) == 0)
            return i;
        // "nl-NL" names the language with its default country.
        const QString withCountry = language->ISOLanguage + QLatin1Char('-') + language->ISODefaultCountry;
        if (!language->ISODefaultCountry.isEmpty() && withCountry.compare(AIsoLanguage, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TIvJsonDictionary::SetLanguage(int AIndex)
{
    if (!FOpen) {
        FLanguage = AIndex;
        return;
    }
    if (AIndex == FLanguage)
        return;
    if (AIndex < -2 || AIndex >= FLanguageCount)
        throw ERangeError(QStringLiteral("Language index %1 is out of range").arg(AIndex));
    FLanguage = AIndex;
    BuildTranslations();
    // Called after the rebuild, with the lock released, so a handler can call Translate and gets
    // the new texts.
    if (OnLanguageChange)
        OnLanguageChange();
}

QString TIvJsonDictionary::LanguageISO() const
{
    const TIvLanguage *language = GetLanguage(FLanguage);
    return language ? language->ISOKey() : QString();
}

void TIvJsonDictionary::BuildTranslations()
{
    QWriteLocker lock(&FTranslationsLock);
    FTranslations.clear();
    FLookup.clear();
    // Column 0 holds the source texts, so index 0 and the negative ones need no table; Translate
    // then returns its argument.
    if (FLanguage <= 0)
        return;
    const auto cell = [](const QStringList &ARow, int AIndex) {
        return AIndex >= 0 && AIndex < ARow.size() ? ARow.at(AIndex) : QString();
    };
    FTranslations.reserve(FRows.size());
    for (const QStringList &row : FRows) {
        TIvTranslation entry;
        entry.Source = cell(row, 0);
        const QString active = cell(row, FLanguage);
        const QString fallback = FFallbackLanguage > 0 ? cell(row, FFallbackLanguage) : QString();
        // For the row "Open", "", "Ouvrir" with FLanguage 1 and FFallbackLanguage 2, the empty
        // active cell gives way to "Ouvrir", marked imFallback.
        if (!active.isEmpty()) {
            entry.Translation = active;
            entry.Match = imNormal;
        } else if (!fallback.isEmpty()) {
            entry.Translation = fallback;
            entry.Match = imFallback;
        }
        // The first row of a source text wins.
        if (!FLookup.contains(entry.Source))
            FLookup.insert(entry.Source, int(FTranslations.size()));
        // FLookup took the size before this push as the index, so the push must follow. A
        // duplicate source is still appended, though FLookup does not lead to it.
        FTranslations.push_back(std::move(entry));
    }
}

// AForm and AComponent do not affect the result. ATranslation is left untouched when false is
// returned, which also happens for a known text whose Match is imNone.
bool TIvJsonDictionary::GetContextString(const QString &AForm, const QString &AComponent, const QString &ASource,
                                         QString &ATranslation) const
{
    Q_UNUSED(AForm);
    Q_UNUSED(AComponent);
    QReadLocker lock(&FTranslationsLock);
    const auto found = FLookup.constFind(ASource);
    if (found == FLookup.constEnd())
        return false;
    const TIvTranslation &entry = FTranslations[size_t(*found)];
    if (entry.Match == imNone)
        return false;
    ATranslation = entry.Translation;
    return true;
}

// Returns a copy, so the caller can walk it after the lock is gone.
std::vector<TIvTranslation> TIvJsonDictionary::Translations() const
{
    QReadLocker lock(&FTranslationsLock);
    return FTranslations;
}

QString TIvJsonDictionary::Translate(const QString &ASource) const
{
    QString translation;
    return GetContextString(QString(), QString(), ASource, translation) ? translation : ASource;
}
