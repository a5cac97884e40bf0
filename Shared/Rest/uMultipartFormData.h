#pragma once
// TqxMultipartFormData: a multipart/form-data body, with the media type of a file chosen by
// its extension.

#include <QByteArray>
#include <QString>

#include <span>

class TSerializableObject;

struct TMimeTableRow
{
    const char *Extension;   // without dot, lower case
    const char *MimeType;
};

class TqxMultipartFormData
{
public:
    TqxMultipartFormData();

    void AddField(const QString &AField, const QString &AValue, const QString &AContentType = {});
    // Throws Exception when the file cannot be read.
    void AddFile(const QString &AFieldName, const QString &AFilePath);
    void AddFileContent(const QString &AFieldName, const QString &AFileName, const QByteArray &AContent,
                        const QString &AContentType);
    void AddJsonObject(const QString &AFieldName, TSerializableObject *AObject);

    // The body; reading it closes the form with the final delimiter line (once: a part added
    // later replaces that line and the next read writes it again).
    QByteArray Stream();
    QString MimeTypeHeader() const { return QStringLiteral("multipart/form-data; boundary=") + FBoundary; }
    QString Boundary() const { return FBoundary; }

    // The media type of a file extension (without dot, any case): the first row of the table
    // that matches; "application/octet-stream" when none does.
    static QString MimeTypeOfExtension(const QString &AExtension);
    static QString MimeTypeOfFile(const QString &AFilePath);
    static std::span<const TMimeTableRow> MimeTable();

private:
    void WriteLine(const QString &AText);
    void WriteBytes(const QByteArray &ABytes);
    void AdjustClosingBoundary();
    void WriteFilePart(const QString &AFieldName, const QString &AFileName, const QString &AContentType,
                       const QByteArray &AContent);

    QString FBoundary;
    QByteArray FStream;
    bool FLastBoundaryWrited = false;
    qsizetype FLastBoundaryStart = 0;
};
