// The chunked-record format through the list loader of several tables:
// the first byte picks the table, the rest is the list (a count, then id
// and record pairs).
#include "database/QD_Animation.h"
#include "database/QD_BattleSet.h"
#include "database/QD_Event.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Player.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

template <class List>
void load(const uint8_t* data, size_t size)
{
    List list;
    TReadStream s(data, size);
    list.LoadFromStream(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    return fuzz::feed([&] {
        switch (data[0] % 7) {
        case 0: load<TQelItem>(data + 1, size - 1); break;
        case 1: load<TQelSkill>(data + 1, size - 1); break;
        case 2: load<TQelEvent>(data + 1, size - 1); break;
        case 3: load<TQelMonGroup>(data + 1, size - 1); break;
        case 4: load<TQelAnimation>(data + 1, size - 1); break;
        case 5: load<TQelJob>(data + 1, size - 1); break;
        default: load<TQelPlayer>(data + 1, size - 1); break;
        }
    });
}
