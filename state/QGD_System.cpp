/*
 * Keeps a running game's system state: switches, variables, message and face settings,
 * permissions, and overrides for the database's graphics, music, sounds and transitions. An
 * override holds a marker when it is not set, and the getters then fall back to the database.
 * Loading resets the fields, reads the chunks, brings counts and values into range, and only then
 * reloads sounds and graphics, which depend on those fields. Music requests pass through
 * PlayMusic, which compares them with CurrentMusic and MusicStopped. The four menu sounds stay
 * pinned in the sound facade, so changing one means unpinning the old file first.
 */
#include "state/QGD_System.h"

#include <algorithm>
#include <cstdio>

#include "database/QD_Database.h"
#include "database/QD_Resource.h"
#include "graphics/PictureLookup.h"
#include "media/NimbraDraw.h"
#include "media/Sonovar.h"
#include "platform/SysUtils.h"
#include "platform/Text.h"

TQelgSystem* QelgSystem = nullptr;

namespace {

// A file name with this text asks for silence: PlayMusic stops the music, while PlaySound and
// PinMenuSound do nothing.
constexpr const char* kOff = "(OFF)";
constexpr int kFaceSize = 48;
constexpr int kMenuSounds = 4;  // cursor, decision, cancel, buzzer
constexpr int kSaveSlots = 15;

void CopyMusic(TQelMusic& to, const TQelMusic& from)
{
    to.FileName = from.FileName;
    to.FadeIn = from.FadeIn;
    to.Volume = from.Volume;
    to.Tempo = from.Tempo;
    to.Balance = from.Balance;
}

void CopySound(TQelSound& to, const TQelSound& from)
{
    to.FileName = from.FileName;
    to.Volume = from.Volume;
    to.Tempo = from.Tempo;
    to.Balance = from.Balance;
}

// An override that is not set: the record's reset values with no name.
template <class T>
void ClearOverride(T& record)
{
    record.Reset();
    // The empty name is what MusicOf and SoundOf read as "not set", so it is cleared after Reset,
    // whatever name Reset gives.
    record.FileName.clear();
}

// Sheet coordinate of a face cell, kept well inside int range for any index
// a game may give (a cell off the picture simply copies nothing).
int FaceCellOrigin(int64_t cell)
{
    // Cell 3 starts at 144. The product is formed in 64 bits and then held within 16777216 either
    // way, so the cast to int cannot overflow.
    return static_cast<int>(std::clamp<int64_t>(cell * kFaceSize, -(int64_t(1) << 24), int64_t(1) << 24));
}

}  // namespace

TQelgSystem::TQelgSystem()
{
    // The sheet needs its size before Reset, which already loads the face into it.
    FaceSheet.SetSize(kFaceSize, kFaceSize);
    FaceSheet.Transparent = true;
    Reset();
}

TQelgSystem::~TQelgSystem()
{
    for (int i = 0; i < kMenuSounds; ++i) UnpinMenuSound(i);
}

TQelSystem& TQelgSystem::Database() { return QelSystem ? *QelSystem : StandInDatabase; }

// ------------------------------------------------------------ the record

void TQelgSystem::ResetFields()
{
    SceneId = 0;
    FrameCount = 0;
    SystemGraphicOverride.clear();
    WallpaperStyleOverride = 0;
    FontOverride = 0;
    SwitchCount = 0;
    Switches.clear();
    Switches.shrink_to_fit();
    VariableCount = 0;
    Variables.clear();
    Variables.shrink_to_fit();
    MessageTransparent = 0;
    MessagePosition = 2;
    MessageAvoidHero = true;
    EventsMoveDuringMessage = false;
    FaceName.clear();
    FaceIndex = 0;
    FaceOnRight = 0;
    FaceMirrored = false;
    MessageFromEvent = false;
    MusicStopped = false;
    CurrentMusic.Reset();
    MusicBeforeBoarding.Reset();
    MusicBeforeBattle.Reset();
    MemorizedMusic.Reset();
    for (TQelMusic& m : MusicOverrides) ClearOverride(m);
    for (TQelSound& s : SoundOverrides) ClearOverride(s);
    TransitionOverrides.fill(NoTransitionOverride);
    TeleportAllowed = true;
    EscapeAllowed = true;
    SaveAllowed = true;
    MenuAllowed = true;
    BattleBackgroundOverride.clear();
    SaveCount = 0;
    LastSaveSlot = 1;
    BattleWaitMode = false;
}

void TQelgSystem::Reset()
{
    // The fields come first, because the three loaders below read the overrides and the face
    // settings from them.
    ResetFields();
    ReloadSystemGraphic();
    PreloadMenuSounds();
    LoadFaceGraphic();
}

void TQelgSystem::LoadFromStream(TReadStream& s)
{
    ResetFields();
    try {
        ReadChunks(s);
    } catch (...) {
        // What was read stays, but never with counts the arrays do not back
        // or values out of their range.
        NormaliseArrays();
        BoundLoadedValues();
        throw;
    }
    // Count and bytes arrive in separate chunks and may disagree, so they are matched before
    // anything uses them.
    NormaliseArrays();
    BoundLoadedValues();
    // The loaded game's own menu sounds, not those of the game before it.
    PreloadMenuSounds();
    ReloadSystemGraphic();
    LoadFaceGraphic();
}

// Makes the byte arrays as long as their counts say, so that the chunks written agree with each
// other.
void TQelgSystem::BeforeSave() { NormaliseArrays(); }

void TQelgSystem::BoundLoadedValues()
{
    // Values that later choose a slot, a place or a kind, kept to what they
    // may choose; a style or font says only "0" or "not 0".
    LastSaveSlot = Clamp(LastSaveSlot, 1, kSaveSlots);
    MessagePosition = Clamp(MessagePosition, 0, 2);
    WallpaperStyleOverride = WallpaperStyleOverride != 0 ? 1 : 0;
    FontOverride = FontOverride != 0 ? 1 : 0;
}

void TQelgSystem::NormaliseArrays()
{
    // The count is passed twice: by value as the wanted size and by reference as the field to set.
    // A count of 10 with 6 bytes read gives 10 bytes, the last four switches off; surplus bytes
    // are cut.
    Resize(SwitchCount, SwitchCount, Switches, 1, "Switch", ReportedSwitchLimit);
    Resize(VariableCount, VariableCount, Variables, 4, "Variable", ReportedVariableLimit);
}

void TQelgSystem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    if (id >= 71 && id <= 74) return d.SetRecord(MusicOverrides[static_cast<size_t>(id - 71)]);
    // The music slots lie in two id ranges, because 75 to 78 hold the current and remembered
    // music. Id 79 is slot msBoat, and 80 the one after it.
    if (id >= 79 && id <= 82) return d.SetRecord(MusicOverrides[static_cast<size_t>(id - 79 + msBoat)]);
    if (id >= 91 && id <= 102) return d.SetRecord(SoundOverrides[static_cast<size_t>(id - 91)]);
    if (id >= 111 && id <= 116) return d.SetBlock(TransitionOverrides[static_cast<size_t>(id - 111)]);
    switch (id) {
    case 1: d.SetBlock(SceneId); break;
    case 11: d.SetInteger(FrameCount, 0); break;
    case 21: d.SetString(SystemGraphicOverride, true); break;
    case 22: d.SetInteger(WallpaperStyleOverride, 0); break;
    case 23: d.SetInteger(FontOverride, 0); break;
    case 31: d.SetInteger(SwitchCount, 0); break;
    // Size in bytes, not entries: 25 variables in chunk 34 take 100.
    case 32: d.SetSizedBlock(Switches, reading ? 0 : static_cast<uint32_t>(Switches.size())); break;
    case 33: d.SetInteger(VariableCount, 0); break;
    case 34: d.SetSizedBlock(Variables, reading ? 0 : static_cast<uint32_t>(Variables.size())); break;
    case 41: d.SetInteger(MessageTransparent, 0); break;
    case 42: d.SetInteger(MessagePosition, 2); break;
    case 43: d.SetBoolean(MessageAvoidHero, true); break;
    case 44: d.SetBoolean(EventsMoveDuringMessage, false); break;
    case 51: d.SetString(FaceName, true); break;
    case 52: d.SetInteger(FaceIndex, 0); break;
    case 53: d.SetInteger(FaceOnRight, 0); break;
    case 54: d.SetBoolean(FaceMirrored, false); break;
    case 55: d.SetBoolean(MessageFromEvent, false); break;
    case 61: d.SetBoolean(MusicStopped, false); break;
    case 75: d.SetRecord(CurrentMusic); break;
    case 76: d.SetRecord(MusicBeforeBoarding); break;
    case 77: d.SetRecord(MusicBeforeBattle); break;
    case 78: d.SetRecord(MemorizedMusic); break;
    case 121: d.SetBoolean(TeleportAllowed, true); break;
    case 122: d.SetBoolean(EscapeAllowed, true); break;
    case 123: d.SetBoolean(SaveAllowed, true); break;
    case 124: d.SetBoolean(MenuAllowed, true); break;
    case 125: d.SetString(BattleBackgroundOverride, true); break;
    case 131: d.SetInteger(SaveCount, 0); break;
    case 132: d.SetInteger(LastSaveSlot, 1); break;
    case 140: d.SetBoolean(BattleWaitMode, false); break;
    }
}

// ------------------------------------------------ switches and variables

bool TQelgSystem::GetSwitch(int id) const
{
    // Reading an id beyond the array gives false and does not enlarge it; only SetSwitch and
    // SetSwitchCount grow it on demand.
    if (id < 1 || id > SwitchCount || static_cast<size_t>(id) > Switches.size()) return false;
    return Switches[static_cast<size_t>(id - 1)] != 0;
}

void TQelgSystem::SetSwitch(int id, bool value)
{
    // WithinLimit must run before the write, since it also enlarges the array. Setting switch 50
    // when 20 exist makes the count 50 and leaves 21 to 49 off.
    if (id < 1 || !WithinLimit(id, SwitchCount, Switches, 1, "Switch", ReportedSwitchLimit)) return;
    Switches[static_cast<size_t>(id - 1)] = value ? 1 : 0;
}

void TQelgSystem::SetSwitchCount(int n) { Resize(n, SwitchCount, Switches, 1, "Switch", ReportedSwitchLimit); }

int32_t TQelgSystem::GetVariable(int id) const
{
    if (id < 1 || id > VariableCount || static_cast<size_t>(id) * 4 > Variables.size()) return 0;
    const uint8_t* p = Variables.data() + static_cast<size_t>(id - 1) * 4;
    // Variables are stored as four bytes, lowest first, so variable 3 occupies bytes 8 to 11. The
    // parts are joined unsigned, which keeps the shift of the top byte clear of the sign bit.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void TQelgSystem::SetVariable(int id, int32_t value)
{
    if (id < 1 || !WithinLimit(id, VariableCount, Variables, 4, "Variable", ReportedVariableLimit)) return;
    uint8_t* p = Variables.data() + static_cast<size_t>(id - 1) * 4;
    const uint32_t v = static_cast<uint32_t>(value);
    // Writes the order GetVariable reads, whatever the machine's own byte order: 258 is stored as
    // 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void TQelgSystem::SetVariableCount(int n)
{
    Resize(n, VariableCount, Variables, 4, "Variable", ReportedVariableLimit);
}

// The switch and the variable array share their rules: `width` bytes per
// entry, at most MaxSwitchId (= MaxVariableId) entries.
static_assert(TQelgSystem::MaxSwitchId == TQelgSystem::MaxVariableId);

void TQelgSystem::Resize(int n, int32_t& count, std::vector<uint8_t>& bytes, int width, const char* what,
                         bool& reported)
{
    // The flag limits this message to one per array, and WithinLimit shares it, so a script that
    // keeps exceeding the limit does not flood the output.
    if (n > MaxSwitchId && !reported) {
        std::fprintf(stderr, "%s count %d is above the highest id %d; %d are kept.\n", what, n, MaxSwitchId,
                     MaxSwitchId);
        reported = true;
    }
    // A negative count becomes 0. Growing fills the new entries with zero and keeps the old ones,
    // while shrinking discards the entries past the end.
    count = std::clamp(n, 0, MaxSwitchId);
    bytes.resize(static_cast<size_t>(count) * static_cast<size_t>(width), 0);
}

bool TQelgSystem::WithinLimit(int id, int32_t& count, std::vector<uint8_t>& bytes, int width, const char* what,
                              bool& reported)
{
    // An id above the limit changes nothing and returns false, so the caller must skip its write.
    if (id > MaxSwitchId) {
        if (!reported)
            std::fprintf(stderr, "%s %d is above the highest id %d; the change is ignored.\n", what, id,
                         MaxSwitchId);
        reported = true;
        return false;
    }
    // The bytes are tested as well as the count, as they may be shorter. Taking the larger of id
    // and count keeps this path from shrinking the array.
    if (id > count || static_cast<size_t>(id) * static_cast<size_t>(width) > bytes.size())
        Resize(std::max(id, count), count, bytes, width, what, reported);
    return true;
}

// ------------------------------------------- system graphic and face

std::string TQelgSystem::GetSystemGraphicName()
{
    return SystemGraphicOverride.empty() ? Database().SystemGraphic : SystemGraphicOverride;
}

std::string TQelgSystem::GetSystem2GraphicName() { return Database().System2Graphic; }

int TQelgSystem::GetWallpaperStyle()
{
    // The override's name decides, not its style, because style 0 is a valid choice and could not
    // mark "not set". GetFontKind follows the same rule.
    return SystemGraphicOverride.empty() ? Database().WallpaperStyle : WallpaperStyleOverride;
}

int TQelgSystem::GetFontKind() { return SystemGraphicOverride.empty() ? Database().FontKind : FontOverride; }

void TQelgSystem::SetSystemGraphic(const std::string& name, int style, int font)
{
    const TQelSystem& db = Database();
    // Name, style and font form one unit: only when all three match the database is the override
    // dropped. If just the font differs, all three are stored.
    if (name == db.SystemGraphic && style == db.WallpaperStyle && font == db.FontKind) {
        SystemGraphicOverride.clear();
        WallpaperStyleOverride = 0;
        FontOverride = 0;
    } else {
        SystemGraphicOverride = name;
        WallpaperStyleOverride = style;
        FontOverride = font;
    }
    ReloadSystemGraphic();
}

// Resolves names, style and font through the getters, so a changed override shows only after this
// has run.
void TQelgSystem::ReloadSystemGraphic()
{
    SystemGraphic.Load(GetSystemGraphicName(), GetSystem2GraphicName(), Database().FrameGraphic);
    SystemGraphic.WallpaperStyle = GetWallpaperStyle();
    SystemGraphic.SetFontKind(GetFontKind());
}

void TQelgSystem::LoadFaceGraphic()
{
    LoadFaceCell(FaceSheet, FaceName, FaceIndex);
    // Mirroring flips the freshly loaded cell, so it must follow each load and happen once.
    if (FaceMirrored) FaceSheet.Mirror();
}

void LoadFaceCell(TNimbraSheet& sheet, const std::string& name, int index)
{
    if (name.empty()) {
        sheet.Clear();
        return;
    }
    const int64_t cell = index;
    // Faces stand four to a row: index 6 is column 2, row 1, and its cell starts at (96, 48).
    LoadPictureFile(sheet, name, "FaceSet", Point(FaceCellOrigin(cell % 4), FaceCellOrigin(cell / 4)));
}

// --------------------------------------------- music and sound requests

std::string TQelgSystem::FindMusicFile(const std::string& name)
{
    return FindResourceFile(name, "Music", MusicExtensions);
}

std::string TQelgSystem::FindSoundFile(const std::string& name)
{
    return FindResourceFile(name, "Sound", SoundExtensions);
}

std::string TQelgSystem::FoundFile(const std::string& name, const std::string& kind, const std::string& path)
{
    // The insertion succeeds only the first time a kind and name are seen, so each missing file is
    // reported once. An empty name is passed over silently.
    if (path.empty() && !name.empty() && ReportedMissing.insert(kind + "/" + name).second)
        std::fprintf(stderr, "%s file not found: %s\n", kind.c_str(), platform::cp932ToUtf8(name).c_str());
    return path;
}

void TQelgSystem::PlayMusic(const TQelMusic& music, bool force)
{
    TQelMusic m;  // the request may be CurrentMusic itself
    CopyMusic(m, music);
    // A request for the tune already playing does not restart it, unless forced; after a stop or
    // fade-out the same name starts again.
    if (force || MusicStopped || m.FileName != CurrentMusic.FileName) {
        if (m.FileName == kOff) {
            SonovarStopMusic();
        } else {
            const std::string path = FoundFile(m.FileName, "Music", FindMusicFile(m.FileName));
            if (path.empty()) {
                SonovarStopMusic();  // what a failed start leaves: silence
            } else {
                SonovarPlayMusic(path);
                SonovarFadeInMusic(m.FadeIn);
            }
        }
    }
    // Applied even when the tune was kept, so the same name with a new volume changes the volume
    // without a restart.
    SonovarSetMusicVolume(m.Volume);
    SonovarSetMusicTempo(m.Tempo);
    SonovarSetMusicBalance(m.Balance);
    // Recorded even if the file was missing, so asking again for that name does not repeat the
    // search unless forced or stopped.
    CopyMusic(CurrentMusic, m);
    MusicStopped = false;
    // Opening the file took time that the frame schedule must not catch up.
    if (NimbraDrawInstance) NimbraDrawInstance->ResetTiming();
}

void TQelgSystem::FadeOutMusic(int ms)
{
    // A second call during a fade leaves the first one running. CurrentMusic keeps its name, and
    // the flag is what lets PlayMusic start it again.
    if (MusicStopped) return;
    SonovarFadeOutMusic(ms);
    MusicStopped = true;
}

void TQelgSystem::StopMusic()
{
    // Without the early return of FadeOutMusic, this also cuts off a fade still in progress.
    SonovarStopMusic();
    MusicStopped = true;
}

void TQelgSystem::PlaySound(const TQelSound& sound)
{
    if (sound.FileName == kOff) return;
    const std::string path = FoundFile(sound.FileName, "Sound", FindSoundFile(sound.FileName));
    if (!path.empty()) SonovarPlaySound(path, sound.Volume, sound.Tempo, sound.Balance);
}

void TQelgSystem::PinMenuSound(int index)
{
    const TQelSound& sound = SoundOf(static_cast<TSoundSlot>(index));
    if (sound.FileName == kOff) return;
    const std::string path = FoundFile(sound.FileName, "Sound", FindSoundFile(sound.FileName));
    // The path is kept only if preloading succeeded, so UnpinMenuSound releases just what was
    // really pinned.
    if (!path.empty() && SonovarPreloadSound(path)) PinnedMenuSounds[static_cast<size_t>(index)] = path;
}

void TQelgSystem::UnpinMenuSound(int index)
{
    // Uses the stored path rather than SoundOf, which may name another file by now. Clearing it
    // makes a repeated call do nothing.
    std::string& path = PinnedMenuSounds[static_cast<size_t>(index)];
    if (path.empty()) return;
    SonovarUnpinSound(path);
    path.clear();
}

void TQelgSystem::PreloadMenuSounds()
{
    // Each call pins afresh; the pins of an earlier call (a former game's
    // menu sounds) are let go first, so they do not pile up in the facade.
    for (int i = 0; i < kMenuSounds; ++i) UnpinMenuSound(i);
    for (int i = 0; i < kMenuSounds; ++i) PinMenuSound(i);
}

// ------------------------------------------------------------ overrides

TQelMusic& TQelgSystem::MusicOf(TMusicSlot slot)
{
    TQelMusic& own = MusicOverrides[static_cast<size_t>(slot)];
    // The result is a reference, not a copy: to the override if it has a name, otherwise to the
    // database's record. Callers should not write through it.
    return own.FileName.empty() ? *Database().MusicAt(slot) : own;
}

void TQelgSystem::SetMusicOf(TMusicSlot slot, const TQelMusic& music)
{
    TQelMusic& own = MusicOverrides[static_cast<size_t>(slot)];
    // Music equal to the database's clears the override. The argument may be the override itself,
    // as MusicOf can return it, and is then left as it is.
    if (music.Equals(*Database().MusicAt(slot)))
        ClearOverride(own);
    else if (&music != &own)
        CopyMusic(own, music);
}

TQelSound& TQelgSystem::SoundOf(TSoundSlot slot)
{
    TQelSound& own = SoundOverrides[static_cast<size_t>(slot)];
    return own.FileName.empty() ? *Database().SoundAt(slot) : own;
}

void TQelgSystem::SetSoundOf(TSoundSlot slot, const TQelSound& sound)
{
    const bool menuSound = slot < kMenuSounds;
    TQelSound given;  // the request may be the override itself
    CopySound(given, sound);
    // The old file is unpinned before the override changes and the new one pinned afterwards,
    // because PinMenuSound looks the sound up through SoundOf.
    if (menuSound) UnpinMenuSound(slot);
    TQelSound& own = SoundOverrides[static_cast<size_t>(slot)];
    if (given.Equals(*Database().SoundAt(slot)))
        ClearOverride(own);
    else
        CopySound(own, given);
    if (menuSound) PinMenuSound(slot);
}

int TQelgSystem::TransitionOf(TTransitionSlot slot)
{
    const uint8_t own = TransitionOverrides[static_cast<size_t>(slot)];
    if (own != NoTransitionOverride) return own;
    const TQelSystem& db = Database();
    switch (slot) {
    case tsTeleportErase: return db.TeleportEraseTransition;
    case tsTeleportShow: return db.TeleportShowTransition;
    case tsBattleStartErase: return db.BattleStartEraseTransition;
    case tsBattleStartShow: return db.BattleStartShowTransition;
    case tsBattleEndErase: return db.BattleEndEraseTransition;
    case tsBattleEndShow: return db.BattleEndShowTransition;
    // Not a real slot but the count of them; it falls through to 0.
    case TransitionSlots: break;
    }
    return 0;
}

// A value equal to the database's is stored as "no override". With 3 in the database, setting 3
// stores the marker and setting 5 stores 5.
void TQelgSystem::SetTransitionOf(TTransitionSlot slot, int value)
{
    uint8_t& own = TransitionOverrides[static_cast<size_t>(slot)];
    own = NoTransitionOverride;  // so that TransitionOf gives the database's
    own = value == TransitionOf(slot) ? NoTransitionOverride : static_cast<uint8_t>(value);
}

// ---------------------------------------------------------- the instance

void CreateSystemRecord()
{
    // A second call keeps the existing record and its state.
    if (!QelgSystem) QelgSystem = new TQelgSystem;
}

void FreeSystemRecord()
{
    TQelgSystem* doomed = QelgSystem;
    // The global is cleared before the delete, so code reached from the destructor finds null
    // instead of a half-destroyed record.
    QelgSystem = nullptr;
    delete doomed;
}
