#include "cli/usage_text.h"

#include "effects/effect_list.h"

#include "base/number_text.h"
#include "effects/effect.h"
#include "formats/format_names.h"
#include "formats/named_formats.h"

#include <algorithm>
#include <utility>

namespace {

// Widens to `width`, but by one space at least, so a long text pushes its line right instead of
// being cut or touching the next column: at width 16, 9 characters become 16 and 16 become 17.
std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(text.size() + 1, width), ' ');
    return text;
}

std::string rangeOf(const EffectOption& option) {
    std::string range = shortestNumber(option.min) + ".." + shortestNumber(option.max);
    // The default is asked for only once the option is known to have one.
    if (option.hasDefault())
        range += ", default " + shortestNumber(option.defaultValue());
    return range;
}

// An effect's options, a line each, indented by `indent`.
std::string optionLines(const EffectHandler& effect, std::size_t indent) {
    std::string lines;
    for (const EffectOption& option : effect.options) {
        const std::string flag = std::string(option.name) + ' ' + option.placeholder;
        const bool bracketed = !option.hasDefault() && !option.required;
        lines += std::string(indent, ' ') + padded(bracketed ? '[' + flag + ']' : flag, 16) +
                 option.help + " (" + rangeOf(option) + ")\n";
    }
    return lines;
}

} // namespace

std::string cliUsage() {
    std::string usage = R"(Usage:
  wavfx-cli info [--json] FILE...   the file information lines of each FILE
                                    (--json: one JSON object a file, its header)
  wavfx-cli stats [--json] FILE...  the statistics lines of each FILE's samples as
                                    read, mixed, then of each channel (--json: one
                                    JSON object a file)
  wavfx-cli loudness [--json] [--dual-mono] [-j N] FILE...
                                    EBU R 128 loudness of each FILE: integrated
                                    (LUFS), range (LU), true peak (dBTP), sample
                                    peak (dBFS), highest momentary and short-term,
                                    each channel's peaks (--dual-mono: one channel
                                    counts as the two of a mono programme;
                                    -j N: N files at once, default one per core)
  wavfx-cli tag [--album] [-j N] [--json] [-n] FILE...
                                    measure each FILE and write its ReplayGain 2.0
                                    tags in place, no sample touched (FLAC, Ogg
                                    Vorbis, Opus R128, WAV and AIFF ID3 frames)
    --album             the album's gain and peak too, the FILEs as one programme
    -j, --jobs N        N files at once (default: one per core)
    -n, --no-clobber    leave a file that has loudness tags as it is
  wavfx-cli apply EFFECT [OPTIONS] IN OUT
                                    read IN, apply EFFECT to each of its channels,
                                    save OUT with IN's channels, rate, container and
                                    encoding (OUT's extension may name another
                                    container: see below)
  wavfx-cli apply EFFECT [OPTIONS] --out-dir DIR [-j N] IN...
                                    the same for each IN, saved in DIR under its
                                    name; DIR and its parents are made when missing
  wavfx-cli apply EFFECT [OPTIONS] EFFECT [OPTIONS]... IN OUT
                                    a chain: each effect applied to the one before's
                                    result, in 64-bit floats, only the last written
    -j, --jobs N        with --out-dir: N files at once (default: one per core)
    -n, --no-clobber    never replace an existing OUT (a batch skips it)
    --sync              flush a result to disk before it replaces a file (done
                        anyway where it replaces IN itself)
    --json              one JSON object a file done, skipped or failed
    --dither            TPDF dither at an integer result's last bit before it is
                        rounded, as SoX dithers; [--seed S] makes it reproducible
    --album             normalize to a loudness: every IN gets the one gain
                        that brings them all, as one album, to it
    --encoding E        )";
    usage += wavfx::encodingWords(", ") + " instead of IN's\n";
    usage += R"(    --as-window         the window's result: the mean of the channels, at
                        44100 Hz, saved as a mono 64-bit float WAV file
)";
    for (const EffectHandler* effect : effectHandlers()) {
        usage += "      " + padded(effect->name, 11) + effect->about + '\n';
        usage += optionLines(*effect, 8);
    }
    usage += R"(  wavfx-cli --help | --version

OUT's extension names the container of its result (another is refused):
)";
    usage += "  " + wavfx::extensionList() + "\n";
    usage += R"(
A FILE, IN or OUT of - is standard input or output (written as WAV). Integer
samples are rounded to the nearest step; those beyond the range are clipped and
counted in a warning. Samples that are not finite numbers (NaN, infinities) are
left out of the levels an effect measures (the window's result keeps the window's
arithmetic). --quiet (-q), before or after the command, silences the
progress line and warnings; apply's own options may come before its effect too. --help (-h), alone or after a command, prints this;
after an effect of apply, that effect's own options.
Options may also be written --name=VALUE; -- ends the options.
Bytes of a file name that are not UTF-8 are written in JSON as \udc80..\udcff
(Python: os.fsencode gives the name back). Audio is not written to a terminal.
Exit status: 0 on success, 1 when a file cannot be read or written, 2 on a usage
error, 128+N when ended by signal N.
)";
    return usage;
}

std::string effectUsage(const EffectHandler& effect) {
    const std::string name = effect.name;
    std::string usage = "Usage: wavfx-cli apply [EFFECT [OPTIONS]]... " + name +
                        (effect.options.empty() ? "" : " [OPTIONS]") +
                        " [EFFECT [OPTIONS]]... IN OUT\n\n" + name + ": " + effect.about + '\n';
    if (!effect.options.empty())
        usage += "\nIts options, which follow it (each step of a chain has its own):\n" +
                 optionLines(effect, 2);
    return usage + "\nThe options of apply itself, the containers and the encodings: "
                   "wavfx-cli --help\n";
}

std::string effectTable() {
    std::string table;
    for (const EffectHandler* effect : effectHandlers()) {
        table += std::string(effect->name) + '\t' + effect->about + '\n';
        // Fields are not escaped, so a tab or line break in a name, placeholder or help text would
        // split its line wrongly.
        for (const EffectOption& option : effect->options)
            table += std::string("\t") + option.name + '\t' + option.placeholder + '\t' +
                     option.help + '\t' + rangeOf(option) + '\n';
    }
    return table;
}

std::string formatTable() {
    std::string table;
    for (const wavfx::NamedContainer& named : wavfx::namedContainers()) {
        table += std::string("container\t") + constantName(named.container);
        const char* separator = "\t";
        for (const char* extension : named.extensions)
            table += std::string(std::exchange(separator, " ")) + extension;
        table += named.encoding ? std::string("\t") + constantName(named.encoding) + '\n' : "\n";
    }
    for (const wavfx::NamedEncoding& named : wavfx::namedEncodings())
        table +=
            std::string("encoding\t") + named.word + '\t' + constantName(named.encoding) + '\n';
    return table;
}
