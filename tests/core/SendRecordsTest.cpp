// Tests of send records: frame lines, frame files and the defaults of telegrams and lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/SendRecords.h"
#include "core/Records.h"
#include "tests/core/RecordImage.h"

namespace z102::core {
namespace {

namespace fs = std::filesystem;
using testing::ByteImage;
using testing::Hex;
using testing::HexDiff;

// Grows the text list to n + 1 entries only when it is too short, so on the 1300-entry list from
// SetUp, n = 1187 writes in place and earlier entries are kept.
void SetText(int n, std::string s) {
    auto& list = AllgVar.TxtList;
    if (list.size() <= static_cast<std::size_t>(n)) list.resize(static_cast<std::size_t>(n) + 1);
    list[static_cast<std::size_t>(n)] = std::move(s);
}

// Appends the separator after every copy, e.g. Repeat("1", 3) gives "1;1;1;". The trailing
// separator is accepted, as the trailingSeparator case shows.
std::string Repeat(const std::string& field, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += field + ";";
    return s;
}

// Z2DatInit runs both before and after each test, so every test starts from fresh globals and
// leaves none of its changes to the next test.
class SendRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Z2DatInit();
        // Sizing the list to 1300 first means the two SetText calls below never resize it.
        AllgVar.TxtList.assign(1300, std::string{});
        SetText(1187, "List ");
        SetText(1172, ";");
        // tz is the field separator that FrameLineOctets splits on; cases that need another one
        // set it themselves.
        AllgVar.tz = U';';
    }
    void TearDown() override { Z2DatInit(); }
};

// ---------------------------------------------------------------- frame-file lines

struct LineCase {
    // Used both as the printed parameter and as the generated test name, so it must be unique and
    // a valid identifier.
    const char* name;
    char32_t tz;
    std::string line;
    // Expected octets as space-separated hex pairs, in the format Hex produces; an empty string
    // means no octets.
    std::string octets;
};

// Lets gtest print only the case name in failure output instead of the raw struct bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class FrameLineTest : public SendRecordsTest, public ::testing::WithParamInterface<LineCase> {};

// Each number becomes one to three octets, low octet first. For example 258 = 0x0102 gives "02
// 01", and 70000 = 0x011170 gives "70 11 01". A bad field ends the line but keeps the octets
// already made, while a bad first field yields none.
TEST_P(FrameLineTest, NumbersBecomeOctetsLowFirst) {
    const auto& c = GetParam();
    AllgVar.tz = c.tz;
    EXPECT_EQ(Hex(FrameLineOctets(c.line)), c.octets);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FrameLineTest,
    ::testing::Values(
        LineCase{"twoOctetNumber", U';', "104;1;5;258", "68 01 05 02 01"},
        LineCase{"trailingSeparator", U';', "104;1;5;258;", "68 01 05 02 01"},
        LineCase{"threeOctetNumber", U';', "70000", "70 11 01"},
        LineCase{"thirdOctetEvenWhenSecondIsZero", U';', "65536", "00 00 01"},
        LineCase{"largest", U';', "$FFFFFF;0x10", "FF FF FF 10"},
        LineCase{"leadingBlanks", U';', " 5; 6", "05 06"},
        LineCase{"invalidThirdFieldKeepsTheFirstTwo", U';', "1;2;x;4", "01 02"},
        LineCase{"emptyFieldEndsTheLine", U';', "1;;2", "01"},
        LineCase{"invalidFirstField", U';', "x;1;2", ""},
        LineCase{"tooLarge", U';', "16777216;1", ""},
        LineCase{"negative", U';', "-1;1", ""},
        LineCase{"emptyLine", U';', "", ""},
        LineCase{"otherSeparator", U'|', "1|2|3", "01 02 03"},
        LineCase{"semicolonIsNoSeparatorThen", U'|', "1;2", ""}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

// 300 one-octet numbers are cut to 250. $030201 gives octets 01 02 03. The 83rd number fills
// indexes 246..248 (01 at 246, 03 at 248), and index 249 holds only the low octet 01 of the 84th.
TEST_F(SendRecordsTest, FrameLineStopsAt250Octets) {
    EXPECT_EQ(FrameLineOctets(Repeat("1", 300)).size(), 250U);
    // 83 three-octet numbers give 249 octets; of the 84th only its low octet still fits.
    const auto v = FrameLineOctets(Repeat("$030201", 84));
    ASSERT_EQ(v.size(), 250U);
    EXPECT_EQ(v[246], 0x01);
    EXPECT_EQ(v[248], 0x03);
    EXPECT_EQ(v[249], 0x01);
}

// ---------------------------------------------------------------- frame file of a telegram

class FrameFileTest : public SendRecordsTest {
protected:
    // mkdtemp replaces the XXXXXX with a unique new folder. DataDir gets a trailing slash so file
    // names join directly onto it. Type 133 and nonzero anzahl, ca, zeilen and zeilenliste let
    // each test see which fields a load overwrites.
    void SetUp() override {
        SendRecordsTest::SetUp();
        std::string tmpl = (fs::temp_directory_path() / "z102-frames-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        AllgVar.DataDir = dir_.string() + "/";
        TelListenDefault();
        tel().el.typ = 133;
        tel().anzahl = 9;
        tel().ca = 77;
        tel().zeilen = 5;
        tel().zeilenliste = 0xDEADBEEF;
        // Sets the common address to two octets, which the ca checks below rely on.
        ParAlg.calg = 2;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during teardown.
        fs::remove_all(dir_, ec);
        SendRecordsTest::TearDown();
    }

    void Write(const std::string& name, const std::string& bytes) {
        // Creates parent folders for names such as "sub/...". Binary mode keeps "\r\n" exactly as
        // written.
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // TelDateiLaden takes a 1-based telegram number, so the name is stored in record kK - 1 before
    // loading.
    void Load(const std::string& name) {
        SeTeTab.t[kK - 1].datei.set(name);
        TelDateiLaden(kK);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> v;
        for (const auto& l : SeTeFrameLines[kK - 1]) v.push_back(Hex(l));
        return v;
    }
    static T_SeTeKopf& tel() { return SeTeTab.t[kK - 1].k; }

    // Telegram number 4, i.e. table record 3.
    static constexpr int kK = 4;
    fs::path dir_;
};

// "x;1" is dropped whole, "1;2;x" keeps "01 02", and blank lines are skipped. anzahl becomes the
// line count 2. ca is built low-first from the fourth and fifth octets, 02 and 01, giving 0x0102.
TEST_F(FrameFileTest, LoadsTheValidLinesInOrder) {
    Write("frames.txt", "104;1;5;258;7\r\nx;1\r\n1;2;x\r\n\r\n");
    Load("frames.txt");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"68 01 05 02 01 07", "01 02"}));
    EXPECT_EQ(tel().anzahl, 2);
    EXPECT_EQ(tel().ca, 0x0102);          // fourth and fifth octet with a 2-octet common address
    EXPECT_EQ(tel().zeilen, 0);
    EXPECT_EQ(tel().zeilenliste, 0U);     // the list lives beside the record, never in it
    EXPECT_EQ(SeTeTab.t[kK - 1].datei.str(), "frames.txt");
}

// With calg 2, "1;2;3;4;5" gives 0x0504; with calg 1 only the fourth octet, 4. Only the first line
// counts: a short first line gives 0 even when a later line is long enough.
TEST_F(FrameFileTest, CommonAddressFromTheFirstLine) {
    struct {
        const char* file;
        std::int32_t calg;
        std::int32_t ca;
    } const cases[] = {
        {"1;2;3;4;5\n", 2, 0x0504},
        {"1;2;3;4;5\n", 1, 4},
        {"1;2;3;4\n", 1, 4},
        // A first line too short for the common address gives 0.
        {"1;2;3;4\n9;9;9;9;9\n", 2, 0},
        {"100;1;6\n", 1, 0},
    };
    for (const auto& c : cases) {
        Write("ca.txt", c.file);
        ParAlg.calg = c.calg;
        // Resetting ca to 77 on each pass proves that a 0 result was written by the load.
        tel().ca = 77;
        Load("ca.txt");
        EXPECT_EQ(tel().ca, c.ca) << c.file << " calg " << c.calg;
    }
}

// 400 values of 255 still give one line, cut to 250 octets.
TEST_F(FrameFileTest, LongLinesAreCutAt250Octets) {
    Write("long.txt", Repeat("255", 400) + "\n");
    Load("long.txt");
    ASSERT_EQ(SeTeFrameLines[kK - 1].size(), 1U);
    EXPECT_EQ(SeTeFrameLines[kK - 1][0].size(), 250U);
}

// The name contains shell-like text and a subfolder. It is opened as a path under DataDir, the
// line is read, and no "pwned" file appears in the folder or the working directory.
TEST_F(FrameFileTest, NameIsAPlainFileNameInsideTheDataFolder) {
    Write("sub/frames $(touch pwned).txt", "1;2\n");
    Load("sub/frames $(touch pwned).txt");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"01 02"}));
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

// Each case prefills lines, anzahl and ca. The missing case writes no file at all. After the load,
// the lines and the name are empty, anzahl is 1, and ca keeps 77.
TEST_F(FrameFileTest, NoUsableLineClearsTheNameAndSendsOnce) {
    struct {
        const char* name;
        const char* file;  // nullptr: no such file
    } const cases[] = {{"missing", nullptr}, {"onlyInvalidLines", "x;1\n;;\n\n"}, {"empty", ""}};
    for (const auto& c : cases) {
        const std::string name = std::string(c.name) + ".txt";
        if (c.file != nullptr) Write(name, c.file);
        SeTeFrameLines[kK - 1] = {{1, 2, 3}};
        tel().anzahl = 9;
        tel().ca = 77;
        Load(name);
        EXPECT_TRUE(SeTeFrameLines[kK - 1].empty()) << c.name;
        EXPECT_EQ(SeTeTab.t[kK - 1].datei.size(), 0U) << c.name;
        EXPECT_EQ(tel().anzahl, 1) << c.name;
        EXPECT_EQ(tel().ca, 77) << c.name;
    }
}

// A type other than 133 reads no file. Its lines are still cleared and zeilen zeroed, but the
// name, anzahl and ca stay.
TEST_F(FrameFileTest, OtherTypesKeepTheirNameAndCount) {
    Write("frames.txt", "1;2;3;4;5\n");
    tel().el.typ = 100;
    SeTeFrameLines[kK - 1] = {{1, 2, 3}};
    Load("frames.txt");
    EXPECT_TRUE(SeTeFrameLines[kK - 1].empty());
    EXPECT_EQ(SeTeTab.t[kK - 1].datei.str(), "frames.txt");
    EXPECT_EQ(tel().anzahl, 9);
    EXPECT_EQ(tel().ca, 77);
    EXPECT_EQ(tel().zeilen, 0);
}

TEST_F(FrameFileTest, EmptyNameSendsOnce) {
    Load("");
    EXPECT_TRUE(SeTeFrameLines[kK - 1].empty());
    EXPECT_EQ(tel().anzahl, 1);
}

// Numbers 0 and 13 lie outside 1..12. The byte image of the whole table must be unchanged.
TEST_F(FrameFileTest, TelegramNumberOutsideTheTableIsIgnored) {
    const ByteImage before = ByteImage::Of(SeTeTab);
    TelDateiLaden(0);
    TelDateiLaden(13);
    EXPECT_EQ(HexDiff(before, ByteImage::Of(SeTeTab)), "");
}

// Record 0 gets its own line and a nonzero zeilenliste, so the check covers lists that this test
// did not load.
TEST_F(FrameFileTest, TelListenFreiDropsAllFrameLists) {
    Write("frames.txt", "1;2\n");
    Load("frames.txt");
    SeTeFrameLines[0] = {{9}};
    SeTeTab.t[0].k.zeilenliste = 5;
    TelListenFrei();
    for (int k = 0; k < 12; ++k) {
        EXPECT_TRUE(SeTeFrameLines[k].empty());
        EXPECT_EQ(SeTeTab.t[k].k.zeilenliste, 0U);
    }
}

// ---------------------------------------------------------------- link address choice

class LinkAddressTest : public SendRecordsTest {
protected:
    // The first channel has three link addresses 5, 6 and 7, with the unused slots at 0xFFFF. The
    // second channel is a copy holding the single address 2.
    void SetUp() override {
        SendRecordsTest::SetUp();
        ComVar1.bp.baud = 9600;
        ComVar1.bp.la = {{5, 6, 7, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                          0xFFFF, 0xFFFF, 0xFFFF},
                         3};
        ComVar2 = ComVar1;
        ComVar2.bp.la.a[0] = 2;
        ComVar2.bp.la.anz = 1;
    }
};

// kanal 1 and 2 both pick the first channel and kanal 4 the second. An index equal to the count
// gives broadcast, 255 for lalg 1 or 65535 for lalg 2. A negative index, or one past the count,
// resets to 0 and the first address. With lalg 0 the count is one, so index 1 still yields 5.
TEST_F(LinkAddressTest, IndexSelectsAnAddressOfTheSendChannel) {
    struct {
        const char* name;
        std::int32_t lalg;
        std::int32_t kanal;
        std::int32_t laidx;
        std::int32_t la;
        std::int32_t laidxAfter;
    } const cases[] = {
        {"first", 1, 2, 0, 5, 0},
        {"last", 1, 2, 2, 7, 2},
        {"receiveCodeNamesTheSameChannel", 1, 1, 1, 6, 1},
        // The index equal to the count is the broadcast address of the link address length.
        {"broadcast", 1, 2, 3, 255, 3},
        {"broadcastTwoOctets", 2, 2, 3, 65535, 3},
        {"pastTheCount", 1, 2, 5, 5, 0},
        {"negative", 1, 2, -1, 5, 0},
        {"channelTwo", 1, 4, 0, 2, 0},
        {"channelTwoBroadcast", 1, 4, 1, 255, 1},
        // Without link addresses the channel has one station and its address goes.
        {"noLinkAddress", 0, 2, 1, 5, 1},
        {"noLinkAddressIndexPastOne", 0, 2, 2, 5, 0},
    };
    for (const auto& c : cases) {
        ParAlg.lalg = c.lalg;
        // Restored on each pass, and ComInit runs after lalg is set for the case.
        ComVar1.bp.la.anz = 3;
        ComInit(ComVar1);
        ComInit(ComVar2);
        // Works on a copy so the table stays as it was. la = -99 shows that the choice was
        // written.
        T_SeTeKopf k = SeTeTab.t[0].k;
        k.kanal = c.kanal;
        k.laidx = c.laidx;
        k.la = -99;
        TelLaWahl(k);
        EXPECT_EQ(k.la, c.la) << c.name;
        EXPECT_EQ(k.laidx, c.laidxAfter) << c.name;
    }
}

// For each of these codes neither the choice nor the reset changes la.
TEST_F(LinkAddressTest, UnsendableChannelCodeLeavesTheAddress) {
    for (std::int32_t kanal : {0, 5, -1, 1000}) {
        T_SeTeKopf k = SeTeTab.t[0].k;
        k.kanal = kanal;
        k.laidx = 1;
        k.la = 42;
        TelLaWahl(k);
        EXPECT_EQ(k.la, 42) << "kanal " << kanal;
        TelStart(k);
        EXPECT_EQ(k.la, 42) << "kanal " << kanal;
    }
}

// anz 40 exceeds the 16 address slots. Index 20 resets to 0 and address 5. Index 15 gives 255, the
// globla value, not the 0xFFFF stored in slot 15.
TEST_F(LinkAddressTest, CountFromAFileNotYetCheckedStaysInsideTheArray) {
    // A parameter file counts its lists before the channels are initialised again.
    ParAlg.lalg = 1;
    AllgVar.globla = 255;
    ComVar1.bp.la.anz = 40;
    T_SeTeKopf k = SeTeTab.t[0].k;
    k.kanal = 2;
    k.laidx = 20;
    TelLaWahl(k);
    EXPECT_EQ(k.laidx, 0);
    EXPECT_EQ(k.la, 5);
    k.laidx = 15;
    TelLaWahl(k);
    EXPECT_EQ(k.la, 255);
}

// ---------------------------------------------------------------- run-time resets and counting

TEST_F(SendRecordsTest, TelStartReturnsAnItemToIdle) {
    // la is re-chosen from laidx 0 on channel 2. ausl 10 leaves anstzeit false, while ausl 11 sets
    // it.
    T_SeTeKopf k = SeTeTab.t[0].k;
    k.kanal = 2;
    k.zustand = kZustIntervalRunning;
    k.struk = 0x85;
    k.gesendet = 9;
    k.laidx = 0;
    k.la = 99;
    k.ausl = 10;
    TelStart(k);
    EXPECT_EQ(k.zustand, kZustIdle);
    EXPECT_EQ(k.struk, 1);
    EXPECT_EQ(k.gesendet, 0);
    EXPECT_EQ(k.la, 1);
    EXPECT_FALSE(AllgVar.anstzeit);
    k.ausl = 11;
    TelStart(k);
    EXPECT_TRUE(AllgVar.anstzeit);
}

TEST_F(SendRecordsTest, AlleStartTouchesOnlyTheRunTimeFields) {
    // Every byte set; the reset may write only the state fields and the chosen link address.
    ByteImage pattern(sizeof(T_SeTeTab), 0xA5);
    // Fills every byte with 0xA5, then makes each item valid through kanal, laidx and ausl, so any
    // other byte the reset writes shows up in the diff.
    pattern.CopyTo(SeTeTab);
    for (auto& t : SeTeTab.t) {
        t.k.kanal = 2;
        t.k.laidx = 0;
        t.k.ausl = 0;
    }
    ByteImage listPattern(sizeof(T_SeLi), 0x5A);
    for (auto& l : SeLiTab.l) {
        listPattern.CopyTo(l);
        l.k.kanal = 4;
        l.k.laidx = 1;
        l.k.ausl = 12;
    }
    ComVar2.bp.la.a[0] = 2;
    ComVar2.bp.la.a[1] = 3;
    ComVar2.bp.la.anz = 2;
    const ByteImage telBefore = ByteImage::Of(SeTeTab);
    const ByteImage listBefore = ByteImage::Of(SeLiTab.l[11]);

    AlleStart();

    ByteImage tel = telBefore;
    for (std::size_t k = 0; k < 12; ++k) {
        // rec is the byte offset of record k in the table image. The expected image patches only
        // the listed offsets of each of the 12 records.
        const std::size_t rec = 4 + 656 * k;
        tel.I32(rec + 0x018, 0).I32(rec + 0x01C, 0).I32(rec + 0x028, 0).I32(rec + 0x030, 1).U8(rec + 0x086, 1);
    }
    EXPECT_EQ(HexDiff(tel, ByteImage::Of(SeTeTab)), "");
    ByteImage list = listBefore;
    // Only list 11 is compared, with its own expected offsets and values.
    list.I32(0x01C, 0).I32(0x028, 0).I32(0x030, 3).U8(0x086, 1).I32(0x110, 1).I32(0x114, 0);
    EXPECT_EQ(HexDiff(list, ByteImage::Of(SeLiTab.l[11])), "");
    // A timed list sets the flag again after the reset cleared it.
    EXPECT_TRUE(AllgVar.anstzeit);
}

// After TelListenDefault no item is timed, so the reset leaves the flag cleared.
TEST_F(SendRecordsTest, AlleStartClearsTheTimedFlagWithoutTimedItems) {
    TelListenDefault();
    AllgVar.anstzeit = true;
    AlleStart();
    EXPECT_FALSE(AllgVar.anstzeit);
}

// Rows are 1-based. aktanz counts active rows, letzte is the highest active row (0 when none), and
// both sendidx and zyklanz are reset. The 3000 cases show that the list has at least 3000 rows.
TEST_F(SendRecordsTest, ListeZaehlenCountsActiveRows) {
    struct {
        const char* name;
        std::vector<int> active;
        std::int32_t aktanz;
        std::int32_t letzte;
    } const cases[] = {
        {"none", {}, 0, 0},
        {"rows5and17", {5, 17}, 2, 17},
        {"firstAndLast", {1, 3000}, 2, 3000},
        {"onlyLast", {3000}, 1, 3000},
    };
    for (const auto& c : cases) {
        T_SeLi& l = SeLiTab.l[2];
        ListeDefault(l, 3);
        l.sendidx = 40;
        l.zyklanz = 6;
        for (int row : c.active) l.el[row - 1].aktiv = 1;
        ListeZaehlen(l);
        EXPECT_EQ(l.aktanz, c.aktanz) << c.name;
        EXPECT_EQ(l.letzte, c.letzte) << c.name;
        EXPECT_EQ(l.sendidx, 1) << c.name;
        EXPECT_EQ(l.zyklanz, 0) << c.name;
    }
}

TEST_F(SendRecordsTest, AlleListenZaehlenCountsEveryList) {
    TelListenDefault();
    for (int k = 0; k < 12; ++k) {
        // List k gets k + 1 active rows, 1, 11, ..., 10k + 1, so list 3 expects 4 rows and a last
        // row of 31.
        for (int row = 0; row <= k; ++row) SeLiTab.l[k].el[row * 10].aktiv = 1;
        SeLiTab.l[k].sendidx = 99;
    }
    AlleListenZaehlen();
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(SeLiTab.l[k].aktanz, k + 1);
        EXPECT_EQ(SeLiTab.l[k].letzte, 10 * k + 1);
        EXPECT_EQ(SeLiTab.l[k].sendidx, 1);
    }
}

// ---------------------------------------------------------------- defaults

TEST_F(SendRecordsTest, TelDefaultSetsTheHeaderAndLeavesTheRest) {
    T_SeTeKopf k{};
    // The 0xEE fill shows which fields TelDefault writes: gesendet and tpn keep the fill bytes.
    ByteImage(sizeof k, 0xEE).CopyTo(k);
    TelDefault(k);
    EXPECT_EQ(k.ausl, 0);
    EXPECT_EQ(k.kanal, 2);
    EXPECT_EQ(k.anzahl, 1);
    EXPECT_EQ(k.la, 1);
    EXPECT_EQ(k.laidx, 0);
    EXPECT_EQ(k.steuer, 0);
    EXPECT_EQ(k.ca, 1);
    EXPECT_EQ(0, std::memcmp(&k.el, &SeLiLeer, sizeof k.el));
    EXPECT_EQ(k.struk, 1);
    EXPECT_EQ(k.gesendet, static_cast<std::int32_t>(0xEEEEEEEE));
    EXPECT_EQ(k.tpn, 0xEE);
}

TEST_F(SendRecordsTest, DefaultsDropOldFrameLists) {
    // Frame lines and nonzero hwnd values are planted so the defaults must clear them.
    SeTeFrameLines[3] = {{1, 2}};
    SeTeTab.t[3].k.hwnd = 7;
    SeLiTab.l[3].k.hwnd = 7;
    TelListenDefault();
    EXPECT_TRUE(SeTeFrameLines[3].empty());
    EXPECT_EQ(SeTeTab.t[3].k.hwnd, 0U);
    EXPECT_EQ(SeLiTab.l[3].k.hwnd, 0U);
}

}  // namespace
}  // namespace z102::core
