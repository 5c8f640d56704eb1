#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

namespace ms {

// A Java Edition sign-in: only ok and error are meaningful when ok is false.
struct Profile
{
    bool ok = false;
    QString error;        // the user text of a failure; "已取消" for a cancelled poll
    QString name;
    QString uuid;         // the profile id without dashes
    QString accessToken;  // the game services' access token
    QString refreshToken; // the Microsoft refresh token to keep for the next renewal
    QString xuid;         // Xbox user id, may be empty
    qint64 expiresAt = 0; // ms since the epoch after which accessToken counts as expired
};

// Xbox Live, XSTS, the game services' login, entitlements and profile, for a
// Microsoft access token. The refresh token is passed through into the profile.
Profile xboxMinecraftLogin(const QString& msAccessToken, const QString& msRefreshToken);

// A renewal from a stored refresh token, then the chain above. Sends nothing
// without a refresh token or a usable client id.
Profile loginWithRefreshToken(const QString& clientId, const QString& refreshToken);

// The text of an OAuth error reply: the description, else the error code, made friendly.
QString oauthErrorText(const QJsonObject& reply);

} // namespace ms

Q_DECLARE_METATYPE(ms::Profile)
