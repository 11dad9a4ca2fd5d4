// The database file: header string and the eighteen tables.
#include "database/QD_Database.h"
#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::feed([&] {
        TQelDatabaseRoot root;
        TReadStream s(data, size);
        root.LoadFromStream(s);
    });
}
