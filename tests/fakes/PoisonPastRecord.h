#pragma once
// While it lives, the octets of a record behind its length are unreadable for the address
// sanitizer: a read past the frame is found even inside the record's octet array.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "core/Records.h"

namespace z102::fakes {

class PoisonPastRecord {
public:
    explicit PoisonPastRecord(core::T_Telegramm& te)
        : p_(te.b + std::clamp<int>(te.lg, 0, sizeof te.b)), n_(sizeof te.b - static_cast<std::size_t>(p_ - te.b)) {
        ASAN_POISON_MEMORY_REGION(p_, n_);
    }
    ~PoisonPastRecord() { ASAN_UNPOISON_MEMORY_REGION(p_, n_); }
    PoisonPastRecord(const PoisonPastRecord&) = delete;
    PoisonPastRecord& operator=(const PoisonPastRecord&) = delete;

private:
    std::uint8_t* p_;
    std::size_t n_;
};

}  // namespace z102::fakes
