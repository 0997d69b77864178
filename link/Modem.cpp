#include "link/Modem.h"

#include "link/FrameCheck.h"
#include "link/Receive.h"
#include "log/Recording.h"

namespace z102::link {

void ModemText(core::T_ComVar& ch) {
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
    log::LogTelAdd(te);
    // The search of the collected modem text (connect string, incoming call) joins here.
    em.bnr = 0;
    em.fehl = 0;
    em.syn = false;
    te.ta = 0;
    em.tlg = kModemLineLimit;
}

}  // namespace z102::link
