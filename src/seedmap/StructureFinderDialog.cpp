#include "seedmap/StructureFinderDialog.h"

#include "kit/Card.h"
#include "kit/ToolTable.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "seedmap/DataReady.h"
#include "seedmap/FinderTexts.h"
#include "seedmap/SeedMapTables.h"
#include "seedmap/StructureSearch.h"
#include "seedmap/WorldgenData.h"
#include "seedmap/WorldgenDataPanel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

const QString kGuidance = QStringLiteral(
    "选好结构类型和半径，点「查找」就行。矿井、宝藏、紫晶洞这类密集结构数量很多，会自动只留下离中心最近的那些。");
const QString kLootTool = QStringLiteral("loot");

StructureFinderDialog::Services withDefaults(StructureFinderDialog::Services services)
{
    if (!services.search)
        services.search = &SeedMap::findStructures;
    if (!services.data)
        services.data = &WorldgenData::instance();
    if (!services.prepare) {
        WorldgenData* data = services.data;
        services.prepare = [data](int mc) { data->ensure(mc); };
    }
    return services;
}

} // namespace

void styleRowButton(QPushButton* button, int width)
{
    button->setFixedWidth(width);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid %2;border-radius:6px;padding:0px;"
                                         "font-size:11px;color:%3;}QPushButton:hover{border-color:%4;color:#FFFFFF;}")
                              .arg(QStringLiteral("#EAF0FB"), QStringLiteral("#DCE5F4"), QStringLiteral("#47546B"),
                                   QStringLiteral("#C4D2E8")));
}

StructureFinderDialog::StructureFinderDialog(quint64 seed, int mc, int dim, int centreX, int centreZ, QWidget* parent)
    : StructureFinderDialog(seed, mc, dim, centreX, centreZ, parent, Services())
{
}

StructureFinderDialog::StructureFinderDialog(quint64 seed, int mc, int dim, int centreX, int centreZ, QWidget* parent,
                                             Services services)
    : ToolDialog(structureFinder::titleText(dim), parent),
      m_seed(seed),
      m_mc(mc),
      m_dim(dim),
      m_centreX(centreX),
      m_centreZ(centreZ),
      m_services(withDefaults(std::move(services)))
{
    setMinimumSize(560, 560);
    resize(620, 640);
    buildUi();
    fillTypes();

    m_watcher = new QFutureWatcher<QList<StructureHit>>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &StructureFinderDialog::showResults);
    connect(m_findButton, &QPushButton::clicked, this, &StructureFinderDialog::doFind);
    // Closing ends the dialog's work: a running search is told to stop and its rows never come.
    connect(this, &QDialog::finished, this, [this] {
        m_closed = true;
        stopSearch();
    });

    if (SeedMap::dataReady(m_mc))
        doFind();
    else
        waitForData();
}

StructureFinderDialog::~StructureFinderDialog()
{
    stopSearch();
}

void StructureFinderDialog::buildUi()
{
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QLabel(structureFinder::headerText(m_centreX, m_centreZ, m_seed), body());
    header->setObjectName(QStringLiteral("tiny"));
    header->setWordWrap(true);
    column->addWidget(header);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    m_typeBox = new VokComboBox(body());
    m_typeBox->setObjectName(QStringLiteral("finderType"));
    m_typeBox->setFixedHeight(32);
    controls->addWidget(m_typeBox, 1);
    controls->addWidget(new QLabel(QStringLiteral("半径"), body()));
    m_radiusBox = new QSpinBox(body());
    m_radiusBox->setObjectName(QStringLiteral("finderRadius"));
    m_radiusBox->setRange(256, 4000);
    m_radiusBox->setSingleStep(256);
    m_radiusBox->setValue(1536);
    m_radiusBox->setSuffix(QStringLiteral(" 格"));
    m_radiusBox->setFixedSize(110, 32);
    controls->addWidget(m_radiusBox);
    m_findButton = new VokButton(QStringLiteral("查找"), VokButton::Primary, body());
    m_findButton->setObjectName(QStringLiteral("finderFind"));
    m_findButton->setFixedSize(84, 32);
    controls->addWidget(m_findButton);
    column->addLayout(controls);

    m_statusLabel = new QLabel(kGuidance, body());
    m_statusLabel->setObjectName(QStringLiteral("tiny"));
    m_statusLabel->setWordWrap(true);
    column->addWidget(m_statusLabel);

    auto* card = new Card(body());
    m_cardLayout = new QVBoxLayout(card);
    m_cardLayout->setContentsMargins(6, 6, 6, 6);
    m_cardLayout->setSpacing(0);
    m_scrollArea = new QScrollArea(card);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_listWidget = new QWidget(m_scrollArea);
    m_listWidget->setObjectName(QStringLiteral("finderList"));
    m_listLayout = new QVBoxLayout(m_listWidget);
    m_listLayout->setContentsMargins(2, 2, 2, 2);
    m_listLayout->setSpacing(3);
    m_listLayout->addStretch(1);
    m_scrollArea->setWidget(m_listWidget);
    m_cardLayout->addWidget(m_scrollArea);
    column->addWidget(card, 1);
}

void StructureFinderDialog::fillTypes()
{
    m_typeBox->addItem(QStringLiteral("全部结构"), -1);
    for (const SeedMap::CatalogueEntry& entry : SeedMap::structureCatalogue(m_dim))
        m_typeBox->addItem(structureFinder::kindText(entry), entry.type);
}

void StructureFinderDialog::waitForData()
{
    m_dataPanel = new WorldgenDataPanel(*m_services.data, m_scrollArea->parentWidget());
    m_dataPanel->setVersion(m_mc);
    m_scrollArea->hide();
    m_cardLayout->addWidget(m_dataPanel);
    m_cardLayout->addStretch(1);
    m_findButton->setEnabled(false);
    connect(m_services.data, &WorldgenData::finished, this,
            [this](const QString& release, const WorldgenOutcome& outcome) { dataBuilt(release, outcome.ok()); });
    m_services.prepare(m_mc);
}

void StructureFinderDialog::dataBuilt(const QString& release, bool ok)
{
    // A failed build stays on the panel, which offers to try again.
    if (!m_dataPanel || release != m_dataPanel->release() || !ok || !SeedMap::dataReady(m_mc))
        return;
    disconnect(m_services.data, &WorldgenData::finished, this, nullptr);
    // The panel and the stretch below it give their place back to the list.
    while (m_cardLayout->count() > 1)
        delete m_cardLayout->takeAt(1);
    m_dataPanel->deleteLater();
    m_dataPanel = nullptr;
    m_scrollArea->show();
    m_findButton->setEnabled(true);
    if (!m_closed)
        doFind();
}

void StructureFinderDialog::doFind()
{
    if (m_watcher->isRunning() || m_closed || m_dataPanel)
        return;
    const int type = m_typeBox->currentData().toInt();
    const int radius = m_radiusBox->value();
    m_findButton->setEnabled(false);
    m_findButton->setText(QStringLiteral("查找中…"));
    m_statusLabel->setText(QStringLiteral("正在扫这颗种子的结构，稍等一下…"));
    clearRows();

    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stop = stop;
    const auto search = m_services.search;
    const quint64 seed = m_seed;
    const int mc = m_mc;
    const int dim = m_dim;
    const int centreX = m_centreX;
    const int centreZ = m_centreZ;
    // The task owns copies only: it may outlive the dialog, which then drops its result.
    m_watcher->setFuture(QtConcurrent::run([search, stop, seed, mc, dim, type, centreX, centreZ, radius] {
        return search(seed, mc, dim, type, centreX, centreZ, radius, structureFinder::MaxHits, stop.get());
    }));
}

void StructureFinderDialog::stopSearch()
{
    if (m_stop)
        m_stop->store(true);
}

void StructureFinderDialog::clearRows()
{
    // Everything but the trailing stretch, so the next rows start at the top.
    while (m_listLayout->count() > 1) {
        QLayoutItem* item = m_listLayout->takeAt(0);
        if (QWidget* widget = item->widget()) {
            // Out of sight at once, as the deletion waits for the event loop.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void StructureFinderDialog::insertRow(QWidget* row)
{
    m_listLayout->insertWidget(m_listLayout->count() - 1, row);
}

void StructureFinderDialog::showResults()
{
    m_findButton->setEnabled(true);
    m_findButton->setText(QStringLiteral("查找"));
    if (m_closed)
        return;
    const QList<StructureHit> hits = m_watcher->result();
    const QString name = m_typeBox->currentText();
    const int radius = m_radiusBox->value();

    if (hits.isEmpty()) {
        m_statusLabel->setText(structureFinder::notFoundText(name, radius));
        auto* none = new QLabel(QStringLiteral("没找到"), m_listWidget);
        none->setObjectName(QStringLiteral("tiny"));
        none->setAlignment(Qt::AlignCenter);
        insertRow(none);
        return;
    }
    m_statusLabel->setText(structureFinder::summaryText(name, radius, hits.size()));
    for (const StructureHit& hit : hits)
        insertRow(makeRow(hit));
}

QWidget* StructureFinderDialog::makeRow(const StructureHit& hit)
{
    auto* row = new QWidget(m_listWidget);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 5, 6, 5);
    layout->setSpacing(8);

    auto* dot = new QLabel(row);
    dot->setFixedSize(12, 12);
    dot->setStyleSheet(
        QStringLiteral("background:%1;border-radius:6px;").arg(SeedMap::structureColor(hit.type).name()));
    layout->addWidget(dot);

    auto* text = new QLabel(structureFinder::rowText(hit, m_centreX, m_centreZ), row);
    text->setStyleSheet(QStringLiteral("color:%1;").arg(QStringLiteral("#16202E")));
    layout->addWidget(text, 1);

    auto* teleport = new QPushButton(QStringLiteral("tp"), row);
    teleport->setObjectName(QStringLiteral("finderTeleport"));
    teleport->setToolTip(QStringLiteral("复制传送指令"));
    styleRowButton(teleport, 34);
    connect(teleport, &QPushButton::clicked, this, [this, hit] { copyTeleport(hit); });
    layout->addWidget(teleport);

    auto* loot = new QPushButton(QStringLiteral("战利品"), row);
    loot->setObjectName(QStringLiteral("finderLoot"));
    styleRowButton(loot, 60);
    if (toolTable::hasTool(kLootTool)) {
        loot->setToolTip(QStringLiteral("查看这个结构宝箱的物品概率与期望"));
        connect(loot, &QPushButton::clicked, this, [this, hit] { openLoot(hit); });
    } else {
        loot->setEnabled(false);
        loot->setToolTip(QStringLiteral("此版本尚未包含战利品计算器"));
    }
    layout->addWidget(loot);

    auto* centre = new QPushButton(QStringLiteral("居中"), row);
    centre->setObjectName(QStringLiteral("finderCentre"));
    centre->setToolTip(QStringLiteral("在主地图居中到该结构"));
    styleRowButton(centre, 48);
    connect(centre, &QPushButton::clicked, this, [this, hit] { emit goTo(hit.x, hit.z); });
    layout->addWidget(centre);
    return row;
}

void StructureFinderDialog::copyTeleport(const StructureHit& hit)
{
    const QString command = structureFinder::teleportText(m_dim, hit.x, hit.z);
    QGuiApplication::clipboard()->setText(command);
    m_statusLabel->setText(QStringLiteral("传送指令已复制：") + command);
}

void StructureFinderDialog::openLoot(const StructureHit& hit)
{
    QWidget* loot =
        toolTable::createTool(kLootTool, this, {{QStringLiteral("title"), SeedMap::structureName(hit.type)}});
    if (!loot)
        return;
    loot->setAttribute(Qt::WA_DeleteOnClose);
    loot->adjustSize();
    loot->move(frameGeometry().center() - QPoint(loot->width() / 2, loot->height() / 2));
    loot->show();
}
