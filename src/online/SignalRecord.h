#pragma once

#include <QByteArray>

// The wire form of a signalling record: "v1:" and the scrambled compact JSON
// in base64url without padding. The other player's program reads exactly this
// form, so the scrambler's constants never change.
namespace signalwire {

// byte i ^= key[i % key size] ^ low8(i * kIndexMultiplier + kIndexAddend); its own inverse.
constexpr unsigned kIndexMultiplier = 167;
constexpr unsigned kIndexAddend = 61;

QByteArray scramble(const QByteArray& data, const QByteArray& key);
// "v1:" + base64url(scramble(record, key)), no padding.
QByteArray wrap(const QByteArray& record, const QByteArray& key);
// The record inside a wire text, or empty when the tag is missing or nothing decodes.
QByteArray unwrap(const QByteArray& message, const QByteArray& key);

} // namespace signalwire
