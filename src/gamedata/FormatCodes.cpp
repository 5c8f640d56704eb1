/*
 * Turns text with "§" codes into HTML, one styled span per character. toHtmlFragment() walks the
 * text once with a RenderState: applyCode() changes that state at each code pair, and openSpan()
 * turns it into CSS for each character shown. The state lives for one call, so equal text gives
 * equal HTML, replacement glyphs included. The two code tables also supply the dialog's buttons,
 * and the order of the colour table matters to the parser.
 */
#include "gamedata/FormatCodes.h"

namespace formatCodes {

const char obfuscationGlyphs[] = "X7#kQ2@z!9pM$4vT8bN%wR3gF6jL0sY5cH1dA";

namespace {

// Leaves out the terminating NUL, so a NUL is never picked as a glyph.
constexpr int glyphCount = int(sizeof(obfuscationGlyphs)) - 1;
static_assert(glyphCount == 37, "the obfuscation alphabet has 37 glyphs");

const QChar sectionSign(0x00A7);

void clearStyles(RenderState& state)
{
    // glyphCounter is left alone, so a later §k run goes on through the glyphs where the last one
    // stopped.
    state.bold = state.italic = state.underline = state.strikethrough = state.obfuscated = false;
}

// Applies the code c (already lower-cased) to state; false when c is no code.
bool applyCode(QChar c, RenderState& state)
{
    if (c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))) {
        // A digit of another script ends the styles like a colour code but names no colour.
        const int index = c.unicode() <= 0x7F ? QString(c).toInt(nullptr, 16) : -1;
        // The hex value of the digit is the table index: 'c' gives 12, the red entry.
        // colourCodes() therefore has to stay in the order 0 to f.
        if (index >= 0)
            state.colour = QString::fromLatin1(colourCodes().at(index).colour);
        clearStyles(state);
        return true;
    }
    // Style codes add up: "§l§o" is bold and italic until a colour code or §r clears both.
    switch (c.unicode()) {
    case 'k':
        state.obfuscated = true;
        return true;
    case 'l':
        state.bold = true;
        return true;
    case 'm':
        state.strikethrough = true;
        return true;
    case 'n':
        state.underline = true;
        return true;
    case 'o':
        state.italic = true;
        return true;
    case 'r':
        // The same white that a new RenderState starts with.
        state.colour = QStringLiteral("#FFFFFF");
        clearStyles(state);
        return true;
    default:
        return false;
    }
}

QString charSpan(const RenderState& state, const QString& escaped)
{
    return openSpan(state) + escaped + QStringLiteral("</span>");
}

} // namespace

const QVector<Code>& colourCodes()
{
    static const QVector<Code> codes = {
        {'0', "黑色", "#000000"}, {'1', "深蓝", "#0000AA"}, {'2', "深绿", "#00AA00"}, {'3', "深青", "#00AAAA"},
        {'4', "深红", "#AA0000"}, {'5', "深紫", "#AA00AA"}, {'6', "金色", "#FFAA00"}, {'7', "灰色", "#AAAAAA"},
        {'8', "深灰", "#555555"}, {'9', "蓝色", "#5555FF"}, {'a', "绿色", "#55FF55"}, {'b', "青色", "#55FFFF"},
        {'c', "红色", "#FF5555"}, {'d', "粉色", "#FF55FF"}, {'e', "黄色", "#FFFF55"}, {'f', "白色", "#FFFFFF"},
    };
    return codes;
}

const QVector<Code>& styleCodes()
{
    static const QVector<Code> codes = {
        {'k', "乱码", nullptr},   {'l', "粗体", nullptr}, {'m', "删除线", nullptr},
        {'n', "下划线", nullptr}, {'o', "斜体", nullptr}, {'r', "重置", nullptr},
    };
    return codes;
}

QString htmlEscapeChar(QChar ch)
{
    switch (ch.unicode()) {
    case '&':
        return QStringLiteral("&amp;");
    case '<':
        return QStringLiteral("&lt;");
    case '>':
        return QStringLiteral("&gt;");
    default:
        return QString(ch);
    }
}

QString openSpan(const RenderState& state)
{
    QString style = QStringLiteral("color:%1;").arg(state.colour);
    if (state.bold)
        style += QStringLiteral("font-weight:700;");
    if (state.italic)
        style += QStringLiteral("font-style:italic;");
    if (state.underline)
        style += QStringLiteral("text-decoration:underline;");
    if (state.strikethrough)
        style += QStringLiteral("text-decoration:line-through;");
    return QStringLiteral("<span style=\"") + style + QStringLiteral("\">");
}

QString toHtmlFragment(const QString& text)
{
    RenderState state;
    QString out;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar ch = text.at(i);
        // A "§" in last place has no partner and is handled as an ordinary character below.
        if (ch == sectionSign && i + 1 < n) {
            const QChar typed = text.at(i + 1);
            i += 2;
            // An unknown pair is consumed whole and shown in the current style. In "§§c" the first
            // two characters form such a pair, so the "c" is plain text and sets no colour.
            if (!applyCode(typed.toLower(), state))
                out += charSpan(state, QStringLiteral("&#167;") + htmlEscapeChar(typed));
            continue;
        }
        ++i;
        QChar shown = ch;
        // Spaces and line feeds stay, so word gaps survive and the line-feed test below still
        // works.
        if (state.obfuscated && !ch.isSpace()) {
            // Wraps round: the 38th hidden character takes the first glyph again.
            shown = QLatin1Char(obfuscationGlyphs[state.glyphCounter % glyphCount]);
            ++state.glyphCounter;
        }
        if (shown == QLatin1Char('\n'))
            out += QStringLiteral("<br>");
        else
            out += charSpan(state, htmlEscapeChar(shown));
    }
    // Text made only of codes, such as "§6§l", ends here too.
    if (out.isEmpty())
        out = QStringLiteral("<span style=\"color:#777\">在上方输入文本，这里会实时预览</span>");
    return out;
}

QString toHtmlPage(const QString& text)
{
    // The fragment is inserted by a single arg() call, so a "%1" typed by the user stays as text.
    return QStringLiteral(
               "<body style=\"background:#141414;color:#F2F2F2;\"><div style=\"line-height:1.6;\">%1</div></body>")
        .arg(toHtmlFragment(text));
}

} // namespace formatCodes
