#pragma once
// Shared by the fuzz targets: each target feeds one reader of outside input
// with arbitrary bytes. The reader may refuse them with the system's own
// exceptions; anything else (a crash, undefined behaviour, a leak, a hang,
// a huge allocation) is a fault the sanitizers and the fuzzer report.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/SysUtils.h"

namespace fuzz {

template <class F>
int feed(F&& read)
{
    try {
        read();
    } catch (const Exception&) {
        // The reader's refusal: the expected answer to most inputs.
    }
    return 0;
}

inline std::string_view bytes(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
