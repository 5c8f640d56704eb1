#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

// One file for the download engine to fetch.
struct DownloadJob
{
    QUrl url;
    QString dest;       // absolute destination path
    QString sha1;       // hexadecimal; empty: no hash check
    qint64 size = -1;   // below 1: unknown
    QString name;       // display name; empty: the file name of dest
};

Q_DECLARE_METATYPE(DownloadJob)
