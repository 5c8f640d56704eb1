// The account manager: an offline and a Microsoft account with the Microsoft one selected,
// and the note under a UUID that is not one.

#include "PageView.h"

#include "SkinFixtures.h"
#include "accounts/AccountDialog.h"
#include "accounts/SkinLibrary.h"
#include "app/Config.h"

#include <QDir>
#include <QLineEdit>

namespace {

QList<Account> sampleAccounts()
{
    const QString skin = skinsDir() + QStringLiteral("/sample-skin.png");
    GeneratedPresets::skinAt(3).save(skin, "PNG");
    Account steve;
    steve.name = QStringLiteral("Steve");
    Account player;
    player.name = QStringLiteral("FakeSteve");
    player.uuid = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    player.offline = false;
    player.skin = skin;
    player.accessToken = QStringLiteral("sample");
    player.refreshToken = QStringLiteral("sample");
    player.expiresAt = 1;
    return {steve, player};
}

bool renderAccountsSet(const QDir& out)
{
    Config& config = Config::instance();
    const QList<Account> savedAccounts = config.accounts;
    const int savedIndex = config.currentAccountIndex;
    config.accounts = sampleAccounts();
    config.currentAccountIndex = 0;

    bool ok = true;
    {
        AccountDialog dialog(nullptr);
        dialog.selectAccount(1);
        ok &= pageview::shoot(&dialog, dialog.size(), out, QStringLiteral("accounts_list.png"));
    }
    {
        AccountDialog dialog(nullptr);
        dialog.findChild<QLineEdit*>(QStringLiteral("accUuid"))->setText(QStringLiteral("1234-not-a-uuid"));
        dialog.saveAccounts(); // refused: the note turns red and nothing is written
        ok &= !dialog.saved;
        ok &= pageview::shoot(&dialog, dialog.size(), out, QStringLiteral("accounts_uuid_error.png"));
    }
    config.accounts = savedAccounts;
    config.currentAccountIndex = savedIndex;
    return ok;
}

QWidget* showAccountDialog()
{
    return new AccountDialog(nullptr);
}

const bool registered = pageview::addSet({QStringLiteral("accounts"), renderAccountsSet, showAccountDialog});

} // namespace
