#pragma once

#include "versions/JavaPackageLookup.h"

#include <QList>
#include <QUrl>

// Every address a package can be fetched from, without repeats or invalid
// ones: the vendor's mirrors, the GitHub download proxies, the package's own
// address. Copies on other people's servers are offered only when the vendor
// published a checksum to hold them to.
QList<QUrl> javaDownloadCandidates(const JavaPackage& package);

// The candidates in the order a speed probe ranked them (fastest first), then
// those it did not rank in their original order; the package's own address
// alone when that leaves nothing.
QList<QUrl> orderJavaSources(const QList<QUrl>& candidates, const QList<QUrl>& ranked, const QUrl& packageUrl);
