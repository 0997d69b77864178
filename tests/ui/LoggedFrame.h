#pragma once
// A received fixed frame recorded the way the engine records one, for the window and dialog tests
// that need records in the log.

#include <cstdint>
#include <cstring>

#include "core/Records.h"
#include "log/Recording.h"

namespace z102::uitest {

// Records the fixed frame 10 49 A CS 16 (station address a) as received on the channel whose
// channel code is ek.
inline void RecordFixedFrame(std::uint8_t ek, std::uint8_t a = 0x01) {
    core::T_Telegramm te;
    std::memset(static_cast<void*>(&te), 0, sizeof te);
    te.stat = 40;
    te.ta = core::kTaFixed;
    te.lg = 5;
    te.ek = ek;
    const std::uint8_t frame[5] = {0x10, 0x49, a, static_cast<std::uint8_t>(0x49 + a), 0x16};
    std::memcpy(te.b, frame, sizeof frame);
    log::LogTelAdd(te);
}

}  // namespace z102::uitest
