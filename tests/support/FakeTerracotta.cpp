// A stand-in for the Terracotta helper program in tests: started with
// "--duvu <port file>", it serves the control requests on 127.0.0.1 as the
// scenario file named by FAKE_TERRACOTTA_SCENARIO tells it:
//   portForm   "json" ({"port":N}), "bare" ("N\n"), "string" ({"port":"N"}),
//              "zero" ({"port":0}) or "none" (no port file at all)
//   states     answers of "/state", one per request, the last one repeated
//   hangState  never answer "/state"
//   output     text written to standard output at start (one write)
//   ignoreTerm ignore SIGTERM; ignorePanic: stay up after "/panic"
//   exitEarly  exit with code 3 before doing anything else
//   record     file that gets one line per event: "argv …", "dirmode 700",
//              "request <target> <user agent>", and "overlap" for a "/state"
//              request that comes while an earlier one is still unanswered
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

namespace {

QJsonObject g_scenario;
int g_stateAnswers = 0;
int g_openStateRequests = 0;

void record(const QByteArray& line)
{
    QFile file(g_scenario.value("record").toString());
    if (file.open(QIODevice::Append))
        file.write(line + '\n');
}

void answer(QTcpSocket* socket, const QByteArray& body)
{
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

void serve(QTcpSocket* socket)
{
    QByteArray* buffer = new QByteArray;
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
        buffer->append(socket->readAll());
        const int end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QByteArray target = lines.value(0).split(' ').value(1);
        QByteArray agent;
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("user-agent:"))
                agent = line.mid(11).trimmed();
        }
        buffer->clear();
        record("request " + target + ' ' + agent);
        if (target == "/state") {
            if (g_openStateRequests > 0)
                record("overlap");
            if (g_scenario.value("hangState").toBool()) {
                ++g_openStateRequests;
                socket->setProperty("hung", true);
                return;
            }
            const QJsonArray states = g_scenario.value("states").toArray();
            const QJsonValue next = states.isEmpty() ? QJsonValue(QJsonObject{{"state", "waiting"}})
                                                     : states.at(qMin(g_stateAnswers, states.size() - 1));
            ++g_stateAnswers;
            answer(socket, QJsonDocument(next.toObject()).toJson(QJsonDocument::Compact));
            return;
        }
        answer(socket, "{}");
        if (target.startsWith("/panic") && !g_scenario.value("ignorePanic").toBool())
            QTimer::singleShot(50, qApp, [] { qApp->exit(0); });
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
        if (socket->property("hung").toBool())
            --g_openStateRequests;
        delete buffer;
        socket->deleteLater();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QFile scenarioFile(qEnvironmentVariable("FAKE_TERRACOTTA_SCENARIO"));
    if (scenarioFile.open(QIODevice::ReadOnly))
        g_scenario = QJsonDocument::fromJson(scenarioFile.readAll()).object();

    const QStringList args = app.arguments().mid(1);
    record("argv " + args.join(' ').toUtf8());
    const QString portFile = args.value(1);
    struct stat st;
    if (::stat(QFile::encodeName(QFileInfo(portFile).absolutePath()).constData(), &st) == 0)
        record("dirmode " + QByteArray::number(st.st_mode & 07777, 8));
    if (g_scenario.value("exitEarly").toBool())
        return 3;
    if (g_scenario.value("ignoreTerm").toBool())
        std::signal(SIGTERM, SIG_IGN);

    const QByteArray output = g_scenario.value("output").toString().toUtf8();
    if (!output.isEmpty()) {
        std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
        std::fflush(stdout);
    }

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 2;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket* socket = server.nextPendingConnection())
            serve(socket);
    });

    const QString form = g_scenario.value("portForm").toString("json");
    const QByteArray port = QByteArray::number(server.serverPort());
    QByteArray content;
    if (form == "json")
        content = "{\"port\":" + port + "}";
    else if (form == "bare")
        content = port + "\n";
    else if (form == "string")
        content = "{\"port\":\"" + port + "\"}";
    else if (form == "zero")
        content = "{\"port\":0}";
    if (form != "none") {
        QFile file(portFile);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
    return app.exec();
}
