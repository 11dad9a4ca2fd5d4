#pragma once
// The message, item and skill window tests: the scene rig with glyphs of
// plain blocks (5 pixels wide for a single byte, 11 for a double-byte
// character, none for a blank), three heroes, the party info with hero 1,
// the live map and the party walker, and sounds whose files are missing, so
// that each one played names itself on standard error.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/QD_Item.h"
#include "database/QD_Map.h"
#include "database/QD_Player.h"
#include "scenes/GameWindows.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/StartupFlags.h"
#include "tests/scenes/SceneTestRig.h"

namespace messagetest {

class BlockGlyphs : public TQelGlyphSource {
public:
    const platform::GlyphCell& Glyph(std::string_view piece, int) override
    {
        cell.fill(0);
        if (piece == " ") return cell;
        const int width = piece.size() == 2 ? 11 : 5;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < width; ++x) cell[size_t(y * platform::GlyphCellSize + x)] = 1;
        return cell;
    }
    platform::GlyphCell cell{};
};

// Text ink of the rig: colour c is index 10 + c.
inline bool IsInk(uint8_t index) { return index >= 10 && index < 30; }

// Digits are 3 pixels wide and as tall as their value + 1; other characters
// are 5 x 10 blocks; a blank has no ink. So the text of a sheet can be read
// back.
class DigitGlyphs : public TQelGlyphSource {
public:
    const platform::GlyphCell& Glyph(std::string_view piece, int) override
    {
        cell.fill(0);
        if (piece == " ") return cell;
        const bool digit = piece.size() == 1 && piece[0] >= '0' && piece[0] <= '9';
        const int width = digit ? 3 : 5, height = digit ? piece[0] - '0' + 1 : 10;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) cell[size_t(y * platform::GlyphCellSize + x)] = 1;
        return cell;
    }
    platform::GlyphCell cell{};
};

// n characters of text drawn at pen (x, y): a digit, '#' for any other ink,
// ' ' for none.
inline std::string readText(const TNimbraSheet& sheet, int x, int y, int n)
{
    std::string text;
    for (int k = 0; k < n; ++k) {
        const int cx = x + 6 * k;
        int width = 0;
        while (width < 6 && IsInk(sheet.GetScanLine(y + 2)[cx + width])) ++width;
        if (width == 0) {
            text += ' ';
        } else if (width == 3) {
            int height = 0;
            while (height < 12 && IsInk(sheet.GetScanLine(y + 2 + height)[cx])) ++height;
            text += char('0' + height - 1);
        } else {
            text += '#';
        }
    }
    return text;
}

class WindowWorld : public ::testing::Test {
protected:
    WindowWorld()
    {
        QelgSystem->SystemGraphic.SetGlyphSource(std::make_unique<BlockGlyphs>());
        TQelDatabaseRoot::ResetList(*QelPlayer, 3);
        QelSystem->PartyCount = 1;
        QelSystem->Party = {1, 0};
        heroes = std::make_unique<TQelgPlayer>();
        QelgPlayer = heroes.get();
        partyInfo = std::make_unique<TQelgPartyInfo>();
        QelgPartyInfo = partyInfo.get();
        mapFile = std::make_unique<TQelMap>();
        QelMap = mapFile.get();
        map = std::make_unique<TQelgMap>();
        QelgMap = map.get();
        party = std::make_unique<TQelgParty>();
        QelgParty = party.get();
        QelgSystem->SceneId = 0;
        savedTestPlay = TestPlayMode;
        TestPlayMode = false;
    }
    ~WindowWorld() override
    {
        TestPlayMode = savedTestPlay;
        QelgParty = nullptr;
        party.reset();
        QelgMap = nullptr;
        map.reset();
        QelMap = nullptr;
        mapFile.reset();
        QelgPartyInfo = nullptr;
        partyInfo.reset();
        QelgPlayer = nullptr;
        heroes.reset();
    }

    // The system sounds a call plays, by name: "cursor", "decision",
    // "cancel", "buzzer".
    template <class F>
    std::set<std::string> soundsOf(F&& action)
    {
        ++soundRound;
        const char* names[] = {"cursor", "decision", "cancel", "buzzer"};
        const int slots[] = {TQelgSystem::ssCursor, TQelgSystem::ssDecision, TQelgSystem::ssCancel,
                             TQelgSystem::ssBuzzer};
        for (int i = 0; i < 4; ++i)
            QelgSystem->SoundOverrides[size_t(slots[i])].FileName = std::string(names[i]) + std::to_string(soundRound);
        testing::internal::CaptureStderr();
        action();
        const std::string log = testing::internal::GetCapturedStderr();
        std::set<std::string> played;
        for (const char* n : names)
            if (log.find("Sound file not found: " + std::string(n) + std::to_string(soundRound) + "\n") !=
                std::string::npos)
                played.insert(n);
        return played;
    }

    // The party's feet at this screen y (the map scrolled to put them there).
    void partyAtScreenY(int y)
    {
        party->Y = 10;
        map->ScrollY = (16 * 10 + 16 - y) * 16;
        ASSERT_EQ(party->ScreenY(), y);
    }

    void showFace(bool onRight)
    {
        TNimbraSheet& face = QelgSystem->FaceSheet;
        face.SetSize(48, 48);
        face.Palette = QelgSystem->SystemGraphic.SystemSheet.Palette;
        face.UpdateColorTable();
        face.FillRect(face.GetBoundsRect(), 7);
        QelgSystem->FaceName = "RigFace";
        QelgSystem->MessageFromEvent = true;
        QelgSystem->FaceOnRight = onRight ? 1 : 0;
    }

    scenetest::SceneRig rig;
    std::unique_ptr<TQelgPlayer> heroes;
    std::unique_ptr<TQelgPartyInfo> partyInfo;
    std::unique_ptr<TQelMap> mapFile;
    std::unique_ptr<TQelgMap> map;
    std::unique_ptr<TQelgParty> party;
    bool savedTestPlay = false;
    int soundRound = 0;
};

}  // namespace messagetest
