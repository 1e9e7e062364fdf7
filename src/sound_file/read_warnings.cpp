#include "sound_file/read_warnings.h"

#include "base/samples.h"

#include <algorithm>
#include <iomanip>
#include <locale>
#include <sstream>

namespace wavfx {

namespace {

std::string secondsAt(std::uint64_t frame, int rate) {
    std::ostringstream when;
    when.imbue(std::locale::classic());
    when << std::fixed << std::setprecision(3) << (rate > 0 ? double(frame) / rate : 0.0);
    return when.str() + " s";
}

std::string changeWarning(const std::string& name, const FlacFrames::Change& change, int rate) {
    using Of = FlacFrames::Change::Of;
    const std::string at =
        " at frame " + std::to_string(change.at) + " (" + secondsAt(change.at, rate) + ")";
    const std::string from = std::to_string(change.from), to = std::to_string(change.to);
    switch (change.of) {
    case Of::Channels:
        return name + " changes from " + from + " to " + to + " channels" + at +
               "; what follows was not read";
    case Of::Rate:
        return name + " changes its sample rate from " + from + " to " + to + " Hz" + at +
               "; all of it was read at " + std::to_string(rate) + " Hz";
    case Of::Depth:
        break;
    }
    return name + " changes its bit depth from " + from + " to " + to + " bits" + at +
           "; all of it was read, each sample at its own depth";
}

} // namespace

std::string shortfallWarning(const std::string& name, std::uint64_t delivered,
                             std::uint64_t claimed) {
    return name + " ends after " + std::to_string(delivered) + " of " + std::to_string(claimed) +
           " frames; the rest is missing";
}

std::string damageWarning(const std::string& name, std::uint64_t at, std::uint64_t lost, int rate) {
    return name + " is damaged at frame " + std::to_string(at) + " (" + secondsAt(at, rate) +
           "): " + std::to_string(lost) + " frames could not be decoded and were left out; what " +
           "follows was read";
}

std::string rateWarning(const std::string& name, int rate) {
    return name + " is " + std::to_string(rate) + " Hz; wavfx measures, plays and saves at " +
           std::to_string(kSampleRateHz) + " Hz";
}

std::string nonFiniteWarning(const std::string& name, const Reader& reader) {
    const std::optional<std::uint64_t> count = reader.nonFiniteSamples();
    if (!count || *count == 0)
        return {};
    return name + " holds " + std::to_string(*count) +
           (*count == 1 ? " sample that is not a finite number"
                        : " samples that are not finite numbers") +
           " (NaN or infinite)";
}

std::vector<std::string> readWarnings(const std::string& name, const Reader& reader,
                                      std::uint64_t delivered, bool atTheWindowsRate) {
    std::vector<std::string> warnings;
    const auto claimed = reader.claimedFrames();
    const std::uint64_t lost = reader.framesLostToDamage();
    if (lost > 0)
        warnings.push_back(
            damageWarning(name, reader.firstDamageAt(), lost, reader.info().samplerate));
    const std::vector<FlacFrames::Change> changes = reader.formChanges();
    for (const FlacFrames::Change& change : changes)
        warnings.push_back(changeWarning(name, change, reader.info().samplerate));
    const bool stopped = std::any_of(changes.begin(), changes.end(), [](const auto& change) {
        return change.of == FlacFrames::Change::Of::Channels;
    });
    // Frames that are there but cannot be decoded are not missing: one line says which.
    if (reader.nothingDecoded())
        warnings.push_back(name + " is damaged: none of its frames could be decoded");
    // What follows a change of channels is there, and said not to be read.
    else if (claimed && delivered + lost < *claimed && !stopped)
        warnings.push_back(shortfallWarning(name, delivered, *claimed));
    else if (claimed && delivered > *claimed &&
             (reader.info().format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
        // libFLAC decodes every frame there is, past a count too low.
        warnings.push_back(name + " holds " + std::to_string(delivered) +
                           " frames, more than the " + std::to_string(*claimed) +
                           " its header counts; all were read");
    else if (reader.cutWithoutACount())
        warnings.push_back(name + " was cut short: it ends after " + std::to_string(delivered) +
                           " frames; the rest is missing");
    if (reader.unreadBytes() > 0)
        warnings.push_back(name + ": its header says its data is empty, but " +
                           std::to_string(reader.unreadBytes()) +
                           " bytes follow it; they were not read");
    if (const std::size_t lists = reader.listsPassedOver(); lists > 0)
        warnings.push_back(name + ": " +
                           (lists == 1 ? "its LIST chunk is damaged (a part of it has a "
                                         "negative size, or runs past its end); it was passed over"
                                       : std::to_string(lists) +
                                             " of its LIST chunks are damaged (a part of each "
                                             "has a negative size, or runs past its end); they "
                                             "were passed over"));
    if (reader.framesLeftOut() > 0)
        warnings.push_back(name + ": its decoder gives " + std::to_string(reader.framesLeftOut()) +
                           " frames past the end of its data; they were left out");
    if (const std::string notFinite = nonFiniteWarning(name, reader); !notFinite.empty())
        warnings.push_back(notFinite);
    if (atTheWindowsRate && reader.ok() && reader.info().samplerate != kSampleRateHz)
        warnings.push_back(rateWarning(name, reader.info().samplerate));
    return warnings;
}

} // namespace wavfx
