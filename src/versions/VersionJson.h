#pragma once

#include <QJsonObject>
#include <QString>

// The top-level object of a JSON file; empty when the file cannot be read,
// does not parse or holds something other than an object.
QJsonObject readJson(const QString& path);

// Writes obj as indented JSON, creating the missing folders. The file is
// replaced atomically, so a failed write leaves the old content in place.
bool writeJson(const QString& path, const QJsonObject& obj, QString* error = nullptr);

// The "size" of a download object in whole bytes (JSON numbers are truncated); -1 when absent.
qint64 downloadSize(const QJsonObject& download);
