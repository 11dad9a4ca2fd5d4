/*
 * Converts event scripts and move routes between their stored bytes and parsed lists, and gives
 * the event records their defaults and chunk numbers. On loading, a size and a byte block arrive
 * as two chunks and are then parsed into lines or commands; UpdateChunks encodes the lists back
 * into both. The parsed list is therefore the form to edit, since an edit made only to the bytes
 * is overwritten by the next encode. Pages and common events share the script handling of one base
 * class, while conditions and move routes are records nested in a page.
 */
#include "database/QD_Event.h"

#include <algorithm>

namespace {

// The first `size` bytes of a stored block, never past its end.
size_t StoredLength(int32_t size, const std::vector<uint8_t>& block)
{
    // The sign test comes before the cast, because a negative size cast to size_t would become
    // huge and select the whole block. With a block of 6 bytes, size 10 gives 6, size 4 gives 4
    // and size -1 gives 0.
    return size > 0 ? std::min(static_cast<size_t>(size), block.size()) : 0;
}

}  // namespace

// --- Script lines ---------------------------------------------------------------

void TQelEventScriptLine::LoadFromStream(TReadStream& s)
{
    Code = ReadVarInt(s);
    Indent = ReadVarInt(s);
    ReadString(s, Text);
    // Every parameter takes at least one byte.
    uint32_t count = ReadLength(s);
    Params.resize(count);
    for (uint32_t i = 0; i < count; ++i) Params[i] = ReadVarInt(s);
}

// Must write the fields in the order LoadFromStream reads them, since nothing in the stream marks
// where a field or a line begins.
void TQelEventScriptLine::SaveToStream(TWriteStream& s) const
{
    WriteVarInt(s, Code);
    WriteVarInt(s, Indent);
    WriteString(s, Text);
    WriteVarInt(s, ParamCount());
    for (int32_t p : Params) WriteVarInt(s, p);
}

// The returned reference points into the Lines vector, so a later Add can invalidate it; finish
// with one line before adding the next.
TQelEventScriptLine& TQelEventScriptList::Add(int code, int indent, std::string text, std::vector<int32_t> params)
{
    TQelEventScriptLine& line = Lines.emplace_back();
    line.Code = code;
    line.Indent = indent;
    line.Text = std::move(text);
    line.Params = std::move(params);
    return line;
}

void TQelEventScriptList::LoadFromStream(TReadStream& s)
{
    // A stream already at its end leaves no lines at all, which differs from the stored empty
    // script with its one line of code 0.
    Clear();
    while (!s.AtEnd()) Lines.emplace_back().LoadFromStream(s);
}

void TQelEventScriptList::SaveToStream(TWriteStream& s) const
{
    for (const auto& line : Lines) line.SaveToStream(s);
}

// Copies by encoding the source and parsing the result, so the copy holds what a save and load of
// the script would give.
void TQelEventScriptList::Assign(const TQelEventScriptList& source)
{
    if (&source == this) return;
    TWriteStream w;
    source.SaveToStream(w);
    TReadStream r(w.Data());
    LoadFromStream(r);
}

// --- Records with a script -----------------------------------------------------------

void TQelBaseEventPageItem::Reset()
{
    ScriptSize = 4;
    // Bytes and size are set together and parsed at once, so that Script never keeps lines from
    // before the reset.
    ScriptBytes.assign(4, 0);
    ParseScript();
}

void TQelBaseEventPageItem::ParseScript()
{
    TReadStream r(ScriptBytes.data(), StoredLength(ScriptSize, ScriptBytes));
    Script.LoadFromStream(r);
}

void TQelBaseEventPageItem::EncodeScript()
{
    TWriteStream w;
    Script.SaveToStream(w);
    ScriptBytes = w.Release();
    // Taken from the new bytes, so it has to follow the assignment above.
    ScriptSize = static_cast<int32_t>(ScriptBytes.size());
}

// The result tells a subclass whether the id was a script chunk, so that it can skip its own
// switch. Pages pass 51 and so give up ids 51 and 52; common events pass 21 and give up 21 and 22.
bool TQelBaseEventPageItem::DescribeScript(int id, int sizeChunk, TCatalogVarData& d, bool reading)
{
    if (id == sizeChunk) {
        d.SetInteger(ScriptSize, 0);
        return true;
    }
    if (id == sizeChunk + 1) {
        // When writing, a negative ScriptSize counts as 0 instead of turning into a huge unsigned
        // length.
        d.SetSizedBlock(ScriptBytes, reading ? 0 : static_cast<uint32_t>(std::max(ScriptSize, 0)));
        return true;
    }
    return false;
}

// --- Move routes ------------------------------------------------------------------------

void TQelMoveRouteItem::LoadFromStream(TReadStream& s)
{
    *this = TQelMoveRouteItem();
    Code = ReadVarInt(s);
    // Codes with operands must be the same here and in SaveToStream. The numbers 32, 5, 11 are
    // command 32 with switch 5, then command 11; without the case for 32, the 5 would be taken for
    // a command of its own.
    switch (Code) {
    case 32:
    case 33:
        Value = ReadVarInt(s);
        break;
    case 34:
        ReadString(s, GraphicName);
        GraphicIndex = ReadVarInt(s);
        break;
    case 35:
        ReadString(s, SoundName);
        SoundVolume = ReadVarInt(s);
        SoundTempo = ReadVarInt(s);
        SoundBalance = ReadVarInt(s);
        break;
    }
}

void TQelMoveRouteItem::SaveToStream(TWriteStream& s) const
{
    WriteVarInt(s, Code);
    switch (Code) {
    case 32:
    case 33:
        WriteVarInt(s, Value);
        break;
    case 34:
        WriteString(s, GraphicName);
        WriteVarInt(s, GraphicIndex);
        break;
    case 35:
        WriteString(s, SoundName);
        WriteVarInt(s, SoundVolume);
        WriteVarInt(s, SoundTempo);
        WriteVarInt(s, SoundBalance);
        break;
    }
}

void TQelMoveRoute::Reset()
{
    CommandSize = 0;
    CommandBytes.clear();
    Commands.clear();
    Repeat = true;
    SkipImpossible = false;
}

void TQelMoveRoute::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    switch (id) {
    case 11: d.SetInteger(CommandSize, 0); break;
    case 12: d.SetSizedBlock(CommandBytes, reading ? 0 : static_cast<uint32_t>(std::max(CommandSize, 0))); break;
    case 21: d.SetBoolean(Repeat, true); break;
    case 22: d.SetBoolean(SkipImpossible, false); break;
    }
}

void TQelMoveRoute::ParseCommands()
{
    Commands.clear();
    // The smaller of the declared size and the real block length limits the reader, so a size
    // chunk that is too large cannot lead past the block.
    TReadStream r(CommandBytes.data(), StoredLength(CommandSize, CommandBytes));
    while (!r.AtEnd()) Commands.emplace_back().LoadFromStream(r);
}

void TQelMoveRoute::EncodeCommands()
{
    TWriteStream w;
    for (const auto& c : Commands) c.SaveToStream(w);
    CommandBytes = w.Release();
    CommandSize = static_cast<int32_t>(CommandBytes.size());
}

// The source must not lie inside this route's own CommandBytes, because assign does not allow a
// range from the vector itself. Parsing comes last, as it needs both the bytes and the size.
void TQelMoveRoute::SetCommandBytes(const uint8_t* bytes, size_t length)
{
    CommandBytes.assign(bytes, bytes + length);
    CommandSize = static_cast<int32_t>(length);
    ParseCommands();
}

bool TQelMoveRoute::SameCommands(const TQelMoveRoute& other) const
{
    // Operands are ignored: code 32 with switch 5 matches code 32 with switch 9. The four-iterator
    // form of std::equal also returns false when the lengths differ.
    return std::equal(Commands.begin(), Commands.end(), other.Commands.begin(), other.Commands.end(),
                      [](const TQelMoveRouteItem& a, const TQelMoveRouteItem& b) { return a.Code == b.Code; });
}

// --- Page conditions and pages ------------------------------------------------------------

void TQelEventCondition::Reset()
{
    Flags = 0;
    SwitchA = 1;
    SwitchB = 1;
    VariableId = 1;
    VariableValue = 0;
    ItemId = 1;
    HeroId = 1;
    Timer1Seconds = 0;
    Timer2Seconds = 0;
    CompareOp = 1;
}

void TQelEventCondition::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetBlock(Flags); break;
    case 2: d.SetInteger(SwitchA, 1); break;
    case 3: d.SetInteger(SwitchB, 1); break;
    case 4: d.SetInteger(VariableId, 1); break;
    case 5: d.SetInteger(VariableValue, 0); break;
    case 6: d.SetInteger(ItemId, 1); break;
    // The default given here is 0 although Reset sets 1, so the two must not be assumed to match
    // as they do for the other numbers in this record.
    case 7: d.SetInteger(HeroId, 0); break;
    case 8: d.SetInteger(Timer1Seconds, 0); break;
    case 9: d.SetInteger(Timer2Seconds, 0); break;
    case 10: d.SetInteger(CompareOp, 1); break;
    }
}

void TQelEventPageItem::Reset()
{
    // The base constructor does not reset, so this call is what fills the script; without it a new
    // page would have ScriptSize 4 but no bytes.
    TQelBaseEventPageItem::Reset();
    Condition.Reset();
    GraphicName.clear();
    GraphicIndex = 0;
    Facing = 2;
    Pattern = 1;
    Transparent = 0;
    MoveType = 0;
    MoveFrequency = 3;
    Trigger = 0;
    Layer = 0;
    NoOverlap = 0;
    AnimationType = 0;
    MoveSpeed = 3;
    MoveRoute.Reset();
}

void TQelEventPageItem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    if (DescribeScript(id, 51, d, reading)) return;
    switch (id) {
    case 2: d.SetRecord(Condition); break;
    case 21: d.SetString(GraphicName, true); break;
    case 22: d.SetInteger(GraphicIndex, 0); break;
    case 23: d.SetBlock(Facing); break;
    case 24: d.SetInteger(Pattern, 1); break;
    case 25: d.SetBlock(Transparent); break;
    case 31: d.SetBlock(MoveType); break;
    case 32: d.SetInteger(MoveFrequency, 3); break;
    case 33: d.SetBlock(Trigger); break;
    case 34: d.SetBlock(Layer); break;
    case 35: d.SetBlock(NoOverlap); break;
    case 36: d.SetBlock(AnimationType); break;
    case 37: d.SetInteger(MoveSpeed, 3); break;
    case 41: d.SetRecord(MoveRoute); break;
    }
}

// Takes a position in the list, whereas PageById takes the id of the page.
TQelEventPageItem* TQelEventPage::PageAt(int index) const
{
    return RequireItem(ItemAt(index), "Event script referenced an event page that does not exist.");
}

TQelEventPageItem* TQelEventPage::PageById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced an event page that does not exist.");
}

// --- Map events -----------------------------------------------------------------------------

void TQelEventItem::Reset()
{
    Name.clear();
    X = 0;
    Y = 0;
    Pages.SetCount(1);
}

void TQelEventItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetInteger(X, 0); break;
    case 3: d.SetInteger(Y, 0); break;
    case 5: d.SetList(Pages); break;
    }
}

TQelEventItem* TQelEvent::EventAt(int index) const
{
    return RequireItem(ItemAt(index), "Event script referenced an event that does not exist.");
}

TQelEventItem* TQelEvent::EventById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced an event that does not exist.");
}

// --- Common events ----------------------------------------------------------------------------

void TQelCommonEventItem::Reset()
{
    TQelBaseEventPageItem::Reset();
    Name.clear();
    // 5 is neither 3 nor 4, so a new common event does not start by itself and runs only when
    // called.
    Trigger = 5;
    SwitchCondition = false;
    SwitchId = 1;
}

void TQelCommonEventItem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    if (DescribeScript(id, 21, d, reading)) return;
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 11: d.SetBlock(Trigger); break;
    case 12: d.SetBoolean(SwitchCondition, false); break;
    case 13: d.SetInteger(SwitchId, 1); break;
    }
}

TQelCommonEventItem* TQelCommonEvent::CommonEventAt(int index) const
{
    return RequireItem(ItemAt(index), "Event script referenced a common event that does not exist.");
}

TQelCommonEventItem* TQelCommonEvent::CommonEventById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced a common event that does not exist.");
}
