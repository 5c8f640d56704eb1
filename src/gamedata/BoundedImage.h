#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures of the game data come from files the player's machine built from
// outside input: their declared size is checked before anything is decoded.

constexpr int kMaxImageSide = 4096;

// The size a PNG's header declares; invalid when the bytes are no PNG.
QSize pngSize(const QByteArray& bytes);
// True for a PNG no wider and no higher than kMaxImageSide.
bool isBoundedPng(const QByteArray& bytes);
// The decoded PNG when isBoundedPng holds, else a null image.
QImage decodeBoundedPng(const QByteArray& bytes);
// The picture in a file of any readable format, its format taken from the
// content, when its header declares a bounded size; else a null image.
QImage readBoundedImage(const QString& path);
