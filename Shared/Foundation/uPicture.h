#pragma once
// Pictures held as bytes (company logos and banners).

#include <QByteArray>
#include <QImage>

// The format a picture's first bytes name ("png", "jpeg", "gif", "bmp"), or empty when they
// name none of these.
QByteArray PictureFormatOf(const QByteArray &AData);

// The picture, or a null image when the bytes hold none. A format the first bytes name is
// read by that format's reader alone: guessing would load every image plug-in to ask it.
QImage PictureFromBytes(const QByteArray &AData);
