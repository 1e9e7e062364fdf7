#include "sound_file/sfinfo_report.h"

QStringList sfInfoLines(const SF_INFO& info) {
    const QChar space(' ');
    // libsndfile counts a length left open as the largest count it holds.
    const QString frames =
        info.frames == SF_COUNT_MAX
            ? QStringLiteral("SF_INFO frames unknown (the header leaves the length open)")
            : QStringLiteral("SF_INFO frames %L1").arg(qlonglong(info.frames), 0, 10, space);
    return {
        frames,
        QStringLiteral("SF_INFO format %1 hex ").arg(qlonglong(info.format), 0, 16, space),
        QStringLiteral("     0x10000 is Microsoft WAV format(little endian)"),
        QStringLiteral("      0x0001 is signed 8 bit data"),
        QStringLiteral("      0x0002 is signed 16 bit data"),
        QStringLiteral("      0x0003 is signed 24 bit data"),
        QStringLiteral("      0x0004 is signed 32 bit data"),
        QStringLiteral("      0x0005 is unsigned 8 bit data"),
        QStringLiteral("      0x0006 is 32 bit float data"),
        QStringLiteral("      0x0007 is 64 bit float data"),
        QStringLiteral("SF_INFO channels %1").arg(qlonglong(info.channels), 0, 10, space),
        QStringLiteral("SF_INFO samplerate %1").arg(qlonglong(info.samplerate), 0, 10, space),
    };
}
