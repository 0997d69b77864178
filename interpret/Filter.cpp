// The display and recording filters evaluated on one telegram record.
#include "interpret/Filter.h"

#include <algorithm>

#include "core/Addresses.h"
#include "core/Vocabulary.h"
#include "interpret/OutputInternals.h"
#include "interpret/TelegramOutput.h"

namespace z102::interpret {

namespace {

using core::AllgVar;
using core::ParAlg;

// Field codes of the condition rows.
constexpr int kCodeNumber = 5;
constexpr int kCodeLength = 6;
constexpr int kCodeFunction = 7;
constexpr int kCodeLinkAdr = 8;
constexpr int kCodeType = 9;
constexpr int kCodeCause = 10;
constexpr int kCodeRecordAdr = 11;
constexpr int kCodeCaPart1 = 12;
constexpr int kCodeCaPart5 = 16;
constexpr int kCodeOaPart1 = 17;
constexpr int kCodeOaPart5 = 21;

constexpr int kModeOff = 0;
constexpr int kModeExclude = 2;
constexpr int kKindEqual = 0;
constexpr int kKindEqualEither = 1;

constexpr int kMaxTypWithObjects = 127;
constexpr std::int32_t kAllChannels = 15;

std::int32_t gFirstNr = 1;   // a new log numbers its records from 1

// Index i lies inside the frame: below its length lg and inside the record's byte array.
bool InFrame(const T_Telegramm& te, int i) { return i >= 0 && i < Lg(te); }

// Rows 1..n in use; a count from a filter file never reaches past the 17 rows.
int RowCount(const T_FltDef& flt) { return std::clamp<std::int32_t>(flt.anz, 0, core::kFltRows); }

const T_FltZeile& Row(const T_FltDef& flt, int i) { return flt.z[i - 1]; }

}  // namespace

void FltSetFirstNr(std::int32_t nr) { gFirstNr = nr; }
std::int32_t FltFirstNr() { return gFirstNr; }

std::uint8_t TelObjByte(int n, const T_Telegramm& te) {
    const int oaI = AllgVar.OaI;
    int i = oaI;
    if (n >= 2 && (te.struk & core::kVsqSq) == 0 && te.typ <= kMaxTypWithObjects) {
        const int size = ObjectSize(te.typ);
        const long long idx = oaI + static_cast<long long>(n - 1) * size;
        // Bounded by the frame's length lg, not only by the array: octets past the frame are stale.
        if (idx >= 0 && idx < static_cast<long long>(sizeof te.b) && InFrame(te, static_cast<int>(idx)))
            i = static_cast<int>(idx);
    }
    return InFrame(te, i) ? te.b[i] : 0;   // not even the first object lies inside the frame
}

std::int32_t FltFieldValue(int code, const T_Telegramm& te) {
    switch (code) {
        case kCodeNumber:
            // Modulo 2^32: the numbers wrap with the log's 32-bit counter.
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(te.nr) - static_cast<std::uint32_t>(gFirstNr) +
                                             1u);
        case kCodeLength:
            return te.lg;
        case kCodeFunction:
            return te.lc == core::kSingleChar ? 0 : te.lc & core::kFunctionMask;
        case kCodeLinkAdr:
            return te.la;
        case kCodeType:
            return te.typ;
        case kCodeCause:
            return te.urs & core::kCauseWithoutTest;
        case kCodeRecordAdr: {
            const int i = AllgVar.OaI - 1;
            return i >= 0 && i < static_cast<int>(sizeof te.b) ? te.b[i] : 0;
        }
        default:
            break;
    }
    if (code >= kCodeCaPart1 && code <= kCodeCaPart5)
        return static_cast<std::int32_t>(core::AdrTeil(ParAlg.castr, te.ca, code - kCodeCaPart1 + 1));
    // Outside the object loop an object-address part is that of the first object.
    if (code >= kCodeOaPart1 && code <= kCodeOaPart5)
        return static_cast<std::int32_t>(core::AdrTeil(ParAlg.oastr, TelObjByte(1, te), code - kCodeOaPart1 + 1));
    return 0;
}

bool FltCondMatch(const T_FltZeile& row, std::int32_t v) {
    bool m = false;
    if (row.art == kKindEqual) m = v == row.w1;
    else if (row.art == kKindEqualEither) m = v == row.w1 || v == row.w2;
    else if (row.w1 <= row.w2) m = row.w1 <= v && v <= row.w2;
    else m = v >= row.w1 || v <= row.w2;   // the range wraps
    return row.mode == kModeExclude ? !m : m;
}

bool FltObjMatch(const T_FltDef& flt, const T_Telegramm& te, int n) {
    const int first = flt.oaRow;
    if (first < 1 || first > core::kFltRows) return true;   // no per-object rows
    const std::uint8_t o = TelObjByte(n, te);
    const int last = std::max(first, RowCount(flt));         // the first per-object row is always visited
    for (int i = first; i <= last; ++i) {
        const T_FltZeile& row = Row(flt, i);
        if (row.mode == kModeOff) continue;
        const auto part = core::AdrTeil(ParAlg.oastr, o, row.code - (kCodeOaPart1 - 1));
        if (!FltCondMatch(row, static_cast<std::int32_t>(part))) return false;
    }
    return true;
}

bool FltMatch(const T_FltDef& flt, const T_Telegramm& te) {
    if (Row(flt, 1).mode != kModeOff && !FltCondMatch(Row(flt, 1), FltFieldValue(kCodeNumber, te))) return false;
    if (flt.vonEin != 0 && !(te.dt >= flt.von)) return false;
    if (flt.bisEin != 0 && !(te.dt <= flt.bis)) return false;
    if (te.ta == core::kTaText) return true;

    const std::int32_t channels = flt.kanal == 0 ? kAllChannels : flt.kanal;   // 0 counts as all channels
    if (te.ek < 1 || te.ek > 32 || ((static_cast<std::uint32_t>(channels) >> (te.ek - 1)) & 1u) == 0) return false;

    if (!(flt.gut != 0 && flt.fehl != 0)) {
        if (flt.gut != 0 && !StatAb40(te.stat)) return false;
        if (flt.fehl != 0 && StatAb40(te.stat)) return false;
    }
    if (te.stat <= core::kStatLastUndecoded) return true;
    if (&flt == &ParAlg.fltAnz && !OptLink() && te.ta == core::kTaFixed) return false;

    const int last = RowCount(flt);
    for (int i = 2; i <= last; ++i) {
        const T_FltZeile& row = Row(flt, i);
        if (row.mode == kModeOff) continue;
        if ((row.code == kCodeFunction || row.code == kCodeLinkAdr) && te.lg == 0) continue;
        if (row.code >= kCodeType && te.ta == core::kTaFixed) return flt.ab9 == 0;
        if (row.code >= kCodeOaPart1) break;
        if (!FltCondMatch(row, FltFieldValue(row.code, te))) return false;
    }

    if (flt.oaRow == 0) return true;
    const int objects = te.struk & core::kVsqCount;
    if (objects == 0) return true;
    for (int n = 1; n <= objects; ++n)
        if (FltObjMatch(flt, te, n)) return true;
    return false;
}

bool FltPass(const T_FltDef& flt, const T_Telegramm& te) {
    if (te.lga == 0) return false;
    if (flt.ein != 0) return FltMatch(flt, te);
    return !(GoodFixedFrame(te) && !OptLink());
}

}  // namespace z102::interpret
