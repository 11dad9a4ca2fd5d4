/*
 * Fills one stereo float SDL device by pull: SDL's audio thread enters callback, which has mix
 * zero the buffer, add the mixer's voices and run the sources in the order they were added, and
 * then limits the sum. Opening, closing and the offline switch are serialized by stateLock_, while
 * sourcesLock_ guards the source list. The open flag and the rate are atomics because they are
 * read without either lock.
 */
#include "platform/AudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/Mixer.h"

namespace platform {

namespace {
constexpr int kPreferredRate = 48000;
constexpr int kBufferFrames = 1024;
}  // namespace

AudioDevice& AudioDevice::instance()
{
    static AudioDevice device;
    return device;
}

AudioDevice::AudioDevice() : mixer_(std::make_unique<Mixer>()) {}

// Closing first stops the callback while mixer_ and sources_ still exist.
AudioDevice::~AudioDevice() { close(); }

Mixer& AudioDevice::mixer() { return *mixer_; }

bool AudioDevice::open()
{
    std::lock_guard guard(stateLock_);
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reportFailure(SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kPreferredRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &AudioDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    // A device at 96000 Hz is reopened with no changes allowed, so the callback works at 48000;
    // one at 44100 is kept.
    if (id != 0 && have.freq != 44100 && have.freq != 48000) {
        // Let SDL convert from 48 kHz rather than mix at an odd rate.
        SDL_CloseAudioDevice(id);
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        have.freq = kPreferredRate;
    }
    if (id == 0) {
        reportFailure(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Stored before the device is unpaused, because the first callback already reads the rate.
    rate_ = have.freq;
    deviceId_ = id;
    open_ = true;
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void AudioDevice::reportFailure(const char* why)
{
    if (reported_) return;
    reported_ = true;
    std::fprintf(stderr, "Unable to open the audio device (%s); the game runs without sound.\n",
                 why && *why ? why : "no device");
}

void AudioDevice::close()
{
    std::lock_guard guard(stateLock_);
    closeLocked();
}

void AudioDevice::closeLocked()
{
    // Zero means no real device, so a second close does nothing and the subsystem is released once
    // per successful open.
    if (deviceId_ != 0) {
        SDL_CloseAudioDevice(deviceId_);  // waits for a running callback to return
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        deviceId_ = 0;
        open_ = false;
        rate_ = kPreferredRate;
    }
}

bool AudioDevice::isOpen() const { return open_; }

int AudioDevice::sampleRate() const { return rate_; }

void AudioDevice::setOffline(bool on, int rate)
{
    std::lock_guard guard(stateLock_);
    closeLocked();
    offline_ = on;
    open_ = on;
    rate_ = on && rate > 0 ? rate : kPreferredRate;
}

bool AudioDevice::isOffline() const { return offline_; }

int AudioDevice::addSource(AudioSource src)
{
    std::lock_guard guard(sourcesLock_);
    int id = nextId_++;
    sources_.push_back(Entry{id, std::move(src)});
    return id;
}

void AudioDevice::removeSource(int id)
{
    AudioSource doomed;  // destroyed outside the lock
    // Waits for a buffer being mixed to finish. Declared after doomed, the guard is released
    // before the source is destroyed.
    std::lock_guard guard(sourcesLock_);
    auto it = std::find_if(sources_.begin(), sources_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == sources_.end()) return;
    doomed = std::move(it->fn);
    sources_.erase(it);
}

void AudioDevice::mix(float* out, int frames)
{
    if (frames <= 0) return;
    std::memset(out, 0, sizeof(float) * size_t(frames) * 2);
    int rate = sampleRate();
    mixer_->mix(out, frames, rate);
    // Held while the sources run, so a source must not call addSource or removeSource: the mutex
    // is not recursive.
    std::lock_guard guard(sourcesLock_);
    for (auto& e : sources_) {
        try {
            if (e.fn) e.fn(out, frames, rate);
        } catch (...) {
            // A source that fails loses its buffer; the others still sound.
        }
    }
}

void AudioDevice::callback(void* self, unsigned char* stream, int len)
{
    auto* device = static_cast<AudioDevice*>(self);
    float* out = reinterpret_cast<float*>(stream);
    // A frame is two floats, 8 bytes, so 8192 bytes give 1024 frames.
    int frames = len / int(2 * sizeof(float));
    device->mix(out, frames);
    softLimit(out, size_t(frames) * 2);
}

}  // namespace platform
