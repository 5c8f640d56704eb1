#pragma once

#include <QtGlobal>

class QWidget;

// What the renewal before a launch came to.
enum class LaunchRenewal
{
    NotNeeded, // an offline account, or a Microsoft sign-in still valid
    Renewed,   // renewed; the account and config.json hold the new tokens
    Failed     // not renewed (refused, failed or cancelled); nothing was changed
};

// Renews the current Microsoft account before a launch when its access token is
// missing or its expiry is not later than nowMs: the sign-in dialog runs with the
// account's refresh token, centred on window; a success is copied into the account
// (its skin stays) and the settings are saved.
LaunchRenewal renewCurrentAccountForLaunch(QWidget* window, qint64 nowMs);
