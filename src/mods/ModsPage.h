#pragma once

#include "mods/ModRecords.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SmoothBar;
class ToggleSwitch;
class VokButton;
class VokComboBox;

// The mod center: Modrinth search per content kind with a two-column grid of
// result cards and installs through the version picker, and the installed
// tab over the local mods folder. Every network and file operation goes
// through ModManager; the page only shows what it reports.
class ModsPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ModsPage)

public:
    explicit ModsPage(QWidget* parent);

    // Re-reads the settings and the local folder; searches again when the launch version changed.
    void refresh();
    // Selects tab index (clamped to 0..5): 0 to 4 search one kind, 5 is the installed tab.
    void setTab(int index);
    void showMods() { setTab(0); }
    void showModpacks() { setTab(1); }
    void showInstalled() { setTab(5); }

    // The version the player chose for a card, with the filter to install it for.
    struct PickedVersion
    {
        QString versionId;
        ModFilter filter;
    };
    // Asks which version of a project to install; false when the player cancelled.
    using VersionPicker = std::function<bool(QWidget* parent, const QString& projectId, const QString& title,
                                             const QString& kind, const ModFilter& preset, PickedVersion* picked)>;
    // Replaces the version picker dialog (tests answer it).
    void setVersionPicker(VersionPicker picker) { m_versionPicker = std::move(picker); }
    // Asks before a mod is deleted; text names the mod. True deletes.
    using DeleteConfirm = std::function<bool(QWidget* parent, const QString& text)>;
    void setDeleteConfirm(DeleteConfirm confirm) { m_deleteConfirm = std::move(confirm); }
    // Offers Fabric for a vanilla version; true with *launchId set when the player may go on.
    using FabricOffer = std::function<bool(QWidget* parent, const QString& versionId, QString* launchId)>;
    void setFabricOffer(FabricOffer offer) { m_fabricOffer = std::move(offer); }
    // How long the search box waits after the last edit before searching (400 ms).
    void setSearchDelayMs(int ms) { m_debounce.setInterval(ms); }

    // What the page shows, for tests and tours.
    QString kind() const { return m_kind; }
    int currentTab() const { return m_tab; }
    QString statusText() const;
    QString filterHint() const;
    ModFilter currentFilter() const;
    const QList<ModHit>& results() const { return m_results; }
    bool hasMore() const { return m_hasMore; }
    bool isLoading() const { return m_loading; }
    int toastId() const { return m_toastId; }
    QScrollArea* resultsScrollArea() const { return m_resultsScroll; }
    QTimer* searchTimer() { return &m_debounce; }
    SmoothBar* progressBar() const { return m_progress; }
    QString noteText() const;
    // The vanilla banner's text; empty while the banner is hidden.
    QString warningText() const;

signals:
    // The page changed the local mods folder.
    void modsChanged();

private:
    void buildUi();
    QWidget* buildHeader();
    QWidget* buildToolbar();
    QWidget* buildSearchPage();
    QWidget* buildInstalledPage();
    VokComboBox* makeFilterCombo(const QString& objectName, const QString& toolTip);

    QString filterSummary() const;
    void runSearch();
    void loadMore();
    void onSearchFinished(const QList<ModHit>& hits, int total);
    void onSearchFailed(const QString& error);
    // Empties the results grid and the icon table.
    void clearResults();
    void rebuildResults();
    QWidget* buildCard(const ModHit& hit, const QString& kind);
    void onIconReady(const QString& url, const QPixmap& picture);

    void openInstallDialog(const ModHit& hit, const QString& kind, VokButton* button);
    void startInstall(const QString& versionId, const ModFilter& filter);
    void onInstallStage(const QString& text);
    void onInstallProgress(int done, int total, qlonglong bytes, qlonglong totalBytes);
    void onInstallFinished(int ok, int failed, const QString& title);
    void onInstallRefused(const QString& title, const QString& reason);
    void onModpackInstalled(bool ok, const QString& message);
    void showBusyInstall();

    void openContentFolder();
    // Enables the tool buttons whose dialogs are in this build.
    void syncToolButtons();
    void openTool(const QString& name);
    void openIntegrityDialog();
    // The delete confirmation box.
    static bool confirmDelete(QWidget* parent, const QString& text);

    void updateVanillaWarning();
    void installFabricAndSwitch();
    void rebuildInstalled();
    QWidget* buildInstalledRow(const LocalMod& mod);
    void syncEnableAll();
    void onEnableAllToggled(bool on);
    void startUpdateCheck();
    void onUpdateFound(const QString& fileName, const QString& newestVersion);
    void onUpdateCheckFinished(int checked, int updatable);
    // The newest version known for a row's file, in either of its on and off names.
    QString updateFor(const QString& fileName) const;
    // The version picker dialog, modal over parent.
    static bool runVersionPicker(QWidget* parent, const QString& projectId, const QString& title, const QString& kind,
                                 const ModFilter& preset, PickedVersion* picked);

    QLineEdit* m_search = nullptr;
    QTimer m_debounce;
    // The tab buttons by tab index (mod, modpack, datapack, resourcepack, shader, installed).
    QList<VokButton*> m_tabs;
    VokButton* m_folderButton = nullptr;
    QString m_kind = QStringLiteral("mod");
    int m_tab = 0;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_resultsHost = nullptr;
    QGridLayout* m_resultsGrid = nullptr;
    QVBoxLayout* m_installedList = nullptr;
    QWidget* m_installedHost = nullptr;
    QScrollArea* m_installedScroll = nullptr;
    ToggleSwitch* m_enableAll = nullptr;
    bool m_enableAllGuard = false; // set while the page itself sets the switch
    QLineEdit* m_localFilter = nullptr;
    QLabel* m_note = nullptr;
    // Newest version by local file name, from the last update check.
    QHash<QString, QString> m_updates;
    QString m_updatesDir; // the mods folder the update table is about
    SmoothBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_filterHint = nullptr;
    QWidget* m_warning = nullptr;
    QLabel* m_warningLabel = nullptr;
    VokComboBox* m_gameVersion = nullptr;
    VokComboBox* m_loader = nullptr;
    VokButton* m_graphButton = nullptr;
    VokButton* m_translateButton = nullptr;
    VokButton* m_integrityButton = nullptr;
    VokButton* m_fabricButton = nullptr;

    // The install under way: its project, title, kind and the card's button.
    QString m_pendingProjectId;
    QString m_pendingTitle;
    QString m_pendingKind;
    QPointer<VokButton> m_pendingButton;
    int m_toastId = 0;

    QList<LocalMod> m_localMods;
    QList<ModHit> m_results;
    QString m_resultsKind; // the kind of the search the results came from
    QString m_searchKind;  // the kind of the latest search started
    // Where an arriving icon goes: one card label per URL.
    QHash<QString, QPointer<QLabel>> m_iconLabels;
    bool m_searched = false;
    QString m_searchedVersion;
    QScrollArea* m_resultsScroll = nullptr;
    int m_offset = 0;
    int m_total = 0;
    bool m_loading = false;
    bool m_hasMore = false;
    bool m_loadingMore = false;
    QPointer<QWidget> m_moreBlock; // the "正在加载更多…" block below the cards

    VersionPicker m_versionPicker;
    DeleteConfirm m_deleteConfirm;
    FabricOffer m_fabricOffer;
};

// The placeholder icon of a card or row: the text's first letter on a rounded gradient tile.
QPixmap letterTile(const QString& text, const QString& colour, int size);
