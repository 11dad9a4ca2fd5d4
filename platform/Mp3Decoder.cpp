/*
 * Decodes an MP3 held in memory by letting libmpg123 pull the bytes through two callbacks. open
 * makes the handle, settles the output format and stores the rate; reading, seeking and position
 * queries then all work on that one handle. The end of the stream or damage sets a flag that makes
 * read return 0 frames until a seek succeeds.
 */
#include "platform/Mp3Decoder.h"

#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

void initLibrary()
{
    // The library has to be initialised before mpg123_new; call_once keeps this to one run even
    // when decoders are opened on several threads.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

struct Mp3Decoder::Impl {
    std::vector<uint8_t> bytes;
    // Offset of the next byte to hand out. Both callbacks keep it within 0..bytes.size(), so the
    // subtraction in readCb cannot wrap.
    off_t at = 0;
    mpg123_handle* handle = nullptr;
    bool ended = false;
    const char* failure = nullptr;  // the decoder's words when it stopped at damage

    ~Impl()
    {
        if (handle) {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
    }

    static ssize_t readCb(void* self, void* buf, size_t count)
    {
        auto* m = static_cast<Impl*>(self);
        size_t left = m->bytes.size() - size_t(m->at);
        size_t n = std::min(count, left);
        if (n == 0) return 0;
        std::memcpy(buf, m->bytes.data() + m->at, n);
        m->at += off_t(n);
        return ssize_t(n);
    }

    // Moves within the bytes and returns the new offset. The end itself is allowed: SEEK_END with
    // offset 0 gives the size. A target outside returns -1 and leaves the position alone.
    static off_t seekCb(void* self, off_t offset, int whence)
    {
        auto* m = static_cast<Impl*>(self);
        off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : off_t(m->bytes.size());
        off_t to = base + offset;
        if (to < 0 || to > off_t(m->bytes.size())) return -1;
        m->at = to;
        return to;
    }
};

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(std::vector<uint8_t> bytes, std::string& error)
{
    initLibrary();
    std::unique_ptr<Mp3Decoder> dec(new Mp3Decoder);
    dec->impl_ = std::make_unique<Impl>();
    Impl& m = *dec->impl_;
    m.bytes = std::move(bytes);

    int err = MPG123_OK;
    m.handle = mpg123_new(nullptr, &err);
    if (!m.handle) {
        error = mpg123_plain_strerror(err);
        return nullptr;
    }
    // For MPG123_ERR the text is kept in the handle, so it is copied into error before returning
    // nullptr lets dec, and the handle with it, be destroyed.
    auto fail = [&](int code) {
        // The decoder's word for a stream it went through without finding
        // a single frame is "done with this track".
        error = code == MPG123_DONE ? "no MPEG audio frames found"
                : code == MPG123_ERR ? mpg123_strerror(m.handle)
                                     : mpg123_plain_strerror(code);
        return nullptr;
    };
    mpg123_param(m.handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Every rate the decoder knows, always as 16-bit stereo (mono is doubled).
    mpg123_format_none(m.handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) mpg123_format(m.handle, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);

    if ((err = mpg123_replace_reader_handle(m.handle, &Impl::readCb, &Impl::seekCb, nullptr)) != MPG123_OK)
        return fail(err);
    // The callbacks get this address as self. Impl lives on the heap, so it stays valid when dec
    // is handed to the caller.
    if ((err = mpg123_open_handle(m.handle, &m)) != MPG123_OK) return fail(err);
    long rate = 0;
    int channels = 0, encoding = 0;
    // This reads ahead to the first frame, so bytes without MPEG audio fail here and not in a
    // later read.
    if ((err = mpg123_getformat(m.handle, &rate, &channels, &encoding)) != MPG123_OK) return fail(err);
    if (rate <= 0 || channels != 2 || encoding != MPG123_ENC_SIGNED_16) {
        error = "unsupported output format";
        return nullptr;
    }
    // Only the rate just found stays allowed, so rate_ holds for everything read later.
    mpg123_format_none(m.handle);
    mpg123_format(m.handle, rate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    dec->rate_ = int(rate);
    return dec;
}

Mp3Decoder::~Mp3Decoder() = default;

int Mp3Decoder::read(int16_t* out, int frames)
{
    Impl& m = *impl_;
    if (m.ended || frames <= 0) return 0;
    // A frame is two 16-bit samples, 4 bytes: 1024 frames ask for 4096 bytes.
    size_t want = size_t(frames) * 4;
    size_t total = 0;
    // A few rounds at most: each one either yields bytes or ends the stream.
    for (int round = 0; round < 64 && total < want; ++round) {
        size_t done = 0;
        int err = mpg123_read(m.handle, reinterpret_cast<unsigned char*>(out) + total, want - total, &done);
        total += done;
        // A new format can be reported without bytes, so the loop goes round again. Success
        // without bytes ends this call only, not the stream.
        if (err == MPG123_OK || err == MPG123_NEW_FORMAT) {
            if (done == 0 && err == MPG123_OK) break;
            continue;
        }
        // The end of the stream, or damage the decoder cannot get past
        // (it skips short stretches of garbage by itself).
        m.ended = true;
        // MPG123_ERR is only a general code; the handle holds the exact one. Frames decoded before
        // the stop are still returned below.
        if (err != MPG123_DONE)
            m.failure = mpg123_plain_strerror(err == MPG123_ERR ? mpg123_errcode(m.handle) : err);
        break;
    }
    return int(total / 4);
}

// A failed seek leaves ended and failure as they were; a successful one clears both, which is how
// rewind restarts a finished stream.
bool Mp3Decoder::seek(int64_t frame)
{
    Impl& m = *impl_;
    off_t r = mpg123_seek(m.handle, off_t(std::max<int64_t>(frame, 0)), SEEK_SET);
    if (r < 0) return false;
    m.ended = false;
    m.failure = nullptr;
    return true;
}

const char* Mp3Decoder::failure() const { return impl_->failure; }

int64_t Mp3Decoder::tell() const
{
    off_t t = mpg123_tell(impl_->handle);
    return t < 0 ? 0 : int64_t(t);
}

int64_t Mp3Decoder::length() const
{
    off_t n = mpg123_length(impl_->handle);
    return n < 0 ? -1 : int64_t(n);
}

}  // namespace platform
