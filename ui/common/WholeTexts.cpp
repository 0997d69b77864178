// Controls that show their texts whole: the status line of the dialogs and editors, a drop-down
// list for a place of fixed width, lists as wide as their entries, entry fields as wide as their
// text, within the room the screen gives a window.
#include "ui/common/WholeTexts.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QSizeGrip>
#include <QStyledItemDelegate>
#include <QStyleOption>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>
#include <climits>

#include "ui/common/ControlTexts.h"

namespace z102::ui {
namespace {

// The status bar draws its text from 6 px past its left edge to 12 px before its right edge
// (or its size grip).
constexpr int kStatusTextLeft = 6;
constexpr int kStatusTextRight = 12;
// What the screen keeps beside a status line: the window's frame and margins around it.
constexpr int kScreenRoom = 64;
// A drop-down list draws its chosen entry 1 px inside its text field on either side.
constexpr int kComboTextInset = 1;
// An entry field draws its text 2 px inside its contents on either side, and its cursor 1 px wide.
constexpr int kLineEditTextInset = 2;
constexpr int kCursorWidth = 1;
// A width wide enough for any frame a style draws around an entry field.
constexpr int kProbeWidth = 1000;

// Entries no wider than the list's visible width: the list lays them out within it, and the
// delegate shortens a text that does not fit.
class WithinWidthDelegate final : public QStyledItemDelegate {
public:
    explicit WithinWidthDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setWidth(std::min(s.width(), list_->viewport()->width()));
        return s;
    }

private:
    QListWidget* list_;
};

// The width a combo box has for its chosen entry's text.
int ComboTextRoom(const QComboBox* combo) {
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    return std::max(field.width() - 2 * kComboTextInset, 0);
}

}  // namespace

// ---------------------------------------------------------------- status line

HintStatusBar::HintStatusBar(QWidget* parent) : QStatusBar(parent) {
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) {
        // A text wider than the line asks for more room.
        if (fontMetrics().horizontalAdvance(text) > TextRoom()) updateGeometry();
        ShowWholeTextAsHint();
    });
}

int HintStatusBar::TextRoom() const {
    int right = width() - kStatusTextRight;
    if (const QSizeGrip* grip = findChild<QSizeGrip*>(); grip != nullptr && grip->isVisible()) right = std::min(right, grip->x());
    return std::max(right - kStatusTextLeft, 0);
}

int HintStatusBar::WantedWidth() const {
    const QFontMetrics fm = fontMetrics();
    int widest = fm.horizontalAdvance(currentMessage());
    const QWidget* form = window();
    for (const QWidget* w : form->findChildren<QWidget*>()) {
        if (w->window() != form || w->focusPolicy() == Qt::NoFocus) continue;
        if (const int tag = CtrlTag(w); tag > 0) widest = std::max(widest, fm.horizontalAdvance(Txt(tag)));
    }
    int wanted = widest + width() - TextRoom();
    if (const QScreen* s = screen(); s != nullptr) wanted = std::min(wanted, s->availableGeometry().width() - kScreenRoom);
    return wanted;
}

QSize HintStatusBar::sizeHint() const { return QStatusBar::sizeHint().expandedTo(QSize(WantedWidth(), 0)); }

QSize HintStatusBar::minimumSizeHint() const {
    return QStatusBar::minimumSizeHint().expandedTo(QSize(WantedWidth(), 0));
}

void HintStatusBar::paintEvent(QPaintEvent* e) {
    const QString text = currentMessage();
    if (fontMetrics().horizontalAdvance(text) <= TextRoom()) {
        QStatusBar::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &opt, &p, this);
    p.setPen(palette().windowText().color());
    p.drawText(QRect(kStatusTextLeft, 0, TextRoom(), height()), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(text, Qt::ElideRight, TextRoom()));
}

void HintStatusBar::resizeEvent(QResizeEvent* e) {
    QStatusBar::resizeEvent(e);
    ShowWholeTextAsHint();
}

void HintStatusBar::ShowWholeTextAsHint() {
    const QString text = currentMessage();
    setToolTip(fontMetrics().horizontalAdvance(text) > TextRoom() ? text : QString());
}

// ---------------------------------------------------------------- drop-down list

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString&) { ShowWholeTextAsHint(); });
}

int ElidingComboBox::TextRoom() const { return ComboTextRoom(this); }

bool ElidingComboBox::Shortened() const {
    return !isEditable() && fontMetrics().horizontalAdvance(currentText()) > TextRoom();
}

void ElidingComboBox::paintEvent(QPaintEvent* e) {
    if (!Shortened()) {
        QComboBox::paintEvent(e);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, TextRoom());
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void ElidingComboBox::resizeEvent(QResizeEvent* e) {
    QComboBox::resizeEvent(e);
    ShowWholeTextAsHint();
}

void ElidingComboBox::ShowWholeTextAsHint() { setToolTip(Shortened() ? currentText() : QString()); }

int WidenToWidestEntry(QComboBox* combo, const QStringList& entries, int most) {
    if (combo == nullptr) return 0;
    int widest = 0;
    for (const QString& e : entries) widest = std::max(widest, combo->fontMetrics().horizontalAdvance(e));
    const int wider = std::clamp(widest - ComboTextRoom(combo), 0, std::max(most, 0));
    combo->resize(combo->width() + wider, combo->height());
    return wider;
}

// ---------------------------------------------------------------- windows and fields

int ScreenWidthFor(const QWidget* window) {
    const QScreen* s = window != nullptr ? window->screen() : nullptr;
    if (s == nullptr) s = QGuiApplication::primaryScreen();
    return s != nullptr ? std::max(s->availableGeometry().width() - kScreenRoom, 0) : INT_MAX;
}

int FieldWidthFor(const QLineEdit* field, const QString& text) {
    // As the field draws its text: 2 px inside the contents that the style leaves within its
    // frame on either side, beside the cursor, within its text margins and contents margins.
    QStyleOptionFrame opt;
    opt.initFrom(field);
    opt.rect = QRect(0, 0, kProbeWidth, std::max(field->height(), 1));
    opt.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    opt.features = QStyleOptionFrame::None;
    const int frame = kProbeWidth - field->style()->subElementRect(QStyle::SE_LineEditContents, &opt, field).width();
    const QMargins textMargins = field->textMargins();
    const QMargins contents = field->contentsMargins();
    return field->fontMetrics().horizontalAdvance(text) + 2 * kLineEditTextInset + kCursorWidth + textMargins.left() +
           textMargins.right() + contents.left() + contents.right() + frame;
}

int WidenToText(QLineEdit* field, int most) {
    if (field == nullptr) return 0;
    const int have = std::max(field->minimumWidth(), field->sizeHint().width());
    const int wider = std::clamp(FieldWidthFor(field, field->text()) - have, 0, std::max(most, 0));
    if (wider > 0) field->setMinimumWidth(have + wider);
    return wider;
}

// ---------------------------------------------------------------- list

void WidenToWidestEntry(QListWidget* list) {
    if (list == nullptr) return;
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setMinimumWidth(std::max(list->minimumWidth(), list->sizeHintForColumn(0) + 2 * list->frameWidth() + scrollBar));
}

void ShortenEntriesToWidth(QListWidget* list) {
    if (list == nullptr) return;
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideRight);
    list->setItemDelegate(new WithinWidthDelegate(list));
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (item->toolTip().isEmpty()) item->setToolTip(item->text());
    }
}

}  // namespace z102::ui
