/*
 * Rewrites one setting in the options file by splitting the text into lines, changing or appending
 * the option and saving the whole text again.
 */
#include "launch/OptionsFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

bool writeFullscreenOption(const QString& optionsPath, bool fullscreen)
{
    QString text;
    QFile existing(optionsPath);
    if (existing.exists()) {
        // A file we cannot read must not be replaced: it holds the player's other options.
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        text = QString::fromUtf8(existing.readAll());
        existing.close();
    }

    // The final line feed is set aside and put back on saving; otherwise split would yield an
    // extra empty line and the option would be appended after it.
    const bool endsWithLineFeed = text.endsWith(QLatin1Char('\n'));
    if (endsWithLineFeed)
        text.chop(1);
    QStringList lines = text.isEmpty() && !endsWithLineFeed ? QStringList() : text.split(QLatin1Char('\n'));

    const QString option =
        QStringLiteral("fullscreen:") + (fullscreen ? QStringLiteral("true") : QStringLiteral("false"));
    bool replaced = false;
    for (QString& line : lines) {
        if (!line.startsWith(QLatin1String("fullscreen:")))
            continue;
        // Every matching line is replaced, and a carriage return at its end is kept.
        line = line.endsWith(QLatin1Char('\r')) ? option + QLatin1Char('\r') : option;
        replaced = true;
    }
    if (!replaced)
        lines << option;

    QSaveFile file(optionsPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write((lines.join(QLatin1Char('\n')) + (endsWithLineFeed ? QStringLiteral("\n") : QString())).toUtf8());
    // The old file stays in place until here; commit also returns false when the write before it
    // failed.
    return file.commit();
}
