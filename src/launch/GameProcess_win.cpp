#include "launch/GameProcess.h"

#include <windows.h>

GameProcess::GameProcess(QObject* parent) : QProcess(parent)
{
    setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NEW_PROCESS_GROUP; });
}

void GameProcess::setupChildProcess() {}
