#include "shell/Startup.h"
#include "widgets/CommandGuard.h"

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    return runProgram(app);
}
