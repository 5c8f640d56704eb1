// The mod dependency graph over a mods folder of eight jars (one requirement missing), fitted
// to the window, and again with the pointer resting on a mod.

#include "PageView.h"

#include "ArchiveBuilder.h"
#include "mods/ModGraphDialog.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

#include <memory>

namespace {

QString writeMods()
{
    const QString mods = pageview::gameDir() + QStringLiteral("/mods");
    struct Jar
    {
        const char* file;
        QByteArray meta;
    };
    const Jar jars[] = {
        {"fabric-api-0.92.jar", R"({"id":"fabric-api","name":"Fabric API","depends":{"fabricloader":">=0.15"}})"},
        {"sodium-0.5.8.jar", R"({"id":"sodium","name":"Sodium","depends":{"fabric-api":"*","minecraft":"1.20.4"}})"},
        {"iris-1.6.17.jar", R"({"id":"iris","name":"Iris Shaders","depends":{"sodium":"*","fabric-api":"*"}})"},
        {"lithium-0.12.1.jar", R"({"id":"lithium","name":"Lithium","depends":{"minecraft":"1.20.4"}})"},
        {"modmenu-9.0.jar", R"({"id":"modmenu","name":"Mod Menu","depends":{"fabric-api":"*"}})"},
        {"cloth-config-13.0.jar", R"({"id":"cloth-config","name":"Cloth Config API","depends":{"fabric-api":"*"}})"},
        {"rei-14.0.jar", R"({"id":"roughlyenoughitems","name":"Roughly Enough Items",
                              "depends":{"cloth-config":"*","architectury":">=11"}})"},
        {"xaeros-minimap-24.0.jar", R"({"id":"xaerominimap","name":"Xaero's Minimap","depends":{"iris":"*"}})"},
    };
    for (const Jar& jar : jars) {
        ZipBuilder zip;
        zip.deflated("fabric.mod.json", jar.meta);
        pageview::writeFile(mods + "/" + QLatin1String(jar.file), zip.bytes());
    }
    return mods;
}

bool renderGraphSet(const QDir& out)
{
    auto dialog = std::make_unique<ModGraphDialog>(writeMods(), nullptr);
    const QSize size = dialog->size();
    bool ok = pageview::shoot(dialog.get(), size, out, QStringLiteral("graph_fitted.png"));

    // Rest the pointer on Sodium: its box and its arrows turn to the accent.
    auto* canvas = dialog->findChild<QWidget*>(QStringLiteral("graphCanvas"));
    for (const GraphNode& node : dialog->nodes()) {
        if (node.id != QLatin1String("sodium"))
            continue;
        const QPointF centre(node.x + dialog->nodeWidth() / 2, node.y + 20);
        const QPoint at = (centre * dialog->zoom() + dialog->pan()).toPoint();
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }
    ok = !dialog->hoveredId().isEmpty() && ok;
    ok = pageview::shoot(dialog.get(), size, out, QStringLiteral("graph_hovered.png")) && ok;
    return ok;
}

QWidget* showGraph()
{
    return new ModGraphDialog(writeMods(), nullptr);
}

const bool registered = pageview::addSet({QStringLiteral("graph"), renderGraphSet, showGraph});

} // namespace
