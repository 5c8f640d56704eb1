#include "PageView.h"

#include "Capture.h"

#include "app/Config.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QSize>
#include <QWidget>

#include <algorithm>

namespace {

QVector<PageSet>& registry()
{
    static QVector<PageSet> sets;
    return sets;
}

} // namespace

namespace pageview {

bool addSet(const PageSet& set)
{
    registry().append(set);
    return true;
}

QVector<PageSet> sets()
{
    QVector<PageSet> sorted = registry();
    std::sort(sorted.begin(), sorted.end(), [](const PageSet& a, const PageSet& b) { return a.name < b.name; });
    return sorted;
}

QString gameDir()
{
    return Config::instance().gameDir;
}

bool shoot(QWidget* widget, const QSize& size, const QDir& out, const QString& fileName, int settleMs)
{
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(size);
    widget->show();
    gallery::settle(settleMs);
    return gallery::save(widget, out, fileName);
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool hasOpenGL()
{
    QOpenGLContext probe;
    return probe.create();
}

QWidget* sized(QWidget* widget, const QSize& size)
{
    widget->resize(size);
    return widget;
}

} // namespace pageview
