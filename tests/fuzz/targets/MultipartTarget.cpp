/*
 * Turns the input into a series of calls on the multipart writer and keeps its own list of the
 * parts it added. The finished body is then taken apart by its boundary, without help from the
 * writer, and compared with that list by count, header and content. Fail may return when the
 * corpora are replayed, so each structural failure returns at once: the steps after it rely on the
 * structure just checked.
 */
#include "../FuzzTargets.h"

#include "uMultipartFormData.h"

#include <QList>

namespace krd::fuzz {

namespace {

// Reads the input as a little program of parts to add.
class TReader
{
public:
    TReader(const uint8_t *AData, size_t ASize) : FData(AData), FSize(ASize) {}
    bool AtEnd() const { return FPos >= FSize; }
    // Past the end this yields 0, so an operation cut short by the end of the input still
    // completes, with zeros for its missing choices.
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    QByteArray Bytes()
    {
        const size_t n = qMin<size_t>(Byte(), FSize - qMin(FPos, FSize));
        QByteArray bytes(reinterpret_cast<const char *>(FData + FPos), qsizetype(n));
        FPos += n;
        return bytes;
    }
    QString Text() { return QString::fromUtf8(Bytes()); }

private:
    const uint8_t *FData;
    size_t FSize;
    size_t FPos = 0;
};

// What was handed to the writer for one part, kept as the expected result for the parsed body.
struct TPart
{
    QString Name;
    bool IsFile = false;
    QString FileName;
    QString ContentType;
    QByteArray Content;
};

// Entry 0 means no content type. Fields choose among all four entries, while files start at entry
// 1 and so have a type in every case.
const QString ContentTypes[] = {QString(), QStringLiteral("application/json"), QStringLiteral("text/plain"),
                                QStringLiteral("application/octet-stream")};

// The header is the disposition line, with its content type line when one was given, and
// the quoted name (and file name) hold no quote or line break of their own: a name cannot
// end its parameter early or start a header line.
bool HeaderIsSound(const QByteArray &AHeader, const TPart &APart)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = AHeader.indexOf("\r\n", from);
        // A length of -1 takes the rest of the header, so the last line needs no line break and
        // even an empty header gives one line.
        lines.append(AHeader.mid(from, end < 0 ? -1 : end - from));
        if (end < 0)
            break;
        from = end + 2;
    }
    if (lines.size() != (APart.ContentType.isEmpty() ? 1 : 2))
        return false;
    if (lines.size() == 2 && lines[1] != "Content-Type: " + APart.ContentType.toUtf8())
        return false;
    const QByteArray prefix = "Content-Disposition: form-data; name=\"";
    const QByteArray &line = lines[0];
    // The split was at CR LF pairs only, so a lone CR or LF would still be inside the line and is
    // looked for here.
    if (!line.startsWith(prefix) || line.contains('\r') || line.contains('\n'))
        return false;
    // The first quote after the prefix has to be the closing one. A quote inside the name would
    // end it here and leave text in rest that fails the checks below.
    const qsizetype nameEnd = line.indexOf('"', prefix.size());
    if (nameEnd < 0)
        return false;
    const QByteArray rest = line.mid(nameEnd + 1);
    if (!APart.IsFile)
        return rest.isEmpty();
    // Counting the quotes also rejects a rest of just the opening text, whose single quote would
    // satisfy both startsWith and endsWith.
    return rest.startsWith("; filename=\"") && rest.endsWith('"') && rest.count('"') == 2;
}

} // namespace

int MultipartWriter(const uint8_t *AData, size_t ASize)
{
    TReader in(AData, ASize);
    TqxMultipartFormData form;
    QList<TPart> parts;
    // Every round consumes at least the operation byte, so the loop ends even when no part is
    // added; the cap bounds the size of the body.
    while (!in.AtEnd() && parts.size() < 64) {
        const uint8_t op = in.Byte();
        switch (op % 4) {
        case 0: {
            TPart part;
            part.Name = in.Text();
            const QString value = in.Text();
            // The expected bytes come from the decoded text, because invalid UTF-8 in the input
            // was replaced before the writer saw it.
            part.Content = value.toUtf8();
            part.ContentType = ContentTypes[in.Byte() % 4];
            form.AddField(part.Name, value, part.ContentType);
            parts.append(part);
            break;
        }
        case 1: {
            TPart part;
            part.IsFile = true;
            part.Name = in.Text();
            part.FileName = in.Text();
            part.Content = in.Bytes();
            part.ContentType = ContentTypes[1 + in.Byte() % 3];
            form.AddFileContent(part.Name, part.FileName, part.Content, part.ContentType);
            parts.append(part);
            break;
        }
        case 2:
            // Streaming between additions must not disturb the result: the final body still has to
            // hold all parts, those before and after this call.
            form.Stream();
            break;
        default:
            // The result is dropped; the call is made only to run the lookup on arbitrary text.
            TqxMultipartFormData::MimeTypeOfExtension(in.Text());
            break;
        }
    }

    const QByteArray body = form.Stream();
    const QByteArray boundary = form.Boundary().toLatin1();
    const QByteArray closing = "--" + boundary + "--\r\n";
    if (!body.endsWith(closing) || body.count(closing) != 1) {
        Fail("multipart_writer", QStringLiteral("the body does not end with one closing line"));
        return 0;
    }
    // Split at the delimiters: "--B\r\n" opens the first part, "\r\n--B\r\n" each next one.
    const QByteArray content = body.left(body.size() - closing.size());
    QList<QByteArray> found;
    if (!parts.isEmpty()) {
        const QByteArray opening = "--" + boundary + "\r\n";
        if (!content.startsWith(opening)) {
            Fail("multipart_writer", QStringLiteral("the body does not open with the boundary"));
            return 0;
        }
        const QByteArray delimiter = "\r\n--" + boundary + "\r\n";
        qsizetype from = opening.size();
        for (;;) {
            // Each delimiter found closes one part, so three parts give two rounds here and the
            // third is added after the loop.
            const qsizetype next = content.indexOf(delimiter, from);
            if (next < 0)
                break;
            found.append(content.mid(from, next - from));
            from = next + delimiter.size();
        }
        // The last part ends with the line break before the closing line.
        if (!content.endsWith("\r\n")) {
            Fail("multipart_writer", QStringLiteral("the last part does not end with a line break"));
            return 0;
        }
        found.append(content.mid(from, content.size() - from - 2));
    } else if (!content.isEmpty()) {
        Fail("multipart_writer", QStringLiteral("a body without parts holds more than its closing line"));
        return 0;
    }
    // The counts must agree before the parts are paired by index below. Content that contained the
    // delimiter would show up here as an extra part.
    if (found.size() != parts.size()) {
        Fail("multipart_writer", QStringLiteral("%1 parts written, %2 found").arg(parts.size()).arg(found.size()));
        return 0;
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The first blank line ends the header. Later ones belong to the content, which may hold
        // blank lines of its own.
        const qsizetype split = found[i].indexOf("\r\n\r\n");
        if (split < 0) {
            Fail("multipart_writer", QStringLiteral("part %1 has no end of its header").arg(i));
            continue;
        }
        const QByteArray header = found[i].left(split);
        const QByteArray data = found[i].mid(split + 4);
        if (!HeaderIsSound(header, parts[i]))
            Fail("multipart_writer", QStringLiteral("part %1 has a broken header: ").arg(i) + QString::fromUtf8(header));
        if (data != parts[i].Content)
            Fail("multipart_writer", QStringLiteral("part %1 does not hold what was written").arg(i));
    }
    return 0;
}

} // namespace krd::fuzz
