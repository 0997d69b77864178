#pragma once
// The status grid of the online view: per channel its telegram and error counters, link states,
// COM port, baud rate, role and protocol.

#include <QTableWidget>
#include <string>
#include <vector>

#include "core/Records.h"

namespace z102::ui {

// Splits a column text "width,title": returns the width before the first comma and leaves the
// title in text. Without a comma the whole text is the width and the title is empty; a width
// that is not a number gives 0.
int CutColWidth(std::string& text);

// Column widths for a grid whose columns have `room` pixels in all: each column gets its given
// width, widened to what its texts need. When the sum is too wide, the columns wider than their
// texts give up their spare width in proportion to it; only when the texts themselves do not fit,
// every column gets a share of room in proportion to what it needs.
std::vector<int> FitColumnWidths(const std::vector<int>& given, const std::vector<int>& need, int room);

// tbSt: 3 rows x 11 columns, not focusable, nothing selected; row 0 the column titles, column 0
// the channel names.
class StatusGrid final : public QTableWidget {
    Q_OBJECT
public:
    explicit StatusGrid(QWidget* parent = nullptr);

    // Font, titles and column widths from the program texts, the grid's size (also after a
    // language change). The widths of the program texts are the basis; the columns fit the main
    // window's default client width whole, each as wide as its title and the texts it shows need.
    void InitGrid();
    // One cell's text; CellText reads it back.
    void SetGridCell(int row, int column, const std::string& text);
    std::string CellText(int row, int column) const;

    // The room a cell's text has in a column of the given width, and the other way round.
    static int TextRoom(int width);
    static int ColumnFor(int textWidth);

    // Counter i (2..9) of TelZaehler in its cell.
    void ShowCounter(int i);
    // Columns 5 and 6 of the channel's row.
    void ShowLinkState(const core::T_ComVar& ch);
    // ShowLinkState, then columns 7..10.
    void ShowComRow(const core::T_ComVar& ch);
    // Counters 2..9, then both channel rows.
    void ShowGridAll();

private:
    // What each column needs for its title and contents in font.
    std::vector<int> NeededWidths(const QFont& font) const;
    // The grid's size from its column widths and row height.
    void FitSize();
};

}  // namespace z102::ui
