#include "program/CommandLineActions.h"

#include "mods/ModManager.h"
#include "program/ActionLoop.h"
#include "program/ConsoleOutput.h"

int runModInstall(const QString& slug)
{
    ModManager* mods = ModManager::instance();
    ActionLoop loop;
    QObject context;
    auto line = [](const QString& text) { say(stdout, "[模组] %s\n", qPrintable(text)); };
    QObject::connect(mods, &ModManager::installStage, &context, line);
    // An unknown slug: the lookup's message comes before the result line.
    QObject::connect(mods, &ModManager::searchFailed, &context, line);
    QObject::connect(mods, &ModManager::installFinished, &context,
                     [mods, &loop](int ok, int failed, const QString& title) {
                         say(stdout, "[模组结果] %s：成功 %d，失败 %d\n", qPrintable(title), ok, failed);
                         // A modpack goes on after its own file: its end is modpackInstalled.
                         if (!mods->isInstalling())
                             loop.finish(failed > 0 ? 1 : 0);
                     });
    QObject::connect(mods, &ModManager::modpackInstalled, &context, [&loop, line](bool ok, const QString& message) {
        line(message);
        loop.finish(ok ? 0 : 1);
    });
    QObject::connect(mods, &ModManager::installRefused, &context,
                     [&loop, line](const QString&, const QString& reason) {
                         line(reason);
                         loop.finish(1);
                     });
    mods->installBySlug(slug);
    return loop.run();
}
