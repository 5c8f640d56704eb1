// The mod translation tool over a mods folder of jars built here: the fresh list, a run in
// chat-completions mode caught half way (against a local stand-in provider that holds its second
// request), and the finished run with its log and toast.

#include "PageView.h"

#include "ArchiveBuilder.h"
#include "FakeChatCompletions.h"
#include "TestHttpServer.h"
#include "app/Config.h"
#include "mods/ModGlossary.h"
#include "mods/ModTranslateDialog.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QSemaphore>

#include <atomic>
#include <memory>

namespace {

QByteArray langJar(const QString& modId, const QStringList& texts)
{
    QJsonObject lang;
    for (int i = 0; i < texts.size(); ++i)
        lang.insert(QStringLiteral("item.%1.%2").arg(modId).arg(i), texts.at(i));
    return ZipBuilder()
        .deflated("fabric.mod.json", "{}")
        .deflated(QStringLiteral("assets/%1/lang/en_us.json").arg(modId).toUtf8(), QJsonDocument(lang).toJson())
        .bytes();
}

void writeMods(const QString& modsDir)
{
    const QStringList tools = {"Iron Pickaxe", "Diamond Sword", "Stone Axe", "Golden Apple"};
    QStringList many;
    for (int i = 0; i < 70; ++i)
        many.append(tools.at(i % tools.size()));
    pageview::writeFile(modsDir + "/appleskin-fabric-2.5.1.jar", langJar("appleskin", {"Hunger", "Saturation"}));
    pageview::writeFile(modsDir + "/create-fabric-0.5.1.jar", langJar("create", many));
    pageview::writeFile(modsDir + "/jei-1.20.1-fabric-15.2.0.jar", langJar("jei", {"Recipes", "Bookmarks", "Cheat Mode"}));
    pageview::writeFile(modsDir + "/lithium-fabric-0.11.2.jar", ZipBuilder().deflated("fabric.mod.json", "{}").bytes());
    pageview::writeFile(modsDir + "/sodium-fabric-0.5.3.jar", langJar("sodium", {"Video Settings", "Quality"}));
}

// Answers every member of a batch with the glossary's text, as a provider would with Chinese.
TestHttpServer::Route answerBatch(const TestHttpServer::Request& request)
{
    const QJsonArray messages =
        QJsonDocument::fromJson(request.body).object().value(QStringLiteral("messages")).toArray();
    const QJsonObject batch = QJsonDocument::fromJson(
                                  messages.last().toObject().value(QStringLiteral("content")).toString().toUtf8())
                                  .object();
    QJsonObject answer;
    for (auto it = batch.begin(); it != batch.end(); ++it)
        answer.insert(it.key(), glossaryTranslate(it.value().toString()));
    TestHttpServer::Route route;
    route.body =
        FakeChatCompletions::answer(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))).body;
    return route;
}

bool renderTranslateSet(const QDir& out)
{
    const QString modsDir = pageview::gameDir() + "/mods";
    writeMods(modsDir);

    TestHttpServer server;
    QSemaphore arrived;
    QSemaphore gate;
    std::atomic<int> served{0};
    server.setHandler("/v1/chat/completions", [&](const TestHttpServer::Request& request) {
        if (++served == 2) {
            arrived.release();
            gate.acquire();
        }
        return answerBatch(request);
    });
    Config& config = Config::instance();
    const Config saved = config;
    config.aiTranslate = true;
    config.aiBackend = 3;
    config.aiEndpoint = server.baseUrl() + "/v1";
    config.aiModel = QStringLiteral("deepseek-chat");
    config.aiKey = QStringLiteral("sk-viewer");

    auto dialog = std::make_unique<ModTranslateDialog>(modsDir);
    const QSize size = dialog->size();
    dialog->findChild<QListWidget*>()->item(3)->setCheckState(Qt::Unchecked);
    bool ok = pageview::shoot(dialog.get(), size, out, QStringLiteral("translate_dialog.png"));

    dialog->findChild<QListWidget*>()->item(3)->setCheckState(Qt::Checked);
    dialog->start();
    const bool held = pageview::waitFor([&] { return arrived.available() > 0; }, 20000);
    ok = held && pageview::shoot(dialog.get(), size, out, QStringLiteral("translate_running.png")) && ok;
    gate.release();

    auto* start = dialog->findChild<QPushButton*>(QStringLiteral("translateStart"));
    ok = pageview::waitFor([&] { return start->isEnabled(); }, 20000) && ok;
    ok = pageview::shoot(dialog.get(), size, out, QStringLiteral("translate_done.png"), 900) && ok;
    dialog.reset();
    config = saved;
    return ok;
}

// On screen: the tool over the current game directory's mods, with the settings as they are.
QWidget* showTranslate()
{
    return new ModTranslateDialog(Config::instance().gameDir + "/mods");
}

const bool registered = pageview::addSet({QStringLiteral("translate"), renderTranslateSet, showTranslate});

} // namespace
