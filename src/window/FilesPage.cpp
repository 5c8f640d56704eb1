#include "window/FilesPage.h"

#include "app/Config.h"
#include "kit/Card.h"
#include "kit/MessageBox.h"
#include "kit/Theme.h"
#include "kit/ToggleSwitch.h"
#include "kit/VokButton.h"
#include "window/FileEntries.h"
#include "window/ImportDialog.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

// One row of the table, as read from the disk.
struct FileRowData
{
    files::Entry entry;
    bool switchable = false;
};

namespace {

const char* const categoryLabels[] = {"游戏版本", "模组", "光影", "资源包", "下载缓存"};

QLabel* makeLabel(const QString& text, int pointSize, int weight, const QString& colour)
{
    auto* label = new QLabel(text);
    label->setFont(theme::font(pointSize, weight));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(theme::mapTextColor(colour)));
    return label;
}

QTableWidgetItem* textItem(const QString& text, int pointSize, int weight, const QString& colour)
{
    auto* item = new QTableWidgetItem(text);
    item->setFont(theme::font(pointSize, weight));
    item->setForeground(QColor(colour));
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

void openFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

const QString tableStyle = QStringLiteral(
    "QTableWidget{background:transparent;border:none;color:#16202E;font-size:13px;gridline-color:transparent;"
    "alternate-background-color:transparent;}"
    "QTableWidget::item{padding:0 14px;border-bottom:1px solid #DCE5F4;}"
    "QTableWidget::item:hover{background:#FAFCFF;}"
    "QTableWidget::item:selected{background:transparent;}"
    "QHeaderView{background:transparent;}"
    "QHeaderView::section{background:transparent;color:#77849B;border:none;border-bottom:1px solid #DCE5F4;"
    "padding:0 14px;font-size:11px;font-weight:600;}"
    "QTableCornerButton::section{background:transparent;border:none;}");

} // namespace

FilesPage::FilesPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page"));
    buildUi();
    // The folder is listed when the page is first shown: a game directory with
    // many versions and mods costs rows of widgets the first screen never shows.
    markCategory(0);
}

FilesPage::~FilesPage() = default;

void FilesPage::buildUi()
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 20, 24, 18);
    page->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("文件管理"));
    title->setObjectName(QStringLiteral("h1"));
    title->setFont(theme::font(22, QFont::Bold));
    titles->addWidget(title);
    titles->addWidget(makeLabel(QStringLiteral("各类文件的占用空间"), 12, QFont::Normal, QStringLiteral("#9A9A9A")));
    header->addLayout(titles, 1);
    auto* importButton = new VokButton(QStringLiteral("导入…"), VokButton::Primary, nullptr);
    importButton->setObjectName(QStringLiteral("filesImport"));
    auto* gameDirButton = new VokButton(QStringLiteral("游戏目录"), VokButton::Ghost, nullptr);
    auto* downloadDirButton = new VokButton(QStringLiteral("下载目录"), VokButton::Ghost, nullptr);
    for (VokButton* button : {importButton, gameDirButton, downloadDirButton}) {
        button->setFixedHeight(32);
        header->addWidget(button, 0, Qt::AlignBottom);
    }
    page->addLayout(header);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(4);
    for (int i = 0; i < 5; ++i) {
        auto* segment = new VokButton(QString::fromUtf8(categoryLabels[i]), VokButton::Seg, nullptr);
        segment->setCheckable(true);
        segment->setFixedHeight(34);
        segment->setMinimumWidth(84);
        segment->setObjectName(QStringLiteral("fileSeg%1").arg(i));
        connect(segment, &QPushButton::clicked, this, [this, i] { selectCategory(i); });
        m_segments.append(segment);
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    page->addLayout(segments);

    auto* info = new Card(nullptr);
    setCardShadow(info, true);
    auto* infoLine = new QHBoxLayout(info);
    infoLine->setContentsMargins(16, 8, 10, 8);
    infoLine->setSpacing(10);
    m_pathLabel = makeLabel(QString(), 12, QFont::Normal, QStringLiteral("#B9B9B9"));
    m_pathLabel->setObjectName(QStringLiteral("filesPath"));
    m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoLine->addWidget(m_pathLabel, 1);
    infoLine->addSpacing(6);
    m_summaryPill = makeLabel(QString(), 11, QFont::DemiBold, QStringLiteral("#47546B"));
    m_summaryPill->setObjectName(QStringLiteral("filesSummary"));
    m_summaryPill->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:10px;padding:4px 11px;color:%2;}")
                                     .arg(theme::accentTint(0.14).name(), theme::accent().darker(165).name()));
    infoLine->addWidget(m_summaryPill, 0, Qt::AlignVCenter);
    m_openButton = new VokButton(QStringLiteral("打开"), VokButton::Secondary, nullptr);
    m_openButton->setFixedSize(64, 30);
    infoLine->addWidget(m_openButton);
    page->addWidget(info);

    auto* tableCard = new Card(nullptr);
    setCardShadow(tableCard, true);
    auto* tableColumn = new QVBoxLayout(tableCard);
    tableColumn->setContentsMargins(6, 6, 6, 6);
    tableColumn->setSpacing(0);
    m_table = new QTableWidget(0, 4);
    m_table->setObjectName(QStringLiteral("filesTable"));
    const char* const headers[] = {"名称", "大小", "修改时间", "操作"};
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft, Qt::AlignHCenter};
    for (int c = 0; c < 4; ++c) {
        auto* item = new QTableWidgetItem(QString::fromUtf8(headers[c]));
        item->setTextAlignment(int(alignments[c] | Qt::AlignVCenter));
        m_table->setHorizontalHeaderItem(c, item);
    }
    QHeaderView* top = m_table->horizontalHeader();
    top->setSectionResizeMode(0, QHeaderView::Stretch);
    // The size column is a little wider than 96 px: with the cells' 14 px padding the fonts here
    // need about 80 px for a size such as "1023.9 MB".
    const int widths[] = {110, 132, 140};
    for (int c = 1; c < 4; ++c) {
        top->setSectionResizeMode(c, QHeaderView::Fixed);
        top->resizeSection(c, widths[c - 1]);
    }
    top->setFixedHeight(40);
    top->setHighlightSections(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(52);
    m_table->setShowGrid(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(false);
    m_table->setWordWrap(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setStyleSheet(tableStyle);
    tableColumn->addWidget(m_table);
    page->addWidget(tableCard, 1);

    connect(importButton, &QPushButton::clicked, this, &FilesPage::openImportDialog);
    connect(gameDirButton, &QPushButton::clicked, this, [] { openFolder(Config::instance().gameDir); });
    connect(downloadDirButton, &QPushButton::clicked, this, [this] { openFolder(categoryPath(4)); });
    connect(m_openButton, &QPushButton::clicked, this, [this] { openFolder(categoryPath(m_category)); });
}

QString FilesPage::categoryPath(int index) const
{
    const Config& c = Config::instance();
    switch (index) {
    case 0:
        return c.gameDir + QStringLiteral("/versions");
    case 1:
        return c.gameDir + QStringLiteral("/mods");
    case 2:
        return c.gameDir + QStringLiteral("/shaderpacks");
    case 3:
        return c.gameDir + QStringLiteral("/resourcepacks");
    default:
        return c.downloadDir.isEmpty() ? c.gameDir + QStringLiteral("/downloads") : c.downloadDir;
    }
}

void FilesPage::selectCategory(int index)
{
    markCategory(index);
    refresh();
}

void FilesPage::markCategory(int index)
{
    m_category = index;
    for (int i = 0; i < m_segments.size(); ++i) {
        m_segments.at(i)->setKind(i == index ? VokButton::SegOn : VokButton::Seg);
        m_segments.at(i)->setChecked(i == index);
    }
}

void FilesPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_listed)
        refresh();
}

void FilesPage::refresh()
{
    m_listed = true;
    const QString path = categoryPath(m_category);
    m_pathLabel->setText(path);
    const int scroll = m_table->verticalScrollBar()->value();
    m_table->clearSpans();
    m_table->setRowCount(0);

    if (!QDir(path).exists()) {
        m_summaryPill->setText(QStringLiteral("目录不存在"));
        addMessageRow(QStringLiteral("这个目录还不存在，运行一次对应操作后会自动创建"));
        return;
    }
    const QVector<files::Entry> entries = files::listEntries(path, m_category == 0);
    qint64 total = 0;
    m_table->setRowCount(entries.size());
    for (int row = 0; row < entries.size(); ++row) {
        FileRowData data;
        data.entry = entries.at(row);
        data.switchable = (m_category == 1 || m_category == 2) && !data.entry.isDir;
        total += data.entry.size;
        addEntryRow(row, data);
    }
    m_summaryPill->setText(QStringLiteral("共 %1 项 · %2").arg(entries.size()).arg(files::sizeText(total)));
    if (entries.isEmpty())
        addMessageRow(QStringLiteral("这个分类下还没有文件"));
    if (scroll > 0)
        m_table->verticalScrollBar()->setValue(scroll);
}

void FilesPage::addEntryRow(int row, const FileRowData& data)
{
    const files::Entry& e = data.entry;
    const bool faint = files::stateOf(e.name) != files::EntryState::Normal;
    const QString shownName = files::nameCellText(e.name);
    QTableWidgetItem* name =
        textItem(shownName, 13, QFont::DemiBold, faint ? QStringLiteral("#77849B") : QStringLiteral("#16202E"));
    name->setToolTip(e.path);
    m_table->setItem(row, 0, name);
    QTableWidgetItem* size = textItem(files::sizeText(e.size), 12, QFont::Normal, QStringLiteral("#47546B"));
    size->setTextAlignment(int(Qt::AlignRight | Qt::AlignVCenter));
    m_table->setItem(row, 1, size);
    QTableWidgetItem* time = textItem(files::timeText(e.modified, QDateTime::currentDateTime()), 12, QFont::Normal,
                                      QStringLiteral("#77849B"));
    time->setToolTip(e.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    m_table->setItem(row, 2, time);

    auto* actions = new QWidget;
    auto* line = new QHBoxLayout(actions);
    // The cell's own 14 px padding already keeps the switch and button off the column's edges;
    // with further side margins the two would not fit the 140 px column.
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(8);
    if (data.switchable) {
        const bool disabled = files::stateOf(e.name) == files::EntryState::Disabled;
        auto* toggle = new ToggleSwitch(nullptr);
        toggle->setObjectName(QStringLiteral("fileToggle"));
        toggle->setChecked(!disabled);
        toggle->setToolTip(disabled ? QStringLiteral("当前已禁用，打开即启用")
                                    : QStringLiteral("当前已启用，关闭即禁用"));
        const QString path = e.path;
        connect(toggle, &ToggleSwitch::toggled, this, [this, toggle, path](bool on) { switchEntry(toggle, path, on); });
        line->addWidget(toggle);
    }
    auto* remove = new QPushButton(QStringLiteral("删除"));
    remove->setObjectName(QStringLiteral("rowDel"));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setFixedSize(58, 28);
    const QString path = e.path;
    connect(remove, &QPushButton::clicked, this, [this, path, shownName] { deleteEntry(path, shownName); });
    line->addWidget(remove);
    m_table->setCellWidget(row, 3, actions);
    m_table->setRowHeight(row, 52);
}

void FilesPage::addMessageRow(const QString& text)
{
    m_table->insertRow(0);
    QTableWidgetItem* item = textItem(text, 12, QFont::Normal, QStringLiteral("#77849B"));
    item->setTextAlignment(Qt::AlignCenter);
    m_table->setItem(0, 0, item);
    m_table->setSpan(0, 0, 1, 4);
    m_table->setRowHeight(0, 132);
}

void FilesPage::switchEntry(ToggleSwitch* toggle, const QString& path, bool on)
{
    QString reason;
    if (files::switchEntry(path, on, &reason)) {
        refreshSoon();
        return;
    }
    const QSignalBlocker quiet(toggle);
    toggle->setChecked(!on);
    msg::notice(this, QStringLiteral("改名失败"), reason, QStringLiteral("关掉占用它的程序后再试一次。"), msg::Danger);
}

void FilesPage::deleteEntry(const QString& path, const QString& shownName)
{
    if (!msg::confirm(this, QStringLiteral("删除确认"), QStringLiteral("确定删除「%1」？").arg(shownName),
                      QStringLiteral("文件会直接移出磁盘，不进回收站，此操作不可撤销。"), QStringLiteral("删除"),
                      QStringLiteral("取消"), true))
        return;
    QString reason;
    if (!files::deleteEntry(categoryPath(m_category), path, &reason)) {
        msg::notice(this, QStringLiteral("删除失败"), reason,
                    QStringLiteral("关掉正在使用它的程序（游戏 / 资源管理器预览）后再试。"), msg::Danger);
    }
    refreshSoon();
}

void FilesPage::refreshSoon()
{
    QTimer::singleShot(0, this, &FilesPage::refresh);
}

void FilesPage::openImportDialog()
{
    QWidget* host = window();
    auto* dialog = new ImportDialog(host);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->adjustSize();
    dialog->move(host->frameGeometry().center() - dialog->rect().center());
    connect(dialog, &ImportDialog::gameDirChanged, this, [this] {
        refresh();
        emit gameDirChanged();
    });
    dialog->show();
}
