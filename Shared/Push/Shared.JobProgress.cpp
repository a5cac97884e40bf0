/*
 * Turns the text of a push message into a job progress record. Decode picks plain JSON or Base64
 * by the outer braces, parses the bytes and reads each member leniently, so only an unreadable
 * text as a whole gives nothing.
 */
#include "Shared.JobProgress.h"

#include <QByteArray>

#include <rapidjson/document.h>

namespace {

QString TextMember(const rapidjson::Value &AObject, const char *AKey)
{
    // FindMember is used because indexing a missing key asserts in RapidJSON.
    const auto found = AObject.FindMember(AKey);
    if (found == AObject.MemberEnd() || !found->value.IsString())
        return {};
    return QString::fromUtf8(found->value.GetString(), int(found->value.GetStringLength()));
}

bool BooleanMember(const rapidjson::Value &AObject, const char *AKey)
{
    const auto found = AObject.FindMember(AKey);
    return found != AObject.MemberEnd() && found->value.IsBool() && found->value.GetBool();
}

// The bytes of a Base64 text; servers may break it into lines.
std::optional<QByteArray> FromBase64(const QString &AText)
{
    // The line breaks must go first, because the strict decoding below fails on any character
    // outside the Base64 alphabet.
    QByteArray compact = AText.toLatin1();
    compact.replace("\r", "").replace("\n", "");
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(compact, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

std::optional<TJobProgressMessage> TJobProgressMessage::Decode(const QString &AText)
{
    QByteArray json;
    // A brace is no Base64 character, so the two forms cannot be confused. JSON followed by a line
    // break takes the other branch and fails there.
    if (AText.startsWith(QLatin1Char('{')) && AText.endsWith(QLatin1Char('}'))) {
        json = AText.toUtf8();
    } else {
        const std::optional<QByteArray> bytes = FromBase64(AText);
        if (!bytes)
            return std::nullopt;
        json = *bytes;
    }
    rapidjson::Document document;
    document.Parse(json.constData(), size_t(json.size()));
    // An empty text decodes to no bytes and ends here as a parse error; a JSON array such as [1]
    // parses but is no object.
    if (document.HasParseError() || !document.IsObject())
        return std::nullopt;
    TJobProgressMessage message;
    message.Error = TextMember(document, "error");
    message.WorkerID = TextMember(document, "workerid");
    message.UBN = TextMember(document, "ubn");
    message.FileName = TextMember(document, "file");
    message.Message = TextMember(document, "message");
    message.Finished = BooleanMember(document, "finished");
    return message;
}
