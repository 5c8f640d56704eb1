#include "gamedata/FormatCodes.h"

#include <QTest>

namespace {

QString span(const QString& style, const QString& text)
{
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text);
}

QString white(const QString& text)
{
    return span(QStringLiteral("color:#FFFFFF;"), text);
}

} // namespace

class FormatCodesTest : public QObject
{
    Q_OBJECT

private slots:
    void fragments_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("colour, then bold on top")
            << "§cA§lB" << span("color:#FF5555;", "A") + span("color:#FF5555;font-weight:700;", "B");
        QTest::newRow("colour clears bold") << "§l§cB" << span("color:#FF5555;", "B");
        QTest::newRow("upper-case style code") << "§LX" << span("color:#FFFFFF;font-weight:700;", "X");
        QTest::newRow("upper-case colour code") << "§CX" << span("color:#FF5555;", "X");
        QTest::newRow("every style in order")
            << "§m§n§o§l§9x" + QStringLiteral("§m§n§o§ly")
            << span("color:#5555FF;", "x") +
                   span("color:#5555FF;font-weight:700;font-style:italic;text-decoration:underline;"
                        "text-decoration:line-through;",
                        "y");
        QTest::newRow("reset") << "§c§lA§rB" << span("color:#FF5555;font-weight:700;", "A") + white("B");
        QTest::newRow("unknown pair shown as typed") << "§x1" << white("&#167;x") + white("1");
        QTest::newRow("unknown pair keeps its case and style")
            << "§a§lA§X"
            << span("color:#55FF55;font-weight:700;", "A") + span("color:#55FF55;font-weight:700;", "&#167;X");
        QTest::newRow("two section signs") << "§§" << white("&#167;§");
        QTest::newRow("escaped pair") << "§<" << white("&#167;&lt;");
        QTest::newRow("trailing section sign") << "a§" << white("a") + white("§");
        QTest::newRow("trailing section sign while obfuscated") << "§k§" << white("X");
        QTest::newRow("unknown pair while obfuscated is never replaced") << "§kA§g" << white("X") + white("&#167;g");
        QTest::newRow("escapes") << "<b>&" << white("&lt;") + white("b") + white("&gt;") + white("&amp;");
        QTest::newRow("obfuscated run") << "§kab cd" << white("X") + white("7") + white(" ") + white("#") + white("k");
        // The glyph counter runs over the whole text, across resets and separate runs.
        QTest::newRow("obfuscated runs share the counter")
            << "§kab§r §kcd" << white("X") + white("7") + white(" ") + white("#") + white("k");
        QTest::newRow("colour ends obfuscation") << "§ka§6b" << white("X") + span("color:#FFAA00;", "b");
        QTest::newRow("line feed") << "a\nb" << white("a") + "<br>" + white("b");
        QTest::newRow("line feed while obfuscated") << "§ka\nb" << white("X") + "<br>" + white("7");
        // A digit of another script clears the styles but keeps the colour.
        QTest::newRow("Arabic-Indic digit") << QStringLiteral("§c§l§٣A") << span("color:#FF5555;", "A");
        QTest::newRow("empty") << QString() << span("color:#777", "在上方输入文本，这里会实时预览");
        QTest::newRow("codes only") << "§c§l" << span("color:#777", "在上方输入文本，这里会实时预览");
    }

    void fragments()
    {
        QFETCH(QString, input);
        QFETCH(QString, fragment);
        QCOMPARE(formatCodes::toHtmlFragment(input), fragment);
    }

    void glyphsCycleThroughTheAlphabet()
    {
        const QString fragment = formatCodes::toHtmlFragment(QStringLiteral("§k") + QString(38, QLatin1Char('a')));
        QCOMPARE(fragment.count(QStringLiteral("<span")), 38);
        QVERIFY(fragment.startsWith(white("X") + white("7")));
        // Glyph 36 is the alphabet's last, then it starts again.
        QVERIFY(fragment.endsWith(white("A") + white("X")));
    }

    void pageWrapsTheFragment()
    {
        QCOMPARE(formatCodes::toHtmlPage(QStringLiteral("§6a")),
                 QStringLiteral("<body style=\"background:#141414;color:#F2F2F2;\"><div style=\"line-height:1.6;\">") +
                     span("color:#FFAA00;", "a") + QStringLiteral("</div></body>"));
    }
};

QTEST_GUILESS_MAIN(FormatCodesTest)
#include "tst_formatcodes.moc"
