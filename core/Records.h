#pragma once
// The program's record types and global records.
//
// Records that are stored in files keep their exact byte layout: one-byte packing, little-endian
// fields, sizes and offsets asserted below. Reserved bytes are kept and written back as read.
// Run-time pointer and handle slots inside stored records are written as 0 and ignored on load;
// what they refer to lives in memory-only side tables.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    std::uint8_t fg;  // foreground index into FarbTab
    std::uint8_t hg;  // background index into FarbTab
    std::uint16_t wd() const { return static_cast<std::uint16_t>(fg | (hg << 8)); }
};
static_assert(sizeof(T_FarbIndex) == 2);

// Font and colours of the telegram output.
struct T_TelFarb {
    std::int32_t fontSize;      // 8..16
    std::int32_t ilo;           // focus index of the colours dialog
    std::int32_t blankLines;    // blank lines between telegrams
    std::int32_t gapPercent;    // gap between telegrams in percent of the line height
    T_FarbIndex fi[6];          // rx ch1, tx ch1, rx ch2, tx ch2, heading, error
    std::uint8_t res[8];
};
static_assert(sizeof(T_TelFarb) == 36);
static_assert(offsetof(T_TelFarb, fi) == 0x10);

struct T_TypUrsFarben {
    std::int32_t ilo;
    std::int32_t itu;
    T_FarbIndex frb[256];
    std::int32_t lg;            // 536
    std::uint8_t res[12];
};
static_assert(sizeof(T_TypUrsFarben) == 536);
static_assert(offsetof(T_TypUrsFarben, lg) == 520);
using T_PTypUrsFarben = T_TypUrsFarben*;

// ---------------------------------------------------------------- settings
inline constexpr std::uint32_t kSetupMagic = 0x5A000201;
inline constexpr std::int32_t kSetupSize = 4360;
inline constexpr std::int32_t kSetupVersion = 16;

struct T_Setup {
    std::uint32_t magic;
    std::int32_t size;
    std::int32_t version;
    std::int32_t res00C;
    std::int32_t displayFormat;     // 3..7
    std::int32_t listEditorWidth;
    std::int32_t language;          // 0 German, 1 English
    std::uint8_t options[14];
    std::uint8_t res02A[2];
    std::int32_t printKind;
    std::int32_t printPrinter;
    std::int32_t printFile;
    std::int32_t recentCount;
    std::int32_t winTop;
    std::int32_t winLeft;
    std::int32_t winHeight;
    std::int32_t winWidth;
    std::int32_t winState;          // 1 normal, 3 maximised
    T_TelFarb telFarb;
    std::uint8_t res074[88];
    std::uint8_t startOnline;
    std::uint8_t startOnlineView;
    std::uint8_t showTime;
    std::uint8_t showLinkLayer;
    ShortString<255> oldDataPath;
    ShortString<255> paramFile;
    ShortString<255> recent[6];
    std::uint8_t res8D0[1024];
    T_TypUrsFarben pft;
    T_TypUrsFarben pfu;
    std::uint8_t res1100[8];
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
    kOptF8Online = 0,
    kOptF9View = 1,
    kOptF11Filter = 2,
    kOptF12Filter = 3,
    kOptShiftFnTel = 4,
    kOptAltFnTel = 5,
    kOptShiftCtrlFnList = 6,
    kOptCtrlFnList = 7,
    kOptFreeSerialFormat = 9,
    kOptClearedAtStart = 10,
    kOptTotalsReload = 11,
    kOptDailyLog = 13,
};

// ---------------------------------------------------------------- addresses and filters
struct T_AdrStruktur {
    std::int32_t anz;       // number of parts, 1..5
    std::int32_t fd[5];     // bit width of parts 1..5 (fd[k-1] is part k), most significant first
};
static_assert(sizeof(T_AdrStruktur) == 24);

struct T_FltZeile {
    std::int32_t code;      // field code 5..21
    std::int32_t mode;      // 0 not used, 1 include, 2 exclude
    std::int32_t w1;
    std::int32_t art;       // 0 equal w1, 1 equal w1 or w2, other: range w1..w2
    std::int32_t w2;
};
static_assert(sizeof(T_FltZeile) == 20);

inline constexpr int kFltRows = 17;

struct T_FltDef {
    std::uint16_t aktiv;        // 1 when the filter restricts anything (derived)
    std::uint16_t lg;           // 388
    std::int32_t ilo;
    std::int32_t kanal;         // channel mask, bit (code-1); 0 counts as 15
    TDateTime von;
    TDateTime bis;
    std::uint8_t res01C[4];
    std::int32_t anz;           // condition rows in use
    T_FltZeile z[kFltRows];     // rows 1..17 (z[i-1] is row i)
    std::uint8_t oaRow;         // first used row with an object-address code, 0 none (derived)
    std::uint8_t listPos;       // position among saved filters, 255 none
    std::uint8_t res17A[2];
    std::uint8_t ein;           // switched on
    std::uint8_t vonEin;
    std::uint8_t bisEin;
    std::uint8_t gut;           // records with code >= 40 pass
    std::uint8_t fehl;          // records with code < 40 pass
    std::uint8_t ab9;           // a used row has a code >= 9 (derived)
    std::uint8_t res182[2];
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
    std::int32_t lg;            // 1000
    std::int32_t ilo;
    std::int32_t lalg;          // link address length in octets 0..2
    std::int32_t sign;          // signature on
    std::int32_t calg;          // common address length (derived)
    std::int32_t oalg;          // object address length (derived)
    T_AdrStruktur castr;
    T_AdrStruktur oastr;
    std::int32_t res048[4];
    std::int32_t maxlog;        // maximum log size in units of 1,024,000 bytes
    std::int32_t res05C;
    T_FltDef fltAnz;            // display filter
    T_FltDef fltLog;            // recording filter
    std::uint8_t res368[128];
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
    std::uint16_t lgv;
    std::uint16_t lga;
    std::uint8_t stat;
    std::uint8_t ta;
    std::int16_t lg;
    TDateTime dt;
    std::int32_t nr;
    std::uint16_t la;
    std::uint16_t ca;
    std::uint8_t ek;
    std::uint8_t lc;
    std::uint8_t typ;
    std::uint8_t struk;
    std::uint8_t urs;
    std::uint8_t f1;
    union {
        std::uint8_t b[270];
        std::int32_t longs[68];     // the bytes seen as Integers
        ShortString<255> s0;        // text records
    };
};
static_assert(sizeof(T_Telegramm) == 302);
static_assert(offsetof(T_Telegramm, dt) == 8);
static_assert(offsetof(T_Telegramm, nr) == 16);
static_assert(offsetof(T_Telegramm, ek) == 24);
static_assert(offsetof(T_Telegramm, b) == 30);

inline constexpr int kTeHeader = 30;
inline constexpr int kTeData = 272;

// Kinds of record (ta).
enum : std::uint8_t { kTaNoFrame = 0, kTaModem = 1, kTaFixed = 2, kTaVariable = 3, kTaText = 4 };

// ---------------------------------------------------------------- channel record parts
struct T_LinkAdr {
    std::uint16_t a[16];
    std::int32_t anz;
};
static_assert(sizeof(T_LinkAdr) == 36);

struct T_BetriebsPar {
    std::int32_t lg;            // 492
    std::int32_t ilo;
    std::int32_t pgi;
    std::int32_t cnr;
    std::int32_t baud;
    std::int32_t BaudI;
    T_LinkAdr la;
    std::int32_t tlg;
    std::int32_t wh;
    std::int32_t qzt;
    std::int32_t zztl;
    std::int32_t zztv;
    std::int32_t pzt;
    std::int32_t tv;
    std::int32_t tn;
    std::int32_t sverz;
    std::int32_t f1;
    std::int32_t pro;
    std::int32_t fkt;
    std::int32_t rb;
    std::int32_t abf;
    std::int32_t bcon;
    std::int32_t vwe5;
    std::uint8_t pari;
    std::uint8_t data;
    std::uint8_t stop;
    std::uint8_t spik;
    std::int32_t zztpoll;
    std::int32_t f3;
    std::int32_t f4;
    std::uint8_t rts;
    std::uint8_t paend;
    std::uint8_t f5;
    std::uint8_t f6;
    ShortString<80> logtxt;
    std::uint8_t pad[3];
    std::uint8_t res[264];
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
    std::int32_t id;            // 192
    std::int32_t ilo;
    std::uint8_t vorh;
    std::uint8_t ata;
    std::uint8_t f1;
    std::uint8_t f2;
    std::int32_t stat;
    std::int32_t dauer;
    std::int32_t link;
    T_AtStr at[4];              // at[0] dial .. at[3] hang up
    T_AtStr brk;                // "break"
    T_AtStr connect;
};
static_assert(sizeof(T_Modem) == 192);
static_assert(offsetof(T_Modem, at) == 24);
static_assert(offsetof(T_Modem, brk) == 136);
static_assert(offsetof(T_Modem, connect) == 164);

#pragma pack(pop)

struct T_LedVar {
    platform::Lamp* tbtn = nullptr;
    int uhrLed = 0;
};

struct T_EmpfVar {
    std::uint32_t TOut = 0;
    std::uint64_t toc = 0;      // deadline on the 64-bit millisecond clock
    std::uint64_t tchunk = 0;   // MsTick when the chunk being taken in was read from the port
    std::uint64_t tlast = 0;    // MsTick when the last octet of the open unit was read
    std::uint16_t bnr = 0;
    std::uint16_t tlg = 0;
    std::uint16_t fehl = 0;
    std::uint16_t ela[15] = {};
    std::uint16_t efcb = 0;
    T_Telegramm te{};
    std::uint16_t anz = 0;
    std::uint16_t anzspik = 0;
    std::uint8_t enr = 0;
    std::uint8_t fcb = 0;
    bool syn = false;
};

struct T_SendVar {
    std::uint32_t u1 = 0, u2 = 0, u3 = 0;
    std::uint32_t ubreak = 0, udauer = 0, ulink = 0;
    std::int32_t whzl = 0;
    std::int32_t pzt = 0;
    std::uint32_t polltick = 0;
    std::int32_t usi = 0, usia = 0, usin = 0;
    std::int32_t la = 0;
    std::int32_t Stat = 0;
    std::uint32_t hTime = 0;
    T_Telegramm te{};
    T_Telegramm tew{};
    std::uint16_t uslstat = 0;
    std::uint16_t usfcb = 0;
    std::uint8_t akt = 0;
    std::uint8_t lks = 0;
    std::uint8_t lke = 0;
    std::uint8_t sim = 0;
    std::uint8_t empfq = 0;
    std::uint8_t sendq = 0;
    std::uint8_t ustele = 0;
    std::uint8_t fcb = 0;
    std::uint8_t fktorg = 0;
    std::uint8_t snr = 0;
    std::uint8_t paend = 0;
    std::int32_t nrcl1 = 0, nrcl2 = 0;
    std::array<std::array<std::uint8_t, 36>, 15> c{};
    bool open = false;
    bool mlke = false;
    bool wait = false;
    bool wquit = false;
    bool loadu2 = false;
    bool sofse = false;
    bool class1 = false;
    bool lt[13] = {};
    bool abf1[15] = {};
};

struct T_ComVar {
    platform::SerialPort* pCp = nullptr;
    // The channel's one-shot timer for transmit waits longer than a tick (memory only; set by
    // whoever wires the port; null: such waits end on their tick deadline only).
    platform::OneShotTimer* pTimer = nullptr;
    T_LedVar LedR;
    T_LedVar LedT;
    std::int32_t rpbrsp1 = 0;
    T_BetriebsPar bp{};
    std::uint16_t hCpModStat = 0;
    T_EmpfVar em;
    T_SendVar se;
    T_Modem wm{};
    std::uint8_t f1[80] = {};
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
    std::uint32_t oa;
    std::uint32_t wert;
    std::uint8_t aktiv;
    std::uint8_t typ;
    std::uint8_t urs;
    std::uint8_t quali;
};
static_assert(sizeof(T_SeLiEl) == 12);

// Time tag of a send record: date and time of day as day counts, then the five flags.
struct T_SeZeit {
    TDateTime datum;
    TDateTime zeit;
    std::uint8_t iv, su, tis, eti, pti;
    std::uint8_t res[3];
};
static_assert(sizeof(T_SeZeit) == 24);

// The header shared by send telegrams and send lists (record offsets $004..$0FF).
struct T_SeTeKopf {
    std::int32_t ilo;
    std::int32_t ausl;
    std::uint16_t auslpar;
    std::uint16_t auslmin;
    std::int32_t anzahl;
    std::int32_t kanal;
    std::int32_t zeilen;
    std::int32_t gesendet;
    std::int32_t intervall;
    std::uint32_t faellig;
    std::int32_t zustand;
    std::int32_t steuer;
    std::int32_t la;
    std::uint32_t zeilenliste;  // handle slot: 0 on disk; the frame list is kept in SeTeZeilen
    std::int32_t ca;
    T_SeLiEl el;
    T_SeZeit zeit1;
    T_SeZeit zeit2;
    std::uint32_t qwert;
    std::uint32_t hwnd;         // handle slot of an open list editor (run time only)
    std::int32_t laidx;
    std::uint8_t tpn;
    std::uint8_t radr;
    std::uint8_t struk;
    std::uint8_t antyp;
    std::uint8_t res088[8];
    ShortString<79> name;
    std::uint8_t res0E0[32];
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

// Trigger states of a send item (zustand).
enum : std::int32_t { kZustIdle = 0, kZustDue = 1, kZustIntervalStart = 2, kZustIntervalRunning = 3 };

struct T_SeTe {
    std::uint32_t res000;
    T_SeTeKopf k;
    std::uint32_t res100;
    ShortString<127> datei;     // frame file of pseudo type 133, relative to the data folder
    std::int32_t rohanz;
    std::uint8_t roh[264];
};
static_assert(sizeof(T_SeTe) == 656);
static_assert(offsetof(T_SeTe, datei) == 0x104);
static_assert(offsetof(T_SeTe, rohanz) == 0x184);
static_assert(offsetof(T_SeTe, roh) == 0x188);

inline constexpr int kSeLiRows = 3000;
inline constexpr std::uint32_t kSeLiTabSize = 435460;
inline constexpr std::uint32_t kSeTeTabSize = 7876;

struct T_SeLi {
    std::uint32_t id;           // 435460
    T_SeTeKopf k;
    std::int32_t curRow;
    std::int32_t curCol;
    std::int32_t aktanz;
    std::int32_t letzte;
    std::int32_t sendidx;
    std::int32_t zyklanz;
    std::uint8_t res118[8];
    T_SeLiEl el[kSeLiRows];     // rows 1..3000 (el[i-1] is row i)
};
static_assert(sizeof(T_SeLi) == 36288);
static_assert(offsetof(T_SeLi, aktanz) == 0x108);
static_assert(offsetof(T_SeLi, sendidx) == 0x110);
static_assert(offsetof(T_SeLi, el) == 0x120);

struct T_SeTeTab {
    std::uint32_t size;         // 7876
    T_SeTe t[12];               // telegrams 1..12 (t[k-1] is telegram k)
};
static_assert(sizeof(T_SeTeTab) == kSeTeTabSize);

struct T_SeLiTab {
    std::uint32_t size;         // 435460
    T_SeLi l[12];
};
static_assert(sizeof(T_SeLiTab) == kSeLiTabSize);
#pragma pack(pop)

// ---------------------------------------------------------------- general program state
struct T_AllgVar {
    std::uint32_t Tick = 0;
    std::uint32_t OpenUhr = 0;
    std::uint32_t msjetick = 0;
    SysTime syszt;
    std::vector<std::string> TxtList;   // text n at index n (UTF-8)
    int AnzCom = 0;
    std::array<int, 255> ComNr{};
    int maxpicktyp = 0;
    int lgcastr = 0;
    int lgoastr = 0;
    int TypI = 0;
    int CaI = 0;
    int OaI = 0;
    int InfI = 0;
    int pnr = 0;
    std::uint32_t tmax = 0;
    int ParaSeTeLi = 0;
    int min = 0;
    int mstag = 0;
    int ca = 0;
    std::string catxt;
    std::string TypStr;                 // supported types as bytes (codes 0..131), ascending
    T_AdrStruktur cabrt{};
    T_AdrStruktur oabrt{};
    std::string cafmt;
    std::string oafmt;
    std::string dtLog;
    std::string dtSeTeLi;
    std::string dtOaTxt;
    std::string DataDir;                // with trailing '/'
    std::string ProgDir;                // with trailing '/'
    std::string helpFile;
    std::string sModem;
    T_PTypUrsFarben pft = nullptr;
    T_PTypUrsFarben pfu = nullptr;
    std::uint16_t globla = 0;
    std::uint16_t globca = 0;
    T_FarbIndex cli{};
    char32_t bitz[2] = {U'0', U'1'};
    char32_t khex = U'$';
    char32_t tz = U';';
    bool setelisav = false;
    bool parasav = false;
    bool logerr = false;
    bool logsave = false;
    bool anstzeit = false;
    bool first = false;
    bool nbk = false;
    bool mitca = false;
    bool t2 = false;
    bool logopt = false;
    bool LogAusg = false;
};

// ---------------------------------------------------------------- globals
extern T_AllgVar AllgVar;
extern T_Setup Setup;
extern T_ParAlg ParAlg;
extern T_ComVar ComVar1;
extern T_ComVar ComVar2;
extern T_PComVar pComVar1;
extern T_PComVar pComVar2;
extern std::array<TColor, 20> FarbTab;
extern const std::array<std::uint8_t, 4> SteuerTab;
extern const T_SeLiEl SeLiLeer;
extern std::array<std::string, 256> NameTab;
extern std::uint32_t TelZaehler[5][2];  // [code 1..4][0..1]; row 0 unused
extern int IoRes;
extern T_SeTeTab SeTeTab;
extern T_SeLiTab SeLiTab;
// Frame lines of pseudo-type-133 telegrams, index k-1 for telegram k (the record's handle slot stays 0).
extern std::array<std::vector<std::vector<std::uint8_t>>, 12> SeTeZeilen;

// The channel record of a channel code; nullptr for a code outside 1..4.
T_PComVar EmSeTab(int code);

// Static defaults of every global record (what the program holds before its start runs).
T_Setup DefaultSetup();
T_ParAlg DefaultParAlg();
T_BetriebsPar DefaultBetriebsPar();
T_Modem DefaultModem();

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
