// Movie decoding over libavformat and libavcodec, on the calling thread:
// pictures scaled as RGB565 to the size asked for when each is taken, with
// the time each is due, and the sound converted to 16-bit stereo at the
// mixer's rate, fed into a stream source as the file is read. Pictures and
// sound keep their own time stamps on one time line, movie time 0 being the
// start of the earliest stream: a sound that starts half a second after the
// picture plays half a second later.
//
// Only local files are read: the path must be absolute and name a regular
// file, it is opened as a "file:" address with no other protocol allowed,
// and only the AVI and MPEG formats are accepted, so a name taken from game
// data can never reach the network, a pipe or files the container names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Mixer.h"

namespace platform {

struct MovieFrame {
    int64_t dueUs = 0;              // movie time at which the picture shows
    int width = 0, height = 0;      // the size it was made at
    std::vector<uint16_t> pixels;   // width x height RGB565, rows top down (empty without a picture size)
};

class MovieDecoder {
public:
    // The largest picture made; a larger movie rectangle gets a picture of
    // at most this size placed at its top-left corner.
    static constexpr int kMaxWidth = 1280;
    static constexpr int kMaxHeight = 960;

    // Opens the movie for pictures of width x height (none when either is 0
    // or below) and sound at audioRate frames per second (0: no sound).
    // nullptr with the library's own error text in `error` when the file
    // cannot be played.
    static std::unique_ptr<MovieDecoder> open(const std::string& path, int width, int height, int audioRate,
                                              std::string& error);
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // The size of the pictures made (0 x 0 without pictures).
    int width() const;
    int height() const;
    // Pictures are made at this size from now on, the waiting ones too (at
    // most kMaxWidth x kMaxHeight; none when either is 0 or below).
    void setPictureSize(int width, int height);
    bool hasVideo() const;
    bool hasSound() const;

    // The movie's sound as a stream voice source (16-bit stereo at the
    // asked rate); once, nullptr without sound. Each frame it gives is one
    // frame of movie time: silence where the sound has not started or was
    // not decoded in time, and sound decoded too late is dropped, so it
    // stays with the pictures.
    std::unique_ptr<StreamSource> takeSoundSource();

    // Reads on until a picture is waiting and the sound is decoded half a
    // second beyond nowUs (movie time), or the file has ended.
    void fill(int64_t nowUs);
    bool hasFrame() const;
    // The first waiting picture's time, and the picture made at the size
    // asked for (while hasFrame).
    int64_t frameDueUs() const;
    const MovieFrame& frame();
    void popFrame();

    // The file has been read to its end (or a read failure ended it early).
    bool finished() const;
    // The text of a read failure that ended the file early ("" if none).
    const std::string& failure() const;
    // Damaged packets skipped so far.
    int skippedPackets() const;
    // Movie time of the last picture taken (popFrame), 0 before the first.
    int64_t positionUs() const;
    // When the last picture and the sound decoded so far are over; the end
    // of the movie once finished().
    int64_t endUs() const;

private:
    MovieDecoder();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "" when movies can be played, else why not (a library without the file
// protocol or the AVI and MPEG readers).
std::string movieSupportError();

}  // namespace platform
