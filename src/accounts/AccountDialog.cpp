/*
 * Lets the user add, edit, sign in to, delete and pick accounts on a working copy of the account
 * list. The constructor copies the list and the current index out of Config; the handlers then
 * change only that copy, and saveAccounts writes it back, so closing or cancelling drops the
 * edits. The text fields belong to the account at index selected: commitEditor moves them into the
 * copy and loadEditor fills them from it. A handler that switches accounts therefore commits
 * first, changes selected, then calls loadEditor and rebuildList.
 */
#include "accounts/AccountDialog.h"

#include "accounts/AccountStore.h"
#include "accounts/DialogPlacement.h"
#include "accounts/MsLoginDialog.h"
#include "accounts/SkinLibrary.h"
#include "accounts/SkinLibraryDialog.h"
#include "accounts/SkinPage.h"
#include "app/OfflineUuid.h"
#include "kit/ElidedLabel.h"
#include "kit/SteveAvatar.h"
#include "kit/TextStyle.h"
#include "kit/Theme.h"
#include "kit/VokButton.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace {

// Semantic text colours. Those given to setNote or paintLabel pass through theme::mapTextColor
// before they reach the label.
const char kGrey[] = "#7E7E7E";
const char kRed[] = "#C96A62";
const char kGreen[] = "#4C9A24";
const char kCaption[] = "#9A9A9A";

// Labels carry their font in their own style sheet (styledLabel): the application's sheet sizes every widget.
void paintLabel(QLabel* label, const QString& colour)
{
    recolour(label, theme::mapTextColor(colour));
}

VokButton* makeButton(const QString& text, int kind, QWidget* parent)
{
    return new VokButton(text, kind, parent);
}

// One card of the account list.
class AccountRow : public QWidget
{
public:
    // The row knows nothing of accounts: rebuildList fills in its labels, its selected flag and
    // its click handler.
    explicit AccountRow(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("accountRow"));
        setFixedHeight(56);
        setCursor(Qt::PointingHandCursor);
        // Asks Qt for a repaint when the pointer enters or leaves; the fill itself is chosen from
        // the hovered flag, which the two handlers below keep.
        setAttribute(Qt::WA_Hover, true);
    }

    // Set by rebuildList to select this row's index. It may be empty, so it is tested before the
    // call.
    std::function<void()> onClick;
    bool selected = false;
    bool hovered = false;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The handler runs selectAccount, which rebuilds the list and discards this very row. The
        // base call after it still has a live object only because rebuildList uses deleteLater
        // instead of delete.
        if (onClick)
            onClick();
        QWidget::mousePressEvent(event);
    }
    void enterEvent(QEvent* event) override
    {
        hovered = true;
        update();
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        hovered = false;
        update();
        QWidget::leaveEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The half-pixel inset centres the 1 px pen on whole pixels, so the border stays sharp and
        // inside the widget. A row 232 wide and 56 high gives a box from 0.5 to 231.5 across and
        // 0.5 to 55.5 down, which covers pixels 0 to 231 and 0 to 55.
        const QRectF box(0.5, 0.5, width() - 1, height() - 1);
        // Selection wins over hover, so the selected card keeps its colour under the pointer.
        const QColor fill = selected ? QColor(0xE3, 0xEC, 0xFD) : hovered ? QColor(0xEA, 0xF0, 0xFB) : QColor(Qt::white);
        p.setPen(QPen(selected ? theme::accent() : QColor(0xDC, 0xE5, 0xF4), 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, 10, 10);
        // Painted after the card so that the 3 px accent strip lies on top of its fill and border.
        if (selected)
            p.fillRect(QRect(0, 0, 3, height()), theme::accent());
    }
};

} // namespace

// The order matters: ensureAccount runs before the copy so that whatever it changes is included,
// and buildUi creates the list layout and the editor fields that rebuildList and loadEditor write
// to.
AccountDialog::AccountDialog(QWidget* parent) : VokDialog(parent)
{
    Config& config = Config::instance();
    config.ensureAccount();
    accounts = config.accounts;
    selected = config.currentAccountIndex;
    setModal(true);
    setWindowTitle(QStringLiteral("账户"));
    buildUi();
    rebuildList();
    loadEditor();
}

// Creates the widgets and connections once and leaves the account-dependent texts empty;
// loadEditor and rebuildList supply them later. Widgets that other methods need are kept in
// members, the rest stay local and are owned by their Qt parents.
void AccountDialog::buildUi()
{
    setContentSize(640, 500);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header, which also drags the window.
    auto* header = new QWidget(this);
    // The style sheet selects by this object name, so the background and border do not cascade to
    // the labels and the button inside the header.
    header->setObjectName(QStringLiteral("accHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(QStringLiteral("QWidget#accHeader{background:#F8FBFF;border-bottom:1px solid #C9D5E8;") +
                          QStringLiteral("border-top-left-radius:%1px;border-top-right-radius:%1px;}")
                              .arg(cornerRadius()));
    // Sends the header's mouse events through eventFilter, which moves the window.
    header->installEventFilter(this);
    auto* headerRow = new QHBoxLayout(header);
    // The title and subtitle at their sizes are taller than the band: it grows rather than clip them.
    header->setMinimumHeight(56);
    headerRow->setContentsMargins(20, 8, 12, 8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addStretch(1);
    titles->addWidget(styledLabel(QStringLiteral("账户"), 17, 75, QStringLiteral("#16202E"), header));
    titles->addWidget(styledLabel(QStringLiteral("离线自己起名字，正版跟着微软账号走"), 11, 50, QStringLiteral("#47546B"), header));
    titles->addStretch(1);
    headerRow->addLayout(titles, 1);
    auto* close = makeButton(QStringLiteral("✕"), VokButton::Ghost, header);
    close->setFixedSize(30, 30);
    connect(close, &VokButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(close, 0, Qt::AlignVCenter);
    root->addWidget(header);

    // Body: the list on the left, the editor on the right.
    auto* body = new QHBoxLayout;
    body->setContentsMargins(18, 16, 18, 16); // the action row keeps clear of the footer
    body->setSpacing(16);

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    auto* leftHolder = new QWidget(this);
    leftHolder->setFixedWidth(232);
    leftHolder->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(leftHolder);
    // Lets the holder follow the width of the viewport, so cards fill the column; with the
    // horizontal bar off there would be no way to scroll to a part that sticks out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto* listHolder = new QWidget(scroll);
    listHolder->setObjectName(QStringLiteral("accList"));
    listHolder->setStyleSheet(QStringLiteral("QWidget#accList{background:transparent;}"));
    m_listLayout = new QVBoxLayout(listHolder);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(6);
    // The stretch stays the last item and pushes the cards to the top. rebuildList relies on it:
    // it inserts card i at position i, ahead of the stretch.
    m_listLayout->addStretch(1);
    scroll->setWidget(listHolder);
    left->addWidget(scroll, 1);
    auto* addMs = makeButton(QStringLiteral("添加微软账号"), VokButton::Primary, leftHolder);
    addMs->setObjectName(QStringLiteral("accAddMs"));
    addMs->setFixedHeight(34);
    auto* addOffline = makeButton(QStringLiteral("新建离线账户"), VokButton::Secondary, leftHolder);
    addOffline->setObjectName(QStringLiteral("accAddOffline"));
    addOffline->setFixedHeight(34);
    left->addWidget(addMs);
    left->addWidget(addOffline);
    body->addWidget(leftHolder);

    // The editor keeps its designed sizes and gaps; the dialog grows to hold them.
    // Captions sit 3 px above their field.
    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    // Adds a captioned block to the right column. It takes a layout, so a row of several widgets
    // goes in directly and a single widget goes through wrap first.
    auto group = [this, right](const QString& caption, QLayout* content) {
        auto* column = new QVBoxLayout;
        column->setSpacing(3);
        column->addWidget(styledLabel(caption, 11, 63, QLatin1String(kCaption), this));
        column->addLayout(content);
        right->addLayout(column);
    };
    auto wrap = [](QWidget* widget) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(widget);
        return row;
    };
    m_avatar = new SteveAvatar(88, this);
    right->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_kind = styledLabel(QString(), 10, 50, QStringLiteral("#77849B"), this);
    m_kind->setObjectName(QStringLiteral("accKind"));
    m_kind->setAlignment(Qt::AlignHCenter);
    right->addWidget(m_kind);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("accName"));
    m_name->setFixedHeight(34);
    m_name->setPlaceholderText(QStringLiteral("游戏内显示的名字"));
    // Matches the 16-character limit of Minecraft names. QLineEdit applies the limit to text set
    // by code as well as to typed text.
    m_name->setMaxLength(16);
    group(QStringLiteral("玩家名"), wrap(m_name));
    auto* uuidRow = new QHBoxLayout;
    uuidRow->setSpacing(8);
    m_uuid = new QLineEdit(this);
    m_uuid->setObjectName(QStringLiteral("accUuid"));
    m_uuid->setFixedHeight(34);
    m_uuid->setPlaceholderText(QStringLiteral("留空则按玩家名生成"));
    // Wide enough for a whole UUID, so none is shown cut.
    m_uuid->setMinimumWidth(m_uuid->fontMetrics().horizontalAdvance(QStringLiteral("0").repeated(36)) + 30);
    uuidRow->addWidget(m_uuid, 1);
    m_generate = makeButton(QStringLiteral("按名字生成"), VokButton::Secondary, this);
    m_generate->setObjectName(QStringLiteral("accGenerate"));
    m_generate->setFixedSize(96, 34);
    uuidRow->addWidget(m_generate);
    group(QStringLiteral("UUID"), uuidRow);
    m_note = styledLabel(QString(), 10, 50, theme::mapTextColor(QLatin1String(kGrey)), this);
    m_note->setObjectName(QStringLiteral("accNote"));
    m_note->setWordWrap(true);
    right->addWidget(m_note);
    auto* skinRow = new QHBoxLayout;
    skinRow->setSpacing(8);
    m_skinLabel = new ElidedLabel(QStringLiteral("默认皮肤"), this);
    m_skinLabel->setObjectName(QStringLiteral("accSkinLabel"));
    // Skin file names are shown literally; with automatic detection a name that looks like markup
    // would be rendered as rich text.
    m_skinLabel->setTextFormat(Qt::PlainText);
    // Cutting the middle keeps both the start of the file name and its extension readable.
    m_skinLabel->setElideMode(Qt::ElideMiddle);
    m_skinLabel->setFont(theme::font(12, 50));
    recolour(m_skinLabel, 12, 50, QStringLiteral("#16202E"));
    m_skinLabel->setMinimumWidth(150);
    skinRow->addWidget(m_skinLabel, 1);
    auto* chooseSkinButton = makeButton(QStringLiteral("选择图片"), VokButton::Secondary, this);
    chooseSkinButton->setFixedSize(88, 32);
    auto* library = makeButton(QStringLiteral("皮肤库"), VokButton::Secondary, this);
    library->setObjectName(QStringLiteral("accSkinLibrary"));
    library->setFixedSize(76, 32);
    auto* reset = makeButton(QStringLiteral("恢复默认"), VokButton::Ghost, this);
    reset->setFixedSize(88, 32);
    skinRow->addWidget(chooseSkinButton);
    skinRow->addWidget(library);
    skinRow->addWidget(reset);
    group(QStringLiteral("皮肤"), skinRow);
    right->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_relogin = makeButton(QStringLiteral("重新登录"), VokButton::Secondary, this);
    m_relogin->setObjectName(QStringLiteral("accRelogin"));
    m_relogin->setFixedSize(96, 32);
    // Hidden until loadEditor shows it for a Microsoft account; an offline account has no sign-in
    // to renew.
    m_relogin->hide();
    actions->addWidget(m_relogin);
    actions->addStretch(1);
    auto* remove = makeButton(QStringLiteral("删除此账户"), VokButton::Danger, this);
    remove->setObjectName(QStringLiteral("accDelete"));
    remove->setFixedSize(104, 32);
    actions->addWidget(remove);
    right->addLayout(actions);
    body->addLayout(right, 1);
    root->addLayout(body, 1);

    // Footer.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("accFooter"));
    footer->setFixedHeight(64);
    footer->setAttribute(Qt::WA_StyledBackground, true);
    // Each literal gets its own arg call before the two are joined, so %1 is the background colour
    // in the first and the corner radius in the second. Joining first would make both share one
    // set of arguments.
    footer->setStyleSheet(QStringLiteral("QWidget#accFooter{background:%1;border-top:1px solid %2;")
                              .arg(QStringLiteral("#F8FBFF"), QStringLiteral("#C9D5E8")) +
                          QStringLiteral("border-bottom-left-radius:%1px;border-bottom-right-radius:%1px;}")
                              .arg(cornerRadius()));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(18, 0, 18, 0);
    footerRow->addStretch(1);
    auto* cancel = makeButton(QStringLiteral("取消"), VokButton::Secondary, footer);
    cancel->setObjectName(QStringLiteral("accCancel"));
    cancel->setFixedSize(88, 36);
    auto* use = makeButton(QStringLiteral("使用此账户"), VokButton::Primary, footer);
    use->setObjectName(QStringLiteral("accUse"));
    use->setFixedSize(120, 36);
    footerRow->addWidget(cancel);
    footerRow->addWidget(use);
    root->addWidget(footer);

    connect(addMs, &VokButton::clicked, this, &AccountDialog::addMicrosoftAccount);
    connect(addOffline, &VokButton::clicked, this, &AccountDialog::addOfflineAccount);
    connect(m_generate, &VokButton::clicked, this, &AccountDialog::regenerateUuid);
    connect(chooseSkinButton, &VokButton::clicked, this, &AccountDialog::chooseSkin);
    connect(library, &VokButton::clicked, this, &AccountDialog::openSkinLibrary);
    connect(reset, &VokButton::clicked, this, &AccountDialog::resetSkin);
    connect(m_relogin, &VokButton::clicked, this, &AccountDialog::reloginSelected);
    connect(remove, &VokButton::clicked, this, &AccountDialog::deleteSelected);
    connect(cancel, &VokButton::clicked, this, &QDialog::reject);
    connect(use, &VokButton::clicked, this, &AccountDialog::saveAccounts);
}

// There is one note line for hints and errors, and loadEditor overwrites it. A caller that also
// reloads the editor must set its message afterwards, or the message is lost.
void AccountDialog::setNote(const QString& text, const QString& colour)
{
    m_note->setText(text);
    paintLabel(m_note, colour);
}

// Updates the avatar and the file label of the editor only. Storing the path in the account and
// refreshing the card are left to the caller. An empty path stands for the default skin.
void AccountDialog::showSkin(const QString& path)
{
    if (path.isEmpty()) {
        m_avatar->clear();
        m_skinLabel->setText(QStringLiteral("默认皮肤"));
        m_skinLabel->setToolTip(QString());
        return;
    }
    m_avatar->setSkinFile(path);
    m_skinLabel->setFullText(QFileInfo(path).fileName());
}

// Copies the fields into the selected account of the working copy. It does nothing for a Microsoft
// account, whose name and UUID come from its profile, or when selected is out of range, so
// handlers can call it without checking the kind of account.
void AccountDialog::commitEditor()
{
    if (selected < 0 || selected >= accounts.size() || !accounts[selected].offline)
        return;
    // A blank name keeps the stored one: "  Alex " is saved as "Alex", while "   " leaves the old
    // name in place. The UUID below may become empty, which means that it is derived from the
    // name.
    const QString name = m_name->text().trimmed();
    if (!name.isEmpty())
        accounts[selected].name = name;
    accounts[selected].uuid = m_uuid->text().trimmed();
}

// Fills the editor from the selected account and sets which controls are usable for its kind.
// Unsaved field text is overwritten, so call commitEditor first if it must be kept.
void AccountDialog::loadEditor()
{
    if (selected < 0 || selected >= accounts.size())
        return;
    const Account& account = accounts[selected];
    m_name->setText(account.name);
    m_uuid->setText(account.uuid);
    // setText leaves the cursor at the end, which would scroll a long UUID so that its beginning
    // is out of view.
    m_uuid->setCursorPosition(0);
    m_uuid->setToolTip(account.uuid);
    showSkin(account.skin);

    const bool microsoft = !account.offline;
    // Read-only instead of disabled, so the text of a Microsoft account can still be selected and
    // copied.
    m_name->setReadOnly(microsoft);
    m_uuid->setReadOnly(microsoft);
    m_generate->setEnabled(!microsoft);
    m_relogin->setVisible(microsoft);
    m_kind->setText(microsoft ? QStringLiteral("微软正版 · 名字和 UUID 跟账号同步")
                              : QStringLiteral("离线账户 · 名字和 UUID 都能自己改"));
    paintLabel(m_kind, QLatin1String(microsoft ? kGreen : kGrey));
    // Three cases: a Microsoft UUID is fixed, an empty offline UUID shows the value computed from
    // the name, and any other offline UUID counts as custom. The computed value appears only in
    // the note and is not stored in the account.
    if (microsoft)
        setNote(QStringLiteral("正版 UUID 由微软档案同步，改不了"), QLatin1String(kGrey));
    else if (account.uuid.trimmed().isEmpty())
        setNote(QStringLiteral("自动生成：%1").arg(offlineUuid(account.name)), QLatin1String(kGrey));
    else
        setNote(QStringLiteral("使用自定义 UUID"), QLatin1String(kGrey));
}

// Throws away all cards and builds new ones from the working copy. Each click handler holds a
// plain index, so this must run after the list is added to or removed from, or the cards would
// select the wrong accounts.
void AccountDialog::rebuildList()
{
    for (QWidget* row : qAsConst(m_rows)) {
        m_listLayout->removeWidget(row);
        // deleteLater waits for the event loop, so the old card is hidden now to keep it from
        // showing among the new ones.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    // The in-use mark follows the index in Config, not the selection, so clicking another card
    // moves the highlight but not the mark.
    const int current = Config::instance().currentAccountIndex;
    QWidget* holder = m_listLayout->parentWidget();
    for (int i = 0; i < accounts.size(); ++i) {
        const Account& account = accounts[i];
        auto* row = new AccountRow(holder);
        row->selected = i == selected;
        // i is captured by value because the loop variable is gone by the time the card is
        // clicked.
        row->onClick = [this, i] { selectAccount(i); };
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(10);
        auto* avatar = new SteveAvatar(32, row);
        // Lets a press on the picture fall through to the row, so the whole card is clickable.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        if (!account.skin.isEmpty())
            avatar->setSkinFile(account.skin);
        layout->addWidget(avatar);
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        column->addWidget(styledLabel(account.name, 13, 63, QStringLiteral("#16202E"), row));
        const QString kind = account.offline ? QStringLiteral("离线账户") : QStringLiteral("微软正版");
        const bool inUse = i == current;
        column->addWidget(styledLabel(inUse ? QStringLiteral("%1 · 当前使用").arg(kind) : kind, 10, 50,
                                      inUse ? theme::accent().name() : QStringLiteral("#77849B"), row));
        layout->addLayout(column, 1);
        m_listLayout->insertWidget(i, row);
        m_rows.append(row);
    }
}

// Switches the editor to another account. A click on the card already selected returns early and
// leaves the typed text alone.
void AccountDialog::selectAccount(int index)
{
    if (index == selected || index < 0 || index >= accounts.size())
        return;
    // Must come before selected changes, since commitEditor writes to accounts[selected]; the
    // other way round, the text typed for the old account would land in the new one.
    commitEditor();
    selected = index;
    loadEditor();
    rebuildList();
}

// Only fills the field; the value reaches the account at the next commitEditor. Unlike a blank
// field, it then counts as a custom UUID and does not follow later changes of the name.
void AccountDialog::regenerateUuid()
{
    QString name = m_name->text().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Steve");
    m_uuid->setText(offlineUuid(name));
    setNote(QStringLiteral("已按当前名字生成"), QLatin1String(kGrey));
}

// Checks the whole list, then puts it into Config and saves. Invalid input or a failed write keeps
// the dialog open with the working copy intact, so the user can correct it or try again.
void AccountDialog::saveAccounts()
{
    commitEditor();
    // Every offline account is checked, not only the one in the editor.
    const int bad = accounts::firstBadOfflineUuid(accounts);
    if (bad >= 0) {
        // Brings the offending account into the editor so the error refers to what is on screen.
        // The note is set after loadEditor, which would replace it.
        if (bad != selected) {
            selected = bad;
            loadEditor();
            rebuildList();
        }
        setNote(QStringLiteral("UUID 格式不对，应为 8-4-4-4-12 的十六进制"), QLatin1String(kRed));
        return;
    }
    Config& config = Config::instance();
    // Config is a shared instance and must be changed before it can be saved. These copies restore
    // it when the write fails, so the running program does not go on with accounts that are not in
    // the file.
    const QList<Account> previousAccounts = config.accounts;
    const int previousIndex = config.currentAccountIndex;
    const QString previousName = config.playerName;
    config.accounts = accounts;
    config.currentAccountIndex = selected;
    config.playerName = accounts[selected].name;
    if (!config.save()) {
        config.accounts = previousAccounts;
        config.currentAccountIndex = previousIndex;
        config.playerName = previousName;
        setNote(QStringLiteral("设置文件写不进去，账户没有保存"), QLatin1String(kRed));
        return;
    }
    // Set before the signal, so a slot that reads it already sees the final state.
    saved = true;
    emit accountsChanged();
    accept();
}

void AccountDialog::addOfflineAccount()
{
    commitEditor();
    Account account;
    // The accounts before :: is the namespace although a member has the same name, because lookup
    // there ignores variables. The working list is passed in, so unsaved accounts are taken into
    // account too.
    account.name = accounts::nextOfflineName(accounts);
    accounts.append(account);
    selected = accounts.size() - 1;
    loadEditor();
    rebuildList();
    m_name->setFocus();
    // With the proposed name selected, the first key typed replaces it.
    m_name->selectAll();
}

// Runs the sign-in dialog modally and blocks until it closes. The profile is written only when the
// dialog was accepted and has one; on false the caller's object is untouched. An empty token is
// passed for a new account, the stored one for a renewal.
bool AccountDialog::runSignIn(const QString& refreshToken, ms::Profile* profile)
{
    MsLoginDialog dialog(this, refreshToken);
    centreOnWindow(&dialog, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.hasProfile)
        return false;
    *profile = dialog.profile;
    return true;
}

void AccountDialog::addMicrosoftAccount()
{
    commitEditor();
    ms::Profile profile;
    if (!runSignIn(QString(), &profile))
        return;
    // The merge returns the index of the account that holds the profile, which becomes the
    // selection, so the editor shows the account just signed in.
    selected = accounts::mergeMicrosoftAccount(accounts, profile);
    loadEditor();
    rebuildList();
    setNote(QStringLiteral("%1 已加进来了，点「使用此账户」切过去。").arg(profile.name), theme::accent().name());
}

void AccountDialog::reloginSelected()
{
    if (selected < 0 || selected >= accounts.size())
        return;
    commitEditor();
    ms::Profile profile;
    // A failed or cancelled renewal leaves the account, its refresh token and skin as they were.
    if (!runSignIn(accounts[selected].refreshToken, &profile))
        return;
    accounts::applyProfile(accounts[selected], profile);
    loadEditor();
    rebuildList();
}

// The editor is not committed, since its fields belong to the account being removed. Keeping at
// least one account means that selected still has a valid entry to point to afterwards.
void AccountDialog::deleteSelected()
{
    if (accounts.size() < 2) {
        setNote(QStringLiteral("至少要保留一个账户"), QLatin1String(kRed));
        return;
    }
    accounts.removeAt(selected);
    // Moves to the account above: of three accounts, deleting index 2 selects 1, and deleting
    // index 0 stays at 0, where the next account has moved up.
    selected = qMax(0, selected - 1);
    loadEditor();
    rebuildList();
}

void AccountDialog::chooseSkin()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择皮肤图片"), QDir::homePath(),
                                                      QStringLiteral("皮肤图片 (*.png)"));
    // A cancelled file dialog returns an empty path, and nothing changes.
    if (!path.isEmpty())
        chooseSkinFile(path);
}

void AccountDialog::chooseSkinFile(const QString& path)
{
    QString error;
    // The import comes first, so a failure only shows its error and leaves the account as it was.
    // The account stores the returned path, not the one the user picked.
    const QString kept = accounts::importSkinFile(path, skinsDir(), &error);
    if (kept.isEmpty()) {
        setNote(error, QLatin1String(kRed));
        return;
    }
    // Puts the typed name into the working copy before rebuildList draws the cards from it. The
    // editor is not reloaded here, only its skin part.
    commitEditor();
    accounts[selected].skin = kept;
    showSkin(kept);
    setNote(QStringLiteral("皮肤已保存到启动器目录"), QLatin1String(kGrey));
    rebuildList();
}

void AccountDialog::resetSkin()
{
    commitEditor();
    accounts[selected].skin.clear();
    showSkin(QString());
    rebuildList();
}

void AccountDialog::openSkinLibrary()
{
    // show returns at once, so the window lives on the heap and deletes itself when it is closed.
    auto* library = new SkinLibraryDialog(this);
    library->setAttribute(Qt::WA_DeleteOnClose);
    // Hosted: only the working copy changes; config.json waits for "使用此账户".
    library->page()->setApplyTarget(accounts[selected].name);
    connect(library->page(), &SkinPage::skinApplied, this, [this](const QString& path) {
        // The signal arrives after this method has returned, so the index is checked again before
        // it is used.
        if (selected < 0 || selected >= accounts.size())
            return;
        accounts[selected].skin = path;
        showSkin(path);
        rebuildList();
    });
    library->show();
    library->raise();
}

// Drags the window by its header. Events are only observed: each one goes on to the base class,
// whose result is returned.
bool AccountDialog::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // Distance from the window's corner to the pointer, constant during a drag. With the
            // window at (100, 80) and a press at (150, 95) the offset is (50, 15); moving the
            // pointer to (170, 105) puts the window at (120, 90).
            m_dragOffset = mouse->globalPos() - frameGeometry().topLeft();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The button state is tested as well as the flag, so a release that never reached the
        // header does not leave the window stuck to the pointer.
        if (m_dragging && (mouse->buttons() & Qt::LeftButton))
            move(mouse->globalPos() - m_dragOffset);
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    return VokDialog::eventFilter(watched, event);
}
