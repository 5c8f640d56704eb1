#include "Capture.h"

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLinearGradient>
#include <QOpenGLWidget>
#include <QPainter>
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
    // A GL widget's grab() leaves out what a QPainter drew over its scene; its framebuffer holds both,
    // so each GL widget (the grabbed one or one inside it) is put in from its framebuffer.
    QImage image = widget->grab().toImage();
    QList<QOpenGLWidget*> glWidgets = widget->findChildren<QOpenGLWidget*>();
    if (auto* self = qobject_cast<QOpenGLWidget*>(widget))
        glWidgets.prepend(self);
    QPainter painter(&image);
    for (QOpenGLWidget* glWidget : glWidgets) {
        if (glWidget->isVisible() && glWidget->context())
            painter.drawImage(glWidget->mapTo(widget, QPoint(0, 0)), glWidget->grabFramebuffer());
    }
    painter.end();
    const bool saved = image.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

QString writeBackgroundPicture(const QDir& folder)
{
    QImage picture(1600, 600, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 1600, 600);
    gradient.setColorAt(0, QColor(0x2E, 0x7D, 0x3B));
    gradient.setColorAt(1, QColor(0x1D, 0x5B, 0xD6));
    painter.fillRect(picture.rect(), gradient);
    painter.end();
    const QString path = folder.filePath(QStringLiteral("background.png"));
    return picture.save(path) ? path : QString();
}

} // namespace gallery
