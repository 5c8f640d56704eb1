// Starts a program as the game and returns at once, like a launcher that is
// closed while its game runs: game_host <game dir> <program> [arguments…]
#include "launch/GameLauncher.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: game_host <game dir> <program> [arguments…]\n");
        return 2;
    }
    QString error;
    if (!GameLauncher::instance().startProgram(QStringLiteral("host"), args[2], args.mid(3), args[1], &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
