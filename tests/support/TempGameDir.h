#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A throw-away game directory (".minecraft" layout) for tests.
class TempGameDir
{
public:
    TempGameDir();

    bool isValid() const { return m_dir.isValid(); }
    // Absolute path of the directory, without a trailing slash.
    QString path() const { return m_dir.path(); }
    // path() + "/" + relative
    QString filePath(const QString& relative) const;
    // Writes a file (creating its folders) and returns its absolute path.
    QString writeFile(const QString& relative, const QByteArray& content) const;
    QByteArray readFile(const QString& relative) const;
    bool exists(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};
