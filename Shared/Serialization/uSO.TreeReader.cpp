// The tree reader's entry points: parse to a tree, then fill the object from it.

#include "uSO.TreeReader.h"

#include "uSO.ReadChecks.h"

#include <rapidjson/error/en.h>

#include <string_view>
#include <vector>

using namespace krd::so::detail;

namespace {

// Parses into ADocument; nullptr for "null" or blank text and for invalid text while
// JsonIgnoreParseErrors (EJsonParserError otherwise).
const TJsonValue *ParseText(const char *AText, size_t ALength, TJsonDocument &ADocument)
{
    // Tested before parsing because blank text is a parse error to RapidJSON and would throw,
    // while "null" would parse to a Null root that ParseArray rejects.
    if (IsNullText(AText, ALength))
        return nullptr;
    ADocument.Parse<ParseFlags>(AText, ALength);
    if (ADocument.HasParseError()) {
        if (JsonIgnoreParseErrors)
            return nullptr;
        throw EJsonParserError(QStringLiteral("%1 (offset %2)")
                                   .arg(QString::fromUtf8(rapidjson::GetParseError_En(ADocument.GetParseError())))
                                   .arg(ADocument.GetErrorOffset()));
    }
    // The result is the caller's own document, so it is valid only while ADocument lives and is
    // not parsed into again.
    return &ADocument;
}

const TJsonValue *ParseObject(const char *AText, size_t ALength, TJsonDocument &ADocument)
{
    const TJsonValue *root = ParseText(AText, ALength, ADocument);
    // A root of another kind gives nullptr without an exception, whatever JsonIgnoreParseErrors
    // says: "[1]" reads here as no object, whereas ParseArray can throw for "{}".
    return root && root->IsObject() ? root : nullptr;
}

const TJsonValue *ParseArray(const char *AText, size_t ALength, TJsonDocument &ADocument)
{
    const TJsonValue *root = ParseText(AText, ALength, ADocument);
    if (root && !root->IsArray()) {
        if (JsonIgnoreParseErrors)
            return nullptr;
        ThrowCast(*root, "an array");
    }
    return root;
}

// Filled at start, before any read; read only after.
std::vector<TReadCheck> &ReadCheckList()
{
    // Built on the first call, so a check registered from another file's static initialiser finds
    // the list ready whatever the initialisation order.
    static std::vector<TReadCheck> list;
    return list;
}

} // namespace

void RegisterReadCheck(TReadCheck ACheck)
{
    ReadCheckList().push_back(std::move(ACheck));
}

// Tells whether Run would do anything for this object, stopping at the first check that applies
// and running none.
bool ReadChecks::Apply(const TSerializableObject &AObject)
{
    for (const TReadCheck &check : ReadCheckList())
        if (check.Applies(AObject))
            return true;
    return false;
}

void ReadChecks::Run(TSerializableObject &AObject, const TJsonValue &AJson)
{
    // Checks run in the order they were registered; one that throws keeps the later ones from
    // running.
    for (const TReadCheck &check : ReadCheckList())
        if (check.Applies(AObject))
            check.Check(AObject, AJson);
}

void Deserialize::DoProcessJSon(TBaseSerializableObject *ASerializableObject, const TJsonValue &AJsonObject,
                                bool AIgnoreMissingJSonFields)
{
    if (!ASerializableObject)
        throw Exception(QStringLiteral("No object to read into"));
    // Members are filled before the checks, which therefore see the finished object. Nested
    // objects are filled by TObjectReader::ReadObject, which runs no checks, so they run for the
    // outer object only.
    TObjectReader(AIgnoreMissingJSonFields).ReadObject(*ASerializableObject, AJsonObject);
    if (auto *object = dynamic_cast<TSerializableObject *>(ASerializableObject))
        ReadChecks::Run(*object, AJsonObject);
}

void Deserialize::FromJSon(TSerializableObject *ASerializableObject, const TJsonValue *AJsonObject,
                           bool AIgnoreMissingJSonFields)
{
    // Without JSON nothing happens at all: neither hook is called, and a null object is not
    // reported.
    if (!AJsonObject)
        return;
    if (!ASerializableObject)
        throw Exception(QStringLiteral("No object to read into"));
    // The hooks bracket the read. If the read throws, DoAfterDeserialize is not called and the
    // members read so far keep their new values.
    ASerializableObject->DoBeforeDeserialize();
    DoProcessJSon(ASerializableObject, *AJsonObject, AIgnoreMissingJSonFields);
    ASerializableObject->DoAfterDeserialize(*AJsonObject);
}

void Deserialize::FromJSonUtf8(TSerializableObject *ASerializableObject, const QByteArray &AJsonText,
                               bool AIgnoreMissingJSonFields)
{
    const size_t length = size_t(AJsonText.size());
    // Only the bare four letters, in any case, count as null here; " null" goes to the parser and
    // its root then fails the object test below.
    if (length == 4 && EqualsIgnoreCaseAscii(std::string_view(AJsonText.constData(), 4), "null"))
        return;
    TJsonDocument document;
    document.Parse<ParseFlags>(AJsonText.constData(), length);
    if (document.HasParseError()) {
        if (JsonIgnoreParseErrors)
            return;
        throw EJsonParserError(QStringLiteral("%1 (offset %2)")
                                   .arg(QString::fromUtf8(rapidjson::GetParseError_En(document.GetParseError())))
                                   .arg(document.GetErrorOffset()));
    }
    if (!document.IsObject()) {
        if (JsonIgnoreParseErrors)
            return;
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    }
    // The tree is local and ends with this call, so DoAfterDeserialize must not keep pointers into
    // it.
    FromJSon(ASerializableObject, &document, AIgnoreMissingJSonFields);
}

void Deserialize::FromJSon(TSerializableObject *ASerializableObject, const QString &AJsonString,
                           bool AIgnoreMissingJSonFields)
{
    // After this conversion the offset in a parse error counts UTF-8 bytes, not QString
    // characters.
    FromJSonUtf8(ASerializableObject, AJsonString.toUtf8(), AIgnoreMissingJSonFields);
}

const TJsonValue *Deserialize::ParseObjectText(const QByteArray &AJson, TJsonDocument &ADocument)
{
    return ParseObject(AJson.constData(), size_t(AJson.size()), ADocument);
}

const TJsonValue *Deserialize::ParseObjectText(const QString &AJson, TJsonDocument &ADocument)
{
    // The UTF-8 copy dies on return, but the tree stays valid: parsing from const text copies the
    // strings into ADocument.
    return ParseObjectText(AJson.toUtf8(), ADocument);
}

const TJsonValue *Deserialize::ParseArrayText(const QByteArray &AJson, TJsonDocument &ADocument)
{
    return ParseArray(AJson.constData(), size_t(AJson.size()), ADocument);
}

const TJsonValue *Deserialize::ParseArrayText(const QString &AJson, TJsonDocument &ADocument)
{
    return ParseArrayText(AJson.toUtf8(), ADocument);
}

const TJsonValue *Deserialize::ParseObjectText(const char *AJson, size_t ALength, TJsonDocument &ADocument)
{
    return ParseObject(AJson, ALength, ADocument);
}

const TJsonValue *Deserialize::ParseArrayText(const char *AJson, size_t ALength, TJsonDocument &ADocument)
{
    return ParseArray(AJson, ALength, ADocument);
}

void Deserialize::CheckListElement(const TJsonValue &AElement)
{
    if (!AElement.IsObject())
        ThrowCast(AElement, "an object (list element)");
}
