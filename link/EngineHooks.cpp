// What the link engine asks of the main window: the installed hooks and the link-cycle message;
// the port writer of the transmit side.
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

namespace {
PortWriter gPortWriter = nullptr;
}  // namespace

void SetPortWriter(PortWriter writer) { gPortWriter = writer; }

bool WriteToPort(core::T_ComVar& ch, std::span<const std::uint8_t> bytes) {
    return gPortWriter != nullptr && gPortWriter(ch, bytes);
}

}  // namespace z102::link
