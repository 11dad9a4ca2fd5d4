#pragma once
// Chunked records and id-sorted lists of them: the format of every database
// table, map file and save file.
//
// A record is a sequence of chunks (varint id, varint length, payload) closed
// by a 00 byte; a list is a varint count, then (varint id, record) pairs.
// A record class only says which chunk id holds which member; loading,
// saving, defaults, omission and skipping are done here once.
//
// ---------------------------------------------------------------------------
// How a record class declares its chunks (follow this pattern everywhere):
//
//   class TQelFooItem : public TCatalogItem {
//   public:
//       explicit TQelFooItem(int id) : TCatalogItem(id) { Reset(); }
//       int32_t Power = 0;
//       bool Magic = false;
//       uint8_t Kind = 0;               // a one-byte block
//       uint16_t Slots[5] = {};         // 16-bit values in integer chunks
//       int32_t ListSize = 0;
//       std::vector<uint8_t> List;      // sized block of ListSize * 2 bytes
//       TQelBarList Bars;               // nested list (a TCatalogOf<...>)
//       TQelMusic Music;                // nested record
//
//       void Reset() override {         // the RESET values (missing chunk)
//           Name.clear(); Power = 10; Magic = false; Kind = 2; ...
//           Bars.Clear(); Music.Reset();
//       }
//       void DescribeField(int id, TCatalogVarData& d, bool reading) override {
//           switch (id) {               // the DEFAULT values (left out on save)
//           case 1: d.SetString(Name, true); break;       // true: omit when empty
//           case 2: d.SetInteger(Power, 0); break;
//           case 3: d.SetBoolean(Magic, false); break;
//           case 4: d.SetBlock(Kind); break;              // always written
//           case 11: case 12: case 13: case 14: case 15:
//               d.SetInteger(Slots[id - 11], 0); break;
//           case 20: d.SetInteger(ListSize, 0); break;
//           case 21: d.SetSizedBlock(List, reading ? 0 : ListSize * 2); break;
//           case 30: d.SetList(Bars); break;
//           case 31: d.SetRecord(Music); break;
//           }                           // ids not handled are skipped/never written
//       }
//   };
//   class TQelFoo : public TCatalogOf<TQelFooItem> { ... typed lookups ... };
//
// Rules: the constructor of the concrete class calls Reset() (a class meant
// to be derived from leaves that to its subclasses; a subclass's Reset calls
// its parent's first). Override AfterLoad() to rebuild derived state from the
// loaded chunks (a parsed script), UpdateChunks() to bring the chunks up to
// date with that state before any write (re-encode it; save and Assign both
// call it, so it must not change what the record means) and BeforeSave() for
// what only a save does to the record (cutting its id sets). Members that are
// not chunks end at their reset values after Assign. A record carrying an
// event script derives from TQelBaseEventPageItem (QD_Event.h) and describes
// its two script chunks with `if (DescribeScript(id, 51, d, reading))
// return;`. Typed lookups that raise a "does not exist" message use
// RequireItem (end of this file).
// Lists load through GetOrCreate semantics: items stay sorted by id and a
// repeated id reloads the same item; every length and count is checked
// against the bytes that remain, and nested objects read only inside their
// own chunk.
// ---------------------------------------------------------------------------
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "database/StreamUtils.h"

class TCatalog;
class TCatalogBaseItem;

// The memory a load may give the records it creates. A record's encoding
// can be a single byte while the record itself takes hundreds (or builds
// dozens of children in its reset), so while a budget is active every record
// a list creates is charged its size and every record a list frees is given
// back; a file whose records would hold more than kBytesPerFileByte times
// the file's own bytes, plus a fixed allowance, is damaged: the read error.
// Files the editor writes stay far below that. The first budget made on a
// thread is the one that counts (the whole file); budgets made inside it
// change nothing. A list loaded with no budget active makes one for its own
// bytes.
class TLoadBudget {
public:
    static constexpr size_t kBytesPerFileByte = 64;
    static constexpr size_t kAllowance = size_t(4) << 20;

    explicit TLoadBudget(size_t fileBytes);
    ~TLoadBudget();
    TLoadBudget(const TLoadBudget&) = delete;
    TLoadBudget& operator=(const TLoadBudget&) = delete;

    // Takes `bytes` from the active budget, raising the read error when it
    // cannot pay them; nothing while no budget is active.
    static void Charge(size_t bytes);
    // Gives freed bytes back to the active budget.
    static void Refund(size_t bytes);

private:
    size_t Left = 0;
    bool Counts = false;
};

enum TCatalogVarKind : uint8_t {
    vkInteger = 0,
    vkBlock = 1,
    vkSizedBlock = 2,
    vkString = 3,
    vkList = 4,
    vkRecord = 5,
    vkBoolean = 6,
    vkDouble = 7,
    vkNone = 8,
};

// The description of one chunk that DescribeField fills in.
class TCatalogVarData {
public:
    // Width of an integer member: its value is stored truncated to it.
    enum TIntWidth : uint8_t { iwInt32, iwInt16, iwUInt16, iwUInt8 };

    TCatalogVarKind Kind = vkNone;
    void* Field = nullptr;
    uint32_t Size = 0;          // block size; bytes written for a sized block
    int32_t IntDefault = 0;
    bool BoolDefault = false;
    double DoubleDefault = 0;
    bool OmitEmpty = false;
    TIntWidth IntWidth = iwInt32;
    // While reading: the payload length of the chunk being described.
    uint32_t ChunkLength = 0;

    void SetInteger(int32_t& field, int32_t def) { SetInt(&field, def, iwInt32); }
    void SetInteger(int16_t& field, int32_t def) { SetInt(&field, def, iwInt16); }
    void SetInteger(uint16_t& field, int32_t def) { SetInt(&field, def, iwUInt16); }
    void SetInteger(uint8_t& field, int32_t def) { SetInt(&field, def, iwUInt8); }
    void SetBoolean(bool& field, bool def)
    {
        Kind = vkBoolean;
        Field = &field;
        Size = 1;
        BoolDefault = def;
    }
    void SetDouble(double& field, double def)
    {
        Kind = vkDouble;
        Field = &field;
        Size = 8;
        DoubleDefault = def;
    }
    void SetString(std::string& field, bool omitEmpty)
    {
        Kind = vkString;
        Field = &field;
        Size = 0;
        OmitEmpty = omitEmpty;
    }
    // A fixed block of bytes inside the record, read only at its exact size.
    void SetBlock(void* field, uint32_t size) { SetField(vkBlock, field, size); }
    template <class T>
    void SetBlock(T& field)
    {
        static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>);
        SetField(vkBlock, &field, sizeof(T));
    }
    // A heap block: loading gives it the chunk's length; saving writes
    // `sizeToWrite` bytes (zeros past the block's end).
    void SetSizedBlock(std::vector<uint8_t>& block, uint32_t sizeToWrite) { SetField(vkSizedBlock, &block, sizeToWrite); }
    void SetSizedBlock(std::vector<uint8_t>& block)
    {
        SetField(vkSizedBlock, &block, static_cast<uint32_t>(block.size()));
    }
    void SetList(TCatalog& list) { SetField(vkList, &list, 0); }
    void SetRecord(TCatalogBaseItem& record) { SetField(vkRecord, &record, 0); }
    void SetField(TCatalogVarKind kind, void* field, uint32_t size)
    {
        Kind = kind;
        Field = field;
        Size = size;
        IntDefault = INT32_MAX;
    }

    int32_t IntValue() const;
    void StoreInt(int32_t v) const;

private:
    void SetInt(void* field, int32_t def, TIntWidth width)
    {
        Kind = vkInteger;
        Field = field;
        Size = 0;
        IntDefault = def;
        IntWidth = width;
    }
};

// Base of every chunked record.
class TCatalogBaseItem {
public:
    TCatalogBaseItem() = default;
    TCatalogBaseItem(const TCatalogBaseItem&) = delete;
    TCatalogBaseItem& operator=(const TCatalogBaseItem&) = delete;
    virtual ~TCatalogBaseItem() = default;

    // Fills `d` for chunk `id`, or leaves it at vkNone when the record has no
    // such chunk. `reading` is true while loading, false while saving.
    virtual void DescribeField(int id, TCatalogVarData& d, bool reading) = 0;
    // Every field to its reset value.
    virtual void Reset() {}
    // Reset, then the described chunks of `source` copied through a write
    // and a load. The source is left as it is (no save hooks run on it);
    // assigning a record to itself keeps it.
    virtual void Assign(TCatalogBaseItem& source);
    // Reset, then the chunks up to the closing 00 (or the stream's end of
    // data, which is the read error).
    virtual void LoadFromStream(TReadStream& s);
    // Chunks 1..999 in ascending order, then 00.
    virtual void SaveToStream(TWriteStream& s);

    // The record encoding as bytes / loaded from bytes (tests and tools).
    std::vector<uint8_t> SaveToBytes();
    void LoadFromBytes(const std::vector<uint8_t>& bytes);

protected:
    // After the chunks of a load are read (derived state from the chunks).
    virtual void AfterLoad() {}
    // Before a save writes the chunks (what only a save does).
    virtual void BeforeSave() {}
    // Before the chunks are written by a save or copied by Assign: the chunk
    // fields brought up to date with what they encode, meaning unchanged.
    virtual void UpdateChunks() {}
    // The chunk loop of LoadFromStream, without Reset and AfterLoad.
    void ReadChunks(TReadStream& s);
    // The chunk loop of SaveToStream, without BeforeSave and UpdateChunks.
    void WriteChunks(TWriteStream& s);
};

// A record that lives in a list: an id and a name (chunk 1 by custom).
class TCatalogItem : public TCatalogBaseItem {
public:
    explicit TCatalogItem(int id) : Id(id) {}
    virtual void SetId(int id) { Id = id; }

    int32_t Id = 0;
    std::string Name;
};

// An owning list of records of one class, kept in ascending id order.
class TCatalog {
public:
    using TItemFactory = std::unique_ptr<TCatalogItem> (*)(int id);

    // `itemSize`: what one item takes, charged to the load budget.
    explicit TCatalog(TItemFactory factory, size_t itemSize = sizeof(TCatalogItem))
        : ItemClass(factory), ItemSize(itemSize)
    {
    }
    TCatalog(const TCatalog&) = delete;
    TCatalog& operator=(const TCatalog&) = delete;
    virtual ~TCatalog() { Clear(); }

    int Count() const { return static_cast<int>(Items.size()); }
    void Clear();
    // nullptr when the index is negative or not below the count.
    TCatalogItem* ItemAt(int index) const
    {
        return index >= 0 && index < Count() ? Items[static_cast<size_t>(index)].get() : nullptr;
    }
    TCatalogItem* FindById(int id) const;
    TCatalogItem* GetOrCreate(int id);
    // Appends an item with the last id plus 1 (1 for an empty list).
    TCatalogItem* Add();
    // Removes the item; the ids after it move down by 1.
    void Delete(int id);
    // Clear, then items 1..n.
    void SetCount(int n);
    // The same for an item class whose constructor only stores the id and
    // calls Reset: a list already holding exactly the ids 1..n resets its
    // items in place instead of making them again (a record that resets
    // dozens of children at every load).
    void ResetToCount(int n);

    virtual void ReadItem(int index, TReadStream& s);
    virtual void WriteItem(int index, TWriteStream& s);
    virtual void Assign(const TCatalog& source);
    // Clear, then the count and (id, record) pairs; on an error the list is
    // left empty and the error passed on.
    virtual void LoadFromStream(TReadStream& s);
    virtual void SaveToStream(TWriteStream& s);

    std::vector<uint8_t> SaveToBytes();
    void LoadFromBytes(const std::vector<uint8_t>& bytes);

    TItemFactory ItemClass;

protected:
    std::vector<std::unique_ptr<TCatalogItem>> Items;

    // `count` (id, record) pairs into the list as it stands: an id already
    // there reloads its item, a new id gets a new item, and the list ends
    // sorted by id (sorted once at the end when the file's ids are not
    // ascending, so no order of ids costs quadratic time).
    void ReadItems(TReadStream& s, uint32_t count);
    // Frees the last item.
    void DeleteLast();

private:
    size_t ItemSize;
    // A new item of ItemClass, charged to the load budget.
    std::unique_ptr<TCatalogItem> NewItem(int id);
    size_t LowerBound(int id) const;
};

// A list with typed access to its items of class T.
template <class T>
class TCatalogOf : public TCatalog {
public:
    TCatalogOf()
        : TCatalog([](int id) -> std::unique_ptr<TCatalogItem> { return std::make_unique<T>(id); }, sizeof(T))
    {
    }

    T* ItemAt(int index) const { return static_cast<T*>(TCatalog::ItemAt(index)); }
    T* FindById(int id) const { return static_cast<T*>(TCatalog::FindById(id)); }
    T* GetOrCreate(int id) { return static_cast<T*>(TCatalog::GetOrCreate(id)); }
    T* Add() { return static_cast<T*>(TCatalog::Add()); }
    // Range-for over the items: `for (T& item : list)`.
    class iterator {
    public:
        explicit iterator(const std::unique_ptr<TCatalogItem>* p) : P(p) {}
        T& operator*() const { return static_cast<T&>(**P); }
        T* operator->() const { return static_cast<T*>(P->get()); }
        iterator& operator++()
        {
            ++P;
            return *this;
        }
        bool operator!=(const iterator& o) const { return P != o.P; }
        bool operator==(const iterator& o) const { return P == o.P; }

    private:
        const std::unique_ptr<TCatalogItem>* P;
    };
    iterator begin() const { return iterator(Items.data()); }
    iterator end() const { return iterator(Items.data() + Items.size()); }
};

// The highest chunk id a record save considers.
inline constexpr int MaxChunkId = 999;

// --- Id sets ---------------------------------------------------------------
//
// Many records carry a set of ids (which heroes may use an item, a rank per
// condition) as a count chunk and a byte-array chunk, byte id - 1 belonging
// to id. The two chunks are read independently, so the stored bytes may be
// shorter than the count; an id inside the count but past the stored bytes
// reads as the set's neutral value and never past the block.

// The entry of `id` in a set of `count` entries stored in `bytes`: the byte
// for 1 <= id <= count when it is stored, `beyond` when it lies past the
// stored bytes, `outside` for any other id.
int IdSetEntry(int32_t count, const std::vector<uint8_t>& bytes, int id, int beyond, int outside);
// Stores `value` for `id` (ignored below 1), lengthening the set to `id`
// entries when needed; new entries get `fill`.
void IdSetPut(int32_t& count, std::vector<uint8_t>& bytes, int id, uint8_t value, uint8_t fill);
// Cuts the set to its last entry that differs from `neutral`, never longer
// than `limit` entries (the size of the table the ids belong to).
void IdSetTrim(int32_t& count, std::vector<uint8_t>& bytes, uint8_t neutral, int limit);
// Brings the stored bytes to exactly `count` entries, the added ones
// `fill`, so that what is written means what was read.
void IdSetPad(int32_t count, std::vector<uint8_t>& bytes, uint8_t fill);

// The typed lookups of the tables: the item (never nullptr), or the table's
// "does not exist" message raised as an Exception when the lookup gave
// nothing. Use: `return RequireItem(FindById(id), "Event script ...");`
template <class T>
T* RequireItem(T* item, const char* message)
{
    if (!item) throw Exception(message);
    return item;
}
