#pragma once
// What the fuzz targets of the log share: the in-memory file system under the store, logs made by
// the store itself (one block; a ring of three blocks that has wrapped, closed and as left by a
// crash), and the image of the file under test taken from the input, either as it is or as
// changes to one of those logs, so that small inputs reach the checks inside a sound structure.
//
// Image input: a mode octet, then
//   mode & 3 == 0   the image itself;
//   otherwise       changes to log (mode & 3) - 1 (0 one block, 1 wrapped ring, 2 wrapped ring
//                   left without its close): each an offset (3 octets, little-endian, modulo the
//                   image's size), a length (1 + the octet mod 32) and that many octets put there.
//   mode & 4        the file is held by another instance (it is opened for reading only).

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/Records.h"
#include "log/BlockFile.h"
#include "log/LogStore.h"
#include "log/Recording.h"
#include "log/ScrRing.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/log/MemFiles.h"

namespace z102::fuzz {

inline constexpr const char* kLog = "/fuzz/in.lg1";

inline testing::MemFiles& LogFiles() {
    static testing::MemFiles files;
    return files;
}

// The globals and the store as at program start, with no log open and no file but kLog (kept
// with its buffer, so that the next image needs no new one).
inline void ResetStore() {
    Reset();
    core::AllgVar.DataDir = "/fuzz/";
    log::LogAssign(log::LogVar, std::string());
    auto& files = LogFiles().files;
    for (auto it = files.begin(); it != files.end();) it = it->first == kLog ? std::next(it) : files.erase(it);
    if (const auto it = files.find(kLog); it != files.end()) {
        it->second->readOnly = false;
        it->second->lockedByOther = false;
    }
    log::ScrRingClear();
    log::Hooks() = log::LogHooks{};
}

// Records of every size: fixed frames, variable frames of 6 to 205 octets, some with error codes.
inline core::T_Telegramm LogRecord(int k) {
    core::T_Telegramm te;
    std::memset(static_cast<void*>(&te), 0, sizeof te);
    te.stat = k % 7 == 0 ? 5 : 40;
    te.ek = static_cast<std::uint8_t>(1 + k % 4);
    if (k % 3 == 0) {
        te.ta = core::kTaFixed;
        const std::uint8_t f[5] = {0x10, 0x49, 0x01, 0x4A, 0x16};
        std::memcpy(te.b, f, sizeof f);
        te.lg = sizeof f;
    } else {
        te.ta = core::kTaVariable;
        te.lg = static_cast<std::int16_t>(6 + k % 200);
        for (int i = 0; i < te.lg; ++i) te.b[i] = static_cast<std::uint8_t>(k + i);
        te.b[0] = 0x68;
        te.typ = static_cast<std::uint8_t>(k % 130);
        te.urs = static_cast<std::uint8_t>(k % 48);
    }
    return te;
}

// A log made by the store: records recorded into a ring of blanz blocks; closed, or the file as
// it stands while recording goes on (as a crash leaves it).
inline std::vector<std::uint8_t> MakeLog(std::int32_t blanz, int records, bool closed) {
    ResetStore();
    log::LogAssign(log::LogVar, kLog);
    log::LogCreate(log::LogVar, blanz);
    for (int k = 0; k < records; ++k) {
        core::T_Telegramm te = LogRecord(k);
        log::LogTelAdd(te);
    }
    std::vector<std::uint8_t> image;
    if (closed) {
        log::LogClose();
        image = LogFiles().Bytes(kLog);
    } else {
        image = LogFiles().Bytes(kLog);
        log::LogClose();
    }
    log::LogAssign(log::LogVar, std::string());
    return image;
}

inline const std::vector<std::vector<std::uint8_t>>& BaseLogs() {
    static const std::vector<std::vector<std::uint8_t>> logs = {
        MakeLog(1, 40, true),
        MakeLog(3, 2500, true),
        MakeLog(3, 2300, false),
    };
    return logs;
}

// Makes the base logs and, when wanted, writes them as seeds (each as a plain image and as a
// base without changes).
inline void InitLogs() {
    log::InstallFiles(&LogFiles());
    const auto& logs = BaseLogs();
    const char* names[] = {"one-block", "wrapped", "crashed"};
    for (std::size_t i = 0; i < logs.size(); ++i) {
        std::vector<std::uint8_t> plain(1, 0);
        plain.insert(plain.end(), logs[i].begin(), logs[i].end());
        WriteSeed(std::string(names[i]) + ".lg1", plain);
        WriteSeed(std::string(names[i]) + "-unchanged", Bytes{static_cast<std::uint8_t>(i + 1)});
    }
}

// Puts the image of the input into the file kLog: the input's remaining octets as they are, or
// the changes they describe to a base log; the rest of the input is consumed.
// The image is copied with memcpy into the buffer the file already has: under the address
// sanitizer a vector's copy goes through a byte-by-byte memmove, which would cost more than the
// rest of a run.
inline void PutLogImage(std::uint8_t mode, Input& in) {
    std::vector<std::uint8_t>& image = LogFiles().Get(kLog)->bytes;
    if ((mode & 3) == 0) {
        const std::span<const std::uint8_t> rest = in.View(in.Left());
        image.resize(rest.size());
        if (!rest.empty()) std::memcpy(image.data(), rest.data(), rest.size());
    } else {
        const std::vector<std::uint8_t>& base = BaseLogs()[static_cast<std::size_t>((mode & 3) - 1)];
        image.resize(base.size());
        std::memcpy(image.data(), base.data(), base.size());
        while (!in.Empty() && !image.empty()) {
            const std::uint32_t off = (in.U16() | static_cast<std::uint32_t>(in.U8()) << 16) % image.size();
            const auto patch = in.View(1 + in.U8() % 32);
            const std::size_t n = std::min(patch.size(), image.size() - off);
            if (n > 0) std::memcpy(image.data() + off, patch.data(), n);
        }
    }
    LogFiles().Get(kLog)->lockedByOther = (mode & 4) != 0;
}

}  // namespace z102::fuzz
