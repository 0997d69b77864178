#include "ui/display/StatusGrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidgetItem>
#include <algorithm>

#include "core/Texts.h"
#include "core/Up1.h"
#include "ui/display/DisplayFont.h"

namespace z102::ui {

namespace {

using core::TxtHolen;

constexpr int kRows = 3;
constexpr int kColumns = 11;
constexpr int kTxtColumnTitle = 1282;  // 1282 + column: "width,title"
constexpr int kTxtChannel1 = 1280;
constexpr int kTxtChannel2 = 1281;
constexpr int kTxtLinkNone = 1184;
constexpr int kTxtLinkUp = 1185;
constexpr int kTxtLinkDown = 1186;
constexpr int kTxtRole = 1472;      // + bp.fkt
constexpr int kTxtProtocol = 1181;  // + bp.pro
constexpr int kColLinkSecondary = 5;
constexpr int kColLinkMaster = 6;
constexpr int kColCom = 7;
constexpr int kColBaud = 8;
constexpr int kColRole = 9;
constexpr int kColProtocol = 10;
constexpr int kWidthTelegrams = 12;
constexpr int kWidthErrors = 9;
constexpr int kWidthCom = 3;
constexpr int kWidthBaud = 6;
constexpr int kFrame = 4;         // both borders of the grid together
constexpr int kMaxColumnWidth = 2000;
constexpr std::uint8_t kRoleMaster = 2;
constexpr std::uint8_t kRoleSecondary = 3;
constexpr int kMaxStations = 16;  // uslstat has a bit per station

// Text base + offset, where offset comes from a record: nothing for a number out of reach.
std::string TxtPlus(int base, std::int64_t offset) {
    const std::int64_t n = base + offset;
    if (offset < 0 || n > 0x7FFF) return {};
    return TxtHolen(static_cast<int>(n));
}

int RowOf(const core::T_ComVar& ch) { return ch.se.snr >> 1; }

}  // namespace

int CutColWidth(std::string& text) {
    const std::size_t comma = text.find(',');
    const std::string number = text.substr(0, comma);
    text = comma == std::string::npos ? std::string() : text.substr(comma + 1);
    std::int32_t v = 0;
    core::StrZuInt(number, v);
    return v;
}

StatusGrid::StatusGrid(QWidget* parent) : QTableWidget(kRows, kColumns, parent) {
    setFont(DisplayFont());
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    horizontalHeader()->setMinimumSectionSize(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kFrame / 2);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    // Disabled, as it takes no input, but drawn in the normal colours.
    QPalette pal = palette();
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::Base, QPalette::Window, QPalette::Button,
                            QPalette::ButtonText, QPalette::Light, QPalette::Dark, QPalette::Mid})
        pal.setColor(QPalette::Disabled, role, pal.color(QPalette::Active, role));
    setPalette(pal);
    setEnabled(false);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) setItem(r, c, new QTableWidgetItem);
}

void StatusGrid::InitGrid() {
    int width = kFrame;
    for (int c = 0; c < kColumns; ++c) {
        std::string text = TxtHolen(kTxtColumnTitle + c);
        // The widths are given for the program's own font; a wider font still shows every title.
        const int given = CutColWidth(text);
        const int titleWidth = QFontMetrics(font()).horizontalAdvance(QString::fromStdString(text)) + 8;
        const int w = std::clamp(std::max(given, titleWidth), 0, kMaxColumnWidth);
        setColumnWidth(c, w);
        width += w;
        SetGridCell(0, c, text);
    }
    SetGridCell(1, 0, TxtHolen(kTxtChannel1));
    SetGridCell(2, 0, TxtHolen(kTxtChannel2));
    const int rowHeight = verticalHeader()->defaultSectionSize();
    for (int r = 0; r < kRows; ++r) setRowHeight(r, rowHeight);
    setFixedSize(width, kRows * rowHeight + kFrame);
}

void StatusGrid::SetGridCell(int row, int column, const std::string& text) {
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return;
    QTableWidgetItem* it = item(row, column);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, column, it);
    }
    it->setText(QString::fromStdString(text));
    // Numbers padded to their width stand at the right edge; a cell too narrow cuts them on the
    // left rather than eliding the digits.
    const bool padded = !text.empty() && text.front() == ' ';
    it->setTextAlignment(Qt::AlignVCenter | (padded ? Qt::AlignRight : Qt::AlignLeft));
}

std::string StatusGrid::CellText(int row, int column) const {
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text().toStdString() : std::string();
}

void StatusGrid::ShowCounter(int i) {
    if (i < 2 || i > 9) return;
    const int row = i < 6 ? 1 : 2;
    const int column = (i - 2) % 4 + 1;
    const std::uint32_t v = core::TelZaehler[i / 2][i % 2];
    SetGridCell(row, column, core::CardStrTsd(v, i % 2 == 0 ? kWidthTelegrams : kWidthErrors));
}

void StatusGrid::ShowLinkState(const core::T_ComVar& ch) {
    const int row = RowOf(ch);
    if (row < 1 || row > 2) return;
    std::string secondary = TxtHolen(kTxtLinkNone);
    std::string master = secondary;
    if (ch.bp.cnr != 0 && core::Setup.startOnline != 0) {
        const int stations = std::clamp<std::int32_t>(ch.bp.la.anz, 0, kMaxStations);
        const std::uint32_t mask = (1u << stations) - 1u;
        const std::string state = TxtHolen((ch.se.uslstat & mask) == 0 ? kTxtLinkUp : kTxtLinkDown);
        if (ch.se.sim == kRoleSecondary) secondary = state;
        else if (ch.se.sim == kRoleMaster) master = state;
    }
    SetGridCell(row, kColLinkSecondary, secondary);
    SetGridCell(row, kColLinkMaster, master);
}

void StatusGrid::ShowComRow(const core::T_ComVar& ch) {
    ShowLinkState(ch);
    const int row = RowOf(ch);
    if (row < 1 || row > 2) return;
    SetGridCell(row, kColCom, ch.bp.cnr == 0 ? std::string("  -") : core::IntStrBr(ch.bp.cnr, kWidthCom));
    SetGridCell(row, kColBaud, core::IntStrBr(ch.bp.baud, kWidthBaud));
    SetGridCell(row, kColRole, TxtPlus(kTxtRole, ch.bp.fkt));
    SetGridCell(row, kColProtocol, TxtPlus(kTxtProtocol, ch.bp.pro));
}

void StatusGrid::ShowGridAll() {
    for (int i = 2; i <= 9; ++i) ShowCounter(i);
    ShowComRow(core::ComVar1);
    ShowComRow(core::ComVar2);
}

}  // namespace z102::ui
