/*
 * Serves a fixed table of translation providers by row number. The table is built on the first
 * lookup, with its addresses resolved through Endpoints at that moment, and is then only read, so
 * references to its rows stay valid. An endpoint change made after the first lookup does not reach
 * it.
 */
#include "mods/LlmProvider.h"

#include "app/Endpoints.h"

#include <QVector>

#include <algorithm>

namespace {

// Only the name is decoded as UTF-8; the keys, paths and model are read as Latin-1 and should stay
// ASCII.
LlmProvider provider(const char* name, const char* apiKey, const char* apiPath, const char* model,
                     const char* consoleKey, const char* consolePath)
{
    return LlmProvider{QString::fromUtf8(name), Endpoints::url(QLatin1String(apiKey), QLatin1String(apiPath)),
                       QLatin1String(model), Endpoints::url(QLatin1String(consoleKey), QLatin1String(consolePath))};
}

// Hosts come from the endpoint table, so the whole table follows an endpoint override.
QVector<LlmProvider> buildTable()
{
    return {
        LlmProvider{QStringLiteral("自带免费翻译（无需 Key）"), QString(), QString(), QString()},
        provider("OpenAI", "openai", "/v1/chat/completions", "gpt-4o-mini", "openaiConsole", "/api-keys"),
        provider("Gemini", "gemini", "/v1beta/openai/chat/completions", "gemini-2.0-flash", "geminiConsole", "/apikey"),
        provider("DeepSeek", "deepseek", "/v1/chat/completions", "deepseek-chat", "deepseekConsole", "/api_keys"),
        provider("Kimi", "moonshot", "/v1/chat/completions", "moonshot-v1-8k", "moonshotConsole", "/console/api-keys"),
        provider("GLM", "glm", "/api/paas/v4/chat/completions", "glm-4-flash", "glmConsole", "/usercenter/apikeys"),
        provider("Qwen", "qwen", "/compatible-mode/v1/chat/completions", "qwen-plus", "qwenConsole", "/"),
    };
}

const QVector<LlmProvider>& table()
{
    static const QVector<LlmProvider> rows = buildTable();
    return rows;
}

} // namespace

int llmProviderCount()
{
    return table().size();
}

const LlmProvider& llmProvider(int index)
{
    // Out-of-range numbers land on the nearest end: -1 gives row 0, the free translators, and 99
    // gives the last row.
    return table().at(std::clamp(index, 0, llmProviderCount() - 1));
}
