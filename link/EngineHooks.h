#pragma once
// What the link engine asks of the main window, which comes later: installed by the main window,
// empty members do nothing.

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

}  // namespace z102::link
