// The record kit the database table tests share: every chunk of a record
// filled, saved and loaded back, damaged encodings, hand-made chunk bytes
// and a database root.
#include "tests/database/RecordTestKit.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "database/QD_Database.h"

namespace dbtables {

std::string F(int64_t v)
{
    return std::to_string(v);
}
std::string F(const std::string& s)
{
    return "'" + s + "'";
}
std::string F(std::span<const uint8_t> bytes)
{
    std::string out = "[";
    for (uint8_t b : bytes) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out + "]";
}
std::string F(TCatalog& list)
{
    return "list" + F(list.SaveToBytes());
}
std::string F(TCatalogBaseItem& record)
{
    return "rec" + F(record.SaveToBytes());
}

// Gives every chunk of a record a value other than its reset: integers a
// small value that is not their default, booleans the opposite of their
// default, strings "s<id>", blocks a byte pattern, sized blocks as many
// pattern bytes as their count asks for, nested lists two filled items,
// nested records filled likewise.
void FillAllChunks(TCatalogBaseItem& record)
{
    for (int id = 1; id <= MaxChunkId; ++id) {
        TCatalogVarData d;
        record.DescribeField(id, d, true);
        switch (d.Kind) {
        case vkInteger: {
            int32_t v = 2 + id % 7;
            if (v == d.IntDefault) v += 10;
            d.StoreInt(v);
            break;
        }
        case vkBoolean: *static_cast<bool*>(d.Field) = !d.BoolDefault; break;
        case vkString: *static_cast<std::string*>(d.Field) = "s" + std::to_string(id); break;
        case vkBlock: {
            auto* p = static_cast<uint8_t*>(d.Field);
            for (uint32_t k = 0; k < d.Size; ++k) p[k] = static_cast<uint8_t>((id + k) % 3 + 3);
            break;
        }
        case vkSizedBlock: {
            TCatalogVarData w;
            record.DescribeField(id, w, false);
            auto& block = *static_cast<std::vector<uint8_t>*>(d.Field);
            block.assign(w.Size, 0);
            for (uint32_t k = 0; k < w.Size; ++k) block[k] = static_cast<uint8_t>((id + k) % 3 + 3);
            break;
        }
        case vkList: {
            auto& list = *static_cast<TCatalog*>(d.Field);
            list.Clear();
            for (int k = 0; k < 2; ++k) FillAllChunks(*list.Add());
            break;
        }
        case vkRecord: FillAllChunks(*static_cast<TCatalogBaseItem*>(d.Field)); break;
        case vkDouble: *static_cast<double*>(d.Field) = id + 0.5; break;
        case vkNone: break;
        }
    }
}

void ExpectFullRoundTrip(const TMake& make, const TFields& fields)
{
    auto fresh = make();
    auto a = make();
    FillAllChunks(*a);
    TFieldList before = fields(*fresh), filled = fields(*a);
    ASSERT_EQ(before.size(), filled.size());
    for (size_t k = 0; k < filled.size(); ++k)
        EXPECT_NE(before[k], filled[k]) << "field " << k << " is not held by any chunk";

    std::vector<uint8_t> bytes = a->SaveToBytes();
    auto b = make();
    b->LoadFromBytes(bytes);
    EXPECT_EQ(fields(*a), fields(*b));
    EXPECT_EQ(b->SaveToBytes(), bytes);

    // Assign copies the same.
    auto c = make();
    c->Assign(*a);
    EXPECT_EQ(fields(*a), fields(*c));
}

void ExpectDamageRaises(const TMake& make, const std::vector<uint8_t>& bytes)
{
    // Every cut short encoding raises the read error.
    for (size_t n = 0; n < bytes.size(); ++n) {
        auto r = make();
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(r->LoadFromBytes(cut), EReadError) << "cut at " << n << " of " << bytes.size();
    }
    // Damaged bytes either load or raise the read error.
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bad = bytes;
        for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
        auto r = make();
        try {
            r->LoadFromBytes(bad);
        } catch (const EReadError&) {
        }
    }
}

void ExpectFilledRecordDamageRaises(const TMake& make)
{
    auto r = make();
    FillAllChunks(*r);
    ExpectDamageRaises(make, r->SaveToBytes());
}

void ExpectRaisesMessage(const std::function<void()>& call, const char* message)
{
    try {
        call();
        ADD_FAILURE() << "nothing raised; expected " << message;
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

std::vector<uint8_t> Record(const std::vector<std::pair<int, std::vector<uint8_t>>>& chunks)
{
    TWriteStream w;
    for (const auto& [id, payload] : chunks) {
        WriteVarInt(w, id);
        WriteVarInt(w, static_cast<int32_t>(payload.size()));
        w.WriteBytes(payload.data(), payload.size());
    }
    w.WriteByte(0);
    return w.Release();
}

// Its length is the varint's byte count.
std::vector<uint8_t> Int(int32_t v)
{
    TWriteStream w;
    WriteVarInt(w, v);
    return w.Release();
}

std::unique_ptr<TQelDatabaseRoot> MakeRoot()
{
    return std::make_unique<TQelDatabaseRoot>();
}

std::string Shown(const TChunkValue& value)
{
    return std::visit([](const auto& v) { return F(v); }, value);
}

std::vector<uint8_t> Text(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> Pattern(size_t n, uint8_t first)
{
    std::vector<uint8_t> out(n);
    for (size_t k = 0; k < n; ++k) out[k] = static_cast<uint8_t>(first + k);
    return out;
}

std::vector<uint8_t> Words(size_t n, uint16_t value)
{
    std::vector<uint8_t> out;
    for (size_t k = 0; k < n; ++k) {
        out.push_back(static_cast<uint8_t>(value & 0xFF));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }
    return out;
}

std::vector<uint8_t> Longs(size_t n, int32_t first)
{
    std::vector<uint8_t> out;
    for (size_t k = 0; k < n; ++k) {
        const auto v = static_cast<uint32_t>(first + static_cast<int32_t>(k));
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
    }
    return out;
}

std::vector<uint8_t> List(int n)
{
    TWriteStream w;
    WriteVarInt(w, n);
    for (int id = 1; id <= n; ++id) {
        WriteVarInt(w, id);
        w.WriteByte(0);
    }
    return w.Release();
}

std::vector<int> DescribedChunkIds(TCatalogBaseItem& record)
{
    // Some chunks are described only while reading (a table written only
    // when it differs from its reset), some only for a payload of the right
    // length: both directions are asked, reading with no payload at all.
    std::vector<int> ids;
    for (int id = 1; id <= MaxChunkId; ++id) {
        TCatalogVarData reading, writing;
        record.DescribeField(id, reading, true);
        record.DescribeField(id, writing, false);
        if (reading.Kind != vkNone || writing.Kind != vkNone) ids.push_back(id);
    }
    return ids;
}

void ExpectSameChunkIds(const std::vector<int>& described, std::vector<int> rowIds)
{
    std::sort(rowIds.begin(), rowIds.end());
    rowIds.erase(std::unique(rowIds.begin(), rowIds.end()), rowIds.end());
    std::string withoutRow, notDescribed;
    for (int id : described)
        if (!std::binary_search(rowIds.begin(), rowIds.end(), id)) withoutRow += " " + std::to_string(id);
    for (int id : rowIds)
        if (!std::binary_search(described.begin(), described.end(), id)) notDescribed += " " + std::to_string(id);
    EXPECT_TRUE(withoutRow.empty()) << "chunks the record describes and the table has no row for:" << withoutRow;
    EXPECT_TRUE(notDescribed.empty()) << "rows for chunks the record does not describe:" << notDescribed;
}

}  // namespace dbtables
