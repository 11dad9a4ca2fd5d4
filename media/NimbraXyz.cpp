/*
 * Decodes a compressed 8-bit picture held in memory: the header sets the bitmap's size, one buffer
 * takes the whole inflated stream, and its two parts are then copied out as palette and pixels.
 */
#include "media/NimbraXyz.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "platform/Files.h"

void ReadXyzImage(TNimbraBitmap& bitmap, std::span<const uint8_t> data)
{
    TNimbraByteReader in(data);
    const uint8_t* signature = in.Take(4);
    if (std::memcmp(signature, "XYZ1", 4) != 0) throw EInvalidGraphic("Invalid XYZ Image");
    const size_t width = in.U16LE();
    const size_t height = in.U16LE();
    bitmap.SetFormat(width, height, 8);

    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw Exception("Zlib Error");
    // Palette and pixels in one piece; whatever the stream does not fill stays zero.
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(768 + width * height, 0);
    } catch (const std::bad_alloc&) {
        inflateEnd(&z);
        throw EOutOfMemory();
    }
    const size_t packed = in.Remaining();
    z.next_in = const_cast<Bytef*>(in.Take(packed));
    z.avail_in = uInt(std::min<size_t>(packed, 0xFFFFFFFFu));
    z.next_out = buffer.data();
    // The largest header, 65535 x 65535, needs 4,294,836,993 bytes with the palette, which still
    // fits zlib's 32-bit count.
    z.avail_out = uInt(buffer.size());
    const int result = inflate(&z, Z_FINISH);
    // Released before the result is checked, so the throw below does not leak the inflate state.
    inflateEnd(&z);
    // With Z_FINISH, a stream that is cut short or holds more than the buffer gives Z_BUF_ERROR,
    // which is negative.
    if (result < 0) throw Exception("Zlib Error");

    for (int i = 0; i < 256; ++i)
        bitmap.Palette[i] = TNimbraPaletteEntry{buffer[i * 3], buffer[i * 3 + 1], buffer[i * 3 + 2], 0};
    if (!bitmap.Pixels.empty()) std::memcpy(bitmap.Pixels.data(), buffer.data() + 768, width * height);
}

void LoadXyzFile(TNimbraBitmap& bitmap, const std::string& fileName)
{
    const std::vector<uint8_t> data = platform::readFile(fileName);
    ReadXyzImage(bitmap, data);
}
