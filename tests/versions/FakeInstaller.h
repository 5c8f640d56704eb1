#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

// Stand-in installer jars for the loader install tests: installer/FakeInstaller.java
// is compiled with javac once, then each jar is built in memory around that class
// with a "fake-installer.properties" that tells it what to do (see the Java file).
class FakeInstallerJars
{
public:
    FakeInstallerJars();

    // False when javac or the class could not be built; error() says why.
    bool isReady() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // A runnable jar whose installer behaves as properties say.
    QByteArray jar(const QMap<QString, QString>& properties) const;

    // The real Java executable found on PATH (the one that runs the jars).
    static QString java();

private:
    QTemporaryDir m_build;
    QByteArray m_class;
    QString m_error;
};
