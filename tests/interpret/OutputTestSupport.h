#pragma once
// What the tests of telegram interpretation share: records and frames from octets, the layouts
// that expected lines are built from (labels, dump lines, the header of a first record), the
// English program texts, a guard that lets the address sanitizer catch a read past a record's
// length, and the fixtures of the output and name-table tests.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/Channel.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/Vocabulary.h"
#include "core/Records.h"
#include "interpret/TelegramOutput.h"
#include "interpret/NameTables.h"
#include "tests/fakes/Fakes.h"

#include "tests/fakes/PoisonPastRecord.h"

namespace z102::interpret::testing_support {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- reading past the record

using fakes::PoisonPastRecord;

// ---------------------------------------------------------------- octets, frames and records

// Octets written as hex pairs between blanks: "68 01 02".
inline Bytes HexBytes(const std::string& hex) {
    Bytes out;
    std::istringstream in(hex);
    std::string b;
    while (in >> b) out.push_back(static_cast<std::uint8_t>(std::stoi(b, nullptr, 16)));
    return out;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A frame of variable length: 68 L L 68, control field 08, the link address in laOctets octets
// (low first), the ASDU, the checksum over control field to ASDU, 16.
inline Bytes VariableFrame(const Bytes& asdu, std::uint16_t la = 1, int laOctets = 1) {
    Bytes f{0x68, 0, 0, 0x68, 0x08};
    for (int i = 0; i < laOctets; ++i) f.push_back(static_cast<std::uint8_t>(la >> (8 * i)));
    f.insert(f.end(), asdu.begin(), asdu.end());
    const auto l = static_cast<std::uint8_t>(f.size() - 4);
    f[1] = f[2] = l;
    unsigned cs = 0;
    for (std::size_t i = 4; i < f.size(); ++i) cs += f[i];
    f.push_back(static_cast<std::uint8_t>(cs));
    f.push_back(0x16);
    return f;
}

// 15 December 2023, 12:00:05.123 plus ms milliseconds.
inline core::TDateTime RecordTime(std::int64_t ms = 0) {
    return core::EncodeDateTime(2023, 12, 15, 12, 0, 5, 123) + static_cast<double>(ms) / 86400000.0;
}

// Record number 1 of channel code ek at RecordTime() holding the octets written in hex, with its
// kind and header fields decoded as the receive check does (positions from the parameters).
inline T_Telegramm Record(const std::string& hex, std::uint8_t stat = 40, std::uint8_t ek = 1) {
    T_Telegramm te{};
    const Bytes b = HexBytes(hex);
    std::copy(b.begin(), b.end(), te.b);
    te.lg = static_cast<std::int16_t>(b.size());
    te.stat = stat;
    te.ek = ek;
    te.nr = 1;
    te.dt = RecordTime();
    if (b.empty()) return te;
    te.ta = b[0] == 0x68 ? core::kTaVariable : (b[0] == 0x10 || b[0] == 0xE5) ? core::kTaFixed : core::kTaNoFrame;
    if (b[0] == 0xE5) {
        te.lc = 0xE5;
        return te;
    }
    const int c = te.ta == core::kTaFixed ? 1 : 4;
    if (static_cast<int>(b.size()) > c + core::ParAlg.lalg) {
        te.lc = b[static_cast<std::size_t>(c)];
        if (core::ParAlg.lalg >= 1) te.la = b[static_cast<std::size_t>(c + 1)];
        if (core::ParAlg.lalg == 2) te.la = static_cast<std::uint16_t>(te.la | (b[static_cast<std::size_t>(c + 2)] << 8));
    }
    if (te.ta == core::kTaVariable && b.size() >= 12) {
        const auto t = static_cast<std::size_t>(core::AllgVar.TypI);
        const auto ca = static_cast<std::size_t>(core::AllgVar.CaI);
        te.typ = b[t];
        te.struk = b[t + 1];
        te.urs = b[t + 2];
        te.ca = static_cast<std::uint16_t>(b[ca] | (b[ca + 1] << 8));
    }
    return te;
}

// Every line of a record as the views ask for them (at most 400), with the octets past the
// record's length unreadable for the address sanitizer.
inline std::vector<std::string> OutputLines(T_TeleAusgabe& ta, const T_Telegramm& te, std::int32_t firstNr = 1) {
    TeleAusgabeStart(ta, te, firstNr);
    const PoisonPastRecord guard(ta.te);
    std::vector<std::string> out;
    for (int i = 0; i < 400; ++i) {
        std::string s = TeleAusgabeZeile(ta);
        if (s.empty()) break;
        out.push_back(s);
    }
    return out;
}
inline std::vector<std::string> OutputLines(const T_Telegramm& te) {
    T_TeleAusgabe ta;
    return OutputLines(ta, te);
}

// ---------------------------------------------------------------- expected layouts

// Program text n as loaded.
inline std::string T(int n) { return core::TxtHolen(n); }
inline std::string Left(const std::string& s, std::size_t w) { return s.size() >= w ? s : s + std::string(w - s.size(), ' '); }
inline std::string Right(const std::string& s, std::size_t w) { return s.size() >= w ? s : std::string(w - s.size(), ' ') + s; }
// A field label: program text n in 9 columns, a colon and two blanks.
inline std::string Label(int n) { return Left(T(n), 9) + ":  "; }
// The long part of a name text ("short  long").
inline std::string Long(int n) { return core::TxtTeil(n, 3); }

// A dump line's octets and characters: hex pairs from column 1 with one more blank after every
// fourth octet, one character per octet from column 53, 70 columns in all.
inline std::string DumpLine(const std::string& hex, const std::string& chars) {
    std::istringstream in(hex);
    std::string b;
    std::string h;
    int i = 0;
    while (in >> b) {
        if (i > 0) h += i % 4 == 0 ? "  " : " ";
        h += b;
        ++i;
    }
    return Left(h, 52) + chars + std::string(static_cast<std::size_t>(18 - i), ' ');
}
// The same for octets whose characters are themselves ('.' below 32).
inline std::string DumpLine(const Bytes& octets) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    std::string chars;
    for (const std::uint8_t o : octets) {
        hex += {kHex[o >> 4], kHex[o & 0xF], ' '};
        chars += o < 32 ? '.' : static_cast<char>(o);
    }
    return DumpLine(hex, chars);
}

// The header line of record number 1 on channel code 1 at RecordTime(), first of its stream (no
// time difference).
inline std::string FirstHeader(const std::string& status) {
    return Left(" 1", 12) + T(1176) + T(390) + "12:00:05,123" + "  " + std::string(10, ' ') + status;
}

// ---------------------------------------------------------------- fixtures

// The English program texts, read once from the source tree.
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

// Telegram output with the English program texts and the default parameters (one link-address
// octet, common address 8-8, signatures on); every test starts a fresh stream.
class EnglishOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::Z2DatInit();
        core::AllgVar.TxtList = EnglishTexts();
        ASSERT_GT(core::AllgVar.TxtList.size(), 2010u);
        core::TxtNachLaden();
        core::ComAlleInit();
        TeleAusgabe = T_TeleAusgabe{};
    }
    void TearDown() override {
        TeleAusgabe = T_TeleAusgabe{};
        core::Z2DatInit();
    }

    static std::vector<std::string> Lines(T_TeleAusgabe& ta, const T_Telegramm& te, std::int32_t firstNr = 1) {
        return OutputLines(ta, te, firstNr);
    }
    static std::vector<std::string> Lines(const T_Telegramm& te) { return OutputLines(te); }
};

// Telegram interpretation with the few program texts a test writes out (all others empty; type 2
// named here), the separator ';', one link-address octet, common address 8-8 and signatures on.
class WrittenTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::Z2DatInit();
        core::AllgVar.TxtList.assign(3000, std::string{});
        core::AllgVar.TxtList[72] = "M_IT_TA_2  Integrated totals";
        core::AllgVar.TxtList[1172] = ";";
        core::AllgVar.tz = U';';
        Geometry(1, 1);
    }
    void TearDown() override { core::Z2DatInit(); }

    // Link-address octets and signatures; the frame positions follow from them (common address
    // 8-8: TypI = lalg + 5, CaI = lalg + 8, OaI = lalg + 11).
    static void Geometry(int lalg, int sign) {
        core::ParAlg.lalg = lalg;
        core::ParAlg.sign = sign;
        core::ComAlleInit();
    }
};

// A fresh run with empty name tables, the texts of the separator and of the CA-mode keyword, and
// a temporary folder for name-table files.
class NameTableFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::Z2DatInit();
        core::AllgVar.TxtList.assign(1400, std::string{});
        core::AllgVar.TxtList[1172] = ";";
        core::AllgVar.TxtList[1129] = "CAMODE";
        core::ComAlleInit();    // address formats: CA 8-8, object address 8 bits
        TxtTbClear();
        CaListe = T_CaListe{};  // the program never empties it; each test starts a fresh run
        char tmpl[] = "/tmp/z102-names-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        TxtTbClear();
        CaListe = T_CaListe{};
        core::Z2DatInit();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Writes the lines, each ended by CR LF, to a file of the temporary folder; its path.
    std::string File(const std::string& name, const std::vector<std::string>& lines) {
        const std::string path = (dir_ / name).string();
        std::ofstream out(path, std::ios::binary);
        for (const auto& l : lines) out << l << "\r\n";
        return path;
    }

    fakes::FakeServices fake;
    std::filesystem::path dir_;
};

}  // namespace z102::interpret::testing_support
