// Golden bytes of every stored record's defaults. Each expected image is built from the record's
// layout table: little-endian values at their offsets in a zeroed buffer.

#include <gtest/gtest.h>

#include <string>

#include "core/SendRecords.h"
#include "core/Records.h"
#include "tests/core/RecordImage.h"

namespace z102::core {
namespace {

using testing::ByteImage;
using testing::HexDiff;

void SetText(int n, std::string s) {
    auto& list = AllgVar.TxtList;
    if (list.size() <= static_cast<std::size_t>(n)) list.resize(static_cast<std::size_t>(n) + 1);
    list[static_cast<std::size_t>(n)] = std::move(s);
}

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override { Z2DatInit(); }
    void TearDown() override { Z2DatInit(); }
};

// ---------------------------------------------------------------- settings

ByteImage ExpectedSetup() {
    ByteImage e(4360);
    e.U32(0x000, 0x5A000201).I32(0x004, 4360);
    e.I32(0x008, 16);  // the in-memory version is the one every settings file carries
    e.I32(0x010, 3);
    e.U8(0x01C, 1).U8(0x01D, 1);
    // Font and colours of the telegram output at $050.
    e.I32(0x050, 9).I32(0x054, 1).I32(0x058, 0).I32(0x05C, 50);
    const std::uint8_t pairs[6][2] = {{2, 15}, {1, 15}, {4, 15}, {7, 15}, {16, 15}, {3, 15}};
    for (int i = 0; i < 6; ++i) e.U8(0x060 + 2 * i, pairs[i][0]).U8(0x061 + 2 * i, pairs[i][1]);
    e.U8(0x0CC, 1).U8(0x0CD, 1).U8(0x0CE, 1).U8(0x0CF, 1);
    // The two colour tables: all pairs zero, record size 536 at their offset 520.
    e.I32(0xCD0 + 520, 536).I32(0xEE8 + 520, 536);
    return e;
}

TEST_F(RecordsTest, SetupDefaultsMatchTheSettingsFileLayout) {
    EXPECT_EQ(HexDiff(ExpectedSetup(), ByteImage::Of(DefaultSetup())), "");
    EXPECT_EQ(HexDiff(ExpectedSetup(), ByteImage::Of(core::Setup)), "");
    // The magic number reads 01 02 00 5A on disk.
    EXPECT_EQ(ByteImage::Of(core::Setup).HexLine(0).substr(0, 19), "0x0000: 01 02 00 5A");
}

TEST_F(RecordsTest, ColourTablesAreThoseInsideSetup) {
    ByteImage e(536);
    e.I32(520, 536);
    EXPECT_EQ(HexDiff(e, ByteImage::Of(core::Setup.pft)), "");
    EXPECT_EQ(HexDiff(e, ByteImage::Of(core::Setup.pfu)), "");
    const auto* base = reinterpret_cast<const std::uint8_t*>(&core::Setup);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(AllgVar.pft), base + 0xCD0);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(AllgVar.pfu), base + 0xEE8);
}

// ---------------------------------------------------------------- general parameters and filters

TEST_F(RecordsTest, ParAlgDefaults) {
    ByteImage e(1000);
    e.I32(0x000, 1000).I32(0x008, 1).I32(0x00C, 1);
    e.I32(0x018, 2).I32(0x01C, 8).I32(0x020, 8);  // common address: 2 parts, 8 and 8 bits
    e.I32(0x030, 1).I32(0x034, 8);                // object address: 1 part, 8 bits
    e.I32(0x04C, 8);                              // reserved 0, 8, 0, 0
    e.I32(0x058, 100).I32(0x05C, 32000);
    EXPECT_EQ(HexDiff(e, ByteImage::Of(DefaultParAlg())), "");
    EXPECT_EQ(HexDiff(e, ByteImage::Of(ParAlg)), "");
}

TEST_F(RecordsTest, FilterDefaultsAreAllZero) {
    const ByteImage zero(388);
    EXPECT_EQ(HexDiff(zero, ByteImage::Of(ParAlg.fltAnz)), "");
    EXPECT_EQ(HexDiff(zero, ByteImage::Of(ParAlg.fltLog)), "");
}

// ---------------------------------------------------------------- channel records

TEST_F(RecordsTest, BetriebsParDefaults) {
    ByteImage e(492);
    e.I32(0, 492);
    // baud (16) stays 0 until the start derives it from the baud index.
    e.I32(20, 8);
    e.U16(24, 1);
    for (int i = 1; i < 16; ++i) e.U16(24 + 2 * i, 0xFFFF);
    e.I32(56, 1);
    e.I32(60, 250).I32(64, 2).I32(68, 400).I32(72, 1).I32(76, 0).I32(80, 34);
    e.I32(100, 1).I32(104, 0).I32(116, 1).I32(120, 3);
    e.U8(124, 2).U8(125, 8).U8(126, 1).U8(127, 0);
    e.I32(128, 2000);
    EXPECT_EQ(HexDiff(e, ByteImage::Of(DefaultBetriebsPar())), "");
    EXPECT_EQ(HexDiff(e, ByteImage::Of(ComVar1.bp)), "");
    // Channel 2 holds zeros until the start copies channel 1 into it.
    EXPECT_EQ(HexDiff(ByteImage(492), ByteImage::Of(ComVar2.bp)), "");
}

TEST_F(RecordsTest, ModemDefaults) {
    ByteImage e(192);
    e.I32(0, 192).I32(16, 100).I32(20, 10);
    e.Short(24, "ATL1M1H1DT").Short(52, "ATA").Short(80, "ATZ").Short(108, "ATH0");
    e.Short(136, "+++,,ATH0").Short(164, "CONNECT");
    EXPECT_EQ(HexDiff(e, ByteImage::Of(DefaultModem())), "");
    EXPECT_EQ(HexDiff(e, ByteImage::Of(ComVar1.wm)), "");
    EXPECT_EQ(HexDiff(ByteImage(192), ByteImage::Of(ComVar2.wm)), "");
}

// ---------------------------------------------------------------- send telegrams and lists

// The header defaults shared by telegrams and lists, at record offsets.
void PutHeaderDefaults(ByteImage& e, std::uint8_t typ, std::uint8_t urs, const std::string& name) {
    e.I32(0x010, 1);   // repeat count
    e.I32(0x014, 2);   // channel 1 send
    e.I32(0x030, 1);   // effective link address
    e.I32(0x038, 1);   // common address
    // Data row: object address 0, value 1, inactive, type, cause, qualifier 0.
    e.U32(0x03C, 0).U32(0x040, 1).U8(0x044, 0).U8(0x045, typ).U8(0x046, urs).U8(0x047, 0);
    e.U8(0x086, 1);    // variable structure qualifier
    e.Short(0x090, name);
}

std::string LongName(int ti) { return "Long name of type " + std::to_string(ti); }

TEST_F(RecordsTest, SendTelegramDefaults) {
    struct Case {
        int k;
        std::uint8_t typ;
        std::uint8_t urs;
    };
    const Case cases[] = {{1, 1, 3},   {2, 2, 3},    {3, 5, 3},    {4, 8, 3},    {5, 11, 3},   {6, 70, 4},
                          {7, 100, 5}, {8, 103, 5},  {9, 104, 6},  {10, 108, 6}, {11, 112, 6}, {12, 116, 6}};
    for (const auto& c : cases) SetText(70 + c.typ, "X_" + std::to_string(c.typ) + "  " + LongName(c.typ));
    // A long name beyond the 79 characters of the name field is cut.
    const std::string longest(100, 'n');
    SetText(70 + 116, "C_RD_TA_2  " + longest);
    SetText(1187, "List ");

    TelListenDefault();
    for (const auto& c : cases) {
        SCOPED_TRACE("telegram " + std::to_string(c.k));
        ByteImage e(656);
        PutHeaderDefaults(e, c.typ, c.urs, c.typ == 116 ? longest.substr(0, 79) : LongName(c.typ));
        EXPECT_EQ(HexDiff(e, ByteImage::Of(SeTeTab.t[c.k - 1])), "");
    }
}

TEST_F(RecordsTest, SendListDefaults) {
    SetText(1187, "List ");
    TelListenDefault();
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE("list " + std::to_string(k));
        ByteImage e(36288);
        e.U32(0x000, 435460);
        PutHeaderDefaults(e, 1, 3, "List " + std::to_string(k));
        e.I32(0x110, 1);  // send index after a reset
        for (int i = 1; i <= 3000; ++i) {
            const std::size_t row = 0x114 + 12 * static_cast<std::size_t>(i);
            e.U32(row + 4, 1).U8(row + 9, 1).U8(row + 10, 3);
        }
        EXPECT_EQ(HexDiff(e, ByteImage::Of(SeLiTab.l[k - 1])), "");
    }
}

}  // namespace
}  // namespace z102::core
