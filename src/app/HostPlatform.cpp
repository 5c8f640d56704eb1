/*
 * Builds platform descriptions from two fixed presets, which current() adjusts to the running
 * host.
 */
#include "app/HostPlatform.h"

#include <QSysInfo>

namespace {

QString hostArch()
{
    const QString cpu = QSysInfo::currentCpuArchitecture();
    if (cpu == QLatin1String("arm64"))
        return QStringLiteral("arm64");
    if (cpu == QLatin1String("i386"))
        return QStringLiteral("x86");
    // Any other CPU name is treated as x86_64.
    return QStringLiteral("x86_64");
}

} // namespace

HostPlatform HostPlatform::forWindows()
{
    return {QStringLiteral("windows"), QStringLiteral("x86_64"), QStringLiteral(";"), QStringLiteral(".exe")};
}

HostPlatform HostPlatform::forLinux()
{
    return {QStringLiteral("linux"), QStringLiteral("x86_64"), QStringLiteral(":"), QString()};
}

HostPlatform HostPlatform::current()
{
#if defined(Q_OS_WIN)
    HostPlatform p = forWindows();
#elif defined(Q_OS_MACOS)
    HostPlatform p = forLinux();
    // macOS shares the ":" separator and the empty suffix with Linux, so only the name changes.
    p.os = QStringLiteral("osx");
#else
    HostPlatform p = forLinux();
#endif
    // The presets say x86_64, so the detected architecture has to replace it.
    p.arch = hostArch();
    return p;
}
