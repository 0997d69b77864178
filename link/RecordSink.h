#pragma once
// Where the link engine hands every record it finishes: sent and received frames, modem text
// lines, text records and channel events. The engine knows only this interface; the telegram log
// implements it and the program installs it, so the engine runs (and is tested) without a log.

#include <cstdint>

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

// The log is a time line: bytes a port read before a record's moment are taken in first, and a
// unit still open on either channel whose character time-out passed before that moment can take
// no more octets, so it is finished (and logged) before that record, whether or not a sink is
// installed. The received-frame handling, which finishes units,
// installs the routine that does so (link/ReceivedFrame.cpp, before main runs); it is given the
// record's moment as a MsTick reading.
using UnitCloser = void (*)(std::uint64_t upToMs);
void SetUnitCloser(UnitCloser closer);

// What the engine calls for each finished record: hands te to the installed sink, if any.
// A record made now: what came in before this moment first, then te with the moment as its time.
void RecordTelegram(core::T_Telegramm& te);
// A received unit with the time its last octet arrived (it closed the units before it itself).
void RecordTelegram(core::T_Telegramm& te, core::TDateTime dt);
// A record that went to the port at sentMs (a MsTick reading): the units timed out by then first,
// then te with that time, so that no reply to it can carry an earlier one.
void RecordSentTelegram(core::T_Telegramm& te, std::uint64_t sentMs);

}  // namespace z102::link
