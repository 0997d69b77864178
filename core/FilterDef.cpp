#include "core/FilterDef.h"

namespace z102::core {

namespace {

// Field codes of the condition rows.
constexpr int kFirstCode = 5;
constexpr int kCodeLinkAdr = 8;
constexpr int kCodeType = 9;
constexpr int kCodeCaPart1 = 12;
constexpr int kCodeOaPart1 = 17;
constexpr int kLastCode = 21;
constexpr int kAddressParts = 5;
static_assert(kLastCode - kFirstCode + 1 == kFltRows, "one row per field code at most");

constexpr std::int32_t kAllChannels = 15;

bool CodeInUse(int code) {
    if (code == kCodeLinkAdr) return ParAlg.lalg != 0;
    if (code >= kCodeCaPart1 && code < kCodeCaPart1 + kAddressParts) return code < kCodeCaPart1 + ParAlg.castr.anz;
    if (code >= kCodeOaPart1) return code < kCodeOaPart1 + ParAlg.oastr.anz;
    return true;
}

}  // namespace

void FltInit(T_FltDef& f) {
    // Rows keep their mode and values; only their field codes follow the address structures.
    int n = 0;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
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
        if (f.z[i].code >= kCodeType) f.ab9 = 1;
        if (f.z[i].code >= kCodeOaPart1) {
            f.oaRow = static_cast<std::uint8_t>(i + 1);
            break;
        }
    }
}

}  // namespace z102::core
