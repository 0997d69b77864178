// The link engine's one record sink and the calls that hand records to it.
#include "link/RecordSink.h"

#include "core/TimeBase.h"
#include "link/ReceivedFrame.h"

namespace z102::link {

namespace {

RecordSink* gSink = nullptr;

}  // namespace

void SetRecordSink(RecordSink* sink) { gSink = sink; }

RecordSink* CurrentRecordSink() { return gSink; }

void RecordTelegram(core::T_Telegramm& te) {
    // The log is a time line: a unit that timed out before now is logged before this record.
    CloseTimedOutUnits(core::MsTick());
    if (gSink != nullptr) gSink->Add(te);
}

void RecordTelegram(core::T_Telegramm& te, core::TDateTime dt) {
    if (gSink != nullptr) gSink->Add(te, dt);
}

}  // namespace z102::link
