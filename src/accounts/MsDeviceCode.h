#pragma once

#include "accounts/MsChain.h"

#include <QMetaType>
#include <QString>

#include <atomic>

namespace ms {

// A device code for the player to type on Microsoft's verification page.
struct DeviceCode
{
    bool ok = false;
    QString error;           // the user text when ok is false
    QString userCode;        // what the player types
    QString deviceCode;      // what the poll sends back
    QString verificationUri; // the page to type it on
    int interval = 5;        // seconds between two polls
    int expiresIn = 900;     // lifetime of the code in seconds
};

// Asks the identity platform for a device code. Sends nothing without a usable client id.
DeviceCode requestDeviceCode(const QString& clientId);

// Polls the token endpoint until the player has approved (then runs the Xbox
// Live and game services chain), refused, or the code has run out. The cancel
// flag, when given, is read before every second of a wait and once more when
// the tokens have arrived; a set flag ends the poll with "已取消".
Profile pollDeviceToken(const QString& clientId, const DeviceCode& code, const std::atomic<bool>* cancel);

// The address to open for the player: the service's verification address when
// it is an https page of Microsoft's sign-in hosts, otherwise the short-link
// page; the short-link page without a query gets "?code=" and the code.
QString verificationPage(const QString& userCode, const QString& verificationUri);

} // namespace ms

Q_DECLARE_METATYPE(ms::DeviceCode)
