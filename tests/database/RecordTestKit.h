#pragma once
// The record kit the database table tests share (RecordTestKit.cpp): every
// chunk of a record filled, saved and loaded back, damaged encodings,
// hand-made chunk bytes, tables of chunk ids and a database root.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_Database.h"
#include "database/StreamUtils.h"

namespace dbtest {
// "8F FF 7F" -> bytes; spaces are ignored.
std::vector<uint8_t> Hex(std::string_view text);
}  // namespace dbtest

namespace dbtables {

using dbtest::Hex;
using TFieldList = std::vector<std::string>;
using TMake = std::function<std::unique_ptr<TCatalogBaseItem>()>;
using TFields = std::function<TFieldList(TCatalogBaseItem&)>;

// A field as text, for comparing lists of fields.
std::string F(int64_t v);
std::string F(const std::string& s);
std::string F(std::span<const uint8_t> bytes);
std::string F(TCatalog& list);
std::string F(TCatalogBaseItem& record);

// Gives every chunk of a record a value other than its reset.
void FillAllChunks(TCatalogBaseItem& record);
// Fills a new record, checks that every listed field changed (so each is
// held by a chunk), saves it and loads it into another: the fields and the
// bytes must come back the same, and through Assign too.
void ExpectFullRoundTrip(const TMake& make, const TFields& fields);
// A filled record's encoding cut short at every length raises the read
// error; randomly damaged bytes load or raise it, never worse.
void ExpectFilledRecordDamageRaises(const TMake& make);
void ExpectDamageRaises(const TMake& make, const std::vector<uint8_t>& bytes);
// `call` raises an Exception with exactly this message.
void ExpectRaisesMessage(const std::function<void()>& call, const char* message);

// A record encoding from (id, payload) chunks, closed by 00.
std::vector<uint8_t> Record(const std::vector<std::pair<int, std::vector<uint8_t>>>& chunks);
// The payload of an integer chunk.
std::vector<uint8_t> Int(int32_t v);
// A database root (every table one item at its reset); freed by the caller.
std::unique_ptr<TQelDatabaseRoot> MakeRoot();

// Each listed chunk alone, holding 1234, lands in its member: the chunk
// numbering of the integer members.
template <class T, class Make>
void ExpectIntegerChunks(Make make, std::initializer_list<std::pair<int, int32_t T::*>> chunks)
{
    for (const auto& [id, member] : chunks) {
        std::unique_ptr<T> r = make();
        r->LoadFromBytes(Record({{id, Int(1234)}}));
        EXPECT_EQ((*r).*member, 1234) << "chunk " << id;
    }
}

// --- Chunk tables ----------------------------------------------------------
//
// A table of rows (chunk id, hand-made payload, the field it lands in, the
// value expected) checks a record's chunk numbering against the chunk
// tables of its format: a record holding that one chunk must show the
// value in that field. The rows are written from the format, never from the
// writer, so a swapped or mistyped id fails. A one-byte block holds a value
// above 127, which an integer chunk of one byte could not give, so a block
// read as an integer fails too.

// The value a row expects: an integer (booleans as 0 and 1), a string, or
// the bytes of a block.
using TChunkValue = std::variant<int64_t, std::string, std::vector<uint8_t>>;
// The value as F shows a field of its kind.
std::string Shown(const TChunkValue& value);

// The payload of a string chunk: the bytes of the text.
std::vector<uint8_t> Text(std::string_view text);
// `n` bytes counting up from `first` (a block of a given size).
std::vector<uint8_t> Pattern(size_t n, uint8_t first = 1);
// `n` 16-bit little-endian copies of `value`.
std::vector<uint8_t> Words(size_t n, uint16_t value);
// `n` 32-bit little-endian values counting up from `first`.
std::vector<uint8_t> Longs(size_t n, int32_t first);
// The list encoding of `n` items, ids 1..n, each an empty record.
std::vector<uint8_t> List(int n);

template <class T>
struct TChunkRow {
    int Id;
    std::vector<uint8_t> Payload;
    std::function<std::string(T&)> Field;
    TChunkValue Expected;

    TChunkRow(int id, std::vector<uint8_t> payload, std::function<std::string(T&)> field, TChunkValue expected)
        : Id(id), Payload(std::move(payload)), Field(std::move(field)), Expected(std::move(expected))
    {
    }
    // A member of the record (or of one of its bases) shown with F.
    template <class C, class M>
        requires std::is_base_of_v<C, T>
    TChunkRow(int id, std::vector<uint8_t> payload, M C::*member, TChunkValue expected)
        : TChunkRow(id, std::move(payload), [member](T& r) { return F(r.*member); }, std::move(expected))
    {
    }
};

// The ids 1..MaxChunkId a record describes, when reading a chunk or when
// writing one, in ascending order.
std::vector<int> DescribedChunkIds(TCatalogBaseItem& record);
// The chunk ids a record describes and those its table has rows for are
// the same; the ids only one of them has are named.
void ExpectSameChunkIds(const std::vector<int>& described, std::vector<int> rowIds);

// Every row: a fresh record must not already show the expected value (else
// the row proves nothing), and the record loaded from the single chunk must.
// The rows must name exactly the chunks the record describes, so a chunk
// the format lacks, or one the table forgot, shows too.
template <class T>
void ExpectChunkTable(const std::function<std::unique_ptr<T>()>& make, const std::vector<TChunkRow<T>>& rows)
{
    std::vector<int> ids;
    for (const auto& row : rows) {
        ids.push_back(row.Id);
        const std::string expected = Shown(row.Expected);
        std::unique_ptr<T> fresh = make();
        EXPECT_NE(row.Field(*fresh), expected) << "chunk " << row.Id << ": the reset already holds the value";
        std::unique_ptr<T> r = make();
        try {
            r->LoadFromBytes(Record({{row.Id, row.Payload}}));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "chunk " << row.Id << " raised " << e.what();
            continue;
        }
        EXPECT_EQ(row.Field(*r), expected) << "chunk " << row.Id;
    }
    std::unique_ptr<T> probe = make();
    ExpectSameChunkIds(DescribedChunkIds(*probe), ids);
}

// Rows of a record type that is made with its id (list items).
template <class T>
void ExpectChunkTable(int id, const std::vector<TChunkRow<T>>& rows)
{
    ExpectChunkTable<T>([id] { return std::make_unique<T>(id); }, rows);
}
// Rows of a record type made without an id.
template <class T>
void ExpectChunkTable(const std::vector<TChunkRow<T>>& rows)
{
    ExpectChunkTable<T>([] { return std::make_unique<T>(); }, rows);
}

}  // namespace dbtables
