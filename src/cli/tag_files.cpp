#include "cli/tag_files.h"

#include "base/failure_text.h"
#include "base/threads_at_once.h"
#include "base/usable_cores.h"
#include "cli/json_text.h"
#include "cli/messages.h"
#include "formats/format_names.h"
#include "metadata/level_tag_text.h"
#include "metadata/level_tag_writing.h"
#include "metadata/tag_names.h"
#include "sound_file/read_warnings.h"
#include "sound_file/reader.h"
#include "stats/file_loudness.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <sstream>

namespace {

constexpr double kReplayGainReference = -18.0, kR128Reference = -23.0;

// A file as it was measured: its container's convention, its loudness, and what it
// said on the way; or why it cannot be tagged.
struct FileMeasured {
    int format = 0;
    std::optional<Loudness> loudness;
    bool tagged = false; // it has loudness tags already
    std::vector<std::string> warnings;
    std::string failure;
};

bool hasLevelTags(const wavfx::Metadata& metadata) {
    const auto level = [](const std::string& name) { return wavfx::describesLevel(name); };
    if (std::any_of(metadata.tags.begin(), metadata.tags.end(),
                    [&](const wavfx::Tag& tag) { return level(tag.name); }))
        return true;
    if (!metadata.id3)
        return false;
    const std::vector<wavfx::Id3Text> texts = metadata.id3->texts();
    return std::any_of(texts.begin(), texts.end(), [&](const wavfx::Id3Text& text) {
        return text.frame.rfind("TXXX:", 0) == 0 && level(text.frame.substr(5));
    });
}

FileMeasured measure(const std::string& path, bool atOnce, bool keepBlocks) {
    FileMeasured m;
    wavfx::Reader reader(path);
    if (!reader.ok()) {
        m.failure = cannotText("read", path, reader.error());
        return m;
    }
    m.format = reader.info().format;
    if (wavfx::levelTagsOf(m.format) == wavfx::LevelTags::None) {
        m.failure = cannotText("tag", path,
                               wavfx::containerName(m.format) +
                                   " files have no convention for loudness tags");
        return m;
    }
    if (const std::string refusal = reader.rateRefusal(); !refusal.empty()) {
        m.failure = cannotText("read", path, refusal);
        return m;
    }
    m.tagged = hasLevelTags(reader.metadata());
    try {
        LoudnessReading reading;
        reading.keepBlocks = keepBlocks;
        reading.alone = atOnce;
        m.loudness = fileLoudness(reader, reading);
    } catch (const CannotMeasure& e) {
        m.failure = cannotText("measure", path, e.what());
        return m;
    } catch (const std::bad_alloc&) {
        m.failure = cannotText("measure", path, "not enough memory");
        return m;
    }
    if (const std::string why = reader.readError(); !why.empty()) {
        m.failure = cannotText("read", path, why);
        return m;
    }
    m.warnings = wavfx::readWarnings(path, reader, m.loudness->frames, false);
    return m;
}

// The tags of a file of this convention at this level, and its album's where given.
std::vector<wavfx::Tag> levelTags(wavfx::LevelTags convention, const Loudness& track,
                                  const std::optional<ProgrammeLevel>& album) {
    if (convention == wavfx::LevelTags::Opus) {
        std::vector<wavfx::Tag> tags{
            {"R128_TRACK_GAIN", wavfx::r128GainText(kR128Reference - track.integrated)}};
        if (album)
            tags.push_back(
                {"R128_ALBUM_GAIN", wavfx::r128GainText(kR128Reference - album->integrated)});
        return tags;
    }
    std::vector<wavfx::Tag> tags{
        {"REPLAYGAIN_TRACK_GAIN", wavfx::replayGainText(kReplayGainReference - track.integrated)},
        {"REPLAYGAIN_TRACK_PEAK", wavfx::replayGainPeakText(track.truePeak)},
        {"REPLAYGAIN_REFERENCE_LOUDNESS", "-18.00 LUFS"}};
    if (album) {
        tags.push_back({"REPLAYGAIN_ALBUM_GAIN",
                        wavfx::replayGainText(kReplayGainReference - album->integrated)});
        tags.push_back({"REPLAYGAIN_ALBUM_PEAK", wavfx::replayGainPeakText(album->truePeak)});
    }
    return tags;
}

std::string report(const std::string& path, const Loudness& loudness,
                   const std::vector<wavfx::Tag>& tags, bool written, bool json) {
    std::ostringstream out;
    if (!json) {
        for (const wavfx::Tag& tag : tags)
            out << "tag " << tag.name << ": " << tag.value << '\n'; // ASCII, as written
        return out.str();
    }
    JsonMeasures measures;
    std::string members;
    for (const wavfx::Tag& tag : tags)
        members +=
            (members.empty() ? "" : ",") + jsonString(tag.name) + ":" + jsonString(tag.value);
    out << "{\"file\":" << jsonString(path) << ","
        << measures.member("integrated_lufs", loudness.integrated) << ","
        << measures.member("true_peak_dbtp", 20.0 * std::log10(loudness.truePeak)) << ",\"tags\":{"
        << members << "},\"written\":" << (written ? "true" : "false") << measures.notFinite()
        << "}\n";
    return out.str();
}

} // namespace

ExitStatus tagFiles(const CliCommand& command, std::ostream& out, std::ostream& err) {
    const std::vector<std::string>& files = command.inputs;
    const unsigned jobs = command.jobs ? command.jobs : unsigned(wavfx::usableCores());
    // Files measured at once each take one thread; one alone takes every core.
    const bool atOnce = std::min<std::size_t>(jobs, files.size()) > 1;
    std::vector<FileMeasured> measured(files.size());
    wavfx::eachAtOnce(files.size(), jobs, [&](std::size_t i) {
        measured[i] = measure(files[i], atOnce, command.album);
    });
    ExitStatus status = ExitStatus::Success;
    std::optional<ProgrammeLevel> album;
    if (command.album) {
        std::vector<const std::vector<double>*> blocks;
        album = ProgrammeLevel{0.0, 0.0, nullptr};
        for (const FileMeasured& m : measured) {
            if (!m.failure.empty()) {
                failure(err, m.failure + " (--album measures every file first)");
                return ExitStatus::Failure;
            }
            blocks.push_back(&m.loudness->blockEnergies);
            album->truePeak = std::max(album->truePeak, m.loudness->truePeak);
        }
        album->integrated = gatedLoudness(blocks);
        if (!std::isfinite(album->integrated)) {
            failure(err, "cannot tag the album: it has no integrated loudness (it is silent, "
                         "or each file is shorter than 400 ms)");
            return ExitStatus::Failure;
        }
    }
    std::vector<std::string> reports(files.size()), failures(files.size());
    std::vector<std::vector<std::string>> warnings(files.size());
    wavfx::eachAtOnce(files.size(), jobs, [&](std::size_t i) {
        FileMeasured& m = measured[i];
        warnings[i] = m.warnings;
        if (!m.failure.empty()) {
            failures[i] = m.failure;
            return;
        }
        const Loudness& l = *m.loudness;
        if (!std::isfinite(l.integrated)) {
            warnings[i].push_back(files[i] +
                                  ": it has no integrated loudness (it is silent, or shorter "
                                  "than 400 ms): it was left as it is");
            return;
        }
        const std::vector<wavfx::Tag> tags = levelTags(wavfx::levelTagsOf(m.format), l, album);
        if (command.apply.noClobber && m.tagged) {
            warnings[i].push_back(files[i] + ": it has loudness tags already: left as it is (-n)");
            reports[i] = report(files[i], l, tags, false, command.json);
            return;
        }
        if (const wavfx::Failure why = wavfx::writeTagsInPlace(files[i], m.format, tags);
            !why.empty()) {
            failures[i] = cannotText("tag", files[i], why);
            return;
        }
        reports[i] = report(files[i], l, tags, true, command.json);
    });
    bool anyShown = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (const std::string& warning : warnings[i])
            warn(err, warning);
        if (!failures[i].empty()) {
            failure(err, failures[i]);
            status = ExitStatus::Failure;
        } else if (!reports[i].empty()) {
            // Under a heading as the other reports of several files are.
            if (files.size() > 1 && !command.json)
                out << (anyShown ? "\n" : "") << "==> " << printable(files[i]) << " <==\n";
            out << reports[i];
            anyShown = true;
        }
    }
    return status;
}
