/*
 * Serves translations from a JSON table kept as an entry of a ZIP archive, unpacking that entry
 * itself with zlib. Control runs from Open through ReadJsonEntry and TZipReader, which yields the
 * bytes or a result code turned into an exception, to OpenJson, which replaces the stored
 * languages and rows. BuildTranslations then derives the lookup table for the selected language,
 * and SetLanguage reruns it. Lookups take FTranslationsLock for reading, while the rebuild and
 * Close take it for writing. It does not cover the other members' updates, so loads and language
 * switches have to be serialised by the caller.
 */
#include "IvJsonDic.h"

#include "uSO.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const char *const JsonEntryName = "translation.json";

// Here nullptr stands for "use the default": it covers an absent member, a JSON null and a parent
// that is not an object. A "Languages" item that is a plain number therefore becomes a language
// with default fields.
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

// The one entry of the language file, read straight from the archive: its directory at the
// end names the entry, which is stored or deflated. (A ZIP library with its text codecs costs
// the start more than this.)
class TZipReader
{
public:
    explicit TZipReader(const QByteArray &AData) : FData(AData) {}

    // NoArchive means a broken end record or directory, NoEntry a directory walked to its end
    // without the name. Unreadable covers encryption, unsupported methods and a bad local header;
    // Damaged covers wrong sizes, bad packed data or a wrong checksum.
    enum class TResult { Found, NoArchive, NoEntry, Unreadable, Damaged };

    TResult Read(const char *AName, QByteArray &AContent) const
    {
        // The end record: its signature within the last 64 KB (after it only a comment).
        const qsizetype size = FData.size();
        qsizetype end = -1;
        // The record's fixed part is 22 bytes and its comment at most 65535, so the search steps
        // back from size - 22. With a 100-byte comment it matches at size - 122. Below 22 bytes
        // the loop does not run, and the result is NoArchive.
        for (qsizetype at = size - 22; at >= 0 && at >= size - 22 - 0xFFFF; --at)
            if (U32(at) == 0x06054b50) {
                end = at;
                break;
            }
        if (end < 0)
            return TResult::NoArchive;
        quint64 count = U16(end + 10);
        quint64 directorySize = U32(end + 12);
        quint64 directory = U32(end + 16);
        // A ZIP64 archive keeps the directory's place in a record of its own.
        if ((count == 0xFFFF || directory == 0xFFFFFFFF) && end >= 20 && U32(end - 20) == 0x07064b50) {
            // A locator of 20 bytes lies right before the end record and gives the 64-bit position
            // of the ZIP64 record. That position is checked with Fits before its fields are read.
            const quint64 record = U64(end - 20 + 8);
            if (!Fits(record, 56) || U32(record) != 0x06064b50)
                return TResult::NoArchive;
            count = U64(record + 32);
            directorySize = U64(record + 40);
            directory = U64(record + 48);
        }
        if (!Fits(directory, directorySize))
            return TResult::NoArchive;
        const qsizetype nameLength = qsizetype(std::strlen(AName));
        quint64 at = directory;
        // The count is taken from the data, so the signature and bounds tests are what ends the
        // walk when it promises more entries than there are.
        for (quint64 i = 0; i < count; ++i) {
            if (!Fits(at, 46) || U32(at) != 0x02014b50)
                return TResult::NoArchive;
            const int flags = U16(at + 8);
            const int method = U16(at + 10);
            // Sizes and checksum come from the directory: an archive written as a stream can hold
            // zeros for them in the local header.
            const quint32 crc = U32(at + 16);
            quint64 packed = U32(at + 20);
            quint64 unpacked = U32(at + 24);
            const int fileNameLength = U16(at + 28);
            const int extraLength = U16(at + 30);
            const int commentLength = U16(at + 32);
            quint64 local = U32(at + 42);
            // Name, extra field and comment follow the fixed 46 bytes; checking them together
            // covers the name comparison, ReadZip64Sizes and the step to the next header. A
            // 16-byte name with nothing after it puts that header 62 bytes on.
            if (!Fits(at + 46, quint64(fileNameLength) + extraLength + commentLength))
                return TResult::NoArchive;
            if (fileNameLength == nameLength && std::memcmp(FData.constData() + at + 46, AName, nameLength) == 0) {
                ReadZip64Sizes(at + 46 + fileNameLength, extraLength, unpacked, packed, local);
                return Extract(flags, method, crc, packed, unpacked, local, AContent);
            }
            at += 46 + quint64(fileNameLength) + extraLength + commentLength;
        }
        return TResult::NoEntry;
    }

private:
    bool Fits(quint64 AAt, quint64 ALength) const
    {
        // Subtracts instead of adding, since AAt + ALength could wrap: with size 100, AAt 90 and
        // ALength 2^64 - 1 the sum would be 89 and pass. Here 10 remain, and the test fails.
        return AAt <= quint64(FData.size()) && ALength <= quint64(FData.size()) - AAt;
    }
    quint32 U16(quint64 AAt) const
    {
        // Assembles little-endian bytes one by one, so neither host byte order nor alignment
        // matters: hex 50 4b gives 0x4b50. There is no bounds check; the caller must have used
        // Fits.
        const auto *b = reinterpret_cast<const uchar *>(FData.constData()) + AAt;
        return quint32(b[0]) | quint32(b[1]) << 8;
    }
    quint32 U32(quint64 AAt) const { return U16(AAt) | U16(AAt + 2) << 16; }
    quint64 U64(quint64 AAt) const { return quint64(U32(AAt)) | quint64(U32(AAt + 4)) << 32; }

    // The sizes and offset that did not fit 32 bits, in this order, as far as they are marked.
    void ReadZip64Sizes(quint64 AExtra, int ALength, quint64 &AUnpacked, quint64 &APacked, quint64 &ALocal) const
    {
        quint64 at = AExtra;
        const quint64 end = AExtra + ALength;
        // The extra field is a chain of blocks, each with a 2-byte id, a 2-byte length and its
        // data. Other ids are skipped; a block reaching past the end stops the search with the
        // values unchanged.
        while (at + 4 <= end) {
            const quint32 id = U16(at);
            const quint32 length = U16(at + 2);
            if (at + 4 + length > end)
                return;
            if (id == 0x0001) {
                quint64 field = at + 4;
                const quint64 fieldEnd = field + length;
                // A value takes 8 bytes just when its 32-bit field is marked, so field moves on
                // only then. If ALocal alone is marked, it is read from the first 8 bytes.
                for (quint64 *value : {&AUnpacked, &APacked, &ALocal})
                    if (*value == 0xFFFFFFFF && field + 8 <= fieldEnd) {
                        *value = U64(field);
                        field += 8;
                    }
                return;
            }
            at += 4 + length;
        }
    }

    TResult Extract(int AFlags, int AMethod, quint32 ACrc, quint64 APacked, quint64 AUnpacked, quint64 ALocal,
                    QByteArray &AContent) const
    {
        if ((AFlags & 1) || (AMethod != 0 && AMethod != 8))   // encrypted, or packed in another way
            return TResult::Unreadable;
        if (!Fits(ALocal, 30) || U32(ALocal) != 0x04034b50)
            return TResult::Unreadable;
        // The name and extra lengths are read again from the local header, because its extra field
        // may differ in length from the directory's.
        const quint64 data = ALocal + 30 + U16(ALocal + 26) + U16(ALocal + 28);
        if (!Fits(data, APacked) || AUnpacked > quint64(std::numeric_limits<int>::max()))
            return TResult::Damaged;
        const char *packed = FData.constData() + data;
        if (AMethod == 0) {
            if (APacked != AUnpacked)
                return TResult::Damaged;
            AContent = QByteArray(packed, qsizetype(APacked));
        } else {
            AContent = QByteArray(qsizetype(AUnpacked), Qt::Uninitialized);
            z_stream stream{};
            // Negative window bits select raw deflate; ZIP entries carry no zlib header.
            if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
                return TResult::Unreadable;
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed));
            stream.avail_in = uInt(APacked);
            stream.next_out = reinterpret_cast<Bytef *>(AContent.data());
            stream.avail_out = uInt(AUnpacked);
            // One call is enough as the buffer has the full announced size. Longer content runs
            // out of room before Z_STREAM_END, shorter content gives another total_out; both count
            // as damage.
            const int result = inflate(&stream, Z_FINISH);
            const bool whole = result == Z_STREAM_END && stream.total_out == AUnpacked;
            inflateEnd(&stream);
            if (!whole)
                return TResult::Damaged;
        }
        // The checksum covers the unpacked bytes, so stored and deflated entries share this test.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(AContent.constData()),
                                uInt(AContent.size()));
        return crc == ACrc ? TResult::Found : TResult::Damaged;
    }

    // A reference, not a copy: the array given to the constructor has to outlive the reader, as
    // archive does in ReadJsonEntry.
    const QByteArray &FData;
};

QByteArray ReadJsonEntry(const QString &AFileName)
{
    QFile file(AFileName);
    QByteArray archive;
    // If the file cannot be opened, archive stays empty and Read answers NoArchive.
    if (file.open(QIODevice::ReadOnly))
        archive = file.readAll();
    QByteArray bytes;
    switch (TZipReader(archive).Read(JsonEntryName, bytes)) {
    case TZipReader::TResult::Found:
        return bytes;
    case TZipReader::TResult::NoArchive:
        throw EDictionaryError(QStringLiteral("The language file \"%1\" is no ZIP archive").arg(AFileName));
    case TZipReader::TResult::NoEntry:
        throw EDictionaryError(
            QStringLiteral("The language file \"%1\" holds no \"%2\"").arg(AFileName, QString::fromLatin1(JsonEntryName)));
    case TZipReader::TResult::Unreadable:
        throw EDictionaryError(QStringLiteral("\"%1\" cannot be read from \"%2\"")
                                   .arg(QString::fromLatin1(JsonEntryName), AFileName));
    case TZipReader::TResult::Damaged:
        break;
    }
    throw EDictionaryError(QStringLiteral("\"%1\" in \"%2\" is damaged").arg(QString::fromLatin1(JsonEntryName), AFileName));
}

} // namespace

TDateTime TIvLanguage::LastModified() const
{
    return LastChangeDate.Value > LastImportDate.Value ? LastChangeDate : LastImportDate;
}

// The low 10 bits belong to Primary, the rest to Sub, as in Windows language identifiers: Primary
// 7 and Sub 2 give 2048 + 7 = 2055.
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

// Close comes first, so a failed read leaves a closed dictionary instead of the old contents. An
// absent file counts as "{}", which opens with no languages.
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
    int languageCount = 0;
    int translationCount = 0;
    std::vector<std::unique_ptr<TIvLanguage>> languages;
    std::vector<QStringList> rows;
    try {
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
                // A null cell is kept as an empty string, because a cell's position selects its
                // language in BuildTranslations.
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
    // Covers an index set before opening or kept from an earlier load; with an empty dictionary, 0
    // also becomes -1.
    if (FLanguage >= FLanguageCount)
        FLanguage = -1;
    BuildTranslations();
}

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

// FLanguageCount and the vector size can disagree, since the count is read from its own JSON
// member. The result belongs to the dictionary and ends with the next Close.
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
    // While closed the index is just remembered, with no range check, rebuild or callback;
    // OpenJson checks it later.
    if (!FOpen) {
        FLanguage = AIndex;
        return;
    }
    if (AIndex == FLanguage)
        return;
    if (AIndex < -2 || AIndex >= FLanguageCount)
        throw ERangeError(QStringLiteral("Language index %1 is out of range").arg(AIndex));
    FLanguage = AIndex;
    // The table must be rebuilt before the callback, so that handlers reading translations see the
    // new language. The write lock ends with BuildTranslations, so they do not block on it.
    BuildTranslations();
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
    // Nothing to build: column 0 is the source text itself, and negative indices name no column.
    // With the table empty, Translate returns its argument.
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
        // An active text wins over the fallback; a row with neither is still stored with its
        // initial Match, and GetContextString rejects imNone.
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
        FTranslations.push_back(std::move(entry));
    }
}

bool TIvJsonDictionary::GetContextString(const QString &AForm, const QString &AComponent, const QString &ASource,
                                         QString &ATranslation) const
{
    Q_UNUSED(AForm);
    Q_UNUSED(AComponent);
    QReadLocker lock(&FTranslationsLock);
    const auto found = FLookup.constFind(ASource);
    if (found == FLookup.constEnd())
        return false;
    // The reference points into FTranslations, so the text is copied out while the read lock is
    // held.
    const TIvTranslation &entry = FTranslations[size_t(*found)];
    if (entry.Match == imNone)
        return false;
    ATranslation = entry.Translation;
    return true;
}

std::vector<TIvTranslation> TIvJsonDictionary::Translations() const
{
    QReadLocker lock(&FTranslationsLock);
    return FTranslations;
}

QString TIvJsonDictionary::Translate(const QString &ASource) const
{
    // An unknown or untranslated text comes back unchanged.
    QString translation;
    return GetContextString(QString(), QString(), ASource, translation) ? translation : ASource;
}
