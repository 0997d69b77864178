// The whole text output of complete records, display format by display format, for frames
// whose every line is written out here from the line layouts and the English program texts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/Vocabulary.h"
#include "core/Records.h"
#include "interpret/TelegramOutput.h"
#include "tests/interpret/OutputTestSupport.h"

namespace z102::interpret {
namespace {

using namespace testing_support;

// Integrated total of type 2 (4 octets): address 1, value 10000, sequence number 5, signature
// $89 (the sum of type, common address, record address, object and time tag), time tag
// 15 December 2023 12:00; one link-address octet, common address 1, record address 11.
constexpr const char* kTotal = "68 14 14 68 08 01 02 01 05 01 00 0B 01 10 27 00 00 05 89 00 0C 0F 0C 17 21 16";
// Request of type 100 (manufacturer and product), cause 6, primary frame with FCB and FCV.
constexpr const char* kRequest = "68 08 08 68 73 01 64 01 06 01 00 00 E0 16";

class TeleGoldenOutputTest : public EnglishOutputTest {
protected:
    void SetUp() override {
        EnglishOutputTest::SetUp();   // one link-address octet, common address 8-8, signatures on
        core::NameTab[2] = "M_IT_TA_2 ";
    }
};

struct GoldenCase {
    const char* name;
    const char* hex;
    std::uint8_t stat;
    std::uint8_t kind;
    int format;
    std::uint8_t zeit;
    std::uint8_t link;
    std::vector<std::string> lines;
};

TEST_F(TeleGoldenOutputTest, WholeRecords) {
    const std::string datum = core::ShortDateStr(2023, 12, 15);
    // "Control  :  User data  LA=1$08  RES=0 PRM=0 ACD=0 DFC=0"
    const std::string control08 = Label(406) + T(54) + T(65) + "1$08  " + T(384) + "0" + T(385) + "0" + T(388) + "0" + T(389) + "0";
    // "Control  :  User data, confirm expected  LA=1$73  RES=0 PRM=1 FCB=1 FCV=1"
    const std::string control73 = Label(406) + T(33) + T(65) + "1$73  " + T(384) + "0" + T(385) + "1" + T(386) + "1" + T(387) + "1";
    const std::string ca = "  0-  1    ";
    // "       10000  SQ=5  Sig=137  "
    const std::string total = "       10000  " + T(346) + "5  " + T(369) + "137  ";
    const std::string timeTag = datum + "  12:00";

    const GoldenCase cases[] = {
        {"totals, long names", kTotal, 40, core::kTaVariable, 3, 1, 1,
         {FirstHeader(T(472)), control08, Label(403) + "2=" + Long(72), Label(402) + "5=" + Long(205),
          Label(404) + ca + T(292) + "11  " + timeTag, Label(405) + "  1  " + total}},
        // The short format puts cause and common address on the type line.
        {"totals, short names", kTotal, 40, core::kTaVariable, 4, 1, 1,
         {FirstHeader(T(472)), control08, Label(403) + "2=M_IT_TA_2  5=req  " + ca + T(292) + "11  " + timeTag,
          Label(405) + "  1  " + total}},
        {"totals, one line", kTotal, 40, core::kTaVariable, 5, 1, 1,
         {T(1176) + "      1  12:00:05,123    1 $08    0-  1  M_IT_TA_2 req  11    1  " + total + timeTag + T(472)}},
        {"totals, hex dump", kTotal, 40, core::kTaVariable, 6, 1, 1,
         {FirstHeader(T(472)), "Byte 1-16:  " + DumpLine("68 14 14 68 08 01 02 01 05 01 00 0B 01 10 27 00", "h..h..........'."),
          "    17-26:  " + DumpLine("00 05 89 00 0C 0F 0C 17 21 16", "..\xE2\x80\xB0.....!.")}},
        {"request without element", kRequest, 40, core::kTaVariable, 3, 1, 1,
         {FirstHeader(T(472)), control73, Label(403) + "100=" + Long(170), Label(402) + "6=" + Long(206),
          Label(404) + ca + T(292) + "0  "}},
        {"fixed frame, hex dump", "10 49 01 4A 16", 40, core::kTaFixed, 6, 1, 1,
         {FirstHeader(T(472)), "Byte  1-5:  " + DumpLine("10 49 01 4A 16", ".I.J.")}},
        {"good fixed frame without link layer", "10 49 01 4A 16", 40, core::kTaFixed, 3, 1, 0, {}},
        // The line-error code that the receive side appended names the error; the dump leaves it out.
        {"line error", "10 49 01 4A 16 03", 1, core::kTaFixed, 3, 1, 0,
         {FirstHeader(T(433) + T(1391)), "Byte  1-5:  " + DumpLine("10 49 01 4A 16", ".I.J.")}},
        {"unknown line-error code", "10 49 09", 1, core::kTaFixed, 3, 1, 0,
         {FirstHeader(T(433) + T(1388)), "Byte  1-2:  " + DumpLine("10 49", ".I")}},
        {"line error without octets", "", 1, core::kTaNoFrame, 3, 1, 0, {FirstHeader(T(433))}},
        // Seventeen octets: both dumps start in column 13.
        {"two dump lines", "68 0B 0B 68 73 01 64 01 06 01 00 00 41 42 43 A6 16", 26, core::kTaVariable, 6, 1, 1,
         {FirstHeader(T(458)), "Byte 1-16:  " + DumpLine("68 0B 0B 68 73 01 64 01 06 01 00 00 41 42 43 A6", "h..hs.d.....ABC\xC2\xA6"),
          "    17-17:  " + DumpLine("16", ".")}},
        {"single character, one line", "E5", 40, core::kTaFixed, 5, 1, 1,
         {T(1176) + "      1  12:00:05,123      $E5  " + T(472)}},
    };
    for (const GoldenCase& c : cases) {
        core::Setup.displayFormat = c.format;
        core::Setup.showTime = c.zeit;
        core::Setup.showLinkLayer = c.link;
        TeleAusgabe = T_TeleAusgabe{};
        const T_Telegramm te = Record(c.hex, c.stat);
        EXPECT_EQ(te.ta, c.kind) << c.name;
        EXPECT_EQ(Lines(te), c.lines) << c.name;
    }
}

// The difference to the record output last, by any stream: decimals by its size, blanks for the
// first record and for a record of the same channel at the same time.
TEST_F(TeleGoldenOutputTest, TimeDifferences) {
    struct Case {
        std::int64_t ms;
        std::uint8_t ek;
        const char* zeit;
        const char* diff;
    };
    const Case cases[] = {
        {0, 1, "12:00:05,123", "          "},
        {1000000, 1, "12:16:45,123", "d=1000s  "},
        {1100000, 1, "12:18:25,123", "d=100.0s  "},
        {1110000, 1, "12:18:35,123", "d=10.00s  "},
        {1119999, 1, "12:18:45,122", "d=9.999s  "},
        {1119999, 1, "12:18:45,122", "          "},
        {1119999, 2, "12:18:45,122", "d=0.000s  "},
        {1118499, 2, "12:18:43,622", "d=-1.500s  "},
    };
    for (const Case& c : cases) {
        T_Telegramm te{};
        te.ta = core::kTaText;
        te.stat = 52;
        te.ek = c.ek;
        te.nr = 1;
        te.dt = RecordTime(c.ms);
        const auto lines = Lines(te);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], Left(" 1", 12) + T(1175 + c.ek) + T(390) + c.zeit + "  " + c.diff) << c.ms;
    }
}

}  // namespace
}  // namespace z102::interpret
