// The program ClientApp.

#include "uClient.Program.h"

int main(int argc, char **argv)
{
    return RunClientProgram(argc, argv);
}
