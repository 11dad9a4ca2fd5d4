// Parsing speed of the database file: a generated database of several
// megabytes (hundreds of records in every table, long event scripts) loaded
// from memory, reported in MB/s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "database/QD_Animation.h"
#include "database/QD_BattleSet.h"
#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_Event.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Monster.h"
#include "database/QD_Player.h"
#include "database/QD_System.h"

namespace {

// A script of `lines` command lines of assorted shapes.
void FillScript(TQelEventScriptList& script, int lines, int seed)
{
    script.Clear();
    for (int i = 0; i < lines; ++i) {
        int kind = (i + seed) % 4;
        if (kind == 0)
            script.Add(10110, i % 3, "Line of message text number " + std::to_string(i), {});
        else if (kind == 1)
            script.Add(10220, i % 3, "", {0, i, i + 1, 0, 1, 300 + i});
        else if (kind == 2)
            script.Add(12010, i % 3, "", {1, 5, 0, 1, 1, 0, 100000 + i, 2});
        else
            script.Add(11410, i % 3, "", {i * 7});
    }
    // The closing command comes on top of the requested lines, so 400 lines make 401 entries.
    script.Add(0, 0);
}

// Fills the tables through their global pointers; root itself serves only to write them all into
// one memory stream.
std::vector<uint8_t> MakeDatabase(TQelDatabaseRoot& root)
{
    for (TCatalog* t : std::initializer_list<TCatalog*>{QelPlayer, QelSkill, QelItem, QelMonster, QelMonGroup,
                                                        QelGround, QelAttrib, QelStatus, QelAnimation, QelChipSet,
                                                        QelJob, QelAnimation2})
        TQelDatabaseRoot::ResetList(*t, 200);
    // FindById's result is used unchecked, so the tables must be reset first and this bound must
    // not pass the 200 given to ResetList.
    for (int i = 1; i <= 200; ++i) {
        QelItem->FindById(i)->Name = "Item " + std::to_string(i);
        QelSkill->FindById(i)->Name = "Skill " + std::to_string(i);
        QelMonster->FindById(i)->Name = "Monster " + std::to_string(i);
    }
    TQelDatabaseRoot::ResetList(*QelSwitch, 1000);
    TQelDatabaseRoot::ResetList(*QelVariable, 1000);
    for (int i = 1; i <= 1000; ++i) {
        QelSwitch->FindById(i)->Name = "Switch " + std::to_string(i);
        QelVariable->FindById(i)->Name = "Variable " + std::to_string(i);
    }
    TQelDatabaseRoot::ResetList(*QelCommonEvent, 400);
    for (int i = 1; i <= 400; ++i) {
        TQelCommonEventItem* ce = QelCommonEvent->FindById(i);
        ce->Name = "Common event " + std::to_string(i);
        // Cycles through 0 to 5: event 5 gets 5, event 6 gets 0.
        ce->Trigger = static_cast<uint8_t>(i % 6);
        // These scripts hold 160,000 commands besides their closing ones. The event number as seed
        // makes neighbouring scripts start on different shapes.
        FillScript(ce->Script, 400, i);
    }
    QelVocabulary->Victory = "Victory!";
    QelSystem->TitleMusic.FileName = "Title";
    TWriteStream w;
    root.SaveToStream(w);
    return w.Release();
}

void BM_DatabaseLoad(benchmark::State& state)
{
    TQelDatabaseRoot root;
    std::vector<uint8_t> bytes = MakeDatabase(root);
    for (auto _ : state) {
        // A fresh stream for each pass starts reading at the first byte again. The root is reused,
        // so a load runs over the records already there.
        TReadStream s(bytes);
        root.LoadFromStream(s);
        benchmark::DoNotOptimize(QelCommonEvent->Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    // The library multiplies this by the iterations and divides by the time: a 5 MB file loaded
    // 100 times in 2 seconds shows 250.
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes.size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_DatabaseLoad)->Unit(benchmark::kMillisecond);

void BM_ScriptParse(benchmark::State& state)
{
    TQelCommonEventItem ce(1);
    FillScript(ce.Script, 20000, 0);
    // Encoding happens once, outside the timing; the size of these bytes gives the throughput
    // below.
    ce.EncodeScript();
    for (auto _ : state) {
        ce.ParseScript();
        benchmark::DoNotOptimize(ce.Script.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ce.ScriptBytes.size()));
}
BENCHMARK(BM_ScriptParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
