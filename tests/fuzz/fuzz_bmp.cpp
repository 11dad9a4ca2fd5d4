// Bmp image bytes into a bitmap.
#include <span>

#include "media/NimbraBmp.h"
#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::feed([&] {
        TNimbraBitmap bitmap;
        ReadBmpImage(bitmap, std::span<const uint8_t>(data, size));
    });
}
