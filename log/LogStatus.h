#pragma once
// What a log operation met, gathered over the whole operation so that the caller reports each
// kind at most once (LogReport). The store itself never shows a dialog: a message box would run a
// nested event loop in the middle of recording.

#include <cstdint>
#include <string>

namespace z102::log {

struct LogStatus {
    int io = 0;                 // first I/O error (an errno value), 0 none
    bool damaged = false;       // a header or block failed its checks; blocks were cut at the last valid record
    bool refused = false;       // a named file is not a usable log: left as it is, not opened
    bool readOnly = false;      // opened for reading only
    int readOnlyWhy = 0;        // ... because opening it for writing gave this (EACCES, EROFS ...)
    bool locked = false;        // another instance records into the file (read-only here)
    bool created = false;       // the file was created or started anew
    bool reconciled = false;    // the control block was brought up to the blocks found on disk
    bool writeFailed = false;   // a block or the header could not be written (AllgVar.logerr is set)
    bool repaired = false;      // a log cut inside its newest block was made whole again at open ...
    std::int64_t givenUp = 0;   // ... giving up this many records its headers claimed
    int why = 0;                // program text of the reason where io does not give it (0: none)
    bool keptAside = false;     // a damaged own log was renamed to aside (and created anew)
    int asideIo = 0;            // a damaged own log could not be renamed: why (the file stays as it is)
    std::string aside;          // the name it was kept, or was to be kept, under
    std::string asideFrom;      // the damaged log's own name
    std::string name;           // the file concerned
    // Records a failed write kept in memory that were given up when the log was closed.
    std::int64_t dropped = 0;
    // The log's file was taken away while recording (deleted, replaced, its folder removed):
    // what it held was written to rescuedTo, or could not be written there (rescueIo).
    bool takenAway = false;
    // ... found at the close: recording does not go on in rescuedTo, and what could not be
    // written there is lost
    bool rescueFinal = false;
    int rescueIo = 0;
    std::string takenFrom;
    std::string rescuedTo;

    LogStatus& operator|=(const LogStatus& o) {
        if (io == 0) io = o.io;
        damaged = damaged || o.damaged;
        refused = refused || o.refused;
        readOnly = readOnly || o.readOnly;
        if (readOnlyWhy == 0) readOnlyWhy = o.readOnlyWhy;
        locked = locked || o.locked;
        created = created || o.created;
        reconciled = reconciled || o.reconciled;
        writeFailed = writeFailed || o.writeFailed;
        repaired = repaired || o.repaired;
        givenUp += o.givenUp;
        if (why == 0) why = o.why;
        if (!keptAside && asideIo == 0) {
            keptAside = o.keptAside;
            asideIo = o.asideIo;
            aside = o.aside;
            asideFrom = o.asideFrom;
        }
        if (name.empty()) name = o.name;
        dropped += o.dropped;
        if (!takenAway && o.takenAway) {
            takenAway = true;
            rescueFinal = o.rescueFinal;
            rescueIo = o.rescueIo;
            takenFrom = o.takenFrom;
            rescuedTo = o.rescuedTo;
        }
        return *this;
    }
    // Something the user is to be told about.
    bool Problem() const {
        return damaged || refused || readOnly || writeFailed || keptAside || asideIo != 0 || dropped != 0 || takenAway ||
               givenUp != 0;
    }
};

}  // namespace z102::log
