#pragma once
// Event scripts and the records that carry them: the pages of map events
// (with their page condition and move route), map events, and the common
// events of the database (QelCommonEvent, entry 25).
//
// Script stream: lines one after another up to the end of the stream, each
// varint Code, varint Indent, string Text, varint parameter count and that
// many varints. 00 00 00 00 is the empty script (one line of code 0).
// Move-route stream: varint code, then the operands of codes 32, 33 (a
// switch id), 34 (a sheet name and index) and 35 (a sound name, volume,
// tempo, balance); other codes have none.
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"

class TQelEventScriptLine {
public:
    int32_t Code = 0;
    int32_t Indent = 0;
    std::string Text;
    std::vector<int32_t> Params;

    int ParamCount() const { return static_cast<int>(Params.size()); }
    // Parameter `index`; 0 when it is not below the count (or negative).
    int32_t Param(int index) const
    {
        return index >= 0 && index < ParamCount() ? Params[static_cast<size_t>(index)] : 0;
    }
    void SetParamCount(int n) { Params.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    // Stores only when the index is below the count.
    void SetParam(int index, int32_t value)
    {
        if (index >= 0 && index < ParamCount()) Params[static_cast<size_t>(index)] = value;
    }

    void LoadFromStream(TReadStream& s);
    void SaveToStream(TWriteStream& s) const;
};

class TQelEventScriptList {
public:
    int Count() const { return static_cast<int>(Lines.size()); }
    // nullptr when the index is negative or not below the count.
    const TQelEventScriptLine* LineAt(int index) const
    {
        return index >= 0 && index < Count() ? &Lines[static_cast<size_t>(index)] : nullptr;
    }
    TQelEventScriptLine* LineAt(int index)
    {
        return index >= 0 && index < Count() ? &Lines[static_cast<size_t>(index)] : nullptr;
    }
    void Add(TQelEventScriptLine line) { Lines.push_back(std::move(line)); }
    // Appends a line and returns it (tools that build scripts).
    TQelEventScriptLine& Add(int code, int indent, std::string text = {}, std::vector<int32_t> params = {});
    void Clear() { Lines.clear(); }

    // Clears, then reads lines up to the end of the stream.
    void LoadFromStream(TReadStream& s);
    void SaveToStream(TWriteStream& s) const;
    void Assign(const TQelEventScriptList& source);

    std::vector<TQelEventScriptLine> Lines;
};

// The base of every record that carries a script: the stored bytes and their
// parsed form. Subclasses describe the two chunks with DescribeScript.
class TQelBaseEventPageItem : public TCatalogItem {
public:
    explicit TQelBaseEventPageItem(int id) : TCatalogItem(id) {}

    int32_t ScriptSize = 4;
    std::vector<uint8_t> ScriptBytes;
    TQelEventScriptList Script;

    // Script from ScriptBytes (at most ScriptSize bytes of the block).
    void ParseScript();
    // ScriptBytes and ScriptSize from Script.
    void EncodeScript();

    // ScriptSize 4, the empty script.
    void Reset() override;

protected:
    // Describes `sizeChunk` (the integer ScriptSize) and `sizeChunk` + 1 (the
    // bytes); false for any other id.
    bool DescribeScript(int id, int sizeChunk, TCatalogVarData& d, bool reading);
    void AfterLoad() override { ParseScript(); }
    void UpdateChunks() override { EncodeScript(); }
};

class TQelMoveRouteItem {
public:
    int32_t Code = 0;
    int32_t Value = 0;  // codes 32, 33: switch id
    std::string GraphicName;  // code 34
    int32_t GraphicIndex = 0;
    std::string SoundName;  // code 35
    int32_t SoundVolume = 0;
    int32_t SoundTempo = 0;
    int32_t SoundBalance = 0;

    void LoadFromStream(TReadStream& s);
    void SaveToStream(TWriteStream& s) const;
};

class TQelMoveRoute : public TCatalogBaseItem {
public:
    TQelMoveRoute() { Reset(); }

    int32_t CommandSize = 0;
    std::vector<uint8_t> CommandBytes;
    bool Repeat = true;
    bool SkipImpossible = false;
    std::vector<TQelMoveRouteItem> Commands;

    int Count() const { return static_cast<int>(Commands.size()); }
    const TQelMoveRouteItem* CommandAt(int index) const
    {
        return index >= 0 && index < Count() ? &Commands[static_cast<size_t>(index)] : nullptr;
    }
    // Copies the bytes in and parses them again.
    void SetCommandBytes(const uint8_t* bytes, size_t length);
    // Same number of commands with the same codes in order.
    bool SameCommands(const TQelMoveRoute& other) const;
    // Commands from CommandBytes (at most CommandSize bytes of the block).
    void ParseCommands();
    // CommandBytes and CommandSize from Commands.
    void EncodeCommands();

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

protected:
    void AfterLoad() override { ParseCommands(); }
    void UpdateChunks() override { EncodeCommands(); }
};

// The condition of a map event page: every condition whose bit is set in
// Flags must hold.
class TQelEventCondition : public TCatalogBaseItem {
public:
    TQelEventCondition() { Reset(); }

    enum : uint8_t {
        cfSwitchA = 1,
        cfSwitchB = 2,
        cfVariable = 4,
        cfItem = 8,
        cfHero = 16,
        cfTimer1 = 32,
        cfTimer2 = 64,
    };
    uint8_t Flags = 0;
    int32_t SwitchA = 1;
    int32_t SwitchB = 1;
    int32_t VariableId = 1;
    int32_t VariableValue = 0;
    int32_t ItemId = 1;
    int32_t HeroId = 1;  // left out on save when 0, but 1 when absent
    int32_t Timer1Seconds = 0;
    int32_t Timer2Seconds = 0;
    // 0 equal, 1 at least, 2 at most, 3 greater, 4 less, 5 not equal.
    int32_t CompareOp = 1;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelEventPageItem : public TQelBaseEventPageItem {
public:
    explicit TQelEventPageItem(int id) : TQelBaseEventPageItem(id) { Reset(); }

    TQelEventCondition Condition;
    std::string GraphicName;
    int32_t GraphicIndex = 0;
    uint8_t Facing = 2;
    int32_t Pattern = 1;
    uint8_t Transparent = 0;
    uint8_t MoveType = 0;
    int32_t MoveFrequency = 3;
    uint8_t Trigger = 0;
    uint8_t Layer = 0;
    uint8_t NoOverlap = 0;
    uint8_t AnimationType = 0;
    int32_t MoveSpeed = 3;
    TQelMoveRoute MoveRoute;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelEventPage : public TCatalogOf<TQelEventPageItem> {
public:
    TQelEventPageItem* PageAt(int index) const;
    TQelEventPageItem* PageById(int id) const;
};

class TQelEventItem : public TCatalogItem {
public:
    explicit TQelEventItem(int id) : TCatalogItem(id) { Reset(); }

    int32_t X = 0;
    int32_t Y = 0;
    TQelEventPage Pages;

    // Name empty, position 0, one page with id 1.
    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelEvent : public TCatalogOf<TQelEventItem> {
public:
    TQelEventItem* EventAt(int index) const;
    TQelEventItem* EventById(int id) const;
};

class TQelCommonEventItem : public TQelBaseEventPageItem {
public:
    explicit TQelCommonEventItem(int id) : TQelBaseEventPageItem(id) { Reset(); }

    // 3 automatic start, 4 parallel process; others run only when called.
    uint8_t Trigger = 5;
    bool SwitchCondition = false;
    int32_t SwitchId = 1;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelCommonEvent : public TCatalogOf<TQelCommonEventItem> {
public:
    TQelCommonEventItem* CommonEventAt(int index) const;
    TQelCommonEventItem* CommonEventById(int id) const;
};
