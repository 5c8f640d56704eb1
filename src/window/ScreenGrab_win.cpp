#include "window/ScreenGrab.h"

namespace screengrab {

// gdigrab reads the Windows desktop, always there in a signed-in session.
QStringList inputArguments(const QRect& area, QString*)
{
    return {QStringLiteral("-f"),          QStringLiteral("gdigrab"),
            QStringLiteral("-draw_mouse"), QStringLiteral("1"),
            QStringLiteral("-offset_x"),   QString::number(area.x()),
            QStringLiteral("-offset_y"),   QString::number(area.y()),
            QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(area.width()).arg(area.height()),
            QStringLiteral("-framerate"),  QStringLiteral("30"),
            QStringLiteral("-i"),          QStringLiteral("desktop")};
}

} // namespace screengrab
