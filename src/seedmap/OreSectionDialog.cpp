#include "seedmap/OreSectionDialog.h"

#include "app/Config.h"
#include "kit/Card.h"
#include "kit/VokComboBox.h"
#include "seedmap/DataReady.h"
#include "seedmap/SeedText.h"
#include "seedmap/WorldgenData.h"
#include "seedmap/WorldgenDataPanel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent>

namespace {

// The cut the dialog asks for: 640 blocks centred on its X, from 319 down to −64.
constexpr int CutWidth = 640;
constexpr int CutTop = 319;
constexpr int CutBottom = -64;
constexpr int SliceLimit = 4000;
constexpr int DebounceMs = 120;
constexpr int WideWindow = 900;

QString dimensionLabel(int dim)
{
    if (dim == -1)
        return QStringLiteral("下界");
    return dim == 1 ? QStringLiteral("末地") : QStringLiteral("主世界");
}

QWidget* legendEntry(const SeedMap::LegendEntry& entry, QWidget* parent)
{
    auto* item = new QWidget(parent);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* swatch = new QLabel(item);
    swatch->setFixedSize(12, 12);
    swatch->setStyleSheet(QStringLiteral("background:%1;border-radius:3px;").arg(QColor(entry.colour).name()));
    auto* name = new QLabel(entry.name, item);
    name->setObjectName(QStringLiteral("tiny"));
    row->addWidget(swatch);
    row->addWidget(name);
    return item;
}

} // namespace

OreSectionDialog::OreSectionDialog(quint64 seed, int mc, int dim, int centreX, int sliceZ, QWidget* parent)
    : ToolDialog(QStringLiteral("矿石 / 矿脉剖面 · %1").arg(dimensionLabel(dim)), parent), m_seed(seed), m_mc(mc),
      m_dim(dim), m_centreX(centreX), m_sliceZ(sliceZ)
{
    setMinimumSize(760, 620);
    if (Config::instance().windowWidth > WideWindow)
        resize(900, 720);
    m_renderTimer = new QTimer(this);
    m_renderTimer->setSingleShot(true);
    m_renderTimer->setInterval(DebounceMs);
    m_watcher = new QFutureWatcher<SeedMap::SectionResult>(this);
    buildUi();
    buildLegend();

    const auto changed = [this] {
        m_pending = true;
        m_renderTimer->start();
    };
    connect(m_zSlider, &QSlider::valueChanged, this, [this, changed](int z) {
        m_sliceZ = z;
        changed();
    });
    connect(m_zoomBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
    connect(m_renderTimer, &QTimer::timeout, this, &OreSectionDialog::startRender);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &OreSectionDialog::showSection);

    if (SeedMap::dataReady(m_mc))
        startRender();
    else
        waitForData();
}

OreSectionDialog::~OreSectionDialog()
{
    if (m_stop)
        m_stop->store(true);
}

void OreSectionDialog::buildUi()
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_statusLabel = new QLabel(body());
    m_statusLabel->setObjectName(QStringLiteral("tiny"));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_statusLabel->setMinimumHeight(m_statusLabel->fontMetrics().lineSpacing() * 2 + 4);
    m_statusLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(m_statusLabel);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(10);
    controls->addStretch(1);
    controls->addWidget(new QLabel(QStringLiteral("Z 切片"), body()));
    m_zSlider = new QSlider(Qt::Horizontal, body());
    m_zSlider->setRange(-SliceLimit, SliceLimit);
    m_zSlider->setValue(qBound(-SliceLimit, m_sliceZ, SliceLimit));
    m_zSlider->setFixedWidth(260);
    controls->addWidget(m_zSlider);
    controls->addWidget(new QLabel(QStringLiteral("缩放"), body()));
    m_zoomBox = new VokComboBox(body());
    for (int zoom = 1; zoom <= 4; ++zoom)
        m_zoomBox->addItem(QStringLiteral("%1×").arg(zoom), zoom);
    m_zoomBox->setCurrentIndex(1);
    controls->addWidget(m_zoomBox);
    layout->addLayout(controls);

    m_scrollArea = new QScrollArea(body());
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setStyleSheet(
        QStringLiteral("QScrollArea{background:%1;border:none;}QScrollArea>QWidget>QWidget{background:%1;}")
            .arg(QStringLiteral("#FFFFFF")));
    m_imageLabel = new QLabel;
    m_imageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_imageLabel->setCursor(Qt::PointingHandCursor);
    m_imageLabel->setToolTip(QStringLiteral("点任意一格，复制传送到那个方块坐标的指令"));
    m_imageLabel->setStyleSheet(QStringLiteral("background:transparent;"));
    m_imageLabel->installEventFilter(this);
    m_scrollArea->setWidget(m_imageLabel);
    layout->addWidget(m_scrollArea, 1);

    m_legendCard = new Card(body());
    auto* legend = new QHBoxLayout(m_legendCard);
    legend->setContentsMargins(12, 8, 12, 8);
    legend->setSpacing(14);
    layout->addWidget(m_legendCard);
}

void OreSectionDialog::buildLegend()
{
    QLayout* legend = m_legendCard->layout();
    while (QLayoutItem* item = legend->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const SeedMap::LegendEntry& entry : SeedMap::sectionLegend(m_dim, m_mc))
        legend->addWidget(legendEntry(entry, m_legendCard));
    static_cast<QHBoxLayout*>(legend)->addStretch(1);
}

void OreSectionDialog::startRender()
{
    // The first section waits for the world data; the slider's slice is kept for it.
    if (m_dataWait)
        return;
    if (m_watcher->isRunning()) {
        // The running cut will be dropped: let it end early.
        m_pending = true;
        m_stop->store(true);
        return;
    }
    m_pending = false;
    m_requestedZ = m_sliceZ;
    m_imageLabel->setText(QStringLiteral("正在生成这片地下剖面…"));
    m_statusLabel->setText(QStringLiteral("种子 %1（%2）· 正在算 Z=%3 这一刀…")
                               .arg(SeedMap::seedText(m_seed), dimensionLabel(m_dim))
                               .arg(m_sliceZ));
    m_stop = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<std::atomic<bool>> stop = m_stop;
    const quint64 seed = m_seed;
    const int mc = m_mc;
    const int dim = m_dim;
    const int x0 = m_centreX - CutWidth / 2;
    const int z = m_sliceZ;
    m_watcher->setFuture(QtConcurrent::run([seed, mc, dim, x0, z, stop] {
        return SeedMap::renderSection(seed, mc, dim, x0, z, CutWidth, CutTop, CutBottom, 1, 1, stop.get());
    }));
    emit renderStarted(z);
}

void OreSectionDialog::showSection()
{
    const SeedMap::SectionResult r = m_watcher->result();
    if (m_pending || r.z != m_requestedZ) {
        startRender();
        return;
    }
    if (r.image.isNull()) {
        m_imageLabel->setText(QStringLiteral("这片剖面没画出来，换个切片位置或缩放再试试"));
        return;
    }
    const int zoom = m_zoomBox->currentData().toInt();
    const QScrollBar* bar = m_scrollArea->verticalScrollBar();
    const double f = bar->maximum() > 0 ? double(bar->value()) / bar->maximum() : 0.0;
    QPixmap pixmap = QPixmap::fromImage(r.image);
    if (zoom > 1)
        pixmap = pixmap.scaled(pixmap.width() * zoom, pixmap.height() * zoom, Qt::IgnoreAspectRatio,
                               Qt::FastTransformation);
    m_imageLabel->setPixmap(pixmap);
    m_imageLabel->setMinimumSize(pixmap.size());
    m_imageLabel->resize(pixmap.size());
    m_imageLabel->adjustSize();
    if (f > 0.001) {
        // The zoomed picture's range is known once the scroll area has laid it out.
        QTimer::singleShot(0, this, [this, f] {
            QScrollBar* scroll = m_scrollArea->verticalScrollBar();
            scroll->setValue(int(scroll->maximum() * f));
        });
    }
    m_shownX0 = r.x0;
    m_shownZ = r.z;
    m_shownTop = r.yTop;
    m_shownHScale = qMax(1, r.hScale);
    m_shownVScale = qMax(1, r.vScale);
    m_imageWidth = r.image.width();
    m_imageHeight = r.image.height();
    m_pixmapWidth = pixmap.width();
    m_pixmapHeight = pixmap.height();
    m_statusLabel->setText(
        QStringLiteral("种子 %1（%2）· 这一刀切在 Z=%3，横向从 X %4 到 %5，每像素 %6 格，共 %7 条矿脉\n"
                       "点图上任意一格可复制传送指令。草、沙、土、石、深板岩是地形，镂空处是洞穴，彩色条纹是矿脉。")
            .arg(SeedMap::seedText(m_seed), dimensionLabel(m_dim))
            .arg(r.z)
            .arg(r.x0)
            .arg(r.x0 + m_imageWidth * m_shownHScale)
            .arg(m_shownHScale)
            .arg(r.veins.size()));
    m_statusLabel->setMinimumHeight(m_statusLabel->heightForWidth(qMax(m_statusLabel->width(), 320)));
    emit sectionShown(r.z);
}

bool OreSectionDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_imageLabel && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            copyTeleportCommand(mouse->localPos().toPoint());
    }
    return ToolDialog::eventFilter(watched, event);
}

void OreSectionDialog::copyTeleportCommand(const QPoint& pointer)
{
    const QPoint cell = SeedMap::sectionCellAt(QSize(m_imageWidth, m_imageHeight),
                                               QSize(m_pixmapWidth, m_pixmapHeight), pointer);
    if (cell.x() < 0)
        return;
    const int x = m_shownX0 + cell.x() * m_shownHScale;
    const int y = m_shownTop - cell.y() * m_shownVScale;
    const QString command = SeedMap::teleportCommand(m_dim, x, y, m_shownZ);
    QGuiApplication::clipboard()->setText(command);
    m_statusLabel->setText(
        QStringLiteral("已复制传送指令：%1\n粘到游戏里回车就能过去；这一刀固定在 Z=%2，点别的格子换坐标。")
            .arg(command)
            .arg(m_shownZ));
}

void OreSectionDialog::wheelEvent(QWheelEvent* event)
{
    const int index = m_zoomBox->currentIndex();
    if (event->angleDelta().y() > 0)
        m_zoomBox->setCurrentIndex(qMin(index + 1, m_zoomBox->count() - 1));
    else
        m_zoomBox->setCurrentIndex(qMax(index - 1, 0));
    QWidget::wheelEvent(event);
}

void OreSectionDialog::waitForData()
{
    WorldgenData& data = WorldgenData::instance();
    m_dataWait = new QWidget(body());
    auto* column = new QVBoxLayout(m_dataWait);
    column->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(m_dataWait);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(20, 16, 20, 16);
    auto* panel = new WorldgenDataPanel(data, card);
    panel->setVersion(m_mc);
    inner->addWidget(panel);
    column->addWidget(card);
    column->addStretch(1);

    auto* layout = static_cast<QVBoxLayout*>(body()->layout());
    layout->insertWidget(layout->indexOf(m_scrollArea), m_dataWait, 1);
    m_scrollArea->hide();
    connect(&data, &WorldgenData::finished, this, [this](const QString& release) { dataFinished(release); });
    data.ensure(m_mc);
}

void OreSectionDialog::dataFinished(const QString& release)
{
    if (!m_dataWait || release != WorldgenData::releaseFor(m_mc) || !SeedMap::dataReady(m_mc))
        return;
    m_dataWait->deleteLater();
    m_dataWait = nullptr;
    m_scrollArea->show();
    startRender();
}
