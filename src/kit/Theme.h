#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

// The launcher's one light look: font families, the user's accent colour, the
// fixed palette and the global style sheet that dresses native Qt widgets.
// GUI thread only; the accent and the family cache have no lock.
namespace theme {

// The fixed palette (opaque RGB; wrap in QColor to use).
namespace palette {
constexpr QRgb bg = 0xF2F6FD;
constexpr QRgb card = 0xFFFFFF;
constexpr QRgb border = 0xDCE5F4;
constexpr QRgb borderHi = 0xC4D2E8;
constexpr QRgb text = 0x16202E;
constexpr QRgb textDim = 0x47546B;
constexpr QRgb textMute = 0x77849B;
constexpr QRgb track = 0xC9D5E8;
constexpr QRgb danger = 0xC5372C;
constexpr QRgb dangerHover = 0xD2453A;
constexpr QRgb warning = 0x9A6400;
constexpr QRgb info = 0x1D5BD6;
constexpr QRgb disabledText = 0x97A3B8;
constexpr QRgb disabledBorder = 0xE7EDF8;
constexpr QRgb placeholder = 0x98A5BA;
constexpr QRgb inputFill = 0xEAF0FB;
constexpr QRgb inputText = 0x15202F;
constexpr QRgb tooltipBg = 0x232A36;
constexpr QRgb tooltipText = 0xF5F7FB;
} // namespace palette

// The accent a fresh process starts with.
constexpr QRgb defaultAccent = 0x1D5BD6;

// The user-interface font family, looked up in the font database once per process.
QString uiFamily();
// The monospace family, looked up on every call.
QString monoFamily();
// The first of `candidates` that `installed` holds (case-sensitive), else `fallback`.
QString firstInstalled(const QStringList& installed, const QStringList& candidates, const QString& fallback);
// A font of the UI family at pointSize points with weight on Qt's 0-99 scale, vertical hinting only.
QFont font(int pointSize, int weight);

// The process-wide accent; assigning through the reference changes it for everybody.
QColor& accentRef();
// A copy of the accent.
QColor accent();
// The accent blended over white: share p of the accent (0.14 is the selection tint).
QColor accentTint(double p);
// Sets the accent and re-applies the rebuilt style sheet to the application.
void setAccent(const QColor& colour);

// Gives the application the style sheet for the current accent, and every text field the
// placeholder colour that a style sheet cannot reach.
void apply();

// The application style sheet for the current accent and UI family.
QString styleSheet();
// The style sheet for a given family and accent (one substitution pass).
QString styleSheetFor(const QString& family, const QColor& accent);

// Maps a legacy text colour ("#FFFFFF", "#8A8A8A" …) onto the palette; other strings pass unchanged.
QString mapTextColor(const QString& colour);
// Word-wraps text at width pixels into at most maxLines lines joined by "\n", eliding the last kept line.
QString elideLines(const QString& text, const QFont& font, double width, int maxLines);

} // namespace theme
