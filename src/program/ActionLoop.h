#pragma once

// The event loop of one headless action. The action's signal handlers end it
// with finish(); a finish that comes before run() (a service that reports at
// once, inside the call that starts it) is kept, and run() then returns at once.
class ActionLoop
{
public:
    ActionLoop() = default;
    ActionLoop(const ActionLoop&) = delete;
    ActionLoop& operator=(const ActionLoop&) = delete;

    // Runs the application's event loop until finish(); returns the exit code.
    int run();
    // Ends the action with code; later calls change nothing.
    void finish(int code);

private:
    bool m_finished = false;
    int m_code = 0;
};
