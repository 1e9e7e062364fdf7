#include "app/state.h"

#include "app/debug_lines.h"

#include "wav/memory_fit.h"
#include "wav/read_file.h"
#include "wav/write_file.h"

#include <QDebug>
#include <QLabel>

SharedSamples vsamps;
PublishedSamples veffect;
SF_INFO mysfinfo{};
Progress stepProgress;

// The effects' parameters start where wavfx-cli's defaults are.
namespace {
const EffectSettings kStart;
} // namespace

double changeSpeed_rate = kStart.speedRate;
int echo_num = kStart.echo.count;
double echo_delay = kStart.echo.delayMs;
double echo_damp = kStart.echo.damp;
int snip_maxLen = kStart.snips.length;
int snip_reps = kStart.snips.reps;

Samples readWav(std::string path, std::string* error, std::vector<std::string>* warnings) {
    wav::ReadResult read = wav::readFile(path, stepProgress);
    mysfinfo.frames = read.info.frames;
    mysfinfo.samplerate = read.info.samplerate;
    mysfinfo.channels = read.info.channels;
    mysfinfo.format = read.info.format;
    if (error)
        *error = read.error;
    if (warnings)
        *warnings = std::move(read.warnings);
    return std::move(read.samples);
}

bool writeWav(std::string path, const Samples& samples, std::string* error) {
    const std::string reason = wav::writeFile(path, samples, stepProgress);
    if (error)
        *error = reason;
    return reason.empty();
}

namespace {

// An effect of the samples as read, refused (std::bad_alloc) before it allocates a result
// that memory cannot hold beside the samples and the result they replace.
Samples applied(const EffectHandler& effect, const EffectSettings& settings) {
    return applyEffect(effect, settings, vsamps, wav::memoryAvailable() / sizeof(double),
                       stepProgress);
}

} // namespace

void doRemoveDC() { veffect.publish(applied(removeDcEffect, {})); }
void doNormalize(double targetDb) {
    veffect.publish(applied(normalizeEffect, with(&EffectSettings::normalizeDb, targetDb)));
}
void doAmplify(double target) {
    veffect.publish(applied(amplifyEffect, with(&EffectSettings::amplifyPeak, target)));
}
void doReverse() { veffect.publish(applied(reverseEffect, {})); }

void doEchos() {
    Samples out = applied(echoEffect,
                          with(&EffectSettings::echo, EchoParams{echo_num, echo_delay, echo_damp}));
    DebugLines::Mask above = DebugLines::above(out, 1.0);
    veffect.publish(std::move(out));
    debugLines().postClipped(std::move(above));
}

void doChangeSpeed(double rate) {
    veffect.publish(applied(speedEffect, with(&EffectSettings::speedRate, rate)));
}

void doRandomSnips(QLabel* label, const RandomInt& randomInt) {
    EffectSettings settings = with(&EffectSettings::snips, SnipParams{snip_maxLen, snip_reps});
    settings.randomInt = randomInt;
    Samples out = applied(snipsEffect, settings);
    const int count = static_cast<int>(out.size());
    label->setNum(count / 44100.0);
    const quint64 size = out.size();
    veffect.publish(std::move(out));
    // After the lines of an Echo applied before it.
    debugLines().post([count, size] { qDebug() << "count " << count << " " << size; });
}
