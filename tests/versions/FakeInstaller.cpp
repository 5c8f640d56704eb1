#include "FakeInstaller.h"

#include "ArchiveBuilder.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

FakeInstallerJars::FakeInstallerJars()
{
    const QString javac = QStandardPaths::findExecutable(QStringLiteral("javac"));
    if (javac.isEmpty()) {
        m_error = QStringLiteral("javac not found (scripts/setup installs default-jdk-headless)");
        return;
    }
    const QString source =
        qEnvironmentVariable("VARN_SOURCE_DIR") + QStringLiteral("/tests/versions/installer/FakeInstaller.java");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(javac, {QStringLiteral("-d"), m_build.path(), source});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("javac failed: ") + QString::fromLocal8Bit(process.readAll());
        return;
    }
    QFile compiled(m_build.filePath(QStringLiteral("FakeInstaller.class")));
    if (!compiled.open(QIODevice::ReadOnly))
        m_error = QStringLiteral("javac wrote no FakeInstaller.class");
    else
        m_class = compiled.readAll();
}

QByteArray FakeInstallerJars::jar(const QMap<QString, QString>& properties) const
{
    QByteArray props;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        props += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    return ZipBuilder()
        .deflated("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: FakeInstaller\r\n\r\n")
        .deflated("FakeInstaller.class", m_class)
        .deflated("fake-installer.properties", props)
        .bytes();
}

QString FakeInstallerJars::java()
{
    return QStandardPaths::findExecutable(QStringLiteral("java"));
}
