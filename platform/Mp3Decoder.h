// MP3 decoding over libmpg123, from bytes held in memory: 16-bit stereo
// frames at the file's own rate, rewinding, seeking and the position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Mixer.h"

namespace platform {

class Mp3Decoder final : public StreamSource {
public:
    // Opens the bytes; nullptr with the decoder's own error text in `error`
    // when they hold no playable MP3 stream.
    static std::unique_ptr<Mp3Decoder> open(std::vector<uint8_t> bytes, std::string& error);
    ~Mp3Decoder() override;

    int channels() const override { return 2; }
    int sampleRate() const override { return rate_; }
    int read(int16_t* out, int frames) override;
    bool rewind() override { return seek(0); }
    // The decoder's reason when reading stopped at damage it could not get
    // past; nullptr at the end of the stream.
    const char* failure() const override;

    // Goes to the frame (clamped at 0); false when the stream cannot seek.
    bool seek(int64_t frame);
    // The frame that the next read returns.
    int64_t tell() const;
    // Total frames when the stream knows them, else -1.
    int64_t length() const;

    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

private:
    Mp3Decoder() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int rate_ = 44100;
};

}  // namespace platform
