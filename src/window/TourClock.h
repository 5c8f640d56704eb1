#pragma once

// The one clock of the developer's tours: captions are logged with the time since the tour began.
namespace tourclock {

// (Re)starts the clock.
void start();
bool isRunning();
// Seconds since the last start; 0 while the clock has never run.
double seconds();

} // namespace tourclock
