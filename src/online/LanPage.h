#pragma once

#include <QString>
#include <QWidget>

class LanScanner;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class RoomManager;
class StatusDot;
class Terracotta;
class TerracottaView;
class VokButton;

// The online-play page: the system's own peer-to-peer rooms (create a room for
// the LAN world, join one by its code, follow the link, its figures and log)
// and the LAN worlds announced on the local network. A second view for the
// outside Terracotta program shares the page, switched in the header.
class LanPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(LanPage)

public:
    // The page over the process-wide room manager and LAN scanner.
    explicit LanPage(QWidget* parent = nullptr);
    // The page over the given room manager, scanner and Terracotta client (tests aim them at their
    // own servers and programs); without a client, the process-wide one.
    LanPage(RoomManager* room, LanScanner* scanner, QWidget* parent = nullptr, Terracotta* terracotta = nullptr);

    // 0 the own rooms, 1 Terracotta; with save the choice goes to the settings.
    void setMode(int mode, bool save);
    int mode() const { return m_mode; }
    // Redraws the LAN worlds and fills an empty port field with the detected game port.
    void refresh();
    // Follows the room manager and its tunnel: forms, lamp, facts and address strip.
    void updateRoomView();
    // Rebuilds the LAN list when a world came, went or changed its port.
    void refreshLanWorlds();
    // The port of a LAN world this machine announces, 0 when none.
    quint16 detectGamePort() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    QWidget* buildHeader();
    QWidget* buildBuiltinView();
    QWidget* buildCreateCard();
    QWidget* buildJoinCard();
    QWidget* buildStatusCard();
    QWidget* buildLanCard();
    void connectSignals();
    void fitStack();

    void createRoom();
    void copyRoomCode();
    void closeRoom();
    void copyLocalAddress();
    void onJoinEdited(const QString& text);
    void joinRoom();
    void onStats(qulonglong up, qulonglong down, int rttMs);
    void appendLog(const QString& text);
    void setJoinHint(const QString& text, const QString& colour);

    RoomManager* m_room = nullptr;
    LanScanner* m_scanner = nullptr;
    int m_mode = 0;
    QString m_lanSignature;

    VokButton* m_p2pMode = nullptr;
    VokButton* m_tcMode = nullptr;
    TerracottaView* m_terracottaView = nullptr;
    QLabel* m_credit = nullptr;
    QScrollArea* m_scroll = nullptr;
    QStackedWidget* m_stack = nullptr;

    QWidget* m_createForm = nullptr;
    QLineEdit* m_portField = nullptr;
    VokButton* m_createButton = nullptr;
    QWidget* m_roomPanel = nullptr;
    QLabel* m_guestNote = nullptr;
    QLabel* m_codeLabel = nullptr;
    VokButton* m_copyCodeButton = nullptr;

    QLineEdit* m_joinField = nullptr;
    VokButton* m_joinButton = nullptr;
    VokButton* m_leaveButton = nullptr;
    QLabel* m_joinHint = nullptr;

    StatusDot* m_dot = nullptr;
    QLabel* m_stateLabel = nullptr;
    QLabel* m_peerLabel = nullptr;
    QLabel* m_delayValue = nullptr;
    QLabel* m_upValue = nullptr;
    QLabel* m_downValue = nullptr;
    QLabel* m_mappingValue = nullptr;
    QLabel* m_tunnelPortValue = nullptr;
    QLabel* m_serverValue = nullptr;
    QWidget* m_addressStrip = nullptr;
    QLabel* m_addressLabel = nullptr;
    QPlainTextEdit* m_log = nullptr;

    QLabel* m_lanEmpty = nullptr;
    QVBoxLayout* m_worldList = nullptr;
};
