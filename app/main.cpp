// quizdraw: the question drawer for live quiz contests.
#include "app/Startup.h"

int main(int argc, char** argv)
{
    return runProgram(argc, argv);
}
