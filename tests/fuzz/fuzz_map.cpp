// A map file: size, layers, events (a random dungeon is generated after
// loading, so the generator sees the damaged settings too).
#include "database/QD_Map.h"
#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::feed([&] {
        TQelMap map;
        TReadStream s(data, size);
        map.ReadMapFile(s);
    });
}
