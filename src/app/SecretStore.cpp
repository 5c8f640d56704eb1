#include "app/SecretStore.h"

namespace {

// Prefixes of the protected forms: AES-GCM with a key file, and the Windows
// per-user data protection. Both are recognised everywhere, so a value sealed
// on the other platform loads as empty instead of passing as plain text.
const QLatin1String prefixes[] = {QLatin1String("vokenc1:"), QLatin1String("vokdp1:")};

} // namespace

SecretStore::SecretStore(const QString& folder)
    : m_folder(folder)
{
}

bool SecretStore::isProtected(const QString& stored)
{
    for (const QLatin1String& prefix : prefixes) {
        if (stored.startsWith(prefix))
            return true;
    }
    return false;
}

bool SecretStore::protect(const QString& plain, QString* stored, QString* error) const
{
    if (plain.isEmpty()) {
        stored->clear();
        return true;
    }
    return seal(plain.toUtf8(), stored, error);
}

QString SecretStore::unprotect(const QString& stored) const
{
    if (!isProtected(stored))
        return stored;
    QByteArray plain;
    if (!open(stored, &plain))
        return QString();
    return QString::fromUtf8(plain);
}
