#pragma once

#include "app/state.h"

namespace fixtures {

// Puts the window's effect parameters back where they start, for the next test.
inline void restoreStartingParameters() {
    const EffectSettings start;
    changeSpeed_rate = start.speedRate;
    echo_num = start.echo.count;
    echo_delay = start.echo.delayMs;
    echo_damp = start.echo.damp;
    snip_maxLen = start.snips.length;
    snip_reps = start.snips.reps;
}

} // namespace fixtures
