// The one audio output of the program: an SDL audio device (float, stereo)
// whose callback runs our own mixer of sound voices plus any number of
// sources (the MIDI synthesizer is one). The device is owned here, below the
// audio players, so that it outlives closing the WAVE player around a movie.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class Mixer;

// Adds its output into out: interleaved stereo float, `frames` frames at `sampleRate`.
// Runs on the audio thread (or inside AudioDevice::mix in tests). Must not throw or block long.
using AudioSource = std::function<void(float* out, int frames, int sampleRate)>;

class AudioDevice {
public:
    static AudioDevice& instance();

    // Opens the SDL audio device once (float, stereo, 44.1 or 48 kHz); false
    // and one clear line on stderr when none can be opened.
    bool open();
    void close();
    bool isOpen() const;
    // The device rate; 48000 while not open.
    int sampleRate() const;

    // Sources are added and removed under the lock the callback takes once
    // per buffer, so they may come and go while the device plays.
    int addSource(AudioSource src);   // returns id > 0
    void removeSource(int id);

    // Zeroes out, then mixes every voice and every source into it. The
    // device callback calls this; tests call it without a device.
    void mix(float* out, int frames);

    // The mixer of sound voices (sound buffers, the MP3 stream voice).
    Mixer& mixer();

    // Offline mode, for tests and tools: open() then succeeds without any
    // hardware, sampleRate() is `rate`, and nothing but the caller pulls
    // mix(). Turning it on closes a real device.
    void setOffline(bool on, int rate = 48000);
    bool isOffline() const;

    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    ~AudioDevice();

private:
    AudioDevice();
    static void callback(void* self, unsigned char* stream, int len);
    void reportFailure(const char* why);
    void closeLocked();

    std::mutex stateLock_;  // open, close and mode changes (main thread)
    std::mutex sourcesLock_;
    struct Entry { int id; AudioSource fn; };
    std::vector<Entry> sources_;
    int nextId_ = 1;
    unsigned deviceId_ = 0;
    std::atomic<bool> open_{false};
    std::atomic<bool> offline_{false};
    std::atomic<int> rate_{48000};
    bool reported_ = false;
    std::unique_ptr<Mixer> mixer_;
};

}  // namespace platform
