#include "gamedata/NbtReader.h"

#include <QTest>

namespace {

// A value tree as short text, with its types: L for qlonglong, D for double,
// '' for strings, [] lists, {} maps and ? for an invalid variant.
QString describe(const QVariant& value)
{
    switch (int(value.type())) {
    case QVariant::Invalid:
        return "?";
    case QVariant::LongLong:
        return "L" + QString::number(value.toLongLong());
    case QVariant::Double:
        return "D" + QString::number(value.toDouble());
    case QVariant::String:
        return "'" + value.toString() + "'";
    case QVariant::List: {
        QStringList items;
        for (const QVariant& item : value.toList())
            items << describe(item);
        return "[" + items.join(", ") + "]";
    }
    case QVariant::Map: {
        QStringList items;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            items << it.key() + ": " + describe(it.value());
        return "{" + items.join(", ") + "}";
    }
    default:
        return QString("unexpected ") + value.typeName();
    }
}

// Hex digits with spaces for readability; '...' texts as their UTF-8 bytes.
QByteArray bytesOf(const char* text)
{
    QByteArray out;
    const QByteArray source(text);
    for (int i = 0; i < source.size(); ++i) {
        if (source[i] == '\'') {
            const int close = source.indexOf('\'', i + 1);
            out += source.mid(i + 1, close - i - 1);
            i = close;
        } else if (source[i] != ' ') {
            out += QByteArray::fromHex(source.mid(i, 2));
            ++i;
        }
    }
    return out;
}

QVariant readTag(const QByteArray& bytes, quint8 type, NbtCursor* after = nullptr)
{
    NbtCursor cursor;
    cursor.pos = reinterpret_cast<const uchar*>(bytes.constData());
    cursor.end = cursor.pos + bytes.size();
    const QVariant value = readNbtTag(cursor, type);
    if (after)
        *after = cursor;
    return value;
}

} // namespace

class NbtTest : public QObject
{
    Q_OBJECT

private slots:
    void documents_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("tree");
        QTest::newRow("empty") << QByteArray() << "?";
        QTest::newRow("gzip") << bytesOf("1f 8b 08 00 00 00 00 00") << "?";
        QTest::newRow("not a compound") << bytesOf("09 0000 03 00000000") << "?";
        QTest::newRow("root name skipped") << bytesOf("0a 0003 'abc' 00") << "{}";
        QTest::newRow("a lone 0A") << bytesOf("0a") << "{}";
        QTest::newRow("byte -1") << bytesOf("0a 0000 01 0001 'b' ff 00") << "{b: L-1}";
        QTest::newRow("short -32768") << bytesOf("0a 0000 02 0001 's' 8000 00") << "{s: L-32768}";
        QTest::newRow("int -1") << bytesOf("0a 0000 03 0001 'i' ffffffff 00") << "{i: L-1}";
        QTest::newRow("long") << bytesOf("0a 0000 04 0001 'l' 00000001 00000002 00") << "{l: L4294967298}";
        QTest::newRow("float 1") << bytesOf("0a 0000 05 0001 'f' 3f800000 00") << "{f: D1}";
        QTest::newRow("double -2.5") << bytesOf("0a 0000 06 0001 'd' c004000000000000 00") << "{d: D-2.5}";
        QTest::newRow("byte array") << bytesOf("0a 0000 07 0001 'a' 00000002 01 ff 00") << "{a: [L1, L-1]}";
        QTest::newRow("int array") << bytesOf("0a 0000 0b 0001 'a' 00000002 00000007 fffffffe 00") << "{a: [L7, L-2]}";
        QTest::newRow("long array") << bytesOf("0a 0000 0c 0001 'a' 00000001 ffffffffffffffff 00") << "{a: [L-1]}";
        QTest::newRow("utf-8 string") << bytesOf("0a 0000 08 0001 's' 0002 c3a9 00") << "{s: 'é'}";
        QTest::newRow("later duplicate wins")
            << bytesOf("0a 0000 03 0001 'a' 00000001 03 0001 'a' 00000002 00") << "{a: L2}";
        QTest::newRow("unclosed compound")
            << bytesOf("0a 0000 03 0001 'a' 00000005 08 0001 'b' 0001 'x'") << "{a: L5, b: 'x'}";
        QTest::newRow("nested") << bytesOf("0a 0000 0a 0001 'c' 09 0001 'l' 0a 00000002 01 0001 'x' 05 00 00 00 00")
                                << "{c: {l: [{x: L5}, {}]}}";
        QTest::newRow("list of type 0") << bytesOf("0a 0000 09 0001 'l' 00 00000003 00") << "{l: [?, ?, ?]}";
        QTest::newRow("list count -1") << bytesOf("0a 0000 09 0001 'l' 03 ffffffff 00") << "{l: []}";
        QTest::newRow("array count -1") << bytesOf("0a 0000 0b 0001 'a' ffffffff 00") << "{a: []}";
        QTest::newRow("tag type 13") << bytesOf("0a 0000 0d 0001 'x' 00") << "{x: ?}";
        QTest::newRow("int cut short") << bytesOf("0a 0000 03 0001 'a' 0000") << "{a: L0}";
        QTest::newRow("array cut short") << bytesOf("0a 0000 0b 0001 'a' 00000003 00000007 0000")
                                         << "{a: [L7, L0, L0]}";
        // The name runs past the end: the cursor moves there and the payload reads as its default.
        QTest::newRow("name past the end") << bytesOf("0a 0000 03 0009 'ab'") << "{: L0}";
        QTest::newRow("string past the end")
            << bytesOf("0a 0000 08 0001 's' 0010 'ab' 03 0001 'i' 00000001 00") << "{s: ''}";
    }

    void documents()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, tree);
        QCOMPARE(describe(readNbt(bytes)), tree);
    }

    // Once a string's length runs past the end, every later read gives its default.
    void exhaustedReadsGiveDefaults()
    {
        const QByteArray bytes = bytesOf("0010 'ab' 00000001");
        NbtCursor cursor;
        QCOMPARE(describe(readTag(bytes, 8, &cursor)), QString("''"));
        QCOMPARE(cursor.pos, cursor.end);
        const QList<QPair<quint8, QString>> defaults = {{1, "L0"},  {3, "L0"},  {4, "L0"},  {5, "D0"},
                                                        {6, "D0"},  {7, "[]"},  {8, "''"},  {9, "[]"},
                                                        {10, "{}"}, {11, "[]"}, {12, "[]"}, {0, "?"}};
        for (const auto& expected : defaults)
            QCOMPARE(describe(readNbtTag(cursor, expected.first)), expected.second);
    }

    void countsTheInputCannotHold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::newRow("list of bytes") << bytesOf("01 7fffffff 01 02 03") << 9 << "[L1, L2, L3]";
        QTest::newRow("list of compounds") << bytesOf("0a 7fffffff 00 00 00") << 9 << "[{}, {}, {}]";
        QTest::newRow("list of ints") << bytesOf("03 7fffffff 01 02 03") << 9 << "[L0, L0, L0]";
        QTest::newRow("byte array") << bytesOf("7fffffff 01 02 03") << 7 << "[L1, L2, L3]";
        QTest::newRow("long array") << bytesOf("7fffffff 01 02 03") << 12 << "[L0, L0, L0]";
    }

    void countsTheInputCannotHold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, type);
        QFETCH(QString, value);
        QCOMPARE(describe(readTag(bytes, quint8(type))), value);
    }

    void payloadlessListsAreCapped_data()
    {
        QTest::addColumn<int>("elementType");
        QTest::newRow("end") << 0;
        QTest::newRow("13") << 13;
        QTest::newRow("255") << 255;
    }

    void payloadlessListsAreCapped()
    {
        QFETCH(int, elementType);
        QByteArray bytes = bytesOf("7fffffff");
        bytes.prepend(char(elementType));
        const QVariantList list = readTag(bytes, 9).toList();
        QCOMPARE(list.size(), 1024);
        QVERIFY(!list.first().isValid());
    }

    // 600 lists each holding the next: from level 512 on the value is invalid.
    void deepNestingStops()
    {
        QByteArray bytes;
        for (int i = 0; i < 600; ++i)
            bytes += bytesOf("09 00000001");
        bytes += bytesOf("00 00000000");
        NbtCursor cursor;
        QVariant value = readTag(bytes, 9, &cursor);
        int levels = 0;
        while (value.type() == QVariant::List) {
            ++levels;
            const QVariantList list = value.toList();
            QCOMPARE(list.size(), 1);
            value = list.first();
        }
        QCOMPARE(levels, 512);
        QVERIFY(!value.isValid());
        QCOMPARE(cursor.pos, cursor.end);

        // The same inside a document: the tree above the cut stays.
        const QByteArray document = bytesOf("0a 0000 09 0001 'l'") + bytes + bytesOf("03 0001 'i' 00000001 00");
        const QVariantMap root = readNbt(document).toMap();
        QCOMPARE(root.keys(), QStringList{"l"});
    }
};

QTEST_APPLESS_MAIN(NbtTest)

#include "tst_nbt.moc"
