// Pictures from bytes: the format named by the first bytes, every readable picture read,
// anything else a null image.

#include "uPicture.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// A failed save is recorded by EXPECT but does not stop the test, so the caller may then get empty
// or partial bytes.
QByteArray Saved(const QImage &AImage, const char *AFormat)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(AImage.save(&buffer, AFormat)) << AFormat;
    return bytes;
}

} // namespace

TEST(Picture, ReadsEachFormat)
{
    // Width and height differ, so swapped dimensions would be noticed.
    QImage original(23, 11, QImage::Format_RGB32);
    original.fill(QColor(10, 120, 230));
    original.setPixel(3, 4, qRgb(250, 0, 0));
    struct Case { const char *saveAs; const char *named; };
    const Case cases[] = {
        {"PNG", "png"}, {"JPEG", "jpeg"}, {"BMP", "bmp"},
        {"PPM", ""},   // no format of the short list: found by its contents
    };
    for (const Case &c : cases) {
        const QByteArray bytes = Saved(original, c.saveAs);
        EXPECT_EQ(PictureFormatOf(bytes), QByteArray(c.named)) << c.saveAs;
        const QImage read = PictureFromBytes(bytes);
        ASSERT_FALSE(read.isNull()) << c.saveAs;
        EXPECT_EQ(read.size(), original.size()) << c.saveAs;
        // JPEG is lossy: a single red pixel on blue does not come back with its exact colour.
        if (QByteArray(c.saveAs) != "JPEG") {
            EXPECT_EQ(read.pixel(3, 4), qRgb(250, 0, 0)) << c.saveAs;
        }
    }
    // The explicit length 8 keeps the final zero byte, which would otherwise end the string.
    EXPECT_EQ(PictureFormatOf(QByteArray("GIF89a\x01\x00", 8)), QByteArray("gif"));
}

TEST(Picture, BrokenBytesGiveNoPicture)
{
    QImage original(8, 8, QImage::Format_RGB32);
    original.fill(Qt::green);
    // The signature and header chunk of a PNG take 8 + 25 = 33 bytes, so the cut at 40 below
    // leaves a valid header with hardly anything behind it.
    const QByteArray png = Saved(original, "PNG");
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("hello, no picture here"),
        png.left(40),                                   // cut off after the header
        QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(50, 'x'),
        QByteArray("\xff\xd8\xff", 3),
    };
    for (const QByteArray &bytes : cases)
        EXPECT_TRUE(PictureFromBytes(bytes).isNull()) << bytes.left(12).toHex().constData();
}
