/*
 * Reads a standard MIDI file into one list of events in tick order and plays it to a MidiOut
 * device. Open parses and installs the song, Play rewinds it, and each call of TimerTick moves the
 * position and sends what has come due. TimerTick runs on the audio thread and the rest mostly on
 * the main thread, so Lock guards the player's state. The song's tempo changes cross between them:
 * TimerTick queues them and ProcessMessages applies them. Helpers such as StopLocked, UpdateTempo
 * and SendShort take no lock and expect the caller to hold it where playback can run.
 */
#include "media/MidiPlay.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <new>
#include <queue>
#include <utility>

#include "platform/AudioDevice.h"
#include "platform/Files.h"
#include "platform/IntMath.h"
#include "platform/Timers.h"

namespace {

// No standard MIDI file of a game comes near this; anything larger is not
// read into memory.
constexpr uint64_t kMaxFileBytes = 64u << 20;
// Delta times and track times saturate here, far beyond any song, so that
// damaged numbers cannot overflow.
constexpr uint64_t kMaxTime = uint64_t(1) << 48;
// How often the main thread looks for tempo changes the song has reached.
constexpr uint32_t kMessageIntervalMs = 10;

// The General MIDI System On message sent before every song.
const std::vector<uint8_t> kGmReset = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

// Reading position in one track chunk of the file.
struct TrackCursor {
    // This points into the file's bytes and owns nothing, so the vector must outlive the cursor.
    const uint8_t* Bytes = nullptr;
    int64_t Remaining = 0;
    uint8_t RunningStatus = 0;
    // The absolute tick of the next unread event. Its delta has already been consumed, which lets
    // Merge compare tracks without reading ahead.
    int64_t Time = 0;

    uint8_t ReadByte()
    {
        if (Remaining <= 0) throw EInvalidMidiFile();
        --Remaining;
        return *Bytes++;
    }

    // Seven bits per byte, the high bit meaning that more follow: 0x81 0x48 gives 1 * 128 + 72 =
    // 200. Capping at every step keeps the value at or below 2^48, so the shift by 7 cannot
    // overflow however long the number runs.
    uint64_t ReadVarLen()
    {
        uint64_t value = 0;
        uint8_t b;
        do {
            b = ReadByte();
            value = std::min<uint64_t>((value << 7) | (b & 0x7F), kMaxTime);
        } while (b & 0x80);
        return value;
    }

    void AddDelta() { Time = int64_t(std::min<uint64_t>(uint64_t(Time) + ReadVarLen(), kMaxTime)); }
};

// Reads whole bytes of the file before the tracks; running past the end is
// an invalid file.
struct FileReader {
    const std::vector<uint8_t>& Bytes;
    size_t Pos = 0;

    const uint8_t* Take(size_t n)
    {
        // Pos never passes the size, so this subtraction cannot wrap, whereas Pos + n could for a
        // huge n.
        if (Bytes.size() - Pos < n) throw EInvalidMidiFile();
        const uint8_t* p = Bytes.data() + Pos;
        Pos += n;
        return p;
    }
    uint32_t ReadBe32()
    {
        const uint8_t* p = Take(4);
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    uint16_t ReadBe16()
    {
        const uint8_t* p = Take(2);
        // The high byte comes first: 0x01 0xE0 gives 480.
        return uint16_t(p[0] << 8 | p[1]);
    }
    bool ReadId(const char* id)
    {
        const uint8_t* p = Take(4);
        return std::equal(p, p + 4, reinterpret_cast<const uint8_t*>(id));
    }
};

// A song as it comes out of the file, built before it replaces the
// player's song.
struct ParsedSong {
    int32_t Division = 0;
    uint32_t TrackCount = 0;
    TMidiEventList Events;
    std::vector<TMidiSysEx> SysExList;
    int64_t EndTick = 0;
    // Without a controller 111 in the song, the loop tick and index stay 0 and the song repeats
    // from its start.
    int64_t LoopTick = 0;
    int32_t LoopIndex = 0;
};

// The channel in the low four bits is ignored: 0x006FB3 is controller 0x6F = 111 on channel index
// 3.
bool IsController(uint32_t msg, int number)
{
    return (msg & 0xF0) == 0xB0 && int((msg >> 8) & 0xFF) == number;
}

// The header and the track chunks; raises EInvalidMidiFile.
std::vector<TrackCursor> ReadHeaders(const std::vector<uint8_t>& bytes, ParsedSong& song)
{
    FileReader file{bytes};
    if (!file.ReadId("MThd")) throw EInvalidMidiFile();
    if (file.ReadBe32() != 6) throw EInvalidMidiFile();
    file.ReadBe16();  // the format: type 0 and type 1 files read alike
    song.TrackCount = file.ReadBe16();
    song.Division = file.ReadBe16();
    std::vector<TrackCursor> tracks;
    for (uint32_t i = 0; i < song.TrackCount; ++i) {
        // Each announced chunk must be a track and follow directly; bytes after the last one are
        // not looked at.
        if (!file.ReadId("MTrk")) throw EInvalidMidiFile();
        uint32_t length = file.ReadBe32();
        TrackCursor track;
        track.Bytes = file.Take(length);  // a length past the end of the file is invalid
        track.Remaining = length;
        // Reads the first event's delta. An empty chunk has none, so it throws here and makes the
        // whole file invalid instead of merely silent.
        track.AddDelta();
        tracks.push_back(track);
    }
    return tracks;
}

// Reads one event and then the delta of the one after it. A channel message ends up in ShortMsg, a
// meta or system-exclusive event in Data; TimerTick tells the two kinds apart by ShortMsg being
// nonzero.
TMidiEvent ReadEvent(TrackCursor& track)
{
    TMidiEvent ev;
    ev.Tick = track.Time;
    uint8_t status = track.ReadByte();
    if (status == 0xFF) {
        uint8_t type = track.ReadByte();
        uint64_t length = track.ReadVarLen();
        // Checked before reserve, so a damaged length cannot ask for more memory than the track
        // has bytes.
        if (length > uint64_t(track.Remaining)) throw EInvalidMidiFile();
        if (type == 0x51 && length != 3) throw EInvalidMidiFile();
        ev.Data.reserve(size_t(length) + 2);
        ev.Data.push_back(0xFF);
        ev.Data.push_back(type);
        for (uint64_t i = 0; i < length; ++i) ev.Data.push_back(track.ReadByte());
        // The length check above guarantees three bytes: 07 A1 20 gives 500000 microseconds per
        // beat. Data holds 0xFF and the type first, hence the indexes 2 to 4.
        if (type == 0x51) ev.Tempo = int32_t(ev.Data[2]) << 16 | int32_t(ev.Data[3]) << 8 | ev.Data[4];
    } else if (status >= 0xF0) {
        uint64_t length = track.ReadVarLen();
        if (length > uint64_t(track.Remaining)) throw EInvalidMidiFile();
        ev.Data.reserve(size_t(length) + 1);
        ev.Data.push_back(status);
        for (uint64_t i = 0; i < length; ++i) ev.Data.push_back(track.ReadByte());
    } else {
        uint8_t data1;
        if (status >= 0x80) {
            track.RunningStatus = status;
            data1 = track.ReadByte();
        } else {
            // A data byte in place of a status repeats the track's last channel status; before the
            // first one there is nothing to repeat.
            if (track.RunningStatus == 0) throw EInvalidMidiFile();
            data1 = status;
            status = track.RunningStatus;
        }
        uint32_t msg = uint32_t(status) | uint32_t(data1) << 8;
        // Statuses 0xC0 to 0xDF carry one data byte, the other channel messages two. With running
        // status 0x90, the bytes 3C 40 become 0x403C90.
        if (status < 0xC0 || status > 0xDF) msg |= uint32_t(track.ReadByte()) << 16;
        ev.ShortMsg = msg;
    }
    // The last event of a track has no delta after it, so this must not read when the chunk is
    // used up.
    if (track.Remaining > 0) track.AddDelta();
    return ev;
}

// Merges the tracks in time order (ties in track order). Damage inside the
// tracks leaves both lists empty: the song then plays nothing.
void Merge(ParsedSong& song, std::vector<TrackCursor>& tracks)
{
    try {
        using Entry = std::pair<int64_t, size_t>;  // time, track number
        // std::greater puts the smallest pair on top: the earliest time, then the lowest track
        // number. Each track has at most one entry, for its next event.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> next;
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].Remaining > 0) next.push({tracks[i].Time, i});
        // The merged list is in tick order, so the events at or after the
        // newest tick are those of that tick: the earliest of them is the
        // first event added at it.
        int firstAtLastTick = 0;
        while (!next.empty()) {
            size_t i = next.top().second;
            next.pop();
            // Add would silently drop the event; throwing here makes an oversized song silent
            // instead of cutting it short.
            if (song.Events.Count() >= TMidiEventList::MaxCount) throw EInvalidMidiFile();
            TMidiEvent ev = ReadEvent(tracks[i]);
            if (tracks[i].Remaining > 0) next.push({tracks[i].Time, i});
            const int count = song.Events.Count();
            const bool sameTick = count > 0 && song.Events.Get(count - 1)->Tick == ev.Tick;
            if (IsController(ev.ShortMsg, 111)) {
                song.LoopTick = ev.Tick;
                // With events at ticks 0 and 480 and controller 111 third, also at 480, the loop
                // index is 1 and not 2, so the loop replays everything on that tick. If the
                // controller occurs again, the last one wins.
                song.LoopIndex = sameTick ? firstAtLastTick : count;
            }
            if (!sameTick) firstAtLastTick = count;
            if (!ev.Data.empty() && ev.Data[0] == 0xF0) {
                // OpenData has put the reset message at index 0, so the song's own messages are
                // numbered from 1.
                ev.SysExIndex = static_cast<int32_t>(song.SysExList.size());
                song.SysExList.push_back(TMidiSysEx{ev.Data});
            }
            song.Events.Add(std::move(ev));
        }
        // A song without events takes the same path as a damaged one.
        if (song.Events.Count() == 0) throw EInvalidMidiFile();
        song.EndTick = song.Events.Get(song.Events.Count() - 1)->Tick;
    } catch (const Exception&) {
        song.Events.Clear();
        song.SysExList.clear();
    } catch (const std::bad_alloc&) {
        song.Events.Clear();
        song.SysExList.clear();
    }
}

// Says once per run that MIDI music is off, and why. Without an audio
// device there is nothing to add: the device has said that the game runs
// without sound.
void ReportMidiUnavailable(const std::string& why)
{
    if (!platform::AudioDevice::instance().isOpen()) return;
    // A later failure prints nothing, even if its reason differs.
    static std::once_flag once;
    std::call_once(once, [&] { std::fprintf(stderr, "MIDI music is off: %s.\n", why.c_str()); });
}

}  // namespace

void TMidiEventList::Add(TMidiEvent event)
{
    if (Count() >= MaxCount) return;
    Items.push_back(std::move(event));
}

// Answers null outside the list; TimerTick relies on this when it looks up the loop start.
const TMidiEvent* TMidiEventList::Get(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return &Items[size_t(index)];
}

void TMidiSysEx::Send(platform::MidiOut& device) const
{
    if (!Data.empty()) device.sysEx(Data.data(), Data.size());
}

TMidiPlayer::TMidiPlayer()
{
    auto synth = std::make_unique<platform::MidiSynth>();
    Synth = synth.get();
    // Device owns the synthesizer; Synth is a plain pointer to the same object, kept for the calls
    // MidiOut does not cover.
    Device = std::move(synth);
    Synth->setTickHandler([this] { TimerTick(); });
    if (!Synth->openOnDevice()) {
        std::string why = Synth->errorText();
        ReportMidiUnavailable(why);
        throw EMidiError(why);
    }
    // Started last: when the constructor throws above, the destructor does not run, and a timer
    // started earlier would go on calling a player that no longer exists.
    MessageTimer = platform::startTimer(kMessageIntervalMs, [this] { ProcessMessages(); });
}

// Plays to the given device. No tick handler is set here, so the song advances only as TimerTick
// is called from elsewhere.
TMidiPlayer::TMidiPlayer(std::unique_ptr<platform::MidiOut> device) : Device(std::move(device))
{
    if (!Device) throw EMidiError("No MIDI output was given");
    MessageTimer = platform::startTimer(kMessageIntervalMs, [this] { ProcessMessages(); });
}

TMidiPlayer::~TMidiPlayer()
{
    {
        // The lock ends with this block, before the synthesizer closes, because a tick on the
        // audio thread may be waiting for it.
        std::lock_guard<std::mutex> guard(Lock);
        StopLocked();
        Device->reset();
    }
    platform::stopTimer(MessageTimer);
    // Out of the audio device's mix before the player it ticks goes away.
    if (Synth) Synth->close();
}

void TMidiPlayer::SendShort(int status, int data1, int data2)
{
    // The status goes in the lowest byte: 0xB3, 7, 100 becomes 0x6407B3.
    Device->shortMsg(uint32_t(status & 0xFF) | uint32_t(data1 & 0xFF) << 8 | uint32_t(data2 & 0xFF) << 16);
}

void TMidiPlayer::SendSysEx(int index)
{
    if (index >= 0 && size_t(index) < SysExList.size()) SysExList[size_t(index)].Send(*Device);
}

// Stops playback before the events go, so the notes still sounding are switched off. Open and
// OpenData both begin with this, and a file that fails to open therefore leaves no song behind.
void TMidiPlayer::ClearSong()
{
    std::lock_guard<std::mutex> guard(Lock);
    StopLocked();
    Events.Clear();
    SysExList.clear();
    EndTick = 0;
    LoopIndex = 0;
    LoopTick = 0;
    FFileName.clear();
    TempoQueueCount = 0;
}

void TMidiPlayer::Open(const std::string& fileName)
{
    ClearSong();
    // The size is checked before the file is read into memory.
    if (platform::fileStamp(fileName).size > kMaxFileBytes) throw EInvalidMidiFile();
    OpenData(platform::readFile(fileName), fileName);
}

void TMidiPlayer::OpenData(const std::vector<uint8_t>& bytes, const std::string& fileName)
{
    ClearSong();
    // Parsing happens outside the lock: the audio thread keeps running.
    ParsedSong song;
    std::vector<TrackCursor> tracks = ReadHeaders(bytes, song);
    // This must come before Merge, since the start-up sends index 0 as the reset.
    song.SysExList.push_back(TMidiSysEx{kGmReset});
    {
        std::lock_guard<std::mutex> guard(Lock);
        Division = song.Division;
        TrackCount = song.TrackCount;
        // One timer period in units of ticks times microseconds per beat; dividing by the tempo in
        // TimerTick gives ticks.
        TickUnits = Division * TimerPeriodUs;
        for (int ch = 0; ch < 16; ++ch) SendShort(0xB0 | ch, 121, 0);
    }
    Merge(song, tracks);
    // The finished song is moved in under one lock, so a tick sees either no song or a complete
    // one.
    std::lock_guard<std::mutex> guard(Lock);
    Events = std::move(song.Events);
    SysExList = std::move(song.SysExList);
    EndTick = song.EndTick;
    LoopTick = song.LoopTick;
    LoopIndex = song.LoopIndex;
    FFileName = fileName;
}

// Starts the opened song from the beginning, or does nothing when it has no events. Volume,
// balance, tempo percentage and fades return to their defaults, so settings for a song must follow
// this call.
void TMidiPlayer::Play()
{
    std::lock_guard<std::mutex> guard(Lock);
    // StopLocked and not Stop: std::mutex may not be locked twice by the same thread.
    StopLocked();
    if (Events.Count() == 0) return;
    EventIndex = 0;
    FCurrentTick = 0;
    TickRemainder = 0;
    Balance = 50;
    Volume = 100;
    TempoPercent = 100;
    FadingIn = FadingOut = false;
    FadeDuration = 0;
    FadeLevel = 100;
    // Clearing these makes TimerTick go through the whole start-up again.
    ResetSent = ResetDone = ControllersSent = VolumesSent = PansSent = false;
    // Tempo changes posted by the song that played before do not apply.
    TempoQueueCount = 0;

    // 500000 microseconds per beat, 120 beats a minute, holds if the song sets no tempo. Otherwise
    // its first tempo event applies from the start, wherever it stands.
    Tempo = 500000;
    for (int i = 0; i < Events.Count(); ++i) {
        const TMidiEvent* ev = Events.Get(i);
        if (ev->Data.size() >= 2 && ev->Data[0] == 0xFF && ev->Data[1] == 0x51) {
            Tempo = ev->Tempo;
            break;
        }
    }
    UpdateTempo();

    // Playback starts half a beat before the first sound.
    for (int i = 0; i < Events.Count(); ++i) {
        const TMidiEvent* ev = Events.Get(i);
        bool noteOn = (ev->ShortMsg & 0xF0) == 0x90;
        bool sysEx = !ev->Data.empty() && ev->Data[0] == 0xF0;
        if (noteOn || IsController(ev->ShortMsg, 111) || sysEx) {
            // With 480 ticks per beat, a first note at tick 960 starts the song at 720, and one at
            // tick 100 starts it at 0. EventIndex stays 0, so earlier events are still sent,
            // together on the first pass.
            FCurrentTick = std::max<int64_t>(0, ev->Tick - Division / 2);
            break;
        }
    }

    ChannelVolume.fill(100);
    ChannelPan.fill(64);
    FPlaying = true;
    FLooped = false;
    StartTime = Now;
}

void TMidiPlayer::Stop()
{
    std::lock_guard<std::mutex> guard(Lock);
    StopLocked();
}

// The caller holds Lock. The song and its position are kept, and a player that is not playing
// sends nothing.
void TMidiPlayer::StopLocked()
{
    if (!FPlaying) return;
    FPlaying = false;
    FLooped = false;
    for (int ch = 0; ch < 16; ++ch) {
        // Controller 64 releases the sustain pedal before 123 switches the notes off; a held pedal
        // could keep them sounding.
        SendShort(0xB0 | ch, 64, 0);
        SendShort(0xB0 | ch, 123, 0);
    }
}

// Scales the song's tempo by the percentage, then splits it into a quotient below 65536 and a
// divisor. At 130 percent, 500000 becomes 384615, which divides exactly as 54945 * 7.
void TMidiPlayer::UpdateTempo()
{
    // A tempo of 0 would stop time and divide by zero below.
    ScaledTempo = std::max<int32_t>(1, int32_t(int64_t(Tempo) * 100 / std::max<int16_t>(1, TempoPercent)));
    int bestDiv = 0;
    int32_t bestRem = 0;
    for (int d = 1; d <= 128; ++d) {
        if (ScaledTempo / d >= 65536) continue;
        int32_t rem = ScaledTempo % d;
        // The strict comparison keeps the smallest divisor among equal remainders: 500000 gives
        // 62500 * 8, not a larger divisor that also fits.
        if (bestDiv == 0 || rem < bestRem) {
            bestDiv = d;
            bestRem = rem;
        }
    }
    if (bestDiv != 0) {
        TempoQuot = uint32_t(ScaledTempo / bestDiv);
        TempoDiv = int16_t(bestDiv);
    } else {
        // Reached from 8388608 upwards, where even a divisor of 128 leaves a quotient of 65536 or
        // more.
        TempoQuot = uint32_t(ScaledTempo / 1024);
        TempoDiv = 1024;
    }
    // Playback uses the product, without the remainder: 8388607 becomes 65535 * 128 = 8388480.
    ScaledTempo = std::max<int32_t>(1, int32_t(TempoQuot) * TempoDiv);
}

// Moves a running fade forward, then sends each channel its volume. ChannelVolume keeps the song's
// own value, so repeated scaling does not add up: 100 at Volume 50 and FadeLevel 50 sends 25.
void TMidiPlayer::UpdateVolumes()
{
    if ((FadingIn || FadingOut) && FadeDuration > 0) {
        uint64_t elapsed = Now - FadeStartTime;
        // Capping the elapsed time at the duration keeps the cast to int in range and the amount
        // at 100 or less.
        int amount = MulDiv(int(std::min<uint64_t>(elapsed, uint64_t(FadeDuration))), 100, FadeDuration);
        if (FadingIn) {
            int32_t level = FadeStartLevel + amount;
            if (level >= 100) {
                level = 100;
                FadingIn = false;
            }
            FadeLevel = int16_t(Clamp(level, 0, 100));
        } else {
            // The fade runs down from the level it began at, at the speed of a full fade: from 40
            // with a duration of 1000 it is silent after 400.
            int32_t level = FadeStartLevel - amount;
            if (level <= 0) {
                level = 0;
                FadingOut = false;
            }
            FadeLevel = int16_t(Clamp(level, 0, 100));
        }
    }
    for (int ch = 0; ch < 16; ++ch) {
        int value = MulDiv(MulDiv(ChannelVolume[size_t(ch)], Volume, 100), FadeLevel, 100);
        SendShort(0xB0 | ch, 7, Clamp(value, 0, 127));
    }
    LastVolumeUpdate = Now;
}

// Balance 50 adds nothing, 0 subtracts 100 and 100 adds 100. A centred channel at 64 goes to 114
// with balance 75 and stops at 127 with balance 100.
void TMidiPlayer::UpdatePans()
{
    for (int ch = 0; ch < 16; ++ch)
        SendShort(0xB0 | ch, 10, Clamp(ChannelPan[size_t(ch)] + Balance * 2 - 100, 0, 127));
}

void TMidiPlayer::FadeIn(int ms)
{
    std::lock_guard<std::mutex> guard(Lock);
    FadingIn = true;
    FadingOut = false;
    FadeDuration = std::max(0, ms);
    // A fade-in begins from silence even if another fade is under way.
    FadeLevel = FadeStartLevel = 0;
    FadeStartTime = Now;
    if (FadeDuration == 0) {
        FadingIn = false;
        FadeLevel = 100;
    }
    // Before the start-up has sent the volumes, only the fields change; its own UpdateVolumes call
    // then picks them up.
    if (VolumesSent) UpdateVolumes();
}

void TMidiPlayer::FadeOut(int ms)
{
    std::lock_guard<std::mutex> guard(Lock);
    FadingOut = true;
    FadingIn = false;
    FadeDuration = std::max(0, ms);
    // Starting from the present level avoids a jump when a fade-in is interrupted.
    FadeStartLevel = FadeLevel;
    FadeStartTime = Now;
    if (FadeDuration == 0) {
        FadingOut = false;
        FadeLevel = 0;
    }
    if (VolumesSent) UpdateVolumes();
}

void TMidiPlayer::SetVolume(int percent)
{
    std::lock_guard<std::mutex> guard(Lock);
    Volume = int16_t(Clamp(percent, 0, 100));
    if (VolumesSent) UpdateVolumes();
}

void TMidiPlayer::SetBalance(int balance)
{
    std::lock_guard<std::mutex> guard(Lock);
    Balance = uint16_t(Clamp(balance, 0, 100));
    if (PansSent) UpdatePans();
}

void TMidiPlayer::SetTempo(int percent)
{
    std::lock_guard<std::mutex> guard(Lock);
    // Tempo changes the song has already reached apply first, so the new
    // percentage scales the song's latest tempo.
    ApplyPostedTempos();
    TempoPercent = int16_t(Clamp(percent, 1, 10000));
    UpdateTempo();
}

bool TMidiPlayer::Playing() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return FPlaying;
}

bool TMidiPlayer::Looped() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return FLooped;
}

int64_t TMidiPlayer::CurrentTick() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return FCurrentTick;
}

std::string TMidiPlayer::FileName() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return FFileName;
}

// Adds to a ring: TempoQueueHead is the oldest entry, and the free place lies TempoQueueCount
// further on. When the ring is full, the new value lands in the place the oldest one has just
// left.
void TMidiPlayer::PostTempo(int32_t tempo)
{
    if (TempoQueueCount == TempoQueueSize) {
        // Full: the oldest change is superseded by the ones after it anyway.
        TempoQueueHead = (TempoQueueHead + 1) % TempoQueueSize;
        --TempoQueueCount;
    }
    TempoQueue[size_t((TempoQueueHead + TempoQueueCount) % TempoQueueSize)] = tempo;
    ++TempoQueueCount;
}

// Applies the changes oldest first, so the newest one remains. The caller holds Lock.
void TMidiPlayer::ApplyPostedTempos()
{
    while (TempoQueueCount > 0) {
        Tempo = TempoQueue[size_t(TempoQueueHead)];
        TempoQueueHead = (TempoQueueHead + 1) % TempoQueueSize;
        --TempoQueueCount;
        UpdateTempo();
    }
}

// The main thread's timer calls this, so a tempo change takes effect shortly after its event;
// until then the ticks advance at the old tempo.
void TMidiPlayer::ProcessMessages()
{
    std::lock_guard<std::mutex> guard(Lock);
    ApplyPostedTempos();
}

// Does one step of playback. Start-up steps and fades are timed by Now, which counts these calls
// and goes on while nothing plays.
void TMidiPlayer::TimerTick()
{
    std::lock_guard<std::mutex> guard(Lock);
    ++Now;
    if (!FPlaying) return;

    // Start-up: the reset at 50 ms, then the pitch-bend range, the volumes
    // and the pans, each in a call of its own; the song from 140 ms.
    if (!ResetSent) {
        if (Now < StartTime + 50) return;
        SendSysEx(0);
        ResetSent = true;
        ResetDone = true;
        // The remaining steps count from the reset. A song started at 1000 has its reset at 1050,
        // the pitch-bend range at 1100, volumes at 1120, pans at 1130, and first moves at 1141.
        StartTime = Now - 50;
        return;
    }
    if (!ResetDone) return;
    if (!ControllersSent && Now >= StartTime + 100) {
        ControllersSent = true;
        for (int ch = 0; ch < 16; ++ch) {
            // Controllers 101 and 100 select the pitch-bend range, then 6 and 38 set it to two
            // semitones and no cents.
            SendShort(0xB0 | ch, 101, 0);
            SendShort(0xB0 | ch, 100, 0);
            SendShort(0xB0 | ch, 6, 2);
            SendShort(0xB0 | ch, 38, 0);
        }
        return;
    }
    if (!VolumesSent && Now >= StartTime + 120) {
        VolumesSent = true;
        UpdateVolumes();
        return;
    }
    if (!PansSent && Now >= StartTime + 130) {
        PansSent = true;
        UpdatePans();
        return;
    }
    if (Now <= StartTime + 140) return;

    // The remainder carries over, so rounding does not make the song drift. At 480 ticks per beat,
    // a 1000 microsecond period and tempo 500000, the first call gives 0 ticks and leaves 480000;
    // the second has 960000, giving 1 tick and leaving 460000.
    int64_t units = int64_t(TickUnits) + TickRemainder;
    int64_t ticks = units / ScaledTempo;
    TickRemainder = units - ticks * ScaledTempo;
    FCurrentTick += ticks;

    // A fade refreshes the volumes once per 100 calls, as each refresh sends 16 messages.
    if ((FadingIn || FadingOut) && Now >= LastVolumeUpdate + 100) UpdateVolumes();

    for (;;) {
        if (EventIndex >= Events.Count()) {
            // The loop start at or past the last tick would replay the
            // same tick forever: the song has ended.
            const TMidiEvent* loopStart = Events.Get(LoopIndex);
            // After this the song counts as looped but stays in the playing state until it is
            // stopped.
            if (!loopStart || loopStart->Tick >= EndTick) break;
            EventIndex = LoopIndex;
            FLooped = true;
            // The position goes back with the index; otherwise every event of the loop would
            // already be due and be sent at once.
            FCurrentTick = loopStart->Tick;
            TickRemainder = 0;
        }
        const TMidiEvent& ev = *Events.Get(EventIndex);
        if (FCurrentTick < ev.Tick) return;
        ++EventIndex;
        if (ev.ShortMsg != 0) {
            uint32_t msg = ev.ShortMsg;
            int ch = int(msg & 0x0F);
            int value = int((msg >> 16) & 0xFF);
            if (IsController(msg, 7)) {
                // The song's own value is remembered before scaling, so a later change of volume
                // or fade starts from it.
                ChannelVolume[size_t(ch)] = int16_t(value);
                SendShort(0xB0 | ch, 7, Clamp(value * Volume / 100 * FadeLevel / 100, 0, 127));
            } else if (IsController(msg, 10)) {
                ChannelPan[size_t(ch)] = int16_t(value);
                SendShort(0xB0 | ch, 10, Clamp(value + Balance * 2 - 100, 0, 127));
            } else {
                Device->shortMsg(msg);
            }
        } else if (ev.Data.size() >= 2 && ev.Data[0] == 0xFF) {
            // Queued and not applied here; ProcessMessages or SetTempo takes it up.
            if (ev.Data[1] == 0x51) PostTempo(ev.Tempo);
        } else if (!ev.Data.empty() && ev.Data[0] == 0xF0) {
            SendSysEx(ev.SysExIndex);
            return;  // one system-exclusive message per call
        }
    }
    FLooped = true;
}

// Copies the whole state under one lock, so the fields belong to the same moment.
TMidiPlayer::Status TMidiPlayer::GetStatus() const
{
    std::lock_guard<std::mutex> guard(Lock);
    Status s;
    s.Division = Division;
    s.TrackCount = TrackCount;
    s.EventCount = Events.Count();
    s.SysExCount = int(SysExList.size());
    s.EndTick = EndTick;
    s.LoopTick = LoopTick;
    s.LoopIndex = LoopIndex;
    s.TickUnits = TickUnits;
    s.Tempo = Tempo;
    s.ScaledTempo = ScaledTempo;
    s.TempoQuot = TempoQuot;
    s.TempoDiv = TempoDiv;
    s.EventIndex = EventIndex;
    s.CurrentTick = FCurrentTick;
    s.TickRemainder = TickRemainder;
    s.Volume = Volume;
    s.Balance = Balance;
    s.TempoPercent = TempoPercent;
    s.FadeLevel = FadeLevel;
    s.FadingIn = FadingIn;
    s.FadingOut = FadingOut;
    s.Playing = FPlaying;
    s.Looped = FLooped;
    s.ResetSent = ResetSent;
    s.ResetDone = ResetDone;
    s.ControllersSent = ControllersSent;
    s.VolumesSent = VolumesSent;
    s.PansSent = PansSent;
    s.StartTime = StartTime;
    s.Now = Now;
    s.ChannelVolume = ChannelVolume;
    s.ChannelPan = ChannelPan;
    return s;
}

TMidiEvent TMidiPlayer::GetEvent(int index) const
{
    std::lock_guard<std::mutex> guard(Lock);
    const TMidiEvent* ev = Events.Get(index);
    // A copy is returned because the list may change once the lock is released; an index outside
    // the list gives a default event.
    return ev ? *ev : TMidiEvent{};
}
