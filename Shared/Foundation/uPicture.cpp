/*
 * Recognises a picture by its leading signature bytes and decodes it with the matching Qt reader,
 * letting Qt probe the formats itself only when no signature matched.
 */
#include "uPicture.h"

#include <QBuffer>
#include <QImageReader>

QByteArray PictureFormatOf(const QByteArray &AData)
{
    if (AData.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (AData.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (AData.startsWith("GIF87a") || AData.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (AData.startsWith("BM"))
        return QByteArrayLiteral("bmp");
    return QByteArray();
}

QImage PictureFromBytes(const QByteArray &AData)
{
    if (AData.isEmpty())
        return QImage();
    const QByteArray format = PictureFormatOf(AData);
    // The reader pulls its bytes from this buffer without owning it, so the buffer is declared
    // first and outlives it.
    QBuffer buffer;
    buffer.setData(AData);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // A named format that fails is not tried as another one: the bytes are broken.
    reader.setAutoDetectImageFormat(format.isEmpty());
    return reader.read();
}
