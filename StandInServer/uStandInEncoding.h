#pragma once
// Content encodings of answers: gzip, zlib-wrapped deflate, raw deflate, and damaged bodies that
// no inflater accepts.

#include <QByteArray>
#include <QString>

enum class TStandInEncoding { None, Gzip, Zlib, RawDeflate, CorruptGzip, CorruptDeflate };

// zlib window bits of each form: 31 gzip, 15 zlib, -15 raw.
QByteArray StandInDeflate(const QByteArray &AData, int AWindowBits);
QByteArray StandInInflate(const QByteArray &AData, int AWindowBits, bool *AOk = nullptr);

// The encoded body and the value of its Content-Encoding header.
QByteArray StandInEncode(const QByteArray &AData, TStandInEncoding AEncoding, QByteArray *AHeader);

// "gzip", "zlib", "deflate" (raw), "corrupt" / "corrupt-gzip", "corrupt-deflate", "" / "none".
bool StandInEncodingFromName(const QString &AName, TStandInEncoding *AEncoding);
QString StandInEncodingName(TStandInEncoding AEncoding);
