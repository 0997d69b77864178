// The telegram filter's condition rows: which rows a filter has, the derived flags, the values
// each row accepts.
#include "core/FilterDef.h"

#include <algorithm>
#include <cstring>

#include "core/Addresses.h"
#include "core/FilterFile.h"
#include "core/TextHelpers.h"

namespace z102::core {

namespace {

constexpr int kAddressParts = 5;
static_assert(kFltIdLast - kFltIdTelNr + 1 == kFltRows, "one row per field code at most");

constexpr std::int32_t kAllChannels = 15;

constexpr std::int32_t kMaxLong = 2147483647;
constexpr std::int32_t kMaxFrameLength = 261;
constexpr std::int32_t kMaxFunction = 15;
constexpr std::int32_t kMaxByte = 255;

bool CodeInUse(int code) {
    if (code == kFltIdLinkAdr) return ParAlg.lalg != 0;
    if (code >= kFltIdCaPart1 && code < kFltIdCaPart1 + kAddressParts) return code < kFltIdCaPart1 + ParAlg.castr.anz;
    if (code >= kFltIdOaPart1) return code < kFltIdOaPart1 + ParAlg.oastr.anz;
    return true;
}

// The largest value of address part k (0-based) of a structure.
std::int32_t PartMax(const T_AdrStruktur& s, int k) {
    if (k < 0 || k >= kAddressParts) return 0;
    return static_cast<std::int32_t>(std::min<std::uint32_t>(BitMaske(s.fd[k]), static_cast<std::uint32_t>(kMaxLong)));
}

}  // namespace

void FltInit(T_FltDef& f) {
    // Rows keep their mode and values; only their field codes follow the address structures.
    int n = 0;
    for (int code = kFltIdTelNr; code <= kFltIdLast; ++code) {
        if (!CodeInUse(code)) continue;
        f.z[n].code = code;
        ++n;
    }
    f.anz = n;

    if (f.gut == 0 && f.fehl == 0) {
        f.gut = 1;
        f.fehl = 1;
    }
    if (f.kanal == 0) f.kanal = kAllChannels;

    bool restricts = f.vonEin != 0 || f.bisEin != 0 || (f.gut != 0) != (f.fehl != 0) || f.kanal != kAllChannels;
    for (int i = 0; i < n; ++i) restricts = restricts || f.z[i].mode != 0;
    f.aktiv = restricts ? 1 : 0;

    f.oaRow = 0;
    f.ab9 = 0;
    for (int i = 0; i < n; ++i) {
        if (f.z[i].mode == 0) continue;
        if (f.z[i].code >= kFltIdType) f.ab9 = 1;
        if (f.z[i].code >= kFltIdOaPart1) {
            f.oaRow = static_cast<std::uint8_t>(i + 1);
            break;
        }
    }
}

std::int32_t FltKindMax(int id) {
    switch (id) {
    case kFltIdTelNr: return kMaxLong;
    case kFltIdLength: return kMaxFrameLength;
    case kFltIdFunction: return kMaxFunction;
    case kFltIdLinkAdr: return AllgVar.globla;
    case kFltIdType:
    case kFltIdCause:
    case kFltIdRecordAdr: return kMaxByte;
    default: break;
    }
    if (id >= kFltIdCaPart1 && id < kFltIdOaPart1) return PartMax(ParAlg.castr, id - kFltIdCaPart1);
    if (id >= kFltIdOaPart1 && id <= kFltIdLast) return PartMax(ParAlg.oastr, id - kFltIdOaPart1);
    return 0;
}

bool FltRowValue(int id, std::string_view text, std::int32_t& v) {
    // Held to 0..max also where max is 0, which the plain range check takes as no range at all.
    const std::int32_t max = FltKindMax(id);
    std::int32_t n = 0;
    if (!StrZuIntBer(text, 0, max, n) || n < 0 || n > max) return false;
    v = n;
    return true;
}

bool FltSameConditions(const T_FltDef& a, const T_FltDef& b) {
    if (a.kanal != b.kanal || a.vonEin != b.vonEin || a.bisEin != b.bisEin || a.gut != b.gut || a.fehl != b.fehl) return false;
    // The time-window edges compare as stored bytes: a NaN edge equals itself and 0 differs from -0.
    if (std::memcmp(&a.von, &b.von, sizeof a.von) != 0 || std::memcmp(&a.bis, &b.bis, sizeof a.bis) != 0) return false;
    for (int i = 0; i < kFltRows; ++i) {
        const T_FltZeile& x = a.z[i];
        const T_FltZeile& y = b.z[i];
        if (x.mode != y.mode || x.w1 != y.w1 || x.art != y.art || x.w2 != y.w2) return false;
    }
    return true;
}

T_FltDef ClearedFilter() {
    T_FltDef f{};
    f.listPos = kFltNoListPos;
    FltInit(f);
    return f;
}

}  // namespace z102::core
