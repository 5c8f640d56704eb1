/*
 * Keeps a list of accounts consistent and brings skin pictures into one folder, holding no state
 * of its own. The account functions work directly on the caller's list or struct and save nothing,
 * so a change lasts only once the caller stores it. The skin import checks the picture first, then
 * looks for a file it can reuse, and writes a new one only when there is none.
 */
#include "accounts/AccountStore.h"

#include "accounts/SkinImage.h"
#include "accounts/SkinLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace accounts {

QString nextOfflineName(const QList<Account>& accounts)
{
    // With Player1 and Player3 taken the loop stops at 2, so gaps are filled before the numbers
    // grow.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("%1%2").arg(QStringLiteral("Player")).arg(n);
        bool taken = false;
        for (const Account& account : accounts)
            taken = taken || account.name == name;
        if (!taken)
            return name;
    }
}

bool isValidUuid(const QString& text)
{
    // The anchors make the pattern cover the whole text, so surrounding spaces fail;
    // firstBadOfflineUuid() trims before it asks.
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9a-fA-F]{8}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{12}$"));
    return pattern.match(text).hasMatch();
}

int firstBadOfflineUuid(const QList<Account>& accounts)
{
    for (int i = 0; i < accounts.size(); ++i) {
        const QString uuid = accounts[i].uuid.trimmed();
        if (accounts[i].offline && !uuid.isEmpty() && !isValidUuid(uuid))
            return i;
    }
    return -1;
}

bool needsRenewal(const Account& account, qint64 nowMs)
{
    return !account.offline && (account.accessToken.isEmpty() || account.expiresAt <= nowMs);
}

void applyProfile(Account& account, const ms::Profile& profile)
{
    // The profile is copied whatever its ok flag says, so pass only a successful one: a failed
    // profile would blank the name and the tokens.
    account.name = profile.name;
    account.uuid = profile.uuid;
    account.accessToken = profile.accessToken;
    account.refreshToken = profile.refreshToken;
    account.xuid = profile.xuid;
    account.expiresAt = profile.expiresAt;
    account.offline = false;
}

int mergeMicrosoftAccount(QList<Account>& accounts, const ms::Profile& profile)
{
    for (int i = 0; i < accounts.size(); ++i) {
        // An offline account may carry the same uuid and must not be turned into a Microsoft one,
        // hence the first test.
        if (!accounts[i].offline && accounts[i].uuid == profile.uuid) {
            applyProfile(accounts[i], profile);
            return i;
        }
    }
    Account account;
    applyProfile(account, profile);
    accounts.append(account);
    return accounts.size() - 1;
}

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString importSkinFile(const QString& chosen, const QString& skinsFolder, QString* error)
{
    const QString problem = skin::inputProblem(chosen);
    if (!problem.isEmpty()) {
        *error = QStringLiteral("这张图不是有效的皮肤（需要 64×64 或 64×32）");
        return QString();
    }
    const QFileInfo source(chosen);
    const QString canonicalSource = source.canonicalFilePath();
    const QString folder = QDir(skinsFolder).absolutePath();
    // Both sides are canonical, so a file picked through a symbolic link is still recognised as
    // lying in the folder.
    if (QFileInfo(canonicalSource).absolutePath() == QFileInfo(folder).canonicalFilePath())
        return canonicalSource;

    const QByteArray bytes = contents(chosen);
    if (bytes.isEmpty()) {
        *error = QStringLiteral("这个 PNG 读不出来");
        return QString();
    }
    QString base = source.completeBaseName();
    if (!source.fileName().endsWith(QLatin1String(".png"), Qt::CaseInsensitive) || !skin::isPlainName(source.fileName()))
        base = skin::generatedName(QDateTime::currentDateTime());
    QString target = folder + QLatin1Char('/') + base + QStringLiteral(".png");
    // With a.png and a-2.png holding other pictures the loop ends at a-3.png. Comparing the bytes
    // of each taken name first keeps a repeated import from adding copies.
    for (int n = 2; QFileInfo::exists(target); ++n) {
        if (contents(target) == bytes)
            return target;
        target = folder + QLatin1Char('/') + QStringLiteral("%1-%2.png").arg(base).arg(n);
    }
    QDir().mkpath(folder);
    QSaveFile out(target);
    // QSaveFile writes to a temporary file and renames it in commit(), so a failure leaves no
    // half-written skin under the target name.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        *error = QStringLiteral("皮肤没能复制到启动器的皮肤目录，账户没有改动");
        return QString();
    }
    return target;
}

} // namespace accounts
