// Program start and end: texts, instance slot, data folder, send lists, channels; settings saved.
#include "core/ProgStart.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "core/Channel.h"
#include "core/DataDir.h"
#include "core/SendRecords.h"
#include "core/Texts.h"
#include "core/Records.h"

namespace z102::core {
namespace {

std::array<int, 3> gSlotFd = {-1, -1, -1};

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
    for (int n = 1; n <= 2; ++n) {
        const std::string name = InstanceLockDir() + "Z102Vand" + std::to_string(n) + suffix + ".lock";
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        // Only a lock actually obtained takes the slot; it is held until the process ends.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
