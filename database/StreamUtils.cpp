/*
 * Encodes integers and strings into a write stream and reads strings back; the integer readers are
 * inline in the header.
 */
#include "database/StreamUtils.h"

void RaiseReadError()
{
    throw EReadError();
}

void WriteVarInt(TWriteStream& s, int32_t value, bool withLength)
{
    // The unsigned cast keeps the bit pattern, so a negative value shifts in zeros and takes five
    // groups.
    uint32_t v = static_cast<uint32_t>(value);
    int n = VarIntSize(v);
    // Room for the optional length byte plus the five groups a 32-bit value can need.
    uint8_t buf[6];
    int k = 0;
    if (withLength) buf[k++] = static_cast<uint8_t>(n);
    for (int i = n - 1; i >= 0; --i) {
        uint8_t b = static_cast<uint8_t>((v >> (7 * i)) & 0x7Fu);
        if (i) b |= 0x80u;
        buf[k++] = b;
    }
    s.WriteBytes(buf, static_cast<size_t>(k));
}

void ReadString(TReadStream& s, std::string& text)
{
    uint32_t n = ReadLength(s);
    const uint8_t* p = s.Take(n);
    text.assign(reinterpret_cast<const char*>(p), n);
}

std::string ReadString(TReadStream& s)
{
    std::string text;
    ReadString(s, text);
    return text;
}

void WriteString(TWriteStream& s, std::string_view text)
{
    WriteVarInt(s, static_cast<int32_t>(text.size()));
    s.WriteBytes(text.data(), text.size());
}
