#include "Program.h"

int main(int argc, char **argv)
{
    // The program takes no arguments: not even the toolkit's own options reach it.
    int qtArgc = argc > 0 ? 1 : 0;
    return RunVaromek(qtArgc, argv);
}
