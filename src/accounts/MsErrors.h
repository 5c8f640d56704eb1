#pragma once

#include <QString>

namespace ms {

// The user text for a raw service error: the known Xbox error codes and OAuth
// errors get their own Chinese text, any other text is returned unchanged, and
// an empty one says that the sign-in service could not be reached.
QString friendlyError(const QString& raw);

// The client id compiled in by the build option VARN_MS_CLIENT_ID: the GUID of an
// application the launcher's builder registered; empty when the build has none.
// The settings field overrides it.
QString defaultClientId();

// Why a client id cannot be used (empty when it is a GUID, 8-4-4-4-12 hexadecimal
// digits, after trimming): the text says how to get or correct one, for a
// missing one step by step with the registration portal's address.
QString clientIdProblem(const QString& clientId);

// The error of a device-code poll that the player cancelled.
QString cancelledText();

} // namespace ms
