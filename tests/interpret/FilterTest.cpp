// Tests of the display and recording filters on telegram records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>

#include "core/Channel.h"
#include "core/FilterDef.h"
#include "core/Records.h"
#include "interpret/Filter.h"

namespace z102::interpret {
namespace {

using core::AllgVar;
using core::ParAlg;

// Frame positions with the default parameters (1-octet link address, 2-octet common address).
constexpr int kOaI = 12;
// Sequence bit of the structure octet: with it set in `struk`, the "sequenceBitSet" case expects
// object 2's address octet at `kOaI`, the same as object 1's.
constexpr std::uint8_t kSq = 0x80;

// Every test changes global state (`ParAlg`, `Setup`, the first running number), so this fixture
// resets it before and after each test.
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::Z2DatInit();
        core::ComAlleInit();
        // The object-octet cases index `b` through `kOaI`, so they only hold if the default
        // parameters still put the first object address there.
        ASSERT_EQ(AllgVar.OaI, kOaI);
        // Fixed frames are then not hidden by the link-layer option unless a test turns it off.
        core::Setup.showLinkLayer = 1;
        // With a first number of 1, the running number of field code 5 equals `te.nr` itself.
        FltSetFirstNr(1);
    }
    void TearDown() override {
        // Restores the defaults so that changes to `ParAlg.sign`, `fltAnz` or `fltLog` do not leak
        // into the next test.
        FltSetFirstNr(1);
        core::Z2DatInit();
    }

    // Builds a zeroed record of the given kind and status. `lga` is kept nonzero because
    // `EmptyPlaceNeverPasses` shows that `lga` 0 marks an empty place that never passes. `ek` 1
    // selects channel bit 0b0001.
    static T_Telegramm Telegram(std::uint8_t ta, std::uint8_t stat, std::int16_t lg) {
        T_Telegramm te{};
        std::memset(static_cast<void*>(&te), 0, sizeof te);
        te.ta = ta;
        te.stat = stat;
        te.lg = lg;
        te.lga = static_cast<std::uint16_t>(lg + 32);
        te.ek = 1;
        te.nr = 1;
        te.lc = 0x53;
        return te;
    }
    // A filter that is on, with the given conditions placed in the rows of their field codes.
    static T_FltDef Filter(std::initializer_list<T_FltZeile> conditions) {
        T_FltDef f{};
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        // The first `FltInit` lays out the rows, `anz` and each row's `code`, so each condition
        // can be put into the row of its field code.
        core::FltInit(f);
        for (const auto& c : conditions) {
            bool placed = false;
            // No break: every row with that code takes the condition, and a code without a row is
            // reported as a test failure.
            for (int i = 0; i < f.anz; ++i) {
                if (f.z[i].code != c.code) continue;
                f.z[i] = c;
                placed = true;
            }
            EXPECT_TRUE(placed) << "no row of code " << c.code;
        }
        f.ein = 1;
        // Called again after switching the filter on, so that the derived fields (`oaRow` and the
        // flag `ab9`) that other tests read are set from the new rows.
        core::FltInit(f);
        return f;
    }
};

// ---------------------------------------------------------------- one condition

struct CondCase {
    const char* name;
    // `mode` 1 includes and 2 excludes. By the cases, `art` 0 tests `w1` alone, 1 tests `w1` or
    // `w2`, and 2 tests the closed range `w1`..`w2`, wrapping when `w1` > `w2`.
    std::int32_t mode, w1, art, w2;
    std::int32_t v;
    bool match;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const CondCase& c, std::ostream* os) { *os << c.name; }

class FilterConditionTest : public ::testing::TestWithParam<CondCase> {};

TEST_P(FilterConditionTest, KindsAndModes) {
    const auto& c = GetParam();
    // Only the mode, kind and bounds differ between cases. Example: 250..5 wraps, so 251 and 3
    // match but 100 and 6 do not.
    EXPECT_EQ(FltCondMatch(T_FltZeile{9, c.mode, c.w1, c.art, c.w2}, c.v), c.match);
}

// The case name becomes the test name suffix, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Conditions, FilterConditionTest,
    ::testing::Values(CondCase{"wrappingRangeAboveStart", 1, 250, 2, 5, 251, true},
                      CondCase{"wrappingRangeBelowEnd", 1, 250, 2, 5, 3, true},
                      CondCase{"wrappingRangeGap", 1, 250, 2, 5, 100, false},
                      CondCase{"wrappingRangeEnds", 1, 250, 2, 5, 250, true},
                      CondCase{"wrappingRangeJustOut", 1, 250, 2, 5, 6, false},
                      CondCase{"rangeIncludesBothEnds", 1, 10, 7, 20, 20, true},
                      CondCase{"rangeAbove", 1, 10, 2, 20, 21, false},
                      CondCase{"excludeEqualHitsOnlyThatValue", 2, 3, 0, 0, 3, false},
                      CondCase{"excludeEqualOtherValue", 2, 3, 0, 0, 4, true},
                      CondCase{"excludeEqualZero", 2, 3, 0, 0, 0, true},
                      CondCase{"eitherFirst", 1, 7, 1, 9, 7, true},
                      CondCase{"eitherSecond", 1, 7, 1, 9, 9, true},
                      CondCase{"eitherNeither", 1, 7, 1, 9, 8, false},
                      CondCase{"excludeRangeInside", 2, 10, 2, 20, 15, false},
                      CondCase{"excludeRangeOutside", 2, 10, 2, 20, 9, true}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

// ---------------------------------------------------------------- field values

TEST_F(FilterTest, FieldValuesOfOneRecord) {
    T_Telegramm te = Telegram(core::kTaVariable, 50, 17);
    te.nr = 1004;
    te.lc = 0x7B;
    te.la = 300;
    te.typ = 120;
    te.urs = 0xC7;
    te.ca = 0x0102;
    te.b[kOaI - 1] = 77;
    te.b[kOaI] = 0xA5;
    // Running number = 1004 − 1000 + 1 = 5, the first expected value.
    FltSetFirstNr(1000);
    const struct {
        int code;
        std::int32_t value;
    } cases[] = {{5, 5},  {6, 17}, {7, 0x0B}, {8, 300}, {9, 120}, {10, 0x47}, {11, 77},
                 {12, 1}, {13, 2}, {14, 0},   {17, 0xA5}, {4, 0},  {22, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(FltFieldValue(c.code, te), c.value);
    }
    te.lc = 0xE5;   // the single character has no function code
    EXPECT_EQ(FltFieldValue(7, te), 0);
}

// The running number is `nr` − first + 1, computed modulo 2^32 so that a wrapped counter still
// counts forward.
TEST_F(FilterTest, RunningNumberIsRelativeToTheFirstRecordModulo32Bits) {
    T_Telegramm te = Telegram(core::kTaVariable, 50, 17);
    te.nr = 7;
    EXPECT_EQ(FltFirstNr(), 1);
    EXPECT_EQ(FltFieldValue(5, te), 7);   // a new log starts at 1: numbers are their own
    FltSetFirstNr(-16);                   // $FFFFFFF0: the counter wrapped since
    te.nr = 5;
    // 5 − (−16) + 1 = 22.
    EXPECT_EQ(FltFieldValue(5, te), 22);
    FltSetFirstNr(-1);                    // far apart: $7FFFFFFF - $FFFFFFFF + 1 = $80000001
    te.nr = 0x7FFFFFFF;
    // `0x7FFFFFFF` + 1 + 1 exceeds `int32`, so the expected value is built as unsigned and read
    // back as negative.
    EXPECT_EQ(FltFieldValue(5, te), static_cast<std::int32_t>(0x80000001u));
    FltSetFirstNr(101);
    te.nr = 110;
    // The row 10..20 on the running number: `nr` 110 gives 10 (inside), `nr` 100 gives 0
    // (outside).
    const T_FltDef f = Filter({{5, 1, 10, 2, 20}});
    EXPECT_TRUE(FltMatch(f, te));
    te.nr = 100;
    EXPECT_FALSE(FltMatch(f, te));
}

// ---------------------------------------------------------------- object address octets

struct ObjCase {
    const char* name;
    std::uint8_t typ;
    // The structure octet: bit 7 is the sequence bit, and the low bits count the objects.
    std::uint8_t vsq;
    std::int16_t lg;
    // Signature switch of the parameters. For type 2 it adds one octet to each element, for type 8
    // it adds none.
    std::int32_t sign;
    int n;
    int index;   // index of the octet expected, -1: none (0)
};

void PrintTo(const ObjCase& c, std::ostream* os) { *os << c.name; }

class FilterObjectOctetTest : public FilterTest, public ::testing::WithParamInterface<ObjCase> {};

TEST_P(FilterObjectOctetTest, AddressOctetOfObjectN) {
    const auto& c = GetParam();
    ParAlg.sign = c.sign;
    T_Telegramm te = Telegram(core::kTaVariable, 50, c.lg);
    te.typ = c.typ;
    te.struk = c.vsq;
    // The octet value `index` + 100 identifies where `TelObjByte` read from. The values wrap past
    // 255, but the indices the cases expect are all small.
    for (int i = 0; i < 270; ++i) te.b[i] = static_cast<std::uint8_t>(i + 100);   // each octet tells its index
    // An index of −1 expects 0, the value returned when no object octet is in the frame.
    EXPECT_EQ(TelObjByte(c.n, te), c.index < 0 ? 0 : static_cast<std::uint8_t>(c.index + 100));
}

// Strides traced from the cases: type 2 is 7 octets with a signature and 6 without, type 4 is 5,
// type 8 is 6. Object 3 at `kOaI` + 14 needs `lg` ≥ `kOaI` + 15, otherwise `kOaI` is returned, as
// for object 40 at 12 + 39·7 = 285 > 270.
INSTANTIATE_TEST_SUITE_P(
    Objects, FilterObjectOctetTest,
    ::testing::Values(ObjCase{"firstObject", 2, 3, 40, 1, 1, kOaI},
                      ObjCase{"totalsWithSignature", 2, 3, 40, 1, 2, kOaI + 7},
                      ObjCase{"thirdTotal", 2, 3, 40, 1, 3, kOaI + 14},
                      ObjCase{"totalsWithoutSignature", 2, 3, 40, 0, 2, kOaI + 6},
                      ObjCase{"shortTotalWithSignature", 4, 3, 40, 1, 2, kOaI + 5},
                      ObjCase{"typeWithoutSignature", 8, 3, 40, 1, 2, kOaI + 6},
                      ObjCase{"sequenceBitSet", 2, kSq | 3, 40, 1, 2, kOaI},
                      ObjCase{"typeAbove127", 128, 3, 40, 1, 2, kOaI},
                      ObjCase{"objectJustInsideFrame", 2, 3, kOaI + 15, 1, 3, kOaI + 14},
                      ObjCase{"objectAtFrameLength", 2, 3, kOaI + 14, 1, 3, kOaI},
                      ObjCase{"objectBeyondTheByteArray", 2, 127, 270, 1, 40, kOaI},
                      ObjCase{"frameEndsBeforeFirstObject", 2, 3, kOaI, 1, 1, -1},
                      ObjCase{"frameEndsBeforeFirstObjectN2", 2, 3, kOaI, 1, 2, -1},
                      ObjCase{"negativeLength", 2, 3, -5, 1, 2, -1}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

// ---------------------------------------------------------------- the pass test of the views

struct PassCase {
    const char* name;
    bool filterOn;
    bool linkLayer;
    std::uint8_t ta;
    std::uint8_t stat;
    std::uint8_t lc;
    bool pass;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class FilterPassTest : public FilterTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(FilterPassTest, FixedFramesAndTheLinkLayerOption) {
    const auto& c = GetParam();
    // Set per case because the display filter hides good fixed frames only while the option is
    // off.
    core::Setup.showLinkLayer = c.linkLayer ? 1 : 0;
    ParAlg.fltAnz = Filter({});
    ParAlg.fltAnz.ein = c.filterOn ? 1 : 0;
    // A single character ($E5) gets length 1, other frames length 5.
    T_Telegramm te = Telegram(c.ta, c.stat, c.lc == 0xE5 ? 1 : 5);
    te.lc = c.lc;
    EXPECT_EQ(FltPass(ParAlg.fltAnz, te), c.pass);
}

// Status 40 is a good frame. With the filter off, only good fixed frames and characters are
// hidden. With it on, fixed frames of status 13 and above are hidden too, while status 12 passes.
INSTANTIATE_TEST_SUITE_P(
    Display, FilterPassTest,
    ::testing::Values(PassCase{"offHidesGoodFixedFrame", false, false, core::kTaFixed, 40, 0x0B, false},
                      PassCase{"offHidesGoodSingleCharacter", false, false, core::kTaFixed, 40, 0xE5, false},
                      PassCase{"offShowsBadFixedFrame", false, false, core::kTaFixed, 39, 0x0B, true},
                      PassCase{"offShowsBadSingleCharacter", false, false, core::kTaFixed, 20, 0xE5, true},
                      PassCase{"offShowsGoodVariableFrame", false, false, core::kTaVariable, 40, 0x08, true},
                      PassCase{"offWithLinkLayerShowsFixedFrame", false, true, core::kTaFixed, 40, 0x0B, true},
                      PassCase{"onHidesFaultyFixedFrameToo", true, false, core::kTaFixed, 20, 0x0B, false},
                      PassCase{"onHidesFixedFrameFromStat13", true, false, core::kTaFixed, 13, 0x0B, false},
                      PassCase{"onKeepsUndecodedFixedFrame", true, false, core::kTaFixed, 12, 0x0B, true},
                      PassCase{"onWithLinkLayerShowsFixedFrame", true, true, core::kTaFixed, 40, 0x0B, true},
                      PassCase{"onShowsVariableFrame", true, false, core::kTaVariable, 40, 0x08, true}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

TEST_F(FilterTest, EmptyPlaceNeverPasses) {
    T_Telegramm te = Telegram(core::kTaVariable, 50, 20);
    // Marks the record as an empty place, which fails whether the filter is on or off.
    te.lga = 0;
    ParAlg.fltAnz = Filter({});
    EXPECT_FALSE(FltPass(ParAlg.fltAnz, te));
    ParAlg.fltAnz.ein = 0;
    EXPECT_FALSE(FltPass(ParAlg.fltAnz, te));
}

TEST_F(FilterTest, LinkLayerOptionHidesFixedFramesOnlyForTheDisplayFilter) {
    core::Setup.showLinkLayer = 0;
    const T_Telegramm te = Telegram(core::kTaFixed, 40, 5);
    ParAlg.fltLog = Filter({});
    ParAlg.fltAnz = ParAlg.fltLog;
    // The fixed-frame rule applies only to the object `ParAlg.fltAnz` itself, chosen by identity:
    // a filter with the same contents elsewhere lets the frame through.
    const T_FltDef copy = ParAlg.fltLog;   // the same contents elsewhere are not the display filter
    EXPECT_TRUE(FltMatch(ParAlg.fltLog, te));
    EXPECT_TRUE(FltMatch(copy, te));
    EXPECT_FALSE(FltMatch(ParAlg.fltAnz, te));
}

// ---------------------------------------------------------------- the full match

TEST_F(FilterTest, TextRecordPassesWhateverChannelKindAndRowsSay) {
    // Each switch below would reject a frame: channel bit 0b0010 where `ek` 3 needs 0b0100,
    // faulty-only while status 52 is not 40, and rows on type and length. A text record ignores
    // them all.
    T_FltDef f = Filter({{9, 1, 99, 0, 0}, {6, 1, 1000, 0, 0}});
    f.kanal = 0b0010;
    f.gut = 0;
    f.fehl = 1;   // faulty records only
    T_Telegramm te = Telegram(core::kTaText, 52, 20);
    te.ek = 3;
    te.dt = 46000.5;
    EXPECT_TRUE(FltMatch(f, te));
    // Its number and the time window still apply.
    f.vonEin = 1;
    f.von = 46001.0;
    EXPECT_FALSE(FltMatch(f, te));
    f.vonEin = 0;
    f.bisEin = 1;
    // The end of the time window is inclusive: `dt` equal to `bis` passes, while 46000.4 rejects.
    f.bis = 46000.5;
    EXPECT_TRUE(FltMatch(f, te));
    f.bis = 46000.4;
    EXPECT_FALSE(FltMatch(f, te));
    f.bisEin = 0;
    // The running number here is 1, so this exclusion rejects it.
    f.z[0] = T_FltZeile{5, 2, 1, 0, 0};   // every number but 1
    EXPECT_FALSE(FltMatch(f, te));
}

TEST_F(FilterTest, ChannelBitsAndKindSwitches) {
    T_FltDef f = Filter({});
    T_Telegramm te = Telegram(core::kTaVariable, 40, 20);
    te.ek = 3;
    // `ek` 3 needs bit 0b0100; bits 0b0011 miss it.
    f.kanal = 0b0011;
    EXPECT_FALSE(FltMatch(f, te));
    f.kanal = 0b0100;
    EXPECT_TRUE(FltMatch(f, te));
    f.kanal = 15;
    const struct {
        std::uint8_t gut, fehl, stat;
        bool pass;
    } cases[] = {{1, 0, 40, true}, {1, 0, 39, false}, {0, 1, 39, true}, {0, 1, 40, false},
                 {1, 1, 39, true}, {1, 1, 40, true},  {0, 0, 39, true}, {0, 0, 40, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.gut} << int{c.fehl} << " stat " << int{c.stat});
        f.gut = c.gut;
        f.fehl = c.fehl;
        te.stat = c.stat;
        EXPECT_EQ(FltMatch(f, te), c.pass);
    }
}

TEST_F(FilterTest, RowsOfFunctionAndLinkAddressAreIgnoredForARecordOfLengthZero) {
    for (int code : {7, 8}) {
        SCOPED_TRACE(code);
        const T_FltDef f = Filter({{code, 1, 3, 0, 0}});
        T_Telegramm te = Telegram(core::kTaVariable, 50, 0);
        // Function code 4 and link address 9 both differ from 3, so the row rejects once `lg` is
        // 6. At `lg` 0 the row is skipped.
        te.lc = 0x44;
        te.la = 9;
        EXPECT_TRUE(FltMatch(f, te));
        te.lg = 6;
        EXPECT_FALSE(FltMatch(f, te));
    }
}

TEST_F(FilterTest, FixedFrameMeetingARowOfTypeOrLaterEndsTheTest) {
    const T_Telegramm te = Telegram(core::kTaFixed, 40, 5);
    // A fixed frame has no type or object octets, so a row of code 9 or later fails it, while a
    // length row still compares `lg` 5.
    EXPECT_FALSE(FltMatch(Filter({{9, 1, 100, 0, 0}}), te));
    EXPECT_FALSE(FltMatch(Filter({{17, 1, 100, 0, 0}}), te));
    EXPECT_TRUE(FltMatch(Filter({{6, 1, 5, 0, 0}}), te));
    EXPECT_FALSE(FltMatch(Filter({{6, 1, 6, 0, 0}}), te));
    // Without the derived flag the row lets the frame through.
    T_FltDef f = Filter({{9, 1, 100, 0, 0}});
    // With `ab9` cleared, the type row no longer stops the fixed frame.
    f.ab9 = 0;
    EXPECT_TRUE(FltMatch(f, te));
}

TEST_F(FilterTest, ObjectRowsPassATelegramWhenAnyObjectMatches) {
    ParAlg.sign = 1;
    T_Telegramm te = Telegram(core::kTaVariable, 50, 60);
    te.typ = 2;
    te.struk = 3;
    // Stride 7 (type 2 with a signature) puts addresses 5, 6, 7 in objects 1 to 3.
    for (int n = 0; n < 3; ++n) te.b[kOaI + 7 * n] = static_cast<std::uint8_t>(5 + n);   // addresses 5, 6, 7
    const T_FltDef only3rd = Filter({{17, 1, 7, 0, 0}});
    // The `FltObjMatch` calls below rely on the object row being marked in `oaRow`.
    ASSERT_EQ(only3rd.oaRow, 10);
    EXPECT_FALSE(FltObjMatch(only3rd, te, 1));
    EXPECT_FALSE(FltObjMatch(only3rd, te, 2));
    EXPECT_TRUE(FltObjMatch(only3rd, te, 3));
    EXPECT_TRUE(FltMatch(only3rd, te));
    EXPECT_FALSE(FltMatch(Filter({{17, 1, 9, 0, 0}}), te));
    // Excluding the wrapping-free range 5..6 leaves object 3 (address 7), so the telegram passes.
    EXPECT_TRUE(FltMatch(Filter({{17, 2, 5, 2, 6}}), te));   // all but 5..6: object 3
    // The other rows must hold first.
    EXPECT_FALSE(FltMatch(Filter({{9, 1, 3, 0, 0}, {17, 1, 7, 0, 0}}), te));
    EXPECT_TRUE(FltMatch(Filter({{9, 1, 2, 0, 0}, {17, 1, 7, 0, 0}}), te));
    // A telegram without objects passes.
    te.struk = 0;
    EXPECT_TRUE(FltMatch(only3rd, te));
}

TEST_F(FilterTest, DamagedRowCountsNeverReachPastTheRows) {
    T_FltDef f = Filter({{17, 1, 7, 0, 0}});
    T_Telegramm te = Telegram(core::kTaVariable, 50, 60);
    te.typ = 2;
    te.struk = 1;
    te.b[kOaI] = 7;
    // Counts out of range, too large or negative, are bounded to the real rows, so the object row
    // with address 7 still decides.
    f.anz = 1000;
    EXPECT_TRUE(FltMatch(f, te));
    f.anz = -3;
    f.oaRow = 200;
    EXPECT_TRUE(FltObjMatch(f, te, 1));
    EXPECT_TRUE(FltMatch(f, te));
}

}  // namespace
}  // namespace z102::interpret
