/*
 * Seals secret values with the Windows data protection calls and stores the result as prefixed
 * base64. open() reverses this and refuses text with any other prefix before the system is asked.
 */
#include "app/SecretStore.h"

#include <windows.h>
// dpapi.h needs the definitions of windows.h first.
#include <dpapi.h>

namespace {

const QLatin1String prefix("vokdp1:");

} // namespace

QString SecretStore::keyFilePath() const
{
    return QString(); // the system keeps the key with the user's profile
}

bool SecretStore::seal(const QByteArray& plain, QString* stored, QString* error) const
{
    // DATA_BLOB has no const pointer, hence the cast; the input is only read.
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.constData()))};
    DATA_BLOB out{};
    // With CRYPTPROTECT_UI_FORBIDDEN the call fails where it would otherwise have to show a
    // prompt.
    if (!CryptProtectData(&in, L"VarnLauncher", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        if (error)
            *error = QStringLiteral("加密失败 (%1)").arg(GetLastError());
        return false;
    }
    // Copies the bytes, because the system allocated the buffer and it has to be released with
    // LocalFree.
    const QByteArray sealed(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    *stored = prefix + QString::fromLatin1(sealed.toBase64());
    return true;
}

bool SecretStore::open(const QString& stored, QByteArray* plain) const
{
    if (!stored.startsWith(prefix))
        return false;
    QByteArray sealed = QByteArray::fromBase64(stored.mid(prefix.size()).toLatin1());
    DATA_BLOB in{DWORD(sealed.size()), reinterpret_cast<BYTE*>(sealed.data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    *plain = QByteArray(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return true;
}
