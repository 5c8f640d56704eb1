#include "gamedata/CellHash.h"

double cellRandom(quint64 seed, int x, int y, int z, int salt)
{
    using namespace cellhash;
    return finish(seedTerm(seed) ^ axisTerm(x, kMulX) ^ axisTerm(y, kMulY) ^ axisTerm(z, kMulZ) ^ saltTerm(salt));
}

bool cellChance(quint64 seed, int x, int y, int z, int salt, double p)
{
    return cellRandom(seed, x, y, z, salt) < p;
}
