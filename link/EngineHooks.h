#pragma once
// What the link engine asks of the main window, which comes later: the hooks it installs (empty
// members do nothing) and the message that makes it run a channel's link cycle.

#include <functional>

#include "core/Records.h"

namespace z102::link {

struct EngineHooks {
    // ShowLinkState: show the channel's link state in the status grid; on every link-state change.
    std::function<void(core::T_ComVar&)> showLinkState;
    // The port refused a write: the engine has closed the port and stopped the transmission; the
    // main window reports it and shows the channel closed.
    std::function<void(core::T_ComVar&)> portFailed;
};
// The hooks the main window installed.
EngineHooks& Hooks();

// Shows the channel's link state in the status grid, through the installed hook.
void ShowLinkState(core::T_ComVar& ch);

// Posts WM_COMSCHRITT with the channel record to the main window, which runs LinkZyklus for it:
// when a wait of the transmit sequencer ends and when a unit reached a channel with a link role.
void PostComStep(core::T_ComVar& ch);

}  // namespace z102::link
