#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QVBoxLayout;
class SettingsPage;
class ToolsPage;
class TutorialPage;
class VokButton;

// "更多": a rail switching between the settings page, the seed map and the
// tutorial, and opening the calculators as windows of their own.
class MorePage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(MorePage)

public:
    explicit MorePage(QWidget* parent = nullptr);

    // Shows stack page index and marks its rail entry as the only chosen one;
    // an index out of range is ignored.
    void select(int index);

    // The main window reaches the settings page through this member.
    SettingsPage* settings = nullptr;
    ToolsPage* seedMap = nullptr;
    TutorialPage* tutorial = nullptr;
    QStackedWidget* stack = nullptr;
    QList<VokButton*> railButtons;

private:
    void addPageEntry(QVBoxLayout* rail, const QString& text, int index);
    void addToolEntry(QVBoxLayout* rail, const QString& text, std::function<QWidget*()> factory);
};
