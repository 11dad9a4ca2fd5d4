// The map-tree file.
#include "database/QD_MapTree.h"
#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::feed([&] {
        // Built anew for each input, so no entries carry over from the last one.
        TQelMapTreeList tree;
        TReadStream s(data, size);
        tree.ReadTreeFile(s);
    });
}
