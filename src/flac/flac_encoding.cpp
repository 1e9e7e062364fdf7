#include "flac/flac_encoding.h"

#include "base/file_io.h"
#include "base/usable_cores.h"
#include "metadata/flac_comments.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <string>

#include <unistd.h>

// libFLAC exports this (since 1.3.0; Debian's symbols file for libflac12 lists it) but
// declares it only in a header it does not install. Each run's encoder would otherwise
// sign its own samples, a signature the file has no use for: the whole stream's is made
// here, once.
extern "C" FLAC__bool FLAC__stream_encoder_set_do_md5(FLAC__StreamEncoder* encoder,
                                                      FLAC__bool value);

namespace wavfx {

namespace {

// libsndfile's level; its blocks are 4096 frames, and a run is whole blocks.
constexpr unsigned kLevel = 5;
constexpr std::size_t kBlockFrames = 4096;
constexpr std::size_t kRunFrames = 32 * kBlockFrames;
constexpr std::size_t kStreamInfoAt = 8; // after "fLaC" and the block's own header

// The checks FLAC's frames carry: CRC-8 (x^8 + x^2 + x + 1) of the header, CRC-16
// (x^16 + x^15 + x^2 + 1) of the whole frame.
struct CrcTables {
    std::array<std::uint8_t, 256> crc8{};
    std::array<std::uint16_t, 256> crc16{};
    CrcTables() {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c8 = i, c16 = i << 8;
            for (int b = 0; b < 8; ++b) {
                c8 = (c8 & 0x80) ? (c8 << 1) ^ 0x07 : c8 << 1;
                c16 = (c16 & 0x8000) ? (c16 << 1) ^ 0x8005 : c16 << 1;
            }
            crc8[i] = std::uint8_t(c8);
            crc16[i] = std::uint16_t(c16);
        }
    }
};
const CrcTables kCrc;

std::uint8_t crc8(const char* bytes, std::size_t size) {
    std::uint8_t c = 0;
    for (std::size_t i = 0; i < size; ++i)
        c = kCrc.crc8[c ^ std::uint8_t(bytes[i])];
    return c;
}

std::uint16_t crc16(const char* bytes, std::size_t size) {
    std::uint16_t c = 0;
    for (std::size_t i = 0; i < size; ++i)
        c = std::uint16_t((c << 8) ^ kCrc.crc16[(c >> 8) ^ std::uint8_t(bytes[i])]);
    return c;
}

// c(x) · x^(8 · bytes) mod the CRC-16's polynomial: the CRC of bytes followed by that many
// zero bytes, as a CRC with no start value is linear: crc(H B) = shifted(crc(H), |B|) ^
// crc(B). A frame whose header changes then has its CRC mended from the old one, without
// reading its body again.
std::uint16_t multiplyMod(std::uint16_t a, std::uint16_t b) {
    std::uint16_t product = 0;
    for (int i = 15; i >= 0; --i) {
        product = std::uint16_t((product & 0x8000) ? (product << 1) ^ 0x8005 : product << 1);
        if (b & (1u << i))
            product ^= a;
    }
    return product;
}

std::uint16_t shifted(std::uint16_t c, std::size_t bytes) {
    std::uint16_t power = 0x100; // x^8
    for (; bytes > 0; bytes >>= 1, power = multiplyMod(power, power))
        if (bytes & 1)
            c = multiplyMod(c, power);
    return c;
}

// A frame's number as its header codes it (UTF-8's scheme, extended).
void putCoded(std::string& out, std::uint64_t v) {
    if (v < 0x80) {
        out += char(v);
        return;
    }
    int n = 2;
    while (n < 7 && v >= (std::uint64_t(1) << (5 * n + 1)))
        ++n;
    out += char(((0xFF00 >> n) & 0xFF) | (v >> (6 * (n - 1))));
    for (int i = n - 2; i >= 0; --i)
        out += char(0x80 | ((v >> (6 * i)) & 0x3F));
}

// The bytes of a frame's header before its CRC-8, past its coded number, and the whole
// header's length; none for bytes that are not a frame of fixed blocks.
bool headerParts(const std::uint8_t* f, std::size_t size, std::size_t& codedEnd,
                 std::size_t& headerEnd) {
    if (size < 6 || f[0] != 0xFF || f[1] != 0xF8)
        return false;
    std::size_t coded = 1;
    if (f[4] >= 0x80)
        while (coded < 7 && (f[4] & (0x80 >> coded)))
            ++coded;
    const unsigned block = f[2] >> 4, rate = f[2] & 0x0F;
    const std::size_t extra = (block == 6   ? 1
                               : block == 7 ? 2
                                            : 0) +
                              (rate == 12                 ? 1
                               : rate == 13 || rate == 14 ? 2
                                                          : 0);
    codedEnd = 4 + coded;
    headerEnd = codedEnd + extra + 1;
    return headerEnd + 2 <= size;
}

void putBigEndian(std::uint8_t* out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        out[i] = std::uint8_t(v);
}

} // namespace

struct FlacEncoding::Run {
    std::uint64_t index = 0; // its place among the runs
    std::vector<FLAC__int32> samples;
    std::size_t frames = 0;
    std::string bytes; // its frames, encoded
    std::vector<std::size_t> frameEnds;
    unsigned minBlock = 0, maxBlock = 0;
    Failure failure;
    bool done = false;
};

FlacEncoding::FlacEncoding(int fd, const SF_INFO& info, const std::vector<Tag>& tags)
    : fd_(fd), channels_(unsigned(info.channels)), rate_(unsigned(info.samplerate)) {
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    bits_ = subtype == SF_FORMAT_PCM_S8 ? 8 : subtype == SF_FORMAT_PCM_16 ? 16 : 24;
    const std::string header = "fLaC" + std::string("\x00\x00\x00\x22", 4) + std::string(34, '\0') +
                               flacCommentBlock(tags, true);
    if (!writeFully(fd_, header.data(), header.size()))
        fail(systemError("cannot write"));
}

FlacEncoding::~FlacEncoding() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

namespace {

FLAC__StreamEncoderWriteStatus written(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                       size_t bytes, uint32_t samples, uint32_t, void* client);
void finished(const FLAC__StreamEncoder*, const FLAC__StreamMetadata* metadata, void* client);

// Why an encoder failed, in words rather than libFLAC's constants.
std::string encoderFailure(FLAC__StreamEncoder* encoder, FLAC__StreamEncoderInitStatus init,
                           unsigned channels, unsigned bits, unsigned rate) {
    if (!encoder)
        return "not enough memory for an encoder";
    switch (init) {
    case FLAC__STREAM_ENCODER_INIT_STATUS_OK:
        break;
    case FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_NUMBER_OF_CHANNELS:
        return "FLAC holds 1 to 8 channels, not " + std::to_string(channels);
    case FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_BITS_PER_SAMPLE:
        return "FLAC holds 4 to 32 bits a sample, not " + std::to_string(bits);
    case FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_SAMPLE_RATE:
        return "FLAC holds no sample rate of " + std::to_string(rate) + " Hz";
    case FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR:
        if (FLAC__stream_encoder_get_state(encoder) == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR)
            return "not enough memory";
        return "the encoder did not start";
    default:
        return "the encoder refused its settings";
    }
    switch (FLAC__stream_encoder_get_state(encoder)) {
    case FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR:
        return "not enough memory";
    case FLAC__STREAM_ENCODER_VERIFY_DECODER_ERROR:
    case FLAC__STREAM_ENCODER_VERIFY_MISMATCH_IN_AUDIO_DATA:
        return "the encoded frames do not decode to their samples";
    default:
        return "the encoder failed";
    }
}

} // namespace

void FlacEncoding::encode(Run& run, unsigned channels, unsigned bits, unsigned rate) {
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__StreamEncoderInitStatus init = FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR;
    const bool ok =
        encoder && FLAC__stream_encoder_set_channels(encoder, channels) &&
        FLAC__stream_encoder_set_bits_per_sample(encoder, bits) &&
        FLAC__stream_encoder_set_sample_rate(encoder, rate) &&
        FLAC__stream_encoder_set_compression_level(encoder, kLevel) &&
        FLAC__stream_encoder_set_do_md5(encoder, false) &&
        (init = FLAC__stream_encoder_init_stream(encoder, written, nullptr, nullptr, finished,
                                                 &run)) == FLAC__STREAM_ENCODER_INIT_STATUS_OK &&
        // Runs of whole blocks make the frames one encoder would.
        FLAC__stream_encoder_get_blocksize(encoder) == kBlockFrames &&
        FLAC__stream_encoder_process_interleaved(encoder, run.samples.data(),
                                                 unsigned(run.frames)) &&
        FLAC__stream_encoder_finish(encoder);
    if (!ok)
        run.failure = "cannot encode FLAC: " + encoderFailure(encoder, init, channels, bits, rate);
    if (encoder)
        FLAC__stream_encoder_delete(encoder);
    run.samples = {};
}

namespace {

FLAC__StreamEncoderWriteStatus written(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                       size_t bytes, uint32_t samples, uint32_t, void* client) {
    // The encoder's own stream header and metadata come with no samples: the file has one.
    if (samples == 0)
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    auto& run = *static_cast<FlacEncoding::Run*>(client);
    run.bytes.append(reinterpret_cast<const char*>(buffer), bytes);
    run.frameEnds.push_back(run.bytes.size());
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

void finished(const FLAC__StreamEncoder*, const FLAC__StreamMetadata* metadata, void* client) {
    auto& run = *static_cast<FlacEncoding::Run*>(client);
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
        run.minBlock = metadata->data.stream_info.min_blocksize;
        run.maxBlock = metadata->data.stream_info.max_blocksize;
    }
}

} // namespace

bool FlacEncoding::add(const std::int32_t* x, std::size_t frames) {
    const unsigned shift = 32 - bits_;
    const std::size_t bytesPerSample = bits_ / 8;
    for (std::size_t done = 0; done < frames && error_.empty();) {
        if (!filling_) {
            filling_ = std::make_shared<Run>();
            filling_->index = nextRun_++;
            filling_->samples.reserve(kRunFrames * channels_);
        }
        const std::size_t take = std::min(frames - done, kRunFrames - filling_->frames);
        const std::int32_t* from = x + done * channels_;
        md5Bytes_.resize(take * channels_ * bytesPerSample);
        std::uint8_t* md5 = md5Bytes_.data();
        for (std::size_t i = 0; i < take * channels_; ++i) {
            const std::int32_t v = from[i] >> shift;
            filling_->samples.push_back(v);
            for (std::size_t b = 0; b < bytesPerSample; ++b)
                *md5++ = std::uint8_t(std::uint32_t(v) >> (8 * b));
        }
        md5_.add(md5Bytes_.data(), md5Bytes_.size());
        filling_->frames += take;
        frames_ += take;
        done += take;
        if (filling_->frames == kRunFrames)
            hand(std::move(filling_));
    }
    return error_.empty();
}

void FlacEncoding::hand(std::shared_ptr<Run> run) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.push_back(run);
        inFlight_.push_back(run);
        if (workers_.empty() && !alone_) {
            const unsigned cores = usableCores();
            // Room for every worker first: none is left running by a vector that fails to grow.
            workers_.reserve(cores);
            for (unsigned i = 0; i < cores; ++i) {
                try {
                    workers_.emplace_back([this] { work(); });
                } catch (const std::exception&) { // no thread, or no memory for one
                    break;                        // fewer encode
                }
            }
            alone_ = workers_.empty();
        }
    }
    if (alone_) {
        // No thread at all: each run is encoded here, in turn.
        encode(*run, channels_, bits_, rate_);
        std::lock_guard<std::mutex> lock(mutex_);
        run->done = true;
    }
    changed_.notify_all();
    writeDone(false);
    while (!alone_ && error_.empty() && inFlight_.size() > 2 * workers_.size())
        writeDone(true);
}

void FlacEncoding::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || !queued_.empty(); });
        // A stream given up (a failed write, a signal) is not encoded to its end.
        if (quit_)
            return;
        const std::shared_ptr<Run> run = queued_.front();
        queued_.pop_front();
        lock.unlock();
        encode(*run, channels_, bits_, rate_);
        lock.lock();
        run->done = true;
        changed_.notify_all();
    }
}

// Writes the runs at the front that are encoded, each frame numbered for its place in the
// stream; with `waitForOne`, waits for the first.
bool FlacEncoding::writeDone(bool waitForOne) {
    for (;;) {
        std::shared_ptr<Run> run;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (inFlight_.empty())
                return error_.empty();
            if (waitForOne)
                changed_.wait(lock, [&] { return inFlight_.front()->done; });
            if (!inFlight_.front()->done)
                return error_.empty();
            run = inFlight_.front();
            inFlight_.pop_front();
        }
        waitForOne = false;
        if (!run->failure.empty())
            fail(run->failure);
        if (!error_.empty())
            continue;
        std::string out;
        out.reserve(run->bytes.size() + run->frameEnds.size() * 8);
        std::size_t start = 0;
        for (const std::size_t end : run->frameEnds) {
            const auto* f = reinterpret_cast<const std::uint8_t*>(run->bytes.data() + start);
            std::size_t codedEnd = 0, headerEnd = 0;
            if (!headerParts(f, end - start, codedEnd, headerEnd)) {
                fail("cannot encode FLAC: the encoder made a frame of another kind");
                break;
            }
            const std::size_t at = out.size();
            out.append(reinterpret_cast<const char*>(f), 4);
            putCoded(out, framesWritten_++);
            out.append(reinterpret_cast<const char*>(f) + codedEnd, headerEnd - 1 - codedEnd);
            out += char(crc8(out.data() + at, out.size() - at));
            const std::size_t body = end - start - headerEnd - 2;
            out.append(reinterpret_cast<const char*>(f) + headerEnd, body);
            const auto old = std::uint16_t(f[end - start - 2] << 8 | f[end - start - 1]);
            const std::uint16_t check =
                old ^ shifted(crc16(reinterpret_cast<const char*>(f), headerEnd) ^
                                  crc16(out.data() + at, out.size() - at - body),
                              body);
            out += char(check >> 8), out += char(check & 0xFF);
            const auto bytes = unsigned(out.size() - at);
            minFrameBytes_ = std::min(minFrameBytes_, bytes);
            maxFrameBytes_ = std::max(maxFrameBytes_, bytes);
            start = end;
        }
        minBlock_ = run->minBlock, maxBlock_ = run->maxBlock;
        if (error_.empty() && !writeFully(fd_, out.data(), out.size()))
            fail(systemError("cannot write"));
    }
}

Failure FlacEncoding::finish() {
    if (filling_ && filling_->frames > 0) {
        if (workers_.empty()) {
            // One run alone: encoded here, without threads.
            encode(*filling_, channels_, bits_, rate_);
            filling_->done = true;
            std::lock_guard<std::mutex> lock(mutex_);
            inFlight_.push_back(filling_);
        } else {
            hand(std::move(filling_));
        }
    }
    filling_.reset();
    while (error_.empty() && !inFlight_.empty())
        writeDone(true);
    if (!error_.empty())
        return error_;
    std::uint8_t info[34] = {};
    putBigEndian(info, minBlock_, 2);
    putBigEndian(info + 2, maxBlock_, 2);
    putBigEndian(info + 4, minFrameBytes_, 3);
    putBigEndian(info + 7, maxFrameBytes_, 3);
    putBigEndian(info + 10,
                 std::uint64_t(rate_) << 44 | std::uint64_t(channels_ - 1) << 41 |
                     std::uint64_t(bits_ - 1) << 36 | frames_,
                 8);
    const std::array<std::uint8_t, 16> digest = md5_.digest();
    std::memcpy(info + 18, digest.data(), digest.size());
    if (::pwrite(fd_, info, sizeof info, kStreamInfoAt) != ssize_t(sizeof info))
        fail(systemError("cannot write"));
    return error_;
}

} // namespace wavfx
