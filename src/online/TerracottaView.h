#pragma once

#include "online/TerracottaViewModel.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class SmoothBar;
class StatusDot;
class Terracotta;
class VokButton;

// The online-play page's Terracotta view: download, start and stop the
// helper program, create a room or join one with its code, and follow its
// state and log.
class TerracottaView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(TerracottaView)

public:
    explicit TerracottaView(Terracotta* terracotta, QWidget* parent = nullptr);

    // Redraws the view from the program's installation, process and state.
    void updateView();
    // Replaces the clock of the download speed (milliseconds); tests step it by hand.
    void setClock(std::function<qint64()> nowMs) { m_clock = std::move(nowMs); }

private:
    QWidget* buildStatusCard();
    QWidget* buildCreateCard();
    QWidget* buildJoinCard();
    QWidget* buildLogCard();

    void startDownload();
    void togglePower();
    void hostRoom();
    void joinRoom();
    void copyRoomCode();
    void closeRoom();
    void copyAddress();
    void onProgress(qlonglong got, qlonglong total);
    void onDownloadDone(bool ok, const QString& message);
    void appendLog(const QString& line);
    void setJoinHint(const QString& text, const QString& colour);
    // True when commands can reach the program; logs "请先启动陶瓦" otherwise.
    bool controlReady();

    Terracotta* m_terracotta;
    std::function<qint64()> m_clock;
    terracottaview::ProgressText m_progressText;

    StatusDot* m_dot = nullptr;
    QLabel* m_stateLabel = nullptr;
    QLabel* m_detailLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    VokButton* m_downloadButton = nullptr;
    VokButton* m_powerButton = nullptr;
    SmoothBar* m_bar = nullptr;
    QLabel* m_progressLabel = nullptr;

    QWidget* m_createForm = nullptr;
    QLineEdit* m_nameField = nullptr;
    VokButton* m_hostButton = nullptr;
    QWidget* m_roomPanel = nullptr;
    QLabel* m_codeLabel = nullptr;
    VokButton* m_copyCodeButton = nullptr;
    QLabel* m_membersLabel = nullptr;

    QLineEdit* m_codeField = nullptr;
    VokButton* m_joinButton = nullptr;
    QWidget* m_addressStrip = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLabel* m_joinHint = nullptr;

    QPlainTextEdit* m_log = nullptr;
};
