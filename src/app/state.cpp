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

void applyToRead(const EffectHandler& effect, const EffectSettings& settings,
                 const std::function<void(const Samples&)>& published) {
    veffect.publish(applyEffect(effect, settings, vsamps, wav::memoryAvailable() / sizeof(double),
                                stepProgress));
    if (published)
        published(veffect.current());
}

void doRemoveDC() { applyToRead(removeDcEffect, {}); }
void doNormalize(double targetDb) {
    applyToRead(normalizeEffect, with(&EffectSettings::normalizeDb, targetDb));
}
void doAmplify(double target) {
    applyToRead(amplifyEffect, with(&EffectSettings::amplifyPeak, target));
}
void doReverse() { applyToRead(reverseEffect, {}); }

void doEchos() {
    applyToRead(echoEffect,
                with(&EffectSettings::echo, EchoParams{echo_num, echo_delay, echo_damp}),
                [](const Samples& out) { debugLines().postClipped(DebugLines::above(out, 1.0)); });
}

void doChangeSpeed(double rate) {
    applyToRead(speedEffect, with(&EffectSettings::speedRate, rate));
}

void doRandomSnips(QLabel* label, const RandomInt& randomInt) {
    EffectSettings settings = with(&EffectSettings::snips, SnipParams{snip_maxLen, snip_reps});
    settings.randomInt = randomInt;
    applyToRead(snipsEffect, settings, [label](const Samples& out) {
        const int count = static_cast<int>(out.size());
        label->setNum(count / kSampleRate);
        const quint64 size = out.size();
        // After the lines of an Echo applied before it.
        debugLines().post([count, size] { qDebug() << "count " << count << " " << size; });
    });
}
