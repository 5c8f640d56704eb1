#pragma once

// Registers the kit's compiled-in resources (":/qml/Splash.qml", ":/app.png",
// ":/glow.png"). The kit is a static library, so its resources are linked in
// only when someone asks; safe to call more than once.
void loadKitResources();
