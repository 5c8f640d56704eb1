#include "kit/ToolTable.h"

#include <QLabel>
#include <QTest>

#include <memory>

class ToolTableTest : public QObject
{
    Q_OBJECT

private slots:
    void argumentsReachTheFactory()
    {
        toolTable::registerTool(QStringLiteral("echo"), [](QWidget* parent, const QVariantMap& args) {
            return new QLabel(args.value(QStringLiteral("title"), QStringLiteral("default")).toString(), parent);
        });
        QWidget parent;
        auto* given = qobject_cast<QLabel*>(toolTable::createTool(
            QStringLiteral("echo"), &parent, {{QStringLiteral("title"), QStringLiteral("下界要塞")}}));
        QVERIFY(given);
        QCOMPARE(given->text(), QStringLiteral("下界要塞"));
        QCOMPARE(given->parentWidget(), &parent);
        // Without arguments the factory picks its own default.
        std::unique_ptr<QWidget> plain(toolTable::createTool(QStringLiteral("echo"), nullptr));
        QCOMPARE(qobject_cast<QLabel*>(plain.get())->text(), QStringLiteral("default"));
    }

    void plainFactoriesIgnoreArguments()
    {
        int calls = 0;
        toolTable::registerTool(QStringLiteral("plain"), [&calls](QWidget* parent) {
            ++calls;
            return new QLabel(QStringLiteral("plain"), parent);
        });
        std::unique_ptr<QWidget> tool(
            toolTable::createTool(QStringLiteral("plain"), nullptr, {{QStringLiteral("title"), QStringLiteral("x")}}));
        QCOMPARE(calls, 1);
        QCOMPARE(qobject_cast<QLabel*>(tool.get())->text(), QStringLiteral("plain"));
        // Registering again replaces the factory.
        toolTable::registerTool(QStringLiteral("plain"), [](QWidget* parent) { return new QWidget(parent); });
        std::unique_ptr<QWidget> replaced(toolTable::createTool(QStringLiteral("plain"), nullptr));
        QVERIFY(!qobject_cast<QLabel*>(replaced.get()));
        QCOMPARE(calls, 1);
    }

    void unknownNamesGiveNothing()
    {
        QVERIFY(!toolTable::hasTool(QStringLiteral("nothing")));
        QVERIFY(!toolTable::createTool(QStringLiteral("nothing"), nullptr, {{QStringLiteral("a"), 1}}));
    }
};

QTEST_MAIN(ToolTableTest)
#include "tst_tooltable.moc"
