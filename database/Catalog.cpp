/*
 * Moves records and id-sorted lists between their members and the chunk stream, using one
 * description per chunk for both directions. Loading a list finds or makes the item for each id,
 * charging new ones to the thread's budget, then hands the stream to the item, which resets itself
 * and asks DescribeField where each payload goes; nested lists and records recurse the same way.
 * Saving runs the record's hooks, then walks the chunk ids upward. Lookups depend on ascending
 * ids, so operations that add or remove items must leave that order intact. The id-set helpers
 * work on a count and a byte array, without a stream.
 */
#include "database/Catalog.h"

#include <algorithm>
#include <unordered_map>

// --- TCatalogVarData -------------------------------------------------------

int32_t TCatalogVarData::IntValue() const
{
    // The width decides how the value widens: a stored FFFF reads as -1 through iwInt16 but as
    // 65535 through iwUInt16.
    switch (IntWidth) {
    case iwInt16: return *static_cast<const int16_t*>(Field);
    case iwUInt16: return *static_cast<const uint16_t*>(Field);
    case iwUInt8: return *static_cast<const uint8_t*>(Field);
    case iwInt32: break;
    }
    return *static_cast<const int32_t*>(Field);
}

// A value outside the member's range wraps: 300 stored in a uint8_t becomes 44, and 40000 in an
// int16_t becomes -25536.
void TCatalogVarData::StoreInt(int32_t v) const
{
    switch (IntWidth) {
    case iwInt16: *static_cast<int16_t*>(Field) = static_cast<int16_t>(v); return;
    case iwUInt16: *static_cast<uint16_t*>(Field) = static_cast<uint16_t>(v); return;
    case iwUInt8: *static_cast<uint8_t*>(Field) = static_cast<uint8_t>(v); return;
    case iwInt32: break;
    }
    *static_cast<int32_t*>(Field) = v;
}

namespace {

double ReadDoubleLE(const uint8_t* p)
{
    uint64_t bits = 0;
    // Starting at the last byte and shifting makes the result independent of the machine's byte
    // order. The caller must supply eight readable bytes.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void WriteDoubleLE(TWriteStream& s, double v)
{
    uint64_t bits;
    // Copies the bit pattern, not a converted number: 1.0 goes out as six 00 bytes, then F0 3F.
    std::memcpy(&bits, &v, 8);
    uint8_t buf[8];
    for (int i = 0; i < 8; ++i) buf[i] = static_cast<uint8_t>(bits >> (8 * i));
    s.WriteBytes(buf, 8);
}

}  // namespace

// --- TLoadBudget -----------------------------------------------------------

namespace {
// One pointer per thread, so loads on different threads never draw on each other's budget. It does
// not own the object.
thread_local TLoadBudget* gActiveBudget = nullptr;
}

TLoadBudget::TLoadBudget(size_t fileBytes)
{
    // An inner budget keeps Counts false, so its destructor leaves the outer one registered.
    if (gActiveBudget) return;
    // Caps the file size first so that the product plus the allowance cannot overflow. A 1000-byte
    // file gets 64000 + 4194304 = 4258304 bytes.
    const size_t most = (SIZE_MAX - kAllowance) / kBytesPerFileByte;
    Left = std::min(fileBytes, most) * kBytesPerFileByte + kAllowance;
    Counts = true;
    gActiveBudget = this;
}

TLoadBudget::~TLoadBudget()
{
    if (Counts) gActiveBudget = nullptr;
}

void TLoadBudget::Charge(size_t bytes)
{
    TLoadBudget* b = gActiveBudget;
    if (!b) return;
    // Must come before the subtraction, because Left is unsigned and would wrap. A charge of
    // exactly what is left still passes.
    if (bytes > b->Left) RaiseReadError();
    b->Left -= bytes;
}

void TLoadBudget::Refund(size_t bytes)
{
    // The addition stops at SIZE_MAX instead of wrapping round to a small budget.
    if (TLoadBudget* b = gActiveBudget) b->Left += std::min(bytes, SIZE_MAX - b->Left);
}

// --- TCatalogBaseItem ------------------------------------------------------

void TCatalogBaseItem::ReadChunks(TReadStream& s)
{
    for (;;) {
        uint32_t id = ReadVarUInt(s);
        if (id == 0) return;
        uint32_t len = ReadLength(s);
        size_t start = s.Position();
        // Fixed before the payload is read, so the loop can resume at the next chunk however
        // little the case below consumes.
        size_t next = start + len;
        TCatalogVarData d;
        d.ChunkLength = len;
        // A larger id would not fit the int parameter; its kind stays vkNone and the payload is
        // skipped.
        if (id <= static_cast<uint32_t>(INT32_MAX)) DescribeField(static_cast<int>(id), d, true);
        switch (d.Kind) {
        case vkInteger:
            // The varint is read whatever the length says (it is one count
            // byte in every file the editor writes).
            d.StoreInt(ReadVarInt(s));
            break;
        case vkBlock:
            // On a length mismatch the field keeps its reset value and the payload is skipped; the
            // boolean and double cases do the same.
            if (len == d.Size) s.ReadBytes(d.Field, len);
            break;
        case vkBoolean:
            if (len == 1) *static_cast<bool*>(d.Field) = s.ReadByte() != 0;
            break;
        case vkDouble:
            if (len == 8) *static_cast<double*>(d.Field) = ReadDoubleLE(s.Take(8));
            break;
        case vkSizedBlock: {
            const uint8_t* p = s.Take(len);
            static_cast<std::vector<uint8_t>*>(d.Field)->assign(p, p + len);
            break;
        }
        case vkString: {
            const uint8_t* p = s.Take(len);
            static_cast<std::string*>(d.Field)->assign(reinterpret_cast<const char*>(p), len);
            break;
        }
        case vkList: {
            // Has to live through the nested load and end with this case's braces, before the
            // outer loop goes on to later chunks.
            TReadWindow window(s, len);
            static_cast<TCatalog*>(d.Field)->LoadFromStream(s);
            break;
        }
        case vkRecord: {
            TReadWindow window(s, len);
            static_cast<TCatalogBaseItem*>(d.Field)->LoadFromStream(s);
            break;
        }
        case vkNone:
            break;
        }
        // Continue after the payload whatever was consumed; an integer that
        // ran past a too-short length is not read twice.
        if (s.Position() < next) s.SeekForward(next);
    }
}

void TCatalogBaseItem::WriteChunks(TWriteStream& s)
{
    // A nested payload's length precedes it in the stream, so the payload is built here first and
    // measured. Recursive calls each have their own buffer.
    TWriteStream scratch;
    for (int id = 1; id <= MaxChunkId; ++id) {
        TCatalogVarData d;
        DescribeField(id, d, false);
        switch (d.Kind) {
        case vkNone:
            break;
        case vkInteger: {
            int32_t v = d.IntValue();
            // An omitted value comes back as whatever Reset assigns, since no chunk overwrites it.
            if (v == d.IntDefault) break;
            WriteVarInt(s, id);
            WriteVarInt(s, v, true);
            break;
        }
        case vkBlock:
            WriteVarInt(s, id);
            WriteVarInt(s, static_cast<int32_t>(d.Size));
            s.WriteBytes(d.Field, d.Size);
            break;
        case vkBoolean: {
            bool v = *static_cast<const bool*>(d.Field);
            if (v == d.BoolDefault) break;
            WriteVarInt(s, id);
            WriteVarInt(s, 1);
            s.WriteByte(v ? 1 : 0);
            break;
        }
        case vkDouble: {
            double v = *static_cast<const double*>(d.Field);
            // Exact comparison: -0.0 equals a default of 0 and is left out, while a NaN equals
            // nothing and is written.
            if (v == d.DoubleDefault) break;
            WriteVarInt(s, id);
            WriteVarInt(s, 8);
            WriteDoubleLE(s, v);
            break;
        }
        case vkSizedBlock: {
            const auto& block = *static_cast<const std::vector<uint8_t>*>(d.Field);
            WriteVarInt(s, id);
            WriteVarInt(s, static_cast<int32_t>(d.Size));
            // Exactly the announced length must follow: with Size 10 and a 6-byte block, 6 bytes
            // and 4 zeros go out; a longer block is cut to Size.
            size_t have = std::min<size_t>(d.Size, block.size());
            s.WriteBytes(block.data(), have);
            s.WriteZeros(d.Size - have);
            break;
        }
        case vkString: {
            const auto& text = *static_cast<const std::string*>(d.Field);
            if (d.OmitEmpty && text.empty()) break;
            WriteVarInt(s, id);
            WriteString(s, text);
            break;
        }
        case vkList:
        case vkRecord:
            // Without this, the payload of an earlier nested chunk would be written again in front
            // of this one.
            scratch.Clear();
            if (d.Kind == vkList)
                static_cast<TCatalog*>(d.Field)->SaveToStream(scratch);
            else
                static_cast<TCatalogBaseItem*>(d.Field)->SaveToStream(scratch);
            WriteVarInt(s, id);
            WriteVarInt(s, static_cast<int32_t>(scratch.Size()));
            s.WriteStream(scratch);
            break;
        }
    }
    // This is the id 0 that ends ReadChunks. A record whose chunks are all omitted is just this
    // byte.
    s.WriteByte(0);
}

void TCatalogBaseItem::LoadFromStream(TReadStream& s)
{
    // Missing chunks carry no value, so the reset has to come first. If reading throws, AfterLoad
    // does not run and the record stays partly loaded.
    Reset();
    ReadChunks(s);
    AfterLoad();
}

void TCatalogBaseItem::SaveToStream(TWriteStream& s)
{
    // Runs before UpdateChunks so that changes made by the save hook are included when the chunks
    // are brought up to date.
    BeforeSave();
    UpdateChunks();
    WriteChunks(s);
}

void TCatalogBaseItem::Assign(TCatalogBaseItem& source)
{
    // The source's chunks as they stand, not through its SaveToStream: a
    // save may count itself or cut the record's sets. They are written
    // before anything is reset, so a record assigned to itself keeps its
    // content.
    TWriteStream w;
    source.UpdateChunks();
    source.WriteChunks(w);
    TReadStream r(w.Data());
    LoadFromStream(r);  // resets first
}

std::vector<uint8_t> TCatalogBaseItem::SaveToBytes()
{
    TWriteStream w;
    SaveToStream(w);
    return w.Release();
}

void TCatalogBaseItem::LoadFromBytes(const std::vector<uint8_t>& bytes)
{
    TReadStream r(bytes);
    LoadFromStream(r);
}

// --- TCatalog --------------------------------------------------------------

size_t TCatalog::LowerBound(int id) const
{
    // Gives the index of the first item whose id is not below the wanted one, or the count if
    // there is none. For ids 1, 3, 7, asking for 4 gives 2 and asking for 9 gives 3.
    auto it = std::lower_bound(Items.begin(), Items.end(), id,
                               [](const std::unique_ptr<TCatalogItem>& item, int v) { return item->Id < v; });
    return static_cast<size_t>(it - Items.begin());
}

void TCatalog::Clear()
{
    // Covers only the items themselves; lists inside them refund their own items when their
    // destructors call Clear.
    TLoadBudget::Refund(Items.size() * ItemSize);
    Items.clear();
}

void TCatalog::DeleteLast()
{
    if (Items.empty()) return;
    TLoadBudget::Refund(ItemSize);
    Items.pop_back();
}

std::unique_ptr<TCatalogItem> TCatalog::NewItem(int id)
{
    // Charged before construction, so a refused item is never allocated.
    TLoadBudget::Charge(ItemSize);
    return ItemClass(id);
}

TCatalogItem* TCatalog::FindById(int id) const
{
    if (Items.empty()) return nullptr;
    if (id > Items.back()->Id) return nullptr;
    // In a table without gaps, id n sits at index n - 1 and needs no search. With ids 1, 2, 5, id
    // 2 is found here, while 5 exceeds the count of 3 and goes to the binary search.
    if (id >= 1 && id <= Count() && Items[static_cast<size_t>(id - 1)]->Id == id)
        return Items[static_cast<size_t>(id - 1)].get();
    size_t k = LowerBound(id);
    return k < Items.size() && Items[k]->Id == id ? Items[k].get() : nullptr;
}

TCatalogItem* TCatalog::GetOrCreate(int id)
{
    // A last id at or above the wanted one guarantees that LowerBound gives a valid index, so
    // Items[k] needs no range check.
    if (!Items.empty() && Items.back()->Id >= id) {
        size_t k = LowerBound(id);
        if (Items[k]->Id == id) return Items[k].get();
        auto it = Items.insert(Items.begin() + static_cast<std::ptrdiff_t>(k), NewItem(id));
        return it->get();
    }
    // Creating ids in ascending order always lands here, without a search. Returned pointers
    // survive growth of the vector, because it moves only the unique_ptrs.
    Items.push_back(NewItem(id));
    return Items.back().get();
}

TCatalogItem* TCatalog::Add()
{
    int id = Items.empty() ? 1 : Items.back()->Id + 1;
    Items.push_back(NewItem(id));
    return Items.back().get();
}

void TCatalog::Delete(int id)
{
    size_t k = LowerBound(id);
    if (k >= Items.size() || Items[k]->Id != id) return;
    TLoadBudget::Refund(ItemSize);
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(k));
    // Each later id drops by one, so order and gaps are kept: deleting 2 from 1, 2, 3, 5 leaves 1,
    // 2, 4.
    for (size_t i = k; i < Items.size(); ++i) Items[i]->SetId(Items[i]->Id - 1);
}

void TCatalog::SetCount(int n)
{
    Clear();
    for (int id = 1; id <= n; ++id) GetOrCreate(id);
}

void TCatalog::ResetToCount(int n)
{
    // Ids are ascending and distinct, so n items running from 1 to n must be exactly 1..n. A
    // negative n never matches and goes to SetCount, which leaves the list empty.
    const bool same = Count() == n && (n == 0 || (Items.front()->Id == 1 && Items.back()->Id == n));
    if (!same) {
        SetCount(n);
        return;
    }
    for (const auto& item : Items) item->Reset();
}

void TCatalog::ReadItem(int index, TReadStream& s)
{
    if (TCatalogItem* item = ItemAt(index)) item->LoadFromStream(s);
}

void TCatalog::WriteItem(int index, TWriteStream& s)
{
    if (TCatalogItem* item = ItemAt(index)) item->SaveToStream(s);
}

void TCatalog::Assign(const TCatalog& source)
{
    // Without this, Clear would free the very items about to be copied.
    if (&source == this) return;
    Clear();
    for (const auto& src : source.Items) GetOrCreate(src->Id)->Assign(*src);
}

void TCatalog::LoadFromStream(TReadStream& s)
{
    // Done before the budget below is made, so the old items are refunded only to an enclosing
    // budget, if there is one.
    Clear();
    try {
        TLoadBudget budget(s.Remaining());
        uint32_t count = ReadLength(s);
        ReadItems(s, count);
    } catch (...) {
        // The budget made in the try block is already destroyed here, so this refund too reaches
        // only an enclosing one.
        Clear();
        throw;
    }
}

void TCatalog::ReadItems(TReadStream& s, uint32_t count)
{
    // Every item takes at least two bytes (its id and the closing 00).
    Items.reserve(Items.size() + std::min<size_t>(count, s.Remaining() / 2));
    // Files list their items in ascending id order; anything else is loaded
    // in file order and sorted once at the end, so a repeated id still
    // reloads its item.
    bool sorted = true;
    // Stays empty while ids ascend; filled once, at the first new id that is lower than the last.
    std::unordered_map<int32_t, TCatalogItem*> byId;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = ReadVarInt(s);
        TCatalogItem* item = nullptr;
        if (sorted) {
            if (Items.empty() || id > Items.back()->Id) {
                Items.push_back(NewItem(id));
                item = Items.back().get();
            } else {
                size_t k = LowerBound(id);
                if (Items[k]->Id == id) {
                    item = Items[k].get();
                } else {
                    // Items is about to lose its order, so LowerBound no longer works and the map
                    // takes over. With ids 1, 2, 5, 3, 5, the 3 switches over and is appended, the
                    // second 5 is found in the map, and the final sort gives 1, 2, 3, 5.
                    sorted = false;
                    for (const auto& it : Items) byId.emplace(it->Id, it.get());
                }
            }
        }
        if (!item) {
            auto [pos, fresh] = byId.emplace(id, nullptr);
            if (fresh) {
                Items.push_back(NewItem(id));
                pos->second = Items.back().get();
            }
            item = pos->second;
        }
        // The load resets the item first, so a repeated id replaces the earlier content instead of
        // merging with it.
        item->LoadFromStream(s);
    }
    if (!sorted)
        std::stable_sort(Items.begin(), Items.end(),
                         [](const std::unique_ptr<TCatalogItem>& a, const std::unique_ptr<TCatalogItem>& b) {
                             return a->Id < b->Id;
                         });
}

void TCatalog::SaveToStream(TWriteStream& s)
{
    WriteVarInt(s, Count());
    for (const auto& item : Items) {
        WriteVarInt(s, item->Id);
        item->SaveToStream(s);
    }
}

std::vector<uint8_t> TCatalog::SaveToBytes()
{
    TWriteStream w;
    SaveToStream(w);
    return w.Release();
}

void TCatalog::LoadFromBytes(const std::vector<uint8_t>& bytes)
{
    TReadStream r(bytes);
    LoadFromStream(r);
}

// --- Id sets ---------------------------------------------------------------

int IdSetEntry(int32_t count, const std::vector<uint8_t>& bytes, int id, int beyond, int outside)
{
    if (id < 1 || id > count) return outside;
    size_t index = static_cast<size_t>(id - 1);
    // With a count of 5 and 3 stored bytes, id 2 gives the second byte, id 5 gives `beyond` and id
    // 6 gives `outside`.
    return index < bytes.size() ? bytes[index] : beyond;
}

void IdSetPut(int32_t& count, std::vector<uint8_t>& bytes, int id, uint8_t value, uint8_t fill)
{
    if (id < 1) return;
    if (count < 0) count = 0;
    // Matches the bytes to the old count before growing. With count 4, 2 stored bytes and id 6,
    // the block goes to 4 and then to 6 bytes, so the write below stays in range.
    IdSetPad(count, bytes, fill);
    if (id > count) {
        count = id;
        bytes.resize(static_cast<size_t>(id), fill);
    }
    bytes[static_cast<size_t>(id - 1)] = value;
}

void IdSetTrim(int32_t& count, std::vector<uint8_t>& bytes, uint8_t neutral, int limit)
{
    // Bytes past the count are not part of the set and must not keep it long.
    size_t entries = count > 0 ? std::min(static_cast<size_t>(count), bytes.size()) : 0;
    size_t n = 0;
    for (size_t i = entries; i > 0; --i) {
        if (bytes[i - 1] != neutral) {
            n = i;
            break;
        }
    }
    // With neutral 0, the entries 1, 0, 1, 0 are cut to three; a limit of 2 then leaves 1, 0. A
    // negative limit empties the set.
    n = std::min(n, static_cast<size_t>(std::max(limit, 0)));
    bytes.resize(n, neutral);
    count = static_cast<int32_t>(n);
}

void IdSetPad(int32_t count, std::vector<uint8_t>& bytes, uint8_t fill)
{
    // A negative count would turn into a huge size in the cast, so it is treated as zero.
    bytes.resize(static_cast<size_t>(std::max(count, 0)), fill);
}
