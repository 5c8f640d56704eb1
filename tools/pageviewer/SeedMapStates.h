#pragma once

#include <QString>

class ToolsPage;

// What the sets showing the seed map page share.
namespace seedMapStates {

// The version the map states show: "26.4" (id 28) over the test release data 1.21.4 when it
// is at hand (kept for the process), else "1.16.5", whose rules are built in. Says which.
QString mapVersion();
// Picks the version by its label on the page and starts a fresh view.
void chooseVersion(ToolsPage& page, const QString& label);
// Waits until the page's render has been read, at most a few minutes; false when it did not end.
bool waitRendered(const ToolsPage& page);

} // namespace seedMapStates
