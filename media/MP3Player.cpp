#include "media/MP3Player.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "media/WavePlayer.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/IntMath.h"
#include "platform/Mp3Decoder.h"

namespace {

// Songs are decoded from memory; larger files are refused before reading.
constexpr uint64_t kMaxMp3FileBytes = 64u * 1024 * 1024;

uint32_t nowMs() { return static_cast<uint32_t>(platform::clock().nowMs()); }

platform::Mixer& mixer() { return platform::AudioDevice::instance().mixer(); }

}  // namespace

TMP3Player::TMP3Player()
{
    if (!platform::AudioDevice::instance().open())
        throw EDirectShowError(EDirectShowError::Plain{}, "Unable to use DirectShow");
    Timer = platform::startTimer(50, [this] {
        UpdateVolume();
        CheckCompletion();
    });
}

TMP3Player::~TMP3Player()
{
    platform::stopTimer(Timer);
    Stop();
}

void TMP3Player::Play(const std::string& fileName)
{
    Stop();
    if (platform::fileStamp(fileName).size > kMaxMp3FileBytes) throw EDirectShowError("file too large");
    std::string error;
    auto decoder = platform::Mp3Decoder::open(platform::readFile(fileName), error);
    if (!decoder) throw EDirectShowError(error);
    StreamRate = decoder->sampleRate();
    Stream = mixer().createStreamVoice(std::move(decoder));
    // Settings persist from song to song.
    ApplyBalance();
    ApplyTempo();
    UpdateVolume();
    // The stream goes back to its start on the audio thread, without a gap.
    mixer().play(Stream, true);
    SongName = fileName;
    FailureReported = false;
    Playing = true;
}

void TMP3Player::Stop()
{
    if (Stream != 0) {
        mixer().destroyVoice(Stream);
        Stream = 0;
    }
    Playing = false;
    Looped = false;
}

void TMP3Player::CheckCompletion()
{
    if (Stream == 0 || !Playing) return;
    // A stream that cannot go back to its start has ended for good; that
    // too is the end of the song.
    if (mixer().loopCount(Stream) > 0 || mixer().hasEnded(Stream)) Looped = true;
    // Damage the decoder cannot get past silences the song where it is;
    // that is not its end.
    if (!FailureReported) {
        const std::string why = mixer().failure(Stream);
        if (!why.empty()) {
            FailureReported = true;
            std::fprintf(stderr, "The MP3 music %s stopped: %s\n", SongName.c_str(), why.c_str());
        }
    }
}

void TMP3Player::FadeIn(uint32_t ms)
{
    if (FadingIn) return;
    FadingIn = ms != 0;
    FadingOut = false;
    FadeDuration = ms;
    FadeLevel = ms == 0 ? 100 : 0;
    FadeStartTime = nowMs();
    UpdateVolume();
}

void TMP3Player::FadeOut(uint32_t ms)
{
    if (FadingOut) return;
    FadingOut = ms != 0;
    FadingIn = false;
    FadeDuration = ms;
    FadeLevel = ms == 0 ? 0 : 100;
    FadeStartTime = nowMs();
    UpdateVolume();
}

void TMP3Player::SetVolume(int percent)
{
    Volume = Clamp(percent, 0, 100);
    UpdateVolume();
}

void TMP3Player::SetBalance(int balance)
{
    Balance = Clamp(balance, 0, 100);
    ApplyBalance();
}

void TMP3Player::SetTempo(int percent)
{
    TempoPercent = Clamp(percent, 1, 10000);
    ApplyTempo();
}

void TMP3Player::ApplyBalance()
{
    if (Stream != 0) mixer().setPan(Stream, Balance * 60 - 3000);
}

void TMP3Player::ApplyTempo()
{
    // The rate scales the frequency, so the pitch follows it.
    if (Stream == 0) return;
    const int64_t hz = int64_t(StreamRate) * TempoPercent / 100;
    mixer().setFrequency(Stream, int(std::clamp<int64_t>(hz, 1, INT_MAX)));
}

double TMP3Player::Position() const
{
    if (Stream == 0 || StreamRate <= 0) return 0.0;
    return double(mixer().cursorFrames(Stream)) / StreamRate;
}

void TMP3Player::UpdateVolume()
{
    if (FadingIn || FadingOut) {
        const int amount = FadeProgress(nowMs(), FadeStartTime, FadeDuration);
        if (FadingIn) {
            FadeLevel = std::max(amount, 0);
            if (FadeLevel > 99) {
                FadeLevel = 100;
                FadingIn = false;
            }
        } else {
            FadeLevel = 100 - amount;
            if (FadeLevel <= 0) {
                FadeLevel = 0;
                FadingOut = false;
            }
        }
    }
    if (Stream == 0) return;
    mixer().setVolume(Stream, FadedLoudness(Volume, FadeLevel));
}
