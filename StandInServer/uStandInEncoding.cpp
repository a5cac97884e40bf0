/*
 * Turns a body into the chosen content encoding and the matching header value, using zlib for both
 * directions. StandInEncode picks the window bits and leaves the compression to StandInDeflate;
 * the two corrupt forms put bytes that can't be decoded behind a genuine header, so a client fails
 * while reading the body. StandInInflate is the reverse of StandInDeflate when given the same
 * window bits. The functions keep no state between calls.
 */
#include "uStandInEncoding.h"

#include <zlib.h>

// An empty result means failure: even empty input compresses to a few bytes, for example two in
// raw form.
QByteArray StandInDeflate(const QByteArray &AData, int AWindowBits)
{
    // Zeroing leaves the allocator pointers null, which tells zlib to use its own.
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, AWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray output;
    // deflateBound() gives the worst-case size for this stream, so a single deflate() call with
    // Z_FINISH can complete it without a loop.
    output.resize(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(AData.size()))) + 32);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(AData.constData()));
    stream.avail_in = static_cast<uInt>(AData.size());
    stream.next_out = reinterpret_cast<Bytef *>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = deflate(&stream, Z_FINISH);
    const qsizetype written = output.size() - stream.avail_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return {};
    output.resize(written);
    return output;
}

// AOk tells a valid stream of empty content from a failure, as both return an empty array.
QByteArray StandInInflate(const QByteArray &AData, int AWindowBits, bool *AOk)
{
    if (AOk)
        *AOk = false;
    z_stream stream{};
    if (inflateInit2(&stream, AWindowBits) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(AData.constData()));
    stream.avail_in = static_cast<uInt>(AData.size());
    QByteArray output;
    char buffer[16384];
    int result = Z_OK;
    // Each pass yields up to 16384 bytes: 40000 bytes take passes of 16384, 16384 and 7232.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_OK || result == Z_STREAM_END)
            output.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        // A full buffer may hide pending output even when the input is used up, so the loop stops
        // here just when there is room left.
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break; // input ended before the stream did
    }
    inflateEnd(&stream);
    // Covers damaged and cut-off input alike; the part already decoded is dropped.
    if (result != Z_STREAM_END)
        return {};
    if (AOk)
        *AOk = true;
    return output;
}

// AHeader must not be null. It is left empty for a plain body, and both zlib and raw data are
// labelled "deflate", so the label alone doesn't tell them apart.
QByteArray StandInEncode(const QByteArray &AData, TStandInEncoding AEncoding, QByteArray *AHeader)
{
    // 0xFF opens a deflate block of the reserved type 3, which every inflater refuses.
    static const QByteArray broken(24, '\xff');
    switch (AEncoding) {
    case TStandInEncoding::None:
        AHeader->clear();
        return AData;
    case TStandInEncoding::Gzip:
        *AHeader = "gzip";
        return StandInDeflate(AData, 31);
    case TStandInEncoding::Zlib:
        *AHeader = "deflate";
        return StandInDeflate(AData, 15);
    case TStandInEncoding::RawDeflate:
        *AHeader = "deflate";
        return StandInDeflate(AData, -15);
    case TStandInEncoding::CorruptGzip:
        *AHeader = "gzip";
        // The first 10 bytes are the complete gzip header, so the body is recognised as gzip and
        // fails at its first block.
        return StandInDeflate(AData, 31).left(10) + broken;
    case TStandInEncoding::CorruptDeflate:
        // A valid zlib header (0x78 0x9C) followed by a broken block; read as raw deflate it
        // fails too (a stored block whose length check does not hold).
        *AHeader = "deflate";
        return QByteArray("\x78\x9c", 2) + broken;
    }
    AHeader->clear();
    return AData;
}

// Ignores case and outer spaces, so " GZIP " works. An unknown name returns false and leaves
// *AEncoding unchanged.
bool StandInEncodingFromName(const QString &AName, TStandInEncoding *AEncoding)
{
    const QString name = AName.trimmed().toLower();
    if (name.isEmpty() || name == QLatin1String("none") || name == QLatin1String("identity"))
        *AEncoding = TStandInEncoding::None;
    else if (name == QLatin1String("gzip"))
        *AEncoding = TStandInEncoding::Gzip;
    else if (name == QLatin1String("zlib"))
        *AEncoding = TStandInEncoding::Zlib;
    else if (name == QLatin1String("deflate") || name == QLatin1String("raw-deflate"))
        *AEncoding = TStandInEncoding::RawDeflate;
    else if (name == QLatin1String("corrupt") || name == QLatin1String("corrupt-gzip"))
        *AEncoding = TStandInEncoding::CorruptGzip;
    else if (name == QLatin1String("corrupt-deflate"))
        *AEncoding = TStandInEncoding::CorruptDeflate;
    else
        return false;
    return true;
}

// Each name returned for a listed value is read back to that value by StandInEncodingFromName().
QString StandInEncodingName(TStandInEncoding AEncoding)
{
    switch (AEncoding) {
    case TStandInEncoding::None: return QStringLiteral("none");
    case TStandInEncoding::Gzip: return QStringLiteral("gzip");
    case TStandInEncoding::Zlib: return QStringLiteral("zlib");
    case TStandInEncoding::RawDeflate: return QStringLiteral("deflate");
    case TStandInEncoding::CorruptGzip: return QStringLiteral("corrupt-gzip");
    case TStandInEncoding::CorruptDeflate: return QStringLiteral("corrupt-deflate");
    }
    return {};
}
