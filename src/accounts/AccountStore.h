#pragma once

#include "accounts/MsChain.h"
#include "app/Config.h"

#include <QList>
#include <QString>

// Account rules that need no window: names, UUIDs, renewal, and skins copied
// into the launcher's skins folder.
namespace accounts {

// The first "PlayerN" (N from 1) that no account carries (exact, case-sensitive).
QString nextOfflineName(const QList<Account>& accounts);

// A UUID with or without dashes: 32 hexadecimal digits in the 8-4-4-4-12 groups.
bool isValidUuid(const QString& text);

// The index of the first offline account whose trimmed uuid is set and not valid; -1 when none.
int firstBadOfflineUuid(const QList<Account>& accounts);

// A Microsoft account whose access token is missing or whose expiry is not later than nowMs.
bool needsRenewal(const Account& account, qint64 nowMs);

// The six fields of a sign-in copied into an account; it becomes a Microsoft account, its skin stays.
void applyProfile(Account& account, const ms::Profile& profile);

// Puts a Microsoft sign-in into the list: it replaces the Microsoft account of the same uuid in place
// (keeping that account's skin), else it is appended. Returns its index.
int mergeMicrosoftAccount(QList<Account>& accounts, const ms::Profile& profile);

// Copies a chosen skin picture into skinsFolder and returns the path the account keeps; empty with
// *error set when the picture is not a skin or the copy failed. A file already in the folder is kept
// as it is; another file of the same name gets the first free "<name>-2.png", "-3", …; a file with
// the same bytes is reused; the copy is written in one step.
QString importSkinFile(const QString& chosen, const QString& skinsFolder, QString* error);

} // namespace accounts
