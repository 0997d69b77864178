#pragma once
// Shared pieces of the receive-path tests: a fixture with fake platform services, the program
// texts the check needs, channel 1 initialised and a real log file in a temporary folder; hex
// helpers; and a decoder of the log file's bytes written from the file format's definition
// (header 2128 bytes, control block at 2000, blocks of 32768 bytes with a 64-byte header, records
// chained by their stored length at +2), independent of the log's own reader.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "link/EngineHooks.h"
#include "link/LinkCycle.h"
#include "link/Receive.h"
#include "link/ReceivedFrame.h"
#include "link/RecordSink.h"
#include "log/LogSink.h"
#include "log/LogStore.h"
#include "log/ScrRing.h"
#include "tests/fakes/Fakes.h"

namespace z102::testing {

using Bytes = std::vector<std::uint8_t>;

// "10 49 01 4A 16" -> octets.
inline Bytes FromHex(const std::string& hex) {
    Bytes b;
    std::size_t i = 0;
    while (i < hex.size()) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        b.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return b;
}

inline std::string ToHex(const std::uint8_t* b, std::size_t n) {
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", b[i]);
        if (!s.empty()) s += ' ';
        s += buf;
    }
    return s;
}
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// A variable frame around user data (control field, address, ASDU): 68 L L 68 data CS 16.
inline Bytes Variable(const Bytes& data) {
    Bytes f = {0x68, static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(data.size()), 0x68};
    std::uint8_t cs = 0;
    for (const auto o : data) {
        f.push_back(o);
        cs = static_cast<std::uint8_t>(cs + o);
    }
    f.push_back(cs);
    f.push_back(0x16);
    return f;
}

// A fixed frame with a one-octet link address: 10 C A CS 16.
inline Bytes Fixed(std::uint8_t c, std::uint8_t a) {
    return {0x10, c, a, static_cast<std::uint8_t>(c + a), 0x16};
}

inline void SetText(int n, std::string s) {
    auto& list = core::AllgVar.TxtList;
    if (list.size() <= static_cast<std::size_t>(n)) list.resize(static_cast<std::size_t>(n) + 1);
    list[static_cast<std::size_t>(n)] = std::move(s);
}

// What the log shows of a master (channel 1) bringing up a secondary (channel 2) at link
// address 1, up to the answer to the first class 2 poll: "channel code|result|frame" or
// "channel code|event n@value".
inline const std::vector<std::string>& BringUpTranscript() {
    static const std::vector<std::string> lines = {
        "2|40|10 49 01 4A 16",  // request status of link
        "3|40|10 49 01 4A 16",
        "4|40|10 0B 01 0C 16",  // status of link
        "1|40|10 0B 01 0C 16",
        "2|40|10 40 01 41 16",  // reset of remote link
        "3|40|10 40 01 41 16",
        "3|event 44@1",  // reset received
        "4|40|10 00 01 01 16",  // ACK
        "1|40|10 00 01 01 16",
        "2|event 45@1",  // link established
        "2|40|10 7B 01 7C 16",  // the first class 2 poll, FCB 1
        "3|40|10 7B 01 7C 16",
        "4|40|10 09 01 0A 16",  // no data
        "1|40|10 09 01 0A 16",
    };
    return lines;
}

// One record as the log file holds it.
struct LoggedRecord {
    std::uint8_t stat = 0;
    std::uint8_t ta = 0;
    std::int16_t lg = 0;
    core::TDateTime dt = 0;
    std::int32_t nr = 0;
    std::uint16_t la = 0;
    std::uint16_t ca = 0;
    std::uint8_t ek = 0;
    std::uint8_t lc = 0;
    std::uint8_t typ = 0;
    Bytes b;  // the lg frame octets
    std::string Hex() const { return ToHex(b); }
    // "stat|hex": the compact form the tables compare.
    std::string Short() const { return std::to_string(stat) + "|" + Hex(); }
};

inline std::uint16_t LeU16(const Bytes& f, std::size_t off) {
    return off + 2 <= f.size() ? static_cast<std::uint16_t>(f[off] | f[off + 1] << 8) : 0;
}
inline std::int32_t LeI32(const Bytes& f, std::size_t off) {
    if (off + 4 > f.size()) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(f[off]) | static_cast<std::uint32_t>(f[off + 1]) << 8 |
                                     static_cast<std::uint32_t>(f[off + 2]) << 16 | static_cast<std::uint32_t>(f[off + 3]) << 24);
}

// The records of a log file image, oldest block to the block being filled.
inline std::vector<LoggedRecord> DecodeLogFile(const Bytes& file) {
    constexpr std::size_t kHdr = 2128, kBlk = 32768, kBlkHdr = 64, kSt = 2000;
    std::vector<LoggedRecord> out;
    if (file.size() < kHdr || LeI32(file, 0) != 0x5A000201) {
        ADD_FAILURE() << "not a log file";
        return out;
    }
    const std::int32_t blanz = LeI32(file, kSt + 4);
    const std::int32_t blalt = LeI32(file, kSt + 8);
    const std::int32_t blakt = LeI32(file, kSt + 12);
    if (blanz < 1) return out;
    for (std::int32_t n = blalt;; n = (n + 1) % blanz) {
        const std::size_t base = kHdr + static_cast<std::size_t>(n) * kBlk;
        if (base + kBlk > file.size()) break;
        const std::int32_t ofs = LeI32(file, base + 4);
        std::size_t off = 0;
        while (off <= static_cast<std::size_t>(ofs) && off + 32 <= kBlk - kBlkHdr) {
            const std::size_t r = base + kBlkHdr + off;
            const std::uint16_t lga = LeU16(file, r + 2);
            if (lga < 32) break;
            LoggedRecord rec;
            rec.stat = file[r + 4];
            rec.ta = file[r + 5];
            rec.lg = static_cast<std::int16_t>(LeU16(file, r + 6));
            std::memcpy(&rec.dt, file.data() + r + 8, sizeof rec.dt);
            rec.nr = LeI32(file, r + 16);
            rec.la = LeU16(file, r + 20);
            rec.ca = LeU16(file, r + 22);
            rec.ek = file[r + 24];
            rec.lc = file[r + 25];
            rec.typ = file[r + 26];
            const std::size_t lg = rec.lg > 0 ? static_cast<std::size_t>(rec.lg) : 0;
            rec.b.assign(file.begin() + static_cast<std::ptrdiff_t>(r + 30), file.begin() + static_cast<std::ptrdiff_t>(r + 30 + lg));
            out.push_back(rec);
            off += lga;
        }
        if (n == blakt) break;
    }
    return out;
}

inline Bytes ReadWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Allowed function codes by PRM (texts 67 and 69) and the causes allowed per type index (texts
// 1009..1053, as pairs of decimal digits until decoded) of the program's English text file.
inline void SetProtocolTexts() {
    SetText(67, "2201200022110000");
    SetText(69, "2200000022020022");
    const char* causes[] = {
        "0304050607080910131415161718",                                                   // 1009 general
        "0305", "0305", "0305", "0305", "0305", "0305", "0305", "0305", "0305", "0305",  // types 1..10
        "0305", "0305", "0305",                                                           // types 11..13
        "04", "05", "0305",                                                               // 70..72
        "051314",                                                                         // 100
        "060710131415161718", "060710131415161718",                                      // 101, 102
        "051314",                                                                         // 103
    };
    int n = 1009;
    for (const char* c : causes) SetText(n++, c);
    while (n <= 1049) SetText(n++, "060710131415161718");  // 104..123
    while (n <= 1053) SetText(n++, "0304050607080910131415161718");  // raw kinds 128..131
    SetText(1054, "");
    const char* bauds[] = {"50", "110", "150", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"};
    for (int i = 0; i < 14; ++i) SetText(657 + i, bauds[i]);
    core::TxtNachLaden();
}

// Channel 1 with its codes and default parameters at 9600 baud (character time-out 373 ms), a log
// file in a fresh temporary folder, the fake clock and post sink installed.
class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        core::Z2DatInit();
        SetProtocolTexts();
        dir_ = std::filesystem::temp_directory_path() /
               ("z102-link-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_));
        std::filesystem::create_directories(dir_);
        core::AllgVar.DataDir = dir_.string() + "/";
        ch().em.enr = 1;
        ch().se.snr = 2;
        ch().bp.BaudI = 8;
        core::ComBaud(ch());
        core::ComVar2.bp = ch().bp;
        core::ComVar2.em.enr = 3;
        core::ComVar2.se.snr = 4;
        std::memset(core::TelZaehler, 0, sizeof core::TelZaehler);
        log::ScrRingClear();
        log::LogAssign(log::LogVar, logFile().string());
        log::LogCreate(log::LogVar);
        link::SetRecordSink(&log::TheLogSink());
        Init();
    }
    void TearDown() override {
        log::LogAssign(log::LogVar, std::string());
        link::Hooks() = link::EngineHooks{};
        link::SetRecordSink(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        core::Z2DatInit();
    }

    static core::T_ComVar& ch() { return core::ComVar1; }
    std::filesystem::path logFile() const { return dir_ / "rx.lg1"; }

    // ComAlleInit after the parameters changed, and the port-open reset of the receiver.
    void Init() {
        core::ComAlleInit();
        link::ResetReceiver(ch());
    }

    // One chunk as the port delivers it.
    void Feed(const Bytes& bytes, std::uint16_t lineError = 0) { link::EmBytes(ch(), bytes, lineError); }
    void Feed(const std::string& hex, std::uint16_t lineError = 0) { Feed(FromHex(hex), lineError); }
    // Time passes beyond the character time-out and the next timer tick closes the open unit.
    void TimeOut() {
        services.clock.ms += ch().em.TOut + 1;
        link::PortTick(ch());
    }

    // What the log holds now, read back from the file.
    std::vector<LoggedRecord> Logged() {
        log::LogFlush();
        return DecodeLogFile(ReadWholeFile(logFile()));
    }
    std::vector<std::string> LoggedShort() {
        std::vector<std::string> s;
        for (const auto& r : Logged()) s.push_back(r.Short());
        return s;
    }

    fakes::FakeServices services;

private:
    std::filesystem::path dir_;
    static inline int counter_ = 0;
};

}  // namespace z102::testing
