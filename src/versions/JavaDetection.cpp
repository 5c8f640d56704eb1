#include "versions/JavaDetection.h"

#include "app/Config.h"
#include "app/HostPlatform.h"
#include "versions/GameDirLayout.h"
#include "versions/VersionsPlatform.h"

#include <QDir>
#include <QtConcurrent>

JavaSearchPlaces javaSearchPlacesFromSettings()
{
    const Config& config = Config::instance();
    JavaSearchPlaces places;
    places.configuredJava = config.javaPath;
    places.javaHome = qEnvironmentVariable("JAVA_HOME");
    places.pathFolders = qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    // The launcher's own downloaded runtimes come first.
    places.installFolders << GameDirLayout(config.gameDir).runtimeDir();
    places.installFolders << VersionsPlatform::javaInstallFolders();
    places.executableName = HostPlatform::current().executableName(QStringLiteral("java"));
    return places;
}

JavaDetector& sharedJavaDetector()
{
    static JavaDetector detector;
    return detector;
}

QList<JavaRuntime> detectJavas()
{
    return sharedJavaDetector().detect(javaSearchPlacesFromSettings());
}

JavaRuntime findJava(int requiredMajor)
{
    return chooseJava(detectJavas(), requiredMajor);
}

void clearDetectedJavaCache()
{
    sharedJavaDetector().clearCache();
}

QFuture<QList<JavaRuntime>> detectJavasAsync()
{
    const JavaSearchPlaces places = javaSearchPlacesFromSettings();
    return QtConcurrent::run([places] { return sharedJavaDetector().detect(places); });
}

QFuture<JavaRuntime> findJavaAsync(int requiredMajor)
{
    const JavaSearchPlaces places = javaSearchPlacesFromSettings();
    return QtConcurrent::run(
        [places, requiredMajor] { return chooseJava(sharedJavaDetector().detect(places), requiredMajor); });
}
