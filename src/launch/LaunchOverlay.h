#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class SmoothBar;
class Spinner;
class VokButton;

// The full-page panel the home page shows while a launch is prepared: which version starts
// with which memory, threads and Java, the current step with its cycling dots and the file
// repair's progress, and "取消启动". A failed launch turns it into a failure panel that only
// "返回首页" leaves. It holds no launch logic: the page calls it and listens to its signals.
class LaunchOverlay : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(LaunchOverlay)

public:
    explicit LaunchOverlay(QWidget* parent);
    ~LaunchOverlay() override;

    // Resets the panel for a new launch and fades it in (also over a running fade-out).
    void begin(const QString& version, const QString& mode, int memoryMb, int threads);
    // Names the chosen Java runtime in the row "运行环境".
    void setJava(const QString& javaPath, int javaMajor);
    // The current step; ignored after a failure.
    void setStage(const QString& text);
    // File progress of the repair; ignored after a failure.
    void setBytes(int done, int total, qint64 bytes);
    // The final failure state: only "返回首页" leaves it.
    void showFailure(const QString& message);
    // The cancel was asked for: the button is disabled and the step reads "正在结束进程".
    void showCancelling();
    // Fades out, then hides and emits fadeFinished; ignored when hidden or failed.
    void fadeOut();

    bool isFailed() const { return m_failed; }
    bool isFadingOut() const { return m_fadingOut; }
    // The step text without its dots.
    QString stage() const { return m_stage; }

signals:
    void backRequested();
    void cancelRequested();
    void fadeFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class LaunchOverlayTest;

    void buildUi();
    QWidget* buildRow(const QString& key, QLabel** value);
    void showStep(const QString& text, const QString& colour);
    void advanceDots();
    void onFadeEnded();
    void fadeTo(double opacity);

    QLabel* m_titleLabel = nullptr;
    QLabel* m_subtitleLabel = nullptr;
    QLabel* m_modeValue = nullptr;
    QLabel* m_runtimeValue = nullptr;
    QLabel* m_stepValue = nullptr;
    QLabel* m_failureLabel = nullptr;
    QWidget* m_rowsBox = nullptr;
    QWidget* m_progressBox = nullptr;
    SmoothBar* m_progressBar = nullptr;
    QLabel* m_progressLabel = nullptr;
    VokButton* m_backButton = nullptr;
    VokButton* m_cancelButton = nullptr;
    Spinner* m_spinner = nullptr;
    QGraphicsOpacityEffect* m_opacityEffect = nullptr;
    QPropertyAnimation* m_opacityAnim = nullptr;
    QTimer m_dotsTimer;
    QString m_stage;
    int m_dots = 0;
    bool m_failed = false;
    bool m_fadingOut = false;
};
