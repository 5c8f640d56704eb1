#pragma once

#include <QHash>
#include <QString>

// The built-in English to Simplified Chinese glossary of common game and
// mod-interface words: lower-case single-word keys. Built once, thread-safe.
const QHash<QString, QString>& modGlossary();

// Replaces every glossary word of text, keeping word order, separators,
// placeholders and formatting codes: the offline last resort of mod translation.
// A text that is one key as a whole becomes that key's value.
QString glossaryTranslate(const QString& text);
