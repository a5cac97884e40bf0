/*
 * Builds REST requests, runs them on a pool of HTTP clients and turns the answers into results. An
 * action copies the manager's settings, is shaped by chained setters and is started by a verb,
 * which first has the manager obtain an OAuth2 token where one is needed. Synchronous verbs run at
 * once on an idle client, while asynchronous ones go through a queue and finish in the client's
 * completion or error event. The manager's map from HTTP client to action is what lets those
 * events find their request. Actions are heap objects that are freed once their request has ended,
 * so a chain must end in a verb and its pointer must not be kept beyond that. A result holds the
 * inflated body as bytes and makes the text from them when it is asked for.
 */
#include "RestServer.ActionManager.h"
#include "RestServer.NoAnswer.h"

#include "RestServer.Objects.h"
#include "uMultipartFormData.h"
#include "uSO.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStringConverter>
#include <QStringDecoder>
#include <QUrl>

#include <zlib.h>

#include <algorithm>

// ---------------------------------------------------------------------------------------
// TQueryParams

int TQueryParams::IndexOf(const QString &AName) const
{
    // A linear search that minds letter case. The list keeps the order of insertion, and the URL
    // shows the parameters in that order.
    for (int i = 0; i < FPairs.size(); ++i)
        if (FPairs[i].first == AName)
            return i;
    return -1;
}

// Refuses a name that is already there and leaves the list as it was. A query procedure that adds
// "language" while the action has a language ID therefore makes URL() throw.
void TQueryParams::Add(const QString &AName, const QString &AValue)
{
    if (IndexOf(AName) >= 0)
        throw EDuplicateKeyError(QStringLiteral("Duplicates not allowed"));
    FPairs.append({AName, AValue});
}

// Replaces the value in place, so the parameter keeps its position; a new name goes to the end.
void TQueryParams::AddOrSetValue(const QString &AName, const QString &AValue)
{
    const int index = IndexOf(AName);
    if (index >= 0)
        FPairs[index].second = AValue;
    else
        FPairs.append({AName, AValue});
}

// AValue is written only when the name is found, so a default that the caller put there survives a
// false return.
bool TQueryParams::TryGetValue(const QString &AName, QString &AValue) const
{
    const int index = IndexOf(AName);
    if (index < 0)
        return false;
    AValue = FPairs[index].second;
    return true;
}

bool TQueryParams::Remove(const QString &AName)
{
    const int index = IndexOf(AName);
    if (index < 0)
        return false;
    FPairs.removeAt(index);
    return true;
}

// ---------------------------------------------------------------------------------------
// TRestResult

namespace {

// TooLarge is kept apart from Damaged because DecodeBody tries another format after Damaged but
// gives up at once on TooLarge.
enum class TInflated { Done, Damaged, TooLarge };

// Inflates a whole zlib stream of the given window bits (31 gzip, 15 zlib, -15 raw deflate).
// A first pass only counts, so a body that inflates past the content cap costs no memory, and
// the second writes into a buffer of the exact size.
TInflated Inflate(const QByteArray &AInput, int AWindowBits, QByteArray &AOutput)
{
    // Emptied first, so that a failure of the counting pass leaves no old bytes with the caller.
    AOutput = QByteArray();
    const qint64 cap = MaxContentSize();
    char scratch[64 * 1024];
    // One pass over the whole input with a zlib state of its own. A null ATarget only counts;
    // otherwise at most ASize bytes are written to it. AProduced tells how many bytes came out.
    const auto run = [&](char *ATarget, qint64 ASize, qint64 &AProduced) -> TInflated {
        z_stream stream{};
        if (inflateInit2(&stream, AWindowBits) != Z_OK)
            return TInflated::Damaged;
        // Set up only after the init succeeded, and it frees the zlib state on each of the returns
        // below.
        const auto cleanup = qScopeGuard([&stream] { inflateEnd(&stream); });
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(AInput.constData()));
        // The whole input is handed over at once, so when avail_in reaches 0 nothing more can
        // follow.
        stream.avail_in = uInt(AInput.size());
        AProduced = 0;
        for (;;) {
            // Once the target is full, anything more goes to the scratch buffer and is a fault.
            const bool full = ATarget && AProduced >= ASize;
            char *out = ATarget && !full ? ATarget + AProduced : scratch;
            // Each round takes at most 64 KiB. A target of 100000 bytes is filled by rounds of up
            // to 65536 bytes and then the rest; if the end marker has not been read by then, one
            // more round into the scratch buffer must reach it without producing anything.
            const qint64 room = ATarget && !full ? std::min<qint64>(ASize - AProduced, sizeof(scratch))
                                                 : qint64(sizeof(scratch));
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = uInt(room);
            const int status = inflate(&stream, Z_NO_FLUSH);
            const qint64 produced = room - stream.avail_out;
            if (full && produced > 0)
                return TInflated::Damaged;
            AProduced += produced;
            // Tested before the cap, so a stream that ends in the very round in which it passes
            // the cap still counts as Done here.
            if (status == Z_STREAM_END)
                return TInflated::Done;
            if (!ATarget && AProduced > cap)
                return TInflated::TooLarge;
            // A damaged stream, or one that ends before its end marker.
            if (status != Z_OK || (stream.avail_in == 0 && stream.avail_out != 0))
                return TInflated::Damaged;
        }
    };
    qint64 size = 0;
    const TInflated counted = run(nullptr, 0, size);
    if (counted != TInflated::Done)
        return counted;
    // Catches the stream whose last round took it past the cap, which the counting pass reports as
    // Done.
    if (size > cap)
        return TInflated::TooLarge;
    AOutput.resize(qsizetype(size));
    qint64 written = 0;
    const TInflated filled = run(AOutput.data(), size, written);
    // Both passes read the same input, so a different length means the buffer cannot be relied on
    // and nothing is handed out.
    if (filled != TInflated::Done || written != size) {
        AOutput = QByteArray();
        return TInflated::Damaged;
    }
    return TInflated::Done;
}

[[noreturn]] void DecompressionFailed(TInflated AHow, const QString &AEncoding)
{
    if (AHow == TInflated::TooLarge)
        throw EDecompressionError(ContentTooLargeText());
    throw EDecompressionError(QStringLiteral("The answer of the server cannot be decompressed (%1).").arg(AEncoding));
}

} // namespace

TRestResult::TRestResult()
{
    // Opened while still empty, so that the stream can be read before any response has been set.
    FContentStream.open(QIODevice::ReadOnly);
}

// The buffer accepts new data only while it is closed, and opening it again puts the read position
// at the start.
void TRestResult::SetStream(const QByteArray &ABytes)
{
    FContentStream.close();
    FContentStream.setData(ABytes);
    FContentStream.open(QIODevice::ReadOnly);
}

// Gives the plain bytes of a body or throws EDecompressionError. The cap applies twice: here to
// the bytes as they arrived and in Inflate to what they become. An encoding other than gzip or
// deflate is not treated as an error; its bytes come back unchanged.
QByteArray TRestResult::DecodeBody(const QByteArray &ABody, const QString &AContentEncoding)
{
    if (ABody.size() > MaxContentSize())
        throw EDecompressionError(ContentTooLargeText());
    const bool deflate = AContentEncoding.compare(QLatin1String("deflate"), Qt::CaseInsensitive) == 0;
    const bool gzip = AContentEncoding.compare(QLatin1String("gzip"), Qt::CaseInsensitive) == 0;
    // An empty body is returned even when an encoding is named, as an answer to HEAD may do;
    // inflating nothing would be reported as damage.
    if ((!deflate && !gzip) || ABody.isEmpty())
        return ABody;
    QByteArray decoded;
    if (gzip) {
        const TInflated how = Inflate(ABody, 31, decoded);
        if (how != TInflated::Done)
            DecompressionFailed(how, AContentEncoding);
        return decoded;
    }
    // "deflate" comes both with the zlib header and without it.
    if (ABody.size() >= 2) {
        const auto first = quint8(ABody[0]);
        const auto second = quint8(ABody[1]);
        // A zlib stream with a 32 KiB window starts with 0x78, and its first two bytes read as one
        // number divide by 31. 0x78 0x9C is 30876 = 31 * 996 and passes; 0x78 0x9D leaves 1 and
        // goes straight to the raw form.
        if (first == 0x78 && ((first << 8) | second) % 31 == 0) {
            const TInflated how = Inflate(ABody, 15, decoded);
            if (how == TInflated::Done)
                return decoded;
            // Only TooLarge ends here. Damaged falls through, because a raw stream may begin with
            // two bytes that merely look like a zlib header.
            if (how == TInflated::TooLarge)
                DecompressionFailed(how, AContentEncoding);
        }
    }
    // The last attempt, for bodies without a zlib header, for those where the header was a
    // coincidence and for a body of a single byte. Inflate empties its output first, so nothing of
    // a failed zlib attempt remains.
    const TInflated how = Inflate(ABody, -15, decoded);
    if (how != TInflated::Done)
        DecompressionFailed(how, AContentEncoding);
    return decoded;
}

// Makes an unsuccessful result with status 0 and the given text. SetResponse(nullptr) does the
// reset and puts in its own connection message, so the text has to be assigned after it.
std::shared_ptr<TRestResult> TRestResult::Failure(const QString &AContent)
{
    auto result = std::make_shared<TRestResult>();
    result->SetResponse(nullptr);
    result->FContent = AContent;
    return result;
}

QString TRestResult::DecodeText(const QByteArray &ABytes)
{
    // The encoding comes from a byte-order mark alone, with UTF-8 when there is none; a charset
    // named in the content type is not looked at.
    const auto encoding = QStringConverter::encodingForData(ABytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(ABytes);
}

// Resets every field before filling it, so a result can be set more than once. When the body
// cannot be decoded it throws, but status, type and message are already in place and the content
// holds the reason; DoRequestCompleted relies on that.
void TRestResult::SetResponse(const IHTTPResponse &AResponse)
{
    FSuccessful = false;
    FHTTPStatus = 0;
    FHTTPStatusMsg.clear();
    FContentType.clear();
    FContentLength = 0;
    FContent.clear();
    FContentIsBody = false;
    FContentDecoded = false;
    SetStream({});
    // No response object means that no answer came: the status stays 0 and the text goes directly
    // into FContent, not through the stream.
    if (!AResponse) {
        FContent = QStringLiteral("Unable to connect to server.");
        return;
    }

    FHTTPStatus = AResponse->StatusCode();
    // The whole 2xx range counts as success, so 204 does and 304 does not.
    FSuccessful = FHTTPStatus >= 200 && FHTTPStatus <= 299;
    FHTTPStatusMsg = HTTPStatusText(FHTTPStatus);
    FContentType = AResponse->MimeType();
    FContentLength = AResponse->ContentLength();

    QByteArray decoded;
    try {
        decoded = DecodeBody(AResponse->ContentBytes(), AResponse->ContentEncoding());
    } catch (const EDecompressionError &E) {
        // A body we cannot read is no answer to work with; the result says why.
        FSuccessful = false;
        FContent = E.Message();
        // Passed on so that the caller decides: Execute lets it reach whoever called the verb,
        // DoRequestCompleted catches it and still delivers this result.
        throw;
    }
    SetStream(decoded);
    // Types are matched by containment in lower case, so "Application/JSON; charset=utf-8" counts.
    // For a type other than these two GetContent stays empty and the body is found only in the
    // stream.
    const QString type = FContentType.toLower();
    // The text is made when asked for: readers take the bytes.
    FContentIsBody = type.contains(QLatin1String("application/json")) || type.contains(QLatin1String("text/plain"));
    // A response object can exist without an HTTP status. Its body is then not offered as text;
    // the content is the status text with the hint added.
    if (FHTTPStatus == 0) {
        FContentIsBody = false;
        FContent = AResponse->StatusText() + QStringLiteral("\r\nIP Address probably banned! (Wait 5 minutes)");
    }
}

// Messages are returned as they are. A text body is decoded on the first call and kept, which is
// why a const method writes to FContent.
QString TRestResult::GetContent() const
{
    if (!FContentIsBody)
        return FContent;
    // Keeps two threads from decoding at the same time. SetResponse does not take this lock, so a
    // result has to be filled before it is handed to others.
    QMutexLocker guard(&FContentLock);
    if (!FContentDecoded) {
        FContent = DecodeText(FContentStream.data());
        FContentDecoded = true;
    }
    return FContent;
}

// Spares readers of UTF-8 the way through QString and back. The bytes are passed on unchecked, so
// invalid sequences stay as received, whereas GetContent shows replacement characters.
QByteArray TRestResult::GetContentUtf8() const
{
    if (!FContentIsBody)
        return FContent.toUtf8();
    const QByteArray &bytes = FContentStream.data();
    const auto encoding = QStringConverter::encodingForData(bytes);
    // Only a UTF-16 or UTF-32 byte-order mark leads here; such a body has to be decoded and
    // encoded anew.
    if (encoding.value_or(QStringConverter::Utf8) != QStringConverter::Utf8)
        return GetContent().toUtf8();
    if (bytes.startsWith("\xEF\xBB\xBF"))   // the text has no byte-order mark either
        return bytes.mid(3);
    return bytes;
}

// ---------------------------------------------------------------------------------------
// URL building

namespace {

// Query values go into the URL as they are, except the characters that would change its
// structure. Their escapes are written with "%%" so that the format step leaves "%XX".
QString EncodeQueryValue(const QString &AValue)
{
    QString encoded;
    encoded.reserve(AValue.size());
    const auto escape = [&encoded](const QByteArray &ABytes) {
        // The first two percent signs are literal and "%1" takes two hex digits, so a space
        // becomes "%%20" here and "%20" after FormatURL. The upper case concerns only the hex
        // letters.
        for (const char byte : ABytes)
            encoded += QStringLiteral("%%%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
    };
    for (int i = 0; i < AValue.size(); ++i) {
        const QChar c = AValue[i];
        // A doubled percent sign counts as already prepared for the format step and is kept:
        // "a%%20b" ends up as "a%20b" in the URL. A single one is escaped below and ends up as
        // "%25".
        if (c == QLatin1Char('%') && i + 1 < AValue.size() && AValue[i + 1] == QLatin1Char('%')) {
            encoded += QStringLiteral("%%");
            ++i;
        } else if (c == QLatin1Char('&') || c == QLatin1Char('#') || c == QLatin1Char('+') || c == QLatin1Char(' ')
                   || c == QLatin1Char('%') || c.unicode() < 0x20 || c.unicode() == 0x7F) {
            // These characters are all below 0x80, so the one byte is also their UTF-8 form.
            escape(QByteArray(1, char(c.unicode())));
        } else if (c.unicode() > 0x7F) {
            // The two halves of a surrogate pair must be converted together, since neither has a
            // UTF-8 form alone. A plain character such as the euro sign gives three escapes, E2,
            // 82 and AC.
            const bool pair = c.isHighSurrogate() && i + 1 < AValue.size() && AValue[i + 1].isLowSurrogate();
            escape(AValue.mid(i, pair ? 2 : 1).toUtf8());
            if (pair)
                ++i;
        } else {
            // The remaining ASCII characters pass as they are, "=", "?" and "/" among them.
            encoded += c;
        }
    }
    return encoded;
}

[[noreturn]] void InvalidFormat(const QString &AFormat)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(AFormat));
}

// Only pads with blanks and never cuts. The width -1, for none given, returns the text unchanged.
QString PadTo(const QString &AText, int AWidth, bool ALeftAlign)
{
    if (AText.size() >= AWidth)
        return AText;
    return ALeftAlign ? AText.leftJustified(AWidth) : AText.rightJustified(AWidth);
}

// The platform's Format over typed values: "%%" and [index ":"] ["-"] [width] ["." precision]
// type, for the types d, u, x, s, f, e, g, n and m.
QString FormatURL(const QString &AFormat, const QList<Variant> &AArgs)
{
    QString out;
    // Index of the argument the next specifier takes. An explicit index moves it: after "%1:d" it
    // stands at 2, so a following "%s" takes the third argument.
    int next = 0;
    const int length = AFormat.size();
    for (int i = 0; i < length; ++i) {
        const QChar c = AFormat[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < length && AFormat[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // Keeps the position of the percent sign for the error text and moves on to the first
        // character after it.
        const int start = i++;
        // Reads digits from the current position and gives -1 when there are none, which tells
        // "not given" from 0. The limit is tested after every digit, so the multiplication cannot
        // overflow.
        const auto number = [&]() -> int {
            int value = -1;
            while (i < length && AFormat[i].isDigit()) {
                value = std::max(value, 0) * 10 + AFormat[i].digitValue();
                if (value > 100000)
                    InvalidFormat(AFormat);
                ++i;
            }
            return value;
        };
        // Digits right after the percent sign may be an index or a width, and only a following ":"
        // tells which. In "%2:5d" the 2 is moved to the index and 5 is read as the width further
        // down; in "%5d" the 5 is the width already.
        int width = number();
        if (i < length && AFormat[i] == QLatin1Char(':')) {
            if (width < 0)
                InvalidFormat(AFormat);
            next = width;
            ++i;
            width = -1;
        }
        bool leftAlign = false;
        // The minus sign is taken only before a width. In "%5-d" it is left standing and fails as
        // an unknown type.
        if (width < 0 && i < length && AFormat[i] == QLatin1Char('-')) {
            leftAlign = true;
            ++i;
        }
        if (width < 0)
            width = number();
        int precision = -1;
        if (i < length && AFormat[i] == QLatin1Char('.')) {
            ++i;
            precision = number();
            // A point must be followed by digits, so "%.f" is refused.
            if (precision < 0)
                InvalidFormat(AFormat);
        }
        // The format ended inside a specifier. A literal percent sign in a path has to be doubled,
        // or it is read as the start of one.
        if (i >= length)
            InvalidFormat(AFormat);
        const QChar type = AFormat[i].toLower();
        if (!QStringLiteral("duxsfegnm").contains(type))
            InvalidFormat(AFormat);
        // Too few arguments throw, while surplus ones are ignored.
        if (next >= AArgs.size())
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(AFormat.mid(start, i - start + 1)));
        const Variant &arg = AArgs[next++];
        // Nothing is converted between kinds: a string for "%d" or an integer for "%f" is refused,
        // and so is an integer for "%s".
        const bool integer = arg.Type() == TVarType::Int32 || arg.Type() == TVarType::Int64;
        const bool floating = arg.Type() == TVarType::Double || arg.Type() == TVarType::Currency;
        QString text;
        if (type == QLatin1Char('d') || type == QLatin1Char('u') || type == QLatin1Char('x')) {
            if (!integer)
                InvalidFormat(AFormat);
            const qint64 value = arg.ToInt64();
            // For -1, "%x" gives FFFFFFFFFFFFFFFF from all 64 bits, "%u" gives 4294967295 from the
            // low 32 bits, and "%d" gives the digit 1, whose sign is added later.
            if (type == QLatin1Char('x'))
                text = QString::number(quint64(value), 16).toUpper();
            else if (type == QLatin1Char('u'))
                text = QString::number(value < 0 ? quint64(quint32(value)) : quint64(value));
            else
                text = QString::number(qAbs(value));
            // For integers the precision is a minimum number of digits. The sign goes on after the
            // zeros, so -5 with "%.3d" becomes "-005".
            if (precision > text.size())
                text = text.rightJustified(precision, QLatin1Char('0'));
            if (type == QLatin1Char('d') && value < 0)
                text.prepend(QLatin1Char('-'));
        } else if (type == QLatin1Char('s')) {
            if (arg.Type() != TVarType::String)
                InvalidFormat(AFormat);
            // The text enters the URL unescaped. Formatting is the last step, so percent signs
            // inside an argument are not read again, and escaping it is up to the caller.
            text = arg.String();
            if (precision >= 0)
                text.truncate(precision);
        } else {
            if (!floating)
                InvalidFormat(AFormat);
            // "f", "n" and "m" come out alike, without thousands separators or a currency sign.
            // Without a precision, "g" uses 15 significant digits and the others 2 decimals, so
            // 1.5 with "%f" is "1.50".
            const char form = type == QLatin1Char('e') ? 'e' : type == QLatin1Char('g') ? 'g' : 'f';
            text = QString::number(arg.ToDouble(), form, precision < 0 ? (form == 'g' ? 15 : 2) : precision);
        }
        out += PadTo(text, width, leftAlign);
    }
    return out;
}

} // namespace

// Gives each part one leading slash and takes one trailing slash away, so that URL() can simply
// join them: "api/" becomes "/api", and "/" or an empty part adds nothing.
QString TRestAction::NormalizeURIPart(const QString &APart)
{
    if (APart.isEmpty())
        return APart;
    QString part = APart;
    if (!part.startsWith(QLatin1Char('/')))
        part.prepend(QLatin1Char('/'));
    if (part.endsWith(QLatin1Char('/')))
        part.chop(1);
    return part;
}

// The order matters: the parts are joined, the placeholders replaced, the query added and the
// arguments formatted in last. It runs anew for every attempt and for a token request, so a query
// procedure may be called several times for one action.
QString TRestAction::URL() const
{
    // Only port 80 is left out, whatever the protocol, so an https address on 443 is written with
    // ":443".
    const QString port = FPort != 80 ? QLatin1Char(':') + QString::number(FPort) : QString();
    QString url = FProto + FServer + port + NormalizeURIPart(FRestRootURI) + NormalizeURIPart(FRestVersion)
                  + NormalizeURIPart(FRestURI);

    // Asked of the manager at this moment, not taken from the copy made in the constructor, so a
    // change of the active database after the action was made still counts.
    const QXNullable<qint64> database = FRestActionManager->GetActiveDatabaseID();
    if (database.HasValue())
        url.replace(QLatin1String("<dbid>"), QString::number(database.Value()), Qt::CaseInsensitive);
    else
        url.replace(QLatin1String("<dbid>/"), QString(), Qt::CaseInsensitive);
    const QXNullable<qint64> herd = FRestActionManager->GetActiveHerdID();
    if (herd.HasValue())
        url.replace(QLatin1String("<herdid>"), QString::number(herd.Value()), Qt::CaseInsensitive);
    else
        url.replace(QLatin1String("<herdid>/"), QString(), Qt::CaseInsensitive);

    const IQueryParams params = std::make_shared<TQueryParams>();
    if (FLanguageID > 0)
        params->Add(QStringLiteral("language"), QString::number(FLanguageID));
    if (FSourceID > 0)
        params->Add(QStringLiteral("sourceid"), QString::number(FSourceID));
    if (!FDeviceID.isEmpty())
        params->Add(QStringLiteral("deviceid"), FDeviceID);
    if (FStandardQueryParams.Contains(sqpActiveOnly))
        params->Add(QStringLiteral("activeonly"), QStringLiteral("activeonly"));
    // Runs after the built-in parameters, so the procedure can change or remove them; Add with one
    // of their names throws.
    if (FQueryParamsProc)
        FQueryParamsProc(params);
    if (params->Count() > 0) {
        url += url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        // Only the values are encoded; the names are used as given. Each pair leaves an "&" behind
        // it, and the last of these is cut off afterwards.
        for (const auto &pair : params->Pairs())
            url += pair.first + QLatin1Char('=') + EncodeQueryValue(pair.second) + QLatin1Char('&');
        url.chop(1);
    }
    // Formats the whole address, query included, which is why the encoded values carry doubled
    // percent signs.
    return FormatURL(url, FArgs);
}

// ---------------------------------------------------------------------------------------
// TRestAction

TRestAction::TRestAction(IRestActionManager *ARestActionManager) : FRestActionManager(ARestActionManager)
{
    // Copies the manager's settings, so setters change this action alone and later changes to the
    // manager's credentials or server do not reach it. The manager itself is used until the
    // request ends and must outlive the action.
    FAuthenticationMode = ARestActionManager->GetAuthenticationMode();
    FClientID = ARestActionManager->GetClientID();
    FDeviceID = ARestActionManager->GetDeviceID();
    FOAuth2TokenURI = ARestActionManager->GetOAuth2TokenURI();
    FUsername = ARestActionManager->GetUsername();
    FPassword = ARestActionManager->GetPassword();
    FProto = ARestActionManager->GetProto();
    FServer = ARestActionManager->GetServer();
    FPort = ARestActionManager->GetPort();
    FAccept = ARestActionManager->GetAccept();
    FAcceptLanguage = ARestActionManager->GetAcceptLanguage();
    FLanguageID = ARestActionManager->GetLanguageID();
    FRestRootURI = ARestActionManager->GetRestRootURI();
    FRestVersion = ARestActionManager->GetRestVersion();
    FActiveDatabaseID = ARestActionManager->GetActiveDatabaseID();
    FActiveHerdID = ARestActionManager->GetActiveHerdID();
}

TRestAction::~TRestAction() = default;

TRestAction *TRestAction::SetRestURI(const QString &AValue)
{
    FRestURI = AValue;
    // Accepts a path that already starts with the root, because URL() puts the root in front: with
    // the root "/restapi", "/restapi/cows" is kept as "/cows". The root is compared at this
    // moment, so it has to be set first.
    if (!FRestRootURI.isEmpty() && FRestURI.startsWith(FRestRootURI))
        FRestURI.remove(0, FRestRootURI.size());
    return this;
}

TRestAction *TRestAction::SetQueryParams(const TQueryParamsProc &AValue)
{
    FQueryParamsProc = AValue;
    return this;
}

TRestAction *TRestAction::SetQueryParams(const TStandardQueryParams &AValue)
{
    FStandardQueryParams = AValue;
    return this;
}

TRestAction *TRestAction::SetContent(const QString &AValue)
{
    // Leaves the content type alone; the more specific setters below set it after calling this.
    FContentStream = AValue.toUtf8();
    return this;
}

TRestAction *TRestAction::SetContentJson(TSerializableObject *AValue)
{
    // The text is made here, so later changes to the object are not sent and it need not outlive
    // the call.
    return SetContentJson(Serialize::ToJson(AValue, true, false));
}

TRestAction *TRestAction::SetContentJson(const QString &AValue)
{
    SetContent(AValue);
    FContentType = QStringLiteral("application/json");
    return this;
}

TRestAction *TRestAction::SetContentType(const QString &AValue)
{
    FContentType = AValue;
    return this;
}

TRestAction *TRestAction::SetBusyManager(const std::shared_ptr<IBusyManager> &AValue)
{
    // The busy window appears now, not when the request starts; the end of the verb or the
    // client's events hide it.
    FBusyManager = AValue;
    if (FBusyManager)
        FBusyManager->ShowBusy(QString(), QString(), 0, nullptr);
    return this;
}

TRestAction *TRestAction::SetShowProgressOnBusyController(bool AValue)
{
    FShowProgressOnBusyController = AValue;
    return this;
}

TRestAction *TRestAction::SetContentFile(const QString &AValue)
{
    // Only the name is kept. Run reads the file for POST alone, and only while the content type is
    // still the one set here, so a later SetContentType makes it send the content bytes instead.
    FContentFile = AValue;
    FContentType = QStringLiteral("application/octet-stream");
    return this;
}

TRestAction *TRestAction::SetContentMultipart(TqxMultipartFormData &AValue)
{
    FContentStream = AValue.Stream();
    // The header must name the same boundary that separates the parts in the stream, so both are
    // taken from the same form object.
    FContentType = QStringLiteral("multipart/form-data; boundary=") + AValue.Boundary();
    return this;
}

TRestAction *TRestAction::SetContentXWWWForm(const QString &AValue)
{
    SetContent(AValue);
    FContentType = QStringLiteral("application/x-www-form-urlencoded");
    return this;
}

TRestAction *TRestAction::SetContentXWWWForm(const IQueryParams &AValue)
{
    QString text;
    if (AValue) {
        for (const auto &pair : AValue->Pairs()) {
            if (!text.isEmpty())
                text += QLatin1Char('&');
            // Values are percent-encoded and names are not. A space becomes "%20", and a null list
            // gives an empty body.
            text += pair.first + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(pair.second));
        }
    }
    return SetContentXWWWForm(text);
}

TRestAction *TRestAction::SetRestURIArgs(const QList<Variant> &AValue)
{
    FArgs = AValue;
    return this;
}

// Takes scheme, host, port and path from a full address; its query is not used. The root is
// cleared before the path is set, so that the path is neither shortened by it nor prefixed with
// it. Without a port, https gives 443 and other schemes 80.
TRestAction *TRestAction::SetURI(const QString &AValue)
{
    const QUrl url(AValue);
    FProto = url.scheme() + QStringLiteral("://");
    FServer = url.host();
    FPort = url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    FRestRootURI.clear();
    return SetRestURI(url.path());
}

TRestAction *TRestAction::SetResultProc(const TRestResultProc &AValue)
{
    FResultProc = AValue;
    return this;
}

TRestAction *TRestAction::SetAbortProc(const TRestResultProc &AValue)
{
    FAbortProc = AValue;
    return this;
}

TRestAction *TRestAction::SetProgressProc(const TProgressProc &AValue)
{
    FProgressProc = AValue;
    return this;
}

TRestAction *TRestAction::SetConnectionErrorProc(const TConnectionError &AValue)
{
    FConnectionErrorProc = AValue;
    return this;
}

TRestAction *TRestAction::SetAuthenticationMode(TAuthenticationMode AValue)
{
    FAuthenticationMode = AValue;
    return this;
}

TRestAction *TRestAction::SetClientID(const QString &AValue)
{
    FClientID = AValue;
    return this;
}

TRestAction *TRestAction::SetDeviceID(const QString &AValue)
{
    FDeviceID = AValue;
    return this;
}

TRestAction *TRestAction::SetAccept(const QString &AValue)
{
    FAccept = AValue;
    return this;
}

TRestAction *TRestAction::SetAcceptLanguage(const QString &AValue)
{
    FAcceptLanguage = AValue;
    return this;
}

TRestAction *TRestAction::SetOAuth2TokenURI(const QString &AValue)
{
    FOAuth2TokenURI = AValue;
    return this;
}

TRestAction *TRestAction::SetPassword(const QString &AValue)
{
    FPassword = AValue;
    return this;
}

TRestAction *TRestAction::SetProto(const QString &AValue)
{
    FProto = AValue;
    return this;
}

TRestAction *TRestAction::SetRestRootURI(const QString &AValue)
{
    FRestRootURI = AValue;
    return this;
}

TRestAction *TRestAction::SetRestVersion(const QString &AValue)
{
    FRestVersion = AValue;
    return this;
}

TRestAction *TRestAction::SetServer(const QString &AValue)
{
    FServer = AValue;
    return this;
}

TRestAction *TRestAction::SetUsername(const QString &AValue)
{
    FUsername = AValue;
    return this;
}

TRestAction *TRestAction::SetLanguageID(qint32 AValue)
{
    FLanguageID = AValue;
    return this;
}

TRestAction *TRestAction::SetPort(qint32 AValue)
{
    FPort = AValue;
    return this;
}

TRestAction *TRestAction::SetSourceID(qint32 AValue)
{
    FSourceID = AValue;
    return this;
}

// Verbs ----------------------------------------------------------------------------------

void TRestAction::HideBusy() const
{
    if (!FBusyManager)
        return;
    // Called from scope guards, which run in destructors. An exception leaving one would end the
    // program, so it is only logged.
    try {
        FBusyManager->HideBusy();
    } catch (const std::exception &E) {
        qWarning("Hiding the busy window failed: %s", E.what());
    }
}

// Runs the request and repeats it at most once; a second 401 is returned like any other answer.
// False means that there is no result, because a new token was refused.
bool TRestAction::ExecuteWithRepeat(TRestActionType AType, std::shared_ptr<IRestResult> &ARestResult)
{
    FRestActionType = AType;
    FRestActionManager->Execute(this, ARestResult);
    // An expired OAuth2 token: once more with a new one.
    if (FAuthenticationMode == amOAuth2 && ARestResult && ARestResult->GetHTTPStatus() == 401) {
        // The old token must go first, as Authorize is content with any token it finds. The new
        // request uses the user name and password copied into the action, so clearing the
        // manager's does not disturb it.
        FRestActionManager->ResetAuthorization();
        ARestResult.reset();
        std::shared_ptr<IRestResult> token;
        if (!FRestActionManager->Authorize(this, token))
            return false;
        FRestActionType = AType;
        FRestActionManager->Execute(this, ARestResult);
    }
    return ARestResult != nullptr;
}

// A refused authorization leaves ARestResult null, so callers have to test it. An exception from
// the request reaches the caller after the guard has freed the action.
void TRestAction::DoSync(TRestActionType AType, std::shared_ptr<IRestResult> &ARestResult)
{
    ARestResult.reset();
    // The action goes, and its busy window with it, however the verb ends.
    const auto finish = qScopeGuard([this] {
        HideBusy();
        delete this;
    });
    std::shared_ptr<IRestResult> token;
    if (!FRestActionManager->Authorize(this, token))
        return;
    ExecuteWithRepeat(AType, ARestResult);
}

void TRestAction::DoSync(TRestActionType AType, const TRestResultProc &ARestProc)
{
    const auto finish = qScopeGuard([this] {
        HideBusy();
        delete this;
    });
    std::shared_ptr<IRestResult> token;
    if (!FRestActionManager->Authorize(this, token))
        return;
    std::shared_ptr<IRestResult> result;
    if (!ExecuteWithRepeat(AType, result))
        return;
    // Called before the error check, so that the procedure can mark the error as handled and keep
    // HandleServerError from running.
    if (ARestProc)
        ARestProc(result);
    if (!result->GetSuccessful() && !result->GetErrorHandled())
        FRestActionManager->HandleServerError(result);
}

// Gives the action while its request is under way, or null when it was refused or has already
// ended. The authorization is synchronous even here, so the call may block while a token is
// fetched.
TRestAction *TRestAction::DoAsync(TRestActionType AType, const TRestResultProc &ARestProc, bool AProcOnRefusal)
{
    std::shared_ptr<IRestResult> token;
    if (!FRestActionManager->Authorize(this, token)) {
        const auto finish = qScopeGuard([this] {
            HideBusy();
            delete this;
        });
        // Only some verbs ask for a call on refusal: GET and DELETE end silently, the others
        // receive a result with status 0 and the connection message.
        if (AProcOnRefusal && ARestProc) {
            const auto result = std::make_shared<TRestResult>();
            result->SetResponse(nullptr);
            ARestProc(result);
        }
        return nullptr;
    }
    // Replaces whatever SetResultProc stored, even when the procedure given here is empty.
    FResultProc = ARestProc;
    FRestActionType = AType;
    // Must be taken before the start, because the action may be freed during ExecuteAsync and its
    // members could not be read afterwards.
    const std::weak_ptr<int> alive = FAlive;
    FRestActionManager->ExecuteAsync(this);
    // A request that failed at once has been handled and freed already.
    return alive.expired() ? nullptr : this;
}

// After a synchronous verb the action no longer exists. The pointer an asynchronous one returns
// holds only until its result has been handled.
void TRestAction::Get(std::shared_ptr<IRestResult> &ARestResult) { DoSync(ratGet, ARestResult); }
void TRestAction::Get(const TRestResultProc &ARestProc) { DoSync(ratGet, ARestProc); }
TRestAction *TRestAction::GetASync(const TRestResultProc &ARestProc) { return DoAsync(ratGetASync, ARestProc, false); }
void TRestAction::Post(std::shared_ptr<IRestResult> &ARestResult) { DoSync(ratPost, ARestResult); }
void TRestAction::Post(const TRestResultProc &ARestProc) { DoSync(ratPost, ARestProc); }
TRestAction *TRestAction::PostASync(const TRestResultProc &ARestProc) { return DoAsync(ratPostASync, ARestProc, true); }
void TRestAction::Delete(std::shared_ptr<IRestResult> &ARestResult) { DoSync(ratDelete, ARestResult); }
void TRestAction::Delete(const TRestResultProc &ARestProc) { DoSync(ratDelete, ARestProc); }
TRestAction *TRestAction::DeleteASync(const TRestResultProc &ARestProc)
{
    return DoAsync(ratDeleteASync, ARestProc, false);
}
void TRestAction::Put(std::shared_ptr<IRestResult> &ARestResult) { DoSync(ratPut, ARestResult); }
void TRestAction::Put(const TRestResultProc &ARestProc) { DoSync(ratPut, ARestProc); }
TRestAction *TRestAction::PutASync(const TRestResultProc &ARestProc) { return DoAsync(ratPutASync, ARestProc, true); }
void TRestAction::Patch(std::shared_ptr<IRestResult> &ARestResult) { DoSync(ratPatch, ARestResult); }
void TRestAction::Patch(const TRestResultProc &ARestProc) { DoSync(ratPatch, ARestProc); }
TRestAction *TRestAction::PatchASync(const TRestResultProc &ARestProc)
{
    return DoAsync(ratPatchASync, ARestProc, true);
}
void TRestAction::Head(std::shared_ptr<IRestResult> &ARestResult) { DoSync(ratHead, ARestResult); }
void TRestAction::Head(const TRestResultProc &ARestProc) { DoSync(ratHead, ARestProc); }
TRestAction *TRestAction::HeadASync(const TRestResultProc &ARestProc) { return DoAsync(ratHeadASync, ARestProc, true); }
void TRestAction::Options(std::shared_ptr<IRestResult> &ARestResult) { DoSync(ratOptions, ARestResult); }
void TRestAction::Options(const TRestResultProc &ARestProc) { DoSync(ratOptions, ARestProc); }
TRestAction *TRestAction::OptionsASync(const TRestResultProc &ARestProc)
{
    return DoAsync(ratOptionsASync, ARestProc, true);
}

// ---------------------------------------------------------------------------------------
// TBaseRestActionManager

TBaseRestActionManager::TBaseRestActionManager()
{
    // FClients owns all the clients, and FFreeConnections lists those that are idle at the moment.
    // Both start with the same entries.
    FClients.reserve(PoolSize);
    FFreeConnections.reserve(PoolSize);
    while (FFreeConnections.size() < size_t(PoolSize)) {
        auto *client = new TqxHTTPClient(nullptr);
        // Names just the two encodings that DecodeBody can undo.
        client->SetAcceptEncoding(QStringLiteral("gzip, deflate"));
        client->SetUserAgent(GetUserAgent());
        FClients.push_back(client);
        FFreeConnections.push_back(client);
    }
}

TBaseRestActionManager::~TBaseRestActionManager()
{
    // Clients first: a transfer still running ends without reaching a handler.
    for (TqxHTTPClient *client : FClients)
        delete client;
    // A requeued action can stand in the queue and in the connection map at once, so the pointers
    // are gathered without repeats before they are deleted.
    QList<TRestAction *> actions(FActionQueue.begin(), FActionQueue.end());
    for (TRestAction *action : std::as_const(FConnections))
        if (!actions.contains(action))
            actions.append(action);
    qDeleteAll(actions);
}

void TBaseRestActionManager::SetRequestDeadline(int AMilliseconds)
{
    for (TqxHTTPClient *client : FClients)
        client->SetRequestDeadline(AMilliseconds);
}

int TBaseRestActionManager::RequestDeadline() const
{
    // Any client will do, since SetRequestDeadline gives all of them the same value.
    return FClients.front()->RequestDeadline();
}

TRestAction *TBaseRestActionManager::NewAction()
{
    // The action belongs to nobody until a verb is called, which then sees to its release.
    return new TRestAction(this);
}

void TBaseRestActionManager::ExecuteAsync(TRestAction *AAction)
{
    FActionQueue.push_back(AAction);
    // May start the request at once, and a failure to start can free the action before this
    // returns.
    ProcessQueue();
}

bool TBaseRestActionManager::Authorize(TRestAction *AAction, std::shared_ptr<IRestResult> &ATokenResult)
{
    // The expiry time plays no part here: a token that is held is used until the server answers
    // 401.
    if (AAction->AuthenticationMode() != amOAuth2 || !FOAuth2AccessToken.isEmpty())
        return true;
    return RequestToken(AAction, ATokenResult);
}

// Clears the credentials together with the tokens, so actions made afterwards start without a user
// name. Existing actions keep the ones they copied.
void TBaseRestActionManager::ResetAuthorization()
{
    FOAuth2AccessToken.clear();
    FOAuth2ExpireDateTime = TDateTime();
    FOAuth2RefreshToken.clear();
    FUsername.clear();
    FPassword.clear();
}

// Fetches a token with the action's own credentials through a second, synchronous action. It needs
// an idle client even when called from the completion of a queued request, which is why
// ProcessQueue leaves one over.
bool TBaseRestActionManager::RequestToken(TRestAction *AAction, std::shared_ptr<IRestResult> &ATokenResult)
{
    TSORestOAuth2TokenRequest request;
    request.grant_type = QStringLiteral("password");
    request.username = AAction->Username();
    request.password = AAction->Password();
    request.client_id = AAction->ClientID();
    request.redirect_uri = AAction->URL();

    // The mode amNone is essential: with amOAuth2 the token request would itself ask for a token
    // first and never end.
    NewAction()
        ->SetAuthenticationMode(amNone)
        ->SetClientID(AAction->ClientID())
        ->SetDeviceID(AAction->DeviceID())
        ->SetURI(FOAuth2TokenURI)
        ->SetContentJson(&request)
        ->Post(ATokenResult);
    if (!ATokenResult)
        return false;

    switch (ATokenResult->GetHTTPStatus()) {
    case 200: {
        const auto answer = Deserialize::CreateFromJSon<TSORestOAuth2Successful>(ATokenResult->GetContent(), true);
        if (answer && answer->redirect_uri.HasValue() && !answer->redirect_uri.Value().isEmpty()) {
            const QString redirect = answer->redirect_uri.Value();
            // The waiting action is pointed to the address the server named. SetURI splits it, and
            // the manager then copies the server and port from the action, so that later actions
            // go to the same place.
            AAction->SetURI(redirect);
            FProto = QUrl(redirect).scheme() + QStringLiteral("://");
            FServer = AAction->Server();
            FPort = AAction->Port();
            FOAuth2AccessToken = answer->access_token.GetValueOrDefault();
            FOAuth2RefreshToken = answer->refresh_token.GetValueOrDefault();
        }
        return true;
    }
    case 400: {
        const auto answer = Deserialize::CreateFromJSon<TSORestOAuth2Unsuccessful>(ATokenResult->GetContent(), true);
        // An answer body that yields no object is reported as teInvalidRequest with an empty
        // description.
        if (FOAuth2Failed)
            FOAuth2Failed(answer ? int(answer->ErrorType) : int(teInvalidRequest),
                          answer ? answer->error_description.GetValueOrDefault() : QString());
        return false;
    }
    default:
        // Any status besides 200 and 400 lands here, status 0 for no answer included. The
        // manager's handler is called first, then the action's own.
        if (FConnectionError)
            FConnectionError();
        if (AAction->OnConnectionError())
            AAction->OnConnectionError()();
        return false;
    }
}

void TBaseRestActionManager::HandleServerError(const std::shared_ptr<IRestResult> &ARestResult)
{
    // Without a handler the error becomes an exception. A synchronous verb passes it to its
    // caller; the asynchronous handlers catch and log it.
    if (!FServerErrorProc)
        throw Exception(QStringLiteral("Server Error (%1): %2\r\n\r\n%3")
                            .arg(QString::number(ARestResult->GetHTTPStatus()), ARestResult->GetHTTPStatusMsg(),
                                 ARestResult->GetContent()));
    FServerErrorProc(ARestResult->GetHTTPStatus(), ARestResult->GetContent());
}

void TBaseRestActionManager::HandleServerException(const std::shared_ptr<IRestResult> &ARestResult)
{
    if (!FServerExceptionProc)
        return;
    // A body that is no JSON object gives empty texts.
    const QJsonObject body = QJsonDocument::fromJson(ARestResult->GetContent().toUtf8()).object();
    FServerExceptionProc(body.value(QLatin1String("ExceptionMessage")).toString(),
                         body.value(QLatin1String("BugReport")).toString());
}

// Requests -------------------------------------------------------------------------------

TNetHeaders TBaseRestActionManager::AuthorizationHeaders(const TRestAction &AAction) const
{
    switch (AAction.AuthenticationMode()) {
    case amBasic:
        // User name and password are joined by a colon and encoded as UTF-8 before Base64: "a" and
        // "b" give "a:b" and thus "YTpi".
        return {{QStringLiteral("Authorization"),
                 QStringLiteral("Basic ")
                     + QString::fromLatin1((AAction.Username() + QLatin1Char(':') + AAction.Password()).toUtf8().toBase64())}};
    case amOAuth2:
        // The token is read from the manager at the time of sending, so a repeated request carries
        // the new one.
        if (!FOAuth2AccessToken.isEmpty())
            return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + FOAuth2AccessToken}};
        return {};
    default:
        return {};
    }
}

// Clients are used again by other actions, so these settings are written before every request;
// otherwise those of the previous one would go out.
void TBaseRestActionManager::Prepare(TqxHTTPClient &AClient, TRestAction &AAction) const
{
    AClient.AcceptedInvalidSLLCertificateHosts().Assign(FAcceptedInvalidSLLCertificateHosts);
    AClient.SetContentType(AAction.ContentType());
    AClient.SetAccept(AAction.Accept());
    AClient.SetAcceptLanguage(AAction.AcceptLanguage());
}

// The synchronous and asynchronous kinds share a case: how the call runs depends on the client's
// SetAsynchronous. Queued requests ignore AResponse and get their answer through
// OnRequestCompleted.
void TBaseRestActionManager::Run(TqxHTTPClient &AClient, const TRestAction &AAction, const QString &AURL,
                                 const QByteArray &ABody, const TNetHeaders &AHeaders, IHTTPResponse &AResponse)
{
    switch (AAction.RestActionType()) {
    case ratGet:
    case ratGetASync:
        AClient.Get(AURL, AResponse, nullptr, AHeaders);
        break;
    case ratPost:
    case ratPostASync:
        // A file is sent only if its name is set and the type is still the one SetContentFile
        // gave; otherwise the content bytes are sent.
        if (AAction.ContentType() == QLatin1String("application/octet-stream") && !AAction.ContentFile().isEmpty())
            AClient.Post(AURL, AAction.ContentFile(), AResponse, nullptr, AHeaders);
        else
            AClient.Post(AURL, ABody, AResponse, nullptr, AHeaders);
        break;
    case ratDelete:
    case ratDeleteASync:
        AClient.Delete(AURL, AResponse, nullptr, AHeaders);
        break;
    case ratPut:
    case ratPutASync:
        AClient.Put(AURL, ABody, AResponse, nullptr, AHeaders);
        break;
    case ratHead:
    case ratHeadASync:
        AClient.Head(AURL, AResponse, AHeaders);
        break;
    case ratPatch:
    case ratPatchASync:
        AClient.Patch(AURL, ABody, AResponse, nullptr, AHeaders);
        break;
    case ratOptions:
    case ratOptionsASync:
        AClient.Options(AURL, AResponse, nullptr, AHeaders);
        break;
    case ratUnknown:
        throw Exception(QStringLiteral("The REST action has no verb"));
    }
}

// Must be called once for each time a client is taken. A second call would list it twice, and two
// requests could then get the same client.
void TBaseRestActionManager::Release(TqxHTTPClient *AClient)
{
    FConnections.remove(AClient->HTTPClient());
    FFreeConnections.push_back(AClient);
}

// Null when the sender is no client of ours or has no request at present; the event handlers then
// leave it alone.
TRestAction *TBaseRestActionManager::ActionOf(QObject *ASender) const
{
    const auto *client = qobject_cast<TqxHTTPClient *>(ASender);
    return client ? FConnections.value(client->HTTPClient(), nullptr) : nullptr;
}

void TBaseRestActionManager::Execute(TRestAction *AAction, std::shared_ptr<IRestResult> &ARestResult)
{
    ARestResult.reset();
    const QByteArray body = AAction->ContentStream();
    // Queued requests always leave one client; only a synchronous request started from a
    // handler inside another one can find none.
    if (FFreeConnections.empty())
        throw Exception(QStringLiteral("No HTTP client is free for the request"));
    TqxHTTPClient *client = FFreeConnections.back();
    FFreeConnections.pop_back();
    // Set up as soon as the client is taken, so it goes back to the pool on an exception too.
    const auto release = qScopeGuard([this, client] {
        Release(client);
        --FSynchronousDepth;
    });
    ++FSynchronousDepth;

    client->SetAsynchronous(false);
    // The client may still carry the handler of an earlier queued request, which must not run for
    // this one.
    client->OnRequestCompleted = nullptr;
    client->OnReceiveData = [this](QObject *ASender, qint64 AContentLength, qint64 AReadCount, bool &AAbort) {
        DoReceiveData(ASender, AContentLength, AReadCount, AAbort);
    };
    client->OnRequestError = [this](QObject *ASender, const QString &AError) { DoRequestError(ASender, AError); };
    const TNetHeaders headers = AuthorizationHeaders(*AAction);
    // Registered before the request runs, because the data and error events look up the action
    // through this entry.
    FConnections.insert(client->HTTPClient(), AAction);
    Prepare(*client, *AAction);
    const QString url = AAction->URL();
    IHTTPResponse response;
    Run(*client, *AAction, url, body, headers, response);
    // An answer too large to take is a failure with its own message, as one that inflates so.
    if (!response && AAction->LastErrorMessage() == ContentTooLargeText())
        throw EDecompressionError(AAction->LastErrorMessage());

    auto result = std::make_shared<TRestResult>();
    // Throws when the body cannot be decoded, so ARestResult is still null at that point; it is
    // assigned only at the very end.
    result->SetResponse(response);
    // A request that went out without an answer is no failed connection: it says so.
    if (!response && AAction->LastErrorMessage() == NoAnswerText())
        result = TRestResult::Failure(AAction->LastErrorMessage());
    // Reports the details the server put into its error body. The result is still returned, so the
    // callback form of DoSync may go on to HandleServerError.
    if (response && response->StatusCode() == 500)
        HandleServerException(result);
    if (AAction->BusyManager())
        AAction->BusyManager()->ShowBusy(QString(), QString(), 0, nullptr);
    ARestResult = result;
}

void TBaseRestActionManager::ProcessQueue()
{
    // A request that fails to start comes back here through DoRequestError. That inner call
    // returns at once, and the outer loop, which tests the queue anew each round, carries on.
    if (FBusy)
        return;
    FBusy = true;
    const auto clear = qScopeGuard([this] { FBusy = false; });
    // Starts requests only while two clients are idle, so one remains for synchronous requests
    // such as the token request made inside a completion handler.
    while (!FActionQueue.empty() && FFreeConnections.size() >= 2) {
        TRestAction *action = FActionQueue.front();
        FActionQueue.pop_front();
        TqxHTTPClient *client = FFreeConnections.back();
        FFreeConnections.pop_back();
        FConnections.insert(client->HTTPClient(), action);
        action->SetHttpCli(client);
        client->OnRequestCompleted = [this](QObject *ASender, const IHTTPResponse &AResponse) {
            DoRequestCompleted(ASender, AResponse);
        };
        client->OnReceiveData = [this](QObject *ASender, qint64 AContentLength, qint64 AReadCount, bool &AAbort) {
            DoReceiveData(ASender, AContentLength, AReadCount, AAbort);
        };
        client->OnRequestError = [this](QObject *ASender, const QString &AError) { DoRequestError(ASender, AError); };
        Prepare(*client, *action);
        const TNetHeaders headers = AuthorizationHeaders(*action);
        // Has to come before the URL is built: DoRequestError returns early for a synchronous
        // client and would then neither free the action nor release the client.
        client->SetAsynchronous(true);
        QString url;
        try {
            url = action->URL();
        } catch (const Exception &E) {
            // A URL that cannot be built fails the request like a transfer that failed.
            DoRequestError(client, E.Message());
            // DoRequestError has already deleted the action and released the client, so neither
            // may be touched again in this round.
            continue;
        }
        // The client reports a failure to start through its error event, which may free the
        // action before this returns.
        IHTTPResponse response;
        Run(*client, *action, url, action->ContentStream(), headers, response);
    }
}

void TBaseRestActionManager::DoRequestCompleted(QObject *ASender, const IHTTPResponse &AResponse)
{
    auto *client = qobject_cast<TqxHTTPClient *>(ASender);
    TRestAction *action = ActionOf(ASender);
    if (action) {
        bool requeued = false;
        try {
            const auto result = std::make_shared<TRestResult>();
            if (AResponse && AResponse->StatusCode() == 401 && action->AuthenticationMode() == amOAuth2) {
                ResetAuthorization();
                std::shared_ptr<IRestResult> token;
                // Runs a synchronous token request inside this event. When it is refused, the
                // action is deleted below without its result procedure being called; RequestToken
                // has called the failure handlers by then.
                if (Authorize(action, token)) {
                    // Set before the action is queued again, because ExecuteAsync may already run
                    // and free it. From then on its pointer is only compared, not followed.
                    requeued = true;
                    ExecuteAsync(action);
                }
            } else {
                // An answer that cannot be decoded goes on as a failure with its message: the
                // result procedure sees its status, the server-error procedure a status 0.
                bool undecodable = false;
                try {
                    result->SetResponse(AResponse);
                } catch (const EDecompressionError &) {
                    undecodable = true;
                }
                if (action->BusyManager())
                    action->BusyManager()->HideBusy();
                // Called before the error check, so that the procedure can mark the error as
                // handled.
                if (action->ResultProc())
                    action->ResultProc()(result);
                if (!result->GetSuccessful() && !result->GetErrorHandled()) {
                    if (undecodable)
                        HandleServerError(TRestResult::Failure(result->GetContent()));
                    else if (result->GetHTTPStatus() == 500)
                        HandleServerException(result);
                    else
                        HandleServerError(result);
                }
            }
        } catch (const std::exception &E) {
            // Nobody waits for an asynchronous answer: its failures are not shown.
            qWarning("Handling an asynchronous answer failed: %s", E.what());
        }
        // A requeued action may have run and gone already: the entry is this client's alone.
        if (FConnections.value(client->HTTPClient(), nullptr) == action)
            FConnections.remove(client->HTTPClient());
        // The client is returned only after the handlers have run, so a request started inside
        // them cannot take the one whose event is still being handled.
        FFreeConnections.push_back(client);
        if (!requeued)
            delete action;
    }
    // A client has become idle, so the next waiting request can start.
    ProcessQueue();
}

void TBaseRestActionManager::DoReceiveData(QObject *ASender, qint64 AContentLength, qint64 AReadCount, bool &AAbort)
{
    TRestAction *action = ActionOf(ASender);
    if (!action)
        return;
    // An abort takes effect only when data arrives, since this event is where the flag is passed
    // to the client. Progress is still reported for this block.
    if (action->Aborted())
        AAbort = true;
    if (action->ProgressProc())
        action->ProgressProc()(AReadCount, AContentLength);
    if (action->ShowProgressOnBusyController() && action->BusyManager())
        action->BusyManager()->UpdateBusy(QStringLiteral("Receiving data..."), QString(), qint32(AReadCount));
}

void TBaseRestActionManager::DoRequestError(QObject *ASender, const QString &AError)
{
    auto *client = qobject_cast<TqxHTTPClient *>(ASender);
    TRestAction *action = ActionOf(ASender);
    if (!action)
        return;
    // Stored first, because Execute reads it after the client returns to tell an oversized or
    // unanswered request from a failed connection.
    action->SetLastErrorMessage(AError);
    if (action->BusyManager())
        action->BusyManager()->HideBusy();
    // For a synchronous request, Execute releases the client and DoSync deletes the action; doing
    // either here as well would do it twice.
    if (!client->Asynchronous())
        return;   // the synchronous execution makes the result from no answer
    try {
        auto result = std::make_shared<TRestResult>();
        result->SetResponse(nullptr);
        // These two messages are more exact than the connection text of SetResponse, so they
        // replace it.
        if (AError == ContentTooLargeText() || AError == NoAnswerText())
            result = TRestResult::Failure(AError);
        if (action->ResultProc())
            action->ResultProc()(result);
        // Without a result procedure nobody can mark the error as handled, so it goes to the
        // server-error handler.
        if (!result->GetErrorHandled())
            HandleServerError(result);
    } catch (const std::exception &E) {
        qWarning("Handling a failed asynchronous request failed: %s", E.what());
    }
    // Release removes the map entry before the action is deleted, so a late event of this client
    // cannot find a freed action. The queue comes last, as it may use the client at once.
    Release(client);
    delete action;
    ProcessQueue();
}
