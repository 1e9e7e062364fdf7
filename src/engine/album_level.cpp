#include "engine/album_level.h"

#include "base/failure_text.h"
#include "base/threads_at_once.h"
#include "engine/step_line.h"
#include "engine/stream_apply.h"
#include "sound_file/reader.h"
#include "stats/file_loudness.h"

#include <algorithm>
#include <new>

namespace {

// One file's loudness with its blocks; the reason it could not be measured otherwise.
// `alone`: measured on the caller's thread alone, other files meanwhile on theirs.
wavfx::Made<Loudness> measured(const std::string& path, bool asWindow, bool alone) {
    wavfx::Reader reader(path);
    if (!reader.ok())
        return {{}, cannotText("read", path, reader.error())};
    if (const std::string refusal = reader.rateRefusal(); !asWindow && !refusal.empty())
        return {{}, cannotText("read", path, refusal)};
    try {
        LoudnessReading reading;
        reading.asWindow = asWindow;
        reading.keepBlocks = true;
        reading.alone = alone;
        Loudness loudness = fileLoudness(reader, reading);
        if (const std::string why = reader.readError(); !why.empty())
            return {{}, cannotText("read", path, why)};
        return {std::move(loudness), {}};
    } catch (const CannotMeasure& e) {
        return {{}, cannotText("measure", path, e.what())};
    } catch (const std::bad_alloc&) {
        return {{}, cannotText("measure", path, "not enough memory")};
    }
}

} // namespace

wavfx::Made<ProgrammeLevel> albumLevel(const std::vector<std::string>& inputs,
                                       const ApplyRequest& request, std::size_t step,
                                       unsigned threads) {
    std::vector<wavfx::Made<Loudness>> each(inputs.size());
    const bool atOnce = std::min<std::size_t>(threads, inputs.size()) > 1;
    wavfx::eachAtOnce(inputs.size(), threads, [&](std::size_t i) {
        // A first step reads the file itself, once through.
        each[i] = step == 0 ? measured(inputs[i], request.asWindow, atOnce)
                            : loudnessBeforeStep(request, step, inputs[i]);
    });
    ProgrammeLevel album{0.0, 0.0, nullptr};
    std::vector<double> blocks;
    for (const wavfx::Made<Loudness>& file : each) {
        if (!file.failure.empty())
            return {album, file.failure};
        blocks.insert(blocks.end(), file.value.blockEnergies.begin(),
                      file.value.blockEnergies.end());
        album.truePeak = std::max(album.truePeak, file.value.truePeak);
    }
    album.integrated = gatedLoudness({&blocks});
    album.blocks = std::make_shared<const std::vector<double>>(std::move(blocks));
    return {album, {}};
}

std::size_t loudnessStep(const ApplyRequest& request) {
    const std::vector<ApplyStep> steps = stepsOf(request);
    for (std::size_t k = 0; k < steps.size(); ++k)
        if (steps[k].settings.normalizeLufs)
            return k;
    return 0;
}
