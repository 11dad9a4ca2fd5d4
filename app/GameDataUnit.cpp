#include "app/GameDataUnit.h"

#include <cstdio>

int ProgramMain(int, char**)
{
    std::fprintf(stderr, "Velmor: not built yet\n");
    return 1;
}
