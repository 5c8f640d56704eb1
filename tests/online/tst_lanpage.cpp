#include "FakePubSub.h"
#include "OnlineFixtures.h"
#include "TestHttpServer.h"

#include "app/Config.h"
#include "online/LanPage.h"
#include "online/LanScanner.h"
#include "online/LocalAddresses.h"
#include "online/RoomManager.h"
#include "online/Signal.h"
#include "online/StatusDot.h"
#include "online/TerracottaView.h"
#include "online/Tunnel.h"
#include "online/UpnpMapper.h"
#include "kit/VokButton.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

// A room aimed at the test's own servers only: no STUN, the UPnP search at a silent port.
void quieten(RoomManager& room, quint16 silentPort)
{
    room.setMachineLocalPeers(true);
    room.tunnel()->setStunServers({});
    room.mapper()->setSsdpTarget(QHostAddress::LocalHost, silentPort);
    room.signalClient()->setPublishInterval(300);
}

template <typename T> T* childWith(QWidget& page, const std::function<bool(T*)>& match)
{
    for (T* child : page.findChildren<T*>()) {
        if (match(child))
            return child;
    }
    return nullptr;
}

// The Terracotta view has buttons and labels of the same texts ("创建房间", "复制房间码" …).
bool inTerracottaView(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<TerracottaView*>(w))
            return true;
    }
    return false;
}

VokButton* button(QWidget& page, const QString& text)
{
    return childWith<VokButton>(page, [&](VokButton* b) { return b->text() == text && !inTerracottaView(b); });
}

QLabel* label(QWidget& page, const QString& text)
{
    return childWith<QLabel>(page, [&](QLabel* l) { return l->text() == text && !inTerracottaView(l); });
}

// The credit note under the page, shown with the Terracotta view only.
bool showsCredit(QWidget& page)
{
    QLabel* note = childWith<QLabel>(page, [](QLabel* l) { return l->text().contains("AGPL-3.0"); });
    return note && note->isVisibleTo(&page);
}

// The LAN card's world rows.
QList<QFrame*> worldRows(QWidget& page)
{
    QList<QFrame*> rows;
    for (QFrame* frame : page.findChildren<QFrame*>()) {
        if (frame->objectName() == QLatin1String("subcard") && frame->height() == 50 && frame->isVisibleTo(&page))
            rows << frame;
    }
    return rows;
}

} // namespace

class LanPageTest : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    std::unique_ptr<FakePubSub> m_pubsub;
    QUdpSocket m_silent;

    // One page over its own room and scanner.
    struct Rig
    {
        RoomManager room;
        LanScanner scanner;
        std::unique_ptr<LanPage> page;

        explicit Rig(quint16 silentPort)
        {
            quieten(room, silentPort);
            QUdpSocket probe;
            probe.bind(QHostAddress::LocalHost, 0);
            scanner.setPort(probe.localPort());
            probe.close();
            page = std::make_unique<LanPage>(&room, &scanner);
            page->resize(1040, 720);
        }
        QLineEdit* joinField() const { return page->findChild<QLineEdit*>(QStringLiteral("lanJoinCode")); }
        QLineEdit* portField() const { return page->findChild<QLineEdit*>(QStringLiteral("lanPort")); }
        QLabel* joinHint() const
        {
            return childWith<QLabel>(*page, [](QLabel* l) { return l->text().startsWith("双方都不需要公网 IP"); });
        }
        // The connection log, not the Terracotta view's.
        QString log() const
        {
            return childWith<QPlainTextEdit>(*page, [](QPlainTextEdit* e) { return !inTerracottaView(e); })
                ->toPlainText();
        }
        // The lamp has no meta-object of its own: found by its C++ type.
        StatusDot* dot() const
        {
            for (QWidget* child : page->findChildren<QWidget*>()) {
                if (auto* dot = dynamic_cast<StatusDot*>(child); dot && !inTerracottaView(dot))
                    return dot;
            }
            return nullptr;
        }
        bool announce(const QHostAddress& from, const QString& motd, int port)
        {
            return onlinefixture::announceWorld(from, scanner.port(), motd, port);
        }
    };

    std::unique_ptr<Rig> rig() { return std::make_unique<Rig>(m_silent.localPort()); }

private slots:
    void initTestCase()
    {
        m_pubsub = std::make_unique<FakePubSub>(m_server);
        Config::instance().signalServer = m_pubsub->baseUrl();
        m_silent.bind(QHostAddress::LocalHost, 0);
    }

    void joinTypingFormsTheCode()
    {
        auto r = rig();
        QLineEdit* field = r->joinField();
        QVERIFY(field);
        QTest::keyClicks(field, QStringLiteral("28t5cy3w"));
        QCOMPARE(field->text(), QStringLiteral("28T5-CY3W"));
        QCOMPARE(field->cursorPosition(), 9);

        field->clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("28T5CY3WQQ"));
        field->paste();
        QCOMPARE(field->text(), QStringLiteral("28T5-CY3W"));
    }

    void joinHintsAndRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("hint");
        QTest::newRow("short") << "28T5-CY"
                               << "房间码应为 8 位，例如 28T5-CY3W";
        QTest::newRow("wrong check character") << "28T5-CY3X"
                                               << "房间码无效，请检查后重试";
    }
    void joinHintsAndRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(QString, hint);
        auto r = rig();
        r->joinField()->setText(typed);
        QLabel* hintLabel = r->joinHint();
        button(*r->page, QStringLiteral("加入房间"))->click();
        QCOMPARE(hintLabel->text(), hint);
        QVERIFY2(hintLabel->styleSheet().contains(QLatin1String("color:#C9736B;")),
                 qPrintable(hintLabel->styleSheet()));
        QCOMPARE(r->room.role(), 0);
    }

    void createTakesTheWorldThisMachineAnnounces()
    {
        const QList<QHostAddress> own = localnet::ownIPv4Addresses();
        if (own.isEmpty())
            QSKIP("this machine has no non-loopback IPv4 address to announce a world from");
        auto r = rig();
        QVERIFY(r->announce(QHostAddress::LocalHost, QStringLiteral("elsewhere"), 40001));
        QTRY_COMPARE(r->scanner.entries().size(), 1);
        QCOMPARE(r->portField()->text(), QString());
        // Only a world from elsewhere: nothing to host.
        button(*r->page, QStringLiteral("创建房间"))->click();
        QVERIFY(r->log().contains(QStringLiteral("未检测到游戏端口：请先在游戏里「对局域网开放」，或手动填写端口")));
        QCOMPARE(r->room.role(), 0);

        QVERIFY(r->announce(own.first(), QStringLiteral("mine"), 40002));
        QTRY_COMPARE(r->scanner.entries().size(), 2);
        QCOMPARE(r->portField()->text(), QStringLiteral("40002"));
        r->portField()->clear();
        button(*r->page, QStringLiteral("创建房间"))->click();
        QCOMPARE(r->room.role(), 1);
        QCOMPARE(r->room.gamePort(), quint16(40002));
        QVERIFY(r->log().contains(QStringLiteral("已在端口 40002 上创建房间")));
    }

    void portBounds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("hosted");
        QTest::newRow("highest") << "65535" << 65535;
        QTest::newRow("lowest") << "1" << 1;
        QTest::newRow("too high") << "70000" << 0;
        QTest::newRow("zero") << "0" << 0;
    }
    void portBounds()
    {
        QFETCH(QString, typed);
        QFETCH(int, hosted);
        auto r = rig();
        r->page->show();
        QApplication::setActiveWindow(r->page.get());
        r->portField()->setText(typed);
        button(*r->page, QStringLiteral("创建房间"))->setFocus();
        button(*r->page, QStringLiteral("创建房间"))->click();
        QCOMPARE(int(r->room.gamePort()), hosted);
        if (hosted == 0) {
            QCOMPARE(r->room.role(), 0);
            QVERIFY(r->log().contains(QStringLiteral("游戏端口应在 1 到 65535 之间")));
            QTRY_VERIFY(r->portField()->hasFocus());
        }
    }

    void copyRoomCode()
    {
        auto r = rig();
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        VokButton* copy = button(*r->page, QStringLiteral("复制房间码"));
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        QCOMPARE(r->log(), QString());
        QCOMPARE(copy->text(), QStringLiteral("复制房间码"));

        r->portField()->setText(QStringLiteral("25565"));
        button(*r->page, QStringLiteral("创建房间"))->click();
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), r->room.code());
        QCOMPARE(copy->text(), QStringLiteral("已复制"));
        QVERIFY(r->log().endsWith(QStringLiteral("房间码已复制到剪贴板")));
        QTRY_COMPARE_WITH_TIMEOUT(copy->text(), QStringLiteral("复制房间码"), 5000);
    }

    void lampFollowsTheTunnel_data()
    {
        QTest::addColumn<bool>("hosting");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("pulsing");
        QTest::addColumn<QString>("text");
        for (bool hosting : {true, false}) {
            const QByteArray who = hosting ? "host" : "guest";
            const QString waiting = hosting ? QStringLiteral("等待朋友加入…") : QStringLiteral("正在加入房间…");
            QTest::addRow("%s0", who.constData()) << hosting << 0 << "#c9a227" << true << waiting;
            QTest::addRow("%s1", who.constData()) << hosting << 1 << "#4a8fe0" << true << "正在穿透 NAT…";
            QTest::addRow("%s2", who.constData()) << hosting << 2 << "#1d5bd6" << true << "已连接";
            QTest::addRow("%s3", who.constData()) << hosting << 3 << "#b84a42" << false << "连接失败";
            QTest::addRow("%s4", who.constData()) << hosting << 4 << "#c9a227" << true << waiting;
        }
    }
    void lampFollowsTheTunnel()
    {
        QFETCH(bool, hosting);
        QFETCH(int, state);
        QFETCH(QString, colour);
        QFETCH(bool, pulsing);
        QFETCH(QString, text);
        auto r = rig();
        QCOMPARE(r->dot()->colour().name(), QStringLiteral("#6e6e6e"));
        QVERIFY(hosting ? r->room.host(QString(), 25565) : r->room.join(QStringLiteral("28T5CY3W"), QString()));
        r->room.tunnel()->state = state;
        r->page->updateRoomView();
        QCOMPARE(r->dot()->colour().name(), colour);
        QCOMPARE(r->dot()->isPulsing(), pulsing);
        QLabel* stateLabel = label(*r->page, text);
        QVERIFY(stateLabel);
        QVERIFY(stateLabel->styleSheet().startsWith(state == 3 ? QLatin1String("color:#E08C84;")
                                                               : QLatin1String("color:#16202e;")));
        r->room.leave();
        QCOMPARE(r->dot()->colour().name(), QStringLiteral("#6e6e6e"));
        QVERIFY(!r->dot()->isPulsing());
        QVERIFY(label(*r->page, QStringLiteral("未联机")));
    }

    void guestSeesTheAddressAndCanLeave()
    {
        QTcpServer world;
        QVERIFY(world.listen(QHostAddress::LocalHost, 0));
        RoomManager host;
        quieten(host, m_silent.localPort());
        auto r = rig();
        VokButton* join = button(*r->page, QStringLiteral("加入房间"));
        VokButton* leave = button(*r->page, QStringLiteral("离开房间"));
        QVERIFY(join->isVisibleTo(r->page.get()));
        QVERIFY(!leave->isVisibleTo(r->page.get()));

        QVERIFY(host.host(QString(), world.serverPort()));
        QLabel* hint = r->joinHint();
        r->joinField()->setText(host.code());
        join->click();
        QCOMPARE(hint->text(), QStringLiteral("正在连接房间…"));
        QVERIFY(hint->styleSheet().startsWith(QLatin1String("color:#77849b;")));
        QCOMPARE(r->room.role(), 2);
        QVERIFY(!join->isVisibleTo(r->page.get()));
        QVERIFY(leave->isVisibleTo(r->page.get()));
        QVERIFY(!r->joinField()->isEnabled());
        // In a room the field invites no typing: no hint that would read as a code.
        QVERIFY(r->joinField()->placeholderText().isEmpty());
        QVERIFY(!r->portField()->isEnabled());

        QTRY_COMPARE_WITH_TIMEOUT(r->room.tunnel()->state, 2, 15000);
        QLabel* address = label(*r->page, QStringLiteral("127.0.0.1:%1").arg(r->room.tunnel()->forwardPort));
        QVERIFY(address);
        QVERIFY(address->parentWidget()->isVisibleTo(r->page.get()));
        QVERIFY(label(*r->page, QStringLiteral("对端 ") + r->room.tunnel()->peerString()));

        // The figures keep what they showed after the room is left.
        emit r->room.tunnel()->stats(2048, 5 * 1048576, 12);
        for (const char* text : {"2.0 KB", "5.0 MB", "12 ms"})
            QVERIFY2(label(*r->page, QString::fromUtf8(text)), text);
        leave->click();
        QCOMPARE(r->room.role(), 0);
        QVERIFY(r->log().endsWith(QStringLiteral("已退出房间")));
        QVERIFY(join->isVisibleTo(r->page.get()));
        QVERIFY(!leave->isVisibleTo(r->page.get()));
        QVERIFY(!address->parentWidget()->isVisibleTo(r->page.get()));
        for (const char* text : {"2.0 KB", "5.0 MB", "12 ms"})
            QVERIFY2(label(*r->page, QString::fromUtf8(text)), text);
    }

    void lanListRebuildsOnlyForNewEndpoints()
    {
        auto r = rig();
        const QHostAddress local(QHostAddress::LocalHost);
        QVERIFY(label(*r->page, QStringLiteral("暂未发现。让房主在游戏内「对局域网开放」后，这里会自动出现。"))
                    ->isVisibleTo(r->page.get()));
        QVERIFY(r->announce(local, QString(), 40010));
        QTRY_COMPARE(worldRows(*r->page).size(), 1);
        QVERIFY(label(*r->page, QStringLiteral("Minecraft 局域网世界")));
        QVERIFY(label(*r->page, QStringLiteral("127.0.0.1:40010")));
        QVERIFY(!label(*r->page, QStringLiteral("暂未发现。让房主在游戏内「对局域网开放」后，这里会自动出现。"))
                     ->isVisibleTo(r->page.get()));
        QPointer<QFrame> first = worldRows(*r->page).first();

        // A new message alone: the row stays as it was drawn.
        QVERIFY(r->announce(local, QStringLiteral("<b>renamed</b>"), 40010));
        QTRY_COMPARE(r->scanner.entries().first().motd, QStringLiteral("<b>renamed</b>"));
        QCoreApplication::processEvents();
        QVERIFY(first);
        QVERIFY(label(*r->page, QStringLiteral("Minecraft 局域网世界")));

        // A second world: the list is drawn again.
        QVERIFY(r->announce(local, QStringLiteral("<b>second</b>"), 40011));
        QTRY_COMPARE(worldRows(*r->page).size(), 2);
        QTRY_VERIFY(!first);
        QLabel* second = label(*r->page, QStringLiteral("<b>second</b>"));
        QVERIFY(second);
        QCOMPARE(second->textFormat(), Qt::PlainText);
        QVERIFY(label(*r->page, QStringLiteral("<b>renamed</b>")));

        // Copying a row's address.
        QLabel* secondAddress = label(*r->page, QStringLiteral("127.0.0.1:40011"));
        QVERIFY(secondAddress);
        auto* copy = secondAddress->parentWidget()->findChild<VokButton*>();
        QVERIFY(copy);
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("127.0.0.1:40011"));
        QCOMPARE(copy->text(), QStringLiteral("已复制"));

        // Worlds going away.
        qint64 now = QDateTime::currentMSecsSinceEpoch() + 60000;
        r->scanner.setClock([&now] { return now; });
        r->scanner.prune();
        QTRY_COMPARE(worldRows(*r->page).size(), 0);
        QVERIFY(label(*r->page, QStringLiteral("暂未发现。让房主在游戏内「对局域网开放」后，这里会自动出现。"))
                    ->isVisibleTo(r->page.get()));
    }

    void ownAddressesLine()
    {
        auto r = rig();
        QStringList texts;
        for (const QHostAddress& address : localnet::ownIPv4Addresses())
            texts << address.toString();
        const QString expected = texts.isEmpty() ? QStringLiteral("本机地址：未检测到")
                                                 : QStringLiteral("本机地址：") + texts.join(QStringLiteral("　·　"));
        QVERIFY2(label(*r->page, expected), qPrintable(expected));
    }

    void modeFollowsTheBackendSetting_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("mode");
        QTest::newRow("terracotta") << "terracotta" << 1;
        QTest::newRow("other case") << "Terracotta" << 0;
        QTest::newRow("builtin") << "builtin" << 0;
    }

    void modeFollowsTheBackendSetting()
    {
        QFETCH(QString, backend);
        QFETCH(int, mode);
        Config::instance().lanBackend = backend;
        auto r = rig();
        QCOMPARE(r->page->mode(), mode);
        QCOMPARE(r->page->findChild<QStackedWidget*>()->currentIndex(), mode);
        auto* tc = r->page->findChild<VokButton*>(QStringLiteral("lanModeTC"));
        QCOMPARE(tc->kind(), int(mode == 1 ? VokButton::SegOn : VokButton::Seg));
        QCOMPARE(showsCredit(*r->page), mode == 1);
        // Only a click on a mode button writes the setting.
        QCOMPARE(Config::instance().lanBackend, backend);
    }

    void modeButtonsSaveTheChoice()
    {
        Config::instance().lanBackend = QStringLiteral("builtin");
        auto r = rig();
        auto* tc = r->page->findChild<VokButton*>(QStringLiteral("lanModeTC"));
        auto* p2p = r->page->findChild<VokButton*>(QStringLiteral("lanModeP2P"));
        QVERIFY(tc->isEnabled());
        tc->click();
        QCOMPARE(r->page->mode(), 1);
        QCOMPARE(Config::instance().lanBackend, QStringLiteral("terracotta"));
        QVERIFY(r->page->findChild<QPushButton*>(QStringLiteral("tcPower")));
        QVERIFY(showsCredit(*r->page));
        p2p->click();
        QCOMPARE(r->page->mode(), 0);
        QCOMPARE(p2p->kind(), int(VokButton::SegOn));
        QCOMPARE(Config::instance().lanBackend, QStringLiteral("builtin"));
        QVERIFY(!showsCredit(*r->page));
    }

    void resizeRefitsTheStack()
    {
        Config::instance().lanBackend = QStringLiteral("terracotta");
        auto r = rig();
        r->page->show();
        auto* stack = r->page->findChild<QStackedWidget*>();
        const auto fitted = [stack] {
            return qBound(360, stack->currentWidget()->sizeHint().height(), 1200);
        };
        QTRY_COMPARE(stack->minimumHeight(), fitted());
        // A narrow page wraps its texts onto more lines: the stack grows with its view.
        r->page->resize(560, 720);
        QTRY_COMPARE(stack->minimumHeight(), fitted());
        r->page->setMode(0, false);
        QCOMPARE(stack->minimumHeight(), fitted());
    }
};

QTEST_MAIN(LanPageTest)
#include "tst_lanpage.moc"
