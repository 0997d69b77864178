#pragma once
// The status grid of the online view: per channel its telegram and error counters, link states,
// COM port, baud rate, role and protocol.

#include <QTableWidget>
#include <string>

#include "core/Z2Dat.h"

namespace z102::ui {

// Splits a column text "width,title": returns the width before the first comma and leaves the
// title in text. Without a comma the whole text is the width and the title is empty; a width
// that is not a number gives 0.
int CutColWidth(std::string& text);

// tbSt: 3 rows x 11 columns, not focusable, nothing selected; row 0 the column titles, column 0
// the channel names.
class StatusGrid final : public QTableWidget {
    Q_OBJECT
public:
    explicit StatusGrid(QWidget* parent = nullptr);

    // Titles and column widths from the program texts, the grid's size (also after a language change).
    void InitGrid();
    void SetGridCell(int row, int column, const std::string& text);
    std::string CellText(int row, int column) const;

    // Counter i (2..9) of TelZaehler in its cell.
    void ShowCounter(int i);
    // Columns 5 and 6 of the channel's row.
    void ShowLinkState(const core::T_ComVar& ch);
    // ShowLinkState, then columns 7..10.
    void ShowComRow(const core::T_ComVar& ch);
    // Counters 2..9, then both channel rows.
    void ShowGridAll();
};

}  // namespace z102::ui
