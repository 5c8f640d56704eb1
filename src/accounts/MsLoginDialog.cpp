/*
 * Leads the player through a Microsoft sign-in or a silent renewal and leaves the result in
 * profile and hasProfile. The constructor picks the mode, builds the widgets and starts the first
 * request; network work runs on the sign-in pool, and its results come back to the dialog's thread
 * through future watchers. A sign-in goes from requesting a code to showing it and polling, a
 * renewal straight to the profile task, and both end in onProfile(). The tasks get copies of what
 * they need, and the shared cancel flag stops a running poll.
 */
#include "accounts/MsLoginDialog.h"

#include "accounts/MsErrors.h"
#include "accounts/SignInPool.h"
#include "app/Config.h"
#include "app/Endpoints.h"
#include "kit/Spinner.h"
#include "kit/TextStyle.h"
#include "kit/Theme.h"
#include "kit/VokButton.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

const char kText[] = "#16202E";
const char kTextDim[] = "#47546B";
const char kTextMute[] = "#77849B";
const char kError[] = "#C96A62";

// "Consolas" where it is installed, else the theme's monospace family.
QString codeFamily()
{
    // Naming a family that is not installed would leave the substitute to Qt, which need not be
    // monospaced.
    const QString wanted = QStringLiteral("Consolas");
    return QFontDatabase().families().contains(wanted) ? wanted : theme::monoFamily();
}

// Renewal failures that another renewal cannot mend: only a fresh sign-in helps.
bool needsFreshSignIn(const QString& error)
{
    // A Profile carries no error code, so the finished texts are compared. The second one must
    // equal the sentence in ms::loginWithRefreshToken() exactly, or the button would offer a retry
    // that fails again in the same way.
    return error == ms::friendlyError(QStringLiteral("invalid_grant")) ||
           error == QLatin1String("这个账号没有可用的刷新令牌，重新登录一次吧。");
}

} // namespace

MsLoginDialog::MsLoginDialog(QWidget* parent, const QString& refreshToken)
    : VokDialog(parent)
    , m_refreshToken(refreshToken)
    , m_cancelFlag(std::make_shared<std::atomic<bool>>(false))
{
    // The id is read and checked once, so a change in the settings takes effect with the next
    // dialog. The field in the settings goes before the compiled-in id.
    m_clientId = Config::instance().msClientId.trimmed();
    if (m_clientId.isEmpty())
        m_clientId = ms::defaultClientId();
    m_clientIdProblem = ms::clientIdProblem(m_clientId);
    m_mode = refreshToken.isEmpty() ? SignIn : Renew;

    setModal(true);
    setWindowTitle(QStringLiteral("Varn Launcher — 微软账号登录"));
    // The widgets must exist before applyMode(), which fills them and starts the work. A request
    // is thus under way before exec(), while its result waits for the event loop.
    buildUi();
    applyMode();
}

// The poll task keeps its own share of the flag; nothing is set here.
MsLoginDialog::~MsLoginDialog() = default;

// Builds one set of widgets for both modes and leaves the changing labels empty; applyMode() and
// the later steps fill, show and hide them.
void MsLoginDialog::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("msHeader"));
    header->setMinimumHeight(56); // grows rather than clip its title and subtitle
    // Has the plain widget paint the background given in its style sheet.
    header->setAttribute(Qt::WA_StyledBackground, true);
    // Each band's rules name the band itself, so its labels do not inherit the borders.
    header->setStyleSheet(QStringLiteral("QWidget#msHeader{") +
                          QStringLiteral("background:#F8FBFF;border-bottom:1px solid #C9D5E8;") +
                          QStringLiteral("border-top-left-radius:%1px;border-top-right-radius:%1px;")
                              .arg(cornerRadius()) +
                          QStringLiteral("}"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 8, 12, 8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    m_title = styledLabel(QString(), 17, QFont::Bold, kText, header);
    m_title->setObjectName(QStringLiteral("msTitle"));
    titles->addStretch(1);
    titles->addWidget(m_title);
    titles->addWidget(
        styledLabel(QStringLiteral("买过 Java 版的账号，游戏里才会显示正版身份"), 11, QFont::Normal, kTextDim, header));
    titles->addStretch(1);
    headerRow->addLayout(titles, 1);
    auto* close = new VokButton(QStringLiteral("✕"), VokButton::Ghost, header);
    close->setObjectName(QStringLiteral("msCloseButton"));
    close->setFixedSize(30, 30);
    connect(close, &VokButton::clicked, this, &MsLoginDialog::cancel);
    headerRow->addWidget(close, 0, Qt::AlignVCenter);
    root->addWidget(header);

    // Body.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("msBody"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    body->setStyleSheet(QStringLiteral("QWidget#msBody{background:%1;}").arg(QStringLiteral("#FFFFFF")));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 10);
    column->setSpacing(10);

    m_hint = styledLabel(QString(), 12, QFont::Normal, kText, body);
    m_hint->setObjectName(QStringLiteral("msHint"));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);

    m_codeBox = new QWidget(body);
    m_codeBox->setObjectName(QStringLiteral("msCodeBox"));
    m_codeBox->setAttribute(Qt::WA_StyledBackground, true);
    m_codeBox->setStyleSheet(QStringLiteral("QWidget#msCodeBox{background:%1;border:1px solid %2;border-radius:10px;}")
                                 .arg(QStringLiteral("#EAF0FB"), QStringLiteral("#DCE5F4")));
    auto* codeColumn = new QVBoxLayout(m_codeBox);
    codeColumn->setContentsMargins(16, 10, 16, 10);
    codeColumn->setSpacing(4);
    codeColumn->addWidget(styledLabel(QStringLiteral("你的登录代码"), 10, QFont::Normal, kTextMute, m_codeBox));
    m_codeLabel = styledLabel(QString(), 26, QFont::Bold, kText, m_codeBox);
    m_codeLabel->setObjectName(QStringLiteral("msCodeLabel"));
    QFont codeFont = m_codeLabel->font();
    codeFont.setFamily(codeFamily());
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 3); // a sheet cannot space letters; the font keeps it
    m_codeLabel->setFont(codeFont);
    // The family is named again in the sheet, because font properties set there take precedence
    // over those of setFont().
    m_codeLabel->setStyleSheet(fontStyle(26, QFont::Bold) +
                               QStringLiteral("font-family:'%1';color:%2;").arg(codeFamily(), kText));
    m_codeLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeColumn->addWidget(m_codeLabel);
    column->addWidget(m_codeBox);

    m_privacy =
        styledLabel(QStringLiteral("密码只在微软网站上输入，启动器碰不到。"), 10, QFont::Normal, kTextMute, body);
    m_privacy->setWordWrap(true);
    column->addWidget(m_privacy);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(0); // takes the room of the copy button while it is hidden
    m_copyButton = new VokButton(QStringLiteral("复制代码并前往验证"), VokButton::Primary, body);
    m_copyButton->setObjectName(QStringLiteral("msCopyButton"));
    m_copyButton->setFixedHeight(34);
    // Stays disabled until showCode() has a code to copy.
    m_copyButton->setEnabled(false);
    connect(m_copyButton, &VokButton::clicked, this, &MsLoginDialog::openVerificationPage);
    buttons->addWidget(m_copyButton, 1);
    m_retryButton = new VokButton(QStringLiteral("重试"), VokButton::Secondary, body);
    m_retryButton->setObjectName(QStringLiteral("msRetryButton"));
    m_retryButton->setFixedSize(70, 34);
    m_retryButton->hide();
    connect(m_retryButton, &VokButton::clicked, this, &MsLoginDialog::retry);
    buttons->addWidget(m_retryButton);
    m_cancelButton = new VokButton(QStringLiteral("取消"), VokButton::Ghost, body);
    m_cancelButton->setObjectName(QStringLiteral("msCancelButton"));
    m_cancelButton->setFixedSize(70, 34);
    connect(m_cancelButton, &VokButton::clicked, this, &MsLoginDialog::cancel);
    buttons->addWidget(m_cancelButton);
    column->addLayout(buttons);

    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    m_spinner = new Spinner(18, body);
    m_spinner->setObjectName(QStringLiteral("msSpinner"));
    m_spinner->setLineWidth(2);
    m_spinner->hide();
    statusRow->addWidget(m_spinner, 0, Qt::AlignTop);
    m_status = styledLabel(QString(), 11, QFont::Normal, kTextDim, body);
    m_status->setObjectName(QStringLiteral("msStatus"));
    m_status->setWordWrap(true);
    // Reserves room for several lines, so the layout stays steady when a short status gives way to
    // a longer one.
    m_status->setMinimumHeight(44);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    statusRow->addWidget(m_status, 1);
    column->addLayout(statusRow);
    column->addStretch(1);
    root->addWidget(body, 1);

    // Footer.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("msFooterBand"));
    footer->setFixedHeight(42);
    footer->setAttribute(Qt::WA_StyledBackground, true);
    footer->setStyleSheet(QStringLiteral("QWidget#msFooterBand{background:%1;border-top:1px solid %2;")
                              .arg(QStringLiteral("#F8FBFF"), QStringLiteral("#C9D5E8")) +
                          QStringLiteral("border-bottom-left-radius:%1px;border-bottom-right-radius:%1px;}")
                              .arg(cornerRadius()));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(24, 0, 24, 0);
    m_footer = styledLabel(QString(), 10, QFont::Normal, kTextMute, footer);
    m_footer->setObjectName(QStringLiteral("msFooter"));
    footerRow->addWidget(m_footer);
    root->addWidget(footer);
}

// Runs once from the constructor and again when a dead renewal turns into a sign-in. It therefore
// sets each mode-dependent widget in both directions and does not rely on its earlier state.
void MsLoginDialog::applyMode()
{
    const bool signIn = m_mode == SignIn;
    setContentSize(468, signIn ? 356 : 236);
    m_title->setText(signIn ? QStringLiteral("Varn Launcher · 登录微软账号") : QStringLiteral("Varn Launcher · 续期微软登录"));
    m_hint->setText(signIn ? QStringLiteral("打开微软验证页，把这串代码填进去，回来等一下就好。")
                           : QStringLiteral("登录状态过期了，正在用上次授权续期，不用再输一遍账号。"));
    m_codeBox->setVisible(signIn);
    m_privacy->setVisible(signIn);
    m_copyButton->setVisible(signIn);
    m_footer->setText(signIn ? QStringLiteral("代码只在微软的网站上使用，启动器不会把它存进设置。")
                             : QStringLiteral("续期在后台完成，不用再操作。"));
    // Comes last, because start() may hide the copy button or the code box that were just made
    // visible.
    start();
}

void MsLoginDialog::start()
{
    // Forgets the code of an earlier attempt, so openVerificationPage() does nothing until a new
    // one has arrived.
    m_pendingCode = ms::DeviceCode();
    m_retryButton->hide();
    m_cancelButton->setText(QStringLiteral("取消"));

    // Without a usable client id nothing is sent, and retrying cannot help.
    if (!m_clientIdProblem.isEmpty()) {
        m_codeLabel->setText(QStringLiteral("········"));
        // showError() brings up the retry button, so hiding it has to follow this call.
        showError(m_clientIdProblem);
        m_retryButton->hide();
        m_copyButton->hide();
        return;
    }
    if (m_mode == Renew) {
        setStatus(QStringLiteral("正在核对账号…"));
        // The task runs on a pool thread and may outlive the dialog, so it captures copies and
        // never this.
        const QString clientId = m_clientId;
        const QString refreshToken = m_refreshToken;
        runProfileTask([clientId, refreshToken] { return ms::loginWithRefreshToken(clientId, refreshToken); });
        return;
    }
    // A failed attempt before this one has hidden the box in showError().
    m_codeBox->show();
    m_codeLabel->setText(QStringLiteral("········"));
    m_copyButton->setEnabled(false);
    setStatus(QStringLiteral("正在向微软申请登录代码…"));
    runDeviceCode();
}

void MsLoginDialog::runDeviceCode()
{
    auto* watcher = new QFutureWatcher<ms::DeviceCode>(this);
    // Connected before setFuture(), so that a task which finishes quickly cannot slip by
    // unnoticed. The watcher is a child of the dialog: if the dialog goes first, the result is
    // dropped and no handler runs on a destroyed object.
    connect(watcher, &QFutureWatcher<ms::DeviceCode>::finished, this, [this, watcher] {
        // Deletion waits for the event loop, so result() on the next line can still be read.
        watcher->deleteLater();
        showCode(watcher->result());
    });
    const QString clientId = m_clientId;
    watcher->setFuture(QtConcurrent::run(ms::signInPool(), [clientId] { return ms::requestDeviceCode(clientId); }));
}

// Shared by the renewal and the poll, whose tasks both yield a Profile and end in onProfile(). The
// task must not touch widgets, since it runs outside the dialog's thread.
void MsLoginDialog::runProfileTask(std::function<ms::Profile()> task)
{
    auto* watcher = new QFutureWatcher<ms::Profile>(this);
    connect(watcher, &QFutureWatcher<ms::Profile>::finished, this, [this, watcher] {
        watcher->deleteLater();
        onProfile(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(ms::signInPool(), std::move(task)));
}

void MsLoginDialog::showCode(const ms::DeviceCode& code)
{
    if (!code.ok) {
        showError(code.error);
        return;
    }
    // Kept for the copy button, which needs the code and its address long after this call has
    // returned.
    m_pendingCode = code;
    m_codeLabel->setText(code.userCode);
    m_copyButton->setEnabled(true);
    QGuiApplication::clipboard()->setText(code.userCode);
    setStatus(QStringLiteral("代码已经复制到剪贴板，点上面的按钮打开验证页。"));

    const QString clientId = m_clientId;
    // The lambda owns a share of the flag, so the raw pointer given to the poll stays valid even
    // after the dialog is gone.
    const std::shared_ptr<std::atomic<bool>> flag = m_cancelFlag;
    // Polling starts at once and does not wait for the button, so the player may just as well
    // approve the code on another device.
    runProfileTask([clientId, code, flag] { return ms::pollDeviceToken(clientId, code, flag.get()); });
}

void MsLoginDialog::openVerificationPage()
{
    if (m_pendingCode.userCode.isEmpty())
        return;
    // Copied again, because the clipboard may have been used for something else since the code
    // arrived.
    QGuiApplication::clipboard()->setText(m_pendingCode.userCode);
    const QString page = ms::verificationPage(m_pendingCode.userCode, m_pendingCode.verificationUri);
    // Without a browser the poll keeps running, and the status shows the address so that the
    // player can open it by hand.
    if (!QDesktopServices::openUrl(QUrl(page))) {
        setStatus(QStringLiteral("代码复制好了，但没能打开浏览器。请手动打开 %1 ，填入代码后点同意，这边会自动接着走。")
                      .arg(page));
        return;
    }
    setStatus(QStringLiteral("代码复制好了，验证页也开了。确认代码没问题，点同意，这边会自动接着走。"));
}

void MsLoginDialog::onProfile(const ms::Profile& result)
{
    m_spinner->hide();
    if (!result.ok) {
        // A cancelled poll means the dialog is already closing, so there is no error to show.
        if (result.error == ms::cancelledText())
            return;
        // Set on each real failure and before showError(), which reads it to label the retry
        // button. A network failure during a renewal keeps the plain retry, because the stored
        // authorisation may still be good.
        m_offerSignIn = m_mode == Renew && needsFreshSignIn(result.error);
        showError(result.error);
        return;
    }
    profile = result;
    hasProfile = true;
    m_status->setText(QStringLiteral("%1 登录好了，正在把账户加进列表…").arg(result.name));
    recolour(m_status, theme::accent().name());
    m_copyButton->setEnabled(false);
    // The delay leaves the success message on screen for a moment. If the dialog was closed
    // meanwhile, accept() must not follow, as it would turn a cancelled dialog into an accepted
    // one.
    QTimer::singleShot(m_acceptDelayMs, this, [this] {
        if (isVisible())
            accept();
    });
}

// Marks work in progress: the spinner turns and the text goes back to the neutral colour after an
// error.
void MsLoginDialog::setStatus(const QString& text)
{
    m_spinner->show();
    m_status->setText(text);
    recolour(m_status, kTextDim);
}

void MsLoginDialog::showError(const QString& text)
{
    m_spinner->hide();
    m_status->setText(text);
    recolour(m_status, kError);
    m_copyButton->setEnabled(false);
    // A code shown before the failure is of no more use, so it disappears together with its
    // button's function; start() shows the box again.
    m_codeBox->hide();
    m_retryButton->setText(m_offerSignIn ? QStringLiteral("重新登录") : QStringLiteral("重试"));
    m_retryButton->show();
    m_cancelButton->setText(QStringLiteral("关闭"));
}

void MsLoginDialog::retry()
{
    m_retryButton->hide();
    if (m_offerSignIn) {
        // The stored authorisation is dead: ask for a code instead.
        m_offerSignIn = false;
        // Nothing sets the mode back to Renew, so a later failure in this dialog repeats the
        // sign-in and leaves the old refresh token unused.
        m_mode = SignIn;
        applyMode();
        return;
    }
    // Any other failure repeats the current mode from its first request; a sign-in gets a new code
    // and does not poll the old one again.
    start();
}

// Both the close button in the header and the cancel button end here, and the flag is left to
// reject().
void MsLoginDialog::cancel()
{
    reject();
}

void MsLoginDialog::reject()
{
    // Set before the base class ends the dialog, so the poll stops at its next look at the flag.
    // Otherwise it would hold a pool thread until the code ran out. The flag is never cleared, so
    // a cancelled dialog cannot poll again; a new sign-in needs a new dialog.
    m_cancelFlag->store(true);
    VokDialog::reject();
}

void MsLoginDialog::closeEvent(QCloseEvent* event)
{
    // Closing the window arrives as an event, and setting the flag here stops the poll without
    // depending on how the base class handles it. Setting it twice does no harm.
    m_cancelFlag->store(true);
    VokDialog::closeEvent(event);
}
