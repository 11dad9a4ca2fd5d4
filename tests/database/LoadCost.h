#pragma once
// What loading a crafted file costs: the bytes held through operator new
// while a meter runs (the counting operator new is in DatabaseTest.cpp), the
// bound a load must stay within, and lists of items for crafted files.
#include <chrono>
#include <cstdint>
#include <vector>

#include "database/StreamUtils.h"

namespace dbtest {

// Counts the bytes held through operator new on this thread while it lives,
// and the highest value reached.
class AllocationMeter {
public:
    AllocationMeter();
    ~AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;
    int64_t Peak() const;
};

// What a load of `fileBytes` may hold at its peak: a small multiple of the
// file, plus the allowance every load has.
inline int64_t MemoryBound(size_t fileBytes) { return static_cast<int64_t>(fileBytes) * 96 + (int64_t(8) << 20); }

inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A list of `count` items (id, record), in ascending or descending order of
// ids; empty records by default.
inline std::vector<uint8_t> EmptyItems(int count, bool descending = false, const std::vector<uint8_t>& record = {0})
{
    TWriteStream w;
    WriteVarInt(w, count);
    for (int i = 1; i <= count; ++i) {
        WriteVarInt(w, descending ? count + 1 - i : i);
        w.WriteBytes(record.data(), record.size());
    }
    return w.Release();
}

}  // namespace dbtest
