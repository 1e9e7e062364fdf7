#include "effects/effect_list.h"

const std::vector<const EffectHandler*>& effectHandlers() {
#define WAVFX_HANDLER_OF(handler) &handler,
    static const std::vector<const EffectHandler*> handlers{WAVFX_EFFECTS(WAVFX_HANDLER_OF)};
#undef WAVFX_HANDLER_OF
    return handlers;
}

const EffectHandler* findEffect(const std::string& name) {
    for (const EffectHandler* handler : effectHandlers())
        if (name == handler->name)
            return handler;
    return nullptr;
}
