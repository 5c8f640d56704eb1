/*
 * Seals secret values with AES-256-GCM under a key file in the configuration folder. seal() loads
 * that key or creates one, then packs a nonce, the ciphertext and the tag into one buffer that is
 * stored as prefixed base64. open() takes the same layout apart but does not create a key, so
 * without the key file a sealed value stays closed. Both must agree on the layout, as it is also
 * the stored format.
 */
#include "app/SecretStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

const QLatin1String prefix("vokenc1:");
constexpr int keySize = 32;
// 12 bytes is GCM's default nonce length, so no call sets it; another length would need one and
// would make stored values unreadable.
constexpr int nonceSize = 12;
constexpr int tagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool readKey(const QString& path, QByteArray* key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *key = file.read(keySize + 1);
    // One byte more than the key was requested, so an overlong file yields 33 bytes and is refused
    // just like a short one.
    return key->size() == keySize;
}

// Creates a fresh random key, readable by the owner only. Replacing a damaged
// key loses nothing: values sealed under it could not be opened anyway.
bool createKey(const QString& path, QByteArray* key, QString* error)
{
    QByteArray fresh(keySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), keySize) != 1) {
        *error = QStringLiteral("无法生成密钥");
        return false;
    }
    // The target is replaced only at commit(), so a failed write leaves an existing file as it
    // was. Permissions are narrowed before the key bytes go in.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(fresh) != keySize || !file.commit()) {
        *error = QStringLiteral("无法写入密钥文件 %1: %2").arg(path, file.errorString());
        return false;
    }
    *key = fresh;
    return true;
}

} // namespace

QString SecretStore::keyFilePath() const
{
    return m_folder + QStringLiteral("/secret.key");
}

bool SecretStore::seal(const QByteArray& plain, QString* stored, QString* error) const
{
    QString reason;
    QByteArray key;
    if (!readKey(keyFilePath(), &key) && !createKey(keyFilePath(), &key, &reason)) {
        if (error)
            *error = reason;
        return false;
    }

    // GCM keeps the length of the text: 5 plain bytes need 12 + 5 + 16 = 33.
    QByteArray out(nonceSize + plain.size() + tagSize, Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    auto* body = nonce + nonceSize;
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int finalLen = 0;
    // Each call draws a new nonce, because GCM stops protecting values when a nonce repeats under
    // one key. The tag exists only after the final step, so it is fetched last.
    const bool ok = ctx && RAND_bytes(nonce, nonceSize) == 1 &&
                    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                       reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                                      plain.size()) == 1 &&
                    EVP_EncryptFinal_ex(ctx.get(), body + len, &finalLen) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, body + plain.size()) == 1;
    if (!ok || len + finalLen != plain.size()) {
        if (error)
            *error = QStringLiteral("加密失败");
        return false;
    }
    *stored = prefix + QString::fromLatin1(out.toBase64());
    return true;
}

bool SecretStore::open(const QString& stored, QByteArray* plain) const
{
    if (!stored.startsWith(prefix))
        return false;
    const QByteArray data = QByteArray::fromBase64(stored.mid(prefix.size()).toLatin1());
    QByteArray key;
    // Keeps the body size below from going negative: 28 bytes is the minimum and stands for an
    // empty body.
    if (data.size() < nonceSize + tagSize || !readKey(keyFilePath(), &key))
        return false;

    const int bodySize = data.size() - nonceSize - tagSize;
    const auto* nonce = reinterpret_cast<const unsigned char*>(data.constData());
    const auto* body = nonce + nonceSize;
    QByteArray tag = data.right(tagSize);
    QByteArray out(bodySize, Qt::Uninitialized);
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int finalLen = 0;
    // The tag check in the final step rejects a wrong key and any tampering.
    const bool ok =
        ctx &&
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), outBytes, &len, body, bodySize) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), outBytes + len, &finalLen) == 1;
    // Decrypted bytes are in out before the tag has been verified, so they reach the caller only
    // past this check.
    if (!ok)
        return false;
    out.truncate(len + finalLen);
    *plain = out;
    return true;
}
