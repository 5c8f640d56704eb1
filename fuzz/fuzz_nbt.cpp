#include "gamedata/NbtReader.h"
#include "gamedata/StructureTemplates.h"

#include <QVariantList>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>

namespace {

// Every value of the tree, so that each node the reader made is touched.
qint64 countValues(const QVariant& value)
{
    qint64 count = 1;
    if (value.type() == QVariant::List) {
        for (const QVariant& item : value.toList())
            count += countValues(item);
    } else if (value.type() == QVariant::Map) {
        for (const QVariant& item : value.toMap())
            count += countValues(item);
    }
    return count;
}

} // namespace

// The NBT reader over any bytes, then the structure template step over the same document.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const qint64 values = countValues(readNbt(bytes));
    const VoxelScene scene = parseStructureTemplate(bytes, 100, -50, 64);
    return values + scene.blocks.size() < 0 ? 1 : 0;
}
