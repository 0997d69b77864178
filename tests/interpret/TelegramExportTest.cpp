// Tests of the export format: separator-terminated fields, one line per information object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/TimeBase.h"
#include "core/Records.h"
#include "interpret/TelegramOutput.h"
#include "tests/interpret/OutputTestSupport.h"

namespace z102::interpret {
namespace {

using namespace testing_support;
using core::AllgVar;
using core::ParAlg;
using Lines = std::vector<std::string>;

constexpr int kExportFormat = 7;
// 5 March 2024, 14:07:09.123 in the test locale's short date and time formats.
constexpr const char* kDateTime = "03/05/24;14:07:09;123;";

std::string Seps(int n) { return std::string(static_cast<std::size_t>(n), ';'); }

class TeleExportTest : public WrittenTextsTest {
protected:
    void SetUp() override {
        WrittenTextsTest::SetUp();
        auto& t = AllgVar.TxtList;
        t[120] = "";
        t[170] = "C_RD_NA_2  Read manufacturer";
        t[472] = "OK";
        t[483] = "modem";
        t[1176] = "Rx1";
        t[1177] = "Tx1";
        t[2009] = "Modem text";
        core::Setup.displayFormat = kExportFormat;
    }

    // A variable frame: 68 L L 68 C, the link address in its octets, the ASDU, checksum, 16.
    static T_Telegramm VariableRecord(const Bytes& asdu, std::uint16_t la = 1, std::uint8_t stat = 40) {
        const Bytes f = VariableFrame(asdu, la, ParAlg.lalg);
        T_Telegramm te = RecordOf(f, core::kTaVariable, stat);
        te.lc = 0x08;
        te.la = static_cast<std::uint16_t>(ParAlg.lalg == 0 ? 0 : ParAlg.lalg == 1 ? la & 0xFF : la);
        const auto at = [&](int i) -> std::uint8_t { return i < static_cast<int>(f.size()) ? f[i] : 0; };
        te.typ = at(AllgVar.TypI);
        te.struk = at(AllgVar.TypI + 1);
        te.urs = at(AllgVar.TypI + 2);
        te.ca = static_cast<std::uint16_t>(at(AllgVar.CaI) | (at(AllgVar.CaI + 1) << 8));
        return te;
    }
    static T_Telegramm RecordOf(const Bytes& f, std::uint8_t kind, std::uint8_t stat = 40) {
        T_Telegramm te{};
        te.stat = stat;
        te.ta = kind;
        te.lg = static_cast<std::int16_t>(f.size());
        std::copy(f.begin(), f.end(), te.b);
        te.nr = 17;
        te.ek = 1;
        te.dt = core::EncodeDateTime(2024, 3, 5, 14, 7, 9, 123);
        return te;
    }
    // Every export line of a record, as the log output asks for them.
    static Lines Export(const T_Telegramm& te) { return OutputLines(te); }
};

// The frame of an integrated total with signature, as a station sends it.
const Bytes kSigAsdu{0x02, 0x01, 0x05, 0x01, 0x00, 0x0B, 0x01, 0x10, 0x27,
                     0x00, 0x00, 0x05, 0x89, 0x00, 0x0C, 0x0F, 0x0C, 0x17};

TEST_F(TeleExportTest, TotalWithSignatureIsOneLine) {
    const T_Telegramm te = VariableRecord(kSigAsdu);
    ASSERT_EQ(te.lg, 26);
    ASSERT_EQ(te.b[24], 0x21);  // the checksum of the frame as received
    EXPECT_EQ(Export(te), Lines{std::string("17;0;Rx1;") + kDateTime +
                                "3;OK;8;1;M_IT_TA_2;2;1;5;1;11;"  // kind .. record address
                                "1;10000;0;5;"                    // object 1, value, flags, sequence
                                "15;12;2023;0;0;0;0;0;12;0;"});   // common time tag a
}

TEST_F(TeleExportTest, FramesWithoutApplicationDataEndAfterTheirLinkFields) {
    struct Case {
        const char* name;
        int lalg;
        Bytes octets;
        std::uint8_t kind, stat, lc;
        std::uint16_t la;
        std::string tail;  // fields 7 onwards
    };
    const Case cases[] = {
        {"fixed frame", 1, {0x10, 0x49, 0x01, 0x4A, 0x16}, 2, 40, 0x49, 1, "2;OK;73;1;"},
        {"fixed frame, no link address", 0, {0x10, 0x49, 0x49, 0x16}, 2, 40, 0x49, 0, "2;OK;73;"},
        {"single character", 1, {0xE5}, 2, 40, 0xE5, 0, "2;OK;229;"},
        {"event", 1, {}, 4, 44, 0, 3, "4;;"},
    };
    for (const auto& f : cases) {
        SCOPED_TRACE(f.name);
        Geometry(f.lalg, 1);
        T_Telegramm te = RecordOf(f.octets, f.kind, f.stat);
        te.lc = f.lc;
        te.la = f.la;
        EXPECT_EQ(Export(te), Lines{std::string("17;0;Rx1;") + kDateTime + f.tail});
    }
}

TEST_F(TeleExportTest, EachObjectOfATotalsFrameIsALine) {
    // Objects 7, 8 and 200: 1 with CY and sequence 1; -2 with IV and 2; 300000000 with CA and 31.
    const Bytes objects[] = {{0x07, 0x01, 0x00, 0x00, 0x00, 0x21},
                             {0x08, 0xFE, 0xFF, 0xFF, 0xFF, 0x82},
                             {0xC8, 0x00, 0xA3, 0xE1, 0x11, 0x5F}};
    const Bytes zeit{0x1E, 0x8D, 0x10, 0x0C, 0x17};  // 13:30 summer time, 16 Dec 2023
    for (const int lalg : {0, 1, 2}) {
        for (const int sign : {0, 1}) {
            SCOPED_TRACE("link address octets " + std::to_string(lalg) + ", signatures " + std::to_string(sign));
            Geometry(lalg, sign);
            Bytes asdu{0x02, 0x03, 0x45, 0x34, 0x12, 0x0B};
            for (const auto& o : objects) {
                asdu = Concat(asdu, o);
                if (sign) asdu.push_back(0xAA);
            }
            asdu = Concat(asdu, zeit);
            const T_Telegramm te = VariableRecord(asdu, 0x0102);
            const std::string la = lalg == 0 ? "" : lalg == 1 ? "2;" : "258;";
            const std::string repeated = std::string("Rx1;") + kDateTime + "3;OK;8;" + la +
                                           "M_IT_TA_2;2;3;69;4660;11;";  // fields 3 .. 16
            EXPECT_EQ(Export(te), (Lines{"17;0;" + repeated + "7;1;32;1;",                //
                                         "17;1;" + repeated + "8;-2;128;2;",              //
                                         "17;2;" + repeated + "200;300000000;64;31;"      //
                                                                "16;12;2023;1;0;0;0;0;13;30;"}));
        }
    }
}

TEST_F(TeleExportTest, InformationFieldsByType) {
    struct Case {
        std::uint8_t typ;
        Bytes element;     // behind the record address (with the object address below type 71)
        std::string info;  // fields from 17 on
    };
    const Bytes a1{0xC5, 0x87, 0x69, 0x94, 0x97};  // IV, TIS, :05; SU, 7 h; day 9; PTI 2, ETI 1, month 4; 2023 + bit 7
    const Bytes a2{0x3B, 0x17, 0x1F, 0x0D, 0x7F};  // 23:59, day 31, month 13 as it stands, 2127
    const std::string f1 = "9;4;2023;1;1;1;1;2;7;5;";
    const std::string f2 = "31;13;2127;0;0;0;0;0;23;59;";
    const Case cases[] = {
        {1, Concat({0x09, 0x05, 0x07, 0x14}, a1), "9;1;2;" + f1 + "5;7;"},
        {70, {0x09, 0x81}, "9;129;"},
        {71, {0xAB, 0x07, 0xFF, 0xFF, 0xFF, 0xFF}, "171;7;-1;"},
        {72, Concat({0x07, 0x14}, a2), f2 + "5;7;"},
        {100, {}, ""},
        {102, Concat(a1, a2), f1 + f2},
        {105, {0x03, 0x09}, "3;9;"},
        {110, a2, f2},
        {111, Concat({0x01, 0xFF}, a1), "1;255;" + f1},
        {122, Concat(Concat({0x01, 0x02}, a1), a2), "1;2;" + f1 + f2},
        {4, Concat({0x09, 0x00, 0x80, 0xE3, 0x55}, a2), "9;-32768;224;3;" + f2},  // signature skipped
        {13, Concat({0x09, 0xFF, 0xFF, 0x00}, a2), "9;-1;0;0;" + f2},
    };
    for (const auto& f : cases) {
        SCOPED_TRACE("type " + std::to_string(f.typ));
        const T_Telegramm te = VariableRecord(Concat({f.typ, 0x01, 0x06, 0x01, 0x00, 0x0B}, f.element));
        const std::string name = f.typ == 2 ? "M_IT_TA_2" : f.typ == 100 ? "C_RD_NA_2" : "";
        const std::string head = std::string("17;0;Rx1;") + kDateTime + "3;OK;8;1;" + name + ";" +
                                 std::to_string(f.typ) + ";1;6;1;11;";
        EXPECT_EQ(Export(te), Lines{head + f.info});
    }
}

TEST_F(TeleExportTest, HexLinesForUnsupportedTypesAndModemText) {
    Bytes rest;
    for (int i = 0; i < 20; ++i) rest.push_back(static_cast<std::uint8_t>(0x41 + i));
    // Type 50 is not supported: its object address is field 17, the rest goes out in hex lines
    // that stop before checksum and end octet.
    const T_Telegramm te = VariableRecord(Concat({50, 0x01, 0x06, 0x01, 0x00, 0x0B}, rest));
    const std::string head = std::string("17;0;Rx1;") + kDateTime + "3;OK;8;1;;50;1;6;1;11;65;";
    EXPECT_EQ(Export(te), (Lines{head, "17;1;" + Seps(15) + DumpLine(Bytes(rest.begin() + 1, rest.begin() + 17)),
                                 "17;2;" + Seps(15) + DumpLine(Bytes(rest.begin() + 17, rest.end()))}));

    // A modem text from its first octet to its end, however short.
    const Bytes text{'A', 'T', 'D', 'T', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3', '4', '\r', '\n'};
    T_Telegramm mt = RecordOf(text, core::kTaModem, 51);
    const std::string modemHead = std::string("17;0;Rx1;") + kDateTime + "1;Modem text;0;0;";
    EXPECT_EQ(Export(mt), (Lines{modemHead, "17;1;" + Seps(15) + DumpLine(Bytes(text.begin(), text.begin() + 16)),
                                 "17;2;" + Seps(15) + DumpLine(Bytes(text.begin() + 16, text.end()))}));
    mt = RecordOf({'O', 'K', '\r', '\n'}, core::kTaModem, 51);
    EXPECT_EQ(Export(mt), (Lines{modemHead, "17;1;" + Seps(15) + DumpLine({'O', 'K', '\r', '\n'})}));
}

TEST_F(TeleExportTest, SeparatorsInsideFieldsBecomeBlanks) {
    AllgVar.TxtList[1176] = "R;x|1";
    AllgVar.TxtList[72] = "M;IT|2  Integrated totals";
    for (const char32_t tz : {U';', U'|', U'\u00A7'}) {
        AllgVar.tz = tz;
        const std::string z = core::Utf8FromCode(tz);
        const auto withSeparator = [&](std::string s) {
            for (std::size_t p = s.find(';'); p != std::string::npos; p = s.find(';', p + z.size())) s.replace(p, 1, z);
            return s;
        };
        const auto withoutSeparator = [&](std::string s) {
            for (std::size_t p = s.find(z); p != std::string::npos; p = s.find(z, p + 1)) s.replace(p, z.size(), " ");
            return s;
        };
        SCOPED_TRACE(z);
        // A text record whose text holds the separator (and a character that becomes it in UTF-8).
        T_Telegramm te = RecordOf({}, core::kTaText, 52);
        te.s0.set("a;b|c\u00A7d");
        te.lg = static_cast<std::int16_t>(te.s0.size() + 1);
        EXPECT_EQ(Export(te), Lines{withSeparator("17;0;") + withoutSeparator("R;x|1") + z + withSeparator(std::string(kDateTime) + "4;") +
                                    withoutSeparator("a;b|c\u00A7d") + z});
        const Lines lines = Export(VariableRecord(kSigAsdu));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], withSeparator("17;0;") + withoutSeparator("R;x|1") + z + withSeparator(std::string(kDateTime) + "3;OK;8;1;") +
                                withoutSeparator("M;IT|2") + z + withSeparator("2;1;5;1;11;1;10000;0;5;15;12;2023;0;0;0;0;0;12;0;"));
    }
}

TEST_F(TeleExportTest, RequestWithoutElementEndsAfterTheRecordAddress) {
    const std::string head = std::string("17;0;Rx1;") + kDateTime + "3;OK;8;1;C_RD_NA_2;100;1;6;1;11;";
    EXPECT_EQ(Export(VariableRecord({100, 0x01, 0x06, 0x01, 0x00, 0x0B})), Lines{head});
    // Octets after a type without object addresses are no further objects.
    EXPECT_EQ(Export(VariableRecord({100, 0x01, 0x06, 0x01, 0x00, 0x0B, 0x01, 0x02, 0x03, 0x04, 0x05})), Lines{head});
    // Nor after a complete element.
    const Lines l = Export(VariableRecord({105, 0x01, 0x06, 0x01, 0x00, 0x0B, 0x03, 0x09, 0x01, 0x02, 0x03, 0x04, 0x05}));
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].substr(l[0].size() - 8), ";11;3;9;");
}

TEST_F(TeleExportTest, ObjectsThatDoNotFitEndTheFields) {
    const std::string head = std::string("17;0;Rx1;") + kDateTime + "3;OK;8;1;M_IT_TA_2;2;";
    // VSQ 3, but the second object loses its signature to the frame end and the third is missing:
    // the second line stops after its object address, and there is no third.
    Bytes asdu = Concat({0x02, 0x03, 0x05, 0x01, 0x00, 0x0B}, {0x07, 0x01, 0x00, 0x00, 0x00, 0x21, 0xAA});
    asdu = Concat(asdu, {0x08, 0x02, 0x00, 0x00, 0x00, 0x22});
    EXPECT_EQ(Export(VariableRecord(asdu)), (Lines{head + "3;5;1;11;7;1;32;1;", "17;1;Rx1;" + std::string(kDateTime) +
                                                                          "3;OK;8;1;M_IT_TA_2;2;3;5;1;11;8;"}));
    // A single total without the common time tag behind it: value fields, no time fields.
    asdu = Concat({0x02, 0x01, 0x05, 0x01, 0x00, 0x0B}, {0x07, 0x01, 0x00, 0x00, 0x00, 0x21, 0xAA, 0x00, 0x0C});
    EXPECT_EQ(Export(VariableRecord(asdu)), Lines{head + "1;5;1;11;7;1;32;1;"});
    // The first object's element cut short: the line ends after the object address.
    asdu = Concat({0x02, 0x01, 0x05, 0x01, 0x00, 0x0B}, {0x07, 0x01, 0x00});
    EXPECT_EQ(Export(VariableRecord(asdu)), Lines{head + "1;5;1;11;7;"});
    // A frame that ends inside its fixed fields: the record address is left empty.
    T_Telegramm te = VariableRecord({0x02, 0x01, 0x05, 0x01, 0x00, 0x0B});
    te.lg = 10;
    EXPECT_EQ(Export(te), Lines{head + "1;5;1;;"});
}

TEST_F(TeleExportTest, ObjectsTheDisplayFilterRejectsAreNotExported) {
    Bytes asdu{0x02, 0x03, 0x05, 0x01, 0x00, 0x0B};
    for (const std::uint8_t ioa : {7, 8, 200}) asdu = Concat(asdu, {ioa, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    asdu = Concat(asdu, {0x00, 0x0C, 0x0F, 0x0C, 0x17});
    const T_Telegramm te = VariableRecord(asdu);
    auto& flt = ParAlg.fltAnz;
    int row = -1;
    for (int i = 0; i < flt.anz; ++i) {
        if (flt.z[i].code == 17) row = i;
    }
    ASSERT_GE(row, 0);
    flt.ein = 1;
    flt.z[row].mode = 1;
    flt.z[row].w1 = 8;
    core::ComAlleInit();
    ASSERT_NE(flt.oaRow, 0);
    const std::string head = std::string("17;0;Rx1;") + kDateTime + "3;OK;8;1;M_IT_TA_2;2;3;5;1;11;";
    EXPECT_EQ(Export(te), Lines{head + "8;1;0;0;"});
    flt.z[row].w1 = 9;
    EXPECT_EQ(Export(te), Lines{});
}

// Damaged records are exported too; under the address sanitizer any read outside the record's
// octets fails the test, and every record's output has to end.
TEST_F(TeleExportTest, DamagedRecordsExportWithinTheirOctets) {
    std::mt19937 rng(106);
    const auto number = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static constexpr std::uint8_t kTypes[] = {1, 2, 3, 4, 7, 9, 13, 70, 71, 72, 100, 102, 105, 106, 107, 120, 123, 50, 130};
    for (int round = 0; round < 6000; ++round) {
        Geometry(number(0, 2), number(0, 1));
        T_Telegramm te{};
        auto* raw = reinterpret_cast<std::uint8_t*>(&te);
        for (std::size_t i = 0; i < sizeof te; ++i) raw[i] = static_cast<std::uint8_t>(number(0, 255));
        te.lg = static_cast<std::int16_t>(number(0, 270));
        te.stat = static_cast<std::uint8_t>(round % 3 == 0 ? number(40, 52) : number(13, 39));
        te.ta = static_cast<std::uint8_t>(round % 4 == 0 ? number(0, 4) : 3);
        if (round % 5 != 0) te.typ = kTypes[number(0, sizeof kTypes - 1)];
        te.struk = static_cast<std::uint8_t>(number(0, 4) == 0 ? number(0, 255) : number(0, 4));
        te.dt = 45000.25;
        const Lines lines = Export(te);
        ASSERT_LE(lines.size(), 270u) << "record never ends, round " << round;
        T_TeleAusgabe ta;
        TeleAusgabeStart(ta, te, 1);
        const std::string nr = std::to_string(ta.te.nr) + ";";
        for (const auto& l : lines) ASSERT_EQ(l.rfind(nr, 0), 0u) << l;
    }
}

}  // namespace
}  // namespace z102::interpret
