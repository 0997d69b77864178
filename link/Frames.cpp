// Frames the link engine sends: the control field, the fixed frames and E5h, the variable frames
// of send telegrams and send lists, and taking ACD back from a finished frame.
#include "link/Frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Dialogs.h"
#include "core/IntegratedTotals.h"
#include "core/SendRecords.h"
#include "core/TimeBase.h"
#include "core/Vocabulary.h"
#include "link/FrameCheck.h"
#include "link/Ft12.h"

namespace z102::link {

using core::AllgVar;
using core::T_ComVar;
using core::T_SeLi;
using core::T_SeTe;
using core::T_SeTeKopf;
using core::T_Telegramm;

namespace {

// Number of octets a record's buffer holds; every write through Put and every closing step is
// bounded by it.
constexpr int kCapacity = static_cast<int>(sizeof(T_Telegramm{}.b));
constexpr int kMaxL = 255;
constexpr std::uint8_t kEmptyAsdu = 0x20;

// A current station outside 0..15 falls back to 0, so the station can always index BitMaskTab and
// the link-address table.
int Station(const T_ComVar& ch) { return ch.se.usi >= 0 && ch.se.usi < 16 ? ch.se.usi : 0; }

// lg is counted up even when the octet no longer fits. An overlong frame therefore shows as lg
// above kCapacity, which FitsVariableFrame, TelAbschluss and RecomputeChecksum test for.
void Put(T_Telegramm& te, std::uint8_t o) {
    if (te.lg >= 0 && te.lg < kCapacity) te.b[te.lg] = o;
    ++te.lg;
}

// Least significant octet first. For example, v = 0x1234 with 2 octets appends 0x34 and then 0x12.
void PutLe(T_Telegramm& te, std::uint32_t v, int octets) {
    for (int i = 0; i < octets; ++i) Put(te, static_cast<std::uint8_t>(v >> (8 * i)));
}

// A variable frame whose user data end at `lg` still fits (with checksum and end: L <= 255).
bool FitsVariableFrame(int lg) { return lg + 2 - kVariableOverhead <= kMaxL && lg + 2 <= kCapacity; }

// A type outside TypInfoTab counts as one that carries a single object.
bool AllowsSeveralObjects(int typ) {
    if (typ < 0 || typ >= static_cast<int>(core::TypInfoTab.size())) return false;
    return (core::TypInfoTab[static_cast<std::size_t>(typ)] & core::kTypSeveralObjects) != 0;
}
bool HasSignature(int typ) { return core::TeleMitSig(typ); }
bool IsTimeRangeType(int typ) { return typ == 102 || (typ >= 120 && typ <= 123); }
bool HasTimeTagB(int typ) { return typ == 1 || typ == 72; }
bool IsRangeObject(int typ) { return (typ >= 105 && typ <= 119 && (typ & 1) != 0) || (typ >= 120 && typ <= 123); }

// Octets TelObjekt appends for type typ (without time tags).
int ObjectOctets(int typ) {
    if (typ == 1) return 2;
    if (typ >= 2 && typ <= 13) return 1 + std::max(core::TypLow(typ) - 2, 0) + 1 + (HasSignature(typ) ? 1 : 0);
    if (typ == 70) return 2;
    if (typ == 71) return 6;
    if (IsRangeObject(typ)) return 2;
    return 0;
}
int TimeTagOctets(int typ) {
    if (!core::TypMitZeit(typ)) return 0;
    return (HasTimeTagB(typ) ? core::kTimeTagBLg : core::kTimeTagALg) + (IsTimeRangeType(typ) ? core::kTimeTagALg : 0);
}

// Checksum of a variable frame again after octets changed (signatures, a corrected control field).
void RecomputeChecksum(T_Telegramm& te) {
    // The checksum sits two octets before the end, in front of the end character. Records too
    // short or longer than the buffer are left unchanged.
    if (te.lg < kVariableOverhead || te.lg > kCapacity) return;
    te.b[te.lg - 2] = core::Ft12Summe(te.b, te.lg);
}

// The signature octets are computed over the decoded header, so the header is read first. Because
// the signature changes octets, the checksum has to be rebuilt afterwards.
void SetSignatures(T_Telegramm& te, int typ) {
    if (!HasSignature(typ)) return;
    TelKopfLesen(te);
    core::TeleSigSet(te);
    RecomputeChecksum(te);
}

// The frame-file lines belong to an entry by its position in SeTeTab.t. Only the first 12 entries
// have lines, and a T_SeTe that lies outside those positions has none.
const std::vector<std::vector<std::uint8_t>>* FrameLinesOf(const T_SeTe& t) {
    const T_SeTe* first = &core::SeTeTab.t[0];
    const std::ptrdiff_t i = &t - first;
    if (i < 0 || i >= 12) return nullptr;
    return &core::SeTeFrameLines[static_cast<std::size_t>(i)];
}

// The ASDU starts at octet TypI. With no lines, the ASDU is the single octet kEmptyAsdu and the
// object count is 1. Otherwise each call sends one line and moves the t.k.zeilen cursor on.
void FrameLineFrom(const std::vector<std::vector<std::uint8_t>>* lines, T_SeTe& t, T_Telegramm& te) {
    const int typI = AllgVar.TypI;
    te.lg = static_cast<std::int16_t>(typI);
    if (lines == nullptr || lines->empty()) {
        Put(te, kEmptyAsdu);
        t.k.anzahl = 1;
        return;
    }
    // A cursor past the last line, or a negative one, starts over at the first line, so the lines
    // are sent in a cycle.
    if (t.k.zeilen < 0 || t.k.zeilen >= static_cast<std::int32_t>(lines->size())) t.k.zeilen = 0;
    const auto& line = (*lines)[static_cast<std::size_t>(t.k.zeilen)];
    // At most 255 octets, and no more than a frame of L <= 255 can carry.
    const int room = kMaxL + kVariableOverhead - 2 - typI;
    const int n = std::min({static_cast<int>(line.size()), kMaxL, room});
    for (int i = 0; i < n; ++i) Put(te, line[static_cast<std::size_t>(i)]);
    ++t.k.zeilen;
}

bool BuildTelegram(T_ComVar& ch, T_SeTe& t, T_Telegramm& dest, const std::vector<std::vector<std::uint8_t>>* lines) {
    auto& k = t.k;
    const int typ = k.el.typ;
    // The raw octet count is kept within the size of t.roh, so no copy below can read past it.
    const int rawCount = std::clamp(t.rohanz, 0, static_cast<int>(sizeof t.roh));
    const auto refuse = [&dest] {
        dest.lg = 0;
        return false;
    };
    // A type no frame can be built of gives no frame at all, not an ASDU without its object.
    if (!core::SeTypSendbar(typ, core::SeItem::Telegram)) {
        dest = T_Telegramm{};
        return false;
    }
    // The header is built for every kind. The raw kinds then overwrite it or truncate it by
    // resetting dest.lg.
    TelKopf(k, dest);
    switch (typ) {
    case core::kRawKindFrame:
    case core::kRawKindText:
        std::memcpy(dest.b, t.roh, static_cast<std::size_t>(rawCount));
        dest.lg = static_cast<std::int16_t>(rawCount);
        // In text-line mode raw text counts as a good record; in every other mode it is marked
        // raw.
        dest.stat = ch.bp.fkt == kFktTextLines ? core::kStatGood : core::kStatRaw;
        return true;
    case core::kRawKindFixed: {
        dest.lg = 0;
        Put(dest, kStartFixed);
        for (int i = 0; i < rawCount; ++i) Put(dest, t.roh[i]);
        // The control field is not built by SteuerBilden here, so the memory of the original
        // control field is cleared.
        ch.se.fktorg = 0;
        // Ft12Summe is given the length the frame will have once the checksum and end character
        // are appended, the same length RecomputeChecksum uses.
        Put(dest, core::Ft12Summe(dest.b, dest.lg + 2));
        Put(dest, kEndChar);
        return true;
    }
    case core::kRawKindVariable:
        if (!FitsVariableFrame(kVariableHeader + rawCount)) return refuse();
        dest.lg = kVariableHeader;
        for (int i = 0; i < rawCount; ++i) Put(dest, t.roh[i]);
        ch.se.fktorg = 0;
        TelAbschluss(dest);
        break;
    case core::kRawKindAsdu:
        if (!FitsVariableFrame(AllgVar.TypI + rawCount)) return refuse();
        dest.lg = static_cast<std::int16_t>(AllgVar.TypI);
        for (int i = 0; i < rawCount; ++i) Put(dest, t.roh[i]);
        TelSchluss(ch, k, dest);
        break;
    case core::kTypFrameFile: {
        FrameLineFrom(lines, t, dest);
        // The line's own type octet decides whether it carries a time tag and how long that tag
        // is. A line that ends before TypI counts as type 0.
        const int lineTyp = dest.lg > AllgVar.TypI ? dest.b[AllgVar.TypI] : 0;
        const int tagLg = HasTimeTagB(lineTyp) ? core::kTimeTagBLg : core::kTimeTagALg;
        if (core::TypMitZeit(lineTyp) && dest.lg - AllgVar.TypI >= tagLg) {
            std::uint8_t* tag = dest.b + dest.lg - tagLg;
            // A tag whose first four octets are zero is filled in by ZeitKod from an empty
            // T_SeZeit.
            if (tag[0] == 0 && tag[1] == 0 && tag[2] == 0 && tag[3] == 0) ZeitKod(core::T_SeZeit{}, tag, lineTyp);
        }
        if (!FitsVariableFrame(dest.lg)) return refuse();
        TelSchluss(ch, k, dest);
        break;
    }
    default:
        if (!TelObjekt(k, dest, true)) return refuse();
        TelSchluss(ch, k, dest);
        SetSignatures(dest, typ);
        break;
    }
    // For frames built from raw octets or file lines, the result is decoded and checked like a
    // received frame. The record's stat then holds the finding of AsduPruefen, but the frame is
    // still returned as built.
    if ((typ == core::kRawKindAsdu || typ == core::kRawKindVariable || typ == core::kTypFrameFile) &&
        ch.bp.fkt >= kFktNone && ch.bp.fkt <= kFktSecondary) {
        dest.ta = core::kTaVariable;
        TelKopfLesen(dest);
        AsduPruefen(dest);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- control field

std::uint8_t SteuerBilden(T_ComVar& ch, std::uint8_t c, bool variableFrame) {
    auto& se = ch.se;
    const Role role = RoleOf(ch);
    // A secondary replaces the control field of every variable frame with SteuerTab[2]. Its fixed
    // frames keep the value they were given.
    if (role == Role::Secondary) {
        if (variableFrame) c = core::SteuerTab[2];
    } else {
        if (c == core::SteuerTab[2] && role != Role::None) c = core::SteuerTab[0];
        // The FCB is toggled only for frames with both PRM and FCV set. A polling master keeps one
        // FCB bit per station in usfcb; every other role keeps the single bit in se.fcb.
        // kLtKeepFcb repeats the last FCB instead of toggling it.
        if ((c & (kBitPrm | kBitFcv)) == (kBitPrm | kBitFcv)) {
            bool fcb = false;
            if (role == Role::PollingMaster) {
                const std::uint16_t bit = BitMaskTab[static_cast<std::size_t>(Station(ch))];
                if (!se.lt[kLtKeepFcb]) se.usfcb = static_cast<std::uint16_t>(se.usfcb ^ bit);
                fcb = (se.usfcb & bit) != 0;
            } else {
                if (!se.lt[kLtKeepFcb]) se.fcb = static_cast<std::uint8_t>(se.fcb ^ kBitFcb);
                fcb = (se.fcb & kBitFcb) != 0;
            }
            c = static_cast<std::uint8_t>(fcb ? (c | kBitFcb) : (c & ~kBitFcb));
        }
    }
    return SteuerLt(ch, c);
}

std::uint8_t SteuerLt(T_ComVar& ch, std::uint8_t c) {
    auto& se = ch.se;
    // fktorg records the control field before the test switches alter it.
    se.fktorg = c;
    if (c == kSingleChar) return c;
    const std::uint8_t orig = c;
    if (se.lt[kLtInvertDir]) c ^= core::kBitDir;
    if (se.lt[kLtInvertPrm]) c ^= kBitPrm;
    // The test is made on the original PRM bit, so inverting PRM does not change which branch
    // applies. ACD and DFC go only into frames whose PRM was clear, and the FCV inversion applies
    // only to frames whose PRM was set.
    if ((orig & kBitPrm) == 0) {
        if (se.lt[kLtSetAcd] || se.class1) c |= kBitAcd;
        if (se.lt[kLtSetDfc]) c |= kBitDfc;
    } else if (se.lt[kLtInvertFcv]) {
        c ^= kBitFcv;
    }
    return c;
}

std::uint16_t LinkAdrAkt(const T_ComVar& ch) {
    const Role role = RoleOf(ch);
    // A polling master or a secondary addresses the current station. Every other role uses the
    // first link address.
    if (role == Role::PollingMaster || role == Role::Secondary) return ch.bp.la.a[Station(ch)];
    return ch.bp.la.a[0];
}

void SetFixedFrame(T_ComVar& ch, int k) {
    auto& se = ch.se;
    std::uint8_t c = kCtrlAck;
    bool e5 = false;
    // E5h carries no control field, so it can stand for an acknowledgement only when no ACD or DFC
    // bit would have to be sent.
    const bool e5Ack = (ch.bp.vwe5 == 1 || ch.bp.vwe5 == 3) && !se.class1 && !se.lt[kLtSetAcd] && !se.lt[kLtSetDfc];
    switch (k) {
    case kFixedConfirm:
        if (se.lt[kLtNack]) c = kCtrlNack;
        else e5 = e5Ack;
        break;
    case kFixedNack: c = kCtrlNack; break;
    case kFixedLinkStatus: c = se.lt[kLtNack] ? kCtrlNack : kCtrlLinkStatus; break;
    case kFixedNotImplemented: c = kCtrlLinkNotImplemented; break;
    case kFixedResetRemoteLink:
        c = kCtrlResetRemoteLink;
        // After a reset the next toggle in SteuerBilden turns se.fcb from 0 into kBitFcb. The
        // first frame after the reset therefore carries FCB = 1.
        se.fcb = 0;
        break;
    case kFixedTestLink: c = kCtrlTestLink; break;
    case kFixedRequestLinkStatus: c = kCtrlRequestLinkStatus; break;
    case kFixedRequestClassData:
        // A station number of kMaxStations or above reads the class 1 request flag of station 0.
        c = se.abf1[Station(ch) < kMaxStations ? Station(ch) : 0] ? kCtrlRequestClass1 : kCtrlRequestClass2;
        break;
    case kFixedNoData:
        if (se.lt[kLtNack]) c = kCtrlNack;
        else {
            c = kCtrlNoData;
            // Here E5h also requires that neither DIR nor PRM is inverted, since those test
            // switches could not show in the single character.
            e5 = ch.bp.vwe5 == 3 && !se.class1 && !se.lt[kLtInvertDir] && !se.lt[kLtInvertPrm] && !se.lt[kLtSetAcd] &&
                 !se.lt[kLtSetDfc];
        }
        break;
    default: c = kCtrlAck; break;
    }
    auto& te = se.te;
    te.lg = 0;
    if (e5) {
        Put(te, kSingleChar);
    } else {
        c = SteuerBilden(ch, c, false);
        Put(te, kStartFixed);
        Put(te, c);
        PutLe(te, LinkAdrAkt(ch), LinkAdrOctets());
        Put(te, core::Ft12Summe(te.b, te.lg + 2));
        Put(te, kEndChar);
    }
    te.stat = core::kStatGood;
}

// ---------------------------------------------------------------- variable frames

void TelKopf(const T_SeTeKopf& k, T_Telegramm& te) {
    // The record is cleared first, so nothing from an earlier frame survives. Both L octets stay 0
    // until TelAbschluss writes the final length.
    te = T_Telegramm{};
    te.stat = core::kStatGood;
    te.lg = 0;
    Put(te, kStartVariable);
    Put(te, 0);
    Put(te, 0);
    Put(te, kStartVariable);
    // The control-field index is clamped to the four entries of SteuerTab.
    Put(te, core::SteuerTab[static_cast<std::size_t>(std::clamp(k.steuer, 0, 3))]);
    PutLe(te, static_cast<std::uint32_t>(k.la), LinkAdrOctets());
    Put(te, k.el.typ);
    Put(te, k.struk);
    Put(te, static_cast<std::uint8_t>(k.el.urs | k.tpn));
    PutLe(te, static_cast<std::uint32_t>(k.ca), CommonAdrOctets());
    Put(te, k.radr);
}

bool TelObjekt(T_SeTeKopf& k, T_Telegramm& te, bool withTime) {
    const int typ = k.el.typ;
    const int timeOctets = withTime ? TimeTagOctets(typ) : 0;
    // The room check comes before any octet is appended. On false the record is unchanged, and the
    // caller can close the frame with the objects it already holds.
    if (!FitsVariableFrame(te.lg + ObjectOctets(typ) + timeOctets)) return false;
    auto& el = k.el;
    if (typ == 1) {
        Put(te, static_cast<std::uint8_t>(el.oa));
        Put(te, static_cast<std::uint8_t>((el.quali & 0xFE) | (el.wert & 1)));
    } else if (typ >= 2 && typ <= 13) {
        if (core::ZwtOptTyp(typ)) {
            // For these types every object built adds 15 to the value and moves the sequence
            // number on by one within kSeqNumberMask.
            el.wert += 15;
            k.qwert = (k.qwert + 1) & core::kSeqNumberMask;
        }
        Put(te, static_cast<std::uint8_t>(el.oa));
        PutLe(te, el.wert, std::max(core::TypLow(typ) - 2, 0));
        Put(te, static_cast<std::uint8_t>((el.quali & core::kSeqFlags) | (k.qwert & core::kSeqNumberMask)));
        // A placeholder for the signature, which SetSignatures fills in after the frame is closed.
        if (HasSignature(typ)) Put(te, 0);
    } else if (typ == 70) {
        Put(te, static_cast<std::uint8_t>(el.oa));
        Put(te, static_cast<std::uint8_t>(el.wert));
    } else if (typ == 71) {
        Put(te, static_cast<std::uint8_t>(el.oa));
        Put(te, static_cast<std::uint8_t>(el.wert));
        PutLe(te, k.qwert, 4);
    } else if (IsRangeObject(typ)) {
        Put(te, static_cast<std::uint8_t>(el.oa));
        Put(te, static_cast<std::uint8_t>(el.wert));
    }
    if (timeOctets > 0) {
        std::uint8_t buf[core::kTimeTagBLg];
        const int n = ZeitKod(k.zeit1, buf, typ);
        for (int i = 0; i < n; ++i) Put(te, buf[i]);
        if (IsTimeRangeType(typ)) {
            // The second tag of a time range is always coded with type 0, which selects the
            // shorter form without the B octets.
            const int n2 = ZeitKod(k.zeit2, buf, 0);
            for (int i = 0; i < n2; ++i) Put(te, buf[i]);
        }
    }
    return true;
}

int ZeitKod(const core::T_SeZeit& z, std::uint8_t* dest, int typ) {
    core::TDateTime t;
    // A missing date takes today's date and a missing time takes the current time of day. With
    // both missing, the current moment is used.
    if (z.datum == 0 && z.zeit == 0) {
        t = core::NowDateTime();
    } else if (z.datum == 0) {
        t = std::floor(core::NowDateTime()) + z.zeit;
    } else if (z.zeit == 0) {
        const core::TDateTime now = core::NowDateTime();
        t = z.datum + (now - std::floor(now));
    } else {
        t = z.datum + z.zeit;
    }
    std::uint8_t b[core::kTimeTagBLg];
    core::ZeitBKod(b, t);
    if (z.iv != 0) b[2] |= 0x80;
    if (z.tis != 0) b[2] |= 0x40;
    if (z.su != 0) b[3] |= 0x80;
    // Day of week 1 Monday .. 7 Sunday; day 0 of the day count was a Saturday.
    // A date from a damaged file (not a number, or far out of range) counts as day 0.
    const long long day = std::isfinite(t) && std::fabs(t) <= 1e9 ? static_cast<long long>(std::floor(t)) : 0;
    // The double modulo keeps negative days in range. Day 0 gives (5 % 7) + 1 = 6, day 2 gives 1,
    // and day -1 gives ((4 % 7) + 7) % 7 + 1 = 5.
    const int dow = static_cast<int>(((day + 5) % 7 + 7) % 7) + 1;
    b[4] = static_cast<std::uint8_t>(b[4] | (dow << 5));
    b[5] = static_cast<std::uint8_t>(b[5] | ((z.pti & 3) << 6) | ((z.eti & 3) << 4));
    // Types with the B tag take all octets. The others take the shorter tag that starts at octet 2
    // of the same coding.
    if (HasTimeTagB(typ)) {
        std::memcpy(dest, b, core::kTimeTagBLg);
        return core::kTimeTagBLg;
    }
    std::memcpy(dest, b + 2, core::kTimeTagALg);
    return core::kTimeTagALg;
}

void TelAbschluss(T_Telegramm& te) {
    // A record shorter than the header, or one with no room for the checksum and end character, is
    // left open.
    if (te.lg < kVariableHeader || te.lg + 2 > kCapacity) return;
    Put(te, core::Ft12Summe(te.b, te.lg + 2));
    Put(te, kEndChar);
    // L counts the octets between the header and the checksum, and it is written into both length
    // positions after the frame is complete.
    const auto l = static_cast<std::uint8_t>((te.lg - kVariableOverhead) & 0xFF);
    te.b[1] = l;
    te.b[2] = l;
}

bool HasAcd(const T_Telegramm& te) {
    const int lg = te.lg;
    return lg >= kVariableOverhead && lg <= kCapacity && te.b[0] == kStartVariable &&
           (te.b[kVariableHeader] & kBitAcd) != 0;
}

void ClearAcd(T_Telegramm& te) {
    if (!HasAcd(te)) return;
    te.b[kVariableHeader] = static_cast<std::uint8_t>(te.b[kVariableHeader] & ~kBitAcd);
    // The checksum is a sum of the octets, so clearing a set ACD bit lowers it by exactly kBitAcd
    // modulo 256. The checksum is not summed again.
    te.b[te.lg - 2] = static_cast<std::uint8_t>(te.b[te.lg - 2] - kBitAcd);
}

void TelSchluss(T_ComVar& ch, const T_SeTeKopf& k, T_Telegramm& te) {
    static_cast<void>(k);
    // The control field at octet 4 is rebuilt for the role and the test switches just before the
    // frame is closed.
    te.b[4] = SteuerBilden(ch, te.b[4], true);
    TelAbschluss(te);
}

void DateiZeile(T_SeTe& t, T_Telegramm& te) { FrameLineFrom(FrameLinesOf(t), t, te); }

bool TelBilden(T_ComVar& ch, T_SeTe& t, T_Telegramm& dest) { return BuildTelegram(ch, t, dest, FrameLinesOf(t)); }

// se.te receives the result even when building fails, in which case it holds an empty or cleared
// record.
bool TelBildenSe(T_ComVar& ch, T_SeTe& t) {
    T_Telegramm te{};
    const bool ok = TelBilden(ch, t, te);
    ch.se.te = te;
    return ok;
}

T_Telegramm TelegramPreview(const T_ComVar& ch, const T_SeTe& t) {
    // A copy that reaches no port and no timer, so building for display changes nothing live.
    T_ComVar copy = ch;
    copy.pCp = nullptr;
    copy.pTimer = nullptr;
    copy.se.open = false;
    // BuildTelegram advances the line cursor in t, so it works on a copy. The lines are still
    // looked up from the original t, because FrameLinesOf finds them by t's position in SeTeTab.
    T_SeTe telegramCopy = t;
    T_Telegramm te{};
    BuildTelegram(copy, telegramCopy, te, FrameLinesOf(t));
    return te;
}

// ---------------------------------------------------------------- send lists

namespace {
// letzte is a 1-based row number kept within 0..kSeLiRows.
int LastRow(const T_SeLi& l) { return std::clamp(l.letzte, 0, core::kSeLiRows); }
// An active row whose type a frame can be built of; any other row is passed over.
bool Sendable(const core::T_SeLiEl& row) {
    return row.aktiv != 0 && core::SeTypSendbar(row.typ, core::SeItem::ListRow);
}
}  // namespace

// sendidx is 1-based and wraps around. For example, with last = 3, an index of 3 moves back to 1.
void ZeileWeiter(T_SeLi& l) {
    ++l.sendidx;
    if (l.sendidx > LastRow(l) || l.sendidx < 1) l.sendidx = 1;
}

// Starting at sendidx, at most `last` rows are tried, wrapping at the end. The first sendable row
// is loaded into l.k.el and sendidx is left pointing at it.
bool ZeileHolen(T_SeLi& l) {
    const int last = LastRow(l);
    if (last == 0) return false;
    if (l.sendidx < 1 || l.sendidx > last) l.sendidx = 1;
    for (int i = 0; i < last; ++i) {
        const auto& row = l.el[l.sendidx - 1];
        if (Sendable(row)) {
            l.k.el = row;
            return true;
        }
        ZeileWeiter(l);
    }
    return false;
}

int ObjAnzahl(const T_ComVar& ch, const T_SeLi& l) {
    const int typ = l.k.el.typ;
    if (!AllowsSeveralObjects(typ)) return 1;
    const int last = LastRow(l);
    // rest is the number of objects still due in this cycle. For example, 10 rows with zyklanz 7
    // give 3, and the value is always kept within 1..127.
    const int rows = l.k.zeilen > 0 ? l.k.zeilen : l.aktanz;
    const int rest = std::clamp(rows - l.zyklanz, 1, 127);
    const int objLg = core::TypLow(typ) + (HasSignature(typ) ? 1 : 0);
    const int timeOctets = TimeTagOctets(typ);
    int n = 0;
    int idx = l.sendidx >= 1 && l.sendidx <= last ? l.sendidx : 1;
    for (int seen = 0; seen < last && n < rest; ++seen) {
        const auto& row = l.el[idx - 1];
        if (Sendable(row)) {
            // Objects can share a frame only while the type and cause match the first row. The
            // first sendable row that differs ends the count.
            if (row.typ != typ || row.urs != l.k.el.urs) break;
            // The length limit ch.bp.tlg is compared with the octets up to the last object,
            // without its time tag.
            const int newLength = AllgVar.OaI + 2 + (n + 1) * objLg;
            if (newLength > ch.bp.tlg) break;
            // The frame itself never passes L = 255 (objects, time tags, checksum and end).
            if (!FitsVariableFrame(AllgVar.OaI + (n + 1) * objLg + timeOctets)) break;
            ++n;
        }
        idx = idx >= last ? 1 : idx + 1;
    }
    return std::max(n, 1);
}

void LiTelBilden(T_ComVar& ch, T_SeLi& l) {
    auto& k = l.k;
    T_Telegramm te{};
    TelKopf(k, te);
    // The VSQ octet is zeroed while objects are added and then set to the number actually
    // appended. That number can be smaller than n if a row is missing or an object no longer fits.
    const int vsqPos = AllgVar.TypI + 1;
    te.b[vsqPos] = 0;
    const int n = ObjAnzahl(ch, l);
    int sent = 0;
    for (int i = 1; i <= n; ++i) {
        if (!ZeileHolen(l)) break;
        auto& row = l.el[l.sendidx - 1];
        const int typ = k.el.typ;
        k.qwert = row.quali;
        if (typ == 1) k.el.quali = static_cast<std::uint8_t>(row.quali << 1);
        // For time-range types the value in k.el.wert holds minutes, and the row's quality octet
        // becomes the object value. For example, 90 minutes adds 0.0625 of a day to the time of
        // zeit2; a time of 0.98 then becomes 1.0425, which rolls over to the next date and 0.0425.
        if (IsTimeRangeType(typ)) {
            const std::uint32_t minutes = k.el.wert;
            k.el.wert = row.quali;
            if (minutes > 0) {
                k.zeit2 = k.zeit1;
                const core::TDateTime now = core::NowDateTime();
                if (k.zeit2.datum == 0) k.zeit2.datum = std::floor(now);
                if (k.zeit2.zeit == 0) k.zeit2.zeit = now - std::floor(now);
                k.zeit2.zeit += static_cast<double>(minutes) / 1440.0;
                if (k.zeit2.zeit > 1.0) {
                    k.zeit2.datum += 1;
                    k.zeit2.zeit -= 1;
                }
            }
        }
        // Type 1 puts a time tag after every object. All other types put one only after the last
        // object.
        const bool withTime = typ == 1 || i == n;
        if (!TelObjekt(k, te, withTime)) break;
        // The changed value and sequence number are written back to the row, so the next cycle
        // continues from them.
        if (core::ZwtOptTyp(typ)) {
            row.wert = k.el.wert;
            row.quali = static_cast<std::uint8_t>((row.quali & ~core::kSeqNumberMask) | (k.qwert & core::kSeqNumberMask));
        }
        ZeileWeiter(l);
        // zyklanz counts the rows sent in the current cycle and lowers the room ObjAnzahl allows
        // next time.
        ++l.zyklanz;
        ++sent;
    }
    te.b[vsqPos] = static_cast<std::uint8_t>(sent);
    TelSchluss(ch, k, te);
    SetSignatures(te, k.el.typ);
    ch.se.te = te;
}

// letzte becomes the 1-based number of the last sendable row, and aktanz the number of sendable
// rows. A send index outside 1..letzte, or 1 when no row is sendable, starts over at 1.
void CorrectListIndexes(T_SeLi& l) {
    std::int32_t last = 0;
    std::int32_t active = 0;
    for (int i = 0; i < core::kSeLiRows; ++i) {
        if (!Sendable(l.el[i])) continue;
        last = i + 1;
        ++active;
    }
    l.letzte = last;
    l.aktanz = active;
    if (l.sendidx < 1 || l.sendidx > std::max(last, 1)) l.sendidx = 1;
    if (l.zyklanz < 0) l.zyklanz = 0;
}

}  // namespace z102::link
