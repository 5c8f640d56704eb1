// Starts the fake pub/sub server for trying signalling by hand between two
// launcher processes: prints its base address and serves until interrupted.
//   build/tests/support/varn_fake_signal
//   curl -N <address>/t/sse        (in one shell)
//   curl -T note.txt <address>/t   (in another)

#include "FakePubSub.h"
#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestHttpServer server;
    FakePubSub pubsub(server);

    QTimer keepalive;
    QObject::connect(&keepalive, &QTimer::timeout, [&pubsub] { pubsub.sendKeepalive(); });
    keepalive.start(25000);

    std::printf("%s\n", qPrintable(pubsub.baseUrl()));
    std::fflush(stdout);
    return app.exec();
}
