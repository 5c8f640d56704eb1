#pragma once

#include "versions/VersionInfo.h"
#include "versions/VersionRows.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class Card;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;
class SmoothBar;
class ToggleSwitch;
class VokButton;
class VokComboBox;

// The versions page: the catalogue beside the installed versions, one-click
// vanilla installs, the current-version switch, deleting, the integrity
// dialog, and a running install's bar, status line and toast. The main window
// creates it once, calls loadManifest after creating it and refresh whenever it
// becomes current or the settings or the game directory changed.
class VersionsPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(VersionsPage)

public:
    explicit VersionsPage(QWidget* parent);

    // Catalogue (cache or network), list, and the loader card's game versions.
    void refresh();
    // Makes sure a catalogue is there: the one held, else the cache, else a fetch.
    void loadManifest();

    // Removes an installed version's folder (the delete button after its confirmation),
    // says what could not be removed, and refreshes the list on the next turn.
    void removeVersion(const QString& id);

    // What the page shows, for tests and tours.
    QString statusText() const;
    QString countText() const;
    // Ids of the rows, top to bottom, and whether "加载更多版本" is offered.
    QStringList rowIds() const { return m_rowIds; }
    bool offersMore() const { return m_loadMore != nullptr; }
    QScrollArea* scrollArea() const { return m_scroll; }
    SmoothBar* progressBar() const { return m_progress; }
    int toastId() const { return m_toastId; }
    bool isFetching() const { return m_fetching; }
    QString loaderStatusText() const;
    // The loader install waiting for its vanilla base: game version, kind, loader version; empty when none.
    QStringList pendingLoaderInstall() const;

signals:
    // The current version was switched, a version deleted, or an install ended.
    void versionChanged();

private:
    // One row of an installed version, for moving the current mark without a rebuild.
    struct VersionRowRef
    {
        QString id;
        QPointer<ToggleSwitch> toggle;
        QPointer<QLabel> mark;
    };

    void buildUi();
    // The loader card: kind, game version and loader version, and its install button.
    Card* buildLoaderCard();
    void refillGameVersions();
    void reloadFabricLoaders();
    void loaderListArrived(qint64 generation, const QList<QPair<QString, QString>>& entries);
    void installSelectedLoader();
    void startLoaderInstall(const QString& kind, const QString& gameVersion, const QString& loaderVersion);
    void forgetPendingLoader();
    void continuePendingLoader(bool ok, const QString& versionId);
    void rebuildList();
    // Puts the list back at value, at once or as soon as the new rows reach that far.
    void restoreScroll(QScrollBar* bar, int value);
    QFrame* makeVersionRow(const VersionInfo& version, bool installed);
    // The list's stand-in when it has no row: loading, the failure with "重试", or no match.
    QWidget* makeEmptyState(const VersionListEmpty& empty);
    // Fills the game-version box, or puts "加载中…" / "获取失败" into both loader boxes.
    void showCatalogueMissing();
    void syncCurrentMarks();
    void currentToggled(const QString& id, ToggleSwitch* toggle, bool on);
    void confirmRemove(const QString& id);
    void refetchManifest();
    void setFetching(bool on);
    void openVersionsFolder();
    void openIntegrityDialog();
    void loadMore();
    void filtersChanged();

    void manifestArrived(const QList<VersionInfo>& versions);
    void manifestFailed(const QString& error);
    void installStage(const QString& text);
    void installProgress(int finished, int total, qlonglong bytes, qlonglong totalBytes);
    void installFinished(bool ok, const QString& versionId, const QString& message);
    void installRefused(const QString& versionId, const QString& message);

    QLineEdit* m_search = nullptr;
    VokComboBox* m_kindFilter = nullptr;
    QLabel* m_countLabel = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QWidget* m_listHost = nullptr;
    QScrollArea* m_scroll = nullptr;
    QString m_lastFilter;
    QVector<VersionRowRef> m_rows;
    QLabel* m_status = nullptr;
    SmoothBar* m_progress = nullptr;
    VokButton* m_refreshButton = nullptr;
    VokButton* m_loadMore = nullptr;
    Card* m_loaderCard = nullptr;
    VokComboBox* m_gameVersionBox = nullptr;
    VokComboBox* m_loaderVersionBox = nullptr;
    VokComboBox* m_loaderKindBox = nullptr;
    VokButton* m_installButton = nullptr;
    QLabel* m_loaderStatus = nullptr;
    QList<VersionInfo> m_manifest;
    QString m_manifestError; // the last fetch's failure in the player's words; empty after a success
    QString m_pendingGameVersion;
    QString m_pendingLoaderVersion;
    QString m_pendingLoaderKind;
    QStringList m_rowIds;
    QMetaObject::Connection m_scrollRestore;
    bool m_fetching = false;
    int m_pageLimit = 60;
    int m_toastId = 0;
    qint64 m_loaderGeneration = 0;
};
