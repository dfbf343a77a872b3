#include "Program.h"

int main(int argc, char **argv)
{
    return RunVaromek(argc, argv);
}
