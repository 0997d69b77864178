#pragma once
// Where the link engine hands every record it finishes: sent and received frames, modem text
// lines, text records and channel events. The engine knows only this interface; the telegram log
// implements it and the program installs it, so the engine runs (and is tested) without a log.

#include "core/Records.h"

namespace z102::link {

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Takes one record now. The sink may stamp te (time, running number, stored lengths); the
    // engine reads nothing of those back.
    virtual void Add(core::T_Telegramm& te) = 0;
    // The same with the time dt in place of now: a received unit carries the time its last octet
    // arrived.
    virtual void Add(core::T_Telegramm& te, core::TDateTime dt) = 0;

protected:
    RecordSink() = default;
    RecordSink(const RecordSink&) = default;
    RecordSink& operator=(const RecordSink&) = default;
};

// The one sink of the engine; nullptr (the start state) drops every record. The sink must outlive
// its installation: whoever installs one removes it again before it goes.
void SetRecordSink(RecordSink* sink);
RecordSink* CurrentRecordSink();

// What the engine calls for each finished record: hands te to the installed sink, if any.
void RecordTelegram(core::T_Telegramm& te);
void RecordTelegram(core::T_Telegramm& te, core::TDateTime dt);

}  // namespace z102::link
