// The screen ring: the newest records that passed the display filter, waiting to be drawn.
#include "log/ScrRing.h"

#include <algorithm>
#include <cstring>


namespace z102::log {

T_ScrRing ScrRing;

// Empties the ring: head equal to tail, no redraw pending, and every slot zeroed.
void ScrRingClear() {
    ScrRing.head = 0;
    ScrRing.tail = 0;
    ScrRing.redraw = false;
    std::memset(static_cast<void*>(ScrRing.tel.data()), 0, sizeof ScrRing.tel);
}

std::uint32_t ScrRingNext(std::uint32_t i) { return (i + 1) % kScrRingSlots; }
std::uint32_t ScrRingPrev(std::uint32_t i) { return (i + kScrRingSlots - 1) % kScrRingSlots; }

void ScrRingPut(const core::T_Telegramm& te) {
    const std::uint32_t head = ScrRing.head % kScrRingSlots;
    auto& slot = ScrRing.tel[head];
    // Only the record's used length lga is copied, capped at the slot size; the memset before it
    // leaves the rest of the slot zero.
    const std::size_t s = std::min<std::size_t>(te.lga, sizeof slot);
    std::memset(static_cast<void*>(&slot), 0, sizeof slot);
    std::memcpy(static_cast<void*>(&slot), &te, s);
    ScrRing.head = ScrRingNext(head);
    // When the new head meets the tail, the tail moves two slots on: head 5 meeting tail 5 makes
    // tail 7.
    if (ScrRing.head == ScrRing.tail) ScrRing.tail = (ScrRing.tail + 2) % kScrRingSlots;
}

}  // namespace z102::log
