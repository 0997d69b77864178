// Modem control: the modem link states, modem text lines, the connection timers and modem commands.
#include "link/Modem.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Channel.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "link/EngineHooks.h"
#include "link/FrameCheck.h"
#include "link/Ft12.h"
#include "link/LogRecords.h"
#include "link/RecordSink.h"
#include "platform/SerialPort.h"

namespace z102::link {

namespace {

using core::AllgVar;
using core::T_ComVar;

constexpr std::uint8_t kChannelNone = 0;     // modem log texts belong to no channel
constexpr std::uint8_t kChannelDtrText = 2;  // ... except "DTR restored"

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// Searches are case-sensitive on the search string and case-blind on the line: the line is
// upper-cased, so only an upper-case search string can match. An empty one never matches: it
// would be found in any text, and every line would count as a connection.
bool Contains(const std::string& upperText, const std::string& what) {
    return !what.empty() && upperText.find(what) != std::string::npos;
}

// The modem's way to change se.lks: through core::SetLks, and a change is shown in the status grid.
void ChangeLinkState(T_ComVar& ch, Lks s) {
    if (core::SetLks(ch, s)) ShowLinkState(ch);
}

// The link procedure after a connection: a polling master starts at its current station.
Lks LinkProcedureState(const T_ComVar& ch) { return RoleOf(ch) == Role::PollingMaster ? Lks::Idle : Lks::None; }

void StartHangUp(T_ComVar& ch, int text) {
    ChangeLinkState(ch, Lks::ModemHangUp);
    ch.se.ubreak = 0;
    LogMeldung(text, kChannelNone);
}

// Back to the state ComLks gives (waiting for a connection with a modem), shown when it changed.
void BackToStart(T_ComVar& ch) {
    const Lks before = ch.se.lks;
    core::ComLks(ch);
    if (ch.se.lks != before) ShowLinkState(ch);
}

}  // namespace

void ModemText(T_ComVar& ch) {
    auto& em = ch.em;
    auto& te = em.te;
    te.ek = em.enr;
    te.ta = core::kTaModem;
    te.stat = kStatRaw;
    if (em.fehl != 0) {
        te.stat = kStatLineError;
        te.ta = core::kTaVariable;
    }
    // A text line has no frame header; the fields of the frame before it must not show.
    TelKopfLoeschen(te);
    RecordTelegram(te, core::DateTimeAtMs(em.tlast));

    // em.toc is still the deadline set after the previous chunk: the collected text is kept only
    // when that chunk ended between half the character time-out and the whole time-out ago.
    std::string& s = ch.sModem;
    const std::uint64_t left = em.toc - core::MsTick();
    if (left > em.TOut / 2) s.clear();
    const int lg = std::clamp<int>(te.lg, 0, kUnitCapacity);
    s.append(reinterpret_cast<const char*>(te.b), static_cast<std::size_t>(lg));
    // A line longer than the room left keeps the last octets.
    if (s.size() > kModemTextMax) s.erase(0, s.size() - kModemTextMax);

    const std::string upper = Upper(s);
    const std::string connect = ch.wm.connect.bytes();
    if (Contains(upper, connect)) {
        ChangeLinkState(ch, Lks::ModemConnected);
        s.clear();
        ch.se.u3 = AllgVar.Tick + core::SekTicks(1);
    } else if (Contains(upper, core::Utf8ToCp1252(core::TxtHolen(kTxtModemRing)))) {
        // An incoming call is answered only when the modem record asks for it.
        if (ch.wm.ata != 0) ModemBefehl(ch, core::Utf8ToCp1252(core::TxtHolen(kTxtModemAnswer)));
        s.clear();
    } else if (!connect.empty() && s.size() >= connect.size()) {
        // A connect string split over two lines is still found.
        s.erase(0, s.size() - (connect.size() - 1));
    }

    em.bnr = 0;
    em.fehl = 0;
    em.syn = false;
    te.ta = 0;
    em.tlg = kModemLineLimit;
}

void ModemAblauf(T_ComVar& ch) {
    auto& se = ch.se;
    switch (se.lks) {
        case Lks::ModemWaiting:
            if (DeadlinePassed(se.u3)) {
                LogMeldung(kTxtModemWaiting, kChannelNone);
                se.u3 = AllgVar.Tick + core::SekTicks(60);
            }
            break;
        case Lks::ModemConnected:
            if (DeadlinePassed(se.u3)) {
                LogMeldung(kTxtModemReady, kChannelNone);
                ChangeLinkState(ch, LinkProcedureState(ch));
                se.udauer = core::SekTicks(static_cast<float>(ch.wm.dauer));
                se.ulink = core::SekTicks(static_cast<float>(ch.wm.link));
                ch.modemTick = AllgVar.Tick;
            }
            break;
        case Lks::ModemHangUp:
            se.ulink = 0;
            se.udauer = 0;
            ++se.ubreak;
            if (se.ubreak == kHangUpCommandPass) ModemBefehl(ch, ch.wm.brk.bytes());
            if (se.ubreak >= kHangUpEndPass) BackToStart(ch);
            break;
        case Lks::ModemDtrToggled:
            ++se.ubreak;
            if (se.ubreak >= kDtrBackPass) {
                if (ch.pCp != nullptr) ch.pCp->SetDtr(!ch.pCp->Dtr());
                LogMeldung(kTxtModemDtrBack, kChannelDtrText);
                BackToStart(ch);
            }
            break;
        case Lks::None:
        case Lks::Idle:
        case Lks::AwaitReply:
        case Lks::StatusRequested:
        case Lks::ResetSent:
        case Lks::Pause:
            break;  // the link procedure runs
    }
}

void ModemZeiten(T_ComVar& ch) {
    auto& se = ch.se;
    // The timers count timer ticks, not passes of the cycle: a received frame's extra pass must
    // not shorten a connection.
    const std::uint32_t elapsed = AllgVar.Tick - ch.modemTick;
    ch.modemTick = AllgVar.Tick;
    if (elapsed == 0) return;
    if (se.udauer != 0) {
        se.udauer -= std::min(se.udauer, elapsed);
        if (se.udauer == 0) StartHangUp(ch, kTxtModemMaxTime);
    }
    if (se.ulink != 0) {
        se.ulink -= std::min(se.ulink, elapsed);
        if (se.ulink == 0) StartHangUp(ch, kTxtModemLinkTimeOut);
    }
}

void ModemBefehl(T_ComVar& ch, std::string_view text) {
    if (core::Setup.startOnline == 0) {
        core::MeldungTxt(kTxtOffline, platform::DialogType::Error);
        return;
    }
    // A record of its own: se.te may hold a frame waiting for its send delay.
    core::T_Telegramm te;
    std::memset(static_cast<void*>(&te), 0, sizeof te);
    const std::size_t n = std::min(text.size(), kModemTextMax - 2);
    std::memcpy(te.b, text.data(), n);
    te.b[n] = kCr;
    te.b[n + 1] = kLf;
    te.lg = static_cast<std::int16_t>(n + 2);
    te.ta = core::kTaModem;
    te.stat = kStatRaw;
    te.ek = ch.se.snr;
    // Stamped with the moment it goes to the port, before the modem's answer can arrive.
    const std::uint64_t sent = core::MsTick();
    if (!WriteToPort(ch, std::span<const std::uint8_t>(te.b, n + 2))) return;
    core::LedEin(ch.LedT);
    RecordSentTelegram(te, sent);
}

}  // namespace z102::link
