// The loader card of the versions page: lists loader versions for a kind and a
// game version in the background, and installs the chosen loader, the vanilla
// base first when it is missing.
#include "versions/VersionsPage.h"

#include "app/Config.h"
#include "kit/Card.h"
#include "kit/LineIcon.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "versions/LoaderKinds.h"
#include "versions/VersionManager.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// Picking a kind or game version starts a background query for matching loader versions, and a
// generation counter, raised for each query, lets only the newest answer fill the version box.
// Installing either starts the loader at once or stores the request in the three m_pending fields
// while the vanilla base installs. When an install result is passed to continuePendingLoader, a
// matching success starts the stored loader and a matching failure drops it. The boxes also hold
// placeholder texts, so their enabled state and item data tell real choices from messages.
const int kGameVersions = 40;
// Both texts are shown as box items and compared against in installSelectedLoader, so the boxes
// and that check must keep using the same constants.
const QString kLoading = QStringLiteral("加载中…");
const QString kListFailed = QStringLiteral("获取失败");

using LoaderEntries = QList<QPair<QString, QString>>;

} // namespace

Card* VersionsPage::buildLoaderCard()
{
    auto* card = new Card(this);
    setCardShadow(card, true);
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(12);

    auto* tile = new QWidget(card);
    tile->setFixedSize(38, 38);
    tile->setStyleSheet(QStringLiteral("background:#E3ECFD;border-radius:9px;"));
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(tile);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(makeIcon(LineIcon::Tiles, QColor(0xC4871A), 19).pixmap(19, 19));
    tileLayout->addWidget(icon);
    layout->addWidget(tile);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(makeTextLabel(QStringLiteral("模组加载器"), 10, 63, QStringLiteral("#C4871A")));
    texts->addWidget(makeTextLabel(QStringLiteral("与原版并列安装"), 12, 50, QStringLiteral("#B9B9B9")));
    layout->addLayout(texts);
    layout->addStretch();

    m_loaderKindBox = new VokComboBox(card);
    m_loaderKindBox->setFixedSize(110, 32);
    m_loaderKindBox->setToolTip(QStringLiteral("加载器类型"));
    // The kinds are added before the signals are connected, so filling this box does not start a
    // query while the other boxes do not exist yet. The key travels as item data and the name is
    // only shown.
    for (const LoaderKind& kind : loaderKinds())
        m_loaderKindBox->addItem(kind.name, kind.key);
    layout->addWidget(m_loaderKindBox);

    m_gameVersionBox = new VokComboBox(card);
    m_gameVersionBox->setFixedSize(130, 32);
    m_gameVersionBox->setToolTip(QStringLiteral("Minecraft 版本"));
    layout->addWidget(m_gameVersionBox);

    m_loaderVersionBox = new VokComboBox(card);
    m_loaderVersionBox->setFixedSize(170, 32);
    m_loaderVersionBox->setToolTip(QStringLiteral("加载器版本"));
    layout->addWidget(m_loaderVersionBox);

    m_installButton = new VokButton(QStringLiteral("安装"), VokButton::Secondary, card);
    m_installButton->setFixedHeight(32);
    m_installButton->setIcon(makeIcon(LineIcon::Download, QColor(0x16202E), 15));
    layout->addWidget(m_installButton);

    m_loaderStatus = makeTextLabel(QString(), 11, 50, QStringLiteral("#8A8A8A"));
    m_loaderStatus->setObjectName(QStringLiteral("tiny"));
    layout->addWidget(m_loaderStatus);

    const auto comboChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // currentIndexChanged also fires when code changes the selection, which is why the refill
    // functions block signals. The activated signal used below fires only for the user's own
    // choice, so a refill does not drop a waiting request.
    connect(m_loaderKindBox, comboChanged, this, &VersionsPage::reloadFabricLoaders);
    connect(m_gameVersionBox, comboChanged, this, &VersionsPage::reloadFabricLoaders);
    // A choice of the player's own replaces a request still waiting for its vanilla base.
    for (VokComboBox* box : {m_loaderKindBox, m_gameVersionBox, m_loaderVersionBox})
        connect(box, QOverload<int>::of(&QComboBox::activated), this, &VersionsPage::forgetPendingLoader);
    connect(m_installButton, &QPushButton::clicked, this, &VersionsPage::installSelectedLoader);
    return card;
}

void VersionsPage::showCatalogueMissing()
{
    // Without a catalogue both boxes say why they are empty, and neither can be opened.
    const QString text = m_fetching ? kLoading : kListFailed;
    for (VokComboBox* box : {m_gameVersionBox, m_loaderVersionBox}) {
        // Without the blocker, the still enabled game-version box would report the placeholder as
        // a new selection, and reloadFabricLoaders would query loaders for a game version called
        // "加载中…".
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItem(text);
        box->setEnabled(false);
    }
    ++m_loaderGeneration; // a list still on its way belongs to a game version that is gone
}

void VersionsPage::refillGameVersions()
{
    // Until buildLoaderCard has created the box there is nothing to fill, so an early call does
    // nothing.
    if (!m_gameVersionBox)
        return;
    const QStringList releases = firstReleases(m_manifest, kGameVersions);
    if (releases.isEmpty()) {
        showCatalogueMissing();
        return;
    }
    // A disabled box holds a placeholder, not a choice. Treating it as empty makes the comparison
    // at the end differ, so the loader list is queried once a catalogue arrives.
    const QString previous = m_gameVersionBox->isEnabled() ? m_gameVersionBox->currentText() : QString();
    {
        // Clearing and refilling would otherwise emit several index changes, each starting a
        // query. The check after this block makes at most one call instead.
        const QSignalBlocker blocker(m_gameVersionBox);
        // This undoes showCatalogueMissing and has to come before reloadFabricLoaders, which
        // ignores a disabled box.
        m_gameVersionBox->setEnabled(true);
        m_gameVersionBox->clear();
        m_gameVersionBox->addItems(releases);
        int index = m_gameVersionBox->findText(previous, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            index = m_gameVersionBox->findText(Config::instance().lastVersion, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // The earlier choice wins, then the configured last version, then the first entry: if
        // neither is found, index is -1 and qMax(0, -1) selects row 0.
        m_gameVersionBox->setCurrentIndex(qMax(0, index));
    }
    // The list is asked for again only when the chosen game version changed (or none was asked for yet).
    if (m_gameVersionBox->currentText() != previous || m_loaderVersionBox->count() == 0)
        reloadFabricLoaders();
}

// Queries the list for whichever kind is selected, not just one loader. The version box shows a
// disabled placeholder until loaderListArrived replaces it.
void VersionsPage::reloadFabricLoaders()
{
    const QString gameVersion = m_gameVersionBox->currentText();
    if (gameVersion.isEmpty() || !m_gameVersionBox->isEnabled())
        return;
    const QString kind = m_loaderKindBox->currentData().toString();
    m_loaderVersionBox->clear();
    m_loaderVersionBox->addItem(kLoading);
    m_loaderVersionBox->setEnabled(false);
    // If the kind changes while query 5 is running, the new query gets 6, and the answer carrying
    // 5 is dropped on arrival.
    const qint64 generation = ++m_loaderGeneration;

    // The watcher belongs to the card; the task sees only its copied arguments.
    auto* watcher = new QFutureWatcher<LoaderEntries>(m_loaderCard);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        // deleteLater waits for the event loop, so reading the result on the next line is still
        // valid.
        watcher->deleteLater();
        loaderListArrived(generation, watcher->result());
    });
    // This lambda runs on a pool thread and must not touch widgets. The finished handler brings
    // the result back to the page's thread.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [gameVersion, kind] {
        return VersionManager::availableLoaderVersions(gameVersion, kind);
    }));
}

void VersionsPage::loaderListArrived(qint64 generation, const LoaderEntries& entries)
{
    // The player chose another kind or game version meanwhile.
    if (generation != m_loaderGeneration)
        return;
    m_loaderVersionBox->clear();
    if (entries.isEmpty())
        m_loaderVersionBox->addItem(kListFailed);
    // The first value is the text shown and the second is stored as data, which is what gets
    // installed.
    for (const auto& entry : entries)
        m_loaderVersionBox->addItem(entry.first, entry.second);
    m_loaderVersionBox->setEnabled(!entries.isEmpty());
}

void VersionsPage::installSelectedLoader()
{
    const QString kind = m_loaderKindBox->currentData().toString();
    const QString gameVersion = m_gameVersionBox->currentText();
    const QString label = m_loaderVersionBox->currentText();
    const QString loaderVersion = m_loaderVersionBox->currentData().toString();
    // Placeholders are added without data, so loaderVersion is empty for them even before the
    // label is compared.
    if (gameVersion.isEmpty() || loaderVersion.isEmpty() || label == kLoading || label == kListFailed) {
        m_loaderStatus->setText(QStringLiteral("请选择版本"));
        return;
    }
    if (loaderKind(kind).needsVanillaBase && !VersionManager::instance().isInstalled(gameVersion)) {
        // The request is stored before installVanilla is called, so it is already in place
        // whenever the result comes back.
        m_pendingGameVersion = gameVersion;
        m_pendingLoaderVersion = loaderVersion;
        m_pendingLoaderKind = kind;
        m_loaderStatus->setText(QStringLiteral("正在先安装原版 ") + gameVersion + QStringLiteral("…"));
        VersionManager::instance().installVanilla(gameVersion);
        return;
    }
    // An older request still waiting for its base would otherwise start a second loader install
    // when that base finishes.
    forgetPendingLoader();
    m_loaderStatus->setText(QStringLiteral("正在安装 ") + gameVersion + QStringLiteral(" + ") + loaderKind(kind).name
                            + QLatin1Char(' ') + label + QStringLiteral("…"));
    startLoaderInstall(kind, gameVersion, loaderVersion);
}

// Kinds with an installer of their own are matched by key. Any other key, including one newly
// added to loaderKinds, goes to installLoader together with its kind.
void VersionsPage::startLoaderInstall(const QString& kind, const QString& gameVersion, const QString& loaderVersion)
{
    VersionManager& versions = VersionManager::instance();
    if (kind == QLatin1String("forge"))
        versions.installForge(gameVersion, loaderVersion);
    else if (kind == QLatin1String("neoforge"))
        versions.installNeoForge(gameVersion, loaderVersion);
    else if (kind == QLatin1String("optifine"))
        versions.installOptiFine(gameVersion, loaderVersion);
    else if (kind == QLatin1String("liteloader"))
        versions.installLiteLoader(gameVersion, loaderVersion);
    else
        versions.installLoader(kind, gameVersion, loaderVersion);
}

void VersionsPage::forgetPendingLoader()
{
    m_pendingGameVersion.clear();
    m_pendingLoaderVersion.clear();
    m_pendingLoaderKind.clear();
}

void VersionsPage::continuePendingLoader(bool ok, const QString& versionId)
{
    // An empty loader version means nothing is waiting. With a request waiting for 1.20.1, a
    // result for 1.19.4 returns here and leaves it waiting.
    if (m_pendingLoaderVersion.isEmpty() || versionId != m_pendingGameVersion)
        return;
    // A failed base ends the request: a later install of the same version starts no loader.
    if (!ok) {
        forgetPendingLoader();
        return;
    }
    // The values are copied out and the fields cleared before the loader starts, so the request is
    // used once and a later result cannot start it again.
    const QString gameVersion = m_pendingGameVersion;
    const QString kind = m_pendingLoaderKind;
    const QString loaderVersion = m_pendingLoaderVersion;
    forgetPendingLoader();
    startLoaderInstall(kind, gameVersion, loaderVersion);
}

QString VersionsPage::loaderStatusText() const
{
    return m_loaderStatus->text();
}

QStringList VersionsPage::pendingLoaderInstall() const
{
    if (m_pendingLoaderVersion.isEmpty())
        return {};
    // The game version comes first here, while startLoaderInstall takes the kind first.
    return {m_pendingGameVersion, m_pendingLoaderKind, m_pendingLoaderVersion};
}
