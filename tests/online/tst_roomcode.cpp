#include "online/RoomCode.h"

#include <QSet>
#include <QTest>

class RoomCodeTest : public QObject
{
    Q_OBJECT

private slots:
    void encodesIdBytes_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("code");
        QTest::newRow("zero") << quint32(0x00000000) << 0x0A << "0000000A";
        QTest::newRow("12345678") << quint32(0x12345678) << 0x7C << "28T5CY3W";
        QTest::newRow("all ones") << quint32(0xFFFFFFFF) << 0x27 << "ZZZZZZS7";
    }
    void encodesIdBytes()
    {
        QFETCH(quint32, id);
        QFETCH(int, check);
        QFETCH(QString, code);
        room::CodeBytes bytes = {uchar(id >> 24), uchar(id >> 16), uchar(id >> 8), uchar(id), 0};
        QCOMPARE(int(room::crc8(bytes, 4)), check);
        bytes[4] = uchar(check);
        QCOMPARE(room::encodeCode(bytes), code);
        QCOMPARE(room::codeId(code), id);
        QVERIFY(room::isValidCode(code));
        qInfo("%08x -> %s (%s)", id, qPrintable(code), qPrintable(room::displayCode(code)));
    }

    void validatesTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("canonical") << "28T5CY3W" << true << "28T5CY3W";
        QTest::newRow("lower case with dash") << "28t5-cy3w" << true << "28T5CY3W";
        QTest::newRow("blanks around and between") << "  28T5  CY3W \t" << true << "28T5CY3W";
        QTest::newRow("punctuation dropped") << "28.T5/CY_3W!" << true << "28T5CY3W";
        QTest::newRow("O for zero") << "OOOO-OOOA" << true << "0000000A";
        QTest::newRow("lower o for zero") << "oooo000a" << true << "0000000A";
        // The id 08421084 is the code 1111110K.
        QTest::newRow("I and L for one") << "IiL1-lI0k" << true << "1111110K";
        QTest::newRow("U is no code character") << "28T5CY3U" << false << "";
        QTest::newRow("seven characters") << "28T5CY3" << false << "";
        QTest::newRow("nine characters") << "28T5CY3WA" << false << "";
        QTest::newRow("wrong check") << "28T5CY3X" << false << "";
        QTest::newRow("full-width digits") << QString::fromUtf8("２８Ｔ５ＣＹ３Ｗ") << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void validatesTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QString, canonical);
        QString out = QStringLiteral("untouched");
        QCOMPARE(room::isValidCode(typed, &out), valid);
        QCOMPARE(out, valid ? canonical : QStringLiteral("untouched"));
    }

    void displayForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("eight") << "28t5cy3w"
                               << "28T5-CY3W";
        QTest::newRow("already shown") << "28T5-CY3W"
                                       << "28T5-CY3W";
        QTest::newRow("seven") << "28t5-cy3"
                               << "28T5CY3";
        QTest::newRow("nine") << "28T5-CY3WA"
                              << "28T5CY3WA";
        QTest::newRow("garbage of eight, unchecked") << "uuuu uuuu"
                                                     << "UUUU-UUUU";
        QTest::newRow("full-width kept") << QString::fromUtf8("１２") << QString::fromUtf8("１２");
    }
    void displayForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(room::displayCode(text), shown);
    }

    void codeIdOfInvalidText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("id");
        QTest::newRow("valid") << "28T5-CY3W" << quint32(0x12345678);
        QTest::newRow("wrong check still decodes") << "28T5CY3X" << quint32(0x12345678);
        QTest::newRow("nine characters read as eight") << "28T5CY3WZ" << quint32(0x12345678);
        QTest::newRow("U does not decode") << "28T5CY3U" << quint32(0);
        QTest::newRow("too short") << "28T5CY3" << quint32(0);
        QTest::newRow("full-width") << QString::fromUtf8("２８Ｔ５ＣＹ３Ｗ") << quint32(0);
    }
    void codeIdOfInvalidText()
    {
        QFETCH(QString, text);
        QFETCH(quint32, id);
        QCOMPARE(room::codeId(text), id);
    }

    void decodeLeavesOutputOnFailure()
    {
        room::CodeBytes bytes = {1, 2, 3, 4, 5};
        QVERIFY(!room::decodeCode(QStringLiteral("28T5CY3U"), bytes));
        QVERIFY(!room::decodeCode(QStringLiteral("28T5"), bytes));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes), 5), QByteArray("\x01\x02\x03\x04\x05"));
    }

    void everySingleCharacterChangeIsCaught()
    {
        const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
        const QString code = QStringLiteral("28T5CY3W");
        int changes = 0;
        for (int position = 0; position < 8; ++position) {
            for (const QChar c : alphabet) {
                if (c == code.at(position))
                    continue;
                QString changed = code;
                changed[position] = c;
                QVERIFY2(!room::isValidCode(changed), qPrintable(changed));
                ++changes;
            }
        }
        QCOMPARE(changes, 8 * 31);
    }

    // Peers derive the same topic and key from the code: these values must never drift.
    void topicAndKeyArePinned()
    {
        QCOMPARE(room::topicFor(QStringLiteral("28t5-cy3w")), QByteArray("dosklauncher-p2p-12345678"));
        QCOMPARE(room::keyFor(QStringLiteral("28T5CY3W")).toHex(), QByteArray("83164f4617bdb17c2cb56c5ee353e52e"));
        QCOMPARE(room::topicFor(QStringLiteral("0000-000A")), QByteArray("dosklauncher-p2p-00000000"));
        QCOMPARE(room::keyFor(QStringLiteral("0000000A")).size(), 16);
    }

    void newCodesAreValidAndVaried()
    {
        QSet<QString> seen;
        for (int i = 0; i < 64; ++i) {
            const QString code = room::newCode();
            QCOMPARE(code.size(), 9);
            QCOMPARE(code.at(4), QLatin1Char('-'));
            QVERIFY2(room::isValidCode(code), qPrintable(code));
            seen.insert(code);
        }
        QVERIFY(seen.size() > 60);
    }
};

QTEST_APPLESS_MAIN(RoomCodeTest)
#include "tst_roomcode.moc"
