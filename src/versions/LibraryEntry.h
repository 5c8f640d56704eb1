#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

// One library file a version needs, resolved for one host.
struct LibraryEntry
{
    QString path;       // relative to gd + "/libraries", forward slashes
    QUrl url;           // download address; may be empty when the JSON gives none
    QString sha1;       // expected SHA-1 in hex; empty when unknown
    qint64 size = -1;   // expected size in bytes; -1 when unknown
    bool native = false; // a natives archive, extracted at launch instead of put on the class path
    QString name;       // maven coordinates, shown as the download's name
};

Q_DECLARE_METATYPE(LibraryEntry)
