// The pick list of type identifications and causes of transmission beside a field or cell.
#include "ui/dialogs/TypePickList.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Texts.h"
#include "core/Vocabulary.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/WholeTexts.h"

namespace z102::ui {
namespace {

constexpr int kTxtCaption = 1165;   // + kind
constexpr int kTxtCauseTable = 1009;
constexpr int kOuterWidth = 310;
constexpr int kClientHeight = 569;
constexpr int kRightGap = 16;
constexpr int kFontPixels = 13;
constexpr int kResultOk = 1;
constexpr int kResultCancel = 2;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TfmTyp::TfmTyp(int x, int y, int kind, int count, const core::T_SeLiEl& element, QWidget* parent)
    : QDialog(parent), kind_(kind) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setPixelSize(kFontPixels);
    setFont(f);
    SetCtrlText(kTxtCaption + kind, this);
    // The pick list has no page of its own: F1 shows that of the window it was opened from, in
    // that window's help window.
    QWidget* opener = parent ? parent : QApplication::activeModalWidget();
    if (!opener) opener = QApplication::activeWindow();
    QWidget* owner = opener;
    while (owner && owner->parentWidget()) owner = owner->parentWidget();
    SetHelpContext(this, HelpContext(opener), owner);

    lbTyp = new QListWidget(this);
    lbTyp->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lbTyp);
    resize(kOuterWidth, kClientHeight);
    move(std::max(x - kOuterWidth - kRightGap, 0), y);

    // The position of the element's type among the supported types; -1 when it has none.
    const int p = core::TypIndex(element.typ) - 1;
    if (kind == kPickTypes) {
        const int n = std::clamp(count, 0, core::AllgVar.maxpicktyp);
        for (int i = 1; i <= n; ++i) lbTyp->addItem(Q(core::TypNameIdx(i)));
        Preselect(p >= 0 && p < n ? p : -1);
    } else if (kind == kPickCauses) {
        // The causes allowed for the type; for no supported type the list of all causes.
        causeTable_ = p + 1;
        const int n = core::TxtLaenge(kTxtCauseTable + causeTable_);
        for (int i = 1; i <= n; ++i) lbTyp->addItem(Q(core::UrsName(core::TypTabWert(causeTable_, i))));
        Preselect(core::TypTabPos(causeTable_, element.urs) - 1);
    }
    // A narrow window: a long entry is shortened, and named whole in its hint.
    ShortenEntriesToWidth(lbTyp);

    lbTyp->installEventFilter(this);
    connect(lbTyp, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { lbTypDblClick(); });
}

void TfmTyp::Preselect(int row) {
    if (row >= 0) {
        lbTyp->setCurrentRow(row);
        return;
    }
    // No entry: the view is told so itself, else it makes its first entry current when it gets
    // the focus, and Enter would take what the user never chose.
    lbTyp->setCurrentIndex(QModelIndex());
}

bool TfmTyp::FormKeyPress(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        done(kResultOk);
        return true;
    }
    if (key == Qt::Key_Escape) {
        done(kResultCancel);
        return true;
    }
    return false;
}

void TfmTyp::lbTypDblClick() { done(kResultOk); }

void TfmTyp::reject() { done(kResultCancel); }

bool TfmTyp::eventFilter(QObject* watched, QEvent* e) {
    // The form sees Enter and Esc before the list does.
    if (watched == lbTyp && e->type() == QEvent::KeyPress) {
        if (FormKeyPress(static_cast<QKeyEvent*>(e)->key())) return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TfmTyp::Apply(int result, core::T_SeLiEl& element) const {
    if (result != kResultOk) return;
    const int i = lbTyp->currentRow();
    if (i < 0 || i >= lbTyp->count()) return;
    // Only a chosen (selected) entry counts, not one that is merely current.
    if (!lbTyp->item(i)->isSelected()) return;
    if (kind_ == kPickTypes) {
        element.typ = core::TypAusIndex(i + 1);
    } else if (kind_ == kPickCauses) {
        element.urs = static_cast<std::uint8_t>(core::TypTabWert(causeTable_, i + 1));
    }
}

int ShowTypWahl(int x, int y, int kind, int count, core::T_SeLiEl& element) {
    TfmTyp form(x, y, kind, count, element);
    const int r = form.exec() == kResultOk ? kResultOk : kResultCancel;
    form.Apply(r, element);
    return r;
}

}  // namespace z102::ui
