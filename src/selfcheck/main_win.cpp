#include "selfcheck/SelfCheck.h"

#include <windows.h>

// The instance handles, the command line and the show flag are not used: the
// folder is always the program's own.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return selfcheck::checkProgramFolder();
}
