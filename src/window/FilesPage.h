#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QTableWidget;
class ToggleSwitch;
class VokButton;
struct FileRowData;

// "文件管理": what lies in the game directory by category, with sizes and
// times, the on/off switch of mods and shader packs, delete, and the import dialog.
class FilesPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(FilesPage)

public:
    explicit FilesPage(QWidget* parent = nullptr);
    ~FilesPage() override;

    // Re-reads the chosen category's folder. The page lists nothing before
    // this is called or the page is first shown.
    void refresh();
    // Chooses a category (0 versions … 4 download cache) and refreshes.
    void selectCategory(int index);
    // The folder of a category; every index outside 0..3 gives the download folder.
    QString categoryPath(int index) const;
    int category() const { return m_category; }

signals:
    // The import dialog switched the game directory.
    void gameDirChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void markCategory(int index);
    void addMessageRow(const QString& text);
    void addEntryRow(int row, const FileRowData& data);
    void switchEntry(ToggleSwitch* toggle, const QString& path, bool on);
    void deleteEntry(const QString& path, const QString& shownName);
    void openImportDialog();
    void refreshSoon();

    QList<VokButton*> m_segments;
    QTableWidget* m_table = nullptr;
    QLabel* m_pathLabel = nullptr;
    QLabel* m_summaryPill = nullptr;
    VokButton* m_openButton = nullptr;
    int m_category = 0;
    bool m_listed = false;
};
