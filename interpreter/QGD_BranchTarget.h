#pragma once
// Where a scene or the message window writes the outcome a script waits
// for (a choice, the inn answer, a battle or shop result): one branch byte of
// one call frame of an interpreter, named by the frame and the indent rather
// than by an address, so that a write or a read after the frame has ended
// (or after a load replaced the frames) is dropped instead of landing in
// freed memory.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TQelgBranchTarget {
public:
    TQelgBranchTarget() = default;
    TQelgBranchTarget(const std::shared_ptr<std::vector<uint8_t>>& bytes, int indent)
        : Bytes(bytes), Indent(indent)
    {
    }

    // True while the frame lives and the byte exists.
    bool IsLive() const
    {
        auto p = Bytes.lock();
        return p && Indent >= 0 && static_cast<size_t>(Indent) < p->size();
    }
    // Stores the value; false (nothing stored) when the frame is gone.
    bool Write(uint8_t value) const
    {
        auto p = Bytes.lock();
        if (!p || Indent < 0 || static_cast<size_t>(Indent) >= p->size()) return false;
        (*p)[static_cast<size_t>(Indent)] = value;
        return true;
    }
    // The byte, or nothing when the frame is gone.
    std::optional<uint8_t> Read() const
    {
        auto p = Bytes.lock();
        if (!p || Indent < 0 || static_cast<size_t>(Indent) >= p->size()) return std::nullopt;
        return (*p)[static_cast<size_t>(Indent)];
    }
    void Clear() { *this = TQelgBranchTarget(); }

private:
    std::weak_ptr<std::vector<uint8_t>> Bytes;
    int Indent = -1;
};
