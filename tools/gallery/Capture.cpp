#include "Capture.h"

#include <QDir>
#include <QEventLoop>
#include <QOpenGLWidget>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace gallery {

void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget* widget, const QDir& out, const QString& fileName)
{
    const QString path = out.filePath(fileName);
    // A GL widget's grab() leaves out what a QPainter drew over its scene; its framebuffer holds both.
    auto* glWidget = qobject_cast<QOpenGLWidget*>(widget);
    const bool saved =
        glWidget && glWidget->context() ? glWidget->grabFramebuffer().save(path) : widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace gallery
