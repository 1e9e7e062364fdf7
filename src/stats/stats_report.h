#pragma once

#include "stats/stats_summary.h"

#include <QString>
#include <QStringList>

// The nine lines of the statistics report, one function per line, in report order.
// Doubles are written in fixed notation with 15 decimals and a point whatever the
// locale; integers in plain decimal.
QString doCalcNumSamples(const StatsSummary& s);
QString doCalcLengthSeconds(const StatsSummary& s);
QString doCalcDCOffset(const StatsSummary& s);
QString doCalcMinSample(const StatsSummary& s);
QString doCalcMaxSample(const StatsSummary& s);
QString doCalcMaxSample_dB(const StatsSummary& s);
QString doCalcRMSAmplitude(const StatsSummary& s);
QString doCalcPeakCount(const StatsSummary& s);
QString doCountClipping(const StatsSummary& s);

QStringList statsLines(const StatsSummary& s);
