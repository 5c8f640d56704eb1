#include "window/ScreenGrab.h"

namespace screengrab {

// x11grab reads the X server named by DISPLAY; a Wayland compositor shows it nothing of other clients.
QStringList inputArguments(const QRect& area, QString* whyNot)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    if (display.isEmpty() || wayland) {
        if (whyNot)
            *whyNot = QStringLiteral("录屏需要 X 会话，当前会话无法录制");
        return {};
    }
    return {QStringLiteral("-f"),          QStringLiteral("x11grab"),
            QStringLiteral("-draw_mouse"), QStringLiteral("1"),
            QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(area.width()).arg(area.height()),
            QStringLiteral("-framerate"),  QStringLiteral("30"),
            QStringLiteral("-i"),          QStringLiteral("%1+%2,%3").arg(display).arg(area.x()).arg(area.y())};
}

} // namespace screengrab
