/*
 * Runs Signal objects against a test HTTP server that plays a publish/subscribe service, and
 * checks what they publish, which stream events they accept and how they resubscribe. A record is
 * JSON wrapped under a key derived from the room code; it reaches a Signal inside a server-sent
 * event, either through the fake service or pushed straight into an open stream. Results arrive
 * asynchronously, so the tests wait with the QTRY macros, which keep the event loop running. Tests
 * that rely on live delivery first wait until the streams are open.
 */
#include "online/RoomCode.h"
#include "online/Signal.h"
#include "online/SignalRecord.h"

#include "FakePubSub.h"
#include "TestHttpServer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

// Topic and key both derive from this code, so records built by the helpers below are readable to
// a Signal started with it.
const QString kCode = QStringLiteral("28T5CY3W");
constexpr int kInterval = 150;  // publication interval in these tests
constexpr int kFirstDelay = 40; // first re-subscription delay
constexpr int kMaxDelay = 320;  // its cap
// Upper limit for one wait. The QTRY macros return as soon as the condition holds, so the full
// time passes only when a test fails.
constexpr int kWaitMs = 10000;

QByteArray topic()
{
    return room::topicFor(kCode);
}

// Builds a record that a Signal of the other role accepts: the time is the present one, and the
// one port serves as both public and LAN port. Tests for bad input then spoil a single field.
QJsonObject record(const QString& role, const QString& ip, int port, const QString& name = QStringLiteral("Steve"))
{
    return {{"r", role},
            {"ip", ip},
            {"p", port},
            {"lip", "192.168.1.20"},
            {"lp", port},
            {"n", name},
            {"t", QDateTime::currentSecsSinceEpoch()}};
}

QByteArray wire(const QJsonObject& object)
{
    return signalwire::wrap(QJsonDocument(object).toJson(QJsonDocument::Compact), room::keyFor(kCode));
}

// One server-sent "message" event carrying a wire text.
QByteArray sseEvent(const QByteArray& message, qint64 time = QDateTime::currentSecsSinceEpoch())
{
    const QJsonObject event{{"id", "abc"},
                            {"time", time},
                            {"event", "message"},
                            {"topic", QString::fromLatin1(topic())},
                            {"message", QString::fromLatin1(message)}};
    // Server-sent events are line based and end with a blank line. The JSON must therefore be
    // compact, since line breaks from indented output would split the data line.
    return "event: message\ndata: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n";
}

// A body that can't be unwrapped or parsed ends up as an empty object and gives an empty role, so
// the caller's comparison fails instead of crashing.
QString roleOf(const FakePubSub::Put& put)
{
    return QJsonDocument::fromJson(signalwire::unwrap(put.body, room::keyFor(kCode))).object().value("r").toString();
}

qint64 sinceOf(const TestHttpServer::Request& request)
{
    const int q = request.target.indexOf('?');
    // Without a "since" item in the query the result is 0.
    return QUrlQuery(QString::fromUtf8(request.target.mid(q + 1))).queryItemValue("since").toLongLong();
}

// What one peerFound said, in plain values.
struct Found
{
    QString address;
    int port = 0;
    QString lanAddress;
    int lanPort = 0;
    QString role;
    QString name;
};

using FoundLog = std::shared_ptr<QList<Found>>;

// Collects the peerFound signals of one Signal. The lambda shares ownership of the list, so it
// stays valid whichever of the Signal and the caller's pointer goes first. Call it before start(),
// because earlier signals are not recorded.
FoundLog watch(Signal* signal)
{
    auto log = std::make_shared<QList<Found>>();
    QObject::connect(
        signal, &Signal::peerFound,
        [log](QHostAddress address, ushort port, QHostAddress lan, ushort lanPort, QString role, QString name) {
            // Addresses are kept as text and ports widen to int, so tests can compare them with
            // plain literals.
            log->append({address.toString(), port, lan.toString(), lanPort, role, name});
        });
    return log;
}

} // namespace

class SignalTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so open streams, counted
    // PUTs and pending failures don't carry over.
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        // The fake is built on a reference to the server, so the server has to exist first.
        m_fake = std::make_unique<FakePubSub>(*m_server);
    }

    void cleanup()
    {
        // Reverse order of init(), as the fake must not outlive the server it refers to. The
        // Signals are locals of the tests and are already gone by now.
        m_fake.reset();
        m_server.reset();
    }

    void wireTextIsPinned()
    {
        // Peers decode exactly this: a change of the scrambler breaks every room with an older program.
        const QByteArray recordJson =
            R"({"ip":"203.0.113.7","lip":"192.168.1.20","lp":40001,"n":"Steve","p":40001,"r":"host","t":1700000000})";
        // The record is a literal with a fixed time rather than one from record(), whose current
        // time would change the text on each run.
        const QByteArray text = signalwire::wrap(recordJson, room::keyFor(kCode));
        qInfo("wire text under %s: %s", qPrintable(kCode), text.constData());
        QCOMPARE(text, QByteArray(kPinnedWire));
        QCOMPARE(signalwire::unwrap(text, room::keyFor(kCode)), recordJson);
        // Reading tolerates base64 padding, although the pinned text has none.
        QCOMPARE(signalwire::unwrap(text + "==", room::keyFor(kCode)), recordJson);
        // mid(3) cuts off "v1:", so only the tag differs here; an unknown tag must give an empty
        // result.
        QCOMPARE(signalwire::unwrap("v2:" + text.mid(3), room::keyFor(kCode)), QByteArray());
        // For a wrong key the test requires only that the original record doesn't come out, not
        // that the result is empty.
        QVERIFY(signalwire::unwrap(text, room::keyFor(QStringLiteral("0000-0000"))) != recordJson);
    }

    void serverSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("server");
        QTest::newRow("blanks and two slashes") << "  https://ntfy.example.org// \n"
                                                << "https://ntfy.example.org";
        QTest::newRow("path kept") << "https://example.org/ntfy/"
                                   << "https://example.org/ntfy";
        QTest::newRow("empty keeps") << ""
                                     << "https://before.example";
        QTest::newRow("blank keeps") << "   "
                                     << "https://before.example";
        // Blanks are trimmed and trailing slashes removed before the check for emptiness, so " //
        // " becomes "//", then nothing, and the earlier server stays.
        QTest::newRow("only slashes keep") << " // "
                                           << "https://before.example";
    }

    void serverSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, server);
        Signal signal;
        // A known earlier value is needed for the rows that expect the setting to be ignored.
        signal.setServer(QStringLiteral("https://before.example"));
        signal.setServer(setting);
        QCOMPARE(signal.server(), server);
    }

    void sevenPublicationsWhenNobodyJoins()
    {
        auto host = makeSignal();
        host->start(kCode, "host", "Alex");
        host->setLocalInfo(QHostAddress("127.0.0.1"), 40001, QHostAddress("192.168.1.20"), 40001);
        QTRY_VERIFY_WITH_TIMEOUT(!host->isPublishing(), kWaitMs);
        // A second wait, because the schedule may end before its last PUT has been counted by the
        // server.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->putCount(topic()), 7, kWaitMs);
        qInfo("PUTs with nobody in the room: %d", m_fake->putCount(topic()));
        const FakePubSub::Put put = m_fake->puts().first();
        // Asks the service not to keep the record, which uncachedRecordsMissLateSubscribers builds
        // on.
        QCOMPARE(put.headers.value("cache"), QByteArray("no"));
        QCOMPARE(put.headers.value("content-type"), QByteArray("text/plain; charset=utf-8"));
        QCOMPARE(put.headers.value("user-agent"), QByteArray("VarnLauncher/1.0"));
        QVERIFY(put.body.startsWith("v1:"));
        QCOMPARE(roleOf(put), QStringLiteral("host"));
    }

    void noPublicPortNoPublication()
    {
        auto host = makeSignal();
        QSignalSpy status(host.get(), &Signal::status);
        host->start(kCode, "host", "Alex");
        // Read directly after start() with no event loop in between, so this status has to be
        // emitted within start() itself.
        QCOMPARE(status.takeFirst().at(0).toString(), QStringLiteral("已连入房间 28T5-CY3W"));
        // Port 0 means there is no public endpoint to announce, so the schedule must not begin.
        host->setLocalInfo(QHostAddress("127.0.0.1"), 0, QHostAddress(), 0);
        QVERIFY(!host->isPublishing());
        QCOMPARE(m_fake->putCount(), 0);
    }

    void hostAndGuestFindEachOtherOnce()
    {
        auto host = makeSignal();
        auto guest = makeSignal();
        const FoundLog hostFound = watch(host.get());
        const FoundLog guestFound = watch(guest.get());
        QSignalSpy hostStatus(host.get(), &Signal::status);
        host->start(kCode, "host", "Alex");
        guest->start(kCode, "guest", "Steve");
        // Both streams must be open before anyone publishes: these records are not kept by the
        // service, and a later subscriber would miss them.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->openStreams(topic()), 2, kWaitMs);

        host->setLocalInfo(QHostAddress("127.0.0.1"), 40001, QHostAddress("192.168.1.20"), 40001);
        guest->setLocalInfo(QHostAddress("127.0.0.1"), 40002, QHostAddress("192.168.1.21"), 40002);
        QTRY_COMPARE_WITH_TIMEOUT(hostFound->size(), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(guestFound->size(), 1, kWaitMs);

        // Both schedules end once the other member was heard; each reported the other once.
        QTRY_VERIFY_WITH_TIMEOUT(!host->isPublishing() && !guest->isPublishing(), kWaitMs);
        qInfo("PUTs until both knew each other: %d", m_fake->putCount());
        // Checked again after both schedules have ended, since repeated records from the same
        // endpoint could have added entries after the first.
        QCOMPARE(hostFound->size(), 1);
        QCOMPARE(guestFound->size(), 1);

        const Found seenByHost = hostFound->first();
        QCOMPARE(seenByHost.address, QStringLiteral("127.0.0.1"));
        QCOMPARE(seenByHost.port, 40002);
        QCOMPARE(seenByHost.lanAddress, QStringLiteral("192.168.1.21"));
        QCOMPARE(seenByHost.lanPort, 40002);
        QCOMPARE(seenByHost.role, QStringLiteral("guest"));
        QCOMPARE(seenByHost.name, QStringLiteral("Steve"));
        QCOMPARE(guestFound->first().port, 40001);
        QCOMPARE(guestFound->first().role, QStringLiteral("host"));
        // The status names the public endpoint, not the LAN one.
        QVERIFY(hostStatus.contains(QVariantList{QStringLiteral("发现房间成员 127.0.0.1:40002（Steve）")}));
    }

    void lostAnswerIsRepeated()
    {
        auto host = makeSignal();
        auto guest = makeSignal();
        const FoundLog hostFound = watch(host.get());
        const FoundLog guestFound = watch(guest.get());
        QSignalSpy guestStatus(guest.get(), &Signal::status);
        host->start(kCode, "host", "Alex");
        guest->start(kCode, "guest", "Steve");
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->openStreams(topic()), 2, kWaitMs);

        // The guest hears the host before it knows its own endpoint, then its first record is lost.
        host->setLocalInfo(QHostAddress("127.0.0.1"), 40001, QHostAddress(), 0);
        // At this point the guest knows the host but has no endpoint of its own to send as an
        // answer.
        QTRY_COMPARE_WITH_TIMEOUT(guestFound->size(), 1, kWaitMs);
        // Set right before the guest gets its endpoint, so that the refused PUT is the guest's
        // first one. Set earlier, it could hit one of the host's periodic records instead.
        m_fake->failPuts(1);
        guest->setLocalInfo(QHostAddress("127.0.0.1"), 40002, QHostAddress(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!guestStatus.isEmpty() && guestStatus.last().at(0).toString().startsWith(
                                                               QStringLiteral("信令服务暂时不可用：")),
                                 kWaitMs);

        // The host's next periodic record is answered again, and this time it arrives.
        QTRY_COMPARE_WITH_TIMEOUT(hostFound->size(), 1, kWaitMs);
        QCOMPARE(hostFound->first().port, 40002);
        int failed = 0;
        // Refused PUTs are in the list too, with their status; the comparison adds 1 for each that
        // isn't 200.
        for (const FakePubSub::Put& put : m_fake->puts())
            failed += put.status != 200;
        qInfo("PUTs: %d, failed: %d", m_fake->putCount(), failed);
        QCOMPARE(failed, 1);
    }

    void streamReadsAreSplitIntoLines()
    {
        auto host = makeSignal();
        const FoundLog found = watch(host.get());
        host->start(kCode, "host", "Alex");
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->openStreams(topic()), 1, kWaitMs);
        const QByteArray path = "/" + topic() + "/sse";

        // One record in two reads: nothing until its line feed arrives.
        const QByteArray first = sseEvent(wire(record("guest", "10.0.0.1", 5001)));
        // The cut falls inside the data line: "event: message" with its line feed takes 15 bytes
        // and "data: " another 6, so the first part ends 19 bytes into the JSON.
        m_server->pushToStreams(path, first.left(40));
        m_server->pushToStreams(path, first.mid(40));
        QTRY_COMPARE_WITH_TIMEOUT(found->size(), 1, kWaitMs);
        QCOMPARE(found->first().port, 5001);

        // Two records in one read; the second member's new endpoint is reported again.
        m_server->pushToStreams(path, sseEvent(wire(record("guest", "10.0.0.2", 5002))) +
                                          sseEvent(wire(record("guest", "10.0.0.3", 5003))));
        // One entry from before plus two from this read. All three carry the same role and name,
        // so it is the endpoint that makes a member count as new.
        QTRY_COMPARE_WITH_TIMEOUT(found->size(), 3, kWaitMs);
        QCOMPARE(found->at(2).address, QStringLiteral("10.0.0.3"));
    }

    void badRecordsAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("line");
        // Taken once, when the table is built and before the rows run. The 30 s margin matters for
        // the future row: as time passes its "t" moves towards the replay window, so the row has
        // to run within 30 s.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QJsonObject r = record("guest", "10.0.0.9", 0);
        QTest::newRow("port 0") << sseEvent(wire(r));
        r = record("guest", "10.0.0.9", 70000);
        QTest::newRow("port 70000") << sseEvent(wire(r));
        r = record("guest", "not-an-address", 5000);
        QTest::newRow("bad ip") << sseEvent(wire(r));
        r = record("guest", "", 5000);
        QTest::newRow("empty ip") << sseEvent(wire(r));
        r = record("host", "10.0.0.9", 5000);
        QTest::newRow("own role") << sseEvent(wire(r));
        r = record("", "10.0.0.9", 5000);
        QTest::newRow("no role") << sseEvent(wire(r));
        r = record("guest", "10.0.0.9", 5000);
        r.insert("t", now - Signal::kReplayWindowSeconds - 30);
        QTest::newRow("stale t") << sseEvent(wire(r));
        r.insert("t", now + Signal::kReplayWindowSeconds + 30);
        QTest::newRow("future t") << sseEvent(wire(r));
        r.remove("t");
        QTest::newRow("no t") << sseEvent(wire(r));
        // Built anew because "t" was removed above; the rows from here on need a record that is
        // valid in itself.
        r = record("guest", "10.0.0.9", 5000);
        // Cuts the three characters "v1:" and leaves the rest intact.
        QTest::newRow("no tag") << sseEvent(wire(r).mid(3));
        // A complete, valid record, but wrapped for another room.
        QTest::newRow("other key") << sseEvent(signalwire::wrap(QJsonDocument(r).toJson(QJsonDocument::Compact),
                                                                room::keyFor(QStringLiteral("ZZZZ-ZZZZ"))));
        // Changes only the event field within the JSON; the "event: message" line in front stays
        // as it is. The search text matches because compact JSON has no blank after the colon.
        QTest::newRow("keepalive event") << sseEvent(wire(r)).replace("\"event\":\"message\"",
                                                                      "\"event\":\"keepalive\"");
        QTest::newRow("not json") << QByteArray("data: {oops\n\n");
        // In server-sent events a line starting with a colon is a comment.
        QTest::newRow("comment line") << QByteArray(": keepalive\n\n");
    }

    void badRecordsAreSkipped()
    {
        QFETCH(QByteArray, line);
        auto host = makeSignal();
        const FoundLog found = watch(host.get());
        host->start(kCode, "host", "Alex");
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->openStreams(topic()), 1, kWaitMs);

        // The good record behind the bad one shows the stream was read past it.
        m_server->pushToStreams("/" + topic() + "/sse", line + sseEvent(wire(record("guest", "10.0.0.1", 6000))));
        QTRY_COMPARE_WITH_TIMEOUT(found->size(), 1, kWaitMs);
        // Events are read in order, so a bad record that got through would be the first entry and
        // fail here.
        QCOMPARE(found->first().address, QStringLiteral("10.0.0.1"));
    }

    void missingNameReadsAsOpponent()
    {
        auto host = makeSignal();
        const FoundLog found = watch(host.get());
        QSignalSpy status(host.get(), &Signal::status);
        host->start(kCode, "host", "Alex");
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->openStreams(topic()), 1, kWaitMs);
        QJsonObject r = record("guest", "10.0.0.4", 7000);
        r.remove("n");
        m_fake->publish(topic(), wire(r));
        QTRY_COMPARE_WITH_TIMEOUT(found->size(), 1, kWaitMs);
        QCOMPARE(found->first().name, QString());
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("发现房间成员 10.0.0.4:7000（对手）"));
    }

    void reconnectsWithGrowingDelays()
    {
        auto host = makeSignal();
        // Longer than the delays from makeSignal(), because the loop below has to catch each value
        // by polling, and a value that is replaced too soon could be missed.
        host->setReconnectDelays(100, 800);
        m_fake->failSubscriptions(5);
        const qint64 started = QDateTime::currentSecsSinceEpoch();
        host->start(kCode, "host", "Alex");
        QTRY_VERIFY_WITH_TIMEOUT(!m_fake->subscriptions(topic()).isEmpty(), kWaitMs);
        // The first subscription asks for the last 120 s. The tolerance of 1 allows for the clock
        // moving to the next second between the two readings.
        QVERIFY(qAbs(sinceOf(m_fake->subscriptions(topic()).first()) - (started - 120)) <= 1);

        // Refused subscriptions: the wait doubles up to its cap.
        for (const int next : {200, 400, 800})
            QTRY_COMPARE_WITH_TIMEOUT(host->reconnectDelay(), next, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_fake->subscriptions(topic()).size() >= 5, kWaitMs);
        // Shows the cap: from 100, doubling gives 200, 400 and 800, and a fourth step would
        // already be 1600.
        QCOMPARE(host->reconnectDelay(), 800);
        // The sixth is served: its first data sets the wait back.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->openStreams(topic()), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(host->reconnectDelay(), 100, kWaitMs);
        qInfo("subscriptions until served: %d", int(m_fake->subscriptions(topic()).size()));

        // A cut stream resumes no earlier than 60 s before the cut...
        const int before = m_fake->subscriptions(topic()).size();
        const qint64 cutAt = QDateTime::currentSecsSinceEpoch();
        m_fake->cutStreams();
        QTRY_VERIFY_WITH_TIMEOUT(m_fake->subscriptions(topic()).size() > before, kWaitMs);
        // Starting 60 s back covers records sent around the cut; the tolerance is again for the
        // turn of a second.
        QVERIFY(qAbs(sinceOf(m_fake->subscriptions(topic()).last()) - (cutAt - 60)) <= 1);
        // The stream must be open again before the next event is pushed, or nobody would receive
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->openStreams(topic()), 1, kWaitMs);

        // ...or from a later event time already seen.
        const qint64 ahead = QDateTime::currentSecsSinceEpoch() + 1000;
        // The message is not a readable record, yet the time of the event around it must still
        // move the starting point forward.
        m_server->pushToStreams("/" + topic() + "/sse", sseEvent("not a record", ahead));
        // Wait until the event has been processed; a cut before that could lose it.
        QTRY_COMPARE_WITH_TIMEOUT(host->since(), ahead, kWaitMs);
        m_fake->cutStreams();
        // last() is still the previous subscription right after the cut, so this polls until the
        // new one is listed.
        QTRY_COMPARE_WITH_TIMEOUT(sinceOf(m_fake->subscriptions(topic()).last()), ahead, kWaitMs);
    }

    void uncachedRecordsMissLateSubscribers()
    {
        auto host = makeSignal();
        host->start(kCode, "host", "Alex");
        host->setLocalInfo(QHostAddress("127.0.0.1"), 40001, QHostAddress(), 0);
        // At least one record of the host must have reached the service, otherwise the guest would
        // have nothing to miss.
        QTRY_VERIFY_WITH_TIMEOUT(m_fake->putCount() >= 1, kWaitMs);
        host->stop();
        // A record kept by the server reaches a late subscriber; the host's ("Cache: no") does not.
        m_fake->publish(topic(), wire(record("host", "10.0.0.7", 8000)), true);

        auto guest = makeSignal();
        const FoundLog found = watch(guest.get());
        guest->start(kCode, "guest", "Steve");
        QTRY_COMPARE_WITH_TIMEOUT(found->size(), 1, kWaitMs);
        QCOMPARE(found->first().address, QStringLiteral("10.0.0.7"));
        // Not kept either, but the guest's stream is open by now, so it is delivered live.
        m_fake->publish(topic(), wire(record("host", "10.0.0.8", 8001)), false);
        QTRY_COMPARE_WITH_TIMEOUT(found->size(), 2, kWaitMs);
        QCOMPARE(found->at(1).address, QStringLiteral("10.0.0.8"));
    }

    void failedPublicationIsReported()
    {
        auto host = makeSignal();
        QSignalSpy status(host.get(), &Signal::status);
        host->start(kCode, "host", "Alex");
        m_fake->failPuts(1);
        host->setLocalInfo(QHostAddress("127.0.0.1"), 40001, QHostAddress(), 0);
        // The first status is the join message from start(), the second the failed PUT.
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 2, kWaitMs);
        const QString text = status.last().at(0).toString();
        qInfo("%s", qPrintable(text));
        QVERIFY(text.startsWith(QStringLiteral("信令服务暂时不可用：")));
        QTRY_VERIFY_WITH_TIMEOUT(m_fake->putCount() >= 2, kWaitMs); // the schedule goes on
    }

private:
    // Gives the caller a Signal that is set up but not started. It needs m_fake, so it works only
    // between init() and cleanup(). Server and delays are set before the caller's start() opens
    // the stream.
    std::unique_ptr<Signal> makeSignal()
    {
        auto signal = std::make_unique<Signal>();
        signal->setServer(m_fake->baseUrl());
        signal->setPublishInterval(kInterval);
        signal->setReconnectDelays(kFirstDelay, kMaxDelay);
        return signal;
    }

    // Expected text for the record in wireTextIsPinned under the key for kCode, written as two
    // literals that the compiler joins. It belongs to exactly that record and code, so changing
    // either requires a new text.
    static constexpr const char* kPinnedWire =
        "v1:xdCtBOwHtIBpmoEE3NqLGwB1lsh8IU8y6wN9tVtJBGmo6gplgO-"
        "G8FVro2Qw8e74PhKl6BwD5FjLiguB9D5oVFzCJo66zWbCKEXNBhAR2ICBcYAGMi-SoLPIqPSSi1oobqJU6Q";
    std::unique_ptr<TestHttpServer> m_server;
    // Declared after m_server, so it is also destroyed before it if the test object goes away with
    // both still set.
    std::unique_ptr<FakePubSub> m_fake;
};

QTEST_GUILESS_MAIN(SignalTest)
#include "tst_signal.moc"
