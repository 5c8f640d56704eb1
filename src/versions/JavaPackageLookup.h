#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>

struct HostPlatform;

// The machine a runtime is fetched for, in the vendors' common words.
struct JavaTarget
{
    int major = 0;
    QString type;    // "jre" or "jdk"
    QString os;      // "windows", "linux" or "mac"
    QString arch;    // "x64", "aarch64" or "x86"
    QString archive; // "zip" on Windows, "tar.gz" elsewhere

    static JavaTarget forHost(const HostPlatform& host, int major, const QString& type);
};

// One runtime package as a vendor's service described it.
struct JavaPackage
{
    QString vendorName;   // "Eclipse Temurin", …
    QString url;          // the vendor's own address of the archive
    QString fileName;     // may be empty
    qint64 size = 0;      // below 1 when unknown
    QStringList mirrors;  // other copies of the same file (Adoptium only)
    QByteArray checksum;  // hex digest published by the vendor; empty when none
    QCryptographicHash::Algorithm checksumAlgorithm = QCryptographicHash::Sha256;
};

// Vendor keys in the order the automatic choice tries them.
QStringList javaVendorKeys();
// "Eclipse Temurin" for "adoptium", …; empty for an unknown key.
QString javaVendorDisplayName(const QString& vendor);

// Asks one vendor's service (blocking) for the newest package of a target.
// False when the vendor is unknown, the service fails or it has no package.
bool lookupJavaPackage(const QString& vendor, const JavaTarget& target, JavaPackage* package);
