#pragma once

#include "effects/effect.h"

#include <string>
#include <vector>

// Every effect, once, in the order --help and --list-effects give them; the window's
// seven pages come first, in the order of its pages. An effect is its handler, defined
// in its own file; this list declares each and makes effectHandlers().
#define WAVFX_EFFECTS(EFFECT)                                                                      \
    EFFECT(removeDcEffect)                                                                         \
    EFFECT(normalizeEffect)                                                                        \
    EFFECT(amplifyEffect)                                                                          \
    EFFECT(reverseEffect)                                                                          \
    EFFECT(echoEffect)                                                                             \
    EFFECT(speedEffect)                                                                            \
    EFFECT(snipsEffect)                                                                            \
    EFFECT(resampleEffect)

#define WAVFX_DECLARE_EFFECT(handler) extern const EffectHandler handler;
WAVFX_EFFECTS(WAVFX_DECLARE_EFFECT)
#undef WAVFX_DECLARE_EFFECT

// Every effect, in the list's order.
const std::vector<const EffectHandler*>& effectHandlers();
// The handler called `name`, null when there is none.
const EffectHandler* findEffect(const std::string& name);
