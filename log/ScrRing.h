#pragma once
// The screen ring: the newest records that passed the display filter, waiting for the online
// view to draw them. Recording fills it, the timer tick drains it; both on the UI thread.

#include <array>
#include <cstdint>

#include "core/Records.h"

namespace z102::log {

inline constexpr std::uint32_t kScrRingSlots = 22;

struct T_ScrRing {
    std::uint32_t head = 0;     // slot the next record is copied into
    std::uint32_t tail = 0;     // next slot to draw; head = tail: nothing new
    bool redraw = false;        // a full redraw is requested for the next tick
    // A record occupies its first lga bytes (the rest of the slot is 0); lga 0 marks an empty slot.
    std::array<core::T_Telegramm, kScrRingSlots> tel{};
};

extern T_ScrRing ScrRing;

// Empties the whole ring: head, tail, redraw flag and every slot.
void ScrRingClear();
// The slot after and before slot i (modulo kScrRingSlots).
std::uint32_t ScrRingNext(std::uint32_t i);
std::uint32_t ScrRingPrev(std::uint32_t i);
// Copies a stored record (its first lga bytes) into slot head and moves head on; when head
// catches up with tail, the two oldest records not yet drawn are dropped.
void ScrRingPut(const core::T_Telegramm& te);

}  // namespace z102::log
