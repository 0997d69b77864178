#pragma once
// The platform objects the core reaches. The program wires Qt implementations at start;
// tests install fakes. Unset entries fall back to headless defaults.

#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/MainWindowPost.h"
#include "platform/Prompt.h"

namespace z102::platform {

struct Services {
    Prompt* prompt = nullptr;        // message dialogs and questions
    Clock* clock = nullptr;          // local time, monotonic milliseconds, the event pump
    Cursor* cursor = nullptr;        // the wait (busy) cursor
    MainWindowPost* post = nullptr;  // messages posted to the main window
};

// The current services; never null members (headless defaults where unset).
Services& Get();
// Installs services; members left null keep the headless defaults. Returns the previous set.
Services Install(const Services& s);
// How many times services were installed: a clock installed anew (a test's fake) is told apart
// from the one before it even at the same address.
std::uint64_t Installations();

}  // namespace z102::platform
