#pragma once

#include "kit/VokComboBox.h"
#include "seedmap/ToolsPage.h"
#include "seedmap/WorldgenData.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <memory>

// A seed map page over its own world-data service and a renderer that paints
// plain tiles at once, for the page's tests.

constexpr int kTileWidth = 320;
constexpr int kTileHeight = 300;
const QRgb kTileColour = 0xFF2E8B57;
const QRgb kStaleColour = 0xFFFF0000;

// Stands in for the renderer: 2 × 2 tiles from the tile under the centre, taken from the cache
// when it holds them, then the structures the test set. While `hold` is set a render stays
// running after its first tile until its stop flag is set.
struct FakeRenderer
{
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false}; // a held render is waiting
    std::atomic<bool> sawStop{false};
    std::atomic<int> calls{0};
    std::atomic<int> made{0};
    std::atomic<int> reused{0};

    QMutex mutex;
    QList<StructureHit> structures;
    SeedMap::RenderRequest last;
    SeedMap::TileCallback lastOnTile;

    MapResult render(const SeedMap::RenderRequest& r, const SeedMap::TileCallback& onTile,
                     const QHash<QString, QImage>* cache, const std::atomic<bool>* stop)
    {
        MapResult result;
        {
            QMutexLocker lock(&mutex);
            last = r;
            lastOnTile = onTile;
            result.structures = structures;
        }
        ++calls;
        result.seed = r.seed;
        result.mc = r.mc;
        result.dim = r.dim;
        result.centreX = r.centreX;
        result.centreZ = r.centreZ;
        result.scale = r.scale;
        result.width = r.width;
        result.height = r.height;
        result.key = r.key();
        result.image = QImage(r.width, r.height, QImage::Format_RGB32);
        result.image.fill(kTileColour);
        const qint64 column0 = qint64(std::floor(double(r.centreX) / (kTileWidth * r.scale)));
        const qint64 row0 = qint64(std::floor(double(r.centreZ) / (kTileHeight * r.scale)));
        int done = 0;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                const QString key =
                    SeedMap::tileKey(r.seed, r.mc, r.dim, r.scale, r.relief, column0 + column, row0 + row);
                const bool cached = cache && cache->contains(key);
                QImage tile(kTileWidth, kTileHeight, QImage::Format_RGB32);
                tile.fill(kTileColour);
                if (cached) {
                    ++reused;
                } else {
                    ++made;
                    result.newTiles.insert(key, tile);
                }
                onTile(column * kTileWidth, row * kTileHeight, kTileWidth, kTileHeight, tile, ++done, 4, cached);
                holding = hold.load();
                while (hold && !*stop)
                    QThread::msleep(2);
                holding = false;
                if (*stop) {
                    sawStop = true;
                    return result;
                }
            }
        }
        return result;
    }

    void setStructures(const QList<StructureHit>& hits)
    {
        QMutexLocker lock(&mutex);
        structures = hits;
    }

    SeedMap::RenderRequest lastRequest()
    {
        QMutexLocker lock(&mutex);
        return last;
    }
};

inline int versionIndex(const ToolsPage& page, const QString& label)
{
    return page.versionCombo->findText(label);
}

// A page over its own world-data service and a fake renderer, on version 1.16.5 (rules built in).
struct Fixture
{
    std::shared_ptr<FakeRenderer> fake = std::make_shared<FakeRenderer>();
    WorldgenData data;
    std::unique_ptr<ToolsPage> page = std::make_unique<ToolsPage>(data, nullptr);
    std::unique_ptr<QSignalSpy> finished;

    explicit Fixture(const QString& version = QStringLiteral("1.16.5"))
    {
        std::shared_ptr<FakeRenderer> renderer = fake;
        page->setRenderer([renderer](const SeedMap::RenderRequest& r, const SeedMap::TileCallback& onTile,
                                     const QHash<QString, QImage>* cache, const std::atomic<bool>* stop) {
            return renderer->render(r, onTile, cache, stop);
        });
        finished = std::make_unique<QSignalSpy>(page->watcher, &QFutureWatcherBase::finished);
        page->versionCombo->setCurrentIndex(versionIndex(*page, version));
    }

    // Every render asked for has ended and its result was read.
    bool settled() const
    {
        return !page->renderTimer->isActive() && !page->isRendering() && !page->renderPending &&
               finished->count() == fake->calls;
    }
};

#define SETTLE(f) QTRY_VERIFY_WITH_TIMEOUT((f).settled() && (f).fake->calls > 0, 30000)

// Runs trigger, then waits until the render it asked for has been read.
#define RENDER_AFTER(f, trigger)                                                                                       \
    do {                                                                                                               \
        const int before_ = (f).fake->calls;                                                                           \
        trigger;                                                                                                       \
        QTRY_VERIFY_WITH_TIMEOUT((f).fake->calls > before_, 30000);                                                    \
        SETTLE(f);                                                                                                     \
    } while (0)
