/*
 * Turns raw errors of the sign-in requests into sentences for the player and checks the client id
 * those requests need. Callers show the texts as they are, and MsLoginDialog also compares some of
 * them to decide what to offer next, so a text can carry meaning beyond its wording.
 */
#include "accounts/MsErrors.h"

#include "app/Endpoints.h"
#include "app/TransferError.h"

#include <QRegularExpression>
#include <QStringList>

namespace ms {

QString friendlyError(const QString& raw)
{
    struct Row
    {
        QStringList needles;
        const char* text;
    };
    static const Row rows[] = {
        {{QStringLiteral("2148916233")},
         "这个微软账号还没有 Xbox 档案。先到 Xbox 官网用这个账号登录一次，建好档案后再回来重试。"},
        {{QStringLiteral("2148916238")},
         "这是未成年人的账号，要先由家长在微软账户网站的家庭页面把它加入家庭组，之后再试。"},
        {{QStringLiteral("2148916235")}, "当前地区暂时用不了 Xbox Live，换个网络环境再试。"},
        {{QStringLiteral("2148916227")}, "这个账号被 Xbox Live 停用了。"},
        {{QStringLiteral("AADSTS700016"), QStringLiteral("unauthorized_client")},
         "登录用的客户端 ID 不被微软认可，换一个再试。"},
        {{QStringLiteral("AADSTS70000"), QStringLiteral("invalid_grant")}, "授权已过期，重新走一遍登录就好。"},
        {{QStringLiteral("expired_token")}, "这串代码过期了，重新点一次登录拿个新代码。"},
        {{QStringLiteral("authorization_declined")}, "你在网页上点了拒绝，这次登录取消了。"},
    };
    // The needles are searched for inside the text, because a service wraps its code in a longer
    // description. The first matching row wins, so a narrow needle has to stand above a broader
    // one.
    for (const Row& row : rows) {
        for (const QString& needle : row.needles) {
            if (raw.contains(needle, Qt::CaseSensitive))
                return QString::fromUtf8(row.text);
        }
    }
    // A bare status from the transport reads as a sentence; the services' own
    // error codes stay as they are, they are what a search for help needs.
    if (raw.startsWith(QLatin1String("HTTP ")))
        return transferErrorText(raw);
    if (!raw.isEmpty())
        return raw;
    return QStringLiteral("连不上微软的认证服务器，检查网络后重试。");
}

#ifndef VARN_MS_CLIENT_ID
#define VARN_MS_CLIENT_ID ""
#endif

// The macro must expand to a quoted string, as QStringLiteral accepts nothing else. The value is
// not checked here; the dialog passes it through clientIdProblem().
QString defaultClientId()
{
    return QStringLiteral(VARN_MS_CLIENT_ID);
}

QString clientIdProblem(const QString& clientId)
{
    const QString id = clientId.trimmed();
    if (id.isEmpty()) {
        return QStringLiteral("还没有设置微软客户端 ID。微软登录要用你自己注册的应用，按下面几步做一次就好：\n"
                              "1. 打开 Microsoft Entra 管理中心 %1 ，用你的微软账号登录；\n"
                              "2. 进入「应用注册」→「新注册」，账户类型选「仅个人 Microsoft 帐户」；\n"
                              "3. 在「身份验证」里把「允许公共客户端流」设为「是」（设备代码登录要用）；\n"
                              "4. 在「API 权限」里添加 Xbox Live 的 XboxLive.signin 权限；\n"
                              "5. 复制「应用程序(客户端) ID」，填到「设置 → 微软客户端 ID」，再回来登录。")
            .arg(Endpoints::base(QStringLiteral("entraPortal")));
    }
    // The dashes are required here, unlike in accounts::isValidUuid().
    static const QRegularExpression guid(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!guid.match(id).hasMatch())
        return QStringLiteral("微软客户端 ID 格式不对，应为 8-4-4-4-12 的十六进制。");
    return QString();
}

// MsLoginDialog::onProfile() tells a cancel from a failure by this text, so no other error may use
// it.
QString cancelledText()
{
    return QStringLiteral("已取消");
}

} // namespace ms
