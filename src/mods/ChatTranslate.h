#pragma once

#include <QString>

// Sends one chat-completions request and returns the content of the first
// choice, or an empty text with the reason in *error (error may be null).
// The endpoint may be a provider's base address ("…/v1") or the full address;
// it must use https unless it names this machine. apiKey travels only as this
// request's bearer token and never appears in *error. Blocking; any thread.
QString chatTranslate(const QString& endpoint, const QString& model, const QString& apiKey, const QString& systemPrompt,
                      const QString& userText, QString* error, int timeoutMs);
