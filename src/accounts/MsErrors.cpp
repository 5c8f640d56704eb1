#include "accounts/MsErrors.h"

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
    for (const Row& row : rows) {
        for (const QString& needle : row.needles) {
            if (raw.contains(needle, Qt::CaseSensitive))
                return QString::fromUtf8(row.text);
        }
    }
    if (!raw.isEmpty())
        return raw;
    return QStringLiteral("连不上微软的认证服务器，检查网络后重试。");
}

QString defaultClientId()
{
    return QString();
}

QString clientIdProblem(const QString& clientId)
{
    const QString id = clientId.trimmed();
    if (id.isEmpty()) {
        return QStringLiteral("还没有设置微软客户端 ID。微软登录要用你自己注册的应用：在 Microsoft Entra "
                              "管理中心注册一个应用，账户类型选个人 Microsoft 账户，在身份验证设置里允许公共客户端流，"
                              "再把它的应用程序（客户端）ID 填到「设置 → 微软客户端 ID」。");
    }
    static const QRegularExpression guid(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!guid.match(id).hasMatch())
        return QStringLiteral("微软客户端 ID 格式不对，应为 8-4-4-4-12 的十六进制。");
    return QString();
}

QString cancelledText()
{
    return QStringLiteral("已取消");
}

} // namespace ms
