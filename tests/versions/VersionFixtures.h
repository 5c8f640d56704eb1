#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Hand-written version JSONs of several eras, kept in tests/versions/data.
inline QByteArray versionFixtureBytes(const QString& name)
{
    QFile file(qEnvironmentVariable("VARN_SOURCE_DIR") + QStringLiteral("/tests/versions/data/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

inline QJsonObject versionFixture(const QString& name)
{
    return QJsonDocument::fromJson(versionFixtureBytes(name)).object();
}
