#pragma once

#include <QString>

// One chat-completions provider the player can choose for translation. Row 0
// of the table stands for the built-in free translators and has empty fields.
struct LlmProvider
{
    QString name;         // shown in the provider choice
    QString endpoint;     // full chat-completions address
    QString defaultModel; // used when the player gives no model
    QString keyPage;      // where the player creates an API key
};

// Number of rows of the provider table: always 7.
int llmProviderCount();
// The row at index, clamped to 0..6; rows live for the whole process.
const LlmProvider& llmProvider(int index);
