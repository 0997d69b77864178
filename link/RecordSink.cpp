// The link engine's one record sink and the calls that hand records to it, timed-out units first.
#include "link/RecordSink.h"

#include "core/TimeBase.h"

namespace z102::link {

namespace {

RecordSink* gSink = nullptr;
UnitCloser gCloser = nullptr;

void CloseUnitsUpTo(std::uint64_t ms) {
    if (gCloser != nullptr) gCloser(ms);
}

}  // namespace

void SetRecordSink(RecordSink* sink) { gSink = sink; }

void SetUnitCloser(UnitCloser closer) { gCloser = closer; }

void RecordTelegram(core::T_Telegramm& te) {
    // One moment: what came in before it goes first, and the record carries it as its time.
    const std::uint64_t ms = core::MsTick();
    CloseUnitsUpTo(ms);
    if (gSink != nullptr) gSink->Add(te, core::DateTimeAtMs(ms));
}

void RecordTelegram(core::T_Telegramm& te, core::TDateTime dt) {
    if (gSink != nullptr) gSink->Add(te, dt);
}

void RecordSentTelegram(core::T_Telegramm& te, std::uint64_t sentMs) {
    CloseUnitsUpTo(sentMs);
    const core::TDateTime dt = core::DateTimeAtMs(sentMs);
    if (gSink != nullptr) gSink->Add(te, dt);
}

}  // namespace z102::link
