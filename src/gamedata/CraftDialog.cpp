#include "gamedata/CraftDialog.h"

#include "gamedata/AssetStore.h"
#include "gamedata/CraftView.h"
#include "gamedata/GameData.h"
#include "gamedata/GameDataPanel.h"
#include "kit/TextStyle.h"
#include "kit/Theme.h"
#include "kit/VokComboBox.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kText = QStringLiteral("#16202E");
const QString kDim = QStringLiteral("#47546B");
const QString kMute = QStringLiteral("#77849B");

// A label holding a picture on a transparent ground.
QLabel* pictureLabel(const QPixmap& pixmap, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// One ingredient or output slot: the item's icon in a rounded frame, its name as tool tip.
QFrame* makeItemSlot(const QString& id, QWidget* parent)
{
    AssetStore* store = AssetStore::instance();
    auto* slot = new QFrame(parent);
    slot->setObjectName(QStringLiteral("craftSlot"));
    slot->setFixedSize(48, 48);
    slot->setStyleSheet(QStringLiteral("QFrame#craftSlot{background:%1;border:1px solid %2;border-radius:8px;}")
                            .arg(QStringLiteral("#F8FBFF"), QStringLiteral("#DCE5F4")));
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* icon = pictureLabel(id.isEmpty() ? QPixmap() : store->icon(id, 34), slot);
    icon->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    layout->addWidget(icon, 0, Qt::AlignCenter);
    if (!id.isEmpty())
        slot->setToolTip(plainToolTip(craft::slotToolTip(id, *store)));
    return slot;
}

// The dashed look of an empty cell of the 3 × 3 grid.
void markEmpty(QFrame* slot)
{
    slot->setStyleSheet(
        QStringLiteral("QFrame#craftSlot{background:transparent;border:1px dashed %1;border-radius:8px;}")
            .arg(QStringLiteral("#C9D5E8")));
}

} // namespace

CraftDialog::CraftDialog(QWidget* parent) : ToolDialog(QStringLiteral("合成表"), parent)
{
    resize(1040, 700);
    setMinimumSize(860, 580);
    AssetStore::instance()->load();
    buildUi();

    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuildList(m_search->text()); });
    connect(m_typeFilter, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { rebuildList(m_search->text()); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        const QString id = m_list->item(row)->data(Qt::UserRole).toString();
        if (id != m_currentId)
            showItem(id);
    });
    // Recipes, names and icons come from game data built on this machine, possibly only now.
    connect(GameData::instance(), &GameData::buildFinished, this, &CraftDialog::onGameDataBuilt);
    GameData::instance()->ensure();

    showMissingData();
    const QString wanted = qEnvironmentVariable("DOSK_CRAFT_ITEM");
    if (!wanted.isEmpty())
        m_search->setText(wanted);
    rebuildList(m_search->text());
    selectStartRow(wanted);
}

void CraftDialog::buildUi()
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    m_search = new QLineEdit(body());
    m_search->setObjectName(QStringLiteral("craftSearch"));
    m_search->setPlaceholderText(QStringLiteral("搜索物品或材料，例如：活塞 / 钻石 / 木板"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedHeight(34);
    top->addWidget(m_search, 1);
    m_typeFilter = new VokComboBox(body());
    m_typeFilter->setFixedSize(120, 34);
    m_typeFilter->addItems(craft::typeClassNames());
    top->addWidget(m_typeFilter);
    m_status = styledLabel(QStringLiteral("-"), 10, QFont::Normal, kMute, body());
    top->addWidget(m_status);
    layout->addLayout(top);

    auto* main = new QHBoxLayout;
    main->setSpacing(14);
    m_list = new QListWidget(body());
    m_list->setFixedWidth(300);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(26, 26));
    m_list->setStyleSheet(QStringLiteral("QListWidget{background:transparent;border:none;outline:none;}"
                                         "QListWidget::item{padding:7px 8px;border-radius:8px;color:%1;}"
                                         "QListWidget::item:selected{background:%2;color:%3;}"
                                         "QListWidget::item:hover{background:%4;}")
                              .arg(kDim, QStringLiteral("#E3ECFD"), QStringLiteral("#1D5BD6"),
                                   QStringLiteral("#EAF0FB")));
    main->addWidget(m_list);

    auto* cardColumn = new QVBoxLayout;
    cardColumn->setSpacing(10);
    cardColumn->addWidget(new GameDataPanel(body()));
    m_scroll = new QScrollArea(body());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("craftCards"));
    m_content->setStyleSheet(QStringLiteral("background:transparent;"));
    m_cards = new QVBoxLayout(m_content);
    m_cards->setContentsMargins(0, 0, 8, 0);
    m_cards->setSpacing(12);
    m_cards->addStretch(1);
    m_scroll->setWidget(m_content);
    cardColumn->addWidget(m_scroll, 1);
    main->addLayout(cardColumn, 1);
    layout->addLayout(main, 1);
}

void CraftDialog::showMissingData()
{
    const AssetStore* store = AssetStore::instance();
    if (!store->ready)
        m_status->setText(QStringLiteral("数据缺失：%1").arg(store->error));
}

void CraftDialog::selectStartRow(const QString& wanted)
{
    if (m_list->count() == 0)
        return;
    int row = 0;
    if (!wanted.isEmpty()) {
        for (int i = 0; i < m_list->count(); ++i) {
            if (m_list->item(i)->text() == wanted) {
                row = i;
                break;
            }
        }
    }
    m_list->setCurrentRow(row);
}

void CraftDialog::rebuildList(const QString& query)
{
    AssetStore* store = AssetStore::instance();
    m_list->blockSignals(true);
    m_list->clear();
    const QStringList ids = craft::listedItems(*store, query, m_typeFilter->currentIndex());
    for (const QString& id : ids) {
        auto* item = new QListWidgetItem(QIcon(store->icon(id, 26)), store->displayName(id));
        item->setData(Qt::UserRole, id);
        item->setToolTip(plainToolTip(craft::itemToolTip(id, store->recipesFor(id).size())));
        m_list->addItem(item);
    }
    m_list->blockSignals(false);
    if (store->ready)
        m_status->setText(craft::statusText(m_list->count(), store->recipes.size()));
    m_currentId = QString();
    if (m_list->count() == 0)
        showItem(QString());
    else
        m_list->setCurrentRow(0);
}

void CraftDialog::clearCards()
{
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_cards->addStretch(1);
}

void CraftDialog::showItem(const QString& id)
{
    m_currentId = id;
    clearCards();
    if (id.isEmpty()) {
        QLabel* notice = styledLabel(QStringLiteral("没有匹配的物品"), 13, QFont::DemiBold, kMute, m_content);
        notice->setAlignment(Qt::AlignCenter);
        m_cards->insertWidget(0, notice);
        return;
    }
    m_cards->insertWidget(0, makeItemHeader(id));
    int position = 1;
    for (int index : AssetStore::instance()->recipesFor(id))
        m_cards->insertWidget(position++, makeRecipeCard(index));
}

QWidget* CraftDialog::makeItemHeader(const QString& id)
{
    AssetStore* store = AssetStore::instance();
    auto* header = new QWidget(m_content);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(2, 2, 2, 4);
    row->setSpacing(10);
    QLabel* icon = pictureLabel(store->icon(id, 40), header);
    icon->setFixedSize(40, 40);
    icon->setStyleSheet(QStringLiteral("background:transparent;"));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(styledLabel(store->displayName(id), 17, QFont::Bold, kText, header));
    texts->addWidget(
        styledLabel(craft::headerLine(id, store->recipesFor(id).size()), 10, QFont::Normal, kMute, header));
    row->addLayout(texts, 1);
    return header;
}

QFrame* CraftDialog::makeRecipeCard(int recipeIndex)
{
    AssetStore* store = AssetStore::instance();
    const Recipe& recipe = store->recipes.at(recipeIndex);
    auto* card = new QFrame(m_content);
    card->setObjectName(QStringLiteral("craftCard"));
    card->setStyleSheet(QStringLiteral("QFrame#craftCard{background:%1;border:1px solid %2;border-radius:12px;}")
                            .arg(QStringLiteral("#F8FBFF"), QStringLiteral("#DCE5F4")));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(styledLabel(craft::cardTitle(recipe.type), 11, QFont::DemiBold, theme::accent().name(), card));
    const QString cooking = craft::cookingText(recipe);
    if (!cooking.isEmpty())
        header->addWidget(styledLabel(cooking, 10, QFont::Normal, kMute, card));
    header->addStretch(1);
    header->addWidget(styledLabel(QStringLiteral("产出 ×%1").arg(recipe.count), 11, QFont::DemiBold, kDim, card));
    column->addLayout(header);

    auto* bodyRow = new QHBoxLayout;
    bodyRow->setSpacing(14);
    QWidget* inputs = makeInputs(recipe, card);
    bodyRow->addWidget(inputs, 0, Qt::AlignVCenter);
    if (qEnvironmentVariableIsSet("DOSK_SHOW_DEBUG")) {
        qDebug() << "recipe" << recipe.result << recipe.type << recipe.width << recipe.height << "grid"
                 << recipe.grid[0] << recipe.grid[1] << recipe.grid[2] << recipe.grid[3] << recipe.grid[4] << "inSize"
                 << inputs->size() << "inMin" << inputs->minimumSize() << "slots"
                 << inputs->findChildren<QFrame*>().size();
    }
    bodyRow->addWidget(styledLabel(QStringLiteral("→"), 22, QFont::Bold, kMute, card), 0, Qt::AlignVCenter);
    bodyRow->addWidget(makeOutput(recipe, card), 0, Qt::AlignVCenter);
    bodyRow->addStretch(1);
    column->addLayout(bodyRow);

    const QString tags = craft::tagLine(recipe, *store);
    if (!tags.isEmpty()) {
        QLabel* line = styledLabel(tags, 10, QFont::Normal, kMute, card);
        line->setWordWrap(true);
        column->addWidget(line);
    }
    if (recipe.type == QLatin1String("special"))
        column->addWidget(styledLabel(QStringLiteral("特殊配方：") + recipe.note, 10, QFont::Normal, kMute, card));
    if (recipe.type == QLatin1String("smithing_trim")) {
        QLabel* trim = styledLabel(QStringLiteral("把纹饰锻造模板 + 盔甲 + 材料放进锻造台，保留原盔甲并加上纹饰"), 10,
                                   QFont::Normal, kMute, card);
        trim->setWordWrap(true);
        column->addWidget(trim);
    }
    return card;
}

QWidget* CraftDialog::makeInputs(const Recipe& recipe, QWidget* parent)
{
    auto* inputs = new QWidget(parent);
    auto* grid = new QGridLayout(inputs);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    switch (craft::inputLayout(recipe.type)) {
    case craft::InputLayout::Single:
        grid->addWidget(makeItemSlot(recipe.grid[0], inputs), 0, 0, Qt::AlignCenter);
        inputs->setFixedSize(56, 56);
        break;
    case craft::InputLayout::Smithing:
        for (int i = 0; i < 3; ++i)
            grid->addWidget(makeItemSlot(recipe.grid[size_t(i)], inputs), 0, i, Qt::AlignCenter);
        inputs->setFixedHeight(56);
        break;
    case craft::InputLayout::Special:
        grid->addWidget(styledLabel(QStringLiteral("这类配方没有固定摆法，\n按游戏内规则合成"), 11, QFont::Normal,
                                    kMute, inputs),
                        0, 0, Qt::AlignCenter);
        break;
    case craft::InputLayout::Grid: {
        const std::array<QString, 9> cells = craft::gridCells(recipe);
        for (int cell = 0; cell < 9; ++cell) {
            QFrame* slot = makeItemSlot(cells[size_t(cell)], inputs);
            if (cells[size_t(cell)].isEmpty())
                markEmpty(slot);
            grid->addWidget(slot, cell / 3, cell % 3, Qt::AlignCenter);
        }
        inputs->setFixedSize(152, 152);
        break;
    }
    }
    return inputs;
}

QWidget* CraftDialog::makeOutput(const Recipe& recipe, QWidget* parent)
{
    AssetStore* store = AssetStore::instance();
    auto* output = new QWidget(parent);
    auto* column = new QVBoxLayout(output);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* icon = pictureLabel(store->icon(recipe.result, 48), output);
    icon->setStyleSheet(QStringLiteral("background:transparent;"));
    column->addWidget(icon, 0, Qt::AlignCenter);
    QLabel* name = styledLabel(store->displayName(recipe.result), 11, QFont::DemiBold, kText, output);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name, 0, Qt::AlignCenter);
    return output;
}

void CraftDialog::onGameDataBuilt(bool ok)
{
    if (!ok)
        return;
    AssetStore::instance()->load();
    showMissingData();
    rebuildList(m_search->text());
}
