#pragma once

#include <QString>
#include <QStringList>

// The free web translators that need no account. Each call is one blocking
// request without retry; on failure it returns an empty text and writes the
// reason to *error (which must not be null), on success it leaves *error alone.

// Google's free web endpoint.
QString googleTranslate(const QString& text, const QString& target, QString* error);
// MyMemory's public API; the source language is always English.
QString myMemoryTranslate(const QString& text, const QString& target, QString* error);
// The Microsoft translator the Edge browser uses, with a token from its token service.
// The token travels only with this one request.
QString bingTranslate(const QString& text, const QString& target, const QString& token, QString* error);

// The free-engine choices in engine order: 0 automatic, 1 Google, 2 Bing, 3 MyMemory.
QStringList freeEngineNames();
// The name of one engine, index clamped to 0..3.
QString freeEngineName(int index);
