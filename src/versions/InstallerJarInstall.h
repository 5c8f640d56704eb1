#pragma once

#include "versions/InstallerProcess.h"
#include "versions/LoaderTargets.h"

#include <QString>

#include <functional>

// Installs a loader through its official installer jar: downloads the jar into
// this run's private folder, checks it against the checksum its server
// publishes, then either opens it for the player (OptiFine, LiteLoader) or runs
// it headless into the game directory (Forge, NeoForge). Runs on the calling
// pool thread; the installer download's progress is not reported.
class InstallerJarInstall
{
public:
    struct Request
    {
        LoaderTarget target;
        QString gameVersion;
        QString loaderVersion; // names the headless installer's file
        QString gameDir;
        int threads = 32;
    };
    using StageCallback = std::function<void(const QString& text)>;
    // The Java executable for (game directory, game version); empty when there is none.
    using JavaLocator = std::function<QString(const QString& gameDir, const QString& gameVersion)>;

    InstallerJarInstall(const Request& request, StageCallback stage);

    void setJavaLocator(JavaLocator locator) { m_javaLocator = std::move(locator); }
    void setHeadlessRun(const HeadlessInstallerRun& run) { m_headlessRun = run; }

    // Opens the installer for the player without waiting for it; false with the user's message.
    bool openForPlayer(QString* message);
    // Runs the installer headless to its end; false with the user's message.
    bool runHeadless(QString* message);

    // Where the installer was downloaded to (empty before the download).
    QString jarPath() const { return m_jarPath; }

private:
    // Downloads and checks the jar. A jar whose server publishes no checksum is
    // refused when checksumRequired; one that differs from it always is.
    bool fetchJar(const QString& fileName, bool checksumRequired, QString* message);

    Request m_request;
    StageCallback m_stage;
    JavaLocator m_javaLocator;
    HeadlessInstallerRun m_headlessRun;
    QString m_jarPath;
};
