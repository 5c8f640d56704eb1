#include "window/JavaCardText.h"

#include "app/Format.h"
#include "app/TransferError.h"

#include <QStringList>

#include <algorithm>

namespace javacard {

QString detectedText(const QList<JavaRuntime>& runtimes)
{
    if (runtimes.isEmpty())
        return QStringLiteral("未检测到可用的 Java，请手动指定 java 可执行文件路径");
    QStringList shown;
    for (int i = 0; i < std::min<int>(3, runtimes.size()); ++i)
        shown << QStringLiteral("Java %1 (%2)").arg(runtimes.at(i).major).arg(runtimes.at(i).version);
    return QStringLiteral("已检测到 ") + shown.join(QStringLiteral("　·　"));
}

int percentOf(qlonglong done, qlonglong total)
{
    if (total < 1)
        return -1;
    return int(done * 100 / total);
}

QString progressText(int percent, qlonglong done, qlonglong total, qint64 elapsedMs)
{
    const qint64 speed = done * 1000 / std::max<qint64>(elapsedMs, 1);
    return QStringLiteral("正在下载 Java 运行时 %1%  ·  %2 / %3  ·  %4/s")
        .arg(percent)
        .arg(formatBytes(done), formatBytes(total), formatBytes(speed));
}

QString readyText(int major, const QString& javaPath)
{
    return QStringLiteral("已就绪，启动时自动选用：Java %1（%2）").arg(major).arg(javaPath);
}

QString failedText(const QString& reason)
{
    const QString prefix = QStringLiteral("下载失败：");
    return reason.startsWith(prefix) ? reason : prefix + transferErrorText(reason);
}

} // namespace javacard
