#include "gamedata/AssetPack.h"
#include "gamedata/BlockTextures.h"

#include <cstddef>
#include <cstdint>

// The lenient index walk of a texture pack container with a read of every
// indexed range, as the asset store does, and the block atlas's strict reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    quint64 sum = 0;
    for (const QByteArray& texture : readTexturePack(bytes))
        sum += quint64(texture.size()) + uchar(texture.at(0));
    QStringList names;
    QHash<QString, PackEntry> index;
    if (!readAssetPackIndex(bytes, &names, &index))
        return 0;
    for (const PackEntry& entry : index) {
        const QByteArray range = QByteArray::fromRawData(bytes.constData() + entry.offset, int(entry.size));
        for (char c : range)
            sum += uchar(c);
    }
    return sum == 0xFFFFFFFFFFFFFFFFull ? 1 : 0;
}
