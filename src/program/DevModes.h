#pragma once

class CommandLine;

// The developer's headless diagnostic and benchmark modes. Each runs before
// any window, prints its lines and returns the process exit code: 2 with a
// usage line when a required value is missing, otherwise as each mode says.

// "--dlspeed" url ["--bytes" n] ["--no-mirror"]: one timed download; 0 when it succeeded, 1 otherwise.
int runDownloadSpeedTest(const CommandLine& args);
// "--dlbatch" base-url count size: a timed batch of count files; 0 when every file arrived whole.
int runBatchDownloadTest(const CommandLine& args);

// "--repairtest" version-id: repairs one installed version; 0 when the repair succeeded, 1 otherwise.
int runRepairTest(const CommandLine& args);
// "--unzip" zip dir: unpacks one ZIP; 0 on success, 1 on failure.
int runUnzip(const CommandLine& args);
// "--memtest": the working set around a pixmap-cache fill and a memory trim; 0.
int runMemoryTest(const CommandLine& args);

// "--p2ptest": room code, two tunnels over 127.0.0.1 and two transfers through
// them; 0 when every check passed, 1 otherwise.
int runP2pSelfTest(const CommandLine& args);

// "--integritytest" game-dir version-id: scans that version and the game
// directory's packs and prints the report on standard output; 0.
int runIntegrityTest(const CommandLine& args);
// "--lanhost" [port], "--lanjoin" code: a headless room for 45 s that prints its
// log and tunnel states; 1 when the room cannot be opened or joined.
int runRoomTest(const CommandLine& args);
