#pragma once
// The byte streams every data file and save file is parsed from and written
// into, and the two primitive encodings built on them:
//
//   variable-length integer: unsigned 32-bit, big-endian groups of 7 bits,
//     the high bit set on every byte but the last (0 -> 00, 300 -> 82 2C,
//     -1 -> 8F FF FF FF 7F); readers take any number of bytes and keep the
//     low 32 bits;
//   string: a variable-length byte count, then the raw bytes (CP932 text,
//     stored unchanged).
//
// Files are read into memory whole and parsed from a TReadStream, a view of
// those bytes. The stream never reads past its end: running out raises
// EReadError ("Stream read error"). A reader of a nested chunk narrows the
// end to the chunk (TReadWindow), so a damaged nested record cannot read into
// its neighbours. Lengths and counts are unsigned and are checked against the
// bytes that remain before anything is allocated (ReadLength).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SysUtils.h"

// Raises the stream read error; kept out of line so the readers stay small.
[[noreturn]] void RaiseReadError();

class TReadStream {
public:
    TReadStream() = default;
    TReadStream(const uint8_t* data, size_t size) : Base(data), Pos(0), End(size) {}
    explicit TReadStream(const std::vector<uint8_t>& bytes) : TReadStream(bytes.data(), bytes.size()) {}
    explicit TReadStream(std::string_view bytes)
        : TReadStream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) {}

    // Offset from the start of the data.
    size_t Position() const { return Pos; }
    // Offset where the readable data ends (the data's size, or the end of
    // the chunk being read).
    size_t Size() const { return End; }
    size_t Remaining() const { return End - Pos; }
    bool AtEnd() const { return Pos >= End; }
    const uint8_t* Data() const { return Base; }

    // Moves the position to `pos`; only forward and never past the end.
    void SeekForward(size_t pos)
    {
        if (pos < Pos || pos > End) RaiseReadError();
        Pos = pos;
    }
    void Skip(size_t n)
    {
        if (n > Remaining()) RaiseReadError();
        Pos += n;
    }

    uint8_t ReadByte()
    {
        if (Pos >= End) RaiseReadError();
        return Base[Pos++];
    }
    void ReadBytes(void* dst, size_t n)
    {
        if (n > Remaining()) RaiseReadError();
        if (n) std::memcpy(dst, Base + Pos, n);
        Pos += n;
    }
    // The next n bytes in place, then moves past them.
    const uint8_t* Take(size_t n)
    {
        if (n > Remaining()) RaiseReadError();
        const uint8_t* p = Base + Pos;
        Pos += n;
        return p;
    }

    // Narrows the end to n bytes from the position; returns the old end for
    // Widen. Raises when fewer than n bytes remain.
    size_t Narrow(size_t n)
    {
        if (n > Remaining()) RaiseReadError();
        size_t old = End;
        End = Pos + n;
        return old;
    }
    void Widen(size_t oldEnd) { End = oldEnd; }

private:
    const uint8_t* Base = nullptr;
    size_t Pos = 0;
    size_t End = 0;
};

// Restricts a stream to the next n bytes for its lifetime (the end comes
// back even when the nested reader raises).
class TReadWindow {
public:
    TReadWindow(TReadStream& s, size_t n) : S(s), OldEnd(s.Narrow(n)) {}
    ~TReadWindow() { S.Widen(OldEnd); }
    TReadWindow(const TReadWindow&) = delete;
    TReadWindow& operator=(const TReadWindow&) = delete;

private:
    TReadStream& S;
    size_t OldEnd;
};

// A growing memory stream written at its end.
class TWriteStream {
public:
    size_t Size() const { return Bytes.size(); }
    void Clear() { Bytes.clear(); }
    void WriteByte(uint8_t b) { Bytes.push_back(b); }
    void WriteBytes(const void* src, size_t n)
    {
        auto p = static_cast<const uint8_t*>(src);
        Bytes.insert(Bytes.end(), p, p + n);
    }
    void WriteStream(const TWriteStream& other) { WriteBytes(other.Bytes.data(), other.Bytes.size()); }
    // `n` zero bytes.
    void WriteZeros(size_t n) { Bytes.insert(Bytes.end(), n, 0); }
    const std::vector<uint8_t>& Data() const { return Bytes; }
    std::vector<uint8_t> Release() { return std::move(Bytes); }
    std::string AsString() const { return std::string(Bytes.begin(), Bytes.end()); }

private:
    std::vector<uint8_t> Bytes;
};

// Number of bytes the variable-length encoding of `value` takes (1..5).
inline int VarIntSize(uint32_t value)
{
    if (value < (1u << 7)) return 1;
    if (value < (1u << 14)) return 2;
    if (value < (1u << 21)) return 3;
    if (value < (1u << 28)) return 4;
    return 5;
}

// Reads a variable-length integer of any byte count; the low 32 bits.
inline uint32_t ReadVarUInt(TReadStream& s)
{
    uint32_t value = 0;
    uint8_t b;
    do {
        b = s.ReadByte();
        value = (value << 7) + (b & 0x7Fu);
    } while (b & 0x80u);
    return value;
}
inline int32_t ReadVarInt(TReadStream& s) { return static_cast<int32_t>(ReadVarUInt(s)); }

// A length or count: a variable-length integer taken as unsigned that must
// not exceed the bytes that remain (each unit takes at least one byte).
inline uint32_t ReadLength(TReadStream& s)
{
    uint32_t n = ReadVarUInt(s);
    if (n > s.Remaining()) RaiseReadError();
    return n;
}

// Writes `value`; with `withLength` first one raw byte holding the byte count
// of the encoding (the length of an integer chunk).
void WriteVarInt(TWriteStream& s, int32_t value, bool withLength = false);

void ReadString(TReadStream& s, std::string& text);
std::string ReadString(TReadStream& s);
void WriteString(TWriteStream& s, std::string_view text);
