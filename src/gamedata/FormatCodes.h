#pragma once

#include <QString>
#include <QVector>

// The game's "§" formatting codes and their rich-text preview.
namespace formatCodes {

// One code of the button grids: its character, the button's name and, for colours, "#RRGGBB".
struct Code
{
    char code;
    const char* name; // UTF-8
    const char* colour;
};

// §0 … §f in button order.
const QVector<Code>& colourCodes();
// §k §l §m §n §o §r in button order (no colour).
const QVector<Code>& styleCodes();

// The 37 characters that stand in for obfuscated text, used in turn.
extern const char obfuscationGlyphs[];

// The state of one rendering while it walks the text.
struct RenderState
{
    QString colour = QStringLiteral("#FFFFFF");
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    bool obfuscated = false;
    int glyphCounter = 0;
};

// The character with the three HTML specials escaped.
QString htmlEscapeChar(QChar ch);
// The opening span of one character in the state's colour and styles.
QString openSpan(const RenderState& state);
// The text as spans, one per visible character, "<br>" for line feeds; the grey hint for an
// empty result. Unknown pairs and a trailing "§" are shown as typed.
QString toHtmlFragment(const QString& text);
// The fragment on the preview's dark page.
QString toHtmlPage(const QString& text);

} // namespace formatCodes
