#pragma once

#include <QString>

namespace SeedMap {

// The world seed of a seed text: a signed 64-bit decimal number as written
// (after trimming), else the text's Java string hash sign-extended; an empty
// text gives 0.
qint64 parseSeed(const QString& text);

// A seed as shown everywhere: its 64-bit pattern as an unsigned decimal.
QString seedText(quint64 seed);

// The command that teleports the player to a block of a dimension (0 overworld,
// −1 nether, 1 end; any other code takes the overworld's plain form).
QString teleportCommand(int dimension, int x, int y, int z);

// What block (x, z) of a dimension answers to on the other side of a nether
// portal, as the coordinate lookup appends it ("　·　下界对应 (x/8, z/8)" from
// the overworld, "　·　主世界对应 (8x, 8z)" from the nether); empty in the end.
QString portalCounterpart(int dimension, int x, int z);

} // namespace SeedMap
