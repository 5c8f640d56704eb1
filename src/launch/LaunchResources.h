#pragma once

// Registers the launch library's compiled-in resources (the version card ":/qml/Hero.qml" with
// ":/qml/GhostButton.qml" and the marks ":/varn_white.png", ":/varn_black.png"). The library is
// static, so they are linked in only when someone asks; safe to call more than once.
void loadLaunchResources();
