// Developer tool: ranks candidate URLs with the launcher's mirror probe and
// prints one line per URL, fastest first.
//   rankmirrors TIME_MS BYTES URL...

#include "download/MirrorProbe.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);

    bool timeOk = false;
    bool bytesOk = false;
    const int timeMs = args.value(0).toInt(&timeOk);
    const qint64 bytes = args.value(1).toLongLong(&bytesOk);
    if (args.size() < 3 || !timeOk || !bytesOk || timeMs <= 0 || bytes <= 0) {
        err << "usage: rankmirrors TIME_MS BYTES URL...\n";
        return 2;
    }

    QList<QUrl> urls;
    for (const QString& arg : args.mid(2))
        urls.append(QUrl::fromUserInput(arg));

    int place = 0;
    for (const probe::Result& result : probe::rank(urls, timeMs, bytes)) {
        out << ++place << '\t' << result.speed << " B/s\t" << (result.ok ? "ok" : "failed") << "\tHTTP "
            << result.status << '\t' << result.bytes << " bytes\t" << result.url.toString() << '\n';
    }
    return 0;
}
