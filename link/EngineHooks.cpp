#include "link/EngineHooks.h"

namespace z102::link {

EngineHooks& Hooks() {
    static EngineHooks hooks;
    return hooks;
}

void ShowLinkState(core::T_ComVar& ch) {
    if (Hooks().showLinkState) Hooks().showLinkState(ch);
}

}  // namespace z102::link
