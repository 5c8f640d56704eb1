#pragma once

#include "versions/DownloadBatch.h"
#include "versions/LibraryEntry.h"
#include "versions/LoaderTargets.h"

#include <QString>

#include <functional>

class GameDirLayout;
class QObject;

// Installs a Fabric-family loader: fetches its profile JSON, stores it as a
// version that inherits from the game version, and downloads its libraries,
// each checked against the SHA-1 its maven publishes when the profile names
// none. A failed install removes the version it wrote. Runs on the calling
// pool thread; stages and progress go to the callbacks.
class ProfileInstaller
{
public:
    struct Request
    {
        QString kind; // "fabric", "quilt" or "legacyfabric"
        QString gameVersion;
        LoaderTarget target;
        QString gameDir;
        int threads = 32;
    };
    using StageCallback = std::function<void(const QString& text)>;

    ProfileInstaller(const Request& request, StageCallback stage, QObject* progressContext, BatchProgress progress);

    // The whole install; false with the user's message in *message.
    bool run(QString* message);

private:
    // The libraries' batch; false with the user's message when it was cancelled or a file failed.
    bool downloadLibraries(QList<LibraryEntry> libraries, const GameDirLayout& layout, QString* message);

    Request m_request;
    StageCallback m_stage;
    QObject* m_progressContext;
    BatchProgress m_progress;
};
