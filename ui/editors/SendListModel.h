#pragma once
// The grid of the send-list editor: the texts, checks and hints of its cells, a table model over
// the 3000 rows of a working copy, the delegate that edits the cells, and the table view with the
// editor's moves and row selection.
//
// Model layout: model row r is list row r (1..3000); model row 0 stands for the heading row and
// stays hidden. Model column 0 holds the row numbers and stays hidden too: the view's vertical
// header shows them, so they stay in place when the table scrolls sideways. Columns 1..6 are the
// active flag, type, cause, object address, value and qualifier. The model formats a cell only
// when the view asks for it, so painting and scrolling touch the visible rows alone.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/Records.h"

class QLineEdit;

namespace z102::ui {

inline constexpr int kSeLiColNr = 0;   // row number
inline constexpr int kSeLiColAkt = 1;  // active flag
inline constexpr int kSeLiColTyp = 2;  // type identification
inline constexpr int kSeLiColUrs = 3;  // cause of transmission
inline constexpr int kSeLiColOa = 4;   // object address
inline constexpr int kSeLiColInf = 5;  // value
inline constexpr int kSeLiColQua = 6;  // qualifier
inline constexpr int kSeLiColumns = 7;
// The widths of columns 0..6 in pixels (column 0 is the row-number header).
inline constexpr int kSeLiColWidth[kSeLiColumns] = {36, 40, 130, 46, 50, 100, 56};
// The type column is never made narrower than this when the window narrows.
inline constexpr int kSeLiTypColMin = 100;

// ---- cells without a view

// The text a cell shows (columns 2..6; the row number for column 0; empty for column 1).
QString SendListCellText(const core::T_SeLiEl& row, int column);
// Reads the entry of a cell for the row. True: out is the row with the entry taken (a new type
// also corrects value and cause, as FitRowToType). False: the entry is refused, out is the row.
bool SendListCellEntry(const core::T_SeLiEl& row, int column, const QString& text, core::T_SeLiEl& out);
// After a new type: a value out of the type's range becomes its default; a cause whose code (T
// and P/N bits aside) the type does not allow becomes 3 where allowed, else the first allowed.
void FitRowToType(core::T_SeLiEl& row);
// The whole number at the start of a text (blanks skipped, '$' for hexadecimal), so the type
// cell's own text yields its type; false when the text does not start with one.
bool LeadingNumber(std::string_view text, std::int32_t& v);
// The qualifier hint of a type index.
std::string QuaHinweisText(int typeIndex);
// The status-bar hint of a table column for the row.
std::string SeLiSpaltenHinweis(int column, const core::T_SeLiEl& row);
// True when a cell editor holds an entry other than the text its cell showed when it opened.
bool CellEntryChanged(const QLineEdit* editor);

// ---- the model

class SendListModel final : public QAbstractTableModel {
public:
    // The model shows and edits list (the working copy), which must outlive it.
    SendListModel(core::T_SeLi& list, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // EditRole: the cell's entry (refused entries change nothing and give false); CheckStateRole
    // for column 1: the active flag.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Rows first..last (1..3000) of the working copy were changed outside the model: repaint them.
    void RowsChanged(int first, int last);
    // The row r (1..3000) of the working copy.
    core::T_SeLiEl& Row(int r);
    const core::T_SeLiEl& Row(int r) const;

private:
    core::T_SeLi& list_;  // the working copy shown
};

// ---- the delegate: one line edit per cell, checked before it closes

class SendListDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Stores the entry when its text differs from the text the cell showed: leaving a cell
    // unchanged never rewrites its value (a float shown with 7 digits keeps all its bits).
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Checks an open cell editor's text for its row; a refused entry shows the editor in error
    // colours. True when the entry may be stored (also when it is unchanged).
    bool CheckEditor(QLineEdit* editor) const;

protected:
    // Tab, Enter, the vertical moves and leaving the cell first check the entry: a refused
    // entry keeps the editor open in error colours. Enter moves on like Tab.
    bool eventFilter(QObject* object, QEvent* event) override;
};

// ---- the view

class SendListTable final : public QTableView {
public:
    explicit SendListTable(QWidget* parent);

    // The cell editor open at the current cell; nullptr when none is.
    QLineEdit* CellEditor() const;
    bool Editing() const { return state() == EditingState; }
    // Ends cell editing. save: the entry is checked and stored; when it is refused the editor
    // stays open in error colours with the focus and the result is false. Without save the entry
    // is dropped. True when no editor was open.
    bool EndEdit(bool save);
    // The current cell's row (1..3000) and column (1..6).
    int ActiveRow() const;
    int ActiveCol() const;
    // Makes (row, column) the current cell, held to 1..3000 and 1..6, without selecting.
    void SetActiveCell(int row, int column);
    // The rows the user selected (the first contiguous block), 0 0 when none.
    void SelRange(int& first, int& last) const;
    bool HasSelection() const;

    // Set by the editor window.
    std::function<void(QPoint global)> onMenu;    // right mouse button, menu key
    std::function<void()> onCopy, onCut, onPaste; // Ctrl+C, Ctrl+X, Ctrl+V
    std::function<void()> onActiveCellChanged;    // the current cell moved
    std::function<void()> onFocusIn;

protected:
    // Moving right (arrow, Tab, Enter) from the last column goes on in column 1 of the next row.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // A click moves the current cell without selecting; dragging, Shift with a click or with the
    // vertical keys, and Ctrl with a click select whole rows.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False when a cell editor is open with a refused entry (it is then marked and focused).
    bool EditorAccepts();
    SendListDelegate* delegate_;  // the cell editors
};

}  // namespace z102::ui
