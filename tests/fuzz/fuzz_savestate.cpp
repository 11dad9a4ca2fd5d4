// The saved run-time records of a save file: the first byte picks the
// record, the rest is its chunks as the save holds them.
#include "state/QGD_Monster.h"
#include "state/QGD_Picture.h"
#include "state/QGD_Screen.h"
#include "state/QGD_System.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

template <class Record>
void load(const uint8_t* data, size_t size)
{
    Record record;
    TReadStream s(data, size);
    record.LoadFromStream(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    return fuzz::feed([&] {
        switch (data[0] % 4) {
        case 0: load<TQelgSystem>(data + 1, size - 1); break;
        case 1: load<TQelgPicture>(data + 1, size - 1); break;
        case 2: load<TQelgScreen>(data + 1, size - 1); break;
        default: load<TQelgMonster>(data + 1, size - 1); break;
        }
    });
}
