#pragma once

#include "versions/DownloadBatch.h"
#include "versions/LoaderTargets.h"

#include <QString>

#include <functional>

class QObject;

// Installs a Fabric-family loader: fetches its profile JSON, stores it as a
// version that inherits from the game version, and downloads its libraries,
// each checked against the SHA-1 its maven publishes when the profile names
// none. Runs on the calling pool thread; stages and progress go to the callbacks.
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
    Request m_request;
    StageCallback m_stage;
    QObject* m_progressContext;
    BatchProgress m_progress;
};
