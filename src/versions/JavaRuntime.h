#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One usable Java installation, known only by what its executable printed
// for "-version". A default-constructed value means "no runtime".
struct JavaRuntime
{
    QString path;    // absolute path of the executable, forward slashes; empty when there is none
    int major = 0;   // feature version: 8 for "1.8.0_392", 21 for "21.0.2"
    QString version; // the quoted text after "version", else the major as a number

    bool isValid() const { return !path.isEmpty() && major >= 1; }
};

Q_DECLARE_METATYPE(JavaRuntime)
Q_DECLARE_METATYPE(QList<JavaRuntime>)

// Orders runtimes by major, highest first, keeping the order of equal majors.
void sortByMajorDescending(QList<JavaRuntime>& runtimes);
