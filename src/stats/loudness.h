#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// Loudness as EBU R 128 and ITU-R BS.1770-4 measure it, through libebur128: integrated
// loudness (gated at -70 LUFS and -10 LU), loudness range (EBU Tech 3342 of 2016, from
// the short-term loudness every 100 ms), the highest momentary (400 ms) and short-term
// (3 s) loudness, true peak (4x oversampled) and sample peak, for the programme and each
// channel.

// How BS.1770 counts each channel (libebur128's channel positions): from a WAVE channel
// mask where the file has one, else the usual order for the count (L R C LFE, then the
// surrounds); the LFE is left out, surrounds weigh 1.41. One channel counts once, or,
// with `dualMono`, as the two channels of a mono programme.
std::vector<int> bs1770Channels(std::size_t channels, std::optional<std::uint32_t> mask,
                                bool dualMono);

struct ChannelPeaks {
    double truePeak = 0.0;   // linear, as a sample's magnitude
    double samplePeak = 0.0; // linear
};

struct Loudness {
    double integrated;   // LUFS; minus infinity where no block passes the gates
    double range;        // LU; 0 where there are too few short-term blocks
    double momentaryMax; // LUFS; minus infinity for a sound shorter than 400 ms
    double shortTermMax; // LUFS; minus infinity for a sound shorter than 3 s
    double truePeak;     // linear: the highest of the channels'
    double samplePeak;   // linear
    std::vector<ChannelPeaks> channels;
    std::uint64_t frames = 0;
    std::uint64_t nonFinite = 0; // samples that are not finite numbers, measured as silence
    // The mean weighted energy of each 400 ms block, a block every 100 ms, as libebur128
    // measures them; kept only when the meter is asked to (an album's loudness).
    std::vector<double> blockEnergies;
};

// The level a loudness normalization starts from: a sound's, or an album's, with the
// energies of its 400 ms blocks, which a gain moves across the gates.
struct ProgrammeLevel {
    double integrated; // LUFS
    double truePeak;   // linear
    std::shared_ptr<const std::vector<double>> blocks;
};

// The loudness in LUFS of a mean weighted energy (minus infinity for none), and the
// energy of a loudness (none for minus infinity), as BS.1770 relates them.
double lufsOfEnergy(double energy);
double energyOfLufs(double lufs);

// A sound's level, from its figures measured with their blocks kept.
ProgrammeLevel programmeLevel(const Loudness& loudness);

// The integrated loudness of several sounds as one programme, from their blocks, each
// energy multiplied by `factor` (a gain's, squared): BS.1770's gates (-70 LUFS, then
// 10 LU below the loudness of the blocks above it) over every block of every sound.
// Minus infinity where no block passes.
double gatedLoudness(const std::vector<const std::vector<double>*>& blockEnergies,
                     double factor = 1.0);

// A sound libebur128 cannot measure: a rate or a channel count it refuses.
struct CannotMeasure : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Measures a sound of interleaved frames handed over in blocks of any size, a second of
// sound at a time, on a crew of threads while the next second is read: one measures the
// programme's loudness, the others each channel's peaks, each channel's second cut in
// `lanes` stretches measured at once. A stretch's meter is first fed the samples just
// before it, which its oversampling filter holds (its peaks then are not taken), so
// that the figures are those of one meter fed the whole sound.
class LoudnessMeter {
  public:
    // `lanes` 0: as many as the cores the process may use leave to each channel.
    // `keepBlocks`: the figures keep the sound's block energies. `alone`: every part is
    // measured on the caller's thread, in one lane, no crew started (for sounds measured
    // at once, each on a thread of its own).
    // Throws CannotMeasure for a rate or channel count libebur128 refuses.
    LoudnessMeter(std::size_t channels, unsigned long rate, const std::vector<int>& positions,
                  std::size_t lanes = 0, bool keepBlocks = false, bool alone = false);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void add(const double* frames, std::size_t count);
    // Measures what is left and gives the figures; the meter takes no more frames.
    Loudness finish();

  private:
    void dispatch();
    void measureProgramme();
    void measurePeaks(std::size_t lane);

    struct Meters; // libebur128's, and the crew that feeds them
    std::size_t channels_;
    unsigned long rate_;
    std::size_t lanes_;
    bool keepBlocks_;
    std::unique_ptr<Meters> meters_;
    std::vector<double> filling_, measured_;
    std::size_t filled_ = 0;
    std::uint64_t dispatched_ = 0, nonFinite_ = 0;
};
