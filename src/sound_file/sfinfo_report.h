#pragma once

#include <QStringList>

#include <sndfile.h>

// The twelve lines describing a file's header: frames, format code with a legend of
// the codes, channels and sample rate. A file that could not be opened has an all-zero
// header and shows zeros.
QStringList sfInfoLines(const SF_INFO& info);
