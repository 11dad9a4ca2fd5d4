// The interpreter in a save: frames and wait state written and read back,
// a script saved in the middle (a wait, a message, a nested call) resuming
// exactly, the key variable's block forms, and damaged frames that load or
// fail cleanly.
#include <gtest/gtest.h>

#include "database/StreamUtils.h"
#include "platform/SysUtils.h"
#include "tests/interpreter/ScripterRig.h"
#include "tests/support/RecordChunks.h"

using scripttest::Script;

namespace {

// Round trips start a script on one TQelgScripter, take its bytes and go on in a fresh one.
// Variables, switches and the message window belong to the shared rig and not to the bytes, so
// tests set them by hand between the two. Record, FrameList, VarInt and ScriptBytes build saves
// from the inside out: a script becomes chunk 2 of a frame record, and the frames become chunk 1
// of the interpreter's record. A load that cannot succeed throws EReadError and leaves no frame
// behind.
class Saves : public ::testing::Test {
protected:
    scripttest::Rig rig;
};

// Main passes until var `id` reads `value` (at most 500); the passes run.
int PassesUntil(scripttest::Rig& rig, TQelgScripter& s, int id, int value)
{
    // The check follows Update, so a hit is at least 1 and -1 means the value never showed. Two
    // failing runs would compare equal, which is why the caller also checks the number itself.
    for (int n = 1; n <= 500; ++n) {
        s.Update();
        if (rig.Var(id) == value) return n;
    }
    return -1;
}

TEST_F(Saves, AScriptSavedDuringAWaitResumesWhereItStood)
{
    TQelgScripter original;
    original.Start(0, Script().Set(1, 1).Line(11410, {10}).Add(1, 1).Line(11410, {5}).Add(1, 1).End().list);
    for (int i = 0; i < 25; ++i) original.Update();
    const std::vector<uint8_t> saved = original.SaveToBytes();
    // Running the original on after its bytes were taken leaves variable 1 at 3.
    const int left = PassesUntil(rig, original, 1, 3);

    // Back to the value at the time of the save. Left at 3, the variable would satisfy PassesUntil
    // on the copy's first pass.
    QelgSystem->SetVariable(1, 1);
    TQelgScripter copy;
    copy.LoadFromBytes(saved);
    EXPECT_EQ(copy.SaveToBytes(), saved) << "loaded and saved again, the same bytes";
    EXPECT_EQ(copy.WaitCount, 60 - 25);
    EXPECT_EQ(PassesUntil(rig, copy, 1, 3), left);
    // 35 passes count the first wait down, the next one adds and starts the wait of 5 (30 frames),
    // taking its first frame; 29 more finish it, and pass 66 runs the last Add.
    EXPECT_EQ(left, 35 + 1 + 30);
}

TEST_F(Saves, AScriptSavedInsideACalledCommonEventReturnsToItsCaller)
{
    // The wait keeps the called frame on the stack at the save: variable 2 gets its 1 before the
    // bytes are taken and its 10 from the copy.
    rig.CommonEvent(4, Script().Add(2, 1).Line(11410, {1}).Add(2, 10).End());
    Script caller;
    caller.Line(12010, {0, 1, 0}).Line(1005, {4}, 1).Add(1, 1, 1).Blk(1).Line(22011).Add(1, 100).End();
    QelgSystem->SetSwitch(1, true);
    TQelgScripter original;
    original.Start(0, caller.list);
    original.Update();
    ASSERT_EQ(original.Frames.Count(), 2);
    const std::vector<uint8_t> saved = original.SaveToBytes();

    QelgSystem->SetSwitch(1, false);  // the branch was decided before the save
    TQelgScripter copy;
    copy.LoadFromBytes(saved);
    ASSERT_EQ(copy.Frames.Count(), 2);
    // Frame ids count from 1 at the bottom, so the called frame at index 1 has id 2.
    EXPECT_EQ(copy.Frames.ItemAt(1)->Id, 2);
    rig.RunMain(copy);
    EXPECT_EQ(rig.Var(2), 11);
    EXPECT_EQ(rig.Var(1), 101) << "back in the caller after the call, inside the branch it had entered";
}

TEST_F(Saves, AScriptSavedWhileAMessageShowsGoesOnWhenTheWindowHasGone)
{
    TQelgScripter original;
    original.Start(0, Script().Line(10110, {}, 0, "hello").Set(1, 1).End().list);
    original.Update();
    ASSERT_TRUE(original.MessageWait);
    const std::vector<uint8_t> saved = original.SaveToBytes();
    // The window is shared, so the copy also finds it closed: its restored MessageWait ends in the
    // first pass, which then runs on to the Set.
    rig.window->Close();

    TQelgScripter copy;
    copy.LoadFromBytes(saved);
    EXPECT_TRUE(copy.MessageWait);
    copy.Update();
    EXPECT_EQ(rig.Var(1), 1);
}

TEST_F(Saves, AChoiceSavedAndLoadedTakesItsAnswerAgainAndTheOldTargetIsDropped)
{
    Script s;
    s.Line(10140, {0}).Line(20140, {0}, 0, "yes").Set(1, 1, 1).Blk(1).Line(20140, {1}, 0, "no").Set(1, 2, 1).Blk(1);
    s.Line(20141).End();
    TQelgScripter original;
    original.Start(0, s.list);
    original.Update();
    // The target names the frame that asked. It is kept here because the copy's question will
    // replace it in the window.
    const TQelgBranchTarget old = rig.window->ChoiceResult;
    TQelgScripter copy;
    copy.LoadFromBytes(original.SaveToBytes());
    original.Reset();
    EXPECT_FALSE(old.Write(1)) << "the frame that asked is gone";
    rig.window->Close();
    // Rewinding to the choice line makes the copy ask for itself, so the window's new target
    // belongs to the copy's frame. Answer 1 then picks the case numbered 1, which sets variable 1
    // to 2.
    copy.TopFrame().LineIndex = 0;  // ask again, as after loading
    copy.Update();
    ASSERT_TRUE(rig.window->ChoiceResult.Write(1));
    rig.window->Close();
    rig.RunMain(copy);
    EXPECT_EQ(rig.Var(1), 2);
}

TEST_F(Saves, TheKeyVariableIsOneByteUpTo255AndFourAbove)
{
    // The four bytes are little-endian: 300 is 0x012C, stored 2C 01 00 00. A negative id does not
    // fit the one-byte form and takes four bytes as well.
    struct Case {
        int32_t id;
        std::vector<uint8_t> block;
    } cases[] = {
        {7, {7}},
        {255, {255}},
        {300, {0x2C, 0x01, 0, 0}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        TQelgScripter s;
        s.KeyVariable = c.id;
        s.KeyPending = true;
        const auto bytes = s.SaveToBytes();
        // Without this flag a save lacking chunk 22 would pass, since the comparison inside the
        // loop would not run.
        bool found = false;
        for (const auto& [id, payload] : testsupport::ChunksOf(bytes))
            if (id == 22) {
                found = true;
                EXPECT_EQ(payload, c.block) << c.id;
            }
        EXPECT_TRUE(found) << c.id;
        TQelgScripter back;
        back.LoadFromBytes(bytes);
        EXPECT_EQ(back.KeyVariable, c.id);
        EXPECT_TRUE(back.KeyPending);
    }
    // With no key variable set the chunk is left out altogether.
    TQelgScripter none;
    for (const auto& chunk : testsupport::ChunksOf(none.SaveToBytes())) EXPECT_NE(chunk.first, 22);
}

// A record of chunks (id, payload), closed by 00.
std::vector<uint8_t> Record(const std::vector<std::pair<int, std::vector<uint8_t>>>& chunks)
{
    TWriteStream s;
    for (const auto& [id, payload] : chunks) {
        WriteVarInt(s, id);
        WriteVarInt(s, int32_t(payload.size()));
        s.WriteBytes(payload.data(), payload.size());
    }
    s.WriteByte(0);
    return s.Data();
}

// A frame list of `frames` (id, frame record) pairs, as chunk 1.
std::vector<uint8_t> FrameList(const std::vector<std::pair<int, std::vector<uint8_t>>>& frames)
{
    TWriteStream s;
    WriteVarInt(s, int32_t(frames.size()));
    for (const auto& [id, record] : frames) {
        WriteVarInt(s, id);
        // No length goes before a record; its own closing 00 marks where the next frame's id
        // begins.
        s.WriteBytes(record.data(), record.size());
    }
    return s.Data();
}

std::vector<uint8_t> VarInt(int32_t v)
{
    TWriteStream s;
    WriteVarInt(s, v);
    return s.Data();
}

// The stream form of a small script.
std::vector<uint8_t> ScriptBytes(const Script& script)
{
    TWriteStream s;
    script.list.SaveToStream(s);
    return s.Data();
}

TEST_F(Saves, TwoAndFourByteKeyVariableBlocksLoadAndOtherLengthsFail)
{
    TQelgScripter s;
    s.LoadFromBytes(Record({{1, FrameList({})}, {22, {0x2C, 0x01}}}));
    // 0x2C + 0x01 * 256 = 300.
    EXPECT_EQ(s.KeyVariable, 300);
    s.LoadFromBytes(Record({{1, FrameList({})}, {22, {1, 2, 0, 0}}}));
    EXPECT_EQ(s.KeyVariable, 0x201);
    // Set beforehand, like the 0x201 left in KeyVariable, so that the checks after the failed load
    // can see both being cleared.
    s.KeyPending = true;
    EXPECT_THROW(s.LoadFromBytes(Record({{1, FrameList({})}, {21, {1}}, {22, {1, 2, 3}}})), EReadError);
    EXPECT_FALSE(s.KeyPending) << "a failed load leaves the interpreter reset";
    EXPECT_EQ(s.KeyVariable, 0);
}

TEST_F(Saves, DamagedFramesLoadOrFailCleanly)
{
    const std::vector<uint8_t> script = ScriptBytes(Script().Set(1, 5).End());
    // Chunk 1 states the script's length in bytes and chunk 2 holds the script. The length is a
    // parameter so that a case can make the two disagree; extra chunks follow them.
    auto frame = [&](std::vector<std::pair<int, std::vector<uint8_t>>> extra, int32_t length) {
        std::vector<std::pair<int, std::vector<uint8_t>>> chunks = {{1, VarInt(length)}, {2, script}};
        chunks.insert(chunks.end(), extra.begin(), extra.end());
        return Record(chunks);
    };
    const int32_t size = int32_t(script.size());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    } cases[] = {
        {"a sound frame", Record({{1, FrameList({{1, frame({}, size)}})}}), true},
        {"the script length disagrees with its block", Record({{1, FrameList({{1, frame({}, size + 3)}})}}), false},
        {"a negative script length", Record({{1, FrameList({{1, frame({}, -1)}})}}), false},
        {"branch bytes longer than their count",
         Record({{1, FrameList({{1, frame({{21, VarInt(1)}, {22, {0, 0, 0}}}, size)}})}}), false},
        {"a script cut inside a line", Record({{1, FrameList({{1, Record({{1, VarInt(3)}, {2, {0x8F, 0x4E, 0}}})}})}}),
         false},
        {"ids out of order are renumbered", Record({{1, FrameList({{7, frame({}, size)}, {9, frame({}, size)}})}}),
         true},
    };
    for (const Case& c : cases) {
        // The variable outlives each interpreter, so a 5 from an earlier case would hide a script
        // that did not run.
        QelgSystem->SetVariable(1, 0);
        TQelgScripter s;
        if (!c.loads) {
            EXPECT_THROW(s.LoadFromBytes(c.bytes), EReadError) << c.name;
            EXPECT_FALSE(s.IsRunning()) << c.name;
            continue;
        }
        ASSERT_NO_THROW(s.LoadFromBytes(c.bytes)) << c.name;
        // Ids follow the position in the stack, whatever was stored: 7 and 9 become 1 and 2.
        for (int i = 0; i < s.Frames.Count(); ++i) EXPECT_EQ(s.Frames.ItemAt(i)->Id, i + 1) << c.name;
        rig.RunMain(s, 5);
        EXPECT_FALSE(s.IsRunning()) << c.name;
        EXPECT_EQ(rig.Var(1), 5) << c.name;
    }
}

TEST_F(Saves, AStackOfMoreThan1001FramesIsRefused)
{
    const std::vector<uint8_t> script = ScriptBytes(Script().End());
    const std::vector<uint8_t> one = Record({{1, VarInt(int32_t(script.size()))}, {2, script}});
    // The two counts lie on either side of the limit: 1001 frames load, 1002 throw.
    for (int n : {1001, 1002}) {
        std::vector<std::pair<int, std::vector<uint8_t>>> frames;
        for (int i = 1; i <= n; ++i) frames.push_back({i, one});
        TQelgScripter s;
        if (n == 1001) {
            EXPECT_NO_THROW(s.LoadFromBytes(Record({{1, FrameList(frames)}})));
            EXPECT_EQ(s.Frames.Count(), 1001);
        } else {
            EXPECT_THROW(s.LoadFromBytes(Record({{1, FrameList(frames)}})), EReadError);
            EXPECT_EQ(s.Frames.Count(), 0);
        }
    }
}

TEST_F(Saves, EveryTruncationOrFlippedByteOfASaveLoadsOrFailsAndNeverHangs)
{
    // The message holds the called event on the stack, so the save has two frames and a message
    // wait.
    rig.CommonEvent(1, Script().Line(10110, {}, 0, "x").Line(11410, {3}).End());
    TQelgScripter s;
    Script top;
    top.Line(12010, {0, 1, 0}).Line(1005, {1}, 1).Blk(1).Line(22011).Line(11610, {300, 1, 1, 1, 1}).End();
    QelgSystem->SetSwitch(1, true);
    s.Start(3, top.list);
    s.Update();
    ASSERT_EQ(s.Frames.Count(), 2);
    // Set by hand because the script stands at the message and has not reached its key input line;
    // the save then also carries a four-byte key variable and a wait.
    s.KeyVariable = 300;
    s.WaitCount = 9;
    const std::vector<uint8_t> bytes = s.SaveToBytes();
    rig.window->Close();
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TQelgScripter t;
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
        // Only EReadError is caught, so another exception type from a load fails the test. A
        // shortened save that still loads is accepted.
        try {
            t.LoadFromBytes(part);
        } catch (const EReadError&) {
            EXPECT_FALSE(t.IsRunning());
        }
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        // All bits, the top bit, the lowest bit: a byte 0x05 becomes 0xFA, 0x85 and 0x04.
        for (uint8_t flip : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01)}) {
            std::vector<uint8_t> damaged = bytes;
            damaged[i] ^= flip;
            TQelgScripter t;
            try {
                t.LoadFromBytes(damaged);
            } catch (const EReadError&) {
                EXPECT_FALSE(t.IsRunning());
                continue;
            }
            // Whatever loaded runs without crashing; missing events and
            // common events are reported, not crashed on.
            try {
                for (int frame = 0; frame < 3; ++frame) t.Update();
            } catch (const Exception&) {
            }
            // A message opened by this round's script must not hold up the next round, which uses
            // the same window.
            rig.window->Close();
        }
    }
}

}  // namespace
