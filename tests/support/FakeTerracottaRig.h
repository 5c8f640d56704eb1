#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The stand-in Terracotta program (FakeTerracotta.cpp) as tests install and
// drive it: its release package, built on the fly around the fake's binary,
// and the scenario file it follows, named to it through the environment.
class FakeTerracottaRig
{
public:
    // Scenario and record files live in workDir; the environment of programs
    // started from now on points the fake at them.
    explicit FakeTerracottaRig(const QString& workDir);

    // A release package holding the fake as "terracotta-0.4.2/terracotta".
    QByteArray package() const { return m_package; }
    QString packageSha256() const;
    // Writes the package to path; false when it cannot be written.
    bool writePackage(const QString& path) const;
    // Installs the package into toolsDir through the launcher's own installer; *error says why not.
    bool installInto(const QString& toolsDir, QString* error) const;

    // The scenario the next start of the fake follows (keys in FakeTerracotta.cpp).
    void setScenario(QJsonObject scenario) const;
    // The fake's record lines that start with prefix.
    QStringList recorded(const QByteArray& prefix) const;

private:
    QString m_workDir;
    QString m_scenarioPath;
    QString m_recordPath;
    QByteArray m_package;
};
