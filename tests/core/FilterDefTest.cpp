// The filter definition: the rows a filter has for the address structures, the flags derived from
// them, the values each row takes, and comparing and clearing filters.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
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
        // Zeroes every byte of f, padding included, so byte images taken from f can be compared
        // against zero-filled expectations.
        std::memset(static_cast<void*>(&f), 0, sizeof f);
    }
    // Tests change ParAlg and AllgVar, so the globals are reset again afterwards; otherwise one
    // test's structure settings would leak into the next.
    void TearDown() override { Z2DatInit(); }

    // Collects the field code of each row in use, rows 0 to anz-1, in row order.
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
    // With lalg 0 the link-address row (code 8) is left out; any other value tried keeps it.
    std::int32_t lalg;
    // Common-address parts give codes from 12 upward: 1 part gives 12, the default 2 give 12 and
    // 13, 5 give 12 to 16.
    std::int32_t caParts;
    // Object-address parts give codes from 17 upward. In the damaged case 99 and -4 yield codes 12
    // to 16 and no object-address row, 12 rows in all.
    std::int32_t oaParts;
    std::vector<int> codes;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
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

// The name generator turns each case's name into the test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Structures, FilterRowsTest,
    ::testing::Values(RowsCase{"defaults", 1, 2, 1, {5, 6, 7, 8, 9, 10, 11, 12, 13, 17}},
                      RowsCase{"noLinkAddress", 0, 2, 1, {5, 6, 7, 9, 10, 11, 12, 13, 17}},
                      RowsCase{"oneCaPart", 2, 1, 1, {5, 6, 7, 8, 9, 10, 11, 12, 17}},
                      RowsCase{"allParts", 1, 5, 5, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
                      // Part counts from a damaged file never give more rows than the record holds.
                      RowsCase{"damagedCounts", 1, 99, -4, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

// FltInit rewrites codes and the count by position, but leaves mode and values where they are. The
// conditions set on row 9 (code 17) stay on row 9 when a third common-address part makes that row
// code 14. The new code-17 row 10 starts unused.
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
    // Expected image of 388 bytes. 0x020 holds the row count, and row i's code sits at 0x010 +
    // 20*i, so row 1 is at 0x024 and row 10 at 0x0D8.
    FltInit(f);
    ByteImage e(388);
    e.U16(0x000, 0);      // restricts nothing
    e.I32(0x008, 15);     // all four channel codes
    e.I32(0x020, 10);
    const int codes[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 17};
    for (int i = 1; i <= 10; ++i) e.I32(0x010 + 20 * static_cast<std::size_t>(i), codes[i - 1]);
    // Neither byte was set before FltInit; both come out as 1.
    e.U8(0x17F, 1).U8(0x180, 1);
    EXPECT_EQ(HexDiff(e, ByteImage::Of(f)), "");
}

// Each case starts from a zeroed filter, changes one switch and reruns FltInit. aktiv is always
// recomputed: a preset aktiv of 1 with nothing narrowing comes back 0.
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
        // Whatever the switches, FltInit never leaves the good and faulty switches both off.
        EXPECT_NE(f.gut | f.fehl, 0) << c.name;
    }
}

// oaRow is the 1-based number of the first used object-address row, or 0 if there is none. ab9
// becomes 1 once any used row is row 5 or later. Both are preset to stale values to show they are
// rewritten.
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
        // usedRows are 1-based, and a nonzero mode marks a row as used.
        for (int row : c.usedRows) f.z[row - 1].mode = 1;
        FltInit(f);
        EXPECT_EQ(f.oaRow, c.oaRow) << c.name;
        EXPECT_EQ(f.ab9, c.ab9) << c.name;
    }
}

// Only the bytes FltInit writes differ from 0xA5. The two bytes at 0x17F and 0x180 stay 0xA5,
// because nonzero switches are kept as they are.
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

// ---------------------------------------------------------------- values of the rows

TEST_F(FilterDefTest, EachRowTakesValuesUpToItsFieldsLargest) {
    // Two-octet link address; common address 3, 5, 8 bits; object address 16, 31, 32 bits.
    ParAlg.lalg = 2;
    AllgVar.globla = 0xFFFF;
    ParAlg.castr = {};
    ParAlg.castr.anz = 3;
    ParAlg.castr.fd[0] = 3;
    ParAlg.castr.fd[1] = 5;
    ParAlg.castr.fd[2] = 8;
    ParAlg.oastr = {};
    ParAlg.oastr.anz = 3;
    ParAlg.oastr.fd[0] = 16;
    ParAlg.oastr.fd[1] = 31;
    ParAlg.oastr.fd[2] = 32;
    struct Case {
        int id;
        std::int32_t max;
    };
    const Case cases[] = {
        {4, 0}, {5, 2147483647}, {6, 261}, {7, 15}, {8, 65535}, {9, 255}, {10, 255}, {11, 255},
        {12, 7}, {13, 31}, {14, 255}, {17, 65535}, {18, 2147483647}, {19, 2147483647}, {22, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FltKindMax(c.id), c.max) << c.id;

    // The link-address limit follows AllgVar.globla, not just lalg.
    AllgVar.globla = 0xFF;
    EXPECT_EQ(FltKindMax(kFltIdLinkAdr), 255);
}

// Accepts decimal, or hex after '$', with a leading space allowed. It refuses a "0x" prefix, inner
// spaces, empty text and anything above the row's limit or below 0.
TEST_F(FilterDefTest, ARowValueIsAWholeNumberWithinTheRowsRange) {
    ParAlg.castr = {};
    ParAlg.castr.anz = 1;
    ParAlg.castr.fd[0] = 3;
    struct Case {
        int id;
        const char* text;
        bool ok;
        std::int32_t v;
    };
    const Case cases[] = {
        {kFltIdLength, "261", true, 261},
        {kFltIdLength, "262", false, 0},
        {kFltIdLength, "0", true, 0},
        {kFltIdLength, "-1", false, 0},
        {kFltIdFunction, "$F", true, 15},
        {kFltIdFunction, "0x10", false, 0},
        {kFltIdType, " 255", true, 255},
        {kFltIdTelNr, "2147483647", true, 2147483647},
        {kFltIdTelNr, "$FFFFFFFF", false, 0},  // the 32-bit pattern of -1
        {kFltIdTelNr, "2147483648", false, 0},
        {kFltIdCaPart1, "7", true, 7},
        {kFltIdCaPart1, "8", false, 0},
        // A field without a row takes 0 and nothing else.
        {kFltIdTelNr - 1, "0", true, 0},
        {kFltIdTelNr - 1, "5", false, 0},
        {kFltIdCause, "", false, 0},
        {kFltIdCause, "x", false, 0},
        {kFltIdCause, "12 3", false, 0},
    };
    for (const Case& c : cases) {
        // The sentinel -77 shows whether a refused value wrote to v.
        std::int32_t v = -77;
        EXPECT_EQ(FltRowValue(c.id, c.text, v), c.ok) << c.id << " \"" << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.v : -77) << c.id << " \"" << c.text << "\": unchanged when refused";
    }
}

// ---------------------------------------------------------------- comparing and clearing

TEST_F(FilterDefTest, SameConditionsComparesWhatTheUserSetAndNothingDerived) {
    // Only what the user set counts, over all rows even past anz. A -0.0 end must differ from 0.0
    // and a NaN must equal itself, so plain == on the doubles would not give these results.
    FltInit(f);
    // Row 1 gets code 6, mode 1, w1 24, art 2 and w2 30 in member order. The cases below change
    // one field at a time.
    f.z[1] = {6, 1, 24, 2, 30};
    f.von = 45000.25;
    struct Case {
        const char* name;
        void (*change)(T_FltDef&);
        bool same;
    };
    const Case cases[] = {
        {"nothing", [](T_FltDef&) {}, true},
        {"channels", [](T_FltDef& x) { x.kanal = 3; }, false},
        {"startSwitch", [](T_FltDef& x) { x.vonEin = 1; }, false},
        {"endSwitch", [](T_FltDef& x) { x.bisEin = 1; }, false},
        {"start", [](T_FltDef& x) { x.von = 45000.5; }, false},
        {"endNegativeZero", [](T_FltDef& x) { x.bis = -0.0; }, false},
        {"goodOnly", [](T_FltDef& x) { x.fehl = 0; }, false},
        {"faultyOnly", [](T_FltDef& x) { x.gut = 0; }, false},
        {"mode", [](T_FltDef& x) { x.z[1].mode = 2; }, false},
        {"value1", [](T_FltDef& x) { x.z[1].w1 = 25; }, false},
        {"kind", [](T_FltDef& x) { x.z[1].art = 0; }, false},
        {"value2", [](T_FltDef& x) { x.z[1].w2 = 31; }, false},
        {"rowPastTheCount", [](T_FltDef& x) { x.z[16].w2 = 1; }, false},
        {"fieldCode", [](T_FltDef& x) { x.z[1].code = 7; }, true},
        {"rowCount", [](T_FltDef& x) { x.anz = 3; }, true},
        {"derivedFlags", [](T_FltDef& x) { x.aktiv = 0; x.oaRow = 4; x.ab9 = 1; }, true},
        {"focusListSizeAndSwitch", [](T_FltDef& x) { x.ilo = 9; x.listPos = 3; x.lg = 388; x.ein = 1; }, true},
    };
    for (const Case& c : cases) {
        T_FltDef other = f;
        c.change(other);
        EXPECT_EQ(FltSameConditions(f, other), c.same) << c.name;
        // Both argument orders are checked, so the comparison must be symmetric.
        EXPECT_EQ(FltSameConditions(other, f), c.same) << c.name;
    }
    // A time-window edge that is not a number still equals itself.
    T_FltDef nan = f;
    nan.bis = std::numeric_limits<double>::quiet_NaN();
    const T_FltDef copy = nan;
    EXPECT_TRUE(FltSameConditions(nan, copy));
}

TEST_F(FilterDefTest, TheClearedFilterRestrictsNothingAndNamesNoSavedFilter) {
    // With lalg 0 the cleared filter has 9 rows and no link-address row.
    ParAlg.lalg = 0;
    const T_FltDef cleared = ClearedFilter();
    ByteImage e(388);
    e.I32(0x008, 15);
    e.I32(0x020, 9);
    const int codes[] = {5, 6, 7, 9, 10, 11, 12, 13, 17};
    for (int i = 1; i <= 9; ++i) e.I32(0x010 + 20 * static_cast<std::size_t>(i), codes[i - 1]);
    // 255 at 0x179 marks that no saved filter is named; aktiv stays 0 and both switches at 0x17F
    // and 0x180 are 1.
    e.U8(0x179, 255);  // no saved filter
    e.U8(0x17F, 1).U8(0x180, 1);
    EXPECT_EQ(HexDiff(e, ByteImage::Of(cleared)), "");
}

}  // namespace
}  // namespace z102::core
