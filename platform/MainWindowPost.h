#pragma once
// Queued messages to the main window, with the program's message codes.

#include <cstdint>

namespace z102::platform {

inline constexpr int WM_USER = 0x0400;
inline constexpr int WM_ANZEIGEN = WM_USER;          // show: restore the application window
inline constexpr int WM_SPRACHE = WM_USER + 1;       // language: reload and apply the program texts
inline constexpr int WM_COMSCHRITT = WM_USER + 3;    // channel step: run a channel's link cycle now
inline constexpr int WM_LOGAUSGABE = WM_USER + 4;    // log output: redraw the view (code in wparam)
inline constexpr int WM_SELISCHRITT = WM_USER + 10;  // send-list step: a list cycle was sent

class MainWindowPost {
public:
    virtual ~MainWindowPost() = default;
    // Queues the message; false when it could not be posted.
    virtual bool Post(int message, std::intptr_t wparam, std::intptr_t lparam) = 0;
};

}  // namespace z102::platform
