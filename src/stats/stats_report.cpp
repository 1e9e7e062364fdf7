/*
 * Turns a StatsSummary into text: a function per figure passes its label and value to a line()
 * overload, and statsLines() gathers the results.
 */
#include "stats/stats_report.h"

namespace {

QString line(const char* text, double value) {
    // 0.5 becomes 0.500000000000000. The field width of 0 adds no padding, and a plain %1, unlike
    // %L1, ignores the locale.
    return QString::fromLatin1(text).arg(value, 0, 'f', 15, QChar(' '));
}
QString line(const char* text, qulonglong value) {
    return QString::fromLatin1(text).arg(value, 0, 10, QChar(' '));
}
QString line(const char* text, qlonglong value) {
    return QString::fromLatin1(text).arg(value, 0, 10, QChar(' '));
}

} // namespace

QString doCalcNumSamples(const StatsSummary& s) {
    // The cast picks the overload: where std::uint64_t is unsigned long, the bare value would be
    // ambiguous among the three.
    return line("Samples: %1", qulonglong(s.samples));
}
QString doCalcLengthSeconds(const StatsSummary& s) { return line("Length s: %1", s.seconds()); }
// With no samples this is 0 / 0, and the line shows nan.
QString doCalcDCOffset(const StatsSummary& s) { return line("DC offset: %1", s.dcOffset()); }
QString doCalcMinSample(const StatsSummary& s) { return line("Min level: %1", s.lowest); }
QString doCalcMaxSample(const StatsSummary& s) { return line("Max level: %1", s.highest); }
QString doCalcMaxSample_dB(const StatsSummary& s) { return line("Peak Level dB: %1", s.peakdB()); }
QString doCalcRMSAmplitude(const StatsSummary& s) { return line("RMS amplitude: %1", s.rms()); }
QString doCalcPeakCount(const StatsSummary& s) {
    return line("Peak count: %1", qlonglong(s.peakCount()));
}
QString doCountClipping(const StatsSummary& s) {
    return line("Clipped samples: %1", qlonglong(s.clipped()));
}

QStringList statsLines(const StatsSummary& s) {
    return {doCalcNumSamples(s),   doCalcLengthSeconds(s), doCalcDCOffset(s),
            doCalcMinSample(s),    doCalcMaxSample(s),     doCalcMaxSample_dB(s),
            doCalcRMSAmplitude(s), doCalcPeakCount(s),     doCountClipping(s)};
}
