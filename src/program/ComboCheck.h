#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class MainWindow;
class QComboBox;

// DOSK_COMBO_TEST: opens the most populated combo box of the settings with a
// click, checks that its panel shows, then clicks outside and checks that the
// panel closed. Every step is logged with qInfo and appended to a log file in
// the temporary folder; a failed step logs a line starting with "FAIL".
class ComboCheck : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ComboCheck)

public:
    struct Timings
    {
        int settings = 8600; // the switch to the settings, from the start
        int scroll = 350;    // after the switch
        int pick = 9800;     // the click on the combo box, from the start
        int panel = 600;     // after that click
        int outside = 150;   // after the click outside
    };

    ComboCheck(MainWindow& window, const Timings& timings, QObject* parent = nullptr);

    // Arms the steps; finished comes once at the end or at the first failure.
    void start();
    // The log file ("combo_test.log" in the temporary folder, or its stand-in).
    QString logPath() const { return m_logPath; }

signals:
    void finished();

private:
    void log(const QString& line);
    void showSettings();
    void clickFullestCombo();
    void checkPanelOpen();
    void checkPanelClosed(bool visibleBefore);

    MainWindow& m_window;
    Timings m_timings;
    QString m_logPath;
    QStringList m_lines;
};
