#include "gamedata/OreVoxelDialog.h"

#include "gamedata/BlockTable.h"
#include "gamedata/OreFlyThrough.h"
#include "gamedata/StructureScene.h"
#include "gamedata/VoxelView.h"
#include "kit/Theme.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "seedmap/SeedText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QSize kNaturalSize(1060, 720);

struct SceneMode
{
    const char* text;
    int mode;
};

const SceneMode kSceneModes[] = {
    {"纯矿脉（不嵌结构）", oreFlyThrough::kPureVeins},
    {"废弃矿井", 15},
    {"远古城市", 13},
    {"紫晶洞", 17},
    {"试炼密室", 24},
    {"要塞", 1000},
    {"随机结构", oreFlyThrough::kRandomKind},
};

const QString kHelpLine =
    QStringLiteral("WASD 飞行、空格上升、Shift "
                   "下降；左键拖动转头，右键拖动窗口，右下角可拉伸窗口大小；半剖切下能直接看到岩层里的矿脉。");

// A 12 × 12 swatch: the block's colour in a 10 × 10 square with a darker rim.
QIcon swatchFor(const QString& id)
{
    QPixmap swatch(12, 12);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    const QColor colour = blockColorFor(id);
    painter.setPen(QPen(colour.darker(160), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(colour);
    painter.drawRect(1, 1, 10, 10);
    return QIcon(swatch);
}

// A row that is neither selectable nor enabled, in its own colour.
QListWidgetItem* noteRow(const QString& text, const QColor& colour)
{
    auto* item = new QListWidgetItem(text);
    item->setFlags(Qt::NoItemFlags);
    item->setForeground(colour);
    return item;
}

} // namespace

OreVoxelDialog::OreVoxelDialog(QWidget* parent, quint64 seed, int mcVersion, int dimension, int x, int z)
    : VokDialog(parent), m_seed(seed), m_mcVersion(mcVersion), m_dimension(dimension), m_centerX(x), m_centerZ(z)
{
    setWindowTitle(QStringLiteral("地下矿石 · 3D 漫游"));
    buildUi();
    installEventFilter(this);
    connect(m_modeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &OreVoxelDialog::rebuild);
    connect(m_cutawayButton, &QPushButton::clicked, this, &OreVoxelDialog::toggleCutaway);
    connect(m_resetButton, &QPushButton::clicked, m_view, &VoxelView::resetView);
    connect(m_view, &VoxelView::blockHovered, this, &OreVoxelDialog::onBlockHovered);
    connect(m_view, &VoxelView::blockClicked, this, &OreVoxelDialog::onBlockClicked);
    rebuild();
    setContentSize(kNaturalSize.width(), kNaturalSize.height());
    setResizable(true);
    QMetaObject::invokeMethod(
        this, [this] { m_view->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

void OreVoxelDialog::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(18, 16, 18, 16);
    root->setSpacing(9);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_titleLabel = new QLabel(QStringLiteral("地下矿石 · 3D 漫游"), this);
    m_titleLabel->setFont(theme::font(14, 75));
    m_titleLabel->setStyleSheet(QStringLiteral("color:%1;").arg(QStringLiteral("#16202E")));
    header->addWidget(m_titleLabel, 1);
    header->addWidget(new QLabel(QStringLiteral("场景"), this));
    m_modeBox = new VokComboBox(this);
    m_modeBox->setFixedSize(220, 30);
    for (const SceneMode& mode : kSceneModes)
        m_modeBox->addItem(QString::fromUtf8(mode.text), mode.mode);
    header->addWidget(m_modeBox);
    m_cutawayButton = new VokButton(QStringLiteral("剖切：开"), VokButton::Ghost, this);
    m_resetButton = new VokButton(QStringLiteral("复位视角"), VokButton::Ghost, this);
    for (VokButton* button : {m_cutawayButton, m_resetButton}) {
        button->setFixedSize(96, 30);
        header->addWidget(button);
    }
    root->addLayout(header);

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    auto* viewColumn = new QVBoxLayout;
    viewColumn->setSpacing(7);
    m_view = new VoxelView(this);
    m_view->setFlyMode(true);
    viewColumn->addWidget(m_view, 1);
    body->addLayout(viewColumn, 1);
    m_legend = new QListWidget(this);
    m_legend->setFixedWidth(300);
    // The tip row is longer than the list is wide; wrapped, it reads without a sideways scroll.
    m_legend->setWordWrap(true);
    m_legend->setStyleSheet(
        QStringLiteral("QListWidget{background:%1;color:%2;border:1px solid %3;border-radius:6px;}"
                       "QListWidget::item{padding:2px 6px;}")
            .arg(QColor(0xFF, 0xFF, 0xFF).name(), QColor(0x16, 0x20, 0x2E).name(), QColor(0xDC, 0xE5, 0xF4).name()));
    body->addWidget(m_legend);
    root->addLayout(body, 1);

    auto* info = new QHBoxLayout;
    info->setSpacing(8);
    m_infoLabel = new QLabel(this);
    m_infoLabel->setFont(theme::font(11, 63));
    m_infoLabel->setStyleSheet(QStringLiteral("color:%1;").arg(QStringLiteral("#47546B")));
    info->addWidget(m_infoLabel, 1);
    auto* copyButton = new VokButton(QStringLiteral("复制传送指令"), VokButton::Ghost, this);
    copyButton->setFixedHeight(26);
    connect(copyButton, &QPushButton::clicked, this, &OreVoxelDialog::copyTeleportCommand);
    info->addWidget(copyButton);
    root->addLayout(info);

    m_statusLabel = new QLabel(kHelpLine, this);
    m_statusLabel->setObjectName(QStringLiteral("muted"));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(m_statusLabel);

    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("tiny"));
    root->addWidget(m_countLabel);
}

void OreVoxelDialog::rebuild()
{
    int mode = m_modeBox->currentData().toInt();
    if (mode == oreFlyThrough::kRandomKind)
        mode = oreFlyThrough::randomStructureType(m_seed, m_centerX, m_centerZ);
    // Every mode shows the same underground section; the mode names it.
    const VoxelScene scene = buildStructureScene(mode, m_seed, m_dimension, m_centerX, m_centerZ, 64, true);
    m_titleLabel->setText(oreFlyThrough::titleText(m_dimension, mode));
    m_infoLabel->setText(oreFlyThrough::infoText(m_seed, m_centerX, m_centerZ));
    m_countLabel->setText(oreFlyThrough::countText(scene.blocks.size()));
    m_view->setScene(scene, true);
    m_view->setFlyMode(true);
    showCutawayState();
    buildLegend(scene);
}

void OreVoxelDialog::buildLegend(const VoxelScene& scene)
{
    m_legend->clear();
    const QColor muted(0x77, 0x84, 0x9B);
    m_legend->addItem(noteRow(QStringLiteral("本处矿石分布　（颜色 → 方块）"), QColor(0x1D, 0x5B, 0xD6)));
    bool anyOre = false;
    for (const auto& count : blockCounts(scene)) {
        if (!oreFlyThrough::isOreId(count.first))
            continue;
        anyOre = true;
        auto* row = new QListWidgetItem(swatchFor(count.first),
                                        QStringLiteral("%1 × %2").arg(blockDisplayName(count.first)).arg(count.second));
        row->setForeground(QColor(0x9A, 0x64, 0x00));
        row->setToolTip(count.first);
        m_legend->addItem(row);
    }
    if (!anyOre)
        m_legend->addItem(noteRow(QStringLiteral("这片区域暂时没生成矿石"), muted));
    m_legend->addItem(new QListWidgetItem);
    QListWidgetItem* tip =
        noteRow(QStringLiteral("半剖切下，岩层断面会露出嵌在里面的矿脉；WASD 贴着断面飞就能逐层看。"), muted);
    tip->setToolTip(QStringLiteral("沿剖面飞一圈，比 2D 切片更直观"));
    m_legend->addItem(tip);
}

void OreVoxelDialog::toggleCutaway()
{
    m_view->setCutaway(!m_view->cutaway());
    showCutawayState();
}

void OreVoxelDialog::showCutawayState()
{
    m_cutawayButton->setText(m_view->cutaway() ? QStringLiteral("剖切：开") : QStringLiteral("剖切：关"));
}

void OreVoxelDialog::onBlockHovered(const QString& name, const QString& id, int wx, int wy, int wz)
{
    m_statusLabel->setText(oreFlyThrough::hoverText(name, id, wx, wy, wz));
}

void OreVoxelDialog::onBlockClicked(const QString& name, const QString& id, int wx, int wy, int wz)
{
    m_selectedX = wx;
    m_selectedY = wy;
    m_selectedZ = wz;
    m_hasSelection = true;
    m_statusLabel->setText(oreFlyThrough::selectedText(name, id, wx, wy, wz));
}

void OreVoxelDialog::copyTeleportCommand()
{
    if (!m_hasSelection) {
        m_statusLabel->setText(QStringLiteral("先点一下想去的方块（矿石也行），再复制传送指令"));
        return;
    }
    const QString command = SeedMap::teleportCommand(m_dimension, m_selectedX, m_selectedY, m_selectedZ);
    QGuiApplication::clipboard()->setText(command, QClipboard::Clipboard);
    m_statusLabel->setText(QStringLiteral("传送指令已复制：") + command);
}

bool OreVoxelDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Fly keys that reach the dialog from its other widgets steer the view; Escape is left alone.
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (key && m_view && m_view->flyMode()) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (VoxelCamera::isFlyKey(keyEvent->key())) {
            m_view->handleKey(keyEvent->key(), event->type() == QEvent::KeyPress);
            return true;
        }
    }
    return VokDialog::eventFilter(watched, event);
}
