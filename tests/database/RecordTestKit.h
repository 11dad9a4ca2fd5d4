#pragma once
// The record kit the database table tests share (RecordTestKit.cpp): every
// chunk of a record filled, saved and loaded back, damaged encodings,
// hand-made chunk bytes and a database root.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_Database.h"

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

}  // namespace dbtables
