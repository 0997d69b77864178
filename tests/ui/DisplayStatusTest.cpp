// The status grid and the status bar: cells after counters and link states, column titles and the
// grid's size, panel texts and colours by program state, the hint by mouse position.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <algorithm>

#include <QImage>
#include <filesystem>

#include "core/Texts.h"
#include "core/Up1.h"
#include "core/Z2Dat.h"
#include "ui/display/StatusBar.h"
#include "ui/display/StatusGrid.h"

namespace z102::ui {
namespace {

using core::TxtHolen;

void LoadEnglishTexts() {
    static const std::vector<std::string> texts = [] {
        const auto dir = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "texts";
        core::AllgVar.ProgDir = dir.string() + "/";
        return core::ReadProgramTexts(1).texts;
    }();
    core::AllgVar.TxtList = texts;
}

class DisplayStatus : public ::testing::Test {
protected:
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

TEST_F(DisplayStatus, GridTitlesWidthsAndSize) {
    StatusGrid grid;
    grid.InitGrid();
    int sum = 0;
    for (int c = 0; c < 11; ++c) {
        std::string text = TxtHolen(1282 + c);
        const int w = CutColWidth(text);
        EXPECT_EQ(grid.CellText(0, c), text) << c;
        // The given width, widened where the title would not fit in the font in use.
        const int title = QFontMetrics(grid.font()).horizontalAdvance(QString::fromStdString(text));
        EXPECT_EQ(grid.columnWidth(c), std::max(w, title + 8)) << c;
        sum += grid.columnWidth(c);
    }
    EXPECT_EQ(grid.CellText(0, 1), "Received");
    EXPECT_EQ(grid.CellText(1, 0), TxtHolen(1280));
    EXPECT_EQ(grid.CellText(2, 0), TxtHolen(1281));
    EXPECT_EQ(grid.width(), 4 + sum);
    EXPECT_EQ(grid.height(), 3 * grid.rowHeight(0) + 4);
    EXPECT_FALSE(grid.isEnabled());
    EXPECT_EQ(grid.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(grid.selectionMode(), QAbstractItemView::NoSelection);
}

TEST_F(DisplayStatus, EachCounterInItsCellRightAlignedInItsWidth) {
    struct Case {
        int i;
        int row;
        int column;
        std::size_t width;
    };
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
    std::uint16_t uslstat;
    int secondary;  // text of column 5
    int master;     // text of column 6
};

TEST_F(DisplayStatus, LinkStatesByRoleStationsAndState) {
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
    EXPECT_EQ(grid.CellText(2, 7), " 12");
    EXPECT_EQ(grid.CellText(2, 8), " 19200");
    EXPECT_EQ(grid.CellText(2, 9), TxtHolen(1473));
    EXPECT_EQ(grid.CellText(2, 10), TxtHolen(1182));
    // A role or protocol number from a damaged record shows no text instead of another one.
    core::ComVar2.bp.fkt = -1;
    core::ComVar2.bp.pro = 0x7FFFFFFF;
    grid.ShowComRow(core::ComVar2);
    EXPECT_EQ(grid.CellText(2, 9), "");
    EXPECT_EQ(grid.CellText(2, 10), "");
}

// ---- the status bar

QColor Bgr(std::uint32_t c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TEST_F(DisplayStatus, PanelTextsAndColoursByState) {
    StatusBar bar;
    bar.resize(900, 30);
    struct Case {
        bool online, onlineView, recFilter, dispFilter;
    };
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
    EXPECT_EQ(bar.PanelText(4), TxtHolen(1194) + "Z102Log.lg1");
    EXPECT_EQ(bar.PanelText(5), TxtHolen(1192) + "Station.txt");
    EXPECT_EQ(bar.HintAt(690), core::AllgVar.dtLog);
    EXPECT_EQ(bar.HintAt(700), core::AllgVar.dtLog);
    EXPECT_EQ(bar.HintAt(710), core::AllgVar.dtOaTxt);
}

}  // namespace
}  // namespace z102::ui
