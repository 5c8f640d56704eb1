// The voxel view's texture atlas: "atlas".

#include "DevCommand.h"

#include "gamedata/BlockAtlas.h"
#include "gamedata/BlockTable.h"

#include <QPainter>
#include <QTextStream>

namespace {

constexpr int kScale = 3;

// The top and side tiles of every block-table row, in row order: two tiles a
// row, twelve rows a line, enlarged without smoothing over the view's background.
int runAtlas(const QStringList& words, QTextStream& out, QTextStream& err)
{
    const DevArgs args(words);
    QString png;
    if (!args.text(QStringLiteral("--png"), &png)) {
        err << "usage: varn-devtool atlas --png FILE\n";
        return 2;
    }
    BlockAtlas atlas;
    for (int row = 0; row < kBlockTableRows; ++row) {
        const QString id = QLatin1String(blockTable()[row].id);
        atlas.tileIndex(id, true);
        atlas.tileIndex(id, false);
    }
    const int tileRows = (2 * kBlockTableRows + BlockAtlas::kColumns - 1) / BlockAtlas::kColumns;
    const QImage used = atlas.atlas().copy(0, 0, atlas.atlasWidth(), tileRows * BlockAtlas::kTileSize);
    QImage picture(used.size() * kScale, QImage::Format_ARGB32);
    picture.fill(QColor(0xE9, 0xEF, 0xF7));
    QPainter painter(&picture);
    painter.drawImage(picture.rect(), used);
    painter.end();
    if (!picture.save(png, "PNG")) {
        err << "atlas: cannot write " << png << '\n';
        return 1;
    }
    out << "wrote " << png << " (" << atlas.tileMap().size() << " tiles)\n";
    return 0;
}

} // namespace

VARN_DEVTOOL_COMMAND("atlas", "atlas --png FILE", runAtlas);
