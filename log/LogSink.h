#pragma once
// The telegram log as the link engine's record sink: every record the engine hands over is
// recorded with LogTelAdd. Built as a library of its own above the log and the engine, so that
// neither of the two depends on the other.

#include "core/Records.h"
#include "link/RecordSink.h"

namespace z102::log {

class LogSink final : public link::RecordSink {
public:
    void Add(core::T_Telegramm& te) override;
    void Add(core::T_Telegramm& te, core::TDateTime dt) override;
};

// The program's one adapter; installing it is link::SetRecordSink(&TheLogSink()).
LogSink& TheLogSink();

}  // namespace z102::log
