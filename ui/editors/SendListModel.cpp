// The grid of the send-list editor: cell texts, checks and hints, the model over the working
// copy's rows, the cell delegate and the table view.

#include "ui/editors/SendListModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <algorithm>
#include <cstring>

#include "core/Addresses.h"
#include "core/Encoding.h"
#include "core/SendListRows.h"
#include "core/SendRecords.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "core/Vocabulary.h"
#include "platform/qt/FormHelpers.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"
#include "ui/editors/EditorWindow.h"

namespace z102::ui {
namespace {

constexpr int kTxtColHead = 1270;     // + column
constexpr int kTxtSpiNames = 284;     // + state of a single point
constexpr int kTxtHintAkt = 502;
constexpr int kTxtHintTyp = 1224;
constexpr int kTxtHintUrs = 1225;
constexpr int kTxtHintOa = 497;
constexpr int kTxtValueFormat = 936;  // + type index
constexpr int kTxtQuaKinds = 1100;
constexpr int kTxtQuaHint = 1097;
constexpr int kTxtQuaKindName = 1101;  // + kind
constexpr int kTxtQuaEntryHint = 1096;
constexpr int kTxtQuaNone = 1117;
constexpr int kQuaHintShort = 44;
constexpr int kSinglePoint = 1;
constexpr int kSpontaneous = 3;
constexpr int kCauseBits = 63;         // the cause without its T and P/N bits
constexpr int kQuaBits = 8;
// Longest entries of the cells (columns 0..6).
constexpr int kCellMaxLength[kSeLiColumns] = {0, 0, 60, 4, 12, 17, 8};
// Dynamic properties set on each cell editor: its model row, its column, and the text it counts as
// unchanged. CheckEditor and setModelData read them back, because they get the editor without its
// index.
const char* const kPropRow = "seliRow";
const char* const kPropCol = "seliCol";
const char* const kPropShown = "seliShown";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The state of a single point by name (" 1=ON"); other values in the type's own format.
std::string SpiText(std::uint32_t value) {
    // Values 0 and 1 get their number together with a name from consecutive texts, so value 1
    // reads the text at kTxtSpiNames + 1. Any larger value falls back to the single-point type's
    // own number format.
    if (value <= 1) return core::NrGleichText(static_cast<int>(value), core::TxtHolen(kTxtSpiNames + static_cast<int>(value)));
    return core::WertZuStr(value, core::TypIndex(kSinglePoint));
}

// A row of a type a frame can be built of (the others are passed over when the list is sent).
bool RowTypSendbar(const core::T_SeLiEl& row) { return core::SeTypSendbar(row.typ, core::SeItem::ListRow); }

// The error colours of a refused entry or a refused row.
const QColor kRefusedBase = RefusedBase();
// These are taken once, when the program starts. MarkEditor and the model's background and
// foreground roles share them, so a refused entry and an unsendable row look alike.
const QColor kRefusedText = RefusedText();

// The stored "entryInvalid" property makes a repeat call with the same state do nothing. The
// normal colours come from the application palette for the editor rather than from its current
// palette, so clearing the mark restores the default colours.
void MarkEditor(QLineEdit* editor, bool invalid) {
    if (editor->property("entryInvalid").toBool() == invalid) return;
    editor->setProperty("entryInvalid", invalid);
    QPalette p = editor->palette();
    const QPalette normal = QApplication::palette(editor);
    p.setColor(QPalette::Base, invalid ? kRefusedBase : normal.color(QPalette::Base));
    p.setColor(QPalette::Text, invalid ? kRefusedText : normal.color(QPalette::Text));
    editor->setPalette(p);
    // The background is auto-filled only while the entry is refused, so the refused Base colour
    // covers the cell painted beneath the frameless editor.
    editor->setAutoFillBackground(invalid);
}

}  // namespace

// ---------------------------------------------------------------- cells

bool LeadingNumber(std::string_view text, std::int32_t& v) {
    // Skips leading blanks, reads an optional sign and an optional '$' hex prefix, then reads
    // digits up to the first character that is not one; any trailing text is ignored. For example
    // "  -$1F x" gives -31 and true.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    std::int64_t n = 0;
    int digits = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) break;
        // A long run of digits is held above every type, never past the 64-bit range.
        n = std::min<std::int64_t>(n * base + d, 0x7FFFFFFF);
        ++digits;
    }
    // With no digit (empty text, "-", "abc") the result is false and v keeps what it held.
    if (digits == 0) return false;
    // Because of the clamp above, a negative run of digits ends at -2147483647 at most.
    v = static_cast<std::int32_t>(negative ? -n : n);
    return true;
}

// Columns without a case here give an empty text; the model supplies the number column itself and
// the active column as a check state.
QString SendListCellText(const core::T_SeLiEl& row, int column) {
    switch (column) {
        case kSeLiColTyp:
            // The type's number joined with its text through NrGleichText.
            return Q(core::NrGleichText(row.typ, core::TypText(row.typ, 3)));
        case kSeLiColUrs:
            return QString::number(row.urs);
        case kSeLiColOa:
            return QString::number(row.oa);
        case kSeLiColInf:
            if (row.typ == kSinglePoint) return Q(SpiText(row.wert));
            return Q(core::WertZuStr(row.wert, core::TypIndex(row.typ)));
        case kSeLiColQua:
            // The qualifier is shown as 8 binary digits.
            return Q(core::IntZuBinStr(row.quali, kQuaBits));
        default:
            return {};
    }
}

// The value is corrected by WertKorr first. The cause is kept when its low six bits are allowed
// for the type. Otherwise it becomes 3 (spontaneous) when the type allows that, or else the type's
// table value 1 when that lies in 1..255. When neither applies, the cause is left as it was.
void FitRowToType(core::T_SeLiEl& row) {
    core::WertKorr(row.typ, row.wert);
    const int i = core::TypIndex(row.typ);
    // The T and P/N bits are the user's; only a cause the type does not know is replaced.
    if (core::UrsErlaubt(i, row.urs & kCauseBits)) return;
    if (core::UrsErlaubt(i, kSpontaneous)) {
        row.urs = kSpontaneous;
        return;
    }
    // TypTabWert gives an int, so this range check keeps the narrowing to uint8_t lossless.
    const int first = core::TypTabWert(i, 1);
    if (first > 0 && first <= 255) row.urs = static_cast<std::uint8_t>(first);
}

// out starts as a copy of row, so only the edited field differs. On false, out may still be that
// copy and the caller must not use it. CheckEditor only tests the entry and discards out; setData
// stores it.
bool SendListCellEntry(const core::T_SeLiEl& row, int column, const QString& text, core::T_SeLiEl& out) {
    out = row;
    const std::string s = text.toStdString();
    std::int32_t v = 0;
    switch (column) {
        case kSeLiColTyp:
            if (!LeadingNumber(s, v) || !core::TypBekannt(v)) return false;
            // Only a different type number changes the row further: re-entering the same type
            // keeps value and cause untouched. Text after the number is ignored, so "30 xyz" reads
            // as type 30.
            if (out.typ != v) {
                out.typ = static_cast<std::uint8_t>(v);
                FitRowToType(out);
            }
            return true;
        case kSeLiColUrs:
            // The whole cause must lie in 1..255, and only its low six bits are checked against
            // the type. For example 67 passes when cause 3 is allowed, because 67 & 63 = 3.
            if (!core::StrZuIntBer(s, 1, 255, v) || !core::UrsErlaubt(core::TypIndex(row.typ), v & kCauseBits)) return false;
            out.urs = static_cast<std::uint8_t>(v);
            return true;
        case kSeLiColOa: {
            std::uint32_t oa = 0;
            if (!core::OaEingabe(s, oa)) return false;
            out.oa = oa;
            return true;
        }
        case kSeLiColInf: {
            std::uint32_t value = 0;
            // The value is parsed by the row's current type. A type changed in the type cell has
            // already been stored, since each cell is stored on its own.
            if (!core::WertAusStr(row.typ, s, value)) return false;
            out.wert = value;
            return true;
        }
        case kSeLiColQua: {
            std::uint8_t q = 0;
            if (!core::QuaAusStr(s, q)) return false;
            out.quali = q;
            return true;
        }
        default:
            return false;
    }
}

// The character at position typeIndex - 1 of the kinds text is read as one hex digit choosing the
// qualifier kind. A missing character, a character that is not a hex digit, or 0 gives the
// no-qualifier text.
std::string QuaHinweisText(int typeIndex) {
    const std::string kinds = core::TxtHolen(kTxtQuaKinds);
    int k = 0;
    if (typeIndex >= 1 && static_cast<std::size_t>(typeIndex) <= kinds.size()) {
        const char c = kinds[static_cast<std::size_t>(typeIndex) - 1];
        if (c >= '0' && c <= '9') k = c - '0';
        else if (c >= 'A' && c <= 'F') k = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') k = c - 'a' + 10;
    }
    if (k == 0) return core::TxtHolen(kTxtQuaNone);
    std::string hint = core::TxtHolen(kTxtQuaHint) + core::TxtHolen(kTxtQuaKindName + k);
    // The length is counted in code points after UTF-32 conversion, so a multi-byte character
    // counts once. Only a hint shorter than 44 gets the entry hint appended.
    if (core::Utf8ToU32(hint).size() < static_cast<std::size_t>(kQuaHintShort)) hint += core::TxtHolen(kTxtQuaEntryHint);
    return hint;
}

// Picks the hint text for a column from the row's type. The type column's hint changes to the
// refusal reason for a type no frame can be built of.
std::string SeLiSpaltenHinweis(int column, const core::T_SeLiEl& row) {
    switch (column) {
        case kSeLiColAkt:
            return core::TxtHolen(kTxtHintAkt);
        case kSeLiColTyp:
            // A type no frame can be built of says why the row is refused.
            if (!RowTypSendbar(row)) return core::TxtHolen(core::kTxtSeLiTypUnsendbar);
            return core::TxtHolen(kTxtHintTyp);
        case kSeLiColUrs:
            return core::TxtHolen(kTxtHintUrs);
        case kSeLiColOa:
            return core::TxtHolen(kTxtHintOa);
        case kSeLiColInf: {
            const std::u32string f = core::Utf8ToU32(core::TxtHolen(kTxtValueFormat + core::TypIndex(row.typ)));
            // The first code point of the type's format text is dropped and the rest is the hint.
            // A format text of one character or empty gives no hint.
            return f.size() > 1 ? core::U32ToUtf8(f.substr(1)) : std::string();
        }
        case kSeLiColQua:
            return QuaHinweisText(core::TypIndex(row.typ));
        default:
            return {};
    }
}

// ---------------------------------------------------------------- model

SendListModel::SendListModel(core::T_SeLi& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {}

// One extra row at index 0 makes the model's row index equal the list's row number. Row 0 has no
// data, and only the enabled flag.
int SendListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : core::kSeLiRows + 1; }

int SendListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kSeLiColumns; }

// Out-of-range numbers are clamped, not refused: Row(0) gives row 1 and Row(5000) gives the last
// row. Callers that must reject a bad row check the range themselves, as CheckEditor does.
core::T_SeLiEl& SendListModel::Row(int r) { return list_.el[std::clamp(r, 1, core::kSeLiRows) - 1]; }

const core::T_SeLiEl& SendListModel::Row(int r) const { return list_.el[std::clamp(r, 1, core::kSeLiRows) - 1]; }

QVariant SendListModel::data(const QModelIndex& index, int role) const {
    const int r = index.row();
    const int c = index.column();
    if (!index.isValid() || r < 1 || r > core::kSeLiRows) return {};
    const core::T_SeLiEl& row = list_.el[r - 1];
    switch (role) {
        case Qt::DisplayRole:
            // The number column shows the row number itself, which equals the list's row number
            // (row 1 is el[0]).
            if (c == kSeLiColNr) return r;
            return SendListCellText(row, c);
        case Qt::EditRole:
            // A single point's state is edited as its number.
            if (c == kSeLiColInf && row.typ == kSinglePoint) return Q(core::WertZuStr(row.wert, core::TypIndex(kSinglePoint)));
            if (c == kSeLiColNr) return r;
            return SendListCellText(row, c);
        case Qt::CheckStateRole:
            // The active column has no text, only a check box driven by aktiv.
            if (c == kSeLiColAkt) return row.aktiv != 0 ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::BackgroundRole:
            // A row whose type cannot be sent shows its type cell refused, as a refused entry.
            if (c == kSeLiColTyp && !RowTypSendbar(row)) return kRefusedBase;
            return {};
        case Qt::ForegroundRole:
            if (c == kSeLiColTyp && !RowTypSendbar(row)) return kRefusedText;
            return {};
        case Qt::ToolTipRole:
            // The tooltip repeats the refusal text the status-bar hint gives for this row.
            if (c == kSeLiColTyp && !RowTypSendbar(row)) return Txt(core::kTxtSeLiTypUnsendbar);
            return {};
        case Qt::TextAlignmentRole:
            if (c == kSeLiColUrs || c == kSeLiColOa) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

// The check box writes aktiv as 0 or 1. Text entries reach the row only for the columns from type
// to qualifier and only through SendListCellEntry. A refused entry returns false and leaves the
// row as it was.
bool SendListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int r = index.row();
    const int c = index.column();
    if (!index.isValid() || r < 1 || r > core::kSeLiRows) return false;
    core::T_SeLiEl& row = list_.el[r - 1];
    if (c == kSeLiColAkt && role == Qt::CheckStateRole) {
        row.aktiv = value.toInt() == Qt::Checked ? 1 : 0;
        emit dataChanged(index, index);
        return true;
    }
    if (role != Qt::EditRole || c < kSeLiColTyp || c > kSeLiColQua) return false;
    core::T_SeLiEl out{};
    if (!SendListCellEntry(row, c, value.toString(), out)) return false;
    row = out;
    // A new type corrects value and cause: the whole row is shown again.
    emit dataChanged(this->index(r, kSeLiColAkt), this->index(r, kSeLiColQua));
    return true;
}

// Row 0 and the number column are shown but can be neither selected nor edited; the active column
// is only checkable.
Qt::ItemFlags SendListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() < 1 || index.column() < kSeLiColAkt) return Qt::ItemIsEnabled;
    if (index.column() == kSeLiColAkt) return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant SendListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // The vertical header shows the plain section number.
    if (orientation == Qt::Horizontal) return Txt(kTxtColHead + section);
    return section;
}

// Both ends are clamped to 1..kSeLiRows before the whole rows are announced, so (0, 5) repaints
// rows 1..5. A range that is inverted after clamping announces nothing.
void SendListModel::RowsChanged(int first, int last) {
    first = std::clamp(first, 1, core::kSeLiRows);
    last = std::clamp(last, 1, core::kSeLiRows);
    if (first > last) return;
    emit dataChanged(index(first, kSeLiColNr), index(last, kSeLiColQua));
}

// ---------------------------------------------------------------- delegate

QWidget* SendListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int c = index.column();
    // Columns outside type..qualifier get no editor; the active column is toggled through its
    // check box instead.
    if (c < kSeLiColTyp || c > kSeLiColQua) return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // The index is safe from overrun here, because c lies in 2..6.
    editor->setMaxLength(kCellMaxLength[c]);
    // The number cells take the characters of the number fields (mask 1, upper case); the value
    // cell the same set as typed (mask 2); the type cell any text (its number is read).
    if (c == kSeLiColInf) editor->setValidator(new MaskValidator(2, editor));
    else if (c != kSeLiColTyp) editor->setValidator(new MaskValidator(1, editor));
    // The right mouse button in a type or cause cell is the table's (the pick list).
    if (c == kSeLiColTyp || c == kSeLiColUrs) editor->setContextMenuPolicy(Qt::NoContextMenu);
    // Row and column are kept on the editor so CheckEditor can find the model row without an
    // index.
    editor->setProperty(kPropRow, index.row());
    editor->setProperty(kPropCol, c);
    return editor;
}

void SendListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* le = qobject_cast<QLineEdit*>(editor);
    if (!le) return;
    const QString text = index.data(Qt::EditRole).toString();
    // Set once: the model repaints while the editor is open, the editor keeps what the user typed.
    if (le->property(kPropShown).isValid()) return;
    le->setText(text);
    // What the editor holds after its character check is what counts as unchanged.
    le->setProperty(kPropShown, le->text());
}

// True when the text differs from what the editor showed at opening or at its last successful
// store. An untouched entry is therefore never parsed again.
bool CellEntryChanged(const QLineEdit* editor) { return editor->text() != editor->property(kPropShown).toString(); }

// An unchanged entry is accepted without parsing. A changed one is parsed against the model's
// current row, and the built row is discarded. Without a SendListModel behind the parent view, or
// with a row out of range, a changed entry counts as refused. The editor is marked either way.
bool SendListDelegate::CheckEditor(QLineEdit* editor) const {
    if (!editor) return true;
    const QString text = editor->text();
    bool ok = !CellEntryChanged(editor);
    if (!ok) {
        // The table creates the delegate with itself as parent, so the model is reached through
        // the delegate's parent.
        const auto* view = qobject_cast<const QAbstractItemView*>(parent());
        const auto* model = view ? dynamic_cast<const SendListModel*>(view->model()) : nullptr;
        const int r = editor->property(kPropRow).toInt();
        if (model && r >= 1 && r <= core::kSeLiRows) {
            core::T_SeLiEl out{};
            ok = SendListCellEntry(model->Row(r), editor->property(kPropCol).toInt(), text, out);
        }
    }
    MarkEditor(editor, !ok);
    return ok;
}

// Unchanged text writes nothing. After a successful write, the stored text becomes the new
// unchanged text, so a later Tab or focus loss does not check it again.
void SendListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* le = qobject_cast<QLineEdit*>(editor);
    if (!le || !model) return;
    if (!CellEntryChanged(le)) return;
    if (model->setData(index, le->text(), Qt::EditRole)) le->setProperty(kPropShown, le->text());
}

void SendListDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

// Drawing the current cell as selected keeps the row followed during sending visible even when the
// focus has moved to a button.
void SendListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The current cell stands out also while the focus is elsewhere (the row that follows a
    // sending list stays visible).
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (view && index == view->currentIndex()) {
        QStyleOptionViewItem o(option);
        o.state |= QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, o, index);
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

bool SendListDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (!editor) return QStyledItemDelegate::eventFilter(object, event);
    // Tab and Backtab with a refused entry are swallowed. Otherwise they go to the base filter,
    // which commits the entry and closes the editor with a next/previous hint that
    // SendListTable::closeEditor turns into a plain move.
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        switch (k->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                if (!CheckEditor(editor)) return true;
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (!CheckEditor(editor)) return true;
                emit commitData(editor);
                // EditNextItem makes SendListTable::closeEditor move to the next cell, the same
                // way Tab does.
                emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // The line edit leaves these to the table, whose move stores the entry.
                if (!CheckEditor(editor)) return true;
                return false;
            default:
                break;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Losing focus to another window or a popup, such as a menu or the pick list, does not
        // count as leaving. Only focus moving to a widget outside the editor, or to no widget,
        // checks the entry.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const QWidget* now = QApplication::focusWidget();
        const bool away = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                          (now == nullptr || (now != editor && !editor->isAncestorOf(now)));
        // A refused entry stays open where it is; storing the list checks it again.
        if (away && !CheckEditor(editor)) return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---------------------------------------------------------------- view

SendListTable::SendListTable(QWidget* parent) : QTableView(parent), delegate_(new SendListDelegate(this)) {
    // The table owns the delegate as its Qt child; Model code relies on that parent relation in
    // CheckEditor.
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Any key typed into a cell opens its editor, so the user can type over a value without first
    // double-clicking.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setCornerButtonEnabled(false);
    QHeaderView* v = verticalHeader();
    v->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font height plus 6 pixels.
    v->setDefaultSectionSize(fontMetrics().height() + 6);
    v->setMinimumSectionSize(fontMetrics().height() + 2);
    // The vertical header is as wide as the number column, so the corner above it lines up with
    // the heading drawn in it.
    v->setFixedWidth(kSeLiColWidth[kSeLiColNr]);
    v->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QHeaderView* h = horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setSectionsClickable(false);
    h->setHighlightSections(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The corner above the row numbers carries the heading of column 0.
    for (QAbstractButton* b : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) b->installEventFilter(this);
}

// Replaces the corner button's painting with a header section that carries the heading of the
// number column. Paint events of every other watched object go to the base class.
bool SendListTable::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        if (auto* corner = qobject_cast<QAbstractButton*>(watched); corner && corner->parent() == this) {
            QPainter painter(corner);
            QStyleOptionHeader opt;
            opt.initFrom(corner);
            opt.rect = corner->rect();
            opt.text = Txt(kTxtColHead + kSeLiColNr);
            opt.textAlignment = Qt::AlignCenter;
            opt.position = QStyleOptionHeader::OnlyOneSection;
            style()->drawControl(QStyle::CE_Header, &opt, &painter, corner);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

// Returns an editor only while the view is editing, and only the editor of the current cell.
QLineEdit* SendListTable::CellEditor() const {
    if (state() != QAbstractItemView::EditingState) return nullptr;
    return qobject_cast<QLineEdit*>(indexWidget(currentIndex()));
}

// No open editor counts as accepted. A refused entry gets the focus back and the answer is false,
// so the caller keeps the cell where it is.
bool SendListTable::EditorAccepts() {
    QLineEdit* editor = CellEditor();
    if (!editor || delegate_->CheckEditor(editor)) return true;
    editor->setFocus(Qt::OtherFocusReason);
    return false;
}

// With save true, the entry is checked first and committed; a refused entry keeps the editor open
// and gives false. With save false, the editor is closed with RevertModelCache and the typed text
// is dropped.
bool SendListTable::EndEdit(bool save) {
    QLineEdit* editor = CellEditor();
    if (!editor) return true;
    if (save) {
        if (!EditorAccepts()) return false;
        commitData(editor);
    }
    QTableView::closeEditor(editor, save ? QAbstractItemDelegate::SubmitModelCache : QAbstractItemDelegate::RevertModelCache);
    return true;
}

// No current index (row -1) gives row 1, and in ActiveCol the active column, so callers always get
// a valid list cell.
int SendListTable::ActiveRow() const { return std::clamp(currentIndex().row(), 1, core::kSeLiRows); }

int SendListTable::ActiveCol() const { return std::clamp(currentIndex().column(), kSeLiColAkt, kSeLiColQua); }

void SendListTable::SetActiveCell(int row, int column) {
    if (!model()) return;
    const QModelIndex i = model()->index(std::clamp(row, 1, core::kSeLiRows), std::clamp(column, kSeLiColAkt, kSeLiColQua));
    // NoUpdate moves only the current cell; the selected rows stay as they were.
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
}

void SendListTable::SelRange(int& first, int& last) const { platform::TabSelBereich(this, first, last); }

bool SendListTable::HasSelection() const {
    if (!selectionModel() || !selectionModel()->hasSelection()) return false;
    int first = 0;
    int last = 0;
    SelRange(first, last);
    // A selection that TabSelBereich cannot turn into a row range (first not above 0) counts as
    // none.
    return first > 0;
}

// Moves wrap at the row ends. Right or Tab from the qualifier of row 7 goes to the active column
// of row 8, and Backtab from the active column of row 8 goes back to row 7's qualifier. At row 1
// and the last row the cursor stays where it is.
QModelIndex SendListTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex cur = currentIndex();
    if (model() && cur.isValid()) {
        if ((action == MoveRight || action == MoveNext) && cur.column() >= kSeLiColQua)
            return cur.row() < core::kSeLiRows ? model()->index(cur.row() + 1, kSeLiColAkt) : cur;
        if (action == MovePrevious && cur.column() <= kSeLiColAkt)
            return cur.row() > 1 ? model()->index(cur.row() - 1, kSeLiColQua) : cur;
    }
    return QTableView::moveCursor(action, modifiers);
}

// Whole rows are selected. A left click clears the selection, Shift extends it, and Ctrl toggles a
// row. Other mouse buttons leave the selection alone, so a right click keeps it for the edit menu.
// Dragging with the left button selects rows. Keys clear the selection unless Shift extends it,
// and Space changes nothing.
QItemSelectionModel::SelectionFlags SendListTable::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    if (!event) return QTableView::selectionCommand(index, event);
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        const auto* me = static_cast<const QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) return QItemSelectionModel::NoUpdate;
        if (me->modifiers() & Qt::ShiftModifier) return QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows;
        if (me->modifiers() & Qt::ControlModifier) return QItemSelectionModel::Toggle | QItemSelectionModel::Rows;
        return QItemSelectionModel::Clear;
    }
    if (type == QEvent::MouseMove) {
        const auto* me = static_cast<const QMouseEvent*>(event);
        if (!(me->buttons() & Qt::LeftButton)) return QItemSelectionModel::NoUpdate;
        if (me->modifiers() & Qt::ControlModifier) return QItemSelectionModel::Select | QItemSelectionModel::Rows;
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    if (type == QEvent::MouseButtonRelease) return QItemSelectionModel::NoUpdate;
    if (type == QEvent::KeyPress) {
        const auto* ke = static_cast<const QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Space || ke->key() == Qt::Key_Select) return QItemSelectionModel::NoUpdate;
        if (ke->modifiers() & Qt::ShiftModifier) return QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows;
        return QItemSelectionModel::Clear;
    }
    return QTableView::selectionCommand(index, event);
}

void SendListTable::keyPressEvent(QKeyEvent* event) {
    // Shortcuts are accepted even with no handler set, so the view's own copy handling never runs.
    const auto call = [event](const std::function<void()>& f) {
        if (f) f();
        event->accept();
    };
    if (event->matches(QKeySequence::Copy)) return call(onCopy);
    if (event->matches(QKeySequence::Cut)) return call(onCut);
    if (event->matches(QKeySequence::Paste)) return call(onPaste);
    // Only outside editing; in an open cell Enter is handled by the delegate's filter.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        // Enter moves to the right as Tab does.
        const QModelIndex next = moveCursor(MoveNext, event->modifiers());
        if (next.isValid()) selectionModel()->setCurrentIndex(next, QItemSelectionModel::Clear);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Menu) {
        // The menu key opens the table menu at the centre of the current cell, as if it had been
        // clicked there.
        if (onMenu) onMenu(viewport()->mapToGlobal(visualRect(currentIndex()).center()));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void SendListTable::mousePressEvent(QMouseEvent* event) {
    // A refused entry keeps its cell: a click elsewhere does not take it away.
    if (!EditorAccepts()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void SendListTable::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!EditorAccepts()) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void SendListTable::contextMenuEvent(QContextMenuEvent* event) {
    // The event is always accepted, so the view never shows a default menu even when no handler is
    // set.
    if (onMenu) onMenu(event->globalPos());
    event->accept();
}

void SendListTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        // Tab and Enter in a cell move on without opening the next cell's editor.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        const QModelIndex next = moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
        if (next.isValid()) selectionModel()->setCurrentIndex(next, QItemSelectionModel::Clear);
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void SendListTable::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The base class runs first, so onActiveCellChanged sees the new current index.
    QTableView::currentChanged(current, previous);
    // The current cell is painted apart from the selection: both cells are drawn again.
    if (previous.isValid()) viewport()->update(visualRect(previous));
    if (current.isValid()) viewport()->update(visualRect(current));
    if (onActiveCellChanged) onActiveCellChanged();
}

void SendListTable::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // The handler runs after the base class has taken the focus.
    if (onFocusIn) onFocusIn();
}

}  // namespace z102::ui
