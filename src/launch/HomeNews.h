#pragma once

#include "launch/NewsFeed.h"

#include <QVector>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTextBrowser;
class QTimer;
class QVBoxLayout;
template <typename T> class QFutureWatcher;
class VokButton;

// The news card of the home page, "Minecraft 新闻": fetches the launcher news in the background,
// lists them as cards with thumbnails, shows one as a detail page and offers the full article.
class HomeNews : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(HomeNews)

public:
    explicit HomeNews(QWidget* parent);
    ~HomeNews() override;

    // Switches the card on (shown, and a fetch when it was off) or off (hidden).
    void setActive(bool on);
    // Starts one fetch; ignored while one runs or while the card is off.
    void refresh();
    // Replaces the items from a feed document and shows the list.
    void parseFeed(const QByteArray& json);
    // Replaces the list by the error panel with message and "重试".
    void showError(const QString& message);
    void rebuildList();
    void openDetail(int index);
    void renderDetail();
    void showList();
    // Translates one item in the background (the detail page asks for each item it opens).
    void translateOne(int index);
    // Translates the first items of the list in the background while the toggle is on.
    void applyTranslation();
    // Marks a whole-list translation as running: the toggle waits and the note says so.
    void setTranslating(bool busy);
    // The translate toggle is on.
    bool translationOn() const;

    const QVector<NewsItem>& items() const { return m_items; }
    int currentIndex() const { return m_currentIndex; }
    bool isFetching() const { return m_fetching; }

private:
    friend class HomeNewsTest;

    void buildUi();
    void clearList();
    void onFetched();
    QWidget* buildCard(int index, bool translated);
    void openFullArticle();
    void onTranslateClicked(bool checked);
    void onListTranslated(quint64 generation);
    void onItemTranslated(quint64 generation, int index, const NewsItem& result);

    QVector<NewsItem> m_items;
    QVBoxLayout* m_listLayout = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_reloadButton = nullptr;
    QPushButton* m_translateToggle = nullptr;
    QLabel* m_translationNote = nullptr;
    QTextBrowser* m_detailBrowser = nullptr;
    VokButton* m_readFullButton = nullptr;
    QFutureWatcher<QByteArray>* m_fetchWatcher = nullptr;
    QFutureWatcher<QVector<NewsItem>>* m_translationWatcher = nullptr;
    int m_currentIndex = -1;
    int m_shownCount = 40;
    // Counts the lists shown: a late result for an older list is dropped.
    quint64 m_generation = 0;
    bool m_active = true;
    bool m_fetching = false;
    bool m_translating = false;
    bool m_translatingOne = false;
};
