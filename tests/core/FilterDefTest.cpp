#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/FilterDef.h"
#include "core/Records.h"
#include "tests/core/RecordImage.h"

namespace z102::core {
namespace {

using testing::ByteImage;
using testing::HexDiff;

class FilterDefTest : public ::testing::Test {
protected:
    void SetUp() override {
        Z2DatInit();
        std::memset(static_cast<void*>(&f), 0, sizeof f);
    }
    void TearDown() override { Z2DatInit(); }

    std::vector<int> Codes() const {
        std::vector<int> v;
        for (int i = 0; i < f.anz; ++i) v.push_back(f.z[i].code);
        return v;
    }

    T_FltDef f{};
};

// ---------------------------------------------------------------- rows for the address structures

struct RowsCase {
    const char* name;
    std::int32_t lalg;
    std::int32_t caParts;
    std::int32_t oaParts;
    std::vector<int> codes;
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class FilterRowsTest : public FilterDefTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(FilterRowsTest, OneRowPerFieldOfTheCurrentStructures) {
    const auto& c = GetParam();
    ParAlg.lalg = c.lalg;
    ParAlg.castr.anz = c.caParts;
    ParAlg.oastr.anz = c.oaParts;
    FltInit(f);
    EXPECT_EQ(f.anz, static_cast<std::int32_t>(c.codes.size()));
    EXPECT_EQ(Codes(), c.codes);
}

INSTANTIATE_TEST_SUITE_P(
    Structures, FilterRowsTest,
    ::testing::Values(RowsCase{"defaults", 1, 2, 1, {5, 6, 7, 8, 9, 10, 11, 12, 13, 17}},
                      RowsCase{"noLinkAddress", 0, 2, 1, {5, 6, 7, 9, 10, 11, 12, 13, 17}},
                      RowsCase{"oneCaPart", 2, 1, 1, {5, 6, 7, 8, 9, 10, 11, 12, 17}},
                      RowsCase{"allParts", 1, 5, 5, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
                      // Part counts from a damaged file never give more rows than the record holds.
                      RowsCase{"damagedCounts", 1, 99, -4, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

TEST_F(FilterDefTest, ConditionsStayInTheirRowsWhenTheStructureChanges) {
    FltInit(f);
    ASSERT_EQ(f.z[9].code, 17);
    f.z[9].mode = 1;
    f.z[9].w1 = 42;
    f.z[9].art = 2;
    f.z[9].w2 = 50;
    ParAlg.castr.anz = 3;
    FltInit(f);
    EXPECT_EQ(f.anz, 11);
    EXPECT_EQ(f.z[9].code, 14);
    EXPECT_EQ(f.z[9].mode, 1);
    EXPECT_EQ(f.z[9].w1, 42);
    EXPECT_EQ(f.z[9].art, 2);
    EXPECT_EQ(f.z[9].w2, 50);
    EXPECT_EQ(f.z[10].code, 17);
    EXPECT_EQ(f.z[10].mode, 0);
}

// ---------------------------------------------------------------- summary flags

TEST_F(FilterDefTest, AnEmptyFilterPassesEverything) {
    FltInit(f);
    ByteImage e(388);
    e.U16(0x000, 0);      // restricts nothing
    e.I32(0x008, 15);     // all four channel codes
    e.I32(0x020, 10);
    const int codes[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 17};
    for (int i = 1; i <= 10; ++i) e.I32(0x010 + 20 * static_cast<std::size_t>(i), codes[i - 1]);
    e.U8(0x17F, 1).U8(0x180, 1);
    EXPECT_EQ(HexDiff(e, ByteImage::Of(f)), "");
}

TEST_F(FilterDefTest, RestrictsWhenAnySwitchNarrowsTheRecords) {
    struct Case {
        const char* name;
        void (*set)(T_FltDef&);
        std::uint16_t aktiv;
    };
    const Case cases[] = {
        {"goodOnly", [](T_FltDef& x) { x.gut = 1; }, 1},
        {"faultyOnly", [](T_FltDef& x) { x.fehl = 1; }, 1},
        {"both", [](T_FltDef& x) { x.gut = 1; x.fehl = 1; }, 0},
        {"start", [](T_FltDef& x) { x.vonEin = 1; }, 1},
        {"end", [](T_FltDef& x) { x.bisEin = 1; }, 1},
        {"someChannels", [](T_FltDef& x) { x.kanal = 5; }, 1},
        {"allChannels", [](T_FltDef& x) { x.kanal = 15; }, 0},
        {"usedRow", [](T_FltDef& x) { x.z[2].mode = 2; }, 1},
        // A mode left in a row past the rows in use restricts nothing.
        {"rowPastTheCount", [](T_FltDef& x) { x.z[11].mode = 1; }, 0},
        {"staleFlag", [](T_FltDef& x) { x.aktiv = 1; }, 0},
    };
    for (const auto& c : cases) {
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        c.set(f);
        FltInit(f);
        EXPECT_EQ(f.aktiv, c.aktiv) << c.name;
        EXPECT_NE(f.gut | f.fehl, 0) << c.name;
    }
}

TEST_F(FilterDefTest, ObjectAddressRowAndTypeFlag) {
    // Codes 5..16 in rows 1..12, object-address parts 17..19 in rows 13..15.
    ParAlg.castr.anz = 5;
    ParAlg.oastr.anz = 3;
    struct Case {
        const char* name;
        std::vector<int> usedRows;
        std::uint8_t oaRow;
        std::uint8_t ab9;
    };
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"belowType", {1, 4}, 0, 0},
        {"type", {5}, 0, 1},
        {"caPart", {9}, 0, 1},
        {"objectAddress", {13}, 13, 1},
        {"firstObjectAddressRowWins", {13, 14, 15}, 13, 1},
    };
    for (const auto& c : cases) {
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        f.oaRow = 7;
        f.ab9 = 1;
        for (int row : c.usedRows) f.z[row - 1].mode = 1;
        FltInit(f);
        EXPECT_EQ(f.oaRow, c.oaRow) << c.name;
        EXPECT_EQ(f.ab9, c.ab9) << c.name;
    }
}

TEST_F(FilterDefTest, ChangesOnlyTheDerivedFields) {
    // Every byte set; the call may write only row codes, the row count and the derived flags.
    ByteImage pattern(388, 0xA5);
    pattern.CopyTo(f);
    FltInit(f);
    ByteImage e(388, 0xA5);
    e.U16(0x000, 1);   // time window used
    e.I32(0x020, 10);
    const int codes[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 17};
    for (int i = 1; i <= 10; ++i) e.I32(0x010 + 20 * static_cast<std::size_t>(i), codes[i - 1]);
    e.U8(0x178, 10);   // row 10 (code 17) is the first used object-address row
    e.U8(0x181, 1);
    EXPECT_EQ(HexDiff(e, ByteImage::Of(f)), "");
}

}  // namespace
}  // namespace z102::core
