#pragma once

#include <QImage>
#include <QString>

// Rules for skin pictures that come from outside (an import, the skins folder,
// a picture chosen for an account): small PNG files of 64×64 or of the old
// 64×32 layout. The size is read from the header before anything is decoded.
namespace skin {

// The largest skin file accepted.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

// Why the file cannot be a skin; empty when it can.
QString inputProblem(const QString& path);
// The file read as a 64×64 ARGB32 skin (a 64×32 one converted); null when inputProblem says no.
QImage readSkin(const QString& path, QString* problem = nullptr);
// A 64×32 skin in the 64×64 layout: the top half kept, the left leg and arm made from
// the right ones, mirrored, as the game reads old skins. Other images come back as ARGB32.
QImage toModernLayout(const QImage& image);
// The 8×8 face of a skin at (8, 8), scaled by nearest neighbour to size × size.
QImage face(const QImage& skin, int size);

} // namespace skin
