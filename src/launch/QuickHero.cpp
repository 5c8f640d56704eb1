/*
 * Feeds the home page's version card: the setters write values into properties of a QML scene, and
 * the scene's signals are passed on as signals of this class. The constructor loads the scene and
 * then connects it. When the content height changes, neededHeightChanged tells the owner to read
 * neededHeight again.
 */
#include "launch/QuickHero.h"

#include "launch/LaunchResources.h"

#include <QQuickItem>
#include <cmath>

QuickHero::QuickHero(QWidget* parent) : QuickLayer(parent)
{
    loadLaunchResources();
    if (!load(QStringLiteral("qrc:/qml/Hero.qml")))
        return;
    QQuickItem* root = rootObject();
    // The root's signals are declared in QML and have no C++ member pointers, hence the
    // connections by name.
    connect(root, SIGNAL(logClicked()), this, SIGNAL(logClicked()));
    connect(root, SIGNAL(memClicked()), this, SIGNAL(memClicked()));
    connect(root, SIGNAL(contentHeightChanged()), this, SIGNAL(neededHeightChanged()));
}

QuickHero::~QuickHero() = default;

void QuickHero::setHero(const QString& title, const QString& loader, const QColor& loaderColor,
                        const QString& typeBadge, const QColor& typeColor, bool typeBadgeVisible)
{
    setProp("title", title);
    setProp("loader", loader);
    setProp("loaderColor", loaderColor);
    setProp("typeBadge", typeBadge);
    setProp("typeColor", typeColor);
    setProp("typeBadgeVisible", typeBadgeVisible);
}

void QuickHero::setStatus(const QString& text)
{
    setProp("status", text);
}

void QuickHero::setMemStatus(const QString& text)
{
    m_memStatus = text;
    setProp("memStatus", text);
}

void QuickHero::setInstall(const QString& text, bool visible, double progress)
{
    setProp("installStatus", text);
    setProp("progressVisible", visible);
    setProgress(progress);
}

void QuickHero::setProgress(double progress)
{
    setProp("progress", clampProgress(progress));
}

int QuickHero::neededHeight() const
{
    // Rounded up, because cutting 120.2 down to 120 would leave the content short of room.
    return int(std::ceil(prop("contentHeight").toDouble()));
}

void QuickHero::setWatermarkVisible(bool visible)
{
    setProp("watermarkVisible", visible);
}

void QuickHero::setLogVisible(bool visible)
{
    setProp("logVisible", visible);
}

double QuickHero::clampProgress(double progress)
{
    // Not-a-number needs its own test: both comparisons are false for it, so it would otherwise be
    // returned unchanged.
    if (std::isnan(progress) || progress <= 0.0)
        return 0.0;
    return progress > 1.0 ? 1.0 : progress;
}
