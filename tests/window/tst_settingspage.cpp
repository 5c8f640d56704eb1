#include "app/Config.h"
#include "mods/FreeTranslators.h"
#include "mods/LlmProvider.h"
#include "kit/ToggleSwitch.h"
#include "kit/VokComboBox.h"
#include "kit/VokSlider.h"
#include "window/SettingsPage.h"
#include "window/SettingsRules.h"
#include "versions/IntegrityDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

QJsonObject storedSettings()
{
    QFile file(configPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// What a row test does to its control.
enum class Act { Type, Toggle, Slide, Pick, Click };

} // namespace

Q_DECLARE_METATYPE(Act)

class SettingsPageTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_gameDir;

    std::unique_ptr<SettingsPage> makePage()
    {
        auto page = std::make_unique<SettingsPage>(nullptr);
        page->setSaveDelay(20);
        return page;
    }

private slots:
    void init()
    {
        Config::instance() = Config();
        Config::instance().gameDir = m_gameDir.path();
        QVERIFY(Config::instance().save());
    }

    void rowWritesItsSetting_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<Act>("act");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");

        const QString games = m_gameDir.path() + "/games";
        QTest::newRow("game dir absolute") << "gameDir" << Act::Type << QVariant(games) << "gameDir" << QVariant(games);
        QTest::newRow("game dir cleared")
            << "gameDir" << Act::Type << QVariant("") << "gameDir" << QVariant(defaultGameDir());
        QTest::newRow("download dir") << "downloadDir" << Act::Type << QVariant(" /srv/dl ") << "downloadDir"
                                      << QVariant("/srv/dl");
        QTest::newRow("player name") << "playerName" << Act::Type << QVariant(" Alex ") << "playerName"
                                     << QVariant("Alex");
        QTest::newRow("blank player name")
            << "playerName" << Act::Type << QVariant("  ") << "playerName" << QVariant("Steve");
        QTest::newRow("client id") << "msClientId" << Act::Type << QVariant("abc") << "msClientId" << QVariant("abc");
        QTest::newRow("jvm args") << "extraJvmArgs" << Act::Type << QVariant(" -Xss4M ") << "extraJvmArgs"
                                  << QVariant("-Xss4M");
        QTest::newRow("game args") << "extraGameArgs" << Act::Type << QVariant("--demo") << "extraGameArgs"
                                   << QVariant("--demo");
        QTest::newRow("width") << "windowWidth" << Act::Type << QVariant("1600") << "windowWidth" << QVariant(1600);
        QTest::newRow("width not a number")
            << "windowWidth" << Act::Type << QVariant("wide") << "windowWidth" << QVariant(0);
        QTest::newRow("height") << "windowHeight" << Act::Type << QVariant("900") << "windowHeight" << QVariant(900);
        QTest::newRow("signal server") << "signalServer" << Act::Type << QVariant("https://sig.example")
                                       << "signalServer" << QVariant("https://sig.example");
        QTest::newRow("signal server blank")
            << "signalServer" << Act::Type << QVariant("") << "signalServer" << QVariant("https://ntfy.sh");
        QTest::newRow("mirror") << "toggleMirror" << Act::Toggle << QVariant() << "useBmclapi" << QVariant(false);
        QTest::newRow("close on launch") << "toggleCloseOnLaunch" << Act::Toggle << QVariant() << "closeOnLaunch"
                                         << QVariant(true);
        QTest::newRow("fullscreen") << "toggleFullscreen" << Act::Toggle << QVariant() << "fullscreen"
                                    << QVariant(true);
        QTest::newRow("simple") << "toggleSimple" << Act::Toggle << QVariant() << "simplifiedUi" << QVariant(false);
        QTest::newRow("animations") << "toggleAnim" << Act::Toggle << QVariant() << "animations" << QVariant(false);
        QTest::newRow("nav blur") << "toggleNavBlur" << Act::Toggle << QVariant() << "navBlur" << QVariant(false);
        QTest::newRow("shadows") << "toggleShadows" << Act::Toggle << QVariant() << "shadows" << QVariant(false);
        QTest::newRow("splash") << "toggleSplash" << Act::Toggle << QVariant() << "splashAnim" << QVariant(false);
        QTest::newRow("news") << "toggleNews" << Act::Toggle << QVariant() << "showNews" << QVariant(false);
        QTest::newRow("debug") << "toggleDebug" << Act::Toggle << QVariant() << "debugMode" << QVariant(true);
        QTest::newRow("threads") << "threads" << Act::Slide << QVariant(64) << "threads" << QVariant(64);
        QTest::newRow("memory") << "memory" << Act::Slide << QVariant(6144) << "maxMemory" << QVariant(6144);
        QTest::newRow("dim") << "bgDim" << Act::Slide << QVariant(30) << "backgroundDim" << QVariant(30);
        QTest::newRow("nav left") << "navPosition" << Act::Pick << QVariant(1) << "tabPosition" << QVariant("left");
        QTest::newRow("accent") << "accent2F72C4" << Act::Click << QVariant() << "accentColor" << QVariant("#2F72C4");
    }

    void rowWritesItsSetting()
    {
        QFETCH(QString, objectName);
        QFETCH(Act, act);
        QFETCH(QVariant, input);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);

        auto page = makePage();
        QSignalSpy changed(page.get(), &SettingsPage::settingsChanged);
        QWidget* control = page->findChild<QWidget*>(objectName);
        QVERIFY2(control, qPrintable(objectName));
        switch (act) {
        case Act::Type:
            qobject_cast<QLineEdit*>(control)->setText(input.toString());
            break;
        case Act::Toggle:
            qobject_cast<ToggleSwitch*>(control)->toggle();
            break;
        case Act::Slide:
            qobject_cast<VokSlider*>(control)->setValue(input.toInt());
            break;
        case Act::Pick:
            qobject_cast<VokComboBox*>(control)->setCurrentIndex(input.toInt());
            break;
        case Act::Click:
            qobject_cast<QPushButton*>(control)->click();
            break;
        }
        QTRY_COMPARE(storedSettings().value(key).toVariant(), stored);
        QVERIFY(changed.count() > 0 || changed.wait());
    }

    void aClientIdThatIsNoGuidIsKeptWithANote_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("note");
        QTest::newRow("guid") << "0123abcd-4567-89ef-abcd-0123456789ab" << false;
        QTest::newRow("not a guid") << "my-app" << true;
        QTest::newRow("empty") << "" << false;
    }

    void aClientIdThatIsNoGuidIsKeptWithANote()
    {
        QFETCH(QString, typed);
        QFETCH(bool, note);
        auto page = makePage();
        qobject_cast<QLineEdit*>(page->findChild<QWidget*>("msClientId"))->setText(typed);
        QTRY_COMPARE(storedSettings().value("msClientId").toString(), typed);
        bool shown = false;
        for (QLabel* label : page->findChildren<QLabel*>())
            shown = shown || label->text().contains("微软客户端 ID 格式不对");
        QCOMPARE(shown, note);
    }

    void loadingWritesNothing()
    {
        Config::instance().maxMemory = 2048;
        Config::instance().extraJvmArgs = QStringLiteral("-Dx=1");
        Config::instance().tabPosition = QStringLiteral("left");
        QVERIFY(Config::instance().save());
        int saves = 0;
        auto page = makePage();
        page->setSaver([&saves](QString*) {
            ++saves;
            return true;
        });
        QSignalSpy changed(page.get(), &SettingsPage::settingsChanged);
        page->loadValues();
        // A save that a load had started would come through the debounce; a later edit's save must be the first.
        page->findChild<QLineEdit*>(QStringLiteral("extraGameArgs"))->setText(QStringLiteral("--x"));
        QVERIFY(changed.wait());
        QCOMPARE(saves, 1);
        QCOMPARE(page->findChild<VokComboBox*>(QStringLiteral("navPosition"))->currentIndex(), 1);
        QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("extraJvmArgs"))->text(), QStringLiteral("-Dx=1"));
    }

    void burstOfEditsSavesOnce()
    {
        int saves = 0;
        auto page = makePage();
        page->setSaveDelay(80);
        page->setSaver([&saves](QString* error) {
            ++saves;
            return Config::instance().save(configPath(), error);
        });
        QSignalSpy changed(page.get(), &SettingsPage::settingsChanged);
        auto* field = page->findChild<QLineEdit*>(QStringLiteral("extraJvmArgs"));
        for (const char* text : {"-", "-X", "-Xs", "-Xss", "-Xss8M"})
            field->setText(QLatin1String(text));
        QVERIFY(changed.wait());
        QCOMPARE(saves, 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(storedSettings().value("extraJvmArgs").toString(), QStringLiteral("-Xss8M"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("settingsStatus"))->text(), QStringLiteral("已自动保存"));
    }

    void minMemoryFollowsMaximum_data()
    {
        QTest::addColumn<int>("maxMemory");
        QTest::addColumn<int>("minMemory");
        QTest::newRow("2048") << 2048 << 512;
        QTest::newRow("1536") << 1536 << 384;
        QTest::newRow("1024") << 1024 << 256;
        QTest::newRow("16384") << 16384 << 512;
    }

    void minMemoryFollowsMaximum()
    {
        QFETCH(int, maxMemory);
        QFETCH(int, minMemory);
        QCOMPARE(settingsrules::minMemoryFor(maxMemory), minMemory);
        auto page = makePage();
        QSignalSpy changed(page.get(), &SettingsPage::settingsChanged);
        page->findChild<VokSlider*>(QStringLiteral("memory"))->setValue(maxMemory);
        QVERIFY(changed.wait());
        QCOMPARE(storedSettings().value("maxMemory").toInt(), maxMemory);
        QCOMPARE(storedSettings().value("minMemory").toInt(), minMemory);
    }

    void outOfRangeMemoryStaysUntilMoved()
    {
        Config::instance().maxMemory = 32768;
        QVERIFY(Config::instance().save());
        auto page = makePage();
        auto* slider = page->findChild<VokSlider*>(QStringLiteral("memory"));
        QCOMPARE(slider->value(), 16384);
        QSignalSpy changed(page.get(), &SettingsPage::settingsChanged);
        page->findChild<QLineEdit*>(QStringLiteral("extraJvmArgs"))->setText(QStringLiteral("-Da=b"));
        QVERIFY(changed.wait());
        QCOMPARE(storedSettings().value("maxMemory").toInt(), 32768);
        slider->setValue(8192);
        QVERIFY(changed.wait());
        QCOMPARE(storedSettings().value("maxMemory").toInt(), 8192);
    }

    void rendererIsKept()
    {
        Config::instance().renderer = QStringLiteral("vulkan");
        QVERIFY(Config::instance().save());
        auto page = makePage();
        QSignalSpy changed(page.get(), &SettingsPage::settingsChanged);
        page->findChild<QLineEdit*>(QStringLiteral("extraGameArgs"))->setText(QStringLiteral("--demo"));
        QVERIFY(changed.wait());
        QCOMPARE(storedSettings().value("extraGameArgs").toString(), QStringLiteral("--demo"));
        QCOMPARE(storedSettings().value("renderer").toString(), QStringLiteral("vulkan"));
    }

    void translationSettingsAreKept()
    {
        Config::instance().aiBackend = 3;
        Config::instance().aiModel = QStringLiteral("own-model");
        Config::instance().aiTranslate = true;
        QVERIFY(Config::instance().save());
        auto page = makePage();
        QVERIFY(page->findChild<ToggleSwitch*>(QStringLiteral("toggleAiTrans"))->isEnabled());
        QCOMPARE(page->findChild<VokComboBox*>(QStringLiteral("aiBackend"))->currentIndex(), 3);
        QSignalSpy changed(page.get(), &SettingsPage::settingsChanged);
        page->findChild<ToggleSwitch*>(QStringLiteral("toggleSimple"))->toggle();
        QVERIFY(changed.wait());
        QTRY_COMPARE(changed.count(), 2); // the switch at once, then the debounced save
        QCOMPARE(storedSettings().value("aiBackend").toInt(), 3);
        QCOMPARE(storedSettings().value("aiModel").toString(), QStringLiteral("own-model"));
        QCOMPARE(storedSettings().value("aiTranslate").toBool(), true);
    }

    void providerChoiceFollowsTheTable_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expectedEndpoint");
        QTest::addColumn<QString>("expectedModel");
        QTest::newRow("stock OpenAI to DeepSeek") << 1 << llmProvider(1).endpoint << "gpt-4o-mini" << 3
                                                  << llmProvider(3).endpoint << "deepseek-chat";
        QTest::newRow("own entries stay") << 1 << "https://relay.example/v1" << "my-model" << 3
                                          << "https://relay.example/v1" << "my-model";
        QTest::newRow("empty fields take the stock values") << 0 << "" << "" << 5 << llmProvider(5).endpoint
                                                            << "glm-4-flash";
        QTest::newRow("stock Kimi to Qwen") << 4 << llmProvider(4).endpoint << "moonshot-v1-8k" << 6
                                            << llmProvider(6).endpoint << "qwen-plus";
    }

    void providerChoiceFollowsTheTable()
    {
        QFETCH(int, from);
        QFETCH(QString, endpoint);
        QFETCH(QString, model);
        QFETCH(int, to);
        QFETCH(QString, expectedEndpoint);
        QFETCH(QString, expectedModel);
        Config::instance().aiBackend = from;
        Config::instance().aiEndpoint = endpoint;
        Config::instance().aiModel = model;
        QVERIFY(Config::instance().save());
        auto page = makePage();
        auto* backend = page->findChild<VokComboBox*>(QStringLiteral("aiBackend"));
        QCOMPARE(backend->count(), 7);

        backend->setCurrentIndex(to);

        const LlmProvider& chosen = llmProvider(to);
        QCOMPARE(backend->currentData().toString(), chosen.endpoint);
        QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("aiEndpoint"))->text(), expectedEndpoint);
        QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("aiModel"))->text(), expectedModel);
        QCOMPARE(storedSettings().value("aiBackend").toInt(), to);
        QCOMPARE(storedSettings().value("aiEndpoint").toString(), expectedEndpoint);
        const QString hint = QStringLiteral("需要 %1 的 API Key，可到 %2 申请").arg(chosen.name, chosen.keyPage);
        bool hintShown = false;
        for (const QLabel* label : page->findChildren<QLabel*>())
            hintShown = hintShown || (label->toolTip() == hint);
        QVERIFY2(hintShown, qPrintable(hint));
        for (const char* name : {"aiEndpoint", "aiModel", "aiKey"})
            QVERIFY(page->findChild<QLineEdit*>(QLatin1String(name))->isVisibleTo(page.get()));
        QVERIFY(!page->findChild<VokComboBox*>(QStringLiteral("freeEngine"))->isVisibleTo(page.get()));
    }

    void freeBackendOffersTheEngines()
    {
        Config::instance().aiBackend = 2;
        QVERIFY(Config::instance().save());
        auto page = makePage();
        auto* backend = page->findChild<VokComboBox*>(QStringLiteral("aiBackend"));
        QStringList names;
        for (int i = 0; i < backend->count(); ++i)
            names << backend->itemText(i);
        QCOMPARE(names, QStringList({"自带免费翻译（无需 Key）", "OpenAI", "Gemini", "DeepSeek", "Kimi", "GLM", "Qwen"}));
        auto* engines = page->findChild<VokComboBox*>(QStringLiteral("freeEngine"));
        QStringList engineNames;
        for (int i = 0; i < engines->count(); ++i)
            engineNames << engines->itemText(i);
        QCOMPARE(engineNames, freeEngineNames());

        backend->setCurrentIndex(0);
        QVERIFY(engines->isVisibleTo(page.get()));
        for (const char* name : {"aiEndpoint", "aiModel", "aiKey"})
            QVERIFY(!page->findChild<QLineEdit*>(QLatin1String(name))->isVisibleTo(page.get()));
        bool hintShown = false;
        for (const QLabel* label : page->findChildren<QLabel*>())
            hintShown = hintShown ||
                        label->toolTip() == QStringLiteral("无需 API Key：联网即用，下方「免费引擎」可切换谷歌 / 必应");
        QVERIFY(hintShown);

        engines->setCurrentIndex(2);
        QCOMPARE(storedSettings().value("freeEngine").toInt(), 2);
        QCOMPARE(storedSettings().value("aiBackend").toInt(), 0);
    }

    void microsoftAccountKeepsItsName()
    {
        Account ms;
        ms.name = QStringLiteral("Notch");
        ms.offline = false;
        Config::instance().accounts = {ms};
        Config::instance().currentAccountIndex = 0;
        QVERIFY(Config::instance().save());
        auto page = makePage();
        QSignalSpy changed(page.get(), &SettingsPage::settingsChanged);
        page->findChild<QLineEdit*>(QStringLiteral("playerName"))->setText(QStringLiteral("Someone"));
        QVERIFY(changed.wait());
        QCOMPARE(Config::instance().currentAccount().name, QStringLiteral("Notch"));
        QCOMPARE(storedSettings().value("playerName").toString(), QStringLiteral("Notch"));
    }

    void halfTypedGameDirIsNotCreated()
    {
        const QString typed = m_gameDir.path() + "/half/typed";
        auto page = makePage();
        QSignalSpy changed(page.get(), &SettingsPage::settingsChanged);
        auto* field = page->findChild<QLineEdit*>(QStringLiteral("gameDir"));
        field->setText(typed);
        QVERIFY(changed.wait());
        QCOMPARE(storedSettings().value("gameDir").toString(), typed);
        QVERIFY(!QFileInfo::exists(typed));
        emit field->editingFinished();
        QVERIFY(QFileInfo(typed).isDir());
    }

    void failedSaveShowsTheReason()
    {
        auto page = makePage();
        // config.json turned into a folder: the real writer cannot replace it.
        QVERIFY(QFile::remove(configPath()));
        QVERIFY(QDir().mkpath(configPath()));
        QSignalSpy changed(page.get(), &SettingsPage::settingsChanged);
        page->findChild<QLineEdit*>(QStringLiteral("extraJvmArgs"))->setText(QStringLiteral("-Dq=1"));
        QVERIFY(changed.wait());
        const QString status = page->findChild<QLabel*>(QStringLiteral("settingsStatus"))->text();
        QVERIFY2(status.startsWith(QStringLiteral("保存失败：")) && status.size() > 5, qPrintable(status));
        QCOMPARE(Config::instance().extraJvmArgs, QStringLiteral("-Dq=1"));
        QVERIFY(QDir().rmdir(configPath()));
    }

    void splashSavesWithoutAnnouncing()
    {
        auto page = makePage();
        page->setSaveDelay(60000); // only the switch's own write may happen here
        QSignalSpy changed(page.get(), &SettingsPage::settingsChanged);
        page->findChild<ToggleSwitch*>(QStringLiteral("toggleSplash"))->toggle();
        QCOMPARE(storedSettings().value("splashAnim").toBool(), false);
        QCOMPARE(changed.count(), 0);
        page->findChild<ToggleSwitch*>(QStringLiteral("toggleNews"))->toggle();
        QCOMPARE(storedSettings().value("showNews").toBool(), false);
        QCOMPARE(changed.count(), 1);
    }

    void debugSwitchShowsDeveloperRow()
    {
        auto page = makePage();
        page->show();
        auto* row = page->findChild<QWidget*>(QStringLiteral("debugButtons"));
        QVERIFY(row->isHidden());
        page->findChild<ToggleSwitch*>(QStringLiteral("toggleDebug"))->toggle();
        QVERIFY(!row->isHidden());
        // The toolkit buttons wait for the main window; opening the data folder works on its own.
        QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("debugShot"))->isEnabled());
        QVERIFY(page->findChild<QPushButton*>(QStringLiteral("openDataDir"))->isEnabled());
        page->setDeveloperToolEnabled(QStringLiteral("debugShot"), true);
        QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("debugTour"))->isEnabled());
        QSignalSpy shot(page.get(), &SettingsPage::debugShot);
        page->findChild<QPushButton*>(QStringLiteral("debugShot"))->click();
        QCOMPARE(shot.count(), 1);
    }

    void integrityCheckOpensOnTheLastVersion()
    {
        for (const char* id : {"1.19.2", "1.20.4"}) {
            const QString folder = m_gameDir.filePath(QStringLiteral("versions/%1").arg(id));
            QVERIFY(QDir().mkpath(folder));
            QFile json(folder + QStringLiteral("/%1.json").arg(id));
            QVERIFY(json.open(QIODevice::WriteOnly));
            json.write(QStringLiteral(R"({"id":"%1","type":"release"})").arg(id).toUtf8());
        }
        Config::instance().lastVersion = QStringLiteral("1.20.4");
        auto page = makePage();

        QString shownVersion;
        bool sawDialog = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<IntegrityDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            sawDialog = true;
            shownVersion = dialog->findChild<VokComboBox*>()->currentText();
            dialog->reject();
        });
        poll.start();
        page->findChild<QPushButton*>(QStringLiteral("settingsIntegrity"))->click();
        QVERIFY(sawDialog);
        QCOMPARE(shownVersion, QStringLiteral("1.20.4"));
    }

    void unknownTabPositionLoadsAsTop()
    {
        Config::instance().tabPosition = QStringLiteral("bottom");
        auto page = makePage();
        QCOMPARE(page->findChild<VokComboBox*>(QStringLiteral("navPosition"))->currentIndex(), 0);
    }
};

QTEST_MAIN(SettingsPageTest)
#include "tst_settingspage.moc"
