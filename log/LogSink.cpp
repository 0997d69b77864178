// The telegram log as the link engine's record sink.
#include "log/LogSink.h"

#include "log/Recording.h"

namespace z102::log {

void LogSink::Add(core::T_Telegramm& te) { LogTelAdd(te); }

void LogSink::Add(core::T_Telegramm& te, core::TDateTime dt) { LogTelAdd(te, dt); }

LogSink& TheLogSink() {
    static LogSink sink;
    return sink;
}

}  // namespace z102::log
