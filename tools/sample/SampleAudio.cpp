// The sample game's music and sounds: short tunes composed from chord
// progressions into standard MIDI files (each loops from a controller-111
// mark), and sound effects synthesised into 16-bit mono WAVE files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SysUtils.h"
#include "tools/kit/MidiFile.h"
#include "tools/sample/ArtCanvas.h"
#include "tools/sample/SampleGame.h"

namespace tools {

namespace {

// ------------------------------------------------------------ music
constexpr int kDivision = 480;
// One bar of four quarter notes, 1920 ticks.
constexpr int kBar = kDivision * 4;

// The settings of one tune. tuneFor fills it by position from a brace list, so reordering or
// inserting a field means editing every row there.
struct Tune {
    int bpm;
    int root;                     // MIDI key of the tonic (octave of the bass)
    bool minor;
    std::vector<int> chords;      // scale degree 0..6 of each bar's chord
    // These bars are added in front of the chords, not taken from them; zero puts the loop mark at
    // tick 0.
    int introBars;                // bars before the loop point
    int melodyProgram, padProgram, bassProgram;
    bool drums;
    int seed;
    int melodyDensity;            // 1 calm .. 3 busy
};

// Turns a scale degree into semitones above the tonic. Degrees may run past 6 or below 0 and carry
// into other octaves: degree 9 in minor is one octave plus degree 2, so 12 + 3 = 15.
int scaleStep(bool minor, int degree)
{
    static const int major[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int natural[7] = {0, 2, 3, 5, 7, 8, 10};
    // Integer division truncates towards zero, so negative degrees need their own branch to round
    // down. Degree -1 gives octave -1 and d = 6, which keeps the table index within 0..6.
    int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    int d = degree - octave * 7;
    return octave * 12 + (minor ? natural[d] : major[d]);
}

// Looks a tune up by name; an unknown name throws rather than falling back to a default.
Tune tuneFor(std::string_view name)
{
    // Programs: 0 piano, 4 e-piano, 11 vibraphone, 19 organ, 24 guitar,
    // 32 bass, 33 finger bass, 40 violin, 48 strings, 56 trumpet, 61 brass,
    // 68 oboe, 71 clarinet, 73 flute, 79 ocarina, 88 pad, 46 harp.
    if (name == kMusicTitle) return {84, 48, false, {0, 5, 3, 4, 0, 5, 1, 4}, 1, 73, 48, 33, false, 1, 2};
    if (name == kMusicTown) return {104, 53, false, {0, 3, 4, 0, 5, 1, 4, 0}, 0, 68, 46, 32, true, 2, 2};
    if (name == kMusicField) return {120, 50, false, {0, 4, 5, 3, 0, 4, 3, 4}, 0, 56, 48, 33, true, 3, 3};
    if (name == kMusicBattle) return {152, 45, true, {0, 0, 5, 4, 0, 0, 3, 4}, 1, 61, 48, 32, true, 4, 3};
    if (name == kMusicVictory) return {132, 48, false, {0, 3, 4, 0, 3, 4, 0, 4}, 2, 56, 61, 32, true, 5, 3};
    if (name == kMusicInn) return {72, 55, false, {0, 3, 4, 0}, 0, 11, 88, 32, false, 6, 1};
    if (name == kMusicGameOver) return {60, 45, true, {0, 5, 3, 4}, 1, 48, 88, 32, false, 7, 1};
    if (name == kMusicCave) return {80, 40, true, {0, 6, 5, 4, 0, 6, 3, 4}, 0, 79, 88, 33, false, 8, 1};
    if (name == kMusicVoyage) return {112, 52, false, {0, 4, 5, 3, 1, 4, 0, 4}, 0, 71, 48, 33, true, 9, 2};
    throw Exception("The sample game has no tune named " + std::string(name) + ".");
}

// Writes the tune bar by bar: pad chord, bass, melody and optional drums all take their harmony or
// timing from the same bar start. Pad and melody sit an octave above the root, the bass around it.
std::vector<uint8_t> compose(const Tune& t)
{
    MidiFile file;
    file.format = 1;
    file.division = kDivision;
    MidiTrack& conductor = file.addTrack();
    conductor.trackName(0, "Conductor");
    // MIDI tempo is microseconds per quarter note: 120 bpm gives 500000. Fractions are dropped.
    conductor.tempo(0, static_cast<uint32_t>(60000000 / t.bpm));
    MidiTrack& melody = file.addTrack();
    MidiTrack& pad = file.addTrack();
    MidiTrack& bass = file.addTrack();
    // Controllers 7, 10 and 91 are volume, pan and reverb send. The melody is centred at 64, with
    // the pad slightly left and the bass slightly right.
    melody.program(0, 0, t.melodyProgram).controller(0, 0, 7, 100).controller(0, 0, 10, 64).controller(0, 0, 91, 40);
    pad.program(0, 1, t.padProgram).controller(0, 1, 7, 70).controller(0, 1, 10, 48).controller(0, 1, 91, 60);
    bass.program(0, 2, t.bassProgram).controller(0, 2, 7, 95).controller(0, 2, 10, 72);
    const int bars = t.introBars + static_cast<int>(t.chords.size());
    const uint32_t loopTick = static_cast<uint32_t>(t.introBars * kBar);
    melody.controller(loopTick, 0, 111, 0);

    // Carried from bar to bar, so the melody continues from its last note instead of restarting at
    // each chord.
    int previous = 7 + 2;  // melody scale position, around the upper octave
    for (int bar = 0; bar < bars; ++bar) {
        const bool intro = bar < t.introBars;
        // The last intro bar takes degree 4, the dominant, which leads into the first chord;
        // earlier intro bars stay on the tonic. With two intro bars the degrees run 0, 4, then
        // chords[0].
        const int degree = intro ? (bar == t.introBars - 1 ? 4 : 0) : t.chords[static_cast<size_t>(bar - t.introBars)];
        const uint32_t start = static_cast<uint32_t>(bar * kBar);
        // The chord: root, third, fifth of the degree.
        const int chord[3] = {degree, degree + 2, degree + 4};
        // Each note stops 20 ticks before the bar line, so a key shared with the next chord is
        // released before it is struck again.
        for (int i = 0; i < 3; ++i)
            pad.note(start, kBar - 20, 1, t.root + 12 + scaleStep(t.minor, chord[i]), intro ? 50 : 62);
        // Bass: root on the beats, the fifth on the off beats.
        for (int beat = 0; beat < 4; ++beat) {
            // The fifth is dropped an octave to lie below the root. With root 48 in major and
            // degree 0, the beats are 48, 43, 48, 43.
            int key = t.root + scaleStep(t.minor, beat % 2 == 0 ? degree : degree + 4) - (beat % 2 == 0 ? 0 : 12);
            bass.note(start + static_cast<uint32_t>(beat * kDivision), kDivision - 40, 2, std::max(28, key),
                      beat == 0 ? 100 : 80);
        }
        // Melody: chord tones on strong beats, steps between, a long note at
        // the end of each four-bar phrase.
        const int slots = t.melodyDensity == 1 ? 2 : t.melodyDensity == 2 ? 4 : 8;
        // Densities 1, 2 and 3 give 2, 4 and 8 slots, that is half, quarter and eighth notes.
        const int slotLength = kBar / slots;
        // Intro bars count as phrase ends too, so each of them comes to rest at mid-bar.
        const bool phraseEnd = (bar - t.introBars) % 4 == 3 || intro;
        for (int s = 0; s < slots; ++s) {
            // The slot at mid-bar is still played; what follows is left empty for the long note.
            // With 8 slots, 0 to 4 remain.
            if (phraseEnd && s > slots / 2) break;
            const uint32_t tick = start + static_cast<uint32_t>(s * slotLength);
            int target;
            // Beats one and three. With only two slots both are strong, so the calmest tunes use
            // no passing steps.
            if (s == 0 || s == slots / 2) {
                // The chord tone nearest to the last note.
                target = chord[0] + 7;
                // Tries each chord tone in three octaves; on a tie the earlier candidate stays.
                // For degree 4 with previous at 9, the search starts at 11 and settles on 8, one
                // step away.
                for (int c : chord)
                    for (int octave : {0, 7, 14})
                        if (std::abs(c + octave - previous) < std::abs(target - previous)) target = c + octave;
            } else {
                int n = noise(bar, s, t.seed, 5);
                // Values 0 and 1 step up, 2 and 3 step down, 4 jumps up two; anything else drops
                // two.
                target = previous + (n < 2 ? 1 : n < 4 ? -1 : (n == 4 ? 2 : -2));
            }
            // Keeps the random walk in a singable band of scale positions. With root 48 in major
            // this is keys 69 to 89.
            target = std::clamp(target, 5, 17);
            int length = slotLength - 30;
            if (phraseEnd && s == slots / 2) length = kBar / 2 - 30;
            // A skipped slot leaves previous alone, so the next step is measured from the last
            // note actually sounded. Slot 0 is exempt, so every bar opens with a melody note. The
            // seed offset separates this draw from the pitch draw.
            if (noise(bar, s, t.seed + 99, 7) == 0 && s != 0) continue;  // a breath
            melody.note(tick, static_cast<uint32_t>(length), 0, t.root + 12 + scaleStep(t.minor, target),
                        s == 0 ? 104 : 88);
            previous = target;
        }
        if (t.drums) {
            // Tracks 0 to 3 are conductor, melody, pad and bass. The first bar adds the drum track
            // as the fifth, and later bars find it again at index 4.
            MidiTrack& drums = file.tracks.size() > 4 ? file.tracks[4] : file.addTrack();
            for (int eighth = 0; eighth < 8; ++eighth) {
                uint32_t tick = start + static_cast<uint32_t>(eighth * kDivision / 2);
                // Channel 9, counted from zero, is the General MIDI percussion channel, where the
                // key picks the instrument instead of a pitch.
                drums.note(tick, 60, 9, 42, eighth % 2 == 0 ? 70 : 50);  // closed hi-hat
                if (eighth == 0 || eighth == 4) drums.note(tick, 60, 9, 36, 96);  // kick
                if (eighth == 2 || eighth == 6) drums.note(tick, 60, 9, 38, intro ? 60 : 84);  // snare
            }
        }
    }
    // Every track ends at the end of the last bar, so the loop keeps time.
    const uint32_t endTick = static_cast<uint32_t>(bars * kBar);
    // Notes stop short of the bar line and the conductor has nothing after tick 0, so a marker
    // event (type 0x06) carries each track to the full length.
    for (MidiTrack& track : file.tracks) track.meta(endTick, 0x06, {'E', 'n', 'd'});
    return file.bytes();
}

// ------------------------------------------------------------ sounds
constexpr int kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

// A sound being built as floating-point samples in -1..1.
struct Wave {
    // Sounds are layered by adding into this buffer, so sums may pass 1 until pcm scales them.
    std::vector<double> s;
    // Grows the buffer with silence and never shrinks it, so a short layer can be added over a
    // longer one.
    void ensure(size_t n)
    {
        if (s.size() < n) s.resize(n, 0.0);
    }
    // A tone sweeping from f0 to f1 Hz; shape 0 sine, 1 square, 2 triangle,
    // 3 saw; an attack-decay envelope.
    void tone(double at, double seconds, double f0, double f1, int shape, double volume, double attack = 0.005)
    {
        // Both values are cast to an unsigned type, so at and seconds must not be negative.
        size_t first = static_cast<size_t>(at * kRate), n = static_cast<size_t>(seconds * kRate);
        ensure(first + n);
        double phase = 0;
        for (size_t i = 0; i < n; ++i) {
            double k = double(i) / double(n);
            double f = f0 + (f1 - f0) * k;
            // Phase is summed in cycles, sample by sample, so the wave stays continuous while the
            // frequency slides. Computing it as frequency times time would bend the sweep.
            phase += f / kRate;
            double x = phase - std::floor(phase), v;
            switch (shape) {
            // A square wave carries more energy than the other shapes at equal peak; 0.6 offsets
            // that.
            case 1: v = x < 0.5 ? 0.6 : -0.6; break;
            case 2: v = 4 * std::abs(x - 0.5) - 1; break;
            case 3: v = 2 * x - 1; break;
            default: v = std::sin(kTwoPi * x);
            }
            double t = double(i) / kRate;
            // The attack is timed in seconds, but the decay follows k, the fraction of the whole
            // tone, so it nears zero at the end whatever the length.
            double env = t < attack ? t / attack : std::pow(1.0 - k, 1.6);
            s[first + i] += v * env * volume;
        }
    }
    // Noise, low-passed by `smooth` (0 raw .. 0.99 dull), fading out.
    void noiseBurst(double at, double seconds, double volume, double smooth, int seed)
    {
        size_t first = static_cast<size_t>(at * kRate), n = static_cast<size_t>(seconds * kRate);
        ensure(first + n);
        double y = 0;
        for (size_t i = 0; i < n; ++i) {
            // The low 16 bits are centred on zero, giving -1 up to just under 1.
            double r = (int(hash3(int(i), seed, 7) & 0xFFFF) - 32768) / 32768.0;
            // A one-pole low-pass: each output leans on the previous one, and smooth = 0 passes
            // the raw noise through.
            y = smooth * y + (1 - smooth) * r;
            double k = double(i) / double(n);
            // Heavy smoothing averages much of the level away, so values above 0.5 are tripled;
            // exactly 0.5 is not.
            s[first + i] += y * volume * std::pow(1.0 - k, 2.0) * (smooth > 0.5 ? 3.0 : 1.0);
        }
    }
    // Plays the keys one after another. Each rings for 1.6 times the spacing, so it overlaps the
    // start of the next.
    void notes(double at, double each, std::initializer_list<int> keys, int shape, double volume)
    {
        for (int key : keys) {
            // Equal temperament from key 69 at 440 Hz; twelve keys up, 81 gives 880 Hz.
            double f = 440.0 * std::pow(2.0, (key - 69) / 12.0);
            tone(at, each * 1.6, f, f, shape, volume);
            at += each;
        }
    }
    // Converts to 16 bits, scaling the whole sound by one factor only when its peak passes 0.95. A
    // peak of 1.9 halves everything, which keeps the layers in balance and the result inside
    // int16_t; quieter sounds keep their level.
    std::vector<int16_t> pcm() const
    {
        std::vector<int16_t> out(s.size());
        double peak = 0;
        for (double v : s) peak = std::max(peak, std::abs(v));
        double scale = peak > 0.95 ? 0.95 / peak : 1.0;
        for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<int16_t>(std::lround(s[i] * scale * 32767.0));
        return out;
    }
};

// Builds an effect from layers whose first argument is the start time in seconds, so layers with
// the same start sound together. An unknown name throws.
Wave soundFor(std::string_view name)
{
    Wave w;
    if (name == "Cursor") w.tone(0, 0.05, 1200, 1400, 2, 0.4);
    else if (name == "Decision") {
        w.tone(0, 0.06, 880, 880, 1, 0.3);
        w.tone(0.05, 0.10, 1320, 1320, 1, 0.3);
    } else if (name == "Cancel") w.tone(0, 0.12, 900, 500, 2, 0.45);
    else if (name == "Buzzer") w.tone(0, 0.25, 110, 100, 1, 0.5);
    else if (name == "BattleStart") {
        w.noiseBurst(0, 0.6, 0.35, 0.2, 1);
        w.tone(0, 0.7, 200, 1400, 3, 0.3);
    } else if (name == "Escape") {
        // Four bursts end to end, each with its own seed so that they differ in grain.
        for (int i = 0; i < 4; ++i) w.noiseBurst(0.08 * i, 0.08, 0.3, 0.6, 10 + i);
        w.tone(0, 0.35, 600, 1500, 2, 0.25);
    } else if (name == "Attack") {
        w.noiseBurst(0, 0.15, 0.6, 0.3, 2);
        w.tone(0, 0.12, 600, 200, 2, 0.3);
    } else if (name == "Hit") {
        w.noiseBurst(0, 0.18, 0.8, 0.7, 3);
        w.tone(0, 0.15, 180, 60, 0, 0.6);
    } else if (name == "HeroHit") {
        w.noiseBurst(0, 0.22, 0.8, 0.8, 4);
        w.tone(0, 0.2, 140, 50, 0, 0.7);
    } else if (name == "Miss") w.noiseBurst(0, 0.25, 0.4, 0.9, 5);
    else if (name == "Defeat") {
        w.tone(0, 0.5, 400, 60, 3, 0.4);
        w.noiseBurst(0.05, 0.4, 0.3, 0.85, 6);
    } else if (name == "ItemUse") w.notes(0, 0.07, {72, 76, 79, 84}, 2, 0.3);
    else if (name == "Critical") {
        w.noiseBurst(0, 0.3, 0.9, 0.5, 7);
        w.tone(0, 0.3, 1000, 120, 1, 0.4);
    } else if (name == "Fanfare") w.notes(0, 0.12, {67, 67, 67, 72, 76, 79}, 1, 0.25);
    else if (name == "LevelUp") w.notes(0, 0.08, {60, 64, 67, 72, 76, 79, 84}, 2, 0.3);
    else if (name == "GetItem") w.notes(0, 0.09, {76, 79, 84, 88}, 0, 0.35);
    else if (name == "Door") {
        w.tone(0, 0.3, 140, 90, 3, 0.3);
        w.noiseBurst(0.25, 0.12, 0.6, 0.9, 8);
    } else if (name == "Chest") {
        w.tone(0, 0.2, 300, 500, 3, 0.25);
        w.notes(0.2, 0.06, {84, 88, 91}, 0, 0.3);
    } else if (name == "Save") w.notes(0, 0.1, {72, 79, 84, 91}, 0, 0.3);
    else if (name == "Fire") {
        w.noiseBurst(0, 0.6, 0.7, 0.75, 9);
        w.tone(0, 0.5, 90, 200, 3, 0.2);
    } else if (name == "Ice") {
        // Tones start 0.05 s apart but last 0.2 s, so they blur into a rising shimmer.
        for (int i = 0; i < 6; ++i) w.tone(0.05 * i, 0.2, 2000 + 300.0 * i, 2400 + 300.0 * i, 0, 0.15);
    } else if (name == "Thunder") {
        w.noiseBurst(0, 0.9, 1.0, 0.9, 11);
        w.noiseBurst(0, 0.1, 0.6, 0.1, 12);
    } else if (name == "Heal") {
        for (int i = 0; i < 5; ++i) w.tone(0.07 * i, 0.35, 700 + 140.0 * i, 720 + 140.0 * i, 0, 0.2);
    } else if (name == "Slash") {
        w.noiseBurst(0, 0.2, 0.6, 0.2, 13);
        w.tone(0, 0.15, 2200, 700, 3, 0.2);
    } else if (name == "Splash") w.noiseBurst(0, 0.3, 0.5, 0.6, 14);
    else if (name == "Poison") w.tone(0, 0.3, 300, 200, 1, 0.2);
    else throw Exception("The sample game has no sound named " + std::string(name) + ".");
    return w;
}

// Appends the low 16 bits, least significant byte first, as WAVE requires; higher bits are lost.
void put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// A four-character chunk tag.
void putTag(std::vector<uint8_t>& b, const char (&tag)[5])
{
    // Stops at four, leaving out the literal's terminating zero.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> composeMusic(std::string_view name) { return compose(tuneFor(name)); }

// The rate written to the header must be the one the samples were built at, or pitch and length
// would change.
std::vector<uint8_t> synthesizeSound(std::string_view name) { return waveFileBytes(soundFor(name).pcm(), kRate); }

// Writes a 44-byte header followed by the samples; an empty input still yields a valid header with
// a data size of 0.
std::vector<uint8_t> waveFileBytes(const std::vector<int16_t>& samples, int sampleRate)
{
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    putTag(b, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36, plus the data.
    put32(b, 36 + dataBytes);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, static_cast<uint32_t>(sampleRate));
    // Bytes per second: two per mono sample, so 22050 Hz gives 44100.
    put32(b, static_cast<uint32_t>(sampleRate * 2));
    // Bytes per sample frame, then bits per sample; both must agree with the byte rate above.
    put16(b, 2);
    put16(b, 16);
    putTag(b, "data");
    put32(b, dataBytes);
    // The cast keeps the two's complement bits, so -2 is stored as FE FF.
    for (int16_t v : samples) put16(b, static_cast<uint16_t>(v));
    return b;
}

}  // namespace tools
