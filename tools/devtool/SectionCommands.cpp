// The ore cross-section: "section" writes the cut the ore section dialog
// shows (640 blocks from x0, 319 down to −64, one block per pixel) and prints
// where its top ended up, its rows and the veins that start in it.

#include "DevCommand.h"
#include "DevData.h"

#include "seedmap/OreSection.h"
#include "seedmap/SeedText.h"

#include <QTextStream>

namespace {

constexpr int CutWidth = 640;
constexpr int CutTop = 319;
constexpr int CutBottom = -64;

int runSection(const QStringList& words, QTextStream& out, QTextStream& err)
{
    const DevArgs args(words);
    QString seedWord;
    QString png;
    qint64 mc = 0;
    qint64 dim = 0;
    qint64 x0 = 0;
    qint64 z = 0;
    if (!args.text(QStringLiteral("--seed"), &seedWord) || !args.integer(QStringLiteral("--mc"), &mc) ||
        !args.integer(QStringLiteral("--dim"), &dim) || !args.integer(QStringLiteral("--x0"), &x0) ||
        !args.integer(QStringLiteral("--z"), &z) || x0 != int(x0) || z != int(z) ||
        !args.text(QStringLiteral("--png"), &png)) {
        err << "usage: varn-devtool section --seed S --mc V --dim D --x0 X --z Z --png FILE [--data DIR]\n";
        return 2;
    }
    if (!serveDataOption(args, int(mc), err))
        return 1;
    const SeedMap::SectionResult r =
        SeedMap::renderSection(quint64(SeedMap::parseSeed(seedWord)), int(mc), int(dim), int(x0), int(z), CutWidth,
                               CutTop, CutBottom, 1, 1);
    if (r.image.isNull()) {
        err << "varn-devtool: nothing cut (the section lies beyond the blocks it can show)\n";
        return 1;
    }
    if (!r.image.save(png, "PNG")) {
        err << "varn-devtool: cannot write " << png << '\n';
        return 1;
    }
    out << "yTop " << r.yTop << " rows " << r.image.height() << " veins " << r.veins.size() << '\n';
    return 0;
}

} // namespace

VARN_DEVTOOL_COMMAND("section", "section --seed S --mc V --dim D --x0 X --z Z --png FILE [--data DIR]", runSection);
