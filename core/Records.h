#pragma once
// The program's record types and global records.
//
// Records that are stored in files keep their exact byte layout: one-byte packing, little-endian
// fields, sizes and offsets asserted below. Reserved bytes are kept and written back as read.
// Run-time pointer and handle slots inside stored records are written as 0 and ignored on load;
// what they refer to lives in memory-only side tables.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/LinkStates.h"
#include "core/ShortString.h"
#include "platform/Clock.h"

namespace z102::platform {
class SerialPort;
class Lamp;
class OneShotTimer;
}  // namespace z102::platform

namespace z102::core {

static_assert(std::endian::native == std::endian::little, "stored records are little endian");

using TColor = std::uint32_t;   // $00BBGGRR, or $FF000000 + n for system colour n
using TDateTime = double;       // days since 30 December 1899, fraction = time of day

// Local date and time as the clock gives it.
using SysTime = platform::LocalTime;

#pragma pack(push, 1)

// ---------------------------------------------------------------- colours
struct T_FarbIndex {
    std::uint8_t fg;            // foreground index into FarbTab
    std::uint8_t hg;            // background index into FarbTab
    std::uint16_t wd() const { return static_cast<std::uint16_t>(fg | (hg << 8)); }
};
static_assert(sizeof(T_FarbIndex) == 2);

// Font and colours of the telegram output.
struct T_TelFarb {
    std::int32_t fontSize;      // font size of the telegram output, 8..16
    std::int32_t ilo;           // focus index of the colours dialog (1 whenever the settings are saved)
    std::int32_t blankLines;    // blank lines between telegrams
    std::int32_t gapPercent;    // gap between telegrams in percent of the line height
    T_FarbIndex fi[6];          // colour pairs: rx ch1, tx ch1, rx ch2, tx ch2, heading, error
    std::uint8_t res[8];        // reserved
};
static_assert(sizeof(T_TelFarb) == 36);
static_assert(offsetof(T_TelFarb, fi) == 0x10);

struct T_TypUrsFarben {
    std::int32_t ilo;           // focus index of the colours-by-type-and-cause dialog
    std::int32_t itu;           // entry of that dialog's list selected when it opens
    T_FarbIndex frb[256];       // colour pair per type identification or per cause; pair 0: the defaults
    std::int32_t lg;            // record size, 536
    std::uint8_t res[12];       // reserved
};
static_assert(sizeof(T_TypUrsFarben) == 536);
static_assert(offsetof(T_TypUrsFarben, lg) == 520);
using T_PTypUrsFarben = T_TypUrsFarben*;

// ---------------------------------------------------------------- settings
// Check values at the start of the settings file.
inline constexpr std::uint32_t kSetupMagic = 0x5A000201;
inline constexpr std::int32_t kSetupSize = 4360;
inline constexpr std::int32_t kSetupVersion = 16;

struct T_Setup {
    std::uint32_t magic;            // kSetupMagic
    std::int32_t size;              // record size, kSetupSize
    std::int32_t version;           // format version; every file written holds kSetupVersion
    std::int32_t res00C;            // reserved
    std::int32_t displayFormat;     // display format of the telegram output, 3..7
    std::int32_t listEditorWidth;   // width of the send-list editor window
    std::int32_t language;          // 0 German, 1 English
    std::uint8_t options[14];       // option i of the options list, 1 = on (numbers: SetupOption)
    std::uint8_t res02A[2];         // reserved
    std::int32_t printKind;         // print and export dialog: kind of output
    std::int32_t printPrinter;      // print and export dialog: printer choice
    std::int32_t printFile;         // print and export dialog: file choice
    std::int32_t recentCount;       // entries of the recent-file list (read through SetupRecentCount)
    std::int32_t winTop;            // main window placement: top, left, height, width
    std::int32_t winLeft;
    std::int32_t winHeight;
    std::int32_t winWidth;
    std::int32_t winState;          // 1 normal, 3 maximised
    T_TelFarb telFarb;              // font and colours of the telegram output
    std::uint8_t res074[88];        // reserved
    std::uint8_t startOnline;       // online at program start (stored whenever the online state changes)
    std::uint8_t startOnlineView;   // view at start: 1 online view, 0 log view
    std::uint8_t showTime;          // time column shown
    std::uint8_t showLinkLayer;     // link-layer telegrams shown
    ShortString<255> oldDataPath;   // a path in the data folder of an older settings file; written empty
    ShortString<255> paramFile;     // full name of the last parameter file
    ShortString<255> recent[6];     // the recent-file list
    std::uint8_t res8D0[1024];      // reserved
    T_TypUrsFarben pft;             // colour pairs by type identification (AllgVar.pft points here)
    T_TypUrsFarben pfu;             // colour pairs by cause of transmission (AllgVar.pfu points here)
    std::uint8_t res1100[8];        // reserved
};
static_assert(sizeof(T_Setup) == 4360);
static_assert(offsetof(T_Setup, displayFormat) == 0x010);
static_assert(offsetof(T_Setup, language) == 0x018);
static_assert(offsetof(T_Setup, options) == 0x01C);
static_assert(offsetof(T_Setup, printKind) == 0x02C);
static_assert(offsetof(T_Setup, recentCount) == 0x038);
static_assert(offsetof(T_Setup, winTop) == 0x03C);
static_assert(offsetof(T_Setup, telFarb) == 0x050);
static_assert(offsetof(T_Setup, res074) == 0x074);
static_assert(offsetof(T_Setup, startOnline) == 0x0CC);
static_assert(offsetof(T_Setup, oldDataPath) == 0x0D0);
static_assert(offsetof(T_Setup, paramFile) == 0x1D0);
static_assert(offsetof(T_Setup, recent) == 0x2D0);
static_assert(offsetof(T_Setup, res8D0) == 0x8D0);
static_assert(offsetof(T_Setup, pft) == 0xCD0);
static_assert(offsetof(T_Setup, pfu) == 0xEE8);
static_assert(offsetof(T_Setup, res1100) == 0x1100);

// Option numbers of Setup.options that the program reads.
enum SetupOption : int {
    kOptF8Online = 0,           // F8 switches online and offline
    kOptF9View = 1,             // F9 switches between online view and log view
    kOptF11Filter = 2,          // F11 switches the display filter on and off
    kOptF12Filter = 3,          // F12 opens the display filter
    kOptShiftFnTel = 4,         // Shift+Fn opens send telegram n for editing
    kOptAltFnTel = 5,           // Alt+Fn sends telegram n
    kOptShiftCtrlFnList = 6,    // Shift+Ctrl+Fn opens send list n for editing
    kOptCtrlFnList = 7,         // Ctrl+Fn sends list n
    kOptFreeSerialFormat = 9,   // free choice of the serial format in the channel dialog
    kOptClearedAtStart = 10,    // cleared at every program start
    kOptTotalsReload = 11,      // integrated totals: wait 350 ms and reload (ZwtOptTyp)
    kOptDailyLog = 13,          // one log file per day of the month
};

// ---------------------------------------------------------------- addresses and filters
struct T_AdrStruktur {
    std::int32_t anz;       // number of parts, 1..5
    std::int32_t fd[5];     // bit width of parts 1..5 (fd[k-1] is part k), most significant first
};
static_assert(sizeof(T_AdrStruktur) == 24);

struct T_FltZeile {
    std::int32_t code;      // field code 5..21 (which field of the telegram is compared)
    std::int32_t mode;      // 0 not used, 1 include, 2 exclude
    std::int32_t w1;        // value 1
    std::int32_t art;       // kind of comparison: 0 equal to w1, 1 equal to w1 or w2, other: range w1..w2
    std::int32_t w2;        // value 2
};
static_assert(sizeof(T_FltZeile) == 20);

inline constexpr int kFltRows = 17;  // condition rows of a filter

struct T_FltDef {
    std::uint16_t aktiv;        // 1 when the filter restricts anything (derived)
    std::uint16_t lg;           // record size, 388
    std::int32_t ilo;           // focus index of the filter dialog
    std::int32_t kanal;         // channel mask: bit (code - 1) set = that channel code passes; 0 counts as 15
    TDateTime von;              // start of the time window (date and time)
    TDateTime bis;              // end of the time window
    std::uint8_t res01C[4];     // reserved
    std::int32_t anz;           // condition rows in use
    T_FltZeile z[kFltRows];     // rows 1..17 (z[i-1] is row i)
    std::uint8_t oaRow;         // first used row with an object-address code, 0 none (derived)
    std::uint8_t listPos;       // position among the saved filters of the filter dialog (by name), 255 none
    std::uint8_t res17A[2];     // reserved
    std::uint8_t ein;           // filter switched on
    std::uint8_t vonEin;        // start of the time window used
    std::uint8_t bisEin;        // end of the time window used
    std::uint8_t gut;           // error-free records (result code 40 or more) pass
    std::uint8_t fehl;          // faulty records (result code below 40) pass
    std::uint8_t ab9;           // a used row has a field code of 9 or more (derived)
    std::uint8_t res182[2];     // reserved
};
static_assert(sizeof(T_FltDef) == 388);
static_assert(offsetof(T_FltDef, von) == 0x00C);
static_assert(offsetof(T_FltDef, anz) == 0x020);
static_assert(offsetof(T_FltDef, z) == 0x024);
static_assert(offsetof(T_FltDef, oaRow) == 0x178);
static_assert(offsetof(T_FltDef, ein) == 0x17C);
static_assert(offsetof(T_FltDef, ab9) == 0x181);

// ---------------------------------------------------------------- general parameters
struct T_ParAlg {
    std::int32_t lg;            // record size, 1000
    std::int32_t ilo;           // focus index of the general parameters dialog
    std::int32_t lalg;          // link address length in octets: 0, 1 or 2
    std::int32_t sign;          // signature: 1 on, 0 off
    std::int32_t calg;          // common address length in octets (derived from castr by ComInit)
    std::int32_t oalg;          // object address length in octets (derived from oastr by ComInit)
    T_AdrStruktur castr;        // structure of the common address
    T_AdrStruktur oastr;        // structure of the object address (one part; no dialog edits it)
    std::int32_t res048[4];     // reserved (0, 8, 0, 0 by default)
    std::int32_t maxlog;        // maximum log size in units of 1,024,000 bytes
    std::int32_t res05C;        // reserved (32000 by default)
    T_FltDef fltAnz;            // display filter
    T_FltDef fltLog;            // recording filter
    std::uint8_t res368[128];   // reserved
};
static_assert(sizeof(T_ParAlg) == 1000);
static_assert(offsetof(T_ParAlg, lalg) == 0x008);
static_assert(offsetof(T_ParAlg, calg) == 0x010);
static_assert(offsetof(T_ParAlg, castr) == 0x018);
static_assert(offsetof(T_ParAlg, oastr) == 0x030);
static_assert(offsetof(T_ParAlg, res048) == 0x048);
static_assert(offsetof(T_ParAlg, maxlog) == 0x058);
static_assert(offsetof(T_ParAlg, fltAnz) == 0x060);
static_assert(offsetof(T_ParAlg, fltLog) == 0x1E4);
static_assert(offsetof(T_ParAlg, res368) == 0x368);

// ---------------------------------------------------------------- telegram record
using T_TeByte = std::uint8_t[270];

struct T_Telegramm {
    std::uint16_t lgv;          // in a log block: lga of the record before it in the block; 0 for the first
    std::uint16_t lga;          // stored size: lg + 32, rounded up to even (set by the log append)
    std::uint8_t stat;          // result code of the frame check, or the event code (text 432 + stat)
    std::uint8_t ta;            // kind of record (kTaNoFrame ... kTaText below)
    std::int16_t lg;            // valid bytes in b: the frame length; a text's length + 1; 0 for a bare event
    TDateTime dt;               // date and time with milliseconds (set by the log append)
    std::int32_t nr;            // running number (set by the log append)
    std::uint16_t la;           // link address of the frame; for an event: the event's value
    std::uint16_t ca;           // common address of the frame
    std::uint8_t ek;            // channel code: 1 / 3 receive, 2 / 4 send on channel 1 / 2
    std::uint8_t lc;            // control field
    std::uint8_t typ;           // type identification
    std::uint8_t struk;         // variable structure qualifier
    std::uint8_t urs;           // cause of transmission
    std::uint8_t f1;            // reserved
    union {
        std::uint8_t b[270];        // the frame bytes as on the line, from the start character
        std::int32_t longs[68];     // the bytes seen as Integers
        ShortString<255> s0;        // text records (ta = kTaText, kTaModem): the text
    };
};
static_assert(sizeof(T_Telegramm) == 302);
// The record's length as every reader sees it: never beyond the octets of te.b.
inline int Lg(const T_Telegramm& te) { return std::clamp<int>(te.lg, 0, static_cast<int>(sizeof te.b)); }
static_assert(offsetof(T_Telegramm, dt) == 8);
static_assert(offsetof(T_Telegramm, nr) == 16);
static_assert(offsetof(T_Telegramm, ek) == 24);
static_assert(offsetof(T_Telegramm, b) == 30);

inline constexpr int kTeHeader = 30;   // header bytes before b
inline constexpr int kTeData = 272;    // bytes from b on (b, longs and s0 share them)

// Kinds of record (ta).
enum : std::uint8_t { kTaNoFrame = 0, kTaModem = 1, kTaFixed = 2, kTaVariable = 3, kTaText = 4 };

// ---------------------------------------------------------------- channel record parts
struct T_LinkAdr {
    std::uint16_t a[16];        // link addresses of the stations; a[anz] holds the broadcast address
    std::int32_t anz;           // number of link addresses, 1..15
};
static_assert(sizeof(T_LinkAdr) == 36);

struct T_BetriebsPar {
    std::int32_t lg;            // record size, 492
    std::int32_t ilo;           // focus index of the channel dialog
    std::int32_t pgi;           // page of the channel dialog last shown
    std::int32_t cnr;           // COM port number; 0 = none
    std::int32_t baud;          // baud rate (from BaudI, ComBaud)
    std::int32_t BaudI;         // baud index: the rate is program text 657 + index
    T_LinkAdr la;               // link addresses of the stations on the line
    std::int32_t tlg;           // maximum frame length in octets
    std::int32_t wh;            // number of repetitions
    std::int32_t qzt;           // reply time-out in ms
    std::int32_t zztl;          // pause in s after a negative acknowledgement or a data-flow stop
    std::int32_t zztv;          // a time in s; nothing reads it
    std::int32_t pzt;           // a time in ms; nothing reads it (the wait after send/no reply is se.pzt)
    std::int32_t tv;            // RTS lead time in ms
    std::int32_t tn;            // RTS hold time in ms
    std::int32_t sverz;         // send delay in ms
    std::int32_t f1;            // reserved
    std::int32_t pro;           // procedure; always 1 after ComInit
    std::int32_t fkt;           // role: 1 polling master, 2 secondary, 4 text lines, 0 / 3 no link procedure
    std::int32_t rb;            // DIR bit of the frames sent
    std::int32_t abf;           // cleared by ComInit; nothing else reads or sets it
    std::int32_t bcon;          // 1 = a secondary keeps command replies for the next class 1 poll
    std::int32_t vwe5;          // use of $E5: 0 never, 1 and 3 as acknowledgement, 3 also as "no data"
    std::uint8_t pari;          // parity: 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t data;          // data bits
    std::uint8_t stop;          // stop bits
    std::uint8_t spik;          // 1 = short bad frames from line spikes are not logged
    std::int32_t zztpoll;       // poll interval in ms (ComInit raises a value below 1000 to 1500)
    std::int32_t f3;            // reserved
    std::int32_t f4;            // reserved
    // RTS mode in bits 0-1: 0 always on, 1 always off, 2 on while sending, 3 off while sending;
    // 4..7: the same with DTR off (0..3: DTR on)
    std::uint8_t rts;
    std::uint8_t paend;         // modem-status lines whose change is logged: bit 7 DCD, 6 DSR, 5 CTS
    std::uint8_t f5;            // reserved
    std::uint8_t f6;            // reserved
    ShortString<80> logtxt;     // comment logged when the port is opened
    std::uint8_t pad[3];        // padding
    std::uint8_t res[264];      // reserved
};
static_assert(sizeof(T_BetriebsPar) == 492);
static_assert(offsetof(T_BetriebsPar, la) == 24);
static_assert(offsetof(T_BetriebsPar, tlg) == 60);
static_assert(offsetof(T_BetriebsPar, pro) == 100);
static_assert(offsetof(T_BetriebsPar, pari) == 124);
static_assert(offsetof(T_BetriebsPar, zztpoll) == 128);
static_assert(offsetof(T_BetriebsPar, rts) == 140);
static_assert(offsetof(T_BetriebsPar, logtxt) == 144);
static_assert(offsetof(T_BetriebsPar, pad) == 225);
static_assert(offsetof(T_BetriebsPar, res) == 228);

using T_AtStr = ShortString<27>;

struct T_Modem {
    std::int32_t id;            // record size, 192
    std::int32_t ilo;           // focus index of the modem dialog
    std::uint8_t vorh;          // 1 = a modem is on this channel
    std::uint8_t ata;           // 1 = answer calls automatically
    std::uint8_t f1;            // reserved
    std::uint8_t f2;            // reserved
    std::int32_t stat;          // modem state
    std::int32_t dauer;         // maximum connection time in seconds
    std::int32_t link;          // link time-out in seconds
    T_AtStr at[4];              // at[0] dial (then the number), at[1] answer, at[2] reset, at[3] hang up
    T_AtStr brk;                // command that ends a connection (the record's "break")
    T_AtStr connect;            // answer that reports a connection
};
static_assert(sizeof(T_Modem) == 192);
static_assert(offsetof(T_Modem, at) == 24);
static_assert(offsetof(T_Modem, brk) == 136);
static_assert(offsetof(T_Modem, connect) == 164);

#pragma pack(pop)

struct T_LedVar {
    platform::Lamp* tbtn = nullptr;  // the tool button that shows the lamp
    int uhrLed = 0;             // countdown in timer ticks; the lamp can be lit again at 0
};

// Receive state of a channel (memory only): the unit being assembled from the port's chunks and
// the FCB memory of a channel without link role.
struct T_EmpfVar {
    std::uint32_t TOut = 0;     // character time-out in ms
    std::uint64_t toc = 0;      // deadline on the 64-bit millisecond clock
    std::uint64_t tchunk = 0;   // MsTick when the chunk being taken in was read from the port
    std::uint64_t tlast = 0;    // MsTick when the last octet of the open unit was read
    std::uint16_t bnr = 0;      // octets collected in the open unit
    std::uint16_t tlg = 0;      // length limit of the unit being received
    std::uint16_t fehl = 0;     // line error of the last chunk: 0 none, 5 break
    std::uint16_t ela[15] = {}; // link addresses of the stations seen (FFFFh = free slot)
    std::uint16_t efcb = 0;     // their frame count bits: bit i for ela[i]
    T_Telegramm te{};           // the unit being received
    std::uint16_t anz = 0;      // octets in the last chunk
    std::uint16_t anzspik = 0;  // short bad units in a row left out of the log
    std::uint8_t enr = 0;       // receive channel code (1 or 3)
    // FCB memory without link role and without link-address octets: the last accepted control
    // field with FCV, 10h after a reset of remote link, 0 unknown.
    std::uint8_t fcb = 0;
    bool syn = false;           // a start character opened the unit
};

// Send and link state of a channel (memory only; never stored in a file).
struct T_SendVar {
    std::uint32_t u1 = 0;        // tick deadline of the current transmit wait
    std::uint32_t u2 = 0;        // tick deadline of the reply
    std::uint64_t u2ms = 0;      // MsTick before which the reply time-out has not passed, whatever the tick
                                 // count says: the reply time-out after the request has left the line
    std::uint32_t tsent = 0;     // tick at which the last frame went out; the reply deadline counts from it
    std::uint64_t tleft = 0;     // MsTick at which the last frame sent has left the line (write + transmission time)
    bool tickwork = false;       // the running transmission is part of a tick's work: it started there and
                                 // has waited only short waits since, which the tick's work waits out
    bool shortwait = false;      // the running transmit wait is a short one (up to 54 ms)
    bool leftintick = false;     // the last frame sent left the line within the work of the tick it went out in
    std::uint32_t u3 = 0;        // tick deadline of the pause of the link procedure or modem state
    std::uint32_t ubreak = 0;    // passes made in the modem hang-up or DTR-toggled state
    std::uint32_t udauer = 0;    // ticks left of the maximum modem connection time (0 = not running)
    std::uint32_t ulink = 0;     // ticks left of the modem link time-out (0 = not running)
    std::int32_t whzl = 0;       // repetitions done of the current request
    std::int32_t pzt = 0;        // ms added after a send/no-reply frame: four characters at the baud rate
    std::uint32_t polltick = 0;  // tick from which the master's next class poll is allowed
    std::int32_t usi = 0;        // current station: index into bp.la.a
    std::int32_t usia = 0;       // station of the request before (secondary station)
    std::int32_t usin = 0;       // station of the frame just received
    std::int32_t la = 0;         // link address of the current station
    SendStat Stat = SendStat::Idle;  // transmit state; changed only by SetSendStat
    std::uint32_t hTime = 0;     // id of the running transmit timer wait, 0 none
    T_Telegramm te{};            // the frame to send
    T_Telegramm tew{};           // kept copy of the last frame that awaits a reply, for a repetition
                                 // (a secondary station keeps every frame it sends)
    std::uint16_t uslstat = 0;   // one bit per station: set = its link is not established
    std::uint16_t usfcb = 0;     // one bit per station: its frame count bit memory
    std::uint8_t akt = 0;        // 1 while a pass of the link cycle runs
    Lks lks = Lks::None;         // link state, modem states from 6 on; changed only by SetLks
    std::uint8_t lke = 0;        // cleared at channel start; nothing else uses it
    std::uint8_t sim = 0;        // role in the link cycle: 0 none, 2 polling master, 3 secondary station
    std::uint8_t empfq = 0;      // control field of the reply taken in (0 E5h as ACK, 9 E5h as no
                                 // data); kEmpfqNone when none
    Sendq sendq = Sendq::None;   // the answer a secondary station owes
    std::uint8_t ustele = 0;     // 8 while the master's current request is a class poll
    std::uint8_t fcb = 0;        // FCB memory (bit 5) of a channel without link role
    std::uint8_t fktorg = 0;     // control field of the last frame as built, before the link-test flags
    std::uint8_t snr = 0;        // send channel code (2 or 4)
    std::uint8_t paend = 0;      // modem status lines whose change is logged: bit 7 DCD, 5 DSR, 4 CTS
    std::int32_t nrcl1 = 0;      // due class 1 item (1..12 telegrams, 13..24 lists; 0 none)
    std::int32_t nrcl2 = 0;      // due class 2 item, numbered the same way
    std::array<std::array<std::uint8_t, 36>, 15> c{};  // stored reply per station (T_Antwort)
    bool open = false;           // the port is open; the link cycle does nothing otherwise
    bool mlke = false;           // the frame just handled was a reset of remote link
    bool wait = false;           // a frame is on the line (the transmit lamp stays lit)
    bool wquit = false;          // a reply to the frame sent is awaited
    bool loadu2 = false;         // start the reply deadline when this transmission ends
    bool sofse = false;          // send the operator's due item at once
    bool class1 = false;         // class 1 data pending: ACD is set in the answer being built
    bool lt[kLtFlags] = {};      // link-test flags, indexed by LinkTestFlag
    bool abf1[15] = {};          // per station: ACD was set in its last response (poll class 1 next)
};

struct T_ComVar {
    platform::SerialPort* pCp = nullptr;  // the channel's serial port
    // The channel's one-shot timer for transmit waits longer than a tick (memory only; set by
    // whoever wires the port; null: such waits end on their tick deadline only).
    platform::OneShotTimer* pTimer = nullptr;
    T_LedVar LedR;              // receive lamp
    T_LedVar LedT;              // transmit lamp
    std::int32_t rpbrsp1 = 0;   // reserved
    T_BetriebsPar bp{};         // operating parameters (stored in the log header and parameter file)
    std::uint16_t hCpModStat = 0;  // handle of the port's modem-status trigger
    T_EmpfVar em;               // receive state
    T_SendVar se;               // send and link state
    T_Modem wm{};               // modem settings and state (the content of a modem file)
    std::uint8_t f1[80] = {};   // reserved
    // Modem text collected from this channel's modem lines (memory only). One buffer per channel,
    // so text of one channel never completes a connect string begun on the other.
    std::string sModem;
    // The tick at which the modem timers (se.udauer, se.ulink) last counted (memory only).
    std::uint32_t modemTick = 0;
};
using T_PComVar = T_ComVar*;

// ---------------------------------------------------------------- send telegrams and lists
#pragma pack(push, 1)
struct T_SeLiEl {
    std::uint32_t oa;           // information object address
    std::uint32_t wert;         // value: an integer, or the bits of a float for types of value format 5
    std::uint8_t aktiv;         // 1 = the row is sent
    std::uint8_t typ;           // type identification
    std::uint8_t urs;           // cause of transmission
    std::uint8_t quali;         // qualifier
};
static_assert(sizeof(T_SeLiEl) == 12);

// Time tag of a send record: date and time of day as day counts, then the five flags.
struct T_SeZeit {
    TDateTime datum;            // date, whole days (0: the day of sending)
    TDateTime zeit;             // time of day as a day fraction (0: the time of sending)
    std::uint8_t iv, su, tis, eti, pti;  // flags: invalid, summer time, tariff information TIS, ETI, PTI
    std::uint8_t res[3];        // reserved
};
static_assert(sizeof(T_SeZeit) == 24);

// The header shared by send telegrams and send lists (record offsets $004..$0FF).
struct T_SeTeKopf {
    std::int32_t ilo;           // focus index of the editor
    // trigger: 0 by the operator, 1-8 as answer to a request, 9 link established, 10 link reset
    // received, 11 and 12 timed
    std::int32_t ausl;
    // parameter of triggers 0..10 (for trigger 8: the type, 256 any variable frame, 257 + function code)
    std::uint16_t auslpar;
    std::uint16_t auslmin;      // minute of a timed trigger
    std::int32_t anzahl;        // repeat count, 0 = endless; for pseudo type 133 the number of frames
    std::int32_t kanal;         // send channel code, 2 or 4
    std::int32_t zeilen;        // list: rows per cycle (0 = all); telegram: next frame line (type 133)
    std::int32_t gesendet;      // run time: sends or cycles done
    std::int32_t intervall;     // repeat interval in ms
    std::uint32_t faellig;      // run time: tick at which the next send is due
    std::int32_t zustand;       // run time: send state (kZustIdle ... below)
    std::int32_t steuer;        // SteuerTab index: 0 send/confirm, 1 send/no reply, 2 respond
    std::int32_t la;            // effective link address (TelLaWahl)
    std::uint32_t zeilenliste;  // handle slot: 0 on disk; the frame list is kept in SeTeFrameLines
    std::int32_t ca;            // common address
    T_SeLiEl el;                // data row: object address, value, active, type, cause, qualifier
    T_SeZeit zeit1;             // time tag 1
    T_SeZeit zeit2;             // time tag 2
    std::uint32_t qwert;        // qualifier: single-point qualifier, sequence number 0..31 or a 32-bit value
    std::uint32_t hwnd;         // handle slot of an open list editor (run time only)
    std::int32_t laidx;         // index into the channel's link addresses; their count selects the broadcast
    std::uint8_t tpn;           // cause octet bits: bit 7 test (T), bit 6 negative confirmation (P/N)
    std::uint8_t radr;          // record address
    std::uint8_t struk;         // variable structure qualifier
    std::uint8_t antyp;         // type of the expected answer + 128 (129 and above: class 1)
    std::uint8_t res088[8];     // reserved
    ShortString<79> name;       // name of the telegram or list
    std::uint8_t res0E0[32];    // reserved
};
static_assert(sizeof(T_SeTeKopf) == 252);
// Offsets inside the enclosing record are 4 more than these.
static_assert(offsetof(T_SeTeKopf, ausl) + 4 == 0x008);
static_assert(offsetof(T_SeTeKopf, anzahl) + 4 == 0x010);
static_assert(offsetof(T_SeTeKopf, zustand) + 4 == 0x028);
static_assert(offsetof(T_SeTeKopf, zeilenliste) + 4 == 0x034);
static_assert(offsetof(T_SeTeKopf, el) + 4 == 0x03C);
static_assert(offsetof(T_SeTeKopf, zeit1) + 4 == 0x048);
static_assert(offsetof(T_SeTeKopf, zeit2) + 4 == 0x060);
static_assert(offsetof(T_SeTeKopf, qwert) + 4 == 0x078);
static_assert(offsetof(T_SeTeKopf, laidx) + 4 == 0x080);
static_assert(offsetof(T_SeTeKopf, tpn) + 4 == 0x084);
static_assert(offsetof(T_SeTeKopf, name) + 4 == 0x090);
static_assert(offsetof(T_SeTeKopf, res0E0) + 4 == 0x0E0);

// Send states of a send item (zustand): idle, due, repeat interval to start, repeat interval running.
enum : std::int32_t { kZustIdle = 0, kZustDue = 1, kZustIntervalStart = 2, kZustIntervalRunning = 3 };

struct T_SeTe {
    std::uint32_t res000;       // reserved
    T_SeTeKopf k;               // header: trigger, channel, addresses, time tags, send state
    std::uint32_t res100;       // reserved
    ShortString<127> datei;     // frame file of pseudo type 133, relative to the data folder
    std::int32_t rohanz;        // number of raw bytes, 0..264
    std::uint8_t roh[264];      // raw bytes of a raw telegram (types 128..132)
};
static_assert(sizeof(T_SeTe) == 656);
static_assert(offsetof(T_SeTe, datei) == 0x104);
static_assert(offsetof(T_SeTe, rohanz) == 0x184);
static_assert(offsetof(T_SeTe, roh) == 0x188);

inline constexpr int kSeLiRows = 3000;                  // rows of a send list
inline constexpr std::uint32_t kSeLiTabSize = 435460;   // bytes of SeLiTab
inline constexpr std::uint32_t kSeTeTabSize = 7876;     // bytes of SeTeTab

struct T_SeLi {
    std::uint32_t id;           // kSeLiTabSize, a check value
    T_SeTeKopf k;               // header (the type and cause of its data row are not used for a list)
    std::int32_t curRow;        // current row in the editor
    std::int32_t curCol;        // current column in the editor
    std::int32_t aktanz;        // number of active rows
    std::int32_t letzte;        // last active row, 0 = none
    std::int32_t sendidx;       // run time: the next row to send (1 after a reset)
    std::int32_t zyklanz;       // run time: rows sent in the current cycle
    std::uint8_t res118[8];     // reserved
    T_SeLiEl el[kSeLiRows];     // rows 1..3000 (el[i-1] is row i)
};
static_assert(sizeof(T_SeLi) == 36288);
static_assert(offsetof(T_SeLi, aktanz) == 0x108);
static_assert(offsetof(T_SeLi, sendidx) == 0x110);
static_assert(offsetof(T_SeLi, el) == 0x120);

struct T_SeTeTab {
    std::uint32_t size;         // table size kSeTeTabSize (written by the parameter file save)
    T_SeTe t[12];               // telegrams 1..12 (t[k-1] is telegram k)
};
static_assert(sizeof(T_SeTeTab) == kSeTeTabSize);

struct T_SeLiTab {
    std::uint32_t size;         // table size kSeLiTabSize
    T_SeLi l[12];               // lists 1..12 (l[k-1] is list k)
};
static_assert(sizeof(T_SeLiTab) == kSeLiTabSize);
#pragma pack(pop)

// ---------------------------------------------------------------- general program state
struct T_AllgVar {
    std::uint32_t Tick = 0;             // timer ticks since start
    std::uint32_t OpenUhr = 0;          // tick at which the delayed start work (opening the ports) runs
    std::uint32_t msjetick = 0;         // milliseconds per timer tick; 60 at start, then measured
    SysTime syszt;                      // local time last read by the timer loop; its day names the daily log
    std::vector<std::string> TxtList;   // the program texts: text n at index n (UTF-8)
    int AnzCom = 0;                     // number of COM ports found
    std::array<int, 255> ComNr{};       // numbers of the COM ports found, AnzCom of them used
    int maxpicktyp = 0;                 // number of supported type identifications (length of TypStr)
    int lgcastr = 0;                    // text length of a common address in the telegram output
    int lgoastr = 0;                    // text length of an object address in the telegram output
    int TypI = 0;                       // 0-based position of the type identification in a variable frame
    int CaI = 0;                        // 0-based position of the common address in a variable frame
    int OaI = 0;                        // 0-based position of the first information object address
    int InfI = 0;                       // 0-based position of the first information element
    int pnr = 0;                        // instance slot 1 or 2; 0 when no slot was obtained
    std::uint32_t tmax = 0;             // largest drawing time in the online view (cleared offline)
    int ParaSeTeLi = 0;                 // open editor: 0 none, 1 telegram editor, 2 send-list editor
    int min = 0;                        // minute of the day last handled by the time triggers
    int mstag = 0;                      // milliseconds of the day at the last tick-length measurement
    int ca = 0;                         // common address whose name is cached in catxt; $10000 = none
    std::string catxt;                  // cached name of the common address ca
    std::string TypStr;                 // supported types as bytes (codes 0..131), ascending
    T_AdrStruktur cabrt{};              // decimal width of each part of a structured common address
    T_AdrStruktur oabrt{};              // decimal width of each part of a structured object address
    std::string cafmt;                  // format of a structured common address: "%*d", then "-%*d" per part
    std::string oafmt;                  // format string of a structured object address
    std::string dtLog;                  // full name of the current log file
    std::string dtSeTeLi;               // full name of the current parameter file
    std::string dtOaTxt;                // full name of the current name-table file
    std::string DataDir;                // data folder, with trailing '/'
    std::string ProgDir;                // program folder, with trailing '/'
    std::string helpFile;               // the help file: program folder + program text 1163
    std::string sModem;                 // not used: each channel collects its own modem text
    T_PTypUrsFarben pft = nullptr;      // colour table by type identification (inside Setup)
    T_PTypUrsFarben pfu = nullptr;      // colour table by cause of transmission (inside Setup)
    std::uint16_t globla = 0;           // broadcast link address: 255, or 65535 with 2-octet addresses
    std::uint16_t globca = 0;           // broadcast common address: 255, or 65535 with 2-octet addresses
    T_FarbIndex cli{};                  // colour pair of the output line being built
    char32_t bitz[2] = {U'0', U'1'};    // the characters for bit 0 and bit 1 (program text 27)
    char32_t khex = U'$';               // the hexadecimal marker (program text 25)
    char32_t tz = U';';                 // field separator of the program's text files (program text 1172)
    bool setelisav = false;             // telegrams or lists changed since the parameter file was written
    bool parasav = false;               // settings changed
    bool logerr = false;                // a log write failed (the timer loop goes offline)
    bool logsave = false;               // the log changed since it was opened
    bool anstzeit = false;              // a send telegram or list has a timed trigger
    bool first = false;                 // this instance obtained an instance slot
    bool nbk = false;                   // name-table key mode set by the keyword "NBK"
    bool mitca = false;                 // name-table key mode set by the keyword of program text 1129
    bool t2 = false;                    // the command-line switch "t2" was given (timing line)
    bool logopt = false;                // a log file was named on the command line
    bool LogAusg = false;               // the log view has its file open
};

// ---------------------------------------------------------------- globals
extern T_AllgVar AllgVar;                           // the general program state
extern T_Setup Setup;                               // the settings; its bytes are the settings file
extern T_ParAlg ParAlg;                             // general protocol and recording parameters
extern T_ComVar ComVar1;                            // channel 1
extern T_ComVar ComVar2;                            // channel 2 (a copy of channel 1 at start)
extern T_PComVar pComVar1;                          // &ComVar1
extern T_PComVar pComVar2;                          // &ComVar2
extern std::array<TColor, 20> FarbTab;              // the program's 20 colours, indexed by T_FarbIndex
// Control field of a user-data frame by link-function kind: send/confirm, send/no reply, respond.
extern const std::array<std::uint8_t, 4> SteuerTab;
extern const T_SeLiEl SeLiLeer;                     // the empty send-list row (new rows and lists)
extern std::array<std::string, 256> NameTab;        // names of type identifications (type-name file)
// Telegrams [code][0] and errors [code][1] per channel code 1..4, shown in the status grid; row 0
// unused.
extern std::uint32_t TelZaehler[5][2];
extern int IoRes;                                   // last I/O result of a log-file operation
extern T_SeTeTab SeTeTab;                           // the 12 send telegrams
extern T_SeLiTab SeLiTab;                           // the 12 send lists
// Frame lines of pseudo-type-133 telegrams, index k-1 for telegram k (the record's handle slot stays 0).
extern std::array<std::vector<std::vector<std::uint8_t>>, 12> SeTeFrameLines;

// The channel record of a channel code; nullptr for a code outside 1..4.
T_PComVar EmSeTab(int code);

// Static defaults of every global record (what the program holds before its start runs).
T_Setup DefaultSetup();                 // the settings without a settings file
T_ParAlg DefaultParAlg();               // the general parameters
T_BetriebsPar DefaultBetriebsPar();     // the operating parameters of channel 1
T_Modem DefaultModem();                 // the modem record of a channel

// Settings values that serve as indexes, checked where they are read: a damaged or foreign
// settings file must not steer an index out of its table.
int SetupRecentCount();                          // 0..6
// The program is online (the setting it keeps and is started with).
inline bool SetupOnline() { return Setup.startOnline != 0; }
int SetupDisplayFormat();                        // 3..7; anything else gives 3
TColor FarbTabAt(int index, int fallbackIndex);  // index outside the palette gives the fallback

// Puts every global back to its initial contents (program start, tests).
void Z2DatInit();
// Releases what the globals hold (program end).
void Z2DatFinal();

}  // namespace z102::core
