#pragma once

#include "versions/DownloadBatch.h"
#include "versions/GameDirLayout.h"

#include <QJsonObject>
#include <QString>

#include <functional>

class QObject;

// Installs one vanilla version into a game directory: the version JSON (from
// the mirror or the catalogue's address, checked against the catalogue's
// SHA-1), then the client jar, libraries, asset index and logging
// configuration, then the missing asset objects, then the install marker.
// Runs on the calling pool thread; stages and progress go to the callbacks.
class VanillaInstaller
{
public:
    struct Request
    {
        QString id;
        QString gameDir;
        int threads = 32;
        bool useMirror = true;
    };
    using StageCallback = std::function<void(const QString& text)>;

    VanillaInstaller(const Request& request, StageCallback stage, QObject* progressContext, BatchProgress progress);

    // The whole install; false with the user's message in *message ("安装完成" on success).
    bool run(QString* message);

private:
    bool fetchVersionJson(QJsonObject* json, QString* message) const;

    Request m_request;
    GameDirLayout m_layout;
    StageCallback m_stage;
    QObject* m_progressContext;
    BatchProgress m_progress;
};
