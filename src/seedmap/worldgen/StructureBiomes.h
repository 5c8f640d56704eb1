#pragma once

// Which biomes each structure kind may start in, and the biome lists the
// monument and stronghold rules look at, for one version's rules: from the
// release's biome tags (1.18 and later) or from constant tables (before).
// Used by the layer's viability and stronghold operations only.

#include <QHash>
#include <QSet>

namespace worldgen {

struct Generator;
struct ReleaseData;

class StructureBiomes
{
public:
    // Empty rules: nothing is allowed anywhere.
    StructureBiomes() = default;

    // Flattens the tags each structure names in a release (nested tags
    // followed once each, so a cycle ends). A kind whose set places several
    // structures allows a biome when any of them does; the fortress and the
    // bastion of the shared nether cell keep their own lists.
    static StructureBiomes fromData(const ReleaseData& data);

    // Whether `type` may start in `biome`.
    bool allows(int type, int biome) const;
    // Whether `biome` may lie around an ocean monument.
    bool monumentSurroundingAllows(int biome) const { return m_monumentSurroundings.contains(biome); }
    // Whether a stronghold prefers to stand in `biome`.
    bool strongholdPrefers(int biome) const { return m_strongholdBiomes.contains(biome); }

    // Builders for the constant tables of the older versions.
    void allow(int type, const QSet<int>& biomes) { m_kinds[type] += biomes; }
    void setMonumentSurroundings(const QSet<int>& biomes) { m_monumentSurroundings = biomes; }
    void setStrongholdBiomes(const QSet<int>& biomes) { m_strongholdBiomes = biomes; }

private:
    QHash<int, QSet<int>> m_kinds;
    QSet<int> m_monumentSurroundings;
    QSet<int> m_strongholdBiomes;
};

// The rules of an id before the data-driven ones (after rulesFor), built once.
const StructureBiomes& constantStructureBiomes(int rules);
// The rules g's version follows; null when its release data is missing.
const StructureBiomes* structureBiomesFor(const Generator& g);

} // namespace worldgen
