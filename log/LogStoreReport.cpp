// The log store's reporting: the one failure of writing the program's log that is told to the user
// once, and the messages of a LogStatus (refusal, a log kept aside, read-only, damage, failed
// write), each naming the file and the system's reason.
//
// What it may assume: the operations put everything they met in the LogStatus they return and
// note every failed write through WriteFailed; only the window's code shows the messages.

#include <cerrno>
#include <cstring>
#include <string>

#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/FileMessages.h"
#include "core/Texts.h"
#include "log/LogStore.h"
#include "log/LogStoreInternals.h"
#include "platform/Services.h"

namespace z102::log {

Failure gFailure;

// A failed write: AllgVar.logerr, and for the program's log the failure to tell.
void WriteFailed(T_LogVar& lv, int rc) {
    lv.failIo = rc != 0 ? rc : EIO;
    // A log that waits is tried again quietly: the program goes on with its own log.
    if (lv.waiting) return;
    AllgVar.logerr = true;
    if (&lv != &LogVar) return;
    // A failure told once gives the reason of its newest try wherever it is named again.
    if (gFailure.active) {
        gFailure.io = lv.failIo;
        return;
    }
    gFailure = Failure{true, false, lv.failIo, lv.name};
}

// A write that reached the file ends a failure that was told: nothing is left to take offline.
void WriteDone(T_LogVar& lv) {
    lv.failIo = 0;
    if (&lv != &LogVar || !gFailure.active || !gFailure.told) return;
    gFailure = Failure{};
    AllgVar.logerr = false;
}

namespace {

constexpr int kTxtLogUnreadable = 1203;
// A log opened for viewing only, and one that another instance records into.
constexpr int kTxtLogReadOnly = 1201;
constexpr int kTxtLogInUse = 1193;
// "Writing the log file %s failed: %s."
constexpr int kTxtWriteFailed = 2031;
// "Log file %s: %s." (the file and the reason after a message)
constexpr int kTxtFileReason = 2032;
// A damaged own log: kept aside under another name, or not.
constexpr int kTxtKeptAside = 2033;
constexpr int kTxtNotKeptAside = 2034;
// Reasons where the system gives none (why a file is refused: log/LogStore.cpp).
constexpr int kTxtLeftOut = 2037;
constexpr int kTxtOtherInstance = 2038;
// The log taken away: kept in another file (where recording goes on, or at the close), not
// written there yet, lost at the close, or the question before a close while it is not written.
constexpr int kTxtRescued = 1630;
constexpr int kTxtRescuedAtClose = 2088;
constexpr int kTxtRescueFailed = 1631;
constexpr int kTxtRescueLost = 1633;
constexpr int kTxtRescueQuestion = 2089;
// Records kept in memory after a failed write: lost at the close, or the question before it.
constexpr int kTxtDropped = 1632;
constexpr int kTxtKeptQuestion = 1634;
// The same two questions before a command leaves the log: Cancel cancels the command.
constexpr int kTxtKeptQuestionCommand = 1637;
constexpr int kTxtRescueQuestionCommand = 1638;
// A log cut inside its newest block, repaired at open: the records given up.
constexpr int kTxtRepaired = 2087;

std::string Reason(int io, int why) {
    if (io == EWOULDBLOCK) return core::TxtHolen(kTxtOtherInstance);
    // A FIFO, a device or a link to one in the log's place: the file system's result for it
    // (log/BlockFile.h) would read as if a device were missing.
    if (io == ENODEV) return core::TextOrEnglish(core::kTxtNotRegularFile, "it is not a regular file", {});
    if (io != 0) return std::strerror(io);
    return why != 0 ? core::TxtHolen(why) : std::string();
}

std::string Quoted(const std::string& name) { return core::EscapeControls(name); }

std::string TextOr(int n, const std::string& name) {
    std::string t = core::TxtHolen(n);
    return t.empty() ? name : t + " " + name;
}

}  // namespace

void LogReport(const LogStatus& s) {
    using platform::DialogType;
    const std::string reason = Reason(s.io, s.why);
    if (s.refused) core::Meldung(core::TxtHolen(kTxtLogUnreadable) + " " + core::TxtFormat(kTxtFileReason, {Quoted(s.name), reason}), DialogType::Error);
    if (s.keptAside) {
        core::Meldung(core::TxtFormat(kTxtKeptAside, {Quoted(s.asideFrom), reason, Quoted(s.aside)}), DialogType::Warning);
    } else if (s.asideIo != 0) {
        core::Meldung(core::TxtFormat(kTxtNotKeptAside, {Quoted(s.asideFrom), reason, Quoted(s.aside), Reason(s.asideIo, 0)}),
                      DialogType::Error);
    } else if (s.damaged && !s.refused) {
        core::Meldung(core::TxtHolen(kTxtLogUnreadable) + " " +
                          core::TxtFormat(kTxtFileReason, {Quoted(s.name), Reason(s.io, s.why != 0 ? s.why : kTxtLeftOut)}),
                      DialogType::Error);
    }
    if (s.givenUp != 0) {
        core::Meldung(core::TxtFormat(kTxtRepaired, {Quoted(s.name), std::to_string(s.givenUp)}), DialogType::Warning);
    }
    if (s.readOnly) {
        std::string t = TextOr(s.locked ? kTxtLogInUse : kTxtLogReadOnly, Quoted(s.name));
        if (!s.locked && s.readOnlyWhy != 0) t += " (" + Reason(s.readOnlyWhy, 0) + ")";
        core::Meldung(t, DialogType::Warning);
    }
    if (s.takenAway) {
        if (s.rescueIo == 0) {
            core::Meldung(core::TxtFormat(s.rescueFinal ? kTxtRescuedAtClose : kTxtRescued, {Quoted(s.takenFrom), Quoted(s.rescuedTo)}),
                          DialogType::Warning);
        } else {
            core::Meldung(core::TxtFormat(s.rescueFinal ? kTxtRescueLost : kTxtRescueFailed,
                                          {Quoted(s.takenFrom), Quoted(s.rescuedTo), Reason(s.rescueIo, 0)}),
                          DialogType::Error);
        }
    }
    if (s.dropped > 0) {
        // Says what the failure cost; the failure itself needs no second message. The reason is
        // the newest the log met.
        const bool current = gFailure.active && (s.name.empty() || s.name == gFailure.name);
        const int io = current ? gFailure.io : s.io != 0 ? s.io : EIO;
        const std::string& name = current ? gFailure.name : s.name;
        core::Meldung(core::TxtFormat(kTxtDropped, {std::to_string(s.dropped), Quoted(name), Reason(io, 0)}), DialogType::Error);
        if (current) gFailure.told = true;
    }
    if (s.writeFailed) {
        if (!(gFailure.active && gFailure.told) && s.dropped == 0) {
            const int io = gFailure.active ? gFailure.io : s.io != 0 ? s.io : EIO;
            const std::string& name = gFailure.active ? gFailure.name : s.name;
            core::Meldung(core::TxtFormat(kTxtWriteFailed, {Quoted(name), Reason(io, 0)}), DialogType::Error);
            if (gFailure.active) gFailure.told = true;
        }
        // Told while offline: there is nothing left for the tick to take offline.
        if (!core::SetupOnline()) AllgVar.logerr = false;
    }
}

std::string LogKeptQuestion(const T_LogVar& lv, std::int64_t n, bool command) {
    const bool current = &lv == &LogVar && gFailure.active;
    const int io = lv.failIo != 0 ? lv.failIo : current ? gFailure.io : EIO;
    const std::string& name = current ? gFailure.name : lv.name;
    return core::TxtFormat(command ? kTxtKeptQuestionCommand : kTxtKeptQuestion, {std::to_string(n), Quoted(name), Reason(io, 0)});
}

std::string LogRescueQuestion(const LogStatus& s, bool command) {
    return core::TxtFormat(command ? kTxtRescueQuestionCommand : kTxtRescueQuestion,
                           {Quoted(s.takenFrom), Quoted(s.rescuedTo), Reason(s.rescueIo, 0)});
}

std::string LogWriteFailureTake() {
    if (!gFailure.active) return {};
    gFailure.told = true;
    return core::TxtFormat(kTxtFileReason, {Quoted(gFailure.name), Reason(gFailure.io, 0)});
}

void LogWriteRefused(T_LogVar& lv) { WriteFailed(lv, lv.file ? (lv.readOnlyWhy != 0 ? lv.readOnlyWhy : EROFS) : EBADF); }

}  // namespace z102::log
