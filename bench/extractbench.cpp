// The launcher's side of the extraction benchmark (bench/extract_bench.py):
//     extractbench zip ARCHIVE DEST      extractZip, as "--unzip" and the Java and modpack installs use it
//     extractbench targz ARCHIVE DEST    extractTarGz, as the Java runtime install uses it
// Prints "ok" or the error; the script times the whole process.
#include "app/TarGz.h"
#include "app/Zip.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 || (args[1] != QLatin1String("zip") && args[1] != QLatin1String("targz"))) {
        std::fprintf(stderr, "usage: extractbench zip|targz ARCHIVE DEST\n");
        return 2;
    }
    QString error;
    const bool ok = args[1] == QLatin1String("zip") ? extractZip(args[2], args[3], false, &error)
                                                      : extractTarGz(args[2], args[3], &error);
    std::printf("%s\n", ok ? "ok" : qPrintable(error));
    return ok ? 0 : 1;
}
