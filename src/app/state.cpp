#include "app/state.h"

#include "app/debug_lines.h"

#include "base/memory_fit.h"
#include "sound_file/loading.h"
#include "sound_file/saving.h"

#include <QDebug>
#include <QLabel>

#include <memory>

SharedSamples vsamps;
PublishedSamples veffect;
SF_INFO mysfinfo{};
Progress stepProgress;

// The effects' parameters start where wavfx-cli's defaults are.
namespace {
// Stays above the variables below: objects in one file are initialized in the order of their
// definitions, and these copy from it.
const EffectSettings kStart;
} // namespace

double changeSpeed_rate = kStart.speedRate;
int echo_num = kStart.echo.count;
double echo_delay = kStart.echo.delayMs;
double echo_damp = kStart.echo.damp;
int snip_maxLen = kStart.snips.length;
int snip_reps = kStart.snips.reps;

Samples readWav(std::string path, std::string* error, std::vector<std::string>* warnings) {
    return keepRead(wavfx::loadSound(path, stepProgress), error, warnings);
}

Samples keepRead(wavfx::ReadResult read, std::string* error, std::vector<std::string>* warnings) {
    mysfinfo.frames = read.info.frames;
    mysfinfo.samplerate = read.info.samplerate;
    mysfinfo.channels = read.info.channels;
    mysfinfo.format = read.info.format;
    if (error)
        *error = read.failure;
    if (warnings)
        *warnings = std::move(read.warnings);
    return std::move(read.samples);
}

bool writeWav(std::string path, const Samples& samples, std::string* error) {
    const std::string reason = wavfx::saveWindowFile(path, samples, stepProgress);
    if (error)
        *error = reason;
    return reason.empty();
}

namespace {

// The effect's result from vsamps, computed now.
std::shared_ptr<Samples> computed(const EffectHandler& effect, const EffectSettings& settings) {
    return std::make_shared<Samples>(applyEffect(effect, settings, vsamps,
                                                 wavfx::memoryAvailable() / sizeof(double),
                                                 stepProgress, vsamps.summary()));
}

// What publishes `out` as veffect, then does `after` with it.
std::function<void()> publishing(std::shared_ptr<Samples> out,
                                 std::function<void(const Samples&)> after = {}) {
    // std::function needs a copyable callable, so the result is held by pointer. Publishing moves
    // the samples out, so this is to be called once.
    return [out = std::move(out), after = std::move(after)] {
        veffect.publish(std::move(*out));
        if (after)
            after(veffect.current());
    };
}

EffectStep plainStep(const EffectHandler& effect, const EffectSettings& settings) {
    // The settings are copied, so a control moved later does not change the step; the effect is
    // held by reference and must outlive it.
    return [&effect, settings] { return publishing(computed(effect, settings)); };
}

} // namespace

EffectStep removeDcStep() { return plainStep(removeDcEffect, {}); }

EffectStep normalizeStep(double targetDb) {
    return plainStep(normalizeEffect, with(&EffectSettings::normalizeDb, targetDb));
}

EffectStep amplifyStep(double target) {
    return plainStep(amplifyEffect, with(&EffectSettings::amplifyPeak, target));
}

EffectStep reverseStep() { return plainStep(reverseEffect, {}); }

EffectStep echoStep() {
    // The globals are read here, while the step is made, and not on the thread that computes.
    const EffectSettings settings =
        with(&EffectSettings::echo, EchoParams{echo_num, echo_delay, echo_damp});
    return [settings] {
        // The mask must be taken before publishing moves the samples away. At one bit each,
        // 10,584,000 samples (four minutes) need 165,375 words, about 1.3 MB.
        std::shared_ptr<Samples> out = computed(echoEffect, settings);
        // Found beside the effect, as it is a pass over the whole result.
        auto clipped = std::make_shared<DebugLines::Mask>(DebugLines::above(*out, 1.0));
        return publishing(std::move(out), [clipped](const Samples&) {
            debugLines().postClipped(std::move(*clipped));
        });
    };
}

EffectStep changeSpeedStep(double rate) {
    return plainStep(speedEffect, with(&EffectSettings::speedRate, rate));
}

EffectStep randomSnipsStep(QLabel* label, const RandomInt& randomInt) {
    EffectSettings settings = with(&EffectSettings::snips, SnipParams{snip_maxLen, snip_reps});
    settings.randomInt = randomInt;
    return [label, settings] {
        return publishing(computed(snipsEffect, settings), [label](const Samples& out) {
            const int count = static_cast<int>(out.size());
            // Integer division drops the part second: at 44100 Hz, 100,000 samples show as 2.
            label->setNum(count / kSampleRate);
            // The line captures plain numbers, as it is written later on another thread, when
            // veffect may have been replaced.
            const quint64 size = out.size();
            // After the lines of an Echo applied before it.
            debugLines().post([count, size] { qDebug() << "count " << count << " " << size; });
        });
    };
}

// The three calls make the step, compute the result and publish it.
void doRemoveDC() { removeDcStep()()(); }
void doNormalize(double targetDb) { normalizeStep(targetDb)()(); }
void doAmplify(double target) { amplifyStep(target)()(); }
void doReverse() { reverseStep()()(); }
void doEchos() { echoStep()()(); }
void doChangeSpeed(double rate) { changeSpeedStep(rate)()(); }
void doRandomSnips(QLabel* label, const RandomInt& randomInt) {
    randomSnipsStep(label, randomInt)()();
}
