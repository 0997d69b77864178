// The link cycle of a channel and the timer tick that drives it.
#include "link/LinkCycle.h"

#include "core/Dialogs.h"
#include "core/TimeBase.h"
#include "link/Ft12.h"
#include "link/Master.h"
#include "link/Modem.h"
#include "link/ReceivedFrame.h"
#include "link/Scheduling.h"
#include "link/Secondary.h"
#include "link/Transmit.h"

namespace z102::link {

void LinkZyklus(core::T_ComVar& ch) {
    auto& se = ch.se;
    if (!se.open) return;
    if (se.akt != 0 && !DeadlinePassed(se.u1)) return;
    se.akt = 1;
    if (se.Stat != SendStat::Idle) {
        SendStep(ch);
        if (se.Stat != SendStat::Idle || !se.open) {
            se.akt = 0;
            return;
        }
    }
    if (ch.wm.vorh != 0) ModemZeiten(ch);
    if (RoleOf(ch) == Role::None && NaechstesBilden(ch)) SendStep(ch);
    // The role step runs only with the sequencer idle and the port still open.
    if (se.open && se.Stat == SendStat::Idle) {
        if (!IsModemState(se.lks)) {
            if (RoleOf(ch) == Role::PollingMaster) MehrpunktAblauf(ch);
            else if (RoleOf(ch) == Role::Secondary) SekAblauf(ch);
        } else {
            ModemAblauf(ch);
        }
    }
    se.akt = 0;
}

void PortTick(core::T_ComVar& ch) {
    NoteTimerTick(core::AllgVar.Tick, core::MsTick());
    core::LedTakt(ch.LedR);
    core::LedSeTakt(ch);
    SetTickWork(true);
    if (UnitTimedOut(ch)) EmTelFertig(ch);
    LinkZyklus(ch);
    SetTickWork(false);
}

}  // namespace z102::link
