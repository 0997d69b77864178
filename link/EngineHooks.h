#pragma once
// What the link engine asks of the main window, which comes later: the hooks it installs (empty
// members do nothing) and the message that makes it run a channel's link cycle; and the port
// writer of the transmit side, which the modem's commands go through.

#include <cstdint>
#include <functional>
#include <span>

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

// Writes octets to the channel's port at once, outside the transmit sequencer; false when nothing
// was written (no transmission open, or the port refused them: then the port is closed, the
// transmission stopped and the failure reported). The modem's commands (an incoming call answered
// from its text line, the hang-up, the dial window's lines) go to the port through it, so that the
// modem, which the received-frame handling reaches, includes nothing of the transmit side. The
// link procedures, above the transmit side, install its writer before main runs, so that it is in
// place in every program and test that has them (link/Master.cpp).
using PortWriter = bool (*)(core::T_ComVar& ch, std::span<const std::uint8_t> bytes);
void SetPortWriter(PortWriter writer);
// Hands the octets to the installed writer; false, nothing written, while none is installed.
bool WriteToPort(core::T_ComVar& ch, std::span<const std::uint8_t> bytes);

}  // namespace z102::link
