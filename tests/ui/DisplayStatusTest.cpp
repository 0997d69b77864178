// The status grid and the status bar: cells after counters and link states, column titles and the
// grid's size, panel texts and colours by program state, the hint by mouse position.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include <QImage>
#include <filesystem>

#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "core/Records.h"
#include "ui/display/DisplayFont.h"
#include "ui/display/StatusBar.h"
#include "ui/display/StatusGrid.h"

namespace z102::ui {
namespace {

using core::TxtHolen;

// The texts are read only once and kept in a static, but they are copied back into TxtList on
// every call. A test that overwrites entries of TxtList therefore leaves nothing behind for the
// next one.
void LoadEnglishTexts() {
    static const std::vector<std::string> texts = [] {
        const std::filesystem::path dir = Z102_TEXTS_DIR;
        core::AllgVar.ProgDir = dir.string() + "/";
        return core::ReadProgramTexts(1).texts;
    }();
    core::AllgVar.TxtList = texts;
}

// The program texts of a language (0 German, 1 English).
bool LoadTexts(int language) {
    core::AllgVar.ProgDir = std::string(Z102_TEXTS_DIR) + "/";
    core::AllgVar.TxtList = core::ReadProgramTexts(language).texts;
    return !core::AllgVar.TxtList.empty();
}

class DisplayStatus : public ::testing::Test {
protected:
    // Each test starts from the data defaults and the English texts, with station numbers 2 and 4
    // on the two channels.
    void SetUp() override {
        core::Z2DatInit();
        LoadEnglishTexts();
        core::ComVar1.se.snr = 2;
        core::ComVar2.se.snr = 4;
    }
    void TearDown() override { core::Z2DatInit(); }
};

// ---- the status grid

struct CutCase {
    const char* text;
    int width;
    const char* title;
};

// CutColWidth returns the number in front of the first comma as the width and leaves only the text
// after that comma in place. "1,2,3" therefore splits once into 1 and "2,3". A missing or
// non-numeric number gives 0, and without a comma the title is empty.
TEST(DisplayCutColWidth, SplitsWidthAndTitle) {
    const CutCase cases[] = {{"72,Channel", 72, "Channel"}, {"40", 40, ""},         {"1,2,3", 1, "2,3"},
                             {"abc,Title", 0, "Title"},     {"abc", 0, ""},          {"", 0, ""},
                             {",Title", 0, "Title"},        {"104,Link (sec.)", 104, "Link (sec.)"}};
    for (const CutCase& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(CutColWidth(text), c.width) << c.text;
        EXPECT_EQ(text, c.title) << c.text;
    }
}

// Each column gets at least the width its text needs, taking its given width where that fits. If
// the room is short, columns give up spare width in proportion. If even the needed widths do not
// fit, as with 50+60+90=200 in a room of 100, every column is scaled to 25, 30 and 45.
TEST(DisplayFitColumnWidths, GivenWidthsAreTheBasisWidenedAndNarrowedToFit) {
    struct Case {
        const char* name;
        std::vector<int> given, need;
        int room;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"GivenWidthsFit", {72, 90, 40}, {50, 60, 30}, 300, {72, 90, 40}},
        {"NarrowColumnWidened", {72, 90, 40}, {50, 60, 70}, 300, {72, 90, 70}},
        // 232 in all, 32 too many: the spare 22 and 30 give 14 and 19 (rounded up).
        {"SpareGivesInProportion", {72, 90, 40}, {50, 60, 70}, 200, {58, 71, 70}},
        {"SpareGivesAllItHas", {72, 90, 40}, {50, 60, 70}, 180, {50, 60, 70}},
        {"TextsTooWideShareTheRoom", {72, 90, 40}, {50, 60, 90}, 100, {25, 30, 45}},
        {"NoRoom", {10, 10}, {10, 10}, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<int> w = FitColumnWidths(c.given, c.need, c.room);
        EXPECT_EQ(w, c.widths) << c.name;
        // In every case the total never goes beyond the larger of the room and the sum of the
        // given widths.
        EXPECT_LE(std::accumulate(w.begin(), w.end(), 0), std::max(c.room, std::accumulate(c.given.begin(), c.given.end(), 0))) << c.name;
    }
}

// Every cell filled with the widest text it can show: counters at the counts the columns are laid
// out for, the longest link state, each role and protocol in turn.
struct FullGrid {
    explicit FullGrid(StatusGrid& g) : grid(g) {
        // Counters 2 to 9 land at TelZaehler[i/2][i%2]: the even ones get the eight-digit
        // 99,999,999 and the odd ones the seven-digit 9,999,999.
        for (int i = 2; i <= 9; ++i) core::TelZaehler[i / 2][i % 2] = i % 2 == 0 ? 99'999'999u : 9'999'999u;
        // Both channels get a three-digit port, the six-digit baud rate 115200, protocol 1, one
        // station and link bit 0 set. This puts the longest text in each column.
        for (core::T_ComVar* ch : {&core::ComVar1, &core::ComVar2}) {
            ch->bp.cnr = 255;
            ch->bp.baud = 115200;
            ch->bp.pro = 1;
            ch->bp.la.anz = 1;
            ch->se.uslstat = 1;
        }
        core::Setup.startOnline = 1;
        // sim 2 makes channel 1 a master and sim 3 makes channel 2 a secondary, so both link
        // columns show their texts for a link that is down.
        core::ComVar1.se.sim = 2;
        core::ComVar2.se.sim = 3;
        grid.ShowGridAll();
    }
    StatusGrid& grid;
};

// Pixels of a cell that are not the cell's background.
int Ink(const QImage& img, const QRect& r) {
    // The rectangle is inclusive on both ends; a pixel counts when it is anything but opaque white
    // in RGB32.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += img.pixel(x, y) != 0xFFFFFFFFu ? 1 : 0;
    return n;
}

// Converted to RGB32 so that pixel() can be compared against 0xFFFFFFFF in Ink.
QImage Picture(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Each cell's text fits the room its column leaves it; drawn (pictures: true), every cell shows
// as much of its text as it does in a column 40 pixels wider, so nothing of it is cut.
void ExpectCellsFit(StatusGrid& grid, bool pictures, const std::string& where) {
    // Counters are padded with leading spaces, so the text is trimmed before its width is measured
    // against the room the column leaves for text.
    const QFontMetrics fm(grid.font());
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 11; ++c) {
            const std::string text = grid.CellText(r, c);
            const QString shown = QString::fromStdString(text).trimmed();
            EXPECT_LE(fm.horizontalAdvance(shown), StatusGrid::TextRoom(grid.columnWidth(c))) << where << " row " << r << " column " << c << ": " << text;
        }
    }
    if (!pictures) return;
    // A white base means Ink counts only what is drawn in the cell.
    QPalette white = grid.palette();
    white.setColor(QPalette::Base, Qt::white);
    grid.setPalette(white);
    const QImage img = Picture(grid);
    for (int c = 0; c < 11; ++c) {
        const int width = grid.columnWidth(c);
        const QSize size = grid.size();
        // The grid is widened by the same 40 pixels, so the widened column still lies wholly
        // inside the grabbed picture.
        grid.setFixedWidth(size.width() + 40);
        grid.setColumnWidth(c, width + 40);
        const QImage wide = Picture(grid);
        for (int r = 0; r < 3; ++r) {
            // The item rectangle is in viewport coordinates; translating by the viewport's
            // position moves it into the coordinates of the grabbed widget.
            const QRect cell = grid.visualItemRect(grid.item(r, c)).translated(grid.viewport()->pos());
            // The left edge is unchanged and the original width is kept. A cut text would show
            // less ink here than in the widened cell.
            const QRect narrow = cell.adjusted(0, 0, -40, 0);
            EXPECT_EQ(Ink(img, narrow), Ink(wide, cell)) << where << " row " << r << " column " << c << ": " << grid.CellText(r, c);
        }
        // The width and the fixed size are restored before the next column, so each column is
        // tested against the original layout.
        grid.setColumnWidth(c, width);
        grid.setFixedSize(size);
    }
}

TEST_F(DisplayStatus, GridFitsTheDefaultWindowWidthInBothLanguagesWithEveryText) {
    for (const int language : {0, 1}) {
        const std::string where = language == 0 ? "German" : "English";
        ASSERT_TRUE(LoadTexts(language));
        StatusGrid grid;
        grid.InitGrid();
        int sum = 0;
        for (int c = 0; c < 11; ++c) {
            // Each header text carries "width,title", and only the title part is what appears in
            // row 0.
            std::string text = TxtHolen(1282 + c);
            CutColWidth(text);
            EXPECT_EQ(grid.CellText(0, c), text) << where << " " << c;
            sum += grid.columnWidth(c);
        }
        EXPECT_EQ(grid.CellText(1, 0), TxtHolen(1280));
        EXPECT_EQ(grid.CellText(2, 0), TxtHolen(1281));
        // The grid is the sum of its column widths plus 4, and its height is three rows plus 4.
        EXPECT_EQ(grid.width(), 4 + sum) << where;
        // 838 is the bound the test's name calls the default window width.
        EXPECT_LE(grid.width(), 838) << where;
        EXPECT_EQ(grid.height(), 3 * grid.rowHeight(0) + 4);
        EXPECT_GE(grid.rowHeight(0), QFontMetrics(grid.font()).height());
        FullGrid full(grid);
        // Channel 2 gets role 4 - fkt, so over roles 0 to 4 both rows show every role. The pixel
        // comparison runs only for role 1.
        for (int fkt = 0; fkt <= 4; ++fkt) {
            core::ComVar1.bp.fkt = fkt;
            core::ComVar2.bp.fkt = 4 - fkt;
            grid.ShowComRow(core::ComVar1);
            grid.ShowComRow(core::ComVar2);
            ExpectCellsFit(grid, fkt == 1, where + " role " + std::to_string(fkt));
        }
        // The column widths of the program texts stay the basis: no column is narrowed to less
        // than its texts, and only as far as the window's width asks.
        core::ComVar1.bp.pro = 0;
        grid.ShowComRow(core::ComVar1);
        ExpectCellsFit(grid, false, where + " without protocol");
    }
    // Each check builds its own grid; the grid is display only: disabled, with no focus and no
    // selection.
    EXPECT_FALSE(StatusGrid().isEnabled());
    EXPECT_EQ(StatusGrid().focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(StatusGrid().selectionMode(), QAbstractItemView::NoSelection);
}

TEST_F(DisplayStatus, GridKeepsTheGivenWidthsWhereTheyFitAndWidensForALargerCount) {
    // Short titles and texts, and given widths that leave room for them and the counts: the
    // program texts' widths as they are.
    const int given[] = {60, 80, 80, 80, 80, 60, 60, 40, 60, 60, 60};
    // Header texts become "given,T" with a one-letter title, and the other texts on the next line
    // become "x". No text then needs more than its given width, so InitGrid must keep every width
    // as given.
    for (int c = 0; c < 11; ++c) core::AllgVar.TxtList[static_cast<std::size_t>(1282 + c)] = std::to_string(given[c]) + ",T";
    for (const int n : {1181, 1182, 1184, 1185, 1186, 1280, 1281, 1472, 1473, 1474, 1475, 1476})
        core::AllgVar.TxtList[static_cast<std::size_t>(n)] = "x";
    StatusGrid grid;
    grid.InitGrid();
    for (int c = 0; c < 11; ++c) EXPECT_EQ(grid.columnWidth(c), given[c]) << c;
    // A count beyond what the column is laid out for widens its column rather than losing digits.
    core::TelZaehler[1][0] = 4'294'967'295u;
    grid.ShowCounter(2);
    const QString shown = QString::fromStdString(grid.CellText(1, 1)).trimmed();
    EXPECT_EQ(shown.toStdString(), core::CardStrTsd(4'294'967'295u, 0));
    EXPECT_LE(QFontMetrics(grid.font()).horizontalAdvance(shown), StatusGrid::TextRoom(grid.columnWidth(1)));
    EXPECT_GT(grid.columnWidth(1), given[1]);
    // The grid follows the widened column: its width stays 4 plus the sum of the column widths.
    int sum = 4;
    for (int c = 0; c < 11; ++c) sum += grid.columnWidth(c);
    EXPECT_EQ(grid.width(), sum);
}

TEST_F(DisplayStatus, EachCounterInItsCellRightAlignedInItsWidth) {
    struct Case {
        int i;
        int row;
        int column;
        std::size_t width;
    };
    // Counters 2 to 5 fill row 1 and 6 to 9 fill row 2, in columns 1 to 4. Even counters are 12
    // characters wide and odd ones 9, so for example counter 2 holds 2,000,007 right-aligned in
    // 12.
    const Case cases[] = {{2, 1, 1, 12}, {3, 1, 2, 9}, {4, 1, 3, 12}, {5, 1, 4, 9},
                          {6, 2, 1, 12}, {7, 2, 2, 9}, {8, 2, 3, 12}, {9, 2, 4, 9}};
    for (const Case& c : cases) core::TelZaehler[c.i / 2][c.i % 2] = 1000000u * static_cast<std::uint32_t>(c.i) + 7u;
    StatusGrid grid;
    grid.InitGrid();
    grid.ShowGridAll();
    for (const Case& c : cases) {
        const std::string cell = grid.CellText(c.row, c.column);
        EXPECT_EQ(cell.size(), c.width) << "counter " << c.i;
        EXPECT_EQ(cell, core::CardStrTsd(1000000u * static_cast<std::uint32_t>(c.i) + 7u, static_cast<int>(c.width)));
        EXPECT_EQ(cell.front(), ' ') << "right-aligned";
        EXPECT_EQ(cell.back(), '7');
    }
    // One counter refreshes only its own cell.
    core::TelZaehler[3][1] = 5;
    grid.ShowCounter(7);
    EXPECT_EQ(grid.CellText(2, 2), "        5");
    EXPECT_EQ(grid.CellText(2, 1), core::CardStrTsd(6000007u, 12));
}

struct LinkCase {
    const char* name;
    std::uint8_t sim;
    std::int32_t cnr;
    bool online;
    std::int32_t stations;
    // A bit per station, with bit 0 for the first; a set bit marks that station's link as down.
    std::uint16_t uslstat;
    int secondary;  // text of column 5
    int master;     // text of column 6
};

TEST_F(DisplayStatus, LinkStatesByRoleStationsAndState) {
    // Master with 3 stations: 0xFFF8 clears bits 0 to 2, so every link is up; 0xFFFF marks one
    // down. 0x0008 sets only bit 3, beyond the three stations, so it counts as up. The secondary
    // reads bit 0 alone. No procedure, port 0 or offline all leave both link columns at text 1184.
    const LinkCase cases[] = {
        {"MasterAllLinksUp", 2, 1, true, 3, 0xFFF8, 1184, 1185},
        {"MasterOneLinkDown", 2, 1, true, 3, 0xFFFF, 1184, 1186},
        {"MasterStationBeyondItsListIgnored", 2, 1, true, 3, 0x0008, 1184, 1185},
        {"SecondaryLinkDown", 3, 2, true, 1, 0x0001, 1186, 1184},
        {"SecondaryLinkUp", 3, 2, true, 1, 0x0000, 1185, 1184},
        {"NoProcedure", 0, 1, true, 1, 0xFFFF, 1184, 1184},
        {"MasterWithoutComPort", 2, 0, true, 3, 0xFFFF, 1184, 1184},
        {"MasterOffline", 2, 1, false, 3, 0xFFFF, 1184, 1184},
    };
    for (const LinkCase& c : cases) {
        // Every case runs on both channels, since channel 1 writes row 1 and channel 2 writes row
        // 2 of the same grid.
        for (core::T_ComVar* ch : {&core::ComVar1, &core::ComVar2}) {
            SCOPED_TRACE(std::string(c.name) + (ch == &core::ComVar1 ? " channel 1" : " channel 2"));
            core::Setup.startOnline = c.online ? 1 : 0;
            ch->se.sim = c.sim;
            ch->bp.cnr = c.cnr;
            ch->bp.la.anz = c.stations;
            ch->se.uslstat = c.uslstat;
            StatusGrid grid;
            grid.InitGrid();
            grid.ShowComRow(*ch);
            const int row = ch == &core::ComVar1 ? 1 : 2;
            EXPECT_EQ(grid.CellText(row, 5), TxtHolen(c.secondary));
            EXPECT_EQ(grid.CellText(row, 6), TxtHolen(c.master));
            EXPECT_EQ(grid.CellText(3 - row, 5), "") << "the other row is left alone";
            // The port is right-aligned in three characters, with "  -" when no port is set.
            EXPECT_EQ(grid.CellText(row, 7), c.cnr == 0 ? std::string("  -") : core::IntStrBr(c.cnr, 3));
        }
    }
}

TEST_F(DisplayStatus, ComRowPortBaudRoleAndProtocol) {
    core::ComVar2.bp.cnr = 12;
    core::ComVar2.bp.baud = 19200;
    core::ComVar2.bp.fkt = 1;
    core::ComVar2.bp.pro = 1;
    StatusGrid grid;
    grid.InitGrid();
    grid.ShowComRow(core::ComVar2);
    // The port is padded to three characters and the baud rate to six.
    EXPECT_EQ(grid.CellText(2, 7), " 12");
    EXPECT_EQ(grid.CellText(2, 8), " 19200");
    EXPECT_EQ(grid.CellText(2, 9), TxtHolen(1473));
    EXPECT_EQ(grid.CellText(2, 10), TxtHolen(1182));
    // A role or protocol number from a damaged record shows no text instead of another one.
    core::ComVar2.bp.fkt = -1;
    // fkt -1 lies below the roles and 0x7FFFFFFF above the protocols; both must fall outside the
    // text tables rather than index into them.
    core::ComVar2.bp.pro = 0x7FFFFFFF;
    grid.ShowComRow(core::ComVar2);
    EXPECT_EQ(grid.CellText(2, 9), "");
    EXPECT_EQ(grid.CellText(2, 10), "");
}

// ---- the status bar

QColor Bgr(std::uint32_t c) {
    // Colours are stored as 0xBBGGRR, with red in the low byte: 0xA6CAF0 becomes red F0, green CA
    // and blue A6.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TEST_F(DisplayStatus, PanelTextsAndColoursByState) {
    StatusBar bar;
    bar.resize(900, 30);
    struct Case {
        bool online, onlineView, recFilter, dispFilter;
    };
    // Four combinations, so each of the four flags is seen both on and off.
    const Case cases[] = {{false, false, false, false}, {true, true, true, true}, {true, false, false, true}, {false, true, true, false}};
    for (const Case& c : cases) {
        core::Setup.startOnline = c.online ? 1 : 0;
        core::Setup.startOnlineView = c.onlineView ? 1 : 0;
        core::ParAlg.fltLog.ein = c.recFilter ? 1 : 0;
        core::ParAlg.fltAnz.ein = c.dispFilter ? 1 : 0;
        ShowOnlPanel(bar);
        ShowAusgPanel(bar);
        ShowLFltPanel(bar);
        ShowAFltPanel(bar);
        SCOPED_TRACE(::testing::Message() << c.online << c.onlineView << c.recFilter << c.dispFilter);
        EXPECT_EQ(bar.PanelText(0), TxtHolen(c.online ? 674 : 673));
        EXPECT_EQ(bar.PanelColor(0), c.online ? 0x00FF00u : 0xA6CAF0u);
        EXPECT_EQ(bar.PanelText(1), TxtHolen(c.onlineView ? 1143 : 1142));
        // nullopt means the panel has no colour of its own and is drawn on the bar's background.
        EXPECT_EQ(bar.PanelColor(1), c.onlineView ? std::optional<std::uint32_t>(0xC0DCC0u) : std::nullopt);
        EXPECT_EQ(bar.PanelText(2), TxtHolen(1146) + TxtHolen(c.recFilter ? 1140 : 1139));
        EXPECT_EQ(bar.PanelColor(2), c.recFilter ? std::optional<std::uint32_t>(0xA6CAF0u) : std::nullopt);
        EXPECT_EQ(bar.PanelText(3), TxtHolen(1145) + TxtHolen(c.dispFilter ? 1140 : 1139));
        EXPECT_EQ(bar.PanelColor(3), c.dispFilter ? std::optional<std::uint32_t>(0xA6CAF0u) : std::nullopt);
    }
    // Drawn: panel 0 on its colour, panel 3 (filter off here) on the bar's own background.
    const QImage img = bar.grab().toImage();
    const QPoint in0 = bar.PanelRect(0).bottomRight() - QPoint(2, 2);
    const QPoint in3 = bar.PanelRect(3).bottomRight() - QPoint(2, 2);
    EXPECT_EQ(img.pixelColor(in0), Bgr(0xA6CAF0));
    EXPECT_EQ(img.pixelColor(in3), bar.palette().color(QPalette::Window));
    // At a bar width of 900 and with these texts, the six panels keep their base widths.
    const int widths[] = {60, 136, 112, 140, 140, 200};
    for (int n = 0; n < 6; ++n) EXPECT_EQ(bar.PanelRect(n).width(), widths[n]) << n;
}

TEST_F(DisplayStatus, FilePanelsAndHintByMousePosition) {
    core::AllgVar.dtLog = "/home/u/.local/share/Z102Log.lg1";
    core::AllgVar.dtOaTxt = "/home/u/names/Station.txt";
    StatusBar bar;
    bar.resize(1000, 30);
    ShowLogPanel(bar);
    ShowOaTxtPanel(bar);
    // A file panel shows its label text and the name after the last slash; the hint shows the
    // whole path.
    EXPECT_EQ(bar.PanelText(4), TxtHolen(1194) + "Z102Log.lg1");
    EXPECT_EQ(bar.PanelText(5), TxtHolen(1192) + "Station.txt");
    // At a bar width of 1000 with these texts, the border between the log panel and the name-file
    // panel lies between x=700 and x=710.
    EXPECT_EQ(bar.HintAt(690), core::AllgVar.dtLog);
    EXPECT_EQ(bar.HintAt(700), core::AllgVar.dtLog);
    EXPECT_EQ(bar.HintAt(710), core::AllgVar.dtOaTxt);
}

TEST_F(DisplayStatus, PanelsWidenForTheWholeTextInBothLanguages) {
    // The second name is long and contains spaces, so the log panel has to widen well past its
    // base width of 140.
    const std::string names[] = {"/home/u/.local/share/Z102Log.lg1", "/var/tmp/Messung Umspannwerk Nord vom 14. Dezember.lg1"};
    for (const int language : {0, 1}) {
        ASSERT_TRUE(LoadTexts(language));
        for (const std::string& name : names) {
            SCOPED_TRACE(std::to_string(language) + " " + name);
            core::AllgVar.dtLog = name;
            core::AllgVar.dtOaTxt = "/home/u/names/Station.txt";
            StatusBar bar;
            bar.resize(1600, 30);
            ShowOnlPanel(bar);
            ShowAusgPanel(bar);
            ShowLFltPanel(bar);
            ShowAFltPanel(bar);
            ShowLogPanel(bar);
            ShowOaTxtPanel(bar);
            bar.show();
            // Processing events lets the shown bar apply its layout before the panel rectangles
            // are read.
            QCoreApplication::processEvents();
            const std::string file = name.substr(name.rfind('/') + 1);
            EXPECT_EQ(bar.PanelText(4), TxtHolen(1194) + file);
            const QFontMetrics fm(DisplayFont());
            const int widths[] = {60, 136, 112, 140, 140, 200};
            for (int n = 0; n < 6; ++n) {
                // The text from left + 4 ends inside its panel, which is never narrower than its own width.
                const QRect r = bar.PanelRect(n);
                EXPECT_GE(r.width(), widths[n]) << n;
                EXPECT_LE(4 + fm.horizontalAdvance(QString::fromStdString(bar.PanelText(n))), r.width()) << n << ": " << bar.PanelText(n);
                if (n > 0) {
                    // The panels follow one another from left to right without overlapping, even
                    // after some have widened.
                    EXPECT_GE(r.left(), bar.PanelRect(n - 1).right()) << n;
                }
            }
            bar.hide();
        }
    }
}

}  // namespace
}  // namespace z102::ui
