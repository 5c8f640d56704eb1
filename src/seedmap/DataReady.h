#pragma once

namespace SeedMap {

// Whether the layer can answer for version id `mc`: always for the ids before
// 1.18 (15–21), whose rules are built in; for later ids once the release's
// data has been built on this machine and reads cleanly. The first call for a
// release reads its data (kept for the process), so a GUI-thread caller pays
// that once. Thread-safe.
bool dataReady(int mc);

} // namespace SeedMap
