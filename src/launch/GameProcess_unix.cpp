#include "launch/GameProcess.h"

#include <unistd.h>

GameProcess::GameProcess(QObject* parent) : QProcess(parent) {}

void GameProcess::setupChildProcess()
{
    // Runs in the child between fork and exec: a new session detaches the
    // game from the launcher's terminal and process group.
    ::setsid();
}
