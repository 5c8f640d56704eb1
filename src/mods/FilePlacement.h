#pragma once

#include <QList>
#include <QSet>
#include <QString>

// Places files below a root all or nothing. Each file is written beside its
// target and renamed into place, never through a symbolic link; a file it
// replaces is first moved aside in the same folder. Until commit(), a failure
// (or the placement's end) removes every file placed and puts back every file
// moved aside, so the root is left as it was found.
class FilePlacement
{
public:
    explicit FilePlacement(const QString& root);
    ~FilePlacement();
    Q_DISABLE_COPY(FilePlacement)

    // Copies source to root/relative; false with "整合包文件无法写入：<relative>".
    bool place(const QString& source, const QString& relative, QString* error);
    // Places every file below folder at the same relative path below root
    // (no hidden entries, no links); nothing for a missing folder.
    bool placeTree(const QString& folder, QString* error);
    // Keeps what was placed and drops the files moved aside.
    void commit();

private:
    struct Placed
    {
        QString target;
        QString aside; // where the replaced file waits; empty when there was none
    };

    bool placeBelow(const QString& folder, const QString& prefix, QString* error);
    bool moveAside(const QString& target);
    void rollBack();

    QString m_root;
    QList<Placed> m_placed;  // in placement order
    QSet<QString> m_targets; // targets already recorded: a second write needs no second copy aside
    bool m_committed = false;
};
