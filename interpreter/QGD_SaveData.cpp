/*
 * Creates, resets, saves and loads the global state objects of a game as one unit. A save is a
 * header string followed by entries of id, length and body, with the slot summary first so that it
 * can be read without touching the running game. A full load checks the framing, takes a snapshot
 * of the current state in memory, resets everything and reads the entries; if that fails, the
 * snapshot is read back the same way. HeaderOnly switches the shared reader between summary and
 * full load, so it must be set before LoadFromFile is called.
 */
#include "interpreter/QGD_SaveData.h"

#include <cstdio>
#include <ctime>
#include <iostream>

#include "database/QD_MapTree.h"
#include "database/QD_Resource.h"
#include "interpreter/QGD_Scripter.h"
#include "platform/Files.h"
#include "scenes/QS_Field.h"
#include "state/QGD_CommonEvent.h"
#include "state/QGD_Map.h"
#include "state/QGD_Monster.h"
#include "state/QGD_Party.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Picture.h"
#include "state/QGD_Player.h"
#include "state/QGD_Screen.h"
#include "state/QGD_Ship.h"
#include "state/QGD_System.h"
#include "state/QGD_Teleport.h"
#include "state/StartupFlags.h"

TQelgSaveData* QelgSaveData = nullptr;
// Made by the TQelgSaveData constructor and freed last in its destructor.
TQelgSaveHeader* QelgSaveHeader = nullptr;
// The battle-event interpreter, created and freed with the other state.
TQelgBattleScripter* QelgBattleScripter = nullptr;

namespace {

constexpr const char* kNoStartPosition = "You must set a starting party position.";
// The database reader's message for a header that does not match.
constexpr const char* kBadHeader = "Invalid database file";

// Takes the pointer by reference so that the global itself becomes null, and code that tests it
// sees that the object is gone.
template <class T>
void Free(T*& object)
{
    delete object;
    object = nullptr;
}

// Days from 1 January 1970 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 from a negative year makes the division
    // round down instead of towards zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year: 1 March gives 2 / 5 = 0 and 1 April gives 155 / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1970 the era is 4 and doe is 135080, which add up to 719468, so the result is
    // 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

// ============================================================ the header

void TQelgSaveHeader::Reset()
{
    SaveTime = 0;
    LeaderName.clear();
    LeaderLevel = LeaderHp = 0;
    for (std::string& n : FaceNames) n.clear();
    FaceIndexes.fill(0);
}

void TQelgSaveHeader::DescribeField(int id, TCatalogVarData& d, bool)
{
    // Ids 21 to 28 are four pairs of face name and face index: 25 gives i = 2 and is the third
    // name, 26 gives the same i and is its index.
    if (id >= 21 && id <= 28) {
        const size_t i = static_cast<size_t>((id - 21) / 2);
        if ((id - 21) % 2 == 0) d.SetString(FaceNames[i], true);
        else d.SetInteger(FaceIndexes[i], 0);
        return;
    }
    switch (id) {
    case 1: d.SetDouble(SaveTime, 0); break;
    case 11: d.SetString(LeaderName, true); break;
    case 12: d.SetInteger(LeaderLevel, 0); break;
    case 13: d.SetInteger(LeaderHp, 0); break;
    }
}

void TQelgSaveHeader::FillFromGame()
{
    // Clearing first leaves the places of absent members empty instead of showing faces from an
    // earlier fill.
    Reset();
    // Now is a replaceable clock; when none is set, the time is 0.
    SaveTime = Now ? Now() : 0;
    if (!QelgPartyInfo) return;
    for (int i = 0; i < QelgPartyInfo->MemberCount() && i < 4; ++i) {
        TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(i);
        if (!hero) continue;
        // Only the first member supplies the leader fields. If that place is null they stay blank,
        // even when other members follow.
        if (i == 0) {
            LeaderName = hero->GetName();
            LeaderLevel = hero->GetLevel();
            LeaderHp = hero->Hp;
        }
        FaceNames[static_cast<size_t>(i)] = hero->GetFaceName();
        FaceIndexes[static_cast<size_t>(i)] = hero->GetFaceIndex();
    }
}

// Refilled on every write, so the summary matches the party being saved. A summary read earlier
// from a slot is overwritten, also when LoadFromFile takes its snapshot.
void TQelgSaveHeader::SaveToStream(TWriteStream& s)
{
    FillFromGame();
    TCatalogBaseItem::SaveToStream(s);
}

std::string TQelgSaveHeader::GetFaceName(int index) const
{
    return index >= 0 && index < 4 ? FaceNames[static_cast<size_t>(index)] : std::string();
}

int TQelgSaveHeader::GetFaceIndex(int index) const
{
    return index >= 0 && index < 4 ? FaceIndexes[static_cast<size_t>(index)] : 0;
}

// Days since 30 December 1899 in local time, with the time of day as the fraction: 1 January 1900
// at 06:00 is 2.25. Returns 0 when the local time cannot be had.
double TQelgSaveHeader::LocalDateTimeNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    const int64_t days = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                       static_cast<unsigned>(local.tm_mday)) -
                         DaysFromCivil(1899, 12, 30);
    const int seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return static_cast<double>(days) + seconds / 86400.0;
}

// ============================================================ the save data

TQelgSaveData::TQelgSaveData()
{
    // An object added here also needs a line in the destructor and in ResetAll and, if it is to be
    // saved, an entry with the same id in both stream methods.
    QelgSaveHeader = new TQelgSaveHeader();
    CreateSystemRecord();
    CreateScreenRecord();
    CreatePictureRecord();
    QelgParty = new TQelgParty();
    QelgBoat = new TQelgShip(1);
    QelgShip = new TQelgShip(2);
    QelgAirship = new TQelgShip(3);
    QelgPlayer = new TQelgPlayer();
    QelgPartyInfo = new TQelgPartyInfo();
    QelgTeleport = new TQelgTeleport();
    QelgMap = new TQelgMap();
    QelgPanorama = new TQelgPanorama();
    QelgScripter = new TQelgScripter();
    QelgCommonEvent = new TQelgCommonEvent();
    CreateMonsterTroop();
    QelgBattleScripter = new TQelgBattleScripter();
}

TQelgSaveData::~TQelgSaveData()
{
    // Later objects may refer to earlier ones: freed in reverse order.
    Free(QelgBattleScripter);
    FreeMonsterTroop();
    Free(QelgCommonEvent);
    Free(QelgScripter);
    Free(QelgPanorama);
    Free(QelgMap);
    Free(QelgTeleport);
    Free(QelgPartyInfo);
    Free(QelgPlayer);
    Free(QelgAirship);
    Free(QelgShip);
    Free(QelgBoat);
    Free(QelgParty);
    FreePictureRecord();
    FreeScreenRecord();
    FreeSystemRecord();
    Free(QelgSaveHeader);
}

void TQelgSaveData::ResetAll()
{
    // Follows the order of creation and checks no pointer, so it may run only between the end of
    // the constructor and the start of the destructor.
    QelgSaveHeader->Reset();
    QelgSystem->Reset();
    QelgScreen->Reset();
    QelgPicture->Reset();
    QelgParty->Reset();
    QelgBoat->Reset();
    QelgShip->Reset();
    QelgAirship->Reset();
    QelgPlayer->Reset();
    QelgPartyInfo->Reset();
    QelgTeleport->Reset();
    QelgMap->Reset();
    QelgPanorama->Reset();
    QelgScripter->Reset();
    QelgCommonEvent->Reset();
    QelgMonster->Reset();
    QelgBattleScripter->Reset();
}

void TQelgSaveData::StartNewGame()
{
    // The reset comes before the start position is checked, so the exception below leaves a reset
    // game, not the one that was running.
    ResetAll();
    const TQelMapStartPosition* start = QelMapTree ? &QelMapTree->StartPositions : nullptr;
    // A missing map tree is treated like map 0, which stands for no start position.
    const int map = start ? start->MapIdOf(0) : 0;
    if (map == 0) throw Exception(kNoStartPosition);
    const int x = start->XOf(0), y = start->YOf(0);
    if (FieldScene) {
        FieldScene->QueueTeleport(map, x, y, 0);
        FieldScene->PerformTeleport();
    } else {
        // Without a field scene the party is placed on its own (the map, its
        // events and its music are loaded all the same).
        QelgParty->SetPosition(map, x, y);
    }
}

// ------------------------------------------------------------ writing

namespace {

// The length stands before the body but is known only once the body is written, so the object goes
// into a scratch stream first. The scratch is shared by all entries; without the Clear each entry
// would repeat the ones before it.
template <class T>
void WriteEntry(TWriteStream& s, TWriteStream& body, int id, T& object)
{
    body.Clear();
    object.SaveToStream(body);
    WriteVarInt(s, id);
    WriteVarInt(s, static_cast<int32_t>(body.Size()));
    s.WriteStream(body);
}

}  // namespace

void TQelgSaveData::SaveToStream(TWriteStream& s)
{
    WriteString(s, FileHeader);
    TWriteStream body;
    // This entry has to stay first, because a header-only read goes through the file until it
    // meets id 100. The monster troop and the battle interpreter get no entry, so they are not
    // part of a save.
    WriteEntry(s, body, 100, *QelgSaveHeader);
    WriteEntry(s, body, 101, *QelgSystem);
    WriteEntry(s, body, 102, *QelgScreen);
    WriteEntry(s, body, 103, *QelgPicture);
    WriteEntry(s, body, 104, *QelgParty);
    WriteEntry(s, body, 105, *QelgBoat);
    WriteEntry(s, body, 106, *QelgShip);
    WriteEntry(s, body, 107, *QelgAirship);
    WriteEntry(s, body, 108, *QelgPlayer);
    WriteEntry(s, body, 109, *QelgPartyInfo);
    WriteEntry(s, body, 110, *QelgTeleport);
    WriteEntry(s, body, 111, *QelgMap);
    WriteEntry(s, body, 112, *QelgPanorama);
    WriteEntry(s, body, 113, *QelgScripter);
    WriteEntry(s, body, 114, *QelgCommonEvent);
}

void TQelgSaveData::SaveToFile(const std::string& path)
{
    TWriteStream s;
    SaveToStream(s);
    // Everything is gathered in memory before this, so an object that throws while being written
    // leaves an existing file as it was.
    platform::writeFileAtomic(path, s.Data());
}

// ------------------------------------------------------------ reading

void TQelgSaveData::LoadFromStream(TReadStream& s)
{
    if (ReadString(s) != FileHeader) throw EReadError(kBadHeader);
    while (!s.AtEnd()) {
        const int id = ReadVarInt(s);
        const size_t length = ReadLength(s);
        // Taken before the body is read, since reading moves the position.
        const size_t end = s.Position() + length;
        {
            // The body reads inside its entry only.
            TReadWindow body(s, length);
            if (HeaderOnly) {
                if (id == 100) QelgSaveHeader->LoadFromStream(s);
            } else {
                switch (id) {
                case 100: QelgSaveHeader->LoadFromStream(s); break;
                case 101: QelgSystem->LoadFromStream(s); break;
                case 102: QelgScreen->LoadFromStream(s); break;
                case 103:
                    QelgPicture->LoadFromStream(s);
                    // Done here and not at entry 102, when the pictures of the file are not yet in
                    // place.
                    QelgScreen->ApplyWeatherPalette();
                    break;
                case 104: QelgParty->LoadFromStream(s); break;
                case 105: QelgBoat->LoadFromStream(s); break;
                case 106: QelgShip->LoadFromStream(s); break;
                case 107: QelgAirship->LoadFromStream(s); break;
                case 108: QelgPlayer->LoadFromStream(s); break;
                case 109: QelgPartyInfo->LoadFromStream(s); break;
                case 110: QelgTeleport->LoadFromStream(s); break;
                case 111: QelgMap->LoadFromStream(s); break;
                case 112: QelgPanorama->LoadFromStream(s); break;
                case 113: QelgScripter->LoadFromStream(s); break;
                case 114: QelgCommonEvent->LoadFromStream(s); break;
                default: break;  // an entry this reader does not know
                }
            }
        }
        // Moves past whatever the object left unread, which for an unknown id is the whole body:
        // of a 20-byte entry read up to byte 12, the last 8 are skipped. The block above has ended
        // by now, so the read window is gone before the seek.
        s.SeekForward(end);
        if (HeaderOnly && id == 100) return;
    }
    // Left until all entries are in, so it does not depend on their order in the file.
    if (!HeaderOnly) QelgScreen->RebindAnimation();
}

// Steps over ids and lengths without touching any game object, so a cut-off file is refused before
// the running game is reset. The bodies are not examined; an entry with bad contents shows up only
// in the real load.
bool TQelgSaveData::CheckFraming(const std::vector<uint8_t>& bytes)
{
    try {
        TReadStream s(bytes);
        if (ReadString(s) != FileHeader) return false;
        while (!s.AtEnd()) {
            ReadVarInt(s);
            s.Skip(ReadLength(s));
        }
        return true;
    } catch (const EReadError&) {
        return false;
    }
}

bool TQelgSaveData::LoadFromFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    try {
        bytes = platform::readFile(path);
    } catch (const Exception& e) {
        std::cerr << e.what() << "\n";
        return false;
    }
    if (HeaderOnly) {
        // Only the first entry matters: what follows it is not looked at.
        QelgSaveHeader->Reset();
        try {
            TReadStream s(bytes);
            LoadFromStream(s);
        } catch (const EControlFlow&) {
            // Passed on before the broader handler below can take it for a read failure.
            throw;
        } catch (const std::exception&) {
            // A half-read summary is wiped, so the caller sees blank fields and not a mixture.
            QelgSaveHeader->Reset();
            return false;
        }
        return true;
    }
    if (!CheckFraming(bytes)) {
        std::cerr << "The save file \"" << path << "\" is damaged or incomplete; it was not loaded.\n";
        return false;
    }
    // The game as it is, to go back to when an entry cannot be read.
    TWriteStream before;
    // Has to come before ResetAll, which wipes the very state being kept.
    SaveToStream(before);
    try {
        // Objects that the file has no entry for start from their reset state instead of keeping
        // values of the previous game.
        ResetAll();
        TReadStream s(bytes);
        LoadFromStream(s);
        return true;
    } catch (const EControlFlow&) {
        throw;
    } catch (const std::exception& e) {
        std::cerr << "The save file \"" << path << "\" could not be loaded: " << e.what() << "\n";
    }
    try {
        // The snapshot goes through the same reader as a file. The troop and the battle
        // interpreter are not in it, so they stay reset.
        ResetAll();
        TReadStream s(before.Data());
        LoadFromStream(s);
    } catch (const EControlFlow&) {
        throw;
    } catch (const std::exception&) {
        // A game that never reached a map (the title's) is its new-game state.
        ResetAll();
    }
    // Also reached when the old game was put back: false means that the file was not loaded.
    return false;
}

// ------------------------------------------------------------ slots

std::string TQelgSaveData::SaveFolder()
{
    // Saves lie in the game folder unless ExeIsReadOnly is set; then they go to a folder named
    // GameFolderName under the personal folder.
    if (!ExeIsReadOnly) return AddTrailingBackslash(GameFolder);
    return AddTrailingBackslash(GetPersonalFolder() + GameFolderName);
}

std::string TQelgSaveData::GetSlotFileName(int slot)
{
    char name[32];
    // At least two digits: slot 3 gives Save03.qsd and slot 12 gives Save12.qsd.
    std::snprintf(name, sizeof name, "Save%.2d.qsd", slot);
    return SaveFolder() + name;
}

bool TQelgSaveData::SaveSlot(int slot)
{
    const std::string path = GetSlotFileName(slot);
    try {
        const std::string folder = SaveFolder();
        // The folder is created once and remembered. MadeFolder is set only after success, so a
        // failed attempt is made again at the next save.
        if (folder != MadeFolder) {
            if (!platform::createDirectories(folder))
                throw EFOpenError("Cannot create the save folder \"" + folder + "\".");
            MadeFolder = folder;
        }
        SaveToFile(path);
        return true;
    } catch (const EControlFlow&) {
        throw;
    } catch (const Exception& e) {
        std::cerr << e.what() << "\n";
        return false;
    }
}

bool TQelgSaveData::LoadSlot(int slot)
{
    // ReadSlotHeader leaves HeaderOnly set, and without this line a load after a slot preview
    // would read the summary alone.
    HeaderOnly = false;
    const std::string path = GetSlotFileName(slot);
    if (!platform::fileExists(path)) return false;
    return LoadFromFile(path);
}

bool TQelgSaveData::ReadSlotHeader(int slot)
{
    // Cleared before the file is looked for, so an empty slot gives a blank summary and not that
    // of the slot read before.
    QelgSaveHeader->Reset();
    HeaderOnly = true;
    const std::string path = GetSlotFileName(slot);
    if (!platform::fileExists(path)) return false;
    return LoadFromFile(path);
}
