#pragma once

#include <QString>

// Sets the "fullscreen:" line of the game's "options.txt" (appending it when
// missing, creating the file when there is none). The file is replaced
// atomically and keeps its line ends. False when it could not be written.
bool writeFullscreenOption(const QString& optionsPath, bool fullscreen);
