/*
 * Turns a record into tagged base64url text and back. Both directions run the same XOR pass, which
 * undoes itself when the key is the same.
 */
#include "online/SignalRecord.h"

namespace signalwire {

namespace {
const QByteArray kTag = QByteArrayLiteral("v1:");
}

QByteArray scramble(const QByteArray& data, const QByteArray& key)
{
    if (key.isEmpty())
        return data;
    QByteArray out = data;
    for (int i = 0; i < out.size(); ++i) {
        // Unsigned arithmetic cut to the low byte: index 0 gives 61, index 2 gives 2 * 167 + 61 =
        // 395, which becomes 139.
        const auto indexTerm = static_cast<unsigned char>(unsigned(i) * kIndexMultiplier + kIndexAddend);
        out[i] = char(static_cast<unsigned char>(out[i]) ^ static_cast<unsigned char>(key[i % key.size()]) ^ indexTerm);
    }
    return out;
}

QByteArray wrap(const QByteArray& record, const QByteArray& key)
{
    QByteArray wire = kTag;
    wire += scramble(record, key).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return wire;
}

QByteArray unwrap(const QByteArray& message, const QByteArray& key)
{
    if (!message.startsWith(kTag))
        return QByteArray();
    const QByteArray decoded = QByteArray::fromBase64(message.mid(kTag.size()), QByteArray::Base64UrlEncoding);
    return scramble(decoded, key);
}

} // namespace signalwire
