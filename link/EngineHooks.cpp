// What the link engine asks of the main window: the installed hooks and the link-cycle message.
#include "link/EngineHooks.h"

#include <cstdint>

#include "platform/MainWindowPost.h"
#include "platform/Services.h"

namespace z102::link {

EngineHooks& Hooks() {
    static EngineHooks hooks;
    return hooks;
}

void ShowLinkState(core::T_ComVar& ch) {
    if (Hooks().showLinkState) Hooks().showLinkState(ch);
}

void PostComStep(core::T_ComVar& ch) {
    platform::Get().post->Post(platform::WM_COMSCHRITT, reinterpret_cast<std::intptr_t>(&ch), 0);
}

}  // namespace z102::link
