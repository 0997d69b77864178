#pragma once
// The benchmarks' files: a temporary folder removed at the end, the program offline in it, and a
// full telegram log written block by block from the file format's own definitions, for the
// benchmarks that need one of the maximum size (62501 blocks, 53.75 million records, 2 GB).

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/Channel.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "log/LogFormat.h"
#include "log/LogStore.h"
#include "log/LogView.h"
#include "log/OnlineView.h"

namespace z102::bench {

// A new folder of its own under the system's temporary folder, named prefix-XXXXXX, removed with
// everything in it at destruction. Aborts when it cannot be made: a benchmark without its files
// measures nothing.
struct TempFolder {
    std::filesystem::path dir;
    explicit TempFolder(const std::string& prefix) {
        std::string t = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(t.data())) std::abort();
        dir = t;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// The program offline without a window: the globals initialised, the English texts of progDir
// loaded (with the channel parameters derived when initChannels), the data in dataDir, the
// online view off, and the log view's metrics those of a 1200 x 800 window drawing nowhere.
// Aborts when the texts do not load.
inline void SetUpOfflineView(const std::string& progDir, const std::string& dataDir, bool initChannels) {
    core::Z2DatInit();
    core::AllgVar.ProgDir = progDir;
    if (!core::TxtLaden(1)) std::abort();
    if (initChannels) core::ComAlleInit();
    core::AllgVar.DataDir = dataDir;
    core::Setup.startOnline = 0;
    core::Setup.startOnlineView = 0;
    log::ScrSetSurface(nullptr);
    log::ScrWindow w;
    w.clientWidth = 1200;
    w.clientHeight = 800;
    w.statusBarHeight = 20;
    w.controlBarHeight = 30;
    log::ScrMetricsInit(w);
    log::LogViewInstallHooks();
}

// The run's folder of an offline benchmark (prefix-XXXXXX), with the program set up offline in it
// (SetUpOfflineView) when made.
struct OfflineRun {
    TempFolder folder;
    OfflineRun(const std::string& prefix, const std::string& progDir, bool initChannels) : folder(prefix) {
        SetUpOfflineView(progDir, folder.dir.string() + "/", initChannels);
    }
};

inline constexpr std::int32_t kPerBlock = 860;    // fixed frames of 38 bytes in one block
inline constexpr std::int32_t kRareEvery = 1000;  // every 1000th block starts with a record of channel code 3
inline constexpr std::uint16_t kFixedLga = 38;

// Writes `name` as a log of `blocks` full blocks of fixed frames (10 49 01 4A 16, 0.1 s apart),
// the ring full: oldest block 0, newest the last. The header carries the current parameters
// (core::ParAlg, ComVar1/2.bp) with ParAlg.maxlog set to fit the size, which stays set. Aborts on
// any failure: a benchmark without its log measures nothing.
inline void WriteFullLog(const std::string& name, std::int32_t blocks) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    const std::int64_t size = log::LogBlkOffset(blocks);
    if (::ftruncate(fd, size) != 0) std::abort();

    static log::T_LogBlk blk;
    const auto time = [](std::int64_t k) { return 46000.0 + static_cast<double>(k) / 864000.0; };  // 0.1 s apart
    for (std::int32_t n = 0; n < blocks; ++n) {
        std::memset(&blk, 0, sizeof blk);
        const std::int64_t first = std::int64_t{n} * kPerBlock;
        for (std::int32_t k = 0; k < kPerBlock; ++k) {
            core::T_Telegramm te;
            std::memset(static_cast<void*>(&te), 0, sizeof te);
            te.lgv = k == 0 ? 0 : kFixedLga;
            te.stat = 40;
            te.ta = core::kTaFixed;
            te.lg = 5;
            te.lga = log::LogRecSize(te.lg);
            te.dt = time(first + k);
            te.nr = static_cast<std::int32_t>(first + k + 1);
            te.ek = k == 0 && n % kRareEvery == 0 ? 3 : 1;
            const std::uint8_t frame[5] = {0x10, 0x49, 0x01, 0x4A, 0x16};
            std::memcpy(te.b, frame, sizeof frame);
            std::memcpy(blk.rec + k * kFixedLga, &te, kFixedLga);
        }
        blk.k.ofs = (kPerBlock - 1) * kFixedLga;
        blk.k.nra = static_cast<std::int32_t>(first + 1);
        blk.k.nre = static_cast<std::int32_t>(first + kPerBlock);
        blk.k.dta = time(first);
        blk.k.dte = time(first + kPerBlock - 1);
        blk.k.anz = kPerBlock;
        if (::pwrite(fd, &blk, sizeof blk, log::LogBlkOffset(n)) != static_cast<ssize_t>(sizeof blk)) std::abort();
    }

    core::ParAlg.maxlog = blocks == log::kMaxBlanz ? log::kMaxLogSize : 100;
    log::T_LogHdr hdr;
    log::LogHdrBuild(hdr);
    std::memset(&hdr.st, 0, sizeof hdr.st);
    hdr.st.lg = log::kLogStSize;
    hdr.st.blanz = blocks;
    hdr.st.blalt = 0;
    hdr.st.blakt = blocks - 1;
    hdr.st.blbel = blocks;
    hdr.st.nra = 1;
    hdr.st.nre = blocks * kPerBlock;
    hdr.st.dta = time(0);
    hdr.st.dte = time(std::int64_t{blocks} * kPerBlock - 1);
    hdr.dlg = static_cast<std::int32_t>(size);
    if (::pwrite(fd, &hdr, sizeof hdr, 0) != static_cast<ssize_t>(sizeof hdr)) std::abort();
    ::close(fd);
}

}  // namespace z102::bench
