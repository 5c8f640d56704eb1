/*
 * Runs the sign-in dialog when the current account's token has lapsed and saves what it brings
 * back.
 */
#include "accounts/LaunchRenewal.h"

#include "accounts/AccountStore.h"
#include "accounts/DialogPlacement.h"
#include "accounts/MsLoginDialog.h"
#include "app/Config.h"

LaunchRenewal renewCurrentAccountForLaunch(QWidget* window, qint64 nowMs)
{
    Config& config = Config::instance();
    if (!accounts::needsRenewal(config.currentAccount(), nowMs))
        return LaunchRenewal::NotNeeded;
    // An empty refresh token makes the dialog start with a device code sign-in instead of a
    // renewal.
    MsLoginDialog dialog(window, config.currentAccount().refreshToken);
    centreOnWindow(&dialog, window);
    if (dialog.exec() != QDialog::Accepted || !dialog.hasProfile)
        return LaunchRenewal::Failed;
    accounts::applyProfile(config.currentAccount(), dialog.profile);
    config.save();
    return LaunchRenewal::Renewed;
}
