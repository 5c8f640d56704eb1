#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

// How ffmpeg grabs a part of the screen on this system.
namespace screengrab {

// ffmpeg's input arguments that grab area (global coordinates) at 30 frames a
// second with the pointer drawn; empty with *whyNot set when this session
// cannot be grabbed.
QStringList inputArguments(const QRect& area, QString* whyNot);

} // namespace screengrab
