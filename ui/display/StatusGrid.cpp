// The status grid of the online view: counters, link states and port data per channel.
#include "ui/display/StatusGrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>
#include <algorithm>
#include <numeric>
#include <vector>

#include "core/Texts.h"
#include "core/TextHelpers.h"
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
// The main window's client width at its default size: the grid fits it whole.
constexpr int kFitWidth = 838;
constexpr int kTextPad = 2;       // blank space left and right of a cell's text
constexpr int kGridLine = 1;      // the line right of each cell
constexpr int kRoles = 5;         // bp.fkt 0..4
constexpr int kProtocols = 2;     // bp.pro 0 (none) and 1
// The largest counts the columns are laid out for; a larger one widens its column when shown.
constexpr std::uint32_t kLayoutTelegrams = 99'999'999;
constexpr std::uint32_t kLayoutErrors = 9'999'999;
constexpr int kMaxCom = 255;
constexpr int kMaxBaud = 999'999;

// Text base + offset, where offset comes from a record: nothing for a number out of reach.
std::string TxtPlus(int base, std::int64_t offset) {
    const std::int64_t n = base + offset;
    if (offset < 0 || n > 0x7FFF) return {};
    return TxtHolen(static_cast<int>(n));
}

int RowOf(const core::T_ComVar& ch) { return ch.se.snr >> 1; }

std::string Trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

int TextWidth(const QFontMetrics& fm, const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)); }

// The texts column c shows besides its title, at their widest.
std::vector<std::string> ColumnContents(int c) {
    std::vector<std::string> v;
    switch (c) {
        case 0:
            v = {TxtHolen(kTxtChannel1), TxtHolen(kTxtChannel2)};
            break;
        case 1:
        case 3:
            v = {core::CardStrTsd(kLayoutTelegrams, 0)};
            break;
        case 2:
        case 4:
            v = {core::CardStrTsd(kLayoutErrors, 0)};
            break;
        case kColLinkSecondary:
        case kColLinkMaster:
            v = {TxtHolen(kTxtLinkNone), TxtHolen(kTxtLinkUp), TxtHolen(kTxtLinkDown)};
            break;
        case kColCom:
            v = {"-", core::IntStrBr(kMaxCom, 0)};
            break;
        case kColBaud:
            v = {core::IntStrBr(kMaxBaud, 0)};
            break;
        case kColRole:
            for (int i = 0; i < kRoles; ++i) v.push_back(TxtHolen(kTxtRole + i));
            break;
        case kColProtocol:
            for (int i = 0; i < kProtocols; ++i) v.push_back(TxtHolen(kTxtProtocol + i));
            break;
        default:
            break;
    }
    return v;
}

long long Sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0LL); }

// Draws a cell's text between narrow margins: the grid is laid out for them. A glyph reaching a
// little beyond its advance may stand in the margin; only the cell's edge cuts.
class CellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(QPalette::Active, QPalette::Text));
        painter->setClipRect(opt.rect);
        painter->drawText(opt.rect.adjusted(kTextPad, 0, -kTextPad, 0), static_cast<int>(opt.displayAlignment) | Qt::TextSingleLine | Qt::TextDontClip,
                          opt.text);
        painter->restore();
    }
};

}  // namespace

std::vector<int> FitColumnWidths(const std::vector<int>& given, const std::vector<int>& need, int room) {
    const std::size_t n = std::min(given.size(), need.size());
    std::vector<int> w(n);
    std::vector<int> least(need.begin(), need.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t c = 0; c < n; ++c) w[c] = std::max(given[c], need[c]);
    const long long excess = Sum(w) - room;
    if (excess <= 0) return w;
    const long long spare = Sum(w) - Sum(least);
    if (spare >= excess) {
        // Each column gives its share rounded up, so the sum stays within room.
        for (std::size_t c = 0; c < n; ++c) {
            const long long own = w[c] - least[c];
            w[c] -= static_cast<int>((own * excess + spare - 1) / spare);
        }
        return w;
    }
    // The texts alone do not fit: every column in proportion to what it needs.
    const long long total = Sum(least);
    for (std::size_t c = 0; c < n; ++c)
        w[c] = total > 0 ? static_cast<int>(static_cast<long long>(least[c]) * std::max(room, 0) / total) : 0;
    return w;
}

int CutColWidth(std::string& text) {
    const std::size_t comma = text.find(',');
    const std::string number = text.substr(0, comma);
    text = comma == std::string::npos ? std::string() : text.substr(comma + 1);
    std::int32_t v = 0;
    core::StrToInt(number, v);
    return v;
}

StatusGrid::StatusGrid(QWidget* parent) : QTableWidget(kRows, kColumns, parent) {
    setFont(DisplayFont());
    setItemDelegate(new CellDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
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

int StatusGrid::TextRoom(int width) { return width - 2 * kTextPad - kGridLine; }

int StatusGrid::ColumnFor(int textWidth) { return textWidth + 2 * kTextPad + kGridLine; }

std::vector<int> StatusGrid::NeededWidths(const QFont& font) const {
    const QFontMetrics fm(font);
    std::vector<int> need(kColumns);
    for (int c = 0; c < kColumns; ++c) {
        std::string title = TxtHolen(kTxtColumnTitle + c);
        CutColWidth(title);
        int widest = TextWidth(fm, title);
        for (const std::string& t : ColumnContents(c)) widest = std::max(widest, TextWidth(fm, t));
        need[static_cast<std::size_t>(c)] = std::min(ColumnFor(widest), kMaxColumnWidth);
    }
    return need;
}

void StatusGrid::InitGrid() {
    // The font: the display font, or its narrower cut where the display font is too wide for
    // every title and text in the window's width (the general font of many desktops is much wider
    // than the font the widths of the program texts are given for).
    const int room = kFitWidth - kFrame;
    QFont f = DisplayFont();
    std::vector<int> need = NeededWidths(f);
    if (Sum(need) > room) {
        QFont narrow = f;
        narrow.setStretch(QFont::SemiCondensed);
        std::vector<int> narrowNeed = NeededWidths(narrow);
        if (Sum(narrowNeed) < Sum(need)) {
            f = narrow;
            need = std::move(narrowNeed);
        }
    }
    setFont(f);
    // The widths of the program texts are the basis; a column too narrow for its texts is widened
    // and the spare width of the others makes room for it.
    std::vector<int> given(kColumns);
    for (int c = 0; c < kColumns; ++c) {
        std::string title = TxtHolen(kTxtColumnTitle + c);
        given[static_cast<std::size_t>(c)] = std::clamp(CutColWidth(title), 0, kMaxColumnWidth);
        SetGridCell(0, c, title);
    }
    const std::vector<int> widths = FitColumnWidths(given, need, room);
    for (int c = 0; c < kColumns; ++c) setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    SetGridCell(1, 0, TxtHolen(kTxtChannel1));
    SetGridCell(2, 0, TxtHolen(kTxtChannel2));
    const int rowHeight = QFontMetrics(font()).height() + 4;
    verticalHeader()->setDefaultSectionSize(rowHeight);
    for (int r = 0; r < kRows; ++r) setRowHeight(r, rowHeight);
    FitSize();
}

void StatusGrid::FitSize() {
    int width = kFrame;
    for (int c = 0; c < kColumns; ++c) width += columnWidth(c);
    setFixedSize(width, kRows * rowHeight(0) + kFrame);
}

void StatusGrid::SetGridCell(int row, int column, const std::string& text) {
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return;
    QTableWidgetItem* it = item(row, column);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, column, it);
    }
    it->setText(QString::fromStdString(text));
    // Numbers padded to their width stand at the right edge.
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
    const std::string text = core::CardStrTsd(v, i % 2 == 0 ? kWidthTelegrams : kWidthErrors);
    SetGridCell(row, column, text);
    // A count beyond the one the column was laid out for widens it: a number cut at its left
    // would show another number.
    const int needed = ColumnFor(TextWidth(QFontMetrics(font()), Trimmed(text)));
    if (needed > columnWidth(column)) {
        setColumnWidth(column, std::min(needed, kMaxColumnWidth));
        FitSize();
    }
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
