#pragma once
// What the tests of the views and the log output share: the English program texts, a fixture with
// a recording canvas and a window geometry of known metrics, records of integrated totals with many
// objects, random logs, and the reference walk: the log read record by record with a reader of its
// own and the display filter asked for every record.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/Texts.h"
#include "interpret/Filter.h"
#include "interpret/TelegramOutput.h"
#include "log/LogReader.h"
#include "log/LogView.h"
#include "log/OnlineView.h"
#include "tests/fakes/FakeCanvas.h"
#include "tests/log/LogTestSupport.h"

namespace z102::testing {

inline const std::vector<std::string>& EnglishTexts() {
    static const std::vector<std::string> texts = [] {
        // The build names the folder; a path from __FILE__ may be relative (a compiler cache
        // makes it so) and hold only from one working directory.
#ifdef Z102_TEXTS_DIR
        const std::filesystem::path dir = Z102_TEXTS_DIR;
#else
        const auto dir = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "texts";
#endif
        core::AllgVar.ProgDir = dir.string() + "/";
        return core::ReadProgramTexts(1).texts;
    }();
    return texts;
}

inline std::string Txt(int n) { return core::TxtHolen(n); }

// A variable frame of integrated totals (type 2) with n objects, good, of channel code ek.
inline core::T_Telegramm Totals(int n, std::uint8_t ek = 1) {
    core::T_Telegramm te;
    std::memset(static_cast<void*>(&te), 0, sizeof te);
    te.stat = 40;
    te.ta = core::kTaVariable;
    te.ek = ek;
    te.typ = 2;
    te.struk = static_cast<std::uint8_t>(n);
    te.urs = 3;
    te.ca = 1;
    te.la = 1;
    te.lc = 0x08;
    const int ti = core::AllgVar.TypI;
    const int oa = core::AllgVar.OaI;
    const int objSize = 7;  // value, status, signature
    int len = oa + n * objSize + 7 + 2;  // objects, a time tag, checksum and end octet
    if (len > 255) len = 255;
    te.b[0] = 0x68;
    te.b[1] = te.b[2] = static_cast<std::uint8_t>(len - 6);
    te.b[3] = 0x68;
    te.b[4] = te.lc;
    te.b[5] = 1;
    te.b[ti] = te.typ;
    te.b[ti + 1] = te.struk;
    te.b[ti + 2] = te.urs;
    te.b[core::AllgVar.CaI] = 1;
    te.b[oa - 1] = 1;  // record address
    for (int k = 0; k < n && oa + k * objSize + objSize <= len - 2; ++k) {
        te.b[oa + k * objSize] = static_cast<std::uint8_t>(k + 1);
        te.b[oa + k * objSize + 1] = static_cast<std::uint8_t>(k);
    }
    te.b[len - 1] = 0x16;
    te.lg = static_cast<std::int16_t>(len);
    return te;
}

// A closed log of `blocks` full blocks of 860 fixed frames numbered from first (modulo 2^32),
// blanz blocks in the ring, oldest block 0.
inline std::vector<std::uint8_t> FixedFrameLog(std::int32_t blanz, std::int32_t blocks, std::uint32_t first) {
    constexpr std::int32_t kPerBlock = 860;
    const auto nr = [&](std::int64_t k) { return static_cast<std::int32_t>(first + static_cast<std::uint32_t>(k)); };
    LogImage img(blanz);
    img.St(0, blocks - 1, nr(0), nr(std::int64_t{blocks} * kPerBlock - 1), 46000.0, 46000.0 + (kPerBlock - 1) / 86400.0);
    img.Block(0, nr(0), kPerBlock);
    std::vector<std::uint8_t> b = std::move(img.bytes());
    b.resize(lay::Blk(static_cast<std::size_t>(blocks)));
    for (std::int32_t n = 1; n < blocks; ++n) {
        const std::size_t base = lay::Blk(static_cast<std::size_t>(n));
        std::memcpy(&b[base], &b[lay::Blk(0)], lay::kBlk);
        for (std::int32_t k = 0; k < kPerBlock; ++k) PutI32(b, lay::Rec(static_cast<std::size_t>(n), static_cast<std::size_t>(k) * 38) + lay::kNr, nr(std::int64_t{n} * kPerBlock + k));
        PutI32(b, base + lay::kNra, nr(std::int64_t{n} * kPerBlock));
        PutI32(b, base + lay::kNre, nr(std::int64_t{n} * kPerBlock + kPerBlock - 1));
    }
    return b;
}

class ViewFixture : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        core::AllgVar.TxtList = EnglishTexts();
        core::AllgVar.DataDir = "/data/";
        core::Setup.displayFormat = 3;
        core::Setup.showTime = 1;
        core::Setup.showLinkLayer = 1;
        core::Setup.telFarb.gapPercent = 50;
        log::ScrSetSurface(&canvas);
        log::LogViewInstallHooks();
        log::ScrLayout = log::T_ScrLayout{};
        Window(400);
    }
    void TearDown() override {
        log::LogViewClose();
        log::ScrSetSurface(nullptr);
        LogFixture::TearDown();
    }
    // A window of the given client height: status bar 20, control bar 0, status grid to 40,
    // lines of 20 pixels, gap 10.
    void Window(int height) {
        log::ScrWindow w;
        w.clientWidth = 640;
        w.clientHeight = height;
        w.statusBarHeight = 20;
        w.controlBarHeight = 0;
        w.gridBottom = 40;
        w.scrollBarWidth = 16;
        log::ScrMetricsInit(w);
    }
    void OnlineView(bool on) { core::Setup.startOnlineView = on ? 1 : 0; }

    std::vector<long> ShownNumbers() const { return canvas.ShownNumbers(); }

    fakes::FakeCanvas canvas;
};

// Random records: every kind the views meet, of all sizes, on all four channel codes. Channel
// code 3 is rare, so a filter on it leaves whole blocks without a passing record.
inline core::T_Telegramm RandomRecord(std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, 99);
    const int kind = pick(rng);
    core::T_Telegramm te;
    if (kind < 40) te = Fixed(1, 40);
    else if (kind < 70) te = Frame(static_cast<std::int16_t>(pick(rng) * 27 / 10), core::kTaVariable, 2, 40);
    else if (kind < 85) te = Frame(static_cast<std::int16_t>(pick(rng) % 40), core::kTaNoFrame, 4, 5);
    else if (kind < 99) te = Frame(static_cast<std::int16_t>(pick(rng) % 20), core::kTaText, 1, 52);
    else te = Totals(3, 3);
    return te;
}

// The log in force read record by record with a reader of its own.
struct Walk {
    std::vector<std::int32_t> nr;
    std::vector<bool> pass;
    std::vector<log::RecordPos> pos;

    static Walk Of() {
        Walk w;
        log::LogReader r(log::LogVar, 4);
        log::LogStatus s = r.Open();
        const log::T_LogSt st = log::LogVar.st;
        for (log::RecordPos p = r.First(st, s); p.Valid();) {
            core::T_Telegramm te;
            r.Record(p, te, s);
            w.nr.push_back(te.nr);
            w.pass.push_back(interpret::FltPass(core::ParAlg.fltAnz, te));
            w.pos.push_back(p);
            if (!r.Next(p, st, s)) break;
        }
        return w;
    }
    int Size() const { return static_cast<int>(nr.size()); }
    int IndexOf(const log::RecordPos& p) const {
        for (int i = 0; i < Size(); ++i)
            if (pos[static_cast<std::size_t>(i)] == p) return i;
        return -1;
    }
    bool Passes(int i) const { return pass[static_cast<std::size_t>(i)]; }
    // Where the walk of a step of n from record i ends (the rules of the views' cursor).
    int Step(int i, std::int64_t n) const {
        const int last = Size() - 1;
        if (n >= log::kRawStep) return static_cast<int>(std::min<std::int64_t>(i + n, last));
        if (n <= -log::kRawStep) return static_cast<int>(std::max<std::int64_t>(i + n, 0));
        if (n > 0) {
            for (int k = i + 1; k <= last; ++k)
                if (Passes(k) && --n == 0) return k;
            return last;
        }
        if (n < 0) {
            for (int k = i - 1; k >= 0; --k)
                if (Passes(k) && ++n == 0) return k;
            if (Passes(0)) return 0;
            for (int k = 1; k <= last; ++k)
                if (Passes(k)) return k;
            return last;
        }
        return i;
    }
};

}  // namespace z102::testing
