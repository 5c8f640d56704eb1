#pragma once

#include <QProcess>

// The game's process. It starts in a process group of its own, so that
// signals meant for the launcher (Ctrl+C in a terminal, the end of the
// launcher's session) never reach the game.
class GameProcess : public QProcess
{
public:
    explicit GameProcess(QObject* parent = nullptr);

protected:
    void setupChildProcess() override;
};
