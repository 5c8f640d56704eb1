#include "seedmap/ToolsPage.h"

#include "kit/BusyRow.h"
#include "kit/Card.h"
#include "kit/LineIcon.h"
#include "kit/MessageBox.h"
#include "kit/Theme.h"
#include "kit/Toast.h"
#include "kit/ToolTable.h"
#include "kit/VokButton.h"
#include "kit/VokCheck.h"
#include "kit/VokComboBox.h"
#include "seedmap/DataReady.h"
#include "seedmap/MapCanvas.h"
#include "seedmap/MapMarks.h"
#include "seedmap/SeedMapTables.h"
#include "seedmap/SeedText.h"
#include "seedmap/StructureFinderDialog.h"
#include "seedmap/WorldgenData.h"
#include "seedmap/WorldgenDataPanel.h"

#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

const QString kSecondary = QStringLiteral("#47546B");
constexpr int kMaxStructureRows = 200;
constexpr int kCoordinateLimit = 30000000;

QLabel* rowLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(kSecondary));
    return label;
}

QLabel* tinyLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("tiny"));
    label->setWordWrap(true);
    return label;
}

// A title over a subtitle, the top of each side card.
QWidget* cardHeader(const QString& title, const QString& subtitle)
{
    auto* header = new QWidget;
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("h2"));
    layout->addWidget(titleLabel);
    layout->addWidget(tinyLabel(subtitle));
    return header;
}

// A side card: a header, then the caller's content.
Card* sideCard(const QString& title, const QString& subtitle, QVBoxLayout** content)
{
    auto* card = new Card(nullptr);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    layout->addWidget(cardHeader(title, subtitle));
    *content = layout;
    return card;
}

QScrollArea* plainScrollArea(QWidget* content)
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    return area;
}

// One of the card's three main actions: at least as wide as its text (and icon) with padding.
VokButton* actionButton(const QString& text, int kind, int icon, const QColor& iconColour)
{
    auto* button = new VokButton(text, kind, nullptr);
    button->setFixedHeight(32);
    int extra = 30;
    if (icon >= 0) {
        button->setIcon(makeIcon(icon, iconColour, 15));
        button->setIconSize(QSize(15, 15));
        extra += 22;
    }
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(text) + extra);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return button;
}

VokButton* segmentButton(const QString& text, bool checkable)
{
    auto* button = new VokButton(text, VokButton::Seg, nullptr);
    button->setFixedHeight(30);
    button->setCheckable(checkable);
    return button;
}

// Versions and dimensions whose map is our own approximation say so after the status line.
QString approximationSuffix(int mc, int dim)
{
    const QString note = SeedMap::approximationNote(mc, dim);
    return note.isEmpty() ? QString() : QStringLiteral("　·　") + note;
}

// Takes every row out of a list that ends in a stretch, keeping the stretch.
void clearRows(QVBoxLayout* list)
{
    while (list->count() > 1) {
        QLayoutItem* item = list->takeAt(0);
        if (QWidget* row = item->widget()) {
            row->hide(); // gone at once, though deleted only when the event loop comes back
            row->deleteLater();
        }
        delete item;
    }
}

// A small plain button of a mark row; low enough that three rows fit the list's 80 pixels.
QPushButton* markButton(const QString& text, int width, const QString& toolTip)
{
    auto* button = new QPushButton(text);
    button->setFixedSize(width, 22);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{padding:0;border:1px solid %1;border-radius:6px;background:%2;"
                                         "color:%3;font-size:12px;}QPushButton:hover{background:%4;}")
                              .arg(QStringLiteral("#DCE5F4"), QStringLiteral("#FFFFFF"), kSecondary,
                                   QStringLiteral("#EAF0FB")));
    return button;
}

// A transparent column for a scroll area, its rows in a layout that ends in a stretch.
QWidget* rowColumn(const QString& objectName, int spacing, QVBoxLayout** rows)
{
    auto* column = new QWidget;
    column->setObjectName(objectName);
    column->setStyleSheet(QStringLiteral("#%1{background:transparent;}").arg(objectName));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    *rows = layout;
    return column;
}

} // namespace

ToolsPage::ToolsPage(QWidget* parent) : ToolsPage(WorldgenData::instance(), parent)
{
}

ToolsPage::ToolsPage(WorldgenData& data, QWidget* parent)
    : QWidget(parent), m_data(data), m_renderer(&SeedMap::renderRequest), m_askName(&msg::getText),
      m_heights(&SeedMap::sampleHeights)
{
    registerMapMetaTypes();
    renderTimer = new QTimer(this);
    renderTimer->setSingleShot(true);
    renderTimer->setInterval(90);
    seedTimer = new QTimer(this);
    seedTimer->setSingleShot(true);
    seedTimer->setInterval(260);
    loadingTimer = new QTimer(this);
    loadingTimer->setSingleShot(true);
    loadingTimer->setInterval(140);
    hoverTimer = new QTimer(this);
    hoverTimer->setSingleShot(true);
    hoverTimer->setInterval(120);
    watcher = new QFutureWatcher<MapResult>(this);

    buildUi();
    connectControls();
    connectCanvas();
    applyDeveloperSwitches();
    refreshMarks();
    connect(&m_data, &WorldgenData::finished, this, [this](const QString& release, const WorldgenOutcome& outcome) {
        if (outcome.ok() && release == WorldgenData::releaseFor(mc))
            regenerate();
    });
    QTimer::singleShot(0, this, &ToolsPage::regenerate);
}

ToolsPage::~ToolsPage()
{
    sampler.reset();
    // The task returns within one tile; its queued tiles die with the canvas.
    m_stop = true;
    watcher->waitForFinished();
}

bool ToolsPage::isRendering() const
{
    return watcher->isRunning();
}

// ---- layout ----

void ToolsPage::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(10);
    layout->addWidget(buildToolsCard());
    layout->addWidget(buildSeedCard());
    statusLabel = tinyLabel(QString());
    layout->addWidget(statusLabel);

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    body->addWidget(buildMapCard(), 1);
    body->addWidget(buildSideColumn());
    layout->addLayout(body, 1);
}

QWidget* ToolsPage::buildToolsCard()
{
    auto* card = new Card(nullptr);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    flyButton = actionButton(QStringLiteral("地下 3D 漫游"), VokButton::Primary, LineIcon::Box, Qt::white);
    finderButton = actionButton(QStringLiteral("结构定位"), VokButton::Secondary, LineIcon::Magnifier, QColor(kSecondary));
    const auto coordinateValidator = [this] { return new QIntValidator(-kCoordinateLimit, kCoordinateLimit, this); };
    xEdit = new QLineEdit;
    xEdit->setPlaceholderText(QStringLiteral("X"));
    xEdit->setFixedWidth(74);
    xEdit->setValidator(coordinateValidator());
    zEdit = new QLineEdit;
    zEdit->setPlaceholderText(QStringLiteral("Z"));
    zEdit->setFixedWidth(74);
    zEdit->setValidator(coordinateValidator());
    locateButton = new VokButton(QStringLiteral("定位"), VokButton::Secondary, nullptr);
    locateButton->setFixedHeight(32);
    regenButton = actionButton(QStringLiteral("重新生成"), VokButton::Primary, -1, QColor());
    actions->addWidget(flyButton);
    actions->addWidget(finderButton);
    actions->addWidget(rowLabel(QStringLiteral("坐标查询")));
    actions->addWidget(xEdit);
    actions->addWidget(zEdit);
    actions->addWidget(locateButton);
    actions->addStretch(1);
    actions->addWidget(regenButton);
    column->addLayout(actions);

    auto* display = new QHBoxLayout;
    display->setSpacing(8);
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("segGroup"));
    group->setStyleSheet(
        QStringLiteral("#segGroup{background:%1;border-radius:15px;}"
                       "#segGroup QPushButton[kind=\"seg\"]{padding:5px 12px;border-radius:13px;color:%4;}"
                       "#segGroup QPushButton[kind=\"seg\"]:hover{background:%2;color:%3;}"
                       "#segGroup QPushButton[kind=\"segOn\"]{padding:4px 12px;border-radius:13px;}")
            .arg(QStringLiteral("#EAF0FB"), QStringLiteral("#FFFFFF"), QStringLiteral("#1B2635"),
                 QStringLiteral("#5A677D")));
    auto* groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(2, 2, 2, 2);
    groupRow->setSpacing(2);
    reliefButton = segmentButton(QStringLiteral("3D 立体"), true);
    showAllButton = segmentButton(QStringLiteral("全部结构"), true);
    addMarkButton = segmentButton(QStringLiteral("+ 标记"), false);
    for (VokButton* button : {reliefButton, showAllButton, addMarkButton}) {
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 18);
        groupRow->addWidget(button);
    }
    display->addWidget(rowLabel(QStringLiteral("地图显示")));
    display->addWidget(group);
    display->addStretch(1);
    column->addLayout(display);

    reliefButton->setToolTip(QStringLiteral("用近似高度场做 hillshade，给地图叠加立体浮雕"));
    showAllButton->setToolTip(QStringLiteral("显示视野内所有结构的名称标签，不再因密集而省略"));
    flyButton->setToolTip(
        QStringLiteral("用 3D 把地下矿石逛一圈：WASD 飞行、空格上升、Shift 下降、鼠标拖动转向"));
    regenButton->setToolTip(QStringLiteral("换种子或版本后，点这里按当前设置重画一遍地图"));
    locateButton->setToolTip(QStringLiteral("跳到这个坐标，并计算该点的群系、下界对应坐标和传送指令"));
    addMarkButton->setToolTip(QStringLiteral("在当前鼠标位置添加标记；也可以直接在地图上右键"));

    finderButton->setToolTip(
        QStringLiteral("按类型在周围一圈里找结构：能复制传送指令直接传过去，也能一键把地图中心挪过去"));
    return card;
}

QWidget* ToolsPage::buildSeedCard()
{
    auto* card = new Card(nullptr);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    seedEdit = new QLineEdit(QStringLiteral("114514"));
    seedEdit->setPlaceholderText(QStringLiteral("输入种子（数字或文字，自动生成）"));
    seedEdit->setFixedWidth(210);
    seedEdit->setToolTip(seedEdit->text());
    versionCombo = new VokComboBox(nullptr);
    versionCombo->setFixedSize(104, 30);
    for (const SeedMap::VersionEntry& entry : SeedMap::versions())
        versionCombo->addItem(entry.label, entry.mc);
    row->addWidget(new QLabel(QStringLiteral("种子")));
    row->addWidget(seedEdit);
    row->addWidget(new QLabel(QStringLiteral("版本")));
    row->addWidget(versionCombo);
    for (const char* name : {"主世界", "下界", "末地"}) {
        VokButton* button = segmentButton(QString::fromUtf8(name), true);
        dimButtons.append(button);
        row->addWidget(button);
    }
    dimButtons.first()->setChecked(true);
    dimButtons.first()->setKind(VokButton::SegOn);
    row->addStretch(1);
    return card;
}

QWidget* ToolsPage::buildMapCard()
{
    auto* card = new Card(nullptr);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    canvas = new MapCanvas(nullptr);
    // The panel stands in the canvas's place, centred and kept to a readable width.
    auto* preparing = new QWidget;
    auto* preparingColumn = new QVBoxLayout(preparing);
    preparingColumn->setContentsMargins(32, 24, 32, 24);
    dataPanel = new WorldgenDataPanel(m_data, nullptr);
    dataPanel->setMaximumWidth(560);
    preparingColumn->addStretch(1);
    preparingColumn->addWidget(dataPanel, 0, Qt::AlignHCenter);
    preparingColumn->addStretch(2);
    mapStack = new QStackedWidget;
    mapStack->addWidget(canvas);
    mapStack->addWidget(preparing);

    hintLabel = new ElidedLabel(QStringLiteral("地图已就绪 — 滚轮缩放、拖动平移，点一下查坐标，右键加标记。"));
    hintLabel->setObjectName(QStringLiteral("tiny"));
    hintLabel->setTextFormat(Qt::PlainText); // it repeats mark names
    hintLabel->setAlignment(Qt::AlignCenter);
    hintLabel->setFixedHeight(22);
    hintLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Its text changes with every pointer move: a long one is elided (whole in the tool tip) and never
    // widens the map, which would start a render.
    column->addWidget(mapStack, 1);
    column->addWidget(hintLabel);
    return card;
}

QWidget* ToolsPage::buildSideColumn()
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("seedSide"));
    column->setStyleSheet(QStringLiteral("#seedSide{background:transparent;}"));
    auto* cards = new QVBoxLayout(column);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);

    QVBoxLayout* info = nullptr;
    Card* infoCard = sideCard(QStringLiteral("位置信息"), QStringLiteral("点地图任意处看坐标和群系"), &info);
    infoCard->setMinimumHeight(136);
    infoLabel = new QLabel(QStringLiteral("—"));
    infoLabel->setWordWrap(true);
    infoLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoLabel->setFixedHeight(64);
    infoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info->addWidget(infoLabel);
    cards->addWidget(infoCard);

    QVBoxLayout* marks = nullptr;
    Card* marksCard = sideCard(QStringLiteral("我的标记"),
                               QStringLiteral("右键地图添加 · 点一下标记完成 · 可复制传送指令"), &marks);
    marksEmptyLabel = tinyLabel(QStringLiteral("还没有标记 · 在地图上右键添加"));
    marksScroll = plainScrollArea(rowColumn(QStringLiteral("markRows"), 3, &marksList));
    marksScroll->setFixedHeight(80);
    marks->addWidget(marksEmptyLabel);
    marks->addWidget(marksScroll);
    cards->addWidget(marksCard);

    QVBoxLayout* found = nullptr;
    Card* foundCard = sideCard(QStringLiteral("视野内结构"), QStringLiteral("点一下把地图中心挪到那里"), &found);
    QScrollArea* rowsArea = plainScrollArea(rowColumn(QStringLiteral("structRows"), 4, &structList));
    rowsArea->setMinimumHeight(84);
    found->addWidget(rowsArea, 1);
    cards->addWidget(foundCard, 1);

    QScrollArea* side = plainScrollArea(column);
    side->setFixedWidth(292);
    return side;
}

// ---- reactions ----

void ToolsPage::connectControls()
{
    connect(seedEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        seedEdit->setToolTip(text.isEmpty() ? QStringLiteral("数字或文字种子") : text);
        seedTimer->start();
    });
    connect(seedTimer, &QTimer::timeout, this, &ToolsPage::regenerate);
    connect(seedEdit, &QLineEdit::returnPressed, this, &ToolsPage::regenerate);
    connect(versionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ToolsPage::regenerate);
    for (int i = 0; i < dimButtons.size(); ++i)
        connect(dimButtons.at(i), &QPushButton::clicked, this, [this, i] { chooseDimension(i); });
    connect(reliefButton, &QPushButton::toggled, this, [this](bool on) {
        relief = on;
        reliefButton->setKind(on ? VokButton::SegOn : VokButton::Seg);
        regenerate();
    });
    connect(showAllButton, &QPushButton::toggled, this, [this](bool on) {
        showAllLabels = on;
        showAllButton->setKind(on ? VokButton::SegOn : VokButton::Seg);
        canvas->showAllLabels = on;
        canvas->update();
    });
    connect(addMarkButton, &QPushButton::clicked, this, [this] { addMarkAt(cursorX, cursorZ); });
    connect(regenButton, &QPushButton::clicked, this, &ToolsPage::regenerate);
    connect(flyButton, &QPushButton::clicked, this, &ToolsPage::openFlyThrough);
    connect(finderButton, &QPushButton::clicked, this, &ToolsPage::openStructureFinder);
    connect(watcher, &QFutureWatcher<MapResult>::finished, this, &ToolsPage::onMapReady);
    connect(renderTimer, &QTimer::timeout, this, &ToolsPage::launchRender);
    connect(loadingTimer, &QTimer::timeout, this, &ToolsPage::showStructLoading);
    connect(hoverTimer, &QTimer::timeout, this, &ToolsPage::showHoverBiome);
    connect(locateButton, &QPushButton::clicked, this, &ToolsPage::lookUpCoordinates);
    connect(xEdit, &QLineEdit::returnPressed, this, &ToolsPage::lookUpCoordinates);
    connect(zEdit, &QLineEdit::returnPressed, this, &ToolsPage::lookUpCoordinates);
}

void ToolsPage::connectCanvas()
{
    connect(canvas, &MapCanvas::viewChanged, this, [this](int cx, int cz, int s) {
        centreX = cx;
        centreZ = cz;
        scale = s;
    });
    connect(canvas, &MapCanvas::recenterRequested, this, [this](int cx, int cz, int s) {
        centreX = cx;
        centreZ = cz;
        scale = s;
        renderTimer->start();
    });
    connect(canvas, &MapCanvas::regenerateRequested, this, [this] {
        scale = canvas->wantScale;
        renderTimer->start();
    });
    connect(canvas, &MapCanvas::hovered, this, [this](int wx, int wz) {
        cursorX = wx;
        cursorZ = wz;
        hoverX = wx;
        hoverZ = wz;
        hintLabel->setFullText(
            QStringLiteral("坐标 %1, %2　·　每像素 %3 格（滚轮缩放、拖动平移，右键加标记）").arg(wx).arg(wz).arg(scale));
        hoverTimer->start();
    });
    connect(canvas, &MapCanvas::tileProgress, this, [this](int done, int total) {
        if (total > 0 && (done == total || done < 2 || done % 3 == 0))
            hintLabel->setFullText(QStringLiteral("正在逐块生成地图，区块 %1 / %2").arg(done).arg(total));
    });
    connect(canvas, &MapCanvas::structureClicked, this, [this](StructureHit hit) { selectStructure(hit, false); });
    connect(canvas, &MapCanvas::posClicked, this, &ToolsPage::showClickedPosition);
    connect(canvas, &MapCanvas::markAddAt, this, &ToolsPage::addMarkAt);
    connect(canvas, &MapCanvas::markClicked, this, &ToolsPage::toggleMark);
}

void ToolsPage::applyDeveloperSwitches()
{
    // The samples join the player's own marks: replacing them would lose those with the next save.
    if (qEnvironmentVariableIsSet("DOSK_MARK_TEST"))
        Config::instance().mapMarks +=
            SeedMap::sampleMarks(quint64(SeedMap::parseSeed(seedEdit->text())), centreX, centreZ);
    if (qEnvironmentVariableIsSet("DOSK_RELIEF"))
        reliefButton->setChecked(true);
    if (qEnvironmentVariableIsSet("DOSK_SHOWALL"))
        showAllButton->setChecked(true);
}

QString ToolsPage::biomeNameAt(int x, int z) const
{
    // Without the release's data the layer has no answer, and a name made up from nothing would mislead.
    if (!SeedMap::dataReady(mc))
        return QString();
    const int biome = sampler && sampler->ready ? SeedMap::sampleBiome(*sampler, x, z)
                                                : SeedMap::biomeAt(seed, mc, dim, x, z);
    return biome < 0 ? QString() : SeedMap::biomeName(biome);
}

void ToolsPage::showHoverBiome()
{
    if (!sampler || !sampler->ready)
        return;
    hintLabel->setFullText(QStringLiteral("坐标 %1, %2　·　%3　·　每像素 %4 格")
                           .arg(hoverX)
                           .arg(hoverZ)
                           .arg(SeedMap::biomeName(SeedMap::sampleBiome(*sampler, hoverX, hoverZ)))
                           .arg(scale));
}

void ToolsPage::showClickedPosition(int x, int z)
{
    const QString biome = biomeNameAt(x, z);
    QString text = QStringLiteral("位置 %1, %2　·　%3").arg(x).arg(z).arg(SeedMap::dimensionName(dim));
    if (!biome.isEmpty())
        text += QStringLiteral("\n群系：%1").arg(biome);
    infoLabel->setText(text);
    canvas->selectedIndex = -1;
    canvas->update();
}

void ToolsPage::lookUpCoordinates()
{
    bool xOk = false;
    bool zOk = false;
    const int x = xEdit->text().trimmed().toInt(&xOk);
    const int z = zEdit->text().trimmed().toInt(&zOk);
    if (!xOk || !zOk) {
        hintLabel->setFullText(QStringLiteral("请输入有效的 X / Z 坐标"));
        return;
    }
    ++viewSerial;
    centreX = x;
    centreZ = z;
    renderTimer->start();

    const QString biome = biomeNameAt(x, z);
    const QString place = QStringLiteral("位置 %1, %2　·　%3").arg(x).arg(z).arg(SeedMap::dimensionName(dim));
    const QString counterpart = SeedMap::portalCounterpart(dim, x, z);
    if (biome.isEmpty()) {
        infoLabel->setText(place + counterpart);
        hintLabel->setFullText(QStringLiteral("已定位到 (%1, %2) · 传送 /tp @s %1 ~ %2").arg(x).arg(z));
    } else {
        infoLabel->setText(place + QStringLiteral("\n群系：%1%2").arg(biome, counterpart));
        hintLabel->setFullText(QStringLiteral("已定位到 (%1, %2) · 群系 %3 · 传送 /tp @s %1 ~ %2").arg(x).arg(z).arg(biome));
    }
    cursorX = x;
    cursorZ = z;
    canvas->selectedIndex = -1;
    canvas->pickX = x;
    canvas->pickZ = z;
    canvas->hasPick = true;
    canvas->update();
}

void ToolsPage::chooseDimension(int index)
{
    dim = index == 0 ? 0 : (index == 1 ? -1 : 1);
    for (int j = 0; j < dimButtons.size(); ++j) {
        dimButtons.at(j)->setChecked(j == index);
        dimButtons.at(j)->setKind(j == index ? VokButton::SegOn : VokButton::Seg);
    }
    regenerate();
}

void ToolsPage::openFlyThrough()
{
    // The dialog belongs to a subsystem to the right of the seed map: the main window's tool table builds it.
    const QVariantMap args{{QStringLiteral("seed"), qulonglong(seed)}, {QStringLiteral("version"), mc},
                           {QStringLiteral("dimension"), dim},        {QStringLiteral("x"), centreX},
                           {QStringLiteral("z"), centreZ}};
    QWidget* tool = toolTable::createTool(QStringLiteral("voxel"), this, args);
    if (!tool)
        return;
    tool->setAttribute(Qt::WA_DeleteOnClose);
    if (auto* dialog = qobject_cast<QDialog*>(tool))
        dialog->exec();
    else
        tool->show();
}

void ToolsPage::openStructureFinder()
{
    auto* finder = new StructureFinderDialog(seed, mc, dim, centreX, centreZ, this);
    finder->setAttribute(Qt::WA_DeleteOnClose);
    connect(finder, &StructureFinderDialog::goTo, this, &ToolsPage::jumpTo);
    finder->show();
}

void ToolsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!SeedMap::dataReady(mc))
        m_data.ensure(mc);
}

bool ToolsPage::showDataState()
{
    const bool ready = SeedMap::dataReady(mc);
    if (!ready)
        dataPanel->setVersion(mc);
    mapStack->setCurrentIndex(ready ? 0 : 1);
    return ready;
}

void ToolsPage::jumpTo(int x, int z)
{
    ++viewSerial;
    centreX = x;
    centreZ = z;
    renderTimer->start();
    hintLabel->setFullText(QStringLiteral("地图中心已经挪到 (%1, %2)").arg(x).arg(z));
}

void ToolsPage::selectStructure(const StructureHit& hit, bool recentre)
{
    infoLabel->setText(QStringLiteral("选中：%1\n坐标 %2, %3　·　%4")
                           .arg(SeedMap::structureName(hit.type))
                           .arg(hit.x)
                           .arg(hit.z)
                           .arg(SeedMap::dimensionName(dim)));
    canvas->selectedIndex = canvas->map.structures.indexOf(hit);
    canvas->update();
    if (recentre) {
        ++viewSerial;
        centreX = hit.x;
        centreZ = hit.z;
        renderTimer->start();
    }
}

void ToolsPage::regenerate()
{
    if (!seedEdit || !watcher || !canvas)
        return;
    seed = quint64(SeedMap::parseSeed(seedEdit->text()));
    mc = versionCombo->currentData().toInt();
    const QString note = SeedMap::versionNote(mc);
    statusLabel->setText(!note.isEmpty() ? note
                                         : QStringLiteral("本维度能标出 %1 类结构 · %2 · 右键地图可加标记")
                                               .arg(SeedMap::structureTypes(dim).size())
                                               .arg(SeedMap::dimensionName(dim)));
    canvas->selectedIndex = -1;
    canvas->hasPick = false;
    canvas->update();

    // Without the release's data nothing can be drawn: the panel says what is being prepared.
    sampler.reset();
    if (showDataState()) {
        hintLabel->setFullText(QStringLiteral("正在生成地图…"));
        sampler = std::make_unique<SeedMap::BiomeSampler>();
        SeedMap::initSampler(*sampler, seed, mc, dim);
    } else {
        hintLabel->setFullText(QString());
        if (isVisible())
            m_data.ensure(mc);
    }
    ++viewSerial;
    refreshMarks();
    renderTimer->start();
}

void ToolsPage::scheduleRegen()
{
    renderTimer->start();
}

// ---- render cycle ----

void ToolsPage::launchRender()
{
    if (watcher->isRunning()) {
        // The running render is out of date: it stops at its next tile and this launch follows it.
        renderPending = true;
        m_stop = true;
        return;
    }
    if (!SeedMap::dataReady(mc))
        return;
    renderPending = false;
    launchedSerial = viewSerial;
    ++renderGeneration;

    const SeedMap::RenderRequest request =
        SeedMap::planRender(seed, mc, dim, centreX, centreZ, scale, relief, canvas->size());
    centreX = request.centreX;
    centreZ = request.centreZ;
    freshView = tileCache.useKey(request.key());
    tileCache.trim();

    canvas->beginRender(request.width, request.height, centreX, centreZ, request.scale, renderGeneration, !freshView);
    loadingTimer->start();

    // The task gets copies only; the canvas is the context of the queued tile calls, never touched there.
    MapCanvas* target = canvas;
    const qint64 generation = renderGeneration;
    const SeedMap::TileCallback onTile = [target, generation](int x, int y, int, int, const QImage& tile, int done,
                                                              int total, bool cached) {
        QMetaObject::invokeMethod(
            target, [target, generation, x, y, tile, done, total, cached] {
                target->addTileOf(generation, x, y, tile, done, total, cached);
            },
            Qt::QueuedConnection);
    };
    const QHash<QString, QImage> snapshot = tileCache.tiles();
    const Renderer renderer = m_renderer;
    const std::atomic<bool>* stop = &m_stop;
    m_stop = false;
    watcher->setFuture(QtConcurrent::run(
        [renderer, request, onTile, snapshot, stop] { return renderer(request, onTile, &snapshot, stop); }));
}

void ToolsPage::onMapReady()
{
    if (!watcher->isFinished())
        return;
    const MapResult r = watcher->result();
    // Whole tiles only, so even a stopped or overtaken render's tiles serve the same view later.
    tileCache.merge(r.key, r.newTiles);
    loadingTimer->stop();
    structLoadingShown = false;

    const bool same = launchedSerial == viewSerial;
    if (m_stop) {
        // Stopped for a newer view: incomplete, never shown.
        freshView = false;
    } else if (!same) {
        freshView = false;
    } else {
        if (!freshView && canvas->generation == renderGeneration && !r.image.isNull() &&
            r.image.size() == canvas->image.size()) {
            canvas->image = r.image;
            canvas->tilesDone = canvas->tilesTotal;
            canvas->update();
        }
        applyResult(r);
    }
    if (renderPending)
        launchRender();
}

void ToolsPage::applyResult(const MapResult& r)
{
    const int selected = canvas->selectedIndex;
    const bool hadSelection = selected >= 0 && selected < canvas->map.structures.size();
    const StructureHit kept = hadSelection ? canvas->map.structures.at(selected) : StructureHit();

    canvas->map.structures = r.structures;
    canvas->selectedIndex = hadSelection ? r.structures.indexOf(kept) : -1;
    canvas->map.seed = r.seed;
    canvas->map.mc = r.mc;
    canvas->map.dim = r.dim;
    canvas->map.centreX = r.centreX;
    canvas->map.centreZ = r.centreZ;
    canvas->map.scale = r.scale;
    canvas->map.width = r.width;
    canvas->map.height = r.height;
    canvas->tilesDone = canvas->tilesTotal;
    canvas->update();
    freshView = false;

    hintLabel->setFullText(QStringLiteral("种子 %1（%2），每像素 %3 格，视野内 %4 个结构%5")
                           .arg(SeedMap::seedText(r.seed))
                           .arg(SeedMap::dimensionName(r.dim))
                           .arg(r.scale)
                           .arg(r.structures.size())
                           .arg(relief ? QStringLiteral(" · 已开 3D 立体") : QString())
                       + approximationSuffix(r.mc, r.dim));
    populateStructures();
}

void ToolsPage::populateStructures()
{
    structLoadingShown = false;
    clearRows(structList);
    const QList<StructureHit>& entries = canvas->map.structures;
    if (entries.isEmpty()) {
        structList->insertWidget(0, tinyLabel(QStringLiteral(
                                        "这一片暂时没扫到结构。拖地图换个位置、滚轮缩小看大范围，或者换个种子试试。")));
        return;
    }
    const QList<StructureHit> sorted = SeedMap::nearestFirst(entries, canvas->map.centreX, canvas->map.centreZ);
    const QString rowStyle =
        QStringLiteral("QPushButton{text-align:left;padding:5px 8px;border:none;background:transparent;"
                       "border-radius:6px;color:%1;}QPushButton:hover{background:%2;}")
            .arg(QStringLiteral("#16202E"), QStringLiteral("#EAF0FB"));
    const int shown = qMin(int(sorted.size()), kMaxStructureRows);
    for (int i = 0; i < shown; ++i) {
        const StructureHit hit = sorted.at(i);
        auto* row = new QPushButton(
            QStringLiteral("● %1  (%2, %3)").arg(SeedMap::structureName(hit.type)).arg(hit.x).arg(hit.z));
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(rowStyle);
        connect(row, &QPushButton::clicked, this, [this, hit] { selectStructure(hit, true); });
        structList->insertWidget(structList->count() - 1, row);
    }
    if (sorted.size() > shown)
        structList->insertWidget(
            structList->count() - 1,
            tinyLabel(QStringLiteral("视野里还有 %1 个结构没列出来，缩小地图或拖到别处再看。").arg(sorted.size() - shown)));
}

void ToolsPage::showStructLoading()
{
    if (structLoadingShown || !watcher || !watcher->isRunning())
        return;
    structLoadingShown = true;
    clearRows(structList);
    auto* busy = new BusyRow(18, nullptr);
    busy->setObjectName(QStringLiteral("tiny"));
    busy->setText(QStringLiteral("正在扫描这一片的结构…"));
    busy->setWordWrap(true);
    busy->setTextFont(theme::font(11, QFont::Normal));
    busy->setTextStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(kSecondary));
    busy->setBusy(true);
    structList->insertWidget(0, busy);
}

// ---- marks ----

QList<MapMark> ToolsPage::marksForView() const
{
    return SeedMap::marksOf(Config::instance().mapMarks, seed, dim);
}

int ToolsPage::markIndex(quint64 markSeed, int markDim, int n) const
{
    return SeedMap::markPosition(Config::instance().mapMarks, markSeed, markDim, n);
}

bool ToolsPage::saveMarks()
{
    const bool saved = Config::instance().save();
    refreshMarks();
    // The marks stay in memory either way, so the next change can still write them.
    if (!saved)
        showToast(this, QStringLiteral("标记没有保存：无法写入 config.json"), ToastError, 2800);
    return saved;
}

void ToolsPage::addMarkAt(int wx, int wz)
{
    const QString initial = QStringLiteral("标记 %1").arg(marksForView().size() + 1);
    bool accepted = false;
    const QString answer = m_askName(this, QStringLiteral("添加标记"),
                                     QStringLiteral("给这个标记起个名字（位置 %1, %2）：").arg(wx).arg(wz), initial,
                                     &accepted);
    if (!accepted)
        return;
    QString name = answer.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("标记 %1").arg(marksForView().size() + 1);

    MapMark mark;
    mark.name = name;
    mark.x = wx;
    mark.z = wz;
    mark.dim = dim;
    mark.seed = seed;
    Config::instance().mapMarks.append(mark);
    if (saveMarks())
        hintLabel->setFullText(QStringLiteral("已记下「%1」，位置在 (%2, %3)").arg(name).arg(wx).arg(wz));
}

void ToolsPage::toggleMark(int index)
{
    const int g = markIndex(seed, dim, index);
    if (g < 0)
        return;
    MapMark& mark = Config::instance().mapMarks[g];
    mark.done = !mark.done;
    saveMarks();
}

void ToolsPage::deleteMark(int index)
{
    const int g = markIndex(seed, dim, index);
    if (g < 0)
        return;
    Config::instance().mapMarks.removeAt(g);
    saveMarks();
}

void ToolsPage::copyMarkTp(int index)
{
    const int g = markIndex(seed, dim, index);
    if (g < 0)
        return;
    const MapMark mark = Config::instance().mapMarks.at(g);
    QVector<float> heights;
    QVector<int> biomes;
    // Without the release's data there is no surface to stand on: the dimension's usual height instead.
    if (!SeedMap::dataReady(mc) || !m_heights(seed, mc, dim, mark.x, mark.z, 1, &heights, &biomes))
        heights.clear();
    const QString command =
        SeedMap::teleportCommand(dim, mark.x, SeedMap::markTeleportY(dim, heights), mark.z);
    QGuiApplication::clipboard()->setText(command);
    hintLabel->setFullText(QStringLiteral("传送指令已复制：%1（粘到游戏里回车就能用）").arg(command));
}

void ToolsPage::refreshMarks()
{
    clearRows(marksList);
    const QList<MapMark> marks = marksForView();
    canvas->marks = marks;
    canvas->update();
    marksScroll->setVisible(!marks.isEmpty());
    marksEmptyLabel->setVisible(marks.isEmpty());
    for (int i = 0; i < marks.size(); ++i)
        marksList->insertWidget(marksList->count() - 1, buildMarkRow(i, marks.at(i)));
}

QWidget* ToolsPage::buildMarkRow(int index, const MapMark& mark)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* check = new VokCheck(nullptr);
    check->setFixedWidth(20);
    check->setChecked(mark.done); // before the connection: building a row changes nothing
    check->setToolTip(QStringLiteral("勾上表示已完成 / 已探索"));
    connect(check, &VokCheck::toggled, this, [this, index] { toggleMark(index); });

    auto* label = new QLabel(QStringLiteral("%1  (%2, %3)").arg(mark.name).arg(mark.x).arg(mark.z));
    label->setTextFormat(Qt::PlainText); // a name is the player's text, never markup
    label->setStyleSheet(QStringLiteral("color:%1;").arg(mark.done ? QStringLiteral("#77849B") : QStringLiteral("#16202E")));
    label->setToolTip(mark.done ? QStringLiteral("已完成") : QStringLiteral("待探索"));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // a long name is cut, the buttons stay

    auto* teleport = markButton(QStringLiteral("tp"), 28, QStringLiteral("复制传送指令"));
    connect(teleport, &QPushButton::clicked, this, [this, index] { copyMarkTp(index); });
    auto* remove = markButton(QStringLiteral("×"), 24, QStringLiteral("删除标记"));
    connect(remove, &QPushButton::clicked, this, [this, index] { deleteMark(index); });

    layout->addWidget(check);
    layout->addWidget(label, 1);
    layout->addWidget(teleport);
    layout->addWidget(remove);
    return row;
}
