#pragma once

#include "versions/JavaDetector.h"
#include "versions/JavaFolderScan.h"
#include "versions/JavaProbe.h"
#include "versions/JavaRuntime.h"

#include <QFuture>

// The process-wide Java detection: the places come from the settings
// (javaPath, the game directory's "runtime" folder), JAVA_HOME, PATH and the
// system's usual install folders; the result is cached for a minute.
//
// The blocking calls run one child process per candidate (up to 4 s each) and
// belong on worker threads; the GUI thread uses the asynchronous forms and
// waits on the future (a QFutureWatcher, or a nested event loop for the launch).

// The places read from the settings and the environment now.
JavaSearchPlaces javaSearchPlacesFromSettings();
// The detector behind the free functions (tests set its clock).
JavaDetector& sharedJavaDetector();

// Every runtime found, highest major first. Blocking.
QList<JavaRuntime> detectJavas();
// The runtime for a required major (see chooseJava); invalid when none fits. Blocking.
JavaRuntime findJava(int requiredMajor);
// Forgets the cached detection, so the next one probes again.
void clearDetectedJavaCache();

// detectJavas on the global thread pool; the places are read on the calling thread.
QFuture<QList<JavaRuntime>> detectJavasAsync();
// findJava on the global thread pool; the places are read on the calling thread.
QFuture<JavaRuntime> findJavaAsync(int requiredMajor);
