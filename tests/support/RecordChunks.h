#pragma once
// The top-level chunks of a record encoding, in file order, for tests that
// check which chunks a record writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "database/StreamUtils.h"

namespace testsupport {

using Chunk = std::pair<int, std::vector<uint8_t>>;

inline std::vector<Chunk> ChunksOf(const std::vector<uint8_t>& bytes)
{
    std::vector<Chunk> out;
    TReadStream s(bytes);
    for (;;) {
        const int id = int(ReadVarUInt(s));
        if (id == 0) break;
        const uint32_t len = ReadLength(s);
        const uint8_t* p = s.Take(len);
        out.emplace_back(id, std::vector<uint8_t>(p, p + len));
    }
    EXPECT_TRUE(s.AtEnd()) << "bytes after the closing 00";
    return out;
}

}  // namespace testsupport
