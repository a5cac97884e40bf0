// The multipart/form-data body and the MIME table it takes file types from.
#include "uMultipartFormData.h"

#include "uExceptions.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Compares multipart/form-data bodies byte for byte with text put together by hand, and checks the
// table that gives media types for file extensions. Boundaries differ between forms, so an
// expected body is built around the boundary read from the form under test; the helper here writes
// one field part, with CRLF line ends and a blank line before the value. Parts are added before
// Stream() is read, and two tests read it twice to see where the closing line goes. The table is
// walked once for order and repeats, then asked for single extensions.
QByteArray FieldPart(const QString &ABoundary, const QByteArray &AName, const QByteArray &AValue,
                     const QByteArray &AContentType = {})
{
    QByteArray part = "--" + ABoundary.toUtf8() + "\r\nContent-Disposition: form-data; name=\"" + AName + "\"\r\n";
    if (!AContentType.isEmpty())
        part += "Content-Type: " + AContentType + "\r\n";
    return part + "\r\n" + AValue + "\r\n";
}

} // namespace

TEST(MultipartFormDataTest, BoundaryIsTheFixedPrefixAndTwoHexNumbers)
{
    TqxMultipartFormData form;
    const QRegularExpression pattern(QStringLiteral("^-------qxBoundary--[0-9A-F]{8}[0-9A-F]{8}$"));
    EXPECT_TRUE(pattern.match(form.Boundary()).hasMatch()) << form.Boundary().toStdString();
    for (int i = 0; i < 2; ++i) {
        // The prefix is 19 characters long, so the two numbers start at 19 and 27. Each may be at
        // most 7FFFFFFE. The pattern above must check the digits first, since toUInt() gives 0 for
        // text it cannot read.
        const bool ok = form.Boundary().mid(19 + 8 * i, 8).toUInt(nullptr, 16) <= 2147483646u;
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(form.MimeTypeHeader(), QStringLiteral("multipart/form-data; boundary=") + form.Boundary());
    TqxMultipartFormData other;
    EXPECT_NE(form.Boundary(), other.Boundary());
}

TEST(MultipartFormDataTest, FieldsAndTheClosingLine)
{
    TqxMultipartFormData form;
    form.AddField(QStringLiteral("name"), QStringLiteral("Jänsen"));
    form.AddField(QStringLiteral("data"), QStringLiteral("{}"), QStringLiteral("application/json"));
    const QString b = form.Boundary();
    // The value travels as UTF-8, so the ä takes two bytes. The first part has no Content-Type
    // line because its field was added without one.
    const QByteArray expected = FieldPart(b, "name", QStringLiteral("Jänsen").toUtf8())
                                + FieldPart(b, "data", "{}", "application/json") + "--" + b.toUtf8() + "--\r\n";
    EXPECT_EQ(form.Stream(), expected);
    EXPECT_EQ(form.Stream(), expected);   // read twice: still one closing line
}

TEST(MultipartFormDataTest, PartAddedAfterReadingReplacesTheClosingLine)
{
    TqxMultipartFormData form;
    form.AddField(QStringLiteral("a"), QStringLiteral("1"));
    (void)form.Stream();
    // The read before this line has already closed the body, so the new part must take the place
    // of the closing line instead of following it.
    form.AddField(QStringLiteral("b"), QStringLiteral("2"));
    const QByteArray body = form.Stream();
    const QString b = form.Boundary();
    EXPECT_EQ(body, FieldPart(b, "a", "1") + FieldPart(b, "b", "2") + "--" + b.toUtf8() + "--\r\n");
    // Part delimiters do not count here: they lack the two dashes after the boundary.
    EXPECT_EQ(body.count(QByteArray("--" + b.toUtf8() + "--")), 1);
}

TEST(MultipartFormDataTest, FilePartsTakeTheirTypeFromTheExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct TCase
    {
        const char *Name;
        const char *Type;
    };
    // report.PDF shows that case does not matter; a name without an extension and an unknown
    // extension both fall back to application/octet-stream.
    const TCase cases[] = {
        {"report.PDF", "application/pdf"},  {"sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"data.json", "application/json"},  {"list.csv", "text/csv"},
        {"notes.unknownext", "application/octet-stream"},
        {"README", "application/octet-stream"},
        {"archive.tar.gz", "application/octet-stream"},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        QFile file(dir.filePath(QLatin1String(test.Name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x01\x02-bytes");
        // Closing flushes the bytes to disk, where AddFile() finds them by path.
        file.close();
        TqxMultipartFormData form;
        form.AddFile(QStringLiteral("file"), file.fileName());
        const QString b = form.Boundary();
        // AddFile() got the full path, but only the bare name may show up as filename.
        EXPECT_EQ(form.Stream(), "--" + b.toUtf8() + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\""
                                     + QByteArray(test.Name) + "\"\r\nContent-Type: " + test.Type
                                     + "\r\n\r\n\x01\x02-bytes\r\n--" + b.toUtf8() + "--\r\n");
    }
    TqxMultipartFormData form;
    // A missing file must fail when it is added, not later when the body is read.
    EXPECT_THROW(form.AddFile(QStringLiteral("file"), dir.filePath(QStringLiteral("missing.txt"))), Exception);
}

TEST(MultipartFormDataTest, FileContentUsesTheGivenNameAndType)
{
    TqxMultipartFormData form;
    // The directory is cut from the name, and the given image/png is used whatever the extension
    // bin would give.
    form.AddFileContent(QStringLiteral("f"), QStringLiteral("/some/dir/out.bin"), QByteArray("abc"),
                        QStringLiteral("image/png"));
    const QString b = form.Boundary();
    EXPECT_EQ(form.Stream(), "--" + b.toUtf8()
                                 + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"out.bin\"\r\n"
                                   "Content-Type: image/png\r\n\r\nabc\r\n--"
                                 + b.toUtf8() + "--\r\n");
}

TEST(MimeTableTest, RowsGroupsAndFirstMatchRule)
{
    const auto table = TqxMultipartFormData::MimeTable();
    ASSERT_EQ(table.size(), 988u);
    EXPECT_STREQ(table.front().Extension, "ez");
    EXPECT_STREQ(table.front().MimeType, "application/andrew-inset");
    EXPECT_STREQ(table.back().Extension, "ice");
    EXPECT_STREQ(table.back().MimeType, "x-conference/x-cooltalk");

    // Groups in their order, sorted by media type inside each group.
    const QStringList groups{QStringLiteral("application"), QStringLiteral("audio"), QStringLiteral("chemical"),
                             QStringLiteral("image"),       QStringLiteral("message"), QStringLiteral("model"),
                             QStringLiteral("text"),        QStringLiteral("video"), QStringLiteral("x-conference")};
    int group = 0;
    QString previous;
    QHash<QString, int> seen;
    QSet<QString> twice;
    for (const TMimeTableRow &row : table) {
        const QString type = QLatin1String(row.MimeType);
        const QString prefix = type.section(QLatin1Char('/'), 0, 0);
        // The index only moves forward. An audio row after the image rows would push it past the
        // last group, to 9, and fail the assertion below.
        while (group < groups.size() && groups[group] != prefix)
            ++group;
        ASSERT_LT(group, groups.size()) << row.MimeType;
        // On the first row previous is still empty, so nothing is compared. Equal neighbours are
        // allowed, as several extensions may share a type.
        if (previous.section(QLatin1Char('/'), 0, 0) == prefix) {
            EXPECT_LE(previous, type);
        }
        previous = type;
        EXPECT_EQ(QString::fromLatin1(row.Extension), QString::fromLatin1(row.Extension).toLower());
        if (seen.contains(QLatin1String(row.Extension)))
            twice.insert(QLatin1String(row.Extension));
        seen[QLatin1String(row.Extension)]++;
    }
    EXPECT_EQ(twice, (QSet<QString>{QStringLiteral("class"), QStringLiteral("dmg"), QStringLiteral("iso"),
                                    QStringLiteral("lha"), QStringLiteral("lzh"), QStringLiteral("wmz"),
                                    QStringLiteral("sub")}));

    // The seven repeated extensions come first and pin which of their rows the lookup returns. ISO
    // and JPEG ask in upper case, and the empty extension gets the fallback type.
    const QPair<const char *, const char *> lookups[] = {
        {"class", "application/java-vm"},     {"dmg", "application/octet-stream"},
        {"ISO", "application/octet-stream"},  {"lha", "application/octet-stream"},
        {"lzh", "application/octet-stream"},  {"wmz", "application/x-ms-wmz"},
        {"sub", "image/vnd.dvb.subtitle"},    {"json", "application/json"},
        {"pdf", "application/pdf"},           {"zip", "application/zip"},
        {"xml", "application/xml"},           {"txt", "text/plain"},
        {"html", "text/html"},                {"htm", "text/html"},
        {"png", "image/png"},                 {"jpg", "image/jpeg"},
        {"JPEG", "image/jpeg"},               {"exe", "application/x-msdownload"},
        {"", "application/octet-stream"},     {"nope", "application/octet-stream"},
    };
    for (const auto &[extension, type] : lookups)
        EXPECT_EQ(TqxMultipartFormData::MimeTypeOfExtension(QLatin1String(extension)), QLatin1String(type))
            << extension;
}
