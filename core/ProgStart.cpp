// Program start and end: texts, instance slot, data folder, send lists, channels; settings saved.
#include "core/ProgStart.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Channel.h"
#include "core/DataDir.h"
#include "core/Encoding.h"
#include "core/FileMessages.h"
#include "core/SendRecords.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "platform/Services.h"

namespace z102::core {
namespace {

std::array<int, 3> gSlotFd = {-1, -1, -1};

// Why GetInstanceSlot did not take a slot.
struct SlotRefusal {
    std::string file;  // the slot's lock file; empty when the slot was taken or not tried
    int error = 0;     // EWOULDBLOCK: another instance holds it; else why the file cannot be used
};
// What the last GetInstanceSlot met at slots 1 and 2.
std::array<SlotRefusal, 2> gRefusals;

constexpr int kTxtSlotUnusable = 1669;  // slot, lock file, reason
constexpr int kTxtSlotEnds = 1670;

}  // namespace

void ProgVerzInit(const std::string& programFolder) {
    AllgVar.ProgDir = programFolder;
    if (!AllgVar.ProgDir.empty() && AllgVar.ProgDir.back() != '/') AllgVar.ProgDir += '/';
    AllgVar.msjetick = 60;
}

std::string InstanceLockDir() {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (run && *run) return std::string(run) + "/";
    return "/tmp/";
}

bool GetInstanceSlot() {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    const std::string suffix = (run && *run) ? std::string() : "-" + std::to_string(::getuid());
    gRefusals = {};
    // A slot whose lock file cannot be used may be free or held: which is not known. No slot after
    // it is taken then, or this instance would start as the second one (with the second one's
    // files) while no first one runs. The later lock files are still opened, so that the message
    // names every one that cannot be used.
    bool unknown = false;
    for (int n = 1; n <= 2; ++n) {
        const std::string name = InstanceLockDir() + "Z102Vand" + std::to_string(n) + suffix + ".lock";
        SlotRefusal& refusal = gRefusals[static_cast<std::size_t>(n - 1)];
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            refusal = {name, errno};
            unknown = true;
            continue;
        }
        if (unknown) {
            ::close(fd);
            continue;
        }
        // Only a lock actually obtained takes the slot; it is held until the process ends.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            refusal = {name, errno};
            unknown = refusal.error != EWOULDBLOCK;
            ::close(fd);
            continue;
        }
        gSlotFd[static_cast<std::size_t>(n)] = fd;
        AllgVar.first = true;
        AllgVar.pnr = n;
        return true;
    }
    return false;
}

std::string SlotUnusableMessage() {
    std::string message;
    for (std::size_t i = 0; i < gRefusals.size(); ++i) {
        const SlotRefusal& r = gRefusals[i];
        if (r.file.empty() || r.error == EWOULDBLOCK) continue;
        message += TextOrEnglish(kTxtSlotUnusable, "Instance slot %d cannot be taken: its lock file %s cannot be used: %s.",
                                 {static_cast<int>(i + 1), EscapeControls(r.file), std::strerror(r.error)});
        message += '\n';
    }
    if (message.empty()) return {};
    return message + TextOrEnglish(kTxtSlotEnds, "This instance ends without a window.", {});
}

void ReleaseInstanceSlots() {
    for (int& fd : gSlotFd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    AllgVar.first = false;
    AllgVar.pnr = 0;
}

int ProgStartInit(const std::string& programFolder) {
    ProgVerzInit(programFolder);
    if (!TxtLaden(0)) return kExitTextsMissing;
    GetInstanceSlot();
    DatenVerzInit();
    Setup.options[kOptClearedAtStart] = 0;
    // A language the program does not have falls back to the system's.
    if (Setup.language < 0 || Setup.language > 1) Setup.language = SystemIsGerman() ? 0 : 1;
    // The texts in use are replaced only by a complete file: a missing translation keeps German.
    if (Setup.language != 0) TxtLaden(Setup.language, true);
    // A lock file that cannot be used is no sign of two instances running: the start says which
    // file and why, in the user's language, and ends.
    if (!AllgVar.first) {
        if (const std::string why = SlotUnusableMessage(); !why.empty()) {
            std::fprintf(stderr, "%s\n", why.c_str());
            platform::Get().prompt->ShowCentred(why, platform::DialogType::Error);
            return kExitSlotUnusable;
        }
    }
    // Writes of this slot's settings and parameter file that were cut off (the program killed in
    // the middle of one) left their temporary files; only this instance writes these files now.
    // The other slot's files are another instance's, which may be writing them.
    if (AllgVar.first) {
        for (const int file : {kTxtSetupFile, kTxtParamFile}) RemoveLeftTempFiles(DateiName(file));
    }
    // What the data folder search met is told in the user's language.
    ShowDataDirReports();
    TelListenDefault();
    ComBaud(ComVar1);
    ComVar1.em.enr = 1;
    ComVar1.se.snr = 2;
    ComVar2 = ComVar1;
    ComVar2.em.enr = 3;
    ComVar2.se.snr = 4;
    ComVar2.bp.la.a[0] = 2;
    return 0;
}

void ProgStartFinal() {
    TelListenFrei();
    if (SettingsWritable()) SetupSpeichern();
}

}  // namespace z102::core
