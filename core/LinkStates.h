#pragma once
// The states and flags a channel's link engine keeps in its send record (T_SendVar): the link
// state se.lks, the transmit state se.Stat, the answer a secondary station owes se.sendq, the
// link-test flags se.lt and the "no reply" mark of se.empfq. Both states change only through
// their setters in core/Channel.h.

#include <cstddef>
#include <cstdint>

namespace z102::core {

// Link state (se.lks). 0 is the state of a secondary station and of a channel without link role;
// 1..5 are the states of the polling master; from 6 on the modem states, in which the receiver
// takes modem text lines instead of frames.
enum class Lks : std::uint8_t {
    None = 0,
    Idle = 1,             // master at the current station
    AwaitReply = 2,       // a request (user data, class poll, status after a pause) awaits its reply
    StatusRequested = 3,  // request status of link to a station whose link is not established
    ResetSent = 4,        // reset of remote link sent
    Pause = 5,            // pause after NACK or DFC
    ModemWaiting = 6,     // waiting for a connection
    ModemConnected = 7,   // connect string received; the link procedure starts 1 s later
    ModemHangUp = 8,      // hanging up
    ModemDtrToggled = 9,  // DTR toggled by the dial window
};
inline constexpr Lks kLksFirstModemState = Lks::ModemWaiting;
// A modem state: the link procedure waits and the receiver takes text lines.
constexpr bool IsModemState(Lks s) { return s >= kLksFirstModemState; }

// Transmit state (se.Stat) of the transmit sequencer. It goes 0 -> 4 -> 1 -> 2 -> 3 -> 0.
enum class SendStat : std::int32_t {
    Idle = 0,          // nothing on the way
    RtsLead = 1,       // RTS lead time running
    Transmitting = 2,  // the frame is on the line
    RtsHold = 3,       // RTS hold time running
    SendDelay = 4,     // send delay running
};

// The answer a secondary station owes (se.sendq), as the evaluation of a received request sets
// it; the secondary station's step sends it and clears it to None.
enum class Sendq : std::uint8_t {
    None = 0,
    Ack = 1,
    LinkStatus = 3,
    NotImplemented = 4,
    AccessDemand = 9,  // request for access demand, sent to the broadcast address
    Repeat = 11,       // the same request again: the last answer again
    Class1 = 12,
    Class2 = 13,
};

// Link-test flags (index into se.lt), ticked in the link test window to make the channel break
// the link rules on purpose; item i of the window's list is flag i.
enum LinkTestFlag : int {
    kLtNack = 0,           // NACK in place of ACK, status of link or the no-data answer
    kLtNoAnswer = 1,       // a secondary station answers nothing
    kLtInvertDir = 2,      // DIR inverted in every control field; no E5h as the no-data answer
    kLtInvertPrm = 3,      // PRM inverted in every control field; no E5h as the no-data answer
    kLtKeepFcb = 4,        // the FCB memory is not toggled: every request repeats the last FCB
    kLtInvertFcv = 5,      // FCV inverted in requests
    kLtSetAcd = 6,         // ACD set in responses; no E5h
    kLtSetDfc = 7,         // DFC set in responses; no E5h
    kLtSendInPause = 8,    // polling master: a due item may go during the pause after NACK or DFC
    kLtNoUserData = 9,     // no item becomes or stays due, received commands trigger nothing
    kLtSpare10 = 10,       // the last three flags have no effect
    kLtSpare11 = 11,
    kLtSpare12 = 12,
};
inline constexpr std::size_t kLtFlags = 13;
static_assert(static_cast<std::size_t>(kLtSpare12) + 1 == kLtFlags);

// se.empfq when no reply has been taken in since the last request.
inline constexpr std::uint8_t kEmpfqNone = 0xFF;

}  // namespace z102::core
