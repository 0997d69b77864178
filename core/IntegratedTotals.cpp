// The signature of integrated totals: calculation, check and setting.
#include "core/IntegratedTotals.h"

#include <algorithm>

#include "core/Protocol.h"
#include "core/Vocabulary.h"

namespace z102::core {

namespace {

// Octets of one object in a frame with signatures.
int SigObjLg(const T_Telegramm& te) { return TeleTypWertLg(te.typ) + 3; }

// Index of the signature octet of object n, or -1 when the object does not lie wholly in front
// of the common time tag (a count beyond the objects the frame holds).
int SigIndex(const T_Telegramm& te, int n) {
    const int size = SigObjLg(te);
    if (n < 1 || size < 1 || n > static_cast<int>(sizeof te.b)) return -1;
    const int idx = n * size + AllgVar.OaI - 1;
    const int lg = Lg(te);
    return idx >= 0 && idx < lg - kTimeTagALg - 2 ? idx : -1;
}

}  // namespace

bool TeleMitSig(int typ) { return typ >= 2 && typ <= 7 && ParAlg.sign > 0; }

int TeleTypWertLg(int typ) { return TypLow(typ) - 2; }

// Octets the sum names that lie outside the frame (a frame shorter than its objects and time
// tag) are left out: the sum never reads outside b[0 .. lg-1].
std::uint8_t TeleSigCalc(const T_Telegramm& te, int n) {
    const int lg = Lg(te);
    const auto at = [&](int i) -> unsigned { return i >= 0 && i < lg ? te.b[static_cast<std::size_t>(i)] : 0u; };
    unsigned sum = at(AllgVar.TypI) + at(AllgVar.TypI + 3);
    if (ParAlg.calg > 1) sum += at(AllgVar.TypI + 4);
    sum += at(AllgVar.OaI - 1);
    const int size = SigObjLg(te);
    if (n >= 1 && n <= static_cast<int>(sizeof te.b) && size >= 1) {
        const int start = AllgVar.OaI + (n - 1) * size;
        for (int k = 0; k < size - 1; ++k) sum += at(start + k);
    }
    for (int i = lg - 7; i <= lg - 3; ++i) sum += at(i);
    return static_cast<std::uint8_t>(sum & 0xFFu);
}

bool TeleSigCheck(const T_Telegramm& te) {
    bool ok = true;
    const int anz = te.struk & kVsqCount;
    for (int n = 1; n <= anz; ++n) {
        const int idx = SigIndex(te, n);
        if (idx < 0 || te.b[static_cast<std::size_t>(idx)] != TeleSigCalc(te, n)) ok = false;
    }
    return ok;
}

void TeleSigSet(T_Telegramm& te) {
    const int anz = te.struk & kVsqCount;
    for (int n = 1; n <= anz; ++n) {
        const int idx = SigIndex(te, n);
        if (idx >= 0) te.b[static_cast<std::size_t>(idx)] = TeleSigCalc(te, n);
    }
}

}  // namespace z102::core
