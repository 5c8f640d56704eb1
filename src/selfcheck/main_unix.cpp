#include "selfcheck/SelfCheck.h"

// Takes no arguments: the folder is always the program's own.
int main()
{
    return selfcheck::checkProgramFolder();
}
