#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

// One game version as the catalogue or the versions folder lists it.
struct VersionInfo
{
    QString id;            // version id (for installed versions: the folder name)
    QString type;          // "release", "snapshot", "old_beta", "old_alpha", or what an installed JSON says
    QDateTime releaseTime; // invalid when absent or unparsable
};

Q_DECLARE_METATYPE(VersionInfo)
Q_DECLARE_METATYPE(QList<VersionInfo>)
