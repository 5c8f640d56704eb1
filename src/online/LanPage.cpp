#include "online/LanPage.h"

#include "app/Config.h"
#include "app/TransferError.h"
#include "online/LanScanner.h"
#include "online/LocalAddresses.h"
#include "online/RoomCode.h"
#include "online/RoomManager.h"
#include "online/RoomView.h"
#include "online/StatusDot.h"
#include "online/Terracotta.h"
#include "online/TerracottaView.h"
#include "online/Tunnel.h"
#include "kit/Card.h"
#include "kit/Theme.h"
#include "kit/VokButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const int kBuiltinMode = 0;
const int kTerracottaMode = 1;
const int kLogLines = 120;
const int kCopiedRestoreMs = 1600;
const int kStackMinHeight = 360;
const int kStackMaxHeight = 1200;
const QString kPendingCode = QStringLiteral("----");
const QString kCodeHint = QStringLiteral("XXXX-XXXX");
const QString kErrorColour = QStringLiteral("#C9736B");
const QString kHintColour = QStringLiteral("#8A8A8A");
const QString kTerracottaCredit =
    QStringLiteral("陶瓦联机（Terracotta）由 burningtnt 等开发者开发，以 AGPL-3.0 许可开源；"
                   "本启动器不含其代码，只把它作为独立进程运行，并调用它在本机提供的接口。");

int cssWeight(int qtWeight)
{
    if (qtWeight <= QFont::Normal)
        return 400;
    return qtWeight <= QFont::DemiBold ? 600 : 700;
}

// The application style sheet gives every widget one font size; the page's own
// sizes and families therefore go into each widget's sheet beside its colour.
QString lookSheet(const QFont& font, const QString& colour)
{
    QString sheet = QStringLiteral("font-family:\"%1\";font-size:%2pt;font-weight:%3;")
                        .arg(font.family())
                        .arg(font.pointSize())
                        .arg(cssWeight(font.weight()));
    if (!colour.isEmpty())
        sheet.prepend(QStringLiteral("color:%1;").arg(theme::mapTextColor(colour)));
    return sheet;
}

void applyLook(QWidget* widget, const QFont& font, const QString& colour)
{
    widget->setFont(font);
    widget->setStyleSheet(lookSheet(font, colour));
}

QFont monoFont(int pointSize, int weight, double letterSpacing)
{
    QFont font(theme::monoFamily(), pointSize, weight);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    if (letterSpacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// make-label: the UI family at pointSize and weight, the colour mapped onto the theme.
QLabel* textLabel(const QString& text, int pointSize, int weight, const QString& colour)
{
    auto* label = new QLabel(text);
    applyLook(label, theme::font(pointSize, weight), colour);
    return label;
}

// A label that shows outside text (addresses, names, codes): never read as rich text.
QLabel* plainLabel(const QString& text, int pointSize, int weight, const QString& colour)
{
    QLabel* label = textLabel(text, pointSize, weight, colour);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* wrappedLabel(const QString& text, int pointSize, int weight, const QString& colour)
{
    QLabel* label = textLabel(text, pointSize, weight, colour);
    label->setWordWrap(true);
    return label;
}

void setLabelColour(QLabel* label, const QString& colour)
{
    label->setStyleSheet(lookSheet(label->font(), colour));
}

// A caption over a value, as the status card's figures and facts are drawn.
QVBoxLayout* captioned(const QString& caption, QLabel* value, int spacing)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(spacing);
    column->addWidget(textLabel(caption, 10, 50, QStringLiteral("#7C7C7C")));
    column->addWidget(value);
    return column;
}

void copyToClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

// The own addresses line of the LAN card.
QString ownAddressesText()
{
    QStringList texts;
    for (const QHostAddress& address : localnet::ownIPv4Addresses())
        texts << address.toString();
    if (texts.isEmpty())
        return QStringLiteral("本机地址：未检测到");
    return QStringLiteral("本机地址：") + texts.join(QStringLiteral("\u3000\u00B7\u3000"));
}

} // namespace

LanPage::LanPage(QWidget* parent) : LanPage(RoomManager::instance(), LanScanner::instance(), parent) {}

LanPage::LanPage(RoomManager* room, LanScanner* scanner, QWidget* parent, Terracotta* terracotta)
    : QWidget(parent), m_room(room), m_scanner(scanner)
{
    setObjectName(QStringLiteral("page"));
    m_terracottaView = new TerracottaView(terracotta ? terracotta : &Terracotta::instance());
    buildUi();
    connectSignals();
    m_scanner->start();
    refresh();
    updateRoomView();
    setMode(Config::instance().lanBackend == QLatin1String("terracotta") ? kTerracottaMode : kBuiltinMode, false);
}

void LanPage::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 18);
    root->setSpacing(14);
    root->addWidget(buildHeader());

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_stack = new QStackedWidget;
    m_stack->setAttribute(Qt::WA_TranslucentBackground);
    m_stack->addWidget(buildBuiltinView());
    m_stack->addWidget(m_terracottaView);
    m_scroll->setWidget(m_stack);
    root->addWidget(m_scroll, 1);
    m_credit = textLabel(kTerracottaCredit, 10, 50, QStringLiteral("#6E6E6E"));
    m_credit->setWordWrap(true);
    root->addWidget(m_credit);

    const quint16 detected = detectGamePort();
    if (detected != 0)
        m_portField->setText(QString::number(detected));
}

QWidget* LanPage::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("联机"));
    title->setObjectName(QStringLiteral("h1"));
    title->setFont(theme::font(26, 75)); // the "h1" rule of the style sheet draws every page title alike
    auto* subtitle = new QLabel(QStringLiteral("用房间码直连，无需公网 IP"));
    subtitle->setObjectName(QStringLiteral("muted"));
    subtitle->setFont(theme::font(13, 50));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addStretch();

    m_p2pMode = new VokButton(QStringLiteral("Vok 直连"), VokButton::SegOn, header);
    m_p2pMode->setObjectName(QStringLiteral("lanModeP2P"));
    m_tcMode = new VokButton(QStringLiteral("陶瓦联机"), VokButton::Seg, header);
    m_tcMode->setObjectName(QStringLiteral("lanModeTC"));
    auto* modes = new QHBoxLayout;
    modes->setSpacing(0);
    for (VokButton* button : {m_p2pMode, m_tcMode}) {
        button->setFixedSize(104, 34);
        modes->addWidget(button);
    }
    row->addLayout(modes);
    connect(m_p2pMode, &VokButton::clicked, this, [this] { setMode(kBuiltinMode, true); });
    connect(m_tcMode, &VokButton::clicked, this, [this] { setMode(kTerracottaMode, true); });
    return header;
}

QWidget* LanPage::buildBuiltinView()
{
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(14);
    cards->addWidget(buildCreateCard(), 1);
    cards->addWidget(buildJoinCard(), 1);
    column->addLayout(cards);

    auto* lower = new QHBoxLayout;
    lower->setSpacing(14);
    lower->addWidget(buildStatusCard(), 6);
    lower->addWidget(buildLanCard(), 5);
    column->addLayout(lower, 1);
    return view;
}

QWidget* LanPage::buildCreateCard()
{
    auto* card = new Card(nullptr);
    card->setMinimumHeight(206);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(9);
    column->addWidget(textLabel(QStringLiteral("创建房间"), 14, 75, QStringLiteral("#FFFFFF")));

    m_createForm = new QWidget(card);
    auto* form = new QVBoxLayout(m_createForm);
    form->setContentsMargins(0, 2, 0, 0);
    form->setSpacing(10);
    form->addWidget(wrappedLabel(QStringLiteral("在游戏里按 ESC → 对局域网开放，然后回到这里建房间"), 11, 50,
                                 QStringLiteral("#8A8A8A")));
    auto* portRow = new QHBoxLayout;
    portRow->setSpacing(8);
    portRow->addWidget(textLabel(QStringLiteral("游戏端口"), 12, 50, QStringLiteral("#B9B9B9")));
    m_portField = new QLineEdit(m_createForm);
    m_portField->setObjectName(QStringLiteral("lanPort"));
    m_portField->setFixedSize(92, 34);
    m_portField->setAlignment(Qt::AlignCenter);
    applyLook(m_portField, theme::font(13, 63), QString());
    m_portField->setPlaceholderText(QStringLiteral("25565"));
    m_portField->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), m_portField));
    portRow->addWidget(m_portField);
    portRow->addStretch();
    m_createButton = new VokButton(QStringLiteral("创建房间"), VokButton::Primary, m_createForm);
    m_createButton->setObjectName(QStringLiteral("createRoom"));
    m_createButton->setFixedHeight(34);
    m_createButton->setMinimumWidth(124);
    portRow->addWidget(m_createButton);
    form->addLayout(portRow);
    column->addWidget(m_createForm);

    m_roomPanel = new QWidget(card);
    auto* panel = new QVBoxLayout(m_roomPanel);
    panel->setContentsMargins(0, 4, 0, 0);
    panel->setSpacing(6);
    panel->addWidget(textLabel(QStringLiteral("房间码"), 11, 50, QStringLiteral("#8A8A8A")));
    m_codeLabel = new QLabel(kPendingCode);
    m_codeLabel->setTextFormat(Qt::PlainText);
    applyLook(m_codeLabel, monoFont(26, 75, 2.0), QStringLiteral("#FFFFFF"));
    panel->addWidget(m_codeLabel);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_copyCodeButton = new VokButton(QStringLiteral("复制房间码"), VokButton::Secondary, m_roomPanel);
    m_copyCodeButton->setFixedSize(116, 32);
    auto* closeButton = new VokButton(QStringLiteral("关闭房间"), VokButton::Ghost, m_roomPanel);
    closeButton->setFixedSize(92, 32);
    actions->addWidget(m_copyCodeButton);
    actions->addWidget(closeButton);
    actions->addStretch();
    panel->addLayout(actions);
    m_roomPanel->hide();
    column->addWidget(m_roomPanel);

    // A guest has nothing to create; the card says why rather than stand empty.
    m_guestNote = wrappedLabel(QStringLiteral("你正在朋友的房间里。在右侧点「离开房间」后，才能在这里创建自己的房间。"),
                               11, 50, QStringLiteral("#8A8A8A"));
    m_guestNote->hide();
    column->addWidget(m_guestNote);

    column->addStretch();
    column->addWidget(wrappedLabel(QStringLiteral("创建后把房间码发给朋友，对方在右侧输入即可加入"), 11, 50,
                                   QStringLiteral("#7C7C7C")));

    connect(m_createButton, &VokButton::clicked, this, &LanPage::createRoom);
    connect(m_copyCodeButton, &VokButton::clicked, this, &LanPage::copyRoomCode);
    connect(closeButton, &VokButton::clicked, this, &LanPage::closeRoom);
    return card;
}

QWidget* LanPage::buildJoinCard()
{
    auto* card = new Card(nullptr);
    card->setMinimumHeight(206);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(9);
    column->addWidget(textLabel(QStringLiteral("加入房间"), 14, 75, QStringLiteral("#FFFFFF")));
    column->addWidget(textLabel(QStringLiteral("输入房主分享的 8 位房间码"), 11, 50, QStringLiteral("#8A8A8A")));

    m_joinField = new QLineEdit(card);
    m_joinField->setObjectName(QStringLiteral("lanJoinCode"));
    m_joinField->setFixedHeight(52);
    m_joinField->setAlignment(Qt::AlignCenter);
    applyLook(m_joinField, monoFont(23, 75, 2.4), QString());
    m_joinField->setPlaceholderText(kCodeHint);
    m_joinField->setMaxLength(9);
    column->addWidget(m_joinField);

    m_joinButton = new VokButton(QStringLiteral("加入房间"), VokButton::Primary, card);
    m_joinButton->setFixedHeight(34);
    column->addWidget(m_joinButton);
    // A guest leaves through the same place it joined.
    m_leaveButton = new VokButton(QStringLiteral("离开房间"), VokButton::Ghost, card);
    m_leaveButton->setFixedHeight(34);
    m_leaveButton->hide();
    column->addWidget(m_leaveButton);

    m_joinHint = wrappedLabel(QStringLiteral("双方都不需要公网 IP；若提示穿透失败，可让房主开启路由器 UPnP 后重试"), 11,
                              50, QStringLiteral("#7C7C7C"));
    m_joinHint->setTextFormat(Qt::PlainText);
    column->addWidget(m_joinHint);
    column->addStretch();

    connect(m_joinField, &QLineEdit::textEdited, this, &LanPage::onJoinEdited);
    connect(m_joinField, &QLineEdit::returnPressed, this, &LanPage::joinRoom);
    connect(m_joinButton, &VokButton::clicked, this, &LanPage::joinRoom);
    connect(m_leaveButton, &VokButton::clicked, this, &LanPage::closeRoom);
    return card;
}

QWidget* LanPage::buildStatusCard()
{
    auto* card = new Card(nullptr);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(10);

    auto* stateRow = new QHBoxLayout;
    stateRow->setSpacing(9);
    m_dot = new StatusDot(card);
    stateRow->addWidget(m_dot);
    m_stateLabel = textLabel(QStringLiteral("未联机"), 16, 75, QStringLiteral("#E8E8E8"));
    stateRow->addWidget(m_stateLabel);
    stateRow->addStretch();
    m_peerLabel = plainLabel(QStringLiteral("-"), 11, 63, QStringLiteral("#8A8A8A"));
    stateRow->addWidget(m_peerLabel);
    column->addLayout(stateRow);

    auto* figures = new QHBoxLayout;
    figures->setSpacing(26);
    m_delayValue = textLabel(QStringLiteral("--"), 15, 75, QStringLiteral("#FFFFFF"));
    m_upValue = textLabel(QStringLiteral("--"), 15, 75, QStringLiteral("#FFFFFF"));
    m_downValue = textLabel(QStringLiteral("--"), 15, 75, QStringLiteral("#FFFFFF"));
    figures->addLayout(captioned(QStringLiteral("延迟"), m_delayValue, 1));
    figures->addLayout(captioned(QStringLiteral("上行"), m_upValue, 1));
    figures->addLayout(captioned(QStringLiteral("下行"), m_downValue, 1));
    figures->addStretch();
    column->addLayout(figures);

    auto* facts = new QHBoxLayout;
    facts->setSpacing(26);
    // The legacy grey of these values is unreadable on a white card; the secondary text colour is not.
    const QString factColour = QColor(theme::palette::textDim).name();
    m_mappingValue = plainLabel(QStringLiteral("-"), 12, 63, factColour);
    m_tunnelPortValue = plainLabel(QStringLiteral("-"), 12, 63, factColour);
    m_serverValue = plainLabel(QStringLiteral("-"), 12, 63, factColour);
    facts->addLayout(captioned(QStringLiteral("公网映射"), m_mappingValue, 0));
    facts->addLayout(captioned(QStringLiteral("隧道端口"), m_tunnelPortValue, 0));
    facts->addLayout(captioned(QStringLiteral("信令服务"), m_serverValue, 0));
    facts->addStretch();
    column->addLayout(facts);

    auto* strip = new QFrame(card);
    strip->setObjectName(QStringLiteral("subcard"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setFixedHeight(40);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(12, 4, 8, 4);
    stripRow->setSpacing(10);
    stripRow->addWidget(textLabel(QStringLiteral("在游戏里「直接连接」填"), 11, 50, QStringLiteral("#9E9E9E")));
    m_addressLabel = new QLabel(QStringLiteral("127.0.0.1:25565"));
    m_addressLabel->setTextFormat(Qt::PlainText);
    applyLook(m_addressLabel, monoFont(13, 75, 0), QStringLiteral("#FFFFFF"));
    stripRow->addWidget(m_addressLabel);
    stripRow->addStretch();
    auto* copyAddress = new VokButton(QStringLiteral("复制"), VokButton::Ghost, strip);
    copyAddress->setFixedSize(52, 24);
    stripRow->addWidget(copyAddress);
    strip->hide();
    m_addressStrip = strip;
    column->addWidget(strip);
    connect(copyAddress, &VokButton::clicked, this, &LanPage::copyLocalAddress);

    m_log = new QPlainTextEdit(card);
    m_log->setReadOnly(true);
    m_log->setFont(theme::font(11, 50));
    m_log->setFrameShape(QFrame::NoFrame);
    m_log->setMinimumHeight(72);
    m_log->setMaximumBlockCount(kLogLines);
    m_log->setPlaceholderText(QStringLiteral("连接建立后，穿透过程与链路状态会逐行记在这里"));
    m_log->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;color:%1;border:1px dashed %2;"
                                        "border-radius:6px;padding:8px 10px;font-size:11pt;}")
                             .arg(QStringLiteral("#5A677D"), QStringLiteral("#D0D4DA")));
    column->addWidget(m_log, 1);
    return card;
}

QWidget* LanPage::buildLanCard()
{
    auto* card = new Card(nullptr);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    column->addWidget(textLabel(QStringLiteral("局域网房间"), 14, 75, QStringLiteral("#FFFFFF")));
    column->addWidget(
        textLabel(QStringLiteral("同网段的房间会自动出现，可直接复制地址直连"), 11, 50, QStringLiteral("#7C7C7C")));
    m_lanEmpty = wrappedLabel(QStringLiteral("暂未发现。让房主在游戏内「对局域网开放」后，这里会自动出现。"), 11, 50,
                              QStringLiteral("#8A8A8A"));
    column->addWidget(m_lanEmpty);
    m_worldList = new QVBoxLayout;
    m_worldList->setContentsMargins(0, 0, 0, 0);
    m_worldList->setSpacing(6);
    m_worldList->addStretch();
    column->addLayout(m_worldList, 1);
    QLabel* own = plainLabel(ownAddressesText(), 10, 50, QStringLiteral("#6E6E6E"));
    own->setWordWrap(true);
    column->addWidget(own);
    return card;
}

void LanPage::connectSignals()
{
    connect(m_room, &RoomManager::changed, this, &LanPage::updateRoomView);
    connect(m_room, &RoomManager::logLine, this, &LanPage::appendLog);
    connect(m_room->tunnel(), &Tunnel::stats, this, &LanPage::onStats);
    connect(m_scanner, &LanScanner::changed, this, &LanPage::refresh);
}

void LanPage::setMode(int mode, bool save)
{
    m_mode = mode;
    if (mode == kBuiltinMode || mode == kTerracottaMode)
        m_stack->setCurrentIndex(mode);
    m_p2pMode->setKind(mode == kBuiltinMode ? VokButton::SegOn : VokButton::Seg);
    m_tcMode->setKind(mode == kTerracottaMode ? VokButton::SegOn : VokButton::Seg);
    m_p2pMode->update();
    m_tcMode->update();
    if (save) {
        Config& config = Config::instance();
        config.lanBackend = mode == kTerracottaMode ? QStringLiteral("terracotta") : QStringLiteral("builtin");
        config.save();
    }
    m_credit->setVisible(mode == kTerracottaMode);
    m_terracottaView->updateView();
    fitStack();
}

void LanPage::fitStack()
{
    QWidget* current = m_stack->currentWidget();
    if (!current)
        return;
    const int height = qBound(kStackMinHeight, current->sizeHint().height(), kStackMaxHeight);
    if (m_stack->minimumHeight() != height)
        m_stack->setMinimumHeight(height);
}

void LanPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    QTimer::singleShot(0, this, &LanPage::fitStack);
}

void LanPage::refresh()
{
    refreshLanWorlds();
    m_terracottaView->updateView();
    if (m_portField->text().isEmpty()) {
        const quint16 detected = detectGamePort();
        if (detected != 0)
            m_portField->setText(QString::number(detected));
    }
}

void LanPage::updateRoomView()
{
    const int role = m_room->role();
    const Tunnel* tunnel = m_room->tunnel();
    const bool idle = role == 0;
    const bool hosting = role == 1;
    const bool guest = role == 2;

    m_createForm->setVisible(idle);
    m_roomPanel->setVisible(hosting);
    m_guestNote->setVisible(guest);
    m_joinField->setEnabled(idle);
    // The hint only invites typing; in a room the disabled field would show it as a code.
    m_joinField->setPlaceholderText(idle ? kCodeHint : QString());
    m_joinButton->setEnabled(idle);
    m_portField->setEnabled(idle);
    m_joinButton->setVisible(!guest);
    m_leaveButton->setVisible(guest);
    if (hosting)
        m_codeLabel->setText(m_room->code().isEmpty() ? kPendingCode : room::displayCode(m_room->code()));

    const roomview::Lamp lamp = roomview::lampFor(role, tunnel->state);
    m_dot->setState(QColor(lamp.colour), lamp.pulsing);
    m_stateLabel->setText(lamp.text);
    setLabelColour(m_stateLabel, !idle && tunnel->state == 3 ? QStringLiteral("#E08C84") : QStringLiteral("#E8E8E8"));
    if (idle) {
        m_peerLabel->setText(QStringLiteral("-"));
        m_addressStrip->hide();
    } else {
        const QString peer = tunnel->peerString();
        m_peerLabel->setText(peer == QLatin1String("-") ? QString() : QStringLiteral("对端 ") + peer);
        const bool showAddress = tunnel->forwardPort != 0 && tunnel->state != 3;
        if (showAddress)
            m_addressLabel->setText(QStringLiteral("127.0.0.1:%1").arg(tunnel->forwardPort));
        m_addressStrip->setVisible(showAddress);
    }

    m_mappingValue->setText(
        idle ? QStringLiteral("-")
             : QStringLiteral("%1:%2").arg(tunnel->publicAddress.toString()).arg(tunnel->publicPort));
    m_tunnelPortValue->setText(idle ? QStringLiteral("-") : QString::number(tunnel->localPort()));
    m_serverValue->setText(roomview::serverText(m_room->signalServer()));
}

void LanPage::onStats(qulonglong up, qulonglong down, int rttMs)
{
    m_delayValue->setText(roomview::delayText(rttMs));
    m_upValue->setText(roomview::shortBytes(up));
    m_downValue->setText(roomview::shortBytes(down));
}

void LanPage::appendLog(const QString& text)
{
    m_log->appendPlainText(text);
}

void LanPage::createRoom()
{
    if (m_room->role() != 0)
        return;
    const QString typed = m_portField->text().trimmed();
    quint16 port = roomview::portFromText(typed);
    if (port == 0)
        port = detectGamePort();
    if (port == 0) {
        appendLog(typed.isEmpty() ? QStringLiteral("未检测到游戏端口：请先在游戏里「对局域网开放」，或手动填写端口")
                                  : QStringLiteral("游戏端口应在 1 到 65535 之间"));
        m_portField->setFocus();
        return;
    }
    QString error;
    if (!m_room->host(QStringLiteral("房间"), port, &error)) {
        appendLog(QStringLiteral("创建失败：") + transferErrorText(error));
        return;
    }
    appendLog(QStringLiteral("已在端口 %1 上创建房间").arg(port));
    updateRoomView();
}

void LanPage::copyRoomCode()
{
    const QString code = m_codeLabel->text();
    if (code.isEmpty() || code == kPendingCode)
        return;
    copyToClipboard(code);
    m_copyCodeButton->setText(QStringLiteral("已复制"));
    QPointer<VokButton> button = m_copyCodeButton;
    QTimer::singleShot(kCopiedRestoreMs, m_copyCodeButton, [button] {
        if (button)
            button->setText(QStringLiteral("复制房间码"));
    });
    appendLog(QStringLiteral("房间码已复制到剪贴板"));
}

void LanPage::closeRoom()
{
    m_room->leave();
    appendLog(QStringLiteral("已退出房间"));
    updateRoomView();
}

void LanPage::copyLocalAddress()
{
    copyToClipboard(m_addressLabel->text());
    appendLog(QStringLiteral("已复制本地连接地址"));
}

void LanPage::onJoinEdited(const QString& text)
{
    const QString code = roomview::typedCode(text);
    if (code != text) {
        m_joinField->setText(code);
        m_joinField->setCursorPosition(code.size());
    }
}

void LanPage::setJoinHint(const QString& text, const QString& colour)
{
    m_joinHint->setText(text);
    setLabelColour(m_joinHint, colour);
}

void LanPage::joinRoom()
{
    if (m_room->role() != 0)
        return;
    const QString code = m_joinField->text().trimmed();
    if (code.size() < 8) {
        setJoinHint(QStringLiteral("房间码应为 8 位，例如 28T5-CY3W"), kErrorColour);
        return;
    }
    QString error;
    if (m_room->join(code, QString(), &error)) {
        setJoinHint(QStringLiteral("正在连接房间…"), kHintColour);
        updateRoomView();
    } else {
        setJoinHint(error, kErrorColour);
    }
}

void LanPage::refreshLanWorlds()
{
    const QList<LanWorld> worlds = m_scanner->entries();
    const QString signature = roomview::worldsSignature(worlds);
    if (signature == m_lanSignature)
        return;
    m_lanSignature = signature;

    while (QLayoutItem* item = m_worldList->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_lanEmpty->setVisible(worlds.isEmpty());

    for (const LanWorld& world : worlds) {
        const QString address = QStringLiteral("%1:%2").arg(world.address).arg(world.port);
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("subcard"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setFixedHeight(50);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 6, 10, 6);
        line->setSpacing(10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(plainLabel(world.motd.isEmpty() ? QStringLiteral("Minecraft 局域网世界") : world.motd, 12, 63,
                                    QStringLiteral("#FFFFFF")));
        texts->addWidget(plainLabel(address, 10, 50, QStringLiteral("#8A8A8A")));
        line->addLayout(texts, 1);
        auto* copy = new VokButton(QStringLiteral("复制"), VokButton::Ghost, row);
        copy->setFixedSize(58, 26);
        connect(copy, &VokButton::clicked, copy, [copy, address] {
            copyToClipboard(address);
            copy->setText(QStringLiteral("已复制"));
        });
        line->addWidget(copy);
        m_worldList->addWidget(row);
    }
    m_worldList->addStretch();
}

quint16 LanPage::detectGamePort() const
{
    return roomview::ownWorldPort(m_scanner->entries(), localnet::ownIPv4Addresses());
}
