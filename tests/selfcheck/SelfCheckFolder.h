#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary program folder for the self-check: files written into it, a
// manifest in sha256sum's layout, and the report read back.
class SelfCheckFolder
{
public:
    SelfCheckFolder();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Writes a file, creating its folders.
    bool write(const QString& name, const QByteArray& bytes) const;
    bool writeManifest(const QByteArray& bytes) const { return write(QStringLiteral("SHA256SUMS.txt"), bytes); }

    // The report's bytes, empty when there is none.
    QByteArray reportBytes() const;
    // The report's lines without the byte-order mark and the CR LF ends.
    QStringList reportLines() const;

    // One manifest line as sha256sum writes it in binary mode: hash, space, '*', name, LF.
    static QByteArray manifestLine(const QByteArray& hash, const QByteArray& name);
    static QByteArray sha256Hex(const QByteArray& bytes);

private:
    QTemporaryDir m_dir;
};
