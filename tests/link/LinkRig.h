#pragma once
// A deterministic, tick-driven rig for the link engine: both channels of one engine joined by a
// simulated null-modem wire. Each channel has a fake serial port and a fake one-shot timer; what
// one port writes arrives at the other after the time its characters take on the line (11 bits
// per octet at the channel's baud rate), in chunks of a chosen size, with faults injected per
// frame: dropped, a byte flipped, a line error, a break after it, or a side gone silent.
//
// Time is the fake clock's; the rig moves it from event to event (the next byte chunk, the next
// timer expiry, the next timer tick, 54 ms unless the rig is made with another length) and does what the main window does: PortTick for
// channel 1 then channel 2 and AllgVar.Tick + 1 on every tick, EmBytes for every chunk, LinkZyklus
// for every WM_COMSCHRITT. No sleeps, no threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/Records.h"
#include "link/LinkCycle.h"
#include "link/Receive.h"
#include "link/ReceivedFrame.h"
#include "link/Transmit.h"
#include "platform/MainWindowPost.h"
#include "tests/fakes/FakeSerialPort.h"
#include "tests/fakes/Fakes.h"

namespace z102::testing {

class LinkRig {
public:
    static constexpr std::uint64_t kTickMs = 54;
    static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

    // What happens to frame n (1-based, counted per sending side) on its way to the other side.
    struct FrameFault {
        bool drop = false;                  // never arrives
        int flipIndex = -1;                 // this octet arrives xor flipMask
        std::uint8_t flipMask = 0xFF;
        std::uint16_t lineError = 0;        // arrives with this line error on its last octet
        bool breakAfter = false;            // a break follows the frame
    };

    struct Side {
        core::T_ComVar* ch = nullptr;
        fakes::FakeSerialPort port;
        fakes::FakeOneShotTimer timer;
        // Octets per delivered chunk towards this side's receiver; 0: a whole write at once.
        std::size_t chunk = 0;
        // Nothing this side writes reaches the other side.
        bool silent = false;
        // The window takes in what this side's port read this many ms after the read (0: at once),
        // as a busy window does; the port holds the bytes meanwhile.
        std::uint64_t takeInLagMs = 0;
        std::map<int, FrameFault> faults;   // by frame number of this side's writes
        int framesWritten = 0;
        std::vector<std::uint32_t> writeTicks;  // AllgVar.Tick at each of this side's writes

        std::size_t writesSeen = 0;
        int timerStartsSeen = 0;
        std::uint64_t timerDue = kNever;
        std::uint64_t lineFreeAt = 0;       // this side's transmitter is busy until then
        explicit Side(platform::Clock* clock) : port(clock) {}
    };

    // tickMs: the timer loop's period, also taken as the measured tick length (msjetick).
    LinkRig(fakes::FakeServices& services, core::T_ComVar& ch1, core::T_ComVar& ch2, std::uint64_t tickMs = kTickMs)
        : services_(services), a_(&services.clock), b_(&services.clock), tickMs_(tickMs) {
        a_.ch = &ch1;
        b_.ch = &ch2;
        core::AllgVar.msjetick = static_cast<std::uint32_t>(tickMs_);
        nextTick_ = services_.clock.ms + tickMs_;
    }
    LinkRig(const LinkRig&) = delete;
    LinkRig& operator=(const LinkRig&) = delete;
    ~LinkRig() {
        for (Side* s : {&a_, &b_}) {
            s->ch->pCp = nullptr;
            s->ch->pTimer = nullptr;
            s->ch->se.open = false;
        }
    }

    Side& side1() { return a_; }
    Side& side2() { return b_; }
    std::uint64_t Now() const { return services_.clock.ms; }
    std::uint64_t TickMs() const { return tickMs_; }
    // When the timer loop runs next.
    std::uint64_t NextTickAt() const { return nextTick_ + LateBy(core::AllgVar.Tick); }

    // The tick of count n runs this many ms late (less than a tick); the ticks after it keep their
    // schedule, as a periodic timer's do after one late expiry.
    std::map<std::uint32_t, std::uint64_t> lateTicks;

    // Bytes that reach side `to`'s receiver at `at` from elsewhere on its line (noise, a frame of
    // another station).
    void Inject(Side& to, std::uint64_t at, std::vector<std::uint8_t> bytes) {
        wire_.push_back({at, seq_++, &to, std::move(bytes), 0});
    }

    // Opens both ports as the main window does after ComInit: the receiver reset, the port open,
    // RTS at rest.
    void Open() {
        for (Side* s : {&a_, &b_}) {
            core::T_ComVar& ch = *s->ch;
            ch.pCp = &s->port;
            ch.pTimer = &s->timer;
            s->port.onData = [&ch, s](std::span<const std::uint8_t> bytes, std::uint16_t err) {
                link::EmBytes(ch, bytes, err, s->port.ArrivalMs());
            };
            std::string error;
            s->port.Open(ch.bp.cnr != 0 ? ch.bp.cnr : 1, platform::PortSettings{}, error);
            link::ResetReceiver(ch);
            ch.se.open = true;
            link::RtsRuhe(ch);
        }
        Settle();
    }

    // Runs the simulation until the clock reaches Now() + ms.
    void RunMs(std::uint64_t ms) { RunUntil(Now() + ms); }
    // Runs n timer ticks.
    void RunTicks(int n) {
        for (int i = 0; i < n; ++i) RunUntil(NextTickAt());
    }
    void RunUntil(std::uint64_t end) {
        for (Side* s : {&a_, &b_}) s->port.holdInput = s->takeInLagMs > 0;
        Settle();
        for (;;) {
            const std::uint64_t next = std::min({NextDelivery(), NextTakeIn(a_), NextTakeIn(b_), a_.timerDue, b_.timerDue, NextTickAt()});
            if (next > end) break;
            if (next > Now()) services_.clock.ms = next;
            Step();
        }
        if (end > Now()) services_.clock.ms = end;
        Settle();
    }

    // Passes of LinkZyklus the main window ran for WM_COMSCHRITT.
    int comSteps = 0;

    // The timer loop's ticks so far: the count the loop saw (before counting it up) and the time.
    struct TickEvent {
        std::uint32_t tick;
        std::uint64_t ms;
    };
    const std::vector<TickEvent>& Ticks() const { return ticks_; }
    // The tick in which moment ms fell: the count of the last tick before it.
    std::uint32_t TickOf(std::uint64_t ms) const {
        std::uint32_t t = 0;
        for (const TickEvent& e : ticks_) {
            if (e.ms < ms) t = e.tick;
        }
        return t;
    }

private:
    struct Delivery {
        std::uint64_t at;
        std::uint64_t seq;
        Side* to;
        std::vector<std::uint8_t> bytes;
        std::uint16_t lineError;
    };

    // When the window gets to the oldest bytes side s's port holds.
    static std::uint64_t NextTakeIn(const Side& s) {
        return s.port.HeldReads() == 0 ? kNever : s.port.OldestHeldMs() + s.takeInLagMs;
    }

    std::uint64_t LateBy(std::uint32_t tick) const {
        const auto it = lateTicks.find(tick);
        return it == lateTicks.end() ? 0 : it->second;
    }

    std::uint64_t NextDelivery() const {
        std::uint64_t t = kNever;
        for (const auto& d : wire_) t = std::min(t, d.at);
        return t;
    }

    // Everything due at the current time, in order: chunks on the wire, timer expiries, the tick.
    void Step() {
        const std::uint64_t now = Now();
        // The oldest due chunk first.
        auto due = wire_.end();
        for (auto it = wire_.begin(); it != wire_.end(); ++it) {
            if (it->at <= now && (due == wire_.end() || it->at < due->at || (it->at == due->at && it->seq < due->seq))) due = it;
        }
        if (due != wire_.end()) {
            Delivery d = std::move(*due);
            wire_.erase(due);
            d.to->port.Receive(std::span<const std::uint8_t>(d.bytes), d.lineError);
            Settle();
            return;
        }
        for (Side* s : {&a_, &b_}) {
            if (NextTakeIn(*s) <= now) {
                s->port.DeliverRead(now - s->takeInLagMs);
                Settle();
                return;
            }
        }
        for (Side* s : {&a_, &b_}) {
            if (s->timerDue <= now) {
                s->timerDue = kNever;
                s->timer.Fire();
                Settle();
                return;
            }
        }
        if (NextTickAt() <= now) {
            nextTick_ += tickMs_;
            ticks_.push_back({core::AllgVar.Tick, now});
            link::PortTick(*a_.ch);
            Settle();
            link::PortTick(*b_.ch);
            Settle();
            ++core::AllgVar.Tick;
        }
    }

    // After anything ran: the main window's queued WM_COMSCHRITT, new writes onto the wire, timers
    // started or cancelled; until nothing new happens.
    void Settle() {
        for (int guard = 0; guard < 10000; ++guard) {
            bool any = false;
            auto& posted = services_.post.posted;
            while (posted_ < posted.size()) {
                const auto m = posted[posted_++];
                if (m.message != platform::WM_COMSCHRITT) continue;
                ++comSteps;
                link::LinkZyklus(*reinterpret_cast<core::T_ComVar*>(m.wparam));
                any = true;
            }
            for (Side* s : {&a_, &b_}) {
                any = Collect(*s, s == &a_ ? b_ : a_) || any;
                if (s->timer.starts != s->timerStartsSeen) {
                    s->timerStartsSeen = s->timer.starts;
                    s->timerDue = Now() + s->timer.lastMs;
                }
                if (!s->timer.Active()) s->timerDue = kNever;
            }
            if (!any) return;
        }
        ADD_FAILURE() << "the engine does not settle";
    }

    // New writes of side s go onto the wire towards peer.
    bool Collect(Side& s, Side& peer) {
        bool any = false;
        while (s.writesSeen < s.port.writes.size()) {
            const auto& w = s.port.writes[s.writesSeen++];
            any = true;
            s.writeTicks.push_back(core::AllgVar.Tick);
            const int n = ++s.framesWritten;
            const auto baud = static_cast<std::uint64_t>(std::max(1, s.ch->bp.baud));
            const std::uint64_t start = std::max<std::uint64_t>(w.ms, s.lineFreeAt);
            // The arrival of octet i (0-based): its 11 bits are on the line.
            auto arrival = [&](std::size_t i) { return start + ((i + 1) * 11000 + baud - 1) / baud; };
            s.lineFreeAt = arrival(w.bytes.size() - 1);
            if (s.silent) continue;
            FrameFault f;
            if (auto it = s.faults.find(n); it != s.faults.end()) f = it->second;
            if (f.drop) continue;
            std::vector<std::uint8_t> bytes = w.bytes;
            if (f.flipIndex >= 0 && static_cast<std::size_t>(f.flipIndex) < bytes.size()) {
                bytes[static_cast<std::size_t>(f.flipIndex)] ^= f.flipMask;
            }
            const std::size_t size = peer.chunk == 0 ? bytes.size() : peer.chunk;
            for (std::size_t from = 0; from < bytes.size(); from += size) {
                const std::size_t to = std::min(bytes.size(), from + size);
                const bool last = to == bytes.size();
                wire_.push_back({arrival(to - 1), seq_++, &peer, {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to)},
                                 last ? f.lineError : std::uint16_t{0}});
            }
            if (f.breakAfter) wire_.push_back({s.lineFreeAt + 1, seq_++, &peer, {}, platform::kLineBreak});
        }
        return any;
    }

    fakes::FakeServices& services_;
    Side a_;
    Side b_;
    std::vector<Delivery> wire_;
    std::uint64_t seq_ = 0;
    std::uint64_t tickMs_;
    std::uint64_t nextTick_ = 0;
    std::size_t posted_ = 0;
    std::vector<TickEvent> ticks_;
};

}  // namespace z102::testing
