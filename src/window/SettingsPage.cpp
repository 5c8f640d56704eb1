#include "window/SettingsPage.h"

#include "accounts/MsErrors.h"
#include "app/Config.h"
#include "app/Endpoints.h"
#include "app/FileCheck.h"
#include "kit/Card.h"
#include "kit/ChromeSwitches.h"
#include "kit/ElidedLabel.h"
#include "kit/LineIcon.h"
#include "kit/SmoothBar.h"
#include "kit/Theme.h"
#include "kit/ToggleSwitch.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "kit/VokSlider.h"
#include "mods/FreeTranslators.h"
#include "mods/LlmProvider.h"
#include "versions/IntegrityDialog.h"
#include "versions/JavaManager.h"
#include "window/SettingsRows.h"
#include "window/SettingsRules.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace settingsrows;

namespace {

const QString failureColour = QStringLiteral("#C5372C");

const char* const accentSwatches[] = {"#4C9A24", "#2F72C4", "#C4871A", "#8A4FD8", "#B84A42", "#4C9A9A"};

// The developer buttons that need the main window's toolkit: object name, text.
const char* const developerTools[][2] = {
    {"debugShot", "截屏"}, {"debugShotAll", "全页截图"}, {"debugRecord", "录 30 秒"}, {"debugTour", "自检巡演"}};

const QString notInThisBuild = QStringLiteral("此版本尚未包含");

ToggleSwitch* makeSwitch(const char* objectName = nullptr)
{
    auto* toggle = new ToggleSwitch(nullptr);
    if (objectName)
        toggle->setObjectName(QLatin1String(objectName));
    return toggle;
}

// A slider with its value label beside it, as one control of a row.
QWidget* sliderWithValue(VokSlider* slider, int sliderWidth, QLabel* value, int valueWidth)
{
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    slider->setFixedWidth(sliderWidth);
    value->setFixedWidth(valueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(slider);
    line->addWidget(value);
    return box;
}

QWidget* lineOf(std::initializer_list<QWidget*> widgets, int spacing, bool stretch = false)
{
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    for (QWidget* w : widgets)
        line->addWidget(w);
    if (stretch)
        line->addStretch(1);
    return box;
}

VokButton* makeBrowseButton()
{
    auto* button = new VokButton(QStringLiteral("浏览"), VokButton::Ghost, nullptr);
    button->setMinimumSize(52, 32);
    button->setMaximumWidth(62);
    return button;
}

void followTextAsToolTip(QLineEdit* field)
{
    QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& text) { field->setToolTip(text); });
}

QString cut(const QString& text, int length)
{
    return text.left(length);
}

// The "text" a diagnostic line shows; a password field's content never leaves the page.
QString textOf(const QWidget* w, int length)
{
    if (auto* field = qobject_cast<const QLineEdit*>(w); field && field->echoMode() != QLineEdit::Normal)
        return QString();
    return cut(w->property("text").toString(), length);
}

void dumpWide(const QWidget* w)
{
    if (w->minimumSizeHint().width() > 520) {
        std::fprintf(stderr, "[wide] %-14s %-14s min=%4d text=%s\n", w->metaObject()->className(),
                     qPrintable(w->objectName()), w->minimumSizeHint().width(), qPrintable(textOf(w, 26)));
        for (const QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            std::fprintf(stderr, "    [c] %-12s min=%4d hint=%4d text=%s\n", child->metaObject()->className(),
                         child->minimumSizeHint().width(), child->sizeHint().width(), qPrintable(textOf(child, 20)));
        }
        return;
    }
    for (const QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        dumpWide(child);
}

} // namespace

SettingsPage::SettingsPage(QWidget* parent)
    : QWidget(parent), m_saver([](QString* error) { return Config::instance().save(configPath(), error); }),
      m_chooseFolder([this](const QString& title, const QString& start) {
          return QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
      }),
      m_startJavaDownload([](int major, const QString& imageType, const QString& source) {
          return JavaManager::instance().download(major, imageType, source);
      })
{
    setObjectName(QStringLiteral("page"));
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(350);
    connect(m_saveTimer, &QTimer::timeout, this, [this] {
        if (!m_loading)
            saveAll();
    });
    m_statusTimer = new QTimer(this);
    m_statusTimer->setSingleShot(true);
    m_statusTimer->setInterval(1400);
    connect(m_statusTimer, &QTimer::timeout, this, [this] { m_statusLabel->clear(); });

    // Nothing the building itself changes is a player's edit; loadValues ends this.
    m_loading = true;
    buildUi();
    loadValues();
    detectJava();

    if (qEnvironmentVariableIsSet("DOSK_SHOW_DEBUG"))
        QTimer::singleShot(600, this, [this] { dumpGeometry(); });
    if (!qEnvironmentVariableIsEmpty("DOSK_SETTINGS_SCROLL"))
        QTimer::singleShot(500, this, [this] { scrollToRequestedWidget(); });
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::setSaveDelay(int ms)
{
    m_saveTimer->setInterval(ms);
}

void SettingsPage::setSaver(Saver saver)
{
    m_saver = std::move(saver);
}

void SettingsPage::setFolderChooser(FolderChooser chooser)
{
    m_chooseFolder = std::move(chooser);
}

void SettingsPage::setJavaDownloadStarter(JavaDownloadStarter starter)
{
    m_startJavaDownload = std::move(starter);
}

void SettingsPage::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 18);
    outer->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("设置"));
    title->setObjectName(QStringLiteral("h1"));
    title->setFont(theme::font(22, QFont::Bold));
    auto* subtitle = new QLabel(QStringLiteral("改哪一项就立刻生效，同时写进 config.json，不用再点保存"));
    subtitle->setObjectName(QStringLiteral("muted"));
    subtitle->setFont(theme::font(12, QFont::Normal));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_statusLabel = makeLabel(QString(), 11, QFont::Normal, theme::accent().name());
    m_statusLabel->setObjectName(QStringLiteral("settingsStatus"));
    header->addWidget(m_statusLabel);
    outer->addLayout(header);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(12);
    column->setSizeConstraint(QLayout::SetNoConstraint);
    for (QWidget* card :
         {buildGameCard(), buildJavaCard(), buildPerformanceCard(), buildLaunchCard(), buildOnlineCard(),
          buildIntegrityCard(), buildLookCard(), buildTranslationCard(), buildDeveloperCard(), buildAboutCard()})
        column->addWidget(card);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    connectAutoSave(content);
    updateAiRows();
}

QWidget* SettingsPage::buildGameCard()
{
    auto* card = new Card(nullptr);
    card->setProperty("settingsCard", QStringLiteral("game"));
    QVBoxLayout* layout = makeCardLayout(card, QStringLiteral("游戏"), QStringLiteral("游戏目录与登录用户名"), true);

    m_gameDirField = makeField(QString(), 120);
    m_gameDirField->setObjectName(QStringLiteral("gameDir"));
    followTextAsToolTip(m_gameDirField);
    // The folder is made once the player leaves the field, never for a half-typed path.
    connect(m_gameDirField, &QLineEdit::editingFinished, this, [this] {
        if (!m_loading && !m_gameDirField->text().trimmed().isEmpty())
            ensureDir(settingsrules::gameDirFromField(m_gameDirField->text()));
    });
    VokButton* gameBrowse = makeBrowseButton();
    connect(gameBrowse, &QPushButton::clicked, this,
            [this] { chooseFolderInto(m_gameDirField, QStringLiteral("选择游戏目录")); });
    layout->addWidget(makeSettingRow(QStringLiteral("游戏目录"),
                                     QStringLiteral("存放 versions / libraries / mods 的位置"),
                                     lineOf({m_gameDirField, gameBrowse}, 8)));

    m_downloadDirField = makeField(QStringLiteral("默认：游戏目录 / downloads"), 120);
    m_downloadDirField->setObjectName(QStringLiteral("downloadDir"));
    followTextAsToolTip(m_downloadDirField);
    VokButton* downloadBrowse = makeBrowseButton();
    connect(downloadBrowse, &QPushButton::clicked, this,
            [this] { chooseFolderInto(m_downloadDirField, QStringLiteral("选择下载目录")); });
    layout->addWidget(makeSettingRow(QStringLiteral("下载目录"), QStringLiteral("安装包 / 模组 / 光影的暂存位置"),
                                     lineOf({m_downloadDirField, downloadBrowse}, 8)));

    m_playerNameField = makeField(QString(), 0);
    m_playerNameField->setObjectName(QStringLiteral("playerName"));
    layout->addWidget(makeAutoRow(QStringLiteral("玩家名"), QStringLiteral("离线账户自己起名字；正版以微软档案为准"),
                                  m_playerNameField));

    // There is no built-in client id: Microsoft sign-in needs the player's own registered application.
    m_clientIdField = makeField(QStringLiteral("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"), 0);
    m_clientIdField->setObjectName(QStringLiteral("msClientId"));
    layout->addWidget(makeAutoRow(QStringLiteral("微软客户端 ID"),
                                  QStringLiteral("微软登录需要你自己注册的应用（客户端）ID"), m_clientIdField));
    return card;
}

QWidget* SettingsPage::buildPerformanceCard()
{
    auto* card = new Card(nullptr);
    card->setProperty("settingsCard", QStringLiteral("performance"));
    QVBoxLayout* layout =
        makeCardLayout(card, QStringLiteral("性能与下载"), QStringLiteral("内存大小与下载并发数"), true);

    m_memorySlider = new VokSlider(nullptr);
    m_memorySlider->setObjectName(QStringLiteral("memory"));
    m_memorySlider->setRange(settingsrules::memoryMin, settingsrules::memoryMax);
    m_memorySlider->setValue(4096);
    m_memoryValue = makeLabel(settingsrules::memoryText(4096), 11, QFont::DemiBold, QStringLiteral("#E8E8E8"));
    connect(m_memorySlider, &VokSlider::valueChanged, this, [this](int v) {
        m_memoryValue->setText(settingsrules::memoryText(v));
        if (!m_loading)
            m_memoryMoved = true;
    });
    layout->addWidget(makeAutoRow(QStringLiteral("最大内存"), QStringLiteral("视模组数量调整，8 GB 内存建议 4-6 GB"),
                                  sliderWithValue(m_memorySlider, 240, m_memoryValue, 70)));

    m_threadsSlider = new VokSlider(nullptr);
    m_threadsSlider->setObjectName(QStringLiteral("threads"));
    m_threadsSlider->setRange(1, 128);
    m_threadsSlider->setValue(32);
    m_threadsValue = makeLabel(settingsrules::threadsText(32), 11, QFont::DemiBold, theme::accent().name());
    connect(m_threadsSlider, &VokSlider::valueChanged, this,
            [this](int v) { m_threadsValue->setText(settingsrules::threadsText(v)); });
    layout->addWidget(makeAutoRow(QStringLiteral("下载并发数"),
                                  QStringLiteral("同时拉取几个文件，下载页会显示实时速度"),
                                  sliderWithValue(m_threadsSlider, 240, m_threadsValue, 70)));

    m_mirrorSwitch = makeSwitch("toggleMirror");
    layout->addWidget(makeAutoRow(QStringLiteral("使用 BMCLAPI 国内镜像"),
                                  QStringLiteral("仅加速资源文件与依赖库；关掉则全部走 Mojang 官方源"),
                                  m_mirrorSwitch));
    m_closeOnLaunchSwitch = makeSwitch("toggleCloseOnLaunch");
    layout->addWidget(makeAutoRow(QStringLiteral("启动后关闭启动器"), QStringLiteral("游戏启动成功后自动退出"),
                                  m_closeOnLaunchSwitch));
    return card;
}

QWidget* SettingsPage::buildLaunchCard()
{
    auto* card = new Card(nullptr);
    card->setProperty("settingsCard", QStringLiteral("launch"));
    QVBoxLayout* layout = makeCardLayout(card, QStringLiteral("启动"), QStringLiteral("窗口尺寸与额外启动参数"), true);

    m_widthField = makeField(QStringLiteral("宽"), 0);
    m_widthField->setObjectName(QStringLiteral("windowWidth"));
    m_widthField->setFixedWidth(90);
    m_heightField = makeField(QStringLiteral("高"), 0);
    m_heightField->setObjectName(QStringLiteral("windowHeight"));
    m_heightField->setFixedWidth(90);
    m_fullscreenSwitch = makeSwitch("toggleFullscreen");
    auto* sizeBox = new QWidget;
    auto* sizeLine = new QHBoxLayout(sizeBox);
    sizeLine->setContentsMargins(0, 0, 0, 0);
    sizeLine->setSpacing(6);
    sizeLine->addWidget(m_widthField);
    sizeLine->addWidget(makeLabel(QStringLiteral("×"), 11, QFont::Normal, QStringLiteral("#B9B9B9")));
    sizeLine->addWidget(m_heightField);
    sizeLine->addSpacing(12);
    sizeLine->addWidget(m_fullscreenSwitch);
    sizeLine->addWidget(makeLabel(QStringLiteral("全屏"), 11, QFont::Normal, QStringLiteral("#B9B9B9")));
    sizeLine->addStretch(1);
    layout->addWidget(
        makeAutoRow(QStringLiteral("游戏窗口"), QStringLiteral("启动时使用的分辨率，0 表示沿用游戏内设置"), sizeBox));

    m_jvmArgsField = makeField(QStringLiteral("例如 -XX:+UseZGC -Dfile.encoding=UTF-8"), 120);
    m_jvmArgsField->setObjectName(QStringLiteral("extraJvmArgs"));
    layout->addWidget(
        makeAutoRow(QStringLiteral("附加 JVM 参数"), QStringLiteral("追加在自动生成的参数之后"), m_jvmArgsField));
    m_gameArgsField = makeField(QStringLiteral("例如 --server 127.0.0.1 --port 25565"), 120);
    m_gameArgsField->setObjectName(QStringLiteral("extraGameArgs"));
    layout->addWidget(makeAutoRow(QStringLiteral("附加游戏参数"), QStringLiteral("自动连接服务器等"), m_gameArgsField));
    return card;
}

QWidget* SettingsPage::buildOnlineCard()
{
    auto* card = new Card(nullptr);
    card->setProperty("settingsCard", QStringLiteral("online"));
    QVBoxLayout* layout =
        makeCardLayout(card, QStringLiteral("联机"), QStringLiteral("建房时交换双方地址用的服务器"), true);
    m_signalServerField = makeField(Endpoints::base(QStringLiteral("signalServer")), 120);
    m_signalServerField->setObjectName(QStringLiteral("signalServer"));
    layout->addWidget(makeAutoRow(QStringLiteral("信令服务器"),
                                  QStringLiteral("交换双方地址用；填任意兼容 ntfy 的服务，也可自建"),
                                  m_signalServerField));
    QLabel* note = makeLabel(QStringLiteral("房间采用点对点直连，不经过中转服务器，只有地址协商走信令。"
                                            "同一局域网的双方会自动改用内网地址。"),
                             11, QFont::Normal, QStringLiteral("#8A8A8A"));
    note->setWordWrap(true);
    layout->addWidget(note);
    return card;
}

QWidget* SettingsPage::buildIntegrityCard()
{
    auto* card = new Card(nullptr);
    card->setProperty("settingsCard", QStringLiteral("integrity"));
    QVBoxLayout* layout = makeCardLayout(card, QStringLiteral("资源完整性"),
                                         QStringLiteral("手动核对游戏文件、模组、光影与资源包"), true);
    auto* check = new VokButton(QStringLiteral("立即检测"), VokButton::Secondary, nullptr);
    check->setObjectName(QStringLiteral("settingsIntegrity"));
    check->setFixedSize(110, 32);
    check->setIcon(makeIcon(LineIcon::Check, QColor("#16202E"), 15));
    connect(check, &QPushButton::clicked, this, &SettingsPage::openIntegrityCheck);
    layout->addWidget(makeAutoRow(QStringLiteral("资源检测"),
                                  QStringLiteral("列出缺失 / 损坏文件；游戏文件可一键补全，进度进下载管理"), check));
    return card;
}

QWidget* SettingsPage::buildLookCard()
{
    auto* card = new Card(nullptr);
    card->setProperty("settingsCard", QStringLiteral("look"));
    QVBoxLayout* layout = makeCardLayout(card, QStringLiteral("界面"), QStringLiteral("动画效果与精简模式"), true);

    m_simpleSwitch = makeSwitch("toggleSimple");
    layout->addWidget(
        makeAutoRow(QStringLiteral("简洁首页"), QStringLiteral("隐藏统计卡与日志，只保留账号和启动"), m_simpleSwitch));
    m_animationSwitch = makeSwitch("toggleAnim");
    layout->addWidget(makeAutoRow(QStringLiteral("界面动效"),
                                  QStringLiteral("页面切换与卡片过渡动画（窗口动画由系统提供）"), m_animationSwitch));
    m_navBlurSwitch = makeSwitch("toggleNavBlur");
    layout->addWidget(makeAutoRow(QStringLiteral("页签栏模糊"),
                                  QStringLiteral("页签栏半透明并柔化后面的背景，关掉恢复实色"), m_navBlurSwitch));
    m_shadowSwitch = makeSwitch("toggleShadows");
    layout->addWidget(makeAutoRow(QStringLiteral("界面阴影"), QStringLiteral("页签栏与卡片的外投影，关掉更省一点渲染"),
                                  m_shadowSwitch));
    m_splashSwitch = makeSwitch("toggleSplash");
    layout->addWidget(
        makeAutoRow(QStringLiteral("启动动画"), QStringLiteral("打开启动器时播放品牌页与进度条"), m_splashSwitch));
    m_newsSwitch = makeSwitch("toggleNews");
    layout->addWidget(
        makeAutoRow(QStringLiteral("首页新闻"), QStringLiteral("首页展示 Minecraft 官网的最新文章"), m_newsSwitch));

    auto simpleOrAnim = [this] {
        if (!m_loading)
            applyNow();
    };
    connect(m_simpleSwitch, &ToggleSwitch::toggled, this, simpleOrAnim);
    connect(m_animationSwitch, &ToggleSwitch::toggled, this, simpleOrAnim);
    connect(m_navBlurSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        Config::instance().navBlur = on;
        setNavBlurEnabled(on);
        persistAndAnnounce();
    });
    connect(m_shadowSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        Config::instance().shadows = on;
        setShadowsEnabled(on);
        persistAndAnnounce();
    });
    connect(m_newsSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        Config::instance().showNews = on;
        persistAndAnnounce();
    });
    connect(m_splashSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        Config::instance().splashAnim = on;
        persist();
    });

    m_backgroundLabel = makeLabel(QString(), 10, QFont::Normal, QStringLiteral("#8A8A8A"));
    m_backgroundLabel->setObjectName(QStringLiteral("backgroundName"));
    m_backgroundLabel->setFixedWidth(186);
    m_backgroundLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* choose = new VokButton(QStringLiteral("选择图片"), VokButton::Secondary, nullptr);
    choose->setFixedSize(88, 30);
    connect(choose, &QPushButton::clicked, this, &SettingsPage::chooseBackground);
    auto* clear = new VokButton(QStringLiteral("清除"), VokButton::Ghost, nullptr);
    clear->setObjectName(QStringLiteral("clearBackground"));
    clear->setFixedSize(58, 30);
    connect(clear, &QPushButton::clicked, this, [this] {
        Config::instance().backgroundImage.clear();
        persist();
        refreshBackgroundLabel();
        emit settingsChanged();
    });
    layout->addWidget(makeAutoRow(QStringLiteral("背景图片"),
                                  QStringLiteral("png / jpg / bmp 均可；图片移动或删除后自动回退默认"),
                                  lineOf({m_backgroundLabel, choose, clear}, 8)));

    m_dimSlider = new VokSlider(nullptr);
    m_dimSlider->setObjectName(QStringLiteral("bgDim"));
    m_dimSlider->setRange(0, 100);
    m_dimSlider->setValue(55);
    m_dimValue = makeLabel(QStringLiteral("55%"), 11, QFont::DemiBold, QStringLiteral("#E8E8E8"));
    m_dimTimer = new QTimer(this);
    m_dimTimer->setSingleShot(true);
    m_dimTimer->setInterval(220);
    connect(m_dimTimer, &QTimer::timeout, this, [this] { persistAndAnnounce(); });
    connect(m_dimSlider, &VokSlider::valueChanged, this, [this](int v) {
        m_dimValue->setText(QStringLiteral("%1%").arg(v));
        if (m_loading)
            return;
        Config::instance().backgroundDim = v;
        m_dimTimer->start();
    });
    layout->addWidget(makeAutoRow(QStringLiteral("背景遮罩"),
                                  QStringLiteral("自定义图片上叠一层底色，越高越接近原主题"),
                                  sliderWithValue(m_dimSlider, 200, m_dimValue, 46)));

    m_navPositionBox = new VokComboBox(nullptr);
    m_navPositionBox->setObjectName(QStringLiteral("navPosition"));
    m_navPositionBox->setFixedSize(200, 32);
    m_navPositionBox->addItem(QStringLiteral("顶部（标题栏）"), QStringLiteral("top"));
    m_navPositionBox->addItem(QStringLiteral("左侧（导航栏）"), QStringLiteral("left"));
    connect(m_navPositionBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        if (m_loading)
            return;
        Config::instance().tabPosition = m_navPositionBox->currentData().toString();
        persistAndAnnounce();
    });
    layout->addWidget(makeAutoRow(QStringLiteral("导航位置"), QStringLiteral("页签放在顶部标题栏，或左侧独立导航栏"),
                                  m_navPositionBox));

    auto* swatches = new QWidget;
    auto* swatchLine = new QHBoxLayout(swatches);
    swatchLine->setContentsMargins(0, 0, 0, 0);
    swatchLine->setSpacing(8);
    for (const char* colour : accentSwatches) {
        const QString name = QLatin1String(colour);
        auto* swatch = new QPushButton;
        swatch->setObjectName(QStringLiteral("accent") + name.mid(1));
        swatch->setFixedSize(26, 26);
        swatch->setCursor(Qt::PointingHandCursor);
        swatch->setToolTip(name);
        swatch->setStyleSheet(
            QStringLiteral(
                "QPushButton{background:%1;border:2px solid #C9D5E8;}QPushButton:hover{border-color:#97A3B8;}")
                .arg(name));
        connect(swatch, &QPushButton::clicked, this, [this, name] { chooseAccent(name); });
        swatchLine->addWidget(swatch);
    }
    swatchLine->addStretch(1);
    layout->addWidget(
        makeAutoRow(QStringLiteral("强调色"), QStringLiteral("主按钮、滑杆、选中态使用的颜色"), swatches));
    return card;
}

QWidget* SettingsPage::buildTranslationCard()
{
    auto* card = new Card(nullptr);
    card->setObjectName(QStringLiteral("aiCard"));
    card->setProperty("settingsCard", QStringLiteral("translation"));
    card->setStyleSheet(QStringLiteral("QFrame#aiCard{background:%1;border:1px solid %2;border-radius:12px;}")
                            .arg("#FFFFFF", "#DCE5F4"));
    QVBoxLayout* layout =
        makeCardLayout(card, QStringLiteral("翻译服务"), QStringLiteral("模组汉化与新闻翻译共用的后端"), false);

    m_aiTranslateSwitch = makeSwitch("toggleAiTrans");
    layout->addWidget(makeAutoRow(QStringLiteral("模组智能汉化"),
                                  QStringLiteral("关闭时只用内置 Minecraft 术语表逐词替换"), m_aiTranslateSwitch));
    connect(m_aiTranslateSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        Config::instance().aiTranslate = on;
        persistAndAnnounce();
    });

    m_backendBox = new VokComboBox(nullptr);
    m_backendBox->setObjectName(QStringLiteral("aiBackend"));
    makeComboRow(layout, QStringLiteral("翻译后端"), QStringLiteral("决定走免费引擎还是哪家大模型"), m_backendBox,
                 &m_backendHint);
    for (int i = 0; i < llmProviderCount(); ++i)
        m_backendBox->addItem(llmProvider(i).name, llmProvider(i).endpoint);
    connect(m_backendBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        updateAiRows();
        if (m_loading)
            return;
        if (index >= 1)
            followProvider(llmProvider(index));
        applyNow();
    });

    m_freeEngineBox = new VokComboBox(nullptr);
    m_freeEngineBox->setObjectName(QStringLiteral("freeEngine"));
    m_freeEngineRow = makeComboRow(layout, QStringLiteral("免费引擎"),
                                   QStringLiteral("优先用哪个；连不上会自动换另一个"), m_freeEngineBox, nullptr);
    m_freeEngineBox->addItems(freeEngineNames());
    connect(m_freeEngineBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (m_loading)
            return;
        Config::instance().freeEngine = index;
        persistAndAnnounce();
    });

    m_endpointField = makeField(Endpoints::url(QStringLiteral("openai"), QStringLiteral("/v1/chat/completions")), 0);
    m_endpointField->setObjectName(QStringLiteral("aiEndpoint"));
    m_endpointRow = makeComboRow(layout, QStringLiteral("接口地址"),
                                 QStringLiteral("OpenAI 兼容的完整地址，一般不用改"), m_endpointField, nullptr);
    m_modelField = makeField(QStringLiteral("gpt-4o-mini"), 0);
    m_modelField->setObjectName(QStringLiteral("aiModel"));
    m_modelRow = makeComboRow(layout, QStringLiteral("模型"), QStringLiteral("可留空，用该后端的默认模型"),
                              m_modelField, nullptr);
    m_keyField = makeField(QStringLiteral("sk-…"), 0);
    m_keyField->setObjectName(QStringLiteral("aiKey"));
    m_keyField->setEchoMode(QLineEdit::Password);
    m_keyRow = makeComboRow(layout, QStringLiteral("API Key"), QStringLiteral("只存在本机 config.json，不会上传"),
                            m_keyField, nullptr);

    return card;
}

QWidget* SettingsPage::buildDeveloperCard()
{
    auto* card = new Card(nullptr);
    card->setProperty("settingsCard", QStringLiteral("developer"));
    QVBoxLayout* layout = makeCardLayout(card, QStringLiteral("开发者"),
                                         QStringLiteral("调试开关，关闭后命令行截图与演示参数不可用"), false);
    m_debugSwitch = makeSwitch("toggleDebug");
    layout->addWidget(makeAutoRow(QStringLiteral("调试模式"),
                                  QStringLiteral("显示截图、自检入口，并解锁调试命令行参数"), m_debugSwitch));
    connect(m_debugSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        m_debugButtons->setVisible(on);
        if (!m_loading)
            applyNow();
    });

    m_debugButtons = new QWidget;
    m_debugButtons->setObjectName(QStringLiteral("debugButtons"));
    auto* line = new QHBoxLayout(m_debugButtons);
    line->setContentsMargins(0, 6, 0, 0);
    line->setSpacing(8);
    line->setSizeConstraint(QLayout::SetMinimumSize);
    void (SettingsPage::*const signalOf[])() = {&SettingsPage::debugShot, &SettingsPage::debugShotAll,
                                                &SettingsPage::debugRecord, &SettingsPage::debugTour};
    for (int i = 0; i < 4; ++i) {
        auto* button = new VokButton(QString::fromUtf8(developerTools[i][1]), VokButton::Secondary, nullptr);
        button->setObjectName(QLatin1String(developerTools[i][0]));
        button->setFixedHeight(32);
        connect(button, &QPushButton::clicked, this, signalOf[i]);
        m_developerToolButtons.append(button);
        line->addWidget(button);
    }
    for (VokButton* button : qAsConst(m_developerToolButtons))
        setDeveloperToolEnabled(button->objectName(), false);
    auto* openData = new VokButton(QStringLiteral("打开数据目录"), VokButton::Ghost, nullptr);
    openData->setObjectName(QStringLiteral("openDataDir"));
    openData->setFixedHeight(32);
    connect(openData, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl::fromLocalFile(Config::instance().gameDir)); });
    line->addWidget(openData);
    line->addStretch(1);
    m_debugButtons->setVisible(false);
    layout->addWidget(m_debugButtons);
    return card;
}

void SettingsPage::setDeveloperToolEnabled(const QString& name, bool enabled)
{
    for (VokButton* button : qAsConst(m_developerToolButtons)) {
        if (button->objectName() != name)
            continue;
        button->setEnabled(enabled);
        button->setToolTip(enabled ? QString() : notInThisBuild);
    }
}

QWidget* SettingsPage::buildAboutCard()
{
    auto* card = new Card(nullptr);
    card->setProperty("settingsCard", QStringLiteral("about"));
    QVBoxLayout* layout =
        makeCardLayout(card, QStringLiteral("关于 Varn Launcher"),
                       QStringLiteral("版本 1.0.0  ·  基于 Qt %1").arg(QLatin1String(qVersion())), false);
    QLabel* summary = makeLabel(QStringLiteral("一个轻量的 Minecraft Java 版启动器：安装原版与 Fabric，"
                                               "在 Modrinth 搜索模组并自动补齐依赖，多线程下载，"
                                               "支持离线登录，并自动拼装 JVM 启动参数。"),
                                11, QFont::Normal, QStringLiteral("#9A9A9A"));
    summary->setWordWrap(true);
    layout->addWidget(summary);
    auto* links = new QLabel(
        QStringLiteral(
            "<a style=\"color:%3;\" href=\"%1\">开发者主页</a>　·　<a style=\"color:%3;\" href=\"%2\">项目主页</a>")
            .arg(Endpoints::base(QStringLiteral("developerHome")).toHtmlEscaped(),
                 Endpoints::base(QStringLiteral("projectHome")).toHtmlEscaped(), theme::accent().name()));
    links->setObjectName(QStringLiteral("aboutLinks"));
    links->setTextFormat(Qt::RichText);
    links->setTextInteractionFlags(Qt::TextBrowserInteraction);
    links->setOpenExternalLinks(true);
    links->setFont(theme::font(11, QFont::Normal));
    layout->addWidget(links);
    return card;
}

void SettingsPage::connectAutoSave(QWidget* content)
{
    auto restart = [this] {
        if (!m_loading)
            m_saveTimer->start();
    };
    for (QLineEdit* field : content->findChildren<QLineEdit*>())
        connect(field, &QLineEdit::textChanged, this, restart);
    for (ToggleSwitch* toggle : content->findChildren<ToggleSwitch*>())
        connect(toggle, &ToggleSwitch::toggled, this, restart);
    for (VokSlider* slider : content->findChildren<VokSlider*>())
        connect(slider, &VokSlider::valueChanged, this, restart);
    for (QComboBox* box : content->findChildren<QComboBox*>())
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, restart);
}

void SettingsPage::loadValues()
{
    m_loading = true;
    const Config& c = Config::instance();
    auto fill = [](QLineEdit* field, const QString& text, bool showStart) {
        field->setText(text);
        if (showStart)
            field->setCursorPosition(0);
    };
    fill(m_gameDirField, c.gameDir, true);
    fill(m_downloadDirField, c.downloadDir, true);
    fill(m_javaPathField, c.javaPath, true);
    fill(m_playerNameField, c.playerName, false);
    fill(m_clientIdField, c.msClientId, false);
    fill(m_jvmArgsField, c.extraJvmArgs, false);
    fill(m_signalServerField, c.signalServer, false);
    fill(m_gameArgsField, c.extraGameArgs, false);
    fill(m_endpointField, c.aiEndpoint, false);
    fill(m_modelField, c.aiModel, false);
    fill(m_keyField, c.aiKey, false);
    fill(m_widthField, QString::number(c.windowWidth), false);
    fill(m_heightField, QString::number(c.windowHeight), false);

    m_debugSwitch->setChecked(c.debugMode);
    m_debugButtons->setVisible(c.debugMode);

    m_memorySlider->setValue(std::clamp(c.maxMemory, settingsrules::memoryMin, settingsrules::memoryMax));
    m_memoryValue->setText(settingsrules::memoryText(m_memorySlider->value()));
    m_memoryMoved = false;
    m_threadsSlider->setValue(std::clamp(c.threads, 1, 128));
    m_threadsValue->setText(settingsrules::threadsText(m_threadsSlider->value()));
    m_dimSlider->setValue(std::clamp(c.backgroundDim, 0, 100));
    m_dimValue->setText(QStringLiteral("%1%").arg(m_dimSlider->value()));

    m_mirrorSwitch->setChecked(c.useBmclapi);
    m_closeOnLaunchSwitch->setChecked(c.closeOnLaunch);
    m_fullscreenSwitch->setChecked(c.fullscreen);
    m_simpleSwitch->setChecked(c.simplifiedUi);
    m_animationSwitch->setChecked(c.animations);
    m_navBlurSwitch->setChecked(c.navBlur);
    m_shadowSwitch->setChecked(c.shadows);
    m_splashSwitch->setChecked(c.splashAnim);
    m_newsSwitch->setChecked(c.showNews);
    m_aiTranslateSwitch->setChecked(c.aiTranslate);

    for (QComboBox* box : {static_cast<QComboBox*>(m_backendBox), static_cast<QComboBox*>(m_freeEngineBox),
                           static_cast<QComboBox*>(m_navPositionBox)})
        box->blockSignals(true);
    if (m_backendBox->count() > 0)
        m_backendBox->setCurrentIndex(std::clamp(c.aiBackend, 0, m_backendBox->count() - 1));
    if (m_freeEngineBox->count() > 0)
        m_freeEngineBox->setCurrentIndex(std::clamp(c.freeEngine, 0, m_freeEngineBox->count() - 1));
    m_navPositionBox->setCurrentIndex(std::max(0, m_navPositionBox->findData(c.tabPosition)));
    for (QComboBox* box : {static_cast<QComboBox*>(m_backendBox), static_cast<QComboBox*>(m_freeEngineBox),
                           static_cast<QComboBox*>(m_navPositionBox)})
        box->blockSignals(false);

    updateAiRows();
    refreshBackgroundLabel();
    m_loading = false;
}

void SettingsPage::saveAll()
{
    Config& c = Config::instance();
    c.gameDir = settingsrules::gameDirFromField(m_gameDirField->text());
    c.downloadDir = m_downloadDirField->text().trimmed();
    c.javaPath = m_javaPathField->text().trimmed();
    Account& account = c.currentAccount();
    if (account.offline) {
        const QString name = m_playerNameField->text().trimmed();
        account.name = name.isEmpty() ? QStringLiteral("Steve") : name;
        c.playerName = account.name;
    }
    c.msClientId = m_clientIdField->text().trimmed();
    c.navBlur = m_navBlurSwitch->isChecked();
    c.backgroundDim = m_dimSlider->value();
    if (m_memoryMoved) {
        c.maxMemory = m_memorySlider->value();
        c.minMemory = settingsrules::minMemoryFor(c.maxMemory);
    }
    c.threads = m_threadsSlider->value();
    c.useBmclapi = m_mirrorSwitch->isChecked();
    c.closeOnLaunch = m_closeOnLaunchSwitch->isChecked();
    writeLaunchAndLookFields(c);
    if (persist()) {
        // A client id that is no GUID is kept as typed; the note says why sign-in will refuse it.
        const bool badClientId = !c.msClientId.isEmpty() && !ms::clientIdProblem(c.msClientId).isEmpty();
        showStatus(badClientId ? QStringLiteral("已自动保存。") + ms::clientIdProblem(c.msClientId)
                               : QStringLiteral("已自动保存"),
                   false);
    }
    emit settingsChanged();
}

// The fields both writers share: game window, extra arguments, signalling, the look switches and
// the translation rows.
void SettingsPage::writeLaunchAndLookFields(Config& c) const
{
    c.windowWidth = settingsrules::windowDimension(m_widthField->text());
    c.windowHeight = settingsrules::windowDimension(m_heightField->text());
    c.fullscreen = m_fullscreenSwitch->isChecked();
    c.extraJvmArgs = m_jvmArgsField->text().trimmed();
    c.extraGameArgs = m_gameArgsField->text().trimmed();
    c.signalServer = settingsrules::signalServerFromField(m_signalServerField->text());
    c.simplifiedUi = m_simpleSwitch->isChecked();
    c.animations = m_animationSwitch->isChecked();
    c.shadows = m_shadowSwitch->isChecked();
    c.splashAnim = m_splashSwitch->isChecked();
    c.showNews = m_newsSwitch->isChecked();
    c.aiTranslate = m_aiTranslateSwitch->isChecked();
    c.aiBackend = m_backendBox->currentIndex();
    c.freeEngine = m_freeEngineBox->currentIndex();
    c.aiEndpoint = m_endpointField->text().trimmed();
    c.aiModel = m_modelField->text().trimmed();
    c.aiKey = m_keyField->text().trimmed();
}

void SettingsPage::applyNow()
{
    if (m_loading)
        return;
    Config& c = Config::instance();
    writeLaunchAndLookFields(c);
    c.downloadDir = m_downloadDirField->text().trimmed();
    c.debugMode = m_debugSwitch->isChecked();
    persist();
    emit settingsChanged();
}

bool SettingsPage::persist()
{
    QString error;
    if (m_saver(&error))
        return true;
    showStatus(QStringLiteral("保存失败：") + (error.isEmpty() ? QStringLiteral("无法写入 config.json") : error), true);
    return false;
}

void SettingsPage::persistAndAnnounce()
{
    persist();
    emit settingsChanged();
}

void SettingsPage::showStatus(const QString& text, bool failure)
{
    m_statusLabel->setStyleSheet(QStringLiteral("color:%1;").arg(failure ? failureColour : theme::accent().name()));
    m_statusLabel->setText(text);
    m_statusLabel->setToolTip(failure ? text : QString());
    // A failure stays until the next successful save replaces it.
    if (failure)
        m_statusTimer->stop();
    else
        m_statusTimer->start();
}

void SettingsPage::updateAiRows()
{
    const int i = m_backendBox->currentIndex();
    m_freeEngineRow->setVisible(i == 0);
    for (QWidget* row : {m_endpointRow, m_modelRow, m_keyRow})
        row->setVisible(i != 0);
    if (i < 1) {
        m_backendHint->setFullText(QStringLiteral("无需 API Key：联网即用，下方「免费引擎」可切换谷歌 / 必应"));
        return;
    }
    const LlmProvider& provider = llmProvider(i);
    m_backendHint->setFullText(QStringLiteral("需要 %1 的 API Key，可到 %2 申请").arg(provider.name, provider.keyPage));
}

// A provider's stock endpoint and model follow the new choice; the player's own entries stay.
void SettingsPage::followProvider(const LlmProvider& chosen)
{
    QStringList endpoints;
    QStringList models;
    for (int i = 1; i < llmProviderCount(); ++i) {
        endpoints << llmProvider(i).endpoint;
        models << llmProvider(i).defaultModel;
    }
    m_endpointField->setText(settingsrules::followStockValue(m_endpointField->text(), endpoints, chosen.endpoint));
    m_modelField->setText(settingsrules::followStockValue(m_modelField->text(), models, chosen.defaultModel));
    // Show where the address leads: its host, not its path.
    m_endpointField->setCursorPosition(0);
}

void SettingsPage::refreshBackgroundLabel()
{
    const QString path = Config::instance().backgroundImage;
    if (path.isEmpty()) {
        m_backgroundLabel->setText(QStringLiteral("默认背景"));
        m_backgroundLabel->setToolTip(QString());
        return;
    }
    m_backgroundLabel->setText(QFileInfo(path).fileName());
    m_backgroundLabel->setToolTip(path);
}

void SettingsPage::chooseFolderInto(QLineEdit* field, const QString& title)
{
    const QString chosen = m_chooseFolder(title, field->text());
    if (chosen.isEmpty())
        return;
    field->setText(QDir::toNativeSeparators(chosen));
    field->setCursorPosition(0);
    if (field == m_gameDirField)
        ensureDir(settingsrules::gameDirFromField(chosen));
}

void SettingsPage::chooseBackground()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("选择启动器背景图片"), Config::instance().backgroundImage,
                                     QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.webp)"));
    if (file.isEmpty())
        return;
    Config::instance().backgroundImage = file;
    persist();
    refreshBackgroundLabel();
    emit settingsChanged();
}

void SettingsPage::chooseAccent(const QString& colour)
{
    Config::instance().accentColor = colour;
    theme::setAccent(QColor(colour));
    persist();
    emit settingsChanged();
}

void SettingsPage::openIntegrityCheck()
{
    IntegrityDialog dialog(this, Config::instance().lastVersion);
    dialog.exec();
}

void SettingsPage::scrollToRequestedWidget()
{
    const QString name = qEnvironmentVariable("DOSK_SETTINGS_SCROLL");
    auto* target = findChild<QWidget*>(name);
    if (!target)
        return;
    for (QWidget* up = target->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(target, 0, 40);
            return;
        }
    }
}

void SettingsPage::dumpGeometry() const
{
    dumpWide(this);
    for (const QWidget* row : findChildren<QWidget*>(QStringLiteral("settingRow"))) {
        std::fprintf(stderr, "[rowgeo] w=%4d x=%4d parentW=%4d\n", row->width(), row->x(),
                     row->parentWidget() ? row->parentWidget()->width() : 0);
    }
    std::fprintf(stderr, "[geo] gameDir x=%d w=%d parentW=%d\n", m_gameDirField->x(), m_gameDirField->width(),
                 m_gameDirField->parentWidget() ? m_gameDirField->parentWidget()->width() : 0);
    for (const Card* card : findChildren<Card*>()) {
        std::fprintf(stderr, "[card] min=%d hint=%d\n", card->minimumSizeHint().width(), card->sizeHint().width());
        for (const QWidget* kid : card->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            std::fprintf(stderr, "   [kid] %-14s min=%4d text=%s\n", kid->metaObject()->className(),
                         kid->minimumSizeHint().width(), qPrintable(textOf(kid, 24)));
        }
    }
}
