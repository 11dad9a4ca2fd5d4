#include "platform/MovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

namespace platform {

namespace {

constexpr const char* kFormats = "avi,mpeg,mpegvideo,mpegts";
// Sources larger than this are refused before the decoder allocates them.
constexpr int64_t kMaxSourcePixels = 4096 * 4096;
// Sound rates outside this range are taken as damage (a tiny rate would
// stretch a few bytes into hours).
constexpr int kMinSoundRate = 4000;
constexpr int kMaxSoundRate = 192000;
// Pictures read ahead at most (some files carry their sound well behind
// the pictures), in number and in bytes; sound decoded ahead of the movie
// time.
constexpr size_t kMaxQueuedFrames = 120;
constexpr size_t kMaxQueuedBytes = 16 << 20;
constexpr int64_t kSoundLeadUs = 500000;
// A gap between two pictures longer than this is a break in the time
// stamps, not a still: the next picture follows one frame time later.
constexpr int64_t kMaxGapUs = 5000000;

std::string errorText(int err)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(err, buf, sizeof buf) < 0) std::snprintf(buf, sizeof buf, "error %d", err);
    return buf;
}

void quietLibrary()
{
    // The decoders report every damaged block on standard error; we say
    // what matters ourselves.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

// Decoded sound waiting for the mixer, by its place on the movie's time
// line (frames at the mixer's rate from movie time 0). The decoder adds on
// the main thread; the stream voice takes from it on the audio thread, one
// frame of movie time per frame taken, whether the sound is there or not:
// sound that is not there in time (an underrun) is silence, and when it
// arrives late it is dropped, so the sound stays with the pictures.
struct SoundQueue {
    std::mutex lock;
    std::deque<int16_t> samples;  // interleaved stereo, from frame `first` on
    int64_t first = 0;
    int64_t played = 0;  // frames taken so far: the sound's movie time
    size_t maxFrames = 0;

    int64_t end() const { return first + int64_t(samples.size() / 2); }

    // Adds `frames` frames that start at frame `at` (not before the end of
    // what is queued); the gap before them is silence.
    void push(const int16_t* data, int frames, int64_t at)
    {
        std::lock_guard<std::mutex> g(lock);
        if (samples.empty()) first = at;
        else if (at > end()) samples.insert(samples.end(), size_t(at - end()) * 2, int16_t(0));
        samples.insert(samples.end(), data, data + size_t(frames) * 2);
        // Nobody is taking (no device running): keep the newest only.
        size_t have = samples.size() / 2;
        if (have > maxFrames) {
            samples.erase(samples.begin(), samples.begin() + ptrdiff_t(have - maxFrames) * 2);
            first += int64_t(have - maxFrames);
        }
    }

    void pull(int16_t* out, int frames)
    {
        std::lock_guard<std::mutex> g(lock);
        // What is already past was too late.
        if (first < played) {
            int64_t late = std::min<int64_t>(played - first, int64_t(samples.size() / 2));
            samples.erase(samples.begin(), samples.begin() + ptrdiff_t(late) * 2);
            first = samples.empty() ? played : first + late;
        }
        int64_t silence = std::clamp<int64_t>(first - played, 0, frames);
        int64_t take = std::min<int64_t>(frames - silence, int64_t(samples.size() / 2));
        int16_t* o = out;
        o = std::fill_n(o, size_t(silence) * 2, int16_t(0));
        o = std::copy(samples.begin(), samples.begin() + ptrdiff_t(take) * 2, o);
        std::fill(o, out + size_t(frames) * 2, int16_t(0));
        samples.erase(samples.begin(), samples.begin() + ptrdiff_t(take) * 2);
        if (take > 0) first += take;
        played += frames;
    }
};

// Never reports an end: the voice plays silence until the movie is over
// and the player removes it.
class MovieSound final : public StreamSource {
public:
    MovieSound(std::shared_ptr<SoundQueue> queue, int rate) : queue_(std::move(queue)), rate_(rate) {}
    int channels() const override { return 2; }
    int sampleRate() const override { return rate_; }
    int read(int16_t* out, int frames) override
    {
        queue_->pull(out, frames);
        return frames;
    }
    bool rewind() override { return false; }

private:
    std::shared_ptr<SoundQueue> queue_;
    int rate_;
};

}  // namespace

struct MovieDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* decoded = nullptr;

    int width = 0, height = 0;
    int soundRate = 0;
    std::shared_ptr<SoundQueue> sound;
    bool soundTaken = false;
    bool soundWanted = false;
    int64_t soundFrames = 0;  // frames decoded, at soundRate
    std::vector<int16_t> soundBuffer;

    // Pictures decoded and waiting, as the decoder made them; each is
    // scaled when it is taken, at the size asked for then.
    struct Pending {
        int64_t dueUs = 0;
        AVFrame* picture = nullptr;
    };
    std::deque<Pending> frames;
    MovieFrame front;           // the first waiting picture, scaled
    bool frontReady = false;
    size_t maxFrames = kMaxQueuedFrames;
    int64_t frameUs = 33333;            // one picture's time
    int64_t originUs = AV_NOPTS_VALUE;  // the time stamp of movie time 0
    int64_t shiftUs = 0;                // taken off the pictures after breaks in the stamps
    int64_t lastDueUs = -1;
    int64_t positionUs = 0;
    bool soundStarted = false;

    bool finished = false;
    std::string failure;
    int skipped = 0;

    ~Impl()
    {
        for (Pending& p : frames) av_frame_free(&p.picture);
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_frame_free(&decoded);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
    }

    static int openDecoder(AVStream* stream, AVCodecContext*& ctx)
    {
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) return AVERROR_DECODER_NOT_FOUND;
        ctx = avcodec_alloc_context3(codec);
        if (!ctx) return AVERROR(ENOMEM);
        int err = avcodec_parameters_to_context(ctx, stream->codecpar);
        if (err < 0) return err;
        ctx->thread_count = 1;
        ctx->max_pixels = kMaxSourcePixels;
        return avcodec_open2(ctx, codec, nullptr);
    }

    int openAudio(int rate)
    {
        AVChannelLayout in{};
        if (audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || audio->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&in, std::max(audio->ch_layout.nb_channels, 1));
        else
            av_channel_layout_copy(&in, &audio->ch_layout);
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        int err = swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, rate, &in, audio->sample_fmt,
                                      audio->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (err < 0) return err;
        err = swr_init(resampler);
        if (err < 0) return err;
        soundRate = rate;
        sound = std::make_shared<SoundQueue>();
        sound->maxFrames = size_t(rate) * 4;
        return 0;
    }

    int64_t soundEndUs() const { return soundRate > 0 ? soundFrames * 1000000 / soundRate : 0; }

    int64_t endUs() const
    {
        int64_t videoEnd = lastDueUs >= 0 ? lastDueUs + frameUs : 0;
        return std::max(videoEnd, soundEndUs());
    }

    // Microseconds from movie time 0 of a stamp in a stream's time base;
    // the first stamp seen is time 0 when the file names no start.
    int64_t fromOrigin(int64_t pts, AVRational tb)
    {
        int64_t us = av_rescale_q(pts, tb, AVRational{1, 1000000});
        if (originUs == AV_NOPTS_VALUE) originUs = us;
        return us - originUs;
    }

    // The movie time of a picture: its stamp, kept in order and without
    // long breaks.
    int64_t dueOf(const AVFrame* f)
    {
        int64_t pts = f->best_effort_timestamp;
        int64_t due;
        if (pts == AV_NOPTS_VALUE) {
            due = lastDueUs < 0 ? 0 : lastDueUs + frameUs;
        } else {
            due = fromOrigin(pts, format->streams[videoIndex]->time_base) - shiftUs;
            if (lastDueUs >= 0 && due > lastDueUs + kMaxGapUs) {
                shiftUs += due - (lastDueUs + frameUs);
                due = lastDueUs + frameUs;
            }
        }
        if (due < 0) due = 0;
        if (lastDueUs >= 0 && due < lastDueUs) due = lastDueUs;
        lastDueUs = due;
        return due;
    }

    void takePicture(const AVFrame* f)
    {
        Pending p;
        p.dueUs = dueOf(f);
        if (f->width > 0 && f->height > 0) p.picture = av_frame_clone(f);
        frames.push_back(p);
    }

    // The first waiting picture at the asked size (no pixels without one).
    const MovieFrame& scaledFront()
    {
        if (frontReady) return front;
        const Pending& p = frames.front();
        front.dueUs = p.dueUs;
        front.width = width;
        front.height = height;
        front.pixels.clear();
        const AVFrame* f = p.picture;
        if (f && width > 0 && height > 0) {
            scaler = sws_getCachedContext(scaler, f->width, f->height, AVPixelFormat(f->format), width, height,
                                          AV_PIX_FMT_RGB565, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (scaler) {
                front.pixels.assign(size_t(width) * height, 0);
                uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(front.pixels.data()), nullptr, nullptr, nullptr};
                int stride[4] = {width * 2, 0, 0, 0};
                sws_scale(scaler, f->data, f->linesize, 0, f->height, dst, stride);
            }
        }
        frontReady = true;
        return front;
    }

    // Where a piece of sound goes on the time line: by its stamp, unless it
    // follows the last piece within 50 ms (it then follows it exactly, so
    // rounding makes no clicks), the stamp goes back, or a break in the
    // stamps would leave more than a long gap.
    int64_t soundPlace(const AVFrame* f)
    {
        int64_t pts = f->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) return soundFrames;
        int64_t stamp = av_rescale(fromOrigin(pts, format->streams[audioIndex]->time_base), soundRate, 1000000);
        int64_t maxGap = av_rescale(kMaxGapUs, soundRate, 1000000);
        if (!soundStarted) return std::clamp<int64_t>(stamp, 0, maxGap);
        int64_t gap = stamp - soundFrames;
        return gap > soundRate / 20 && gap <= maxGap ? stamp : soundFrames;
    }

    void takeSound(const AVFrame* f)
    {
        if (!resampler) return;
        int room = swr_get_out_samples(resampler, f->nb_samples);
        if (room <= 0) return;
        soundBuffer.resize(size_t(room) * 2);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(soundBuffer.data())};
        int64_t at = soundPlace(f);
        int n = swr_convert(resampler, out, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (n <= 0) return;
        sound->push(soundBuffer.data(), n, at);
        soundFrames = at + n;
        soundStarted = true;
    }

    // Sends one packet (nullptr: the end) and takes every frame it yields.
    void decode(AVCodecContext* ctx, const AVPacket* pkt, bool isVideo)
    {
        int err = avcodec_send_packet(ctx, pkt);
        if (err < 0 && err != AVERROR_EOF) {
            ++skipped;  // a damaged packet: the picture or sound goes on
            return;
        }
        for (;;) {
            err = avcodec_receive_frame(ctx, decoded);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return;
            if (err < 0) {
                ++skipped;
                return;
            }
            if (isVideo) takePicture(decoded);
            else takeSound(decoded);
            av_frame_unref(decoded);
        }
    }

    void end()
    {
        if (video) decode(video, nullptr, true);
        if (audio) decode(audio, nullptr, false);
        finished = true;
    }

    void step()
    {
        int err = av_read_frame(format, packet);
        if (err < 0) {
            if (err != AVERROR_EOF) failure = errorText(err);
            end();
            return;
        }
        if (packet->stream_index == videoIndex && video) decode(video, packet, true);
        else if (packet->stream_index == audioIndex && audio) decode(audio, packet, false);
        av_packet_unref(packet);
    }
};

MovieDecoder::MovieDecoder() : impl_(std::make_unique<Impl>()) {}

MovieDecoder::~MovieDecoder() = default;

std::string movieSupportError()
{
    bool file = false;
    void* it = nullptr;
    while (const char* name = avio_enum_protocols(&it, 0))
        if (std::strcmp(name, "file") == 0) file = true;
    if (!file) return "no file protocol";
    for (const char* name : {"avi", "mpeg", "mpegvideo", "mpegts"})
        if (!av_find_input_format(name)) return std::string("no reader for ") + name;
    return "";
}

std::unique_ptr<MovieDecoder> MovieDecoder::open(const std::string& path, int width, int height, int audioRate,
                                                 std::string& error)
{
    quietLibrary();
    error.clear();
    // Anything but an absolute path to a regular file (a device, a pipe, an
    // address of another protocol) is not a movie file.
    struct stat st {};
    if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = errorText(AVERROR(ENOENT));
        return nullptr;
    }

    std::unique_ptr<MovieDecoder> self(new MovieDecoder());
    Impl& m = *self->impl_;
    m.format = avformat_alloc_context();
    if (!m.format) {
        error = errorText(AVERROR(ENOMEM));
        return nullptr;
    }
    m.format->protocol_whitelist = av_strdup("file");
    m.format->format_whitelist = av_strdup(kFormats);
    std::string url = "file:" + path;
    int err = avformat_open_input(&m.format, url.c_str(), nullptr, nullptr);
    if (err < 0) {
        // The context is freed by the failed open.
        error = errorText(err);
        return nullptr;
    }
    err = avformat_find_stream_info(m.format, nullptr);
    if (err < 0) {
        error = errorText(err);
        return nullptr;
    }

    // Movie time 0 is the start of the earliest stream, so that a stream
    // that starts later starts later in the movie too.
    if (m.format->start_time != AV_NOPTS_VALUE) m.originUs = av_rescale_q(m.format->start_time, AV_TIME_BASE_Q, AVRational{1, 1000000});
    m.videoIndex = av_find_best_stream(m.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    m.audioIndex = av_find_best_stream(m.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m.videoIndex < 0 && m.audioIndex < 0) {
        error = errorText(AVERROR_STREAM_NOT_FOUND);
        return nullptr;
    }
    if (m.videoIndex >= 0) {
        AVStream* s = m.format->streams[m.videoIndex];
        int64_t pixels = int64_t(s->codecpar->width) * s->codecpar->height;
        if (s->codecpar->width < 0 || s->codecpar->height < 0 || pixels > kMaxSourcePixels) {
            error = errorText(AVERROR_INVALIDDATA);
            return nullptr;
        }
        err = Impl::openDecoder(s, m.video);
        if (err < 0) {
            error = errorText(err);
            return nullptr;
        }
        AVRational rate = av_guess_frame_rate(m.format, s, nullptr);
        if (rate.num > 0 && rate.den > 0)
            m.frameUs = std::clamp<int64_t>(av_rescale(1000000, rate.den, rate.num), 1000, 1000000);
        // Waiting pictures are kept as decoded: at most this many.
        size_t bytes = std::max<size_t>(size_t(std::max(s->codecpar->width, 1)) * std::max(s->codecpar->height, 1) * 4, 1);
        m.maxFrames = std::clamp<size_t>(kMaxQueuedBytes / bytes, 8, kMaxQueuedFrames);
        self->setPictureSize(width, height);
    }
    if (m.audioIndex >= 0) {
        // Without a rate of its own (no sound wanted) the sound is still
        // decoded, for the length of the movie.
        AVStream* s = m.format->streams[m.audioIndex];
        int rate = s->codecpar->sample_rate;
        bool usable = rate >= kMinSoundRate && rate <= kMaxSoundRate;
        if (!usable || Impl::openDecoder(s, m.audio) < 0 || m.openAudio(audioRate > 0 ? audioRate : 48000) < 0) {
            // The pictures play without it.
            avcodec_free_context(&m.audio);
            swr_free(&m.resampler);
            m.sound.reset();
            m.soundRate = 0;
            if (m.videoIndex < 0) {
                error = errorText(usable ? AVERROR_DECODER_NOT_FOUND : AVERROR_INVALIDDATA);
                return nullptr;
            }
        }
        m.soundWanted = audioRate > 0;
    }
    m.packet = av_packet_alloc();
    m.decoded = av_frame_alloc();
    if (!m.packet || !m.decoded) {
        error = errorText(AVERROR(ENOMEM));
        return nullptr;
    }
    return self;
}

int MovieDecoder::width() const { return impl_->width; }
int MovieDecoder::height() const { return impl_->height; }
bool MovieDecoder::hasVideo() const { return impl_->video != nullptr; }
bool MovieDecoder::hasSound() const { return impl_->sound && impl_->soundWanted; }

std::unique_ptr<StreamSource> MovieDecoder::takeSoundSource()
{
    if (!hasSound() || impl_->soundTaken) return nullptr;
    impl_->soundTaken = true;
    return std::make_unique<MovieSound>(impl_->sound, impl_->soundRate);
}

void MovieDecoder::fill(int64_t nowUs)
{
    Impl& m = *impl_;
    while (!m.finished) {
        bool needPicture = m.video && m.frames.empty();
        bool needSound = m.audio && m.soundEndUs() < nowUs + kSoundLeadUs && m.frames.size() < m.maxFrames;
        if (!needPicture && !needSound) return;
        m.step();
    }
}

bool MovieDecoder::hasFrame() const { return !impl_->frames.empty(); }

int64_t MovieDecoder::frameDueUs() const { return impl_->frames.front().dueUs; }

const MovieFrame& MovieDecoder::frame() { return impl_->scaledFront(); }

void MovieDecoder::popFrame()
{
    Impl& m = *impl_;
    if (m.frames.empty()) return;
    m.positionUs = m.frames.front().dueUs;
    av_frame_free(&m.frames.front().picture);
    m.frames.pop_front();
    m.frontReady = false;
}

void MovieDecoder::setPictureSize(int width, int height)
{
    Impl& m = *impl_;
    if (!m.video) return;
    int w = width > 0 && height > 0 ? std::min(width, kMaxWidth) : 0;
    int h = width > 0 && height > 0 ? std::min(height, kMaxHeight) : 0;
    if (w == m.width && h == m.height) return;
    m.width = w;
    m.height = h;
    m.frontReady = false;
}

bool MovieDecoder::finished() const { return impl_->finished; }
const std::string& MovieDecoder::failure() const { return impl_->failure; }
int MovieDecoder::skippedPackets() const { return impl_->skipped; }
int64_t MovieDecoder::positionUs() const { return impl_->positionUs; }
int64_t MovieDecoder::endUs() const { return impl_->endUs(); }

}  // namespace platform
