#pragma once

#include <QByteArray>
#include <QString>

// Room codes: eight characters of a base32 alphabet that carry a 32-bit room
// id and a CRC-8 check byte, shown as "XXXX-XXXX". The two players' programs
// derive everything they must agree on (topic, key, punch token) from the code
// alone. Pure functions, safe from any thread.
namespace room {

// The 5 code bytes: the room id big-endian in bytes 0..3, its CRC-8 in byte 4.
using CodeBytes = unsigned char[5];

// Letters and digits of text (Unicode test), upper-cased, everything else dropped.
QString normalizeCode(const QString& text);
// Decodes the first 8 characters of a normalised text; false (out untouched) when
// one is no code character or there are fewer than 8.
bool decodeCode(const QString& normalized, CodeBytes out);
// The 8-character canonical text of 5 code bytes.
QString encodeCode(const CodeBytes bytes);
// True for exactly 8 code characters with a matching check byte; canonical receives
// the text re-encoded from the decoded bytes.
bool isValidCode(const QString& text, QString* canonical = nullptr);
// "XXXX-XXXX" when the normalised text has 8 characters, else the normalised text.
QString displayCode(const QString& text);
// A new random code in display form.
QString newCode();
// The room id of a code; 0 when it does not decode (the check byte is not tested).
quint32 codeId(const QString& text);
// The signalling topic of a code ("dosklauncher-p2p-" and the id in 8 hex digits).
QByteArray topicFor(const QString& text);
// The 16-byte room key of a code.
QByteArray keyFor(const QString& text);

// CRC-8, polynomial 0x1D, initial value 0x5A, MSB first, no reflection or final XOR.
unsigned char crc8(const unsigned char* data, int size);

} // namespace room
