// The search side of the mod center: searches and further pages, the grid of
// result cards, their letter tiles and arriving icons.
#include "mods/ModsPage.h"

#include "app/Format.h"
#include "app/TransferError.h"
#include "kit/Badge.h"
#include "kit/Card.h"
#include "kit/LineIcon.h"
#include "kit/LoadingBlock.h"
#include "kit/TextLabel.h"
#include "kit/TextStyle.h"
#include "kit/Theme.h"
#include "kit/VokButton.h"
#include "mods/ModCenterRules.h"
#include "mods/ModManager.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const int kIconSize = 56;
const int kMoreMargin = 24; // a further page is asked for this close to the end

bool isShader(const QString& kind)
{
    return kind == QLatin1String("shader");
}

QLabel* plainLabel(const QString& text, int pointSize, int weight, const QString& colour)
{
    QLabel* label = makeTextLabel(text, pointSize, weight, colour);
    label->setTextFormat(Qt::PlainText);
    return label;
}

Badge* loaderBadge(const QStringList& categories, QWidget* parent)
{
    switch (modcenter::cardBadge(categories)) {
    case modcenter::CardBadge::Fabric:
        return new Badge(QStringLiteral("FABRIC"), QColor(0x7B3FC4), parent);
    case modcenter::CardBadge::Forge:
        return new Badge(QStringLiteral("FORGE"), QColor(0x1D5BD6), parent);
    case modcenter::CardBadge::None:
        break;
    }
    return nullptr;
}

} // namespace

QPixmap letterTile(const QString& text, const QString& colour, int size)
{
    QPixmap tile(size, size);
    tile.fill(Qt::transparent);
    const QColor base(modcenter::tileColour(text, QColor::isValidColor(colour) ? colour : QString()));
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, base.lighter(135));
    gradient.setColorAt(1, base.darker(120));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0, 0, size, size), 10, 10);
    QFont font(theme::uiFamily());
    font.setPointSize(qMax(1, int(size * 0.42)));
    font.setWeight(75);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 235));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, modcenter::tileLetter(text));
    return tile;
}

void ModsPage::runSearch()
{
    m_debounce.stop(); // this search covers the pending edit too
    m_loadingMore = false;
    m_offset = 0;
    m_loading = true;
    m_hasMore = false;
    const bool shader = isShader(m_kind);
    m_status->setText(shader ? QStringLiteral("正在加载光影…") : QStringLiteral("正在加载模组…"));
    clearResults();
    auto* block = new LoadingBlock(shader ? QStringLiteral("正在从 Modrinth 拉取光影…")
                                          : QStringLiteral("正在从 Modrinth 拉取模组…"),
                                   34, m_resultsHost);
    m_resultsGrid->addWidget(block, 0, 0, 1, 2);
    m_resultsGrid->setRowStretch(1, 1);
    m_searchKind = m_kind;
    ModManager::instance()->search(m_search->text().trimmed(), 0, modcenter::kPageSize, m_kind, currentFilter());
}

void ModsPage::loadMore()
{
    const QScrollBar* bar = m_resultsScroll->verticalScrollBar();
    if (bar->maximum() <= 0 || bar->value() < bar->maximum() - kMoreMargin)
        return;
    if (m_loading || !m_hasMore || m_loadingMore)
        return;
    m_offset += modcenter::kPageSize;
    m_loading = true;
    m_loadingMore = true;
    m_status->setText(isShader(m_kind) ? QStringLiteral("正在加载更多光影…") : QStringLiteral("正在加载更多模组…"));
    auto* block = new LoadingBlock(QStringLiteral("正在加载更多…"), 22, m_resultsHost);
    m_resultsGrid->addWidget(block, (m_results.size() + 1) / 2, 0, 1, 2);
    m_moreBlock = block;
    m_searchKind = m_kind;
    ModManager::instance()->search(m_search->text().trimmed(), m_offset, modcenter::kPageSize, m_kind, currentFilter());
}

void ModsPage::onSearchFinished(const QList<ModHit>& hits, int total)
{
    m_total = total;
    m_searched = true;
    m_loading = false;
    if (m_loadingMore)
        m_results += hits;
    else
        m_results = hits;
    m_resultsKind = m_searchKind;
    m_loadingMore = false;
    m_hasMore = m_results.size() < total;
    m_status->setText(
        (isShader(m_kind) ? QStringLiteral("找到 %1 个光影") : QStringLiteral("找到 %1 个模组")).arg(total));
    rebuildResults();
}

void ModsPage::onSearchFailed(const QString& error)
{
    m_loading = false;
    if (m_loadingMore) {
        // The cards stay; the same page is asked for again at the next scroll near the end.
        m_loadingMore = false;
        m_offset -= modcenter::kPageSize;
        if (m_moreBlock) {
            m_resultsGrid->removeWidget(m_moreBlock);
            m_moreBlock->deleteLater();
        }
        m_status->setText(QStringLiteral("加载更多失败：") + transferErrorText(error));
        return;
    }
    m_status->setText(QStringLiteral("搜索失败：") + transferErrorText(error));
    clearResults();
    auto* label = new QLabel(QStringLiteral("没拉取到模组列表：") + transferErrorText(error), m_resultsHost);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(theme::font(12, 50));
    label->setStyleSheet(QStringLiteral("color:%1;padding:40px;").arg(QColor(theme::palette::danger).name()));
    m_resultsGrid->addWidget(label, 0, 0, 1, 2);
}

void ModsPage::clearResults()
{
    while (QLayoutItem* item = m_resultsGrid->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (int row = 0; row < m_resultsGrid->rowCount(); ++row)
        m_resultsGrid->setRowStretch(row, 0);
    m_iconLabels.clear();
}

void ModsPage::rebuildResults()
{
    clearResults();
    if (m_results.isEmpty()) {
        QLabel* label = makeTextLabel(m_searched ? QStringLiteral("没有找到匹配的模组，换个关键词试试")
                                                 : QStringLiteral("正在准备模组列表…"),
                                      12, 50, QStringLiteral("#8A8A8A"));
        label->setParent(m_resultsHost);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(
            QStringLiteral("color:%1;padding:40px;").arg(theme::mapTextColor(QStringLiteral("#8A8A8A"))));
        m_resultsGrid->addWidget(label, 0, 0, 1, 2);
        return;
    }
    for (int i = 0; i < m_results.size(); ++i)
        m_resultsGrid->addWidget(buildCard(m_results.at(i), m_resultsKind), i / 2, i % 2);
    m_resultsGrid->setRowStretch(m_results.size() / 2 + 1, 1);
}

QWidget* ModsPage::buildCard(const ModHit& hit, const QString& kind)
{
    auto* card = new Card(m_resultsHost);
    card->setFixedHeight(124);
    card->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    auto* icon = new QLabel(card);
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setPixmap(letterTile(hit.title, hit.color, kIconSize));
    layout->addWidget(icon, 0, Qt::AlignTop);
    if (!hit.iconUrl.isEmpty()) {
        // Entered first: a known icon arrives during requestIcon itself.
        m_iconLabels.insert(hit.iconUrl, icon);
        ModManager::instance()->requestIcon(hit.iconUrl);
    }

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    const QFont titleFont = theme::font(13, 75);
    QLabel* title = plainLabel(QFontMetrics(titleFont).elidedText(hit.title, Qt::ElideRight, 260), 13, 75,
                               QStringLiteral("#FFFFFF"));
    title->setObjectName(QStringLiteral("modTitle"));
    title->setToolTip(plainToolTip(hit.title));
    titleRow->addWidget(title);
    if (Badge* badge = loaderBadge(hit.categories, card))
        titleRow->addWidget(badge);
    titleRow->addStretch();
    column->addLayout(titleRow);

    QLabel* description =
        plainLabel(theme::elideLines(hit.description, theme::font(11, 50), 330, 2), 11, 50, QStringLiteral("#9A9A9A"));
    description->setWordWrap(true);
    description->setFixedHeight(38);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(description);
    column->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(4);
    auto* downloadIcon = new QLabel(card);
    downloadIcon->setPixmap(makeIcon(LineIcon::Download, QColor(theme::palette::textMute), 12).pixmap(12, 12));
    bottom->addWidget(downloadIcon);
    bottom->addWidget(
        makeTextLabel(formatCount(hit.downloads) + QStringLiteral(" 下载"), 10, 50, QStringLiteral("#8A8A8A")));
    if (!hit.author.isEmpty()) {
        bottom->addSpacing(6);
        bottom->addWidget(plainLabel(QStringLiteral("by ") + hit.author, 10, 50, QStringLiteral("#8A8A8A")));
    }
    bottom->addStretch();
    auto* install = new VokButton(QStringLiteral("安装"), VokButton::TabOn, card);
    install->setObjectName(QStringLiteral("installMod"));
    install->setFixedSize(66, 28);
    install->setStyleSheet(
        QStringLiteral("QPushButton{padding:0px;font-size:12px;border:0px;background:transparent;}"));
    connect(install, &QPushButton::clicked, this,
            [this, hit, kind, install] { openInstallDialog(hit, kind, install); });
    bottom->addWidget(install);
    column->addLayout(bottom);
    layout->addLayout(column, 1);
    return card;
}

void ModsPage::onIconReady(const QString& url, const QPixmap& picture)
{
    const QPointer<QLabel> label = m_iconLabels.value(url);
    if (!label)
        return;
    QPixmap icon(kIconSize, kIconSize);
    icon.fill(Qt::transparent);
    if (!picture.isNull()) {
        const QPixmap scaled =
            picture.scaled(kIconSize, kIconSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, kIconSize, kIconSize), 10, 10);
        painter.setClipPath(clip);
        painter.drawPixmap((kIconSize - scaled.width()) / 2, (kIconSize - scaled.height()) / 2, scaled);
    }
    label->setPixmap(icon);
}
