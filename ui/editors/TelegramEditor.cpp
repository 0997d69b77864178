// The telegram editor window: its controls and their rows, the working copy to the form and back,
// the changes that act at once, storing, sending, the keys, and telegram files.

#include "ui/editors/TelegramEditor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOption>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/Addresses.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/Protocol.h"
#include "core/SendFiles.h"
#include "core/SendRecords.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "core/Vocabulary.h"
#include "interpret/NameTables.h"
#include "link/RawTelegram.h"
#include "link/Scheduling.h"
#include "platform/qt/FormHelpers.h"
#include "ui/common/CheckList.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/WholeTexts.h"
#include "ui/dialogs/TypePickList.h"

namespace z102::ui {

using core::AllgVar;

int SeTeNr = 1;
core::T_SeTe SeTeBuf{};
int SeTeTypPos = 0;
std::uint32_t SeTeStartTick = 0;

namespace {

constexpr int kHelpContext = 5100;
using platform::kBelowMainWindowTop;

// Program texts.
constexpr int kTxtCaption = 1188;
constexpr int kTxtCaptionEnd = 1189;
constexpr int kTxtName = 884;
constexpr int kTxtTrigger = 1490;
constexpr int kTxtParameter = 848;
constexpr int kTxtMinute = 934;
constexpr int kTxtSender = 493;
constexpr int kTxtSends = 830;
constexpr int kTxtInterval = 853;
constexpr int kTxtLinkAdr = 841;
constexpr int kTxtType = 490;
constexpr int kTxtCause = 492;
constexpr int kTxtTestNeg = 821;
constexpr int kTxtCa = 835;
constexpr int kTxtRecordAdr = 496;
constexpr int kTxtOa = 838;
constexpr int kTxtOaHint = 839;
constexpr int kTxtStandard = 331;
constexpr int kTxtFirstAdr = 780;
constexpr int kTxtValue = 729;
constexpr int kTxtValueUnit = 730;  // + type position
constexpr int kTxtValueFormat = 936;  // + type index
constexpr int kTxtQualifier = 725;
constexpr int kTxtSpq = 727;
constexpr int kTxtSeqHead = 728;
constexpr int kTxtSeqHint = 828;
constexpr int kTxtProductCode = 335;
constexpr int kTxtQuaFlags = 1087;
constexpr int kTxtTimeTag = 822;
constexpr int kTxtTimeHint = 823;
constexpr int kTxtFlags = 825;
constexpr int kTxtDateHint = 826;
constexpr int kTxtTimeFlags = 370;
constexpr int kTxtEti = 371;
constexpr int kTxtPti = 373;
constexpr int kTxtTimeTag2 = 813;
constexpr int kTxtFlags2 = 815;
constexpr int kTxtMemoHint = 801;
constexpr int kTxtFrameFile = 2097;     // its hint follows
constexpr int kTxtTextLineHint = 2099;
constexpr int kTxtSend = 675;
constexpr int kTxtLoad = 1380;
constexpr int kTxtSave = 1381;
constexpr int kTxtFileName = 1386;
constexpr int kTxtDiscardChanges = 1165;
constexpr int kTxtPickHint = 2080;
constexpr int kTxtCauseTable = 1009;  // + type index: the allowed causes

// Ranges of the entry fields.
constexpr std::int32_t kTriggerParamMax = 272;
constexpr std::int32_t kMaxMinute = 59;
constexpr std::int32_t kRepeatCountMax = 100000;
constexpr std::int32_t kRepeatIntervalMax = 1000000;
constexpr std::int32_t kMaxByte = 255;
constexpr std::int32_t kMaxSpq = 127;
constexpr std::int32_t kMaxSeq = 31;
constexpr std::int32_t kMaxTariff = 3;
using core::kFirstTimedTrigger;
constexpr int kNameMax = 79;

// Layout classes of the 48 type positions: the 44 supported types in ascending order, then four
// entries beyond the list.
constexpr std::array<std::uint8_t, 48> kTypeClasses = {
    1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 1..13
    3, 4, 5,                                // 70, 71, 72
    0, 0, 6, 0, 0, 9, 7, 8,                 // 100..107
    0, 9, 7, 8, 0, 9, 7, 8,                 // 108..115
    0, 9, 7, 8, 10, 10, 10, 10,             // 116..123
    11, 11, 11, 11,                         // 128..131
    2, 4, 0, 0};

// Geometry of the design, in pixels.
constexpr int kFormWidth = 600;
constexpr int kMargin = 8;
constexpr int kLabelWidth = 110;
constexpr int kFieldLeft = 122;
constexpr int kDesignRow = 27;
constexpr int kMemoDesignHeight = 224;
constexpr int kMemoRightGap = 20;
constexpr int kPlainLabelBelowTop = 2;
constexpr int kCheckBelowTop = 3;
constexpr int kCaWidth = 200;
constexpr int kUpDownWidth = 16;
constexpr int kButtonWidth = 90;
// The character code of Enter, as the dialogs' key handler takes it.
constexpr int kKeyEnter = 13;

// The characters of user mask 1 (number fields, upper case forced) and 2 (the same set as typed).
enum class Mask { Any, Numbers, NumbersAsTyped, Digits, Value };

bool MaskAllows(Mask mask, char32_t c) {
    switch (mask) {
        case Mask::Any:
            return c != AllgVar.tz;
        case Mask::Numbers:
        case Mask::NumbersAsTyped:
            return c < 0x10000 && MaskValidator::Allowed(QChar(static_cast<char16_t>(c)));
        case Mask::Digits:
            return c >= U'0' && c <= U'9';
        case Mask::Value:
            // The value of a floating-point type may carry the sign of its exponent.
            return c == U'+' || (c < 0x10000 && MaskValidator::Allowed(QChar(static_cast<char16_t>(c))));
    }
    return false;
}

void SetMask(QLineEdit* field, Mask mask) { field->setProperty("mask", static_cast<int>(mask)); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::int32_t FieldInt(const QLineEdit* f, std::int32_t old) {
    std::int32_t v = 0;
    return core::StrToInt(f->text().toStdString(), v) ? v : old;
}

bool InRange(const QString& text, std::int32_t min, std::int32_t max) {
    std::int32_t v = 0;
    return core::StrZuIntBer(text.toStdString(), min, max, v);
}

// A text written by the program into a field; a field whose text is still that one holds the
// working copy's value, which is then not parsed back (parsing a shown float or a common address
// with its name would not always give the same bits).
void SetShown(QLineEdit* f, const QString& text) {
    f->setText(text);
    f->setProperty("shown", text);
}
bool Edited(const QLineEdit* f) { return f->text() != f->property("shown").toString(); }

// Dates and times of the time tags: days since 30 December 1899 and fractions of a day.
const QDate kDateZero(1899, 12, 30);
const QDate kDateMax(9999, 12, 31);
constexpr double kSecondsPerDay = 86400.0;

QDate DateOf(double days) {
    if (!std::isfinite(days)) return kDateZero;
    const double d = std::floor(days);
    if (d <= 0 || d > static_cast<double>(kDateZero.daysTo(kDateMax))) return kDateZero;
    return kDateZero.addDays(static_cast<qint64>(d));
}

QTime TimeOf(double fraction) {
    if (!std::isfinite(fraction) || fraction <= 0) return QTime(0, 0);
    const double s = std::nearbyint(fraction * kSecondsPerDay);
    const int secs = s >= kSecondsPerDay ? 86399 : static_cast<int>(s);
    return QTime(0, 0).addSecs(secs);
}

QLabel* NewLabel(QWidget* parent, int x, int width) {
    auto* l = new QLabel(parent);
    l->setGeometry(x, 0, width, 20);
    return l;
}

QLineEdit* NewField(QWidget* parent, int x, int width, int labelX = -1, int labelWidth = kLabelWidth) {
    auto* f = new QLineEdit(parent);
    f->setGeometry(x, 0, width, f->sizeHint().height());
    if (labelX >= 0) {
        QLabel* l = NewLabel(parent, labelX, labelWidth);
        l->setBuddy(f);
    }
    return f;
}

// A combo box whose list drops down below it with the box's number of lines and a scroll bar for
// the rest (the style's own pop-up would grow to the height of the screen), as wide as its widest
// entry, so that every entry shows whole. Combo is the box it is: one that shows its chosen entry
// as it is, or one that shortens it where its place is narrower.
template <class Combo>
class DropDownCombo final : public Combo {
public:
    explicit DropDownCombo(QWidget* parent) : Combo(parent) {
        this->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    }
    void showPopup() override {
        QAbstractItemView* v = this->view();
        v->setMinimumWidth(v->sizeHintForColumn(0) + v->verticalScrollBar()->sizeHint().width() + 2 * v->frameWidth());
        Combo::showPopup();
    }
};

// Whether a combo box's place may be narrower than its entries: the chosen entry is then shortened
// with "…" and named whole in the box's hint.
enum class Chosen { Whole, Shortened };

QComboBox* NewCombo(QWidget* parent, int x, int width, int visibleItems, Chosen chosen) {
    QComboBox* c = nullptr;
    if (chosen == Chosen::Shortened) c = new DropDownCombo<ElidingComboBox>(parent);
    else c = new DropDownCombo<QComboBox>(parent);
    c->setGeometry(x, 0, width, c->sizeHint().height());
    c->setMaxVisibleItems(visibleItems);
    QLabel* l = NewLabel(parent, kMargin, kLabelWidth);
    l->setBuddy(c);
    return c;
}

QListWidget* NewCheckList(QWidget* parent, int x, int width, const std::vector<std::string>& items) {
    auto* l = new QListWidget(parent);
    l->setFlow(QListView::LeftToRight);
    l->setWrapping(false);
    l->setFrameShape(QFrame::NoFrame);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setAutoFillBackground(false);
    ChlbSetItems(l, items);
    const int n = std::max<int>(1, static_cast<int>(items.size()));
    l->setGridSize(QSize(width / n, 20));
    l->setGeometry(x, 0, width, 22);
    SetCtrlTag(l, kTagHintChoose);
    return l;
}

void SetLabelOf(QWidget* field, int n) {
    if (QLabel* l = AttachedLabel(field)) l->setText(Txt(n));
}

// The editor's status bar: the hint of the control that has the focus, wrapped onto two lines so
// that a long hint shows whole within the fixed width of the window. Its message is shown by a
// label of its own instead of being drawn on one line.
class HintBar final : public QStatusBar {
public:
    explicit HintBar(QWidget* parent) : QStatusBar(parent), text_(new QLabel(this)) {
        setSizeGripEnabled(false);
        text_->setTextFormat(Qt::PlainText);
        text_->setWordWrap(true);
        text_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        text_->setMinimumHeight(2 * text_->fontMetrics().lineSpacing() + text_->contentsMargins().top() +
                                text_->contentsMargins().bottom());
        addPermanentWidget(text_, 1);
        connect(this, &QStatusBar::messageChanged, text_, &QLabel::setText);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOption opt;
        opt.initFrom(this);
        style()->drawPrimitive(QStyle::PE_PanelStatusBar, &opt, &p, this);
    }

private:
    QLabel* text_;
};

// A text line's octets as the memo shows them: each octet the character of its code, CR LF (or a
// lone CR or LF) a line break.
QString TextLineToMemo(const core::T_SeTe& t) {
    const int n = std::clamp(t.rohanz, 0, static_cast<int>(sizeof t.roh));
    QString text;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t b = t.roh[i];
        if (b == '\r' && i + 1 < n && t.roh[i + 1] == '\n') continue;
        text += b == '\r' ? QChar(u'\n') : QChar(static_cast<char16_t>(b));
    }
    return text;
}

// The flags TIS, IV and SU of a time tag into its check list.
void FlagsToForm(QListWidget* flags, const core::T_SeZeit& tag) {
    if (flags->count() < 3) return;
    flags->item(0)->setCheckState(tag.tis != 0 ? Qt::Checked : Qt::Unchecked);
    flags->item(1)->setCheckState(tag.iv != 0 ? Qt::Checked : Qt::Unchecked);
    flags->item(2)->setCheckState(tag.su != 0 ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

// ---------------------------------------------------------------- free functions

int SeTeTypKl(int pos) {
    if (pos < 0 || pos >= static_cast<int>(kTypeClasses.size())) return 0;
    return kTypeClasses[static_cast<std::size_t>(pos)];
}

bool SeTeGleich(const core::T_SeTe& a, const core::T_SeTe& b) {
    core::T_SeTe x = a;
    x.k.ilo = b.k.ilo;
    x.k.faellig = b.k.faellig;
    x.k.zustand = b.k.zustand;
    return std::memcmp(&x, &b, sizeof x) == 0;
}

void TakeEngineState(core::T_SeTe& buf, const core::T_SeTe& base, const core::T_SeTe& stored) {
    buf.k.gesendet = stored.k.gesendet;
    buf.k.zeilen = stored.k.zeilen;
    buf.k.faellig = stored.k.faellig;
    buf.k.zustand = stored.k.zustand;
    buf.k.antyp = stored.k.antyp;
    buf.k.zeilenliste = stored.k.zeilenliste;
    buf.k.hwnd = stored.k.hwnd;
    if (buf.k.el.wert == base.k.el.wert) buf.k.el.wert = stored.k.el.wert;
    if (buf.k.qwert == base.k.qwert) buf.k.qwert = stored.k.qwert;
    if (buf.k.anzahl == base.k.anzahl) buf.k.anzahl = stored.k.anzahl;
}

void FillTypCombo(QComboBox* combo) {
    combo->clear();
    for (int i = 1; i <= AllgVar.maxpicktyp; ++i) combo->addItem(Q(core::TypNameIdx(i)));
}

void FillUrsCombo(QComboBox* combo, int pos, core::T_SeTeKopf& k) {
    combo->clear();
    const int i = pos + 1;
    const int n = core::TxtLaenge(kTxtCauseTable + i);
    for (int p = 1; p <= n; ++p) combo->addItem(Q(core::UrsName(core::TypTabWert(i, p))));
    if (n <= 0) return;
    int p = core::TypTabPos(i, k.el.urs);
    if (p == 0) p = core::TypTabPos(i, 3);
    if (p == 0) p = 1;
    k.el.urs = static_cast<std::uint8_t>(core::TypTabWert(i, p));
    combo->setCurrentIndex(p - 1);
}

// ---------------------------------------------------------------- up-down buttons

UpDownButtons::UpDownButtons(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    up = new QToolButton(this);
    down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    QObject::connect(up, &QToolButton::clicked, this, [this] {
        if (onStep) onStep(1);
    });
    QObject::connect(down, &QToolButton::clicked, this, [this] {
        if (onStep) onStep(-1);
    });
}

void UpDownButtons::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int h = height() / 2;
    up->setGeometry(0, 0, width(), h);
    down->setGeometry(0, h, width(), height() - h);
}

// ---------------------------------------------------------------- opening

TfmSeTe::TfmSeTe(int n, QWidget* mainWindow) : EditorWindow(kTelegramEditor, std::clamp(n, 1, 12), mainWindow) {
    setObjectName(QStringLiteral("fmSeTe"));
    SeTeStartTick = AllgVar.Tick + 3;
    core::T_SeTe& stored = core::SeTeTab.t[Number() - 1];
    // Opening the editor cancels a pending send of the telegram.
    stored.k.zustand = core::kZustIdle;
    SeTeBuf = stored;
    SeTeNr = Number();
    base_ = stored;
    fileDialog = [this](bool save) { return SeDialogExec(save); };
    FormCreate();
}

TfmSeTe::~TfmSeTe() {
    // The field checks use this editor: they go first, then the editor is hidden while whole.
    entry->Detach();
    EndWhole();
}

void TfmSeTe::CreateControls() {
    const int h = QLineEdit().sizeHint().height();
    row_ = std::max(kDesignRow, h + 5);

    sfBez = NewField(this, kFieldLeft, kFormWidth - kFieldLeft - 16, kMargin);
    sfBez->setMaxLength(kNameMax);
    SetMask(sfBez, Mask::Any);
    // The trigger and cause boxes share their rows with other fields: a long entry chosen is
    // shortened there. The type box is made as wide as its entries once their texts are known.
    cbAnst = NewCombo(this, kFieldLeft, 200, 13, Chosen::Shortened);
    sfTypN = NewField(this, 430, 60, 340, 85);
    sfTypN->setMaxLength(3);
    SetMask(sfTypN, Mask::Numbers);
    sfSend = NewField(this, kFieldLeft, 30, kMargin);
    sfSend->setMaxLength(1);
    SetMask(sfSend, Mask::Digits);
    sfAnzT = NewField(this, 245, 80, 165, 78);
    sfAnzT->setMaxLength(7);
    SetMask(sfAnzT, Mask::Numbers);
    sfWZt = NewField(this, 430, 100, 340, 85);
    sfWZt->setMaxLength(11);
    SetMask(sfWZt, Mask::Numbers);
    cbLA = NewCombo(this, kFieldLeft, 120, 16, Chosen::Whole);
    cbTyp = NewCombo(this, kFieldLeft, kFormWidth - kFieldLeft - 16, 14, Chosen::Whole);
    cbUrs = NewCombo(this, kFieldLeft, 260, 12, Chosen::Shortened);
    chlbTestNeg = NewCheckList(this, kFieldLeft + 270, 200, core::TxtCommaList(kTxtTestNeg));
    caWidth_ = kCaWidth;
    oaLeft_ = kFieldLeft;
    memoLeft_ = kMargin;
    sfCA = NewField(this, kFieldLeft, caWidth_, kMargin);
    sfCA->setMaxLength(255);
    SetMask(sfCA, Mask::NumbersAsTyped);
    sfListN = NewField(this, kFieldLeft, 60, kMargin);
    sfListN->setMaxLength(4);
    SetMask(sfListN, Mask::Numbers);

    // The variable rows; hidden until a layout class shows them.
    sfOA = NewField(this, oaLeft_, 60, kMargin);
    sfOA->setMaxLength(4);
    SetMask(sfOA, Mask::Numbers);
    udOA = new UpDownButtons(this);
    udOA->setGeometry(oaLeft_ + 62, 0, kUpDownWidth, h);
    lblData = NewLabel(this, kMargin, kLabelWidth);
    sfData = NewField(this, kFieldLeft, caWidth_);
    sfData->setMaxLength(32);
    SetMask(sfData, Mask::Value);
    udData = new UpDownButtons(this);
    udData->setGeometry(kFieldLeft + caWidth_ + 2, 0, kUpDownWidth, h);
    sfQua = NewField(this, oaLeft_, caWidth_, kMargin);
    sfQua->setMaxLength(11);
    SetMask(sfQua, Mask::Numbers);
    chlbQua = NewCheckList(this, oaLeft_, caWidth_ * 3 / 4 - 6, core::TxtCommaList(kTxtQuaFlags));
    lblQua = NewLabel(this, oaLeft_ + caWidth_ + 8, kFormWidth - oaLeft_ - caWidth_ - 16);

    auto timeTagRow = [this, h](QLabel*& lblDat, QDateEdit*& dat, QTimeEdit*& tim, QLabel*& lblFlags,
                                QListWidget*& flags, QLabel*& lblE, QLineEdit*& eti, QLabel*& lblP, QLineEdit*& pti) {
        lblDat = NewLabel(this, kMargin, kLabelWidth);
        dat = new QDateEdit(this);
        dat->setCalendarPopup(true);
        dat->setDateRange(kDateZero, kDateMax);
        QString fmt = QLocale().dateFormat(QLocale::ShortFormat);
        if (!fmt.contains(QStringLiteral("yyyy"))) fmt.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        dat->setDisplayFormat(fmt);
        dat->setGeometry(kFieldLeft, 0, 120, h);
        tim = new QTimeEdit(this);
        tim->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        tim->setGeometry(kFieldLeft + 126, 0, 90, h);
        lblFlags = NewLabel(this, kMargin, kLabelWidth);
        flags = NewCheckList(this, kFieldLeft, 150, core::TxtCommaList(kTxtTimeFlags));
        lblE = NewLabel(this, 282, 36);
        eti = NewField(this, 320, 28);
        lblP = NewLabel(this, 356, 36);
        pti = NewField(this, 394, 28);
        for (QLineEdit* f : {eti, pti}) {
            f->setMaxLength(1);
            SetMask(f, Mask::Digits);
        }
    };
    timeTagRow(lblDatum, edDatum, edZeit, lblZeitKenn, chlbTisIv, lblEti, sfEti, lblPti, sfPti);
    timeTagRow(lblDatum2, edDatum2, edZeit2, lblZeitKenn2, chlbTisIv2, lblEti2, sfEti2, lblPti2, sfPti2);

    Memo = new QPlainTextEdit(this);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    Memo->setFont(fixed);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    sfDatei = NewField(this, kFieldLeft, kFormWidth - kFieldLeft - 16, kMargin);
    sfDatei->setReadOnly(true);

    // Send stands before OK; FormCreate places the buttons.
    const DialogButtons foot = MakeDialogButtons(this, {.texts = {kTxtSend, kTxtButtonOK, kTxtButtonCancel, kTxtButtonHelp}, .inRow = false});
    btnSend = foot.buttons[0];
    btnOK = foot.ok;
    btnAbbr = foot.cancel;
    btnHelp = foot.help;
    stbrSeTe = new HintBar(this);

    for (QWidget* w : std::initializer_list<QWidget*>{sfOA, udOA, lblData, sfData, udData, sfQua, chlbQua, lblQua,
                                                      lblDatum, edDatum, edZeit, lblZeitKenn, chlbTisIv, lblEti, sfEti,
                                                      lblPti, sfPti, lblDatum2, edDatum2, edZeit2, lblZeitKenn2,
                                                      chlbTisIv2, lblEti2, sfEti2, lblPti2, sfPti2, Memo, sfDatei}) {
        w->hide();
        if (QLabel* l = AttachedLabel(w)) l->hide();
    }
}

void TfmSeTe::FormCreate() {
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    SetHelpContext(this, kHelpContext, parentWidget());
    CreateControls();

    // Texts of the controls.
    setWindowTitle(Txt(kTxtCaption) + QString::number(Number()) + Txt(kTxtCaptionEnd));
    SetFieldLabel(kTxtName, sfBez);
    SetComboTexts(kTxtTrigger, cbAnst);
    SetFieldLabel(kTxtSender, sfSend);
    SetFieldLabel(kTxtSends, sfAnzT);
    SetFieldLabel(kTxtInterval, sfWZt);
    SetLabelOf(cbLA, kTxtLinkAdr);
    SetLabelOf(cbTyp, kTxtType);
    SetLabelOf(cbUrs, kTxtCause);
    SetCtrlTag(cbLA, kTagHintChoose);
    // The type and cause lists also open the pick list, and say so.
    SetCtrlTag(cbTyp, kTxtPickHint);
    SetCtrlTag(cbUrs, kTxtPickHint);
    SetFieldLabel(kTxtCa, sfCA);
    SetFieldLabel(kTxtRecordAdr, sfListN);
    SetFieldLabel(kTxtOa, sfOA);
    SetCtrlText(kTxtTimeTag, lblDatum);
    SetCtrlText(kTxtFlags, lblZeitKenn);
    SetCtrlText(kTxtEti, lblEti);
    SetCtrlText(kTxtPti, lblPti);
    SetCtrlTag(edDatum, kTxtDateHint);
    SetCtrlTag(edZeit, kTxtTimeHint);
    SetCtrlTag(sfEti, kTxtEti + 1);
    SetCtrlTag(sfPti, kTxtPti + 1);
    SetCtrlText(kTxtTimeTag2, lblDatum2);
    SetCtrlText(kTxtFlags2, lblZeitKenn2);
    lblEti2->setText(QStringLiteral("Eti"));
    lblPti2->setText(QStringLiteral("Pti"));
    SetCtrlTag(Memo, kTxtMemoHint);
    SetFieldLabel(kTxtFrameFile, sfDatei);

    pmLoadSave = new QMenu(this);
    QAction* miLoad = pmLoadSave->addAction(Txt(kTxtLoad));
    QAction* miSave = pmLoadSave->addAction(Txt(kTxtSave));
    connect(miLoad, &QAction::triggered, this, [this] { miLoadClick(); });
    connect(miSave, &QAction::triggered, this, [this] { miSaveClick(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmLoadSave->popup(mapToGlobal(p)); });

    // The entry controller: every field with its range or its check.
    entry = new EntryController(this);
    entry->AddField(sfBez, [](const QString& t) {
        // A name holding the separator could not be read back from a telegram file.
        return !t.contains(QString::fromUcs4(&AllgVar.tz, 1));
    });
    entry->AddField(sfTypN, [this](const QString& t) {
        return InRange(t, 0, cbAnst->currentIndex() >= kFirstTimedTrigger ? kMaxMinute : kTriggerParamMax);
    });
    entry->AddField(sfSend, [](const QString& t) { return InRange(t, 1, 2); });
    entry->AddField(sfAnzT, [](const QString& t) { return InRange(t, 0, kRepeatCountMax); });
    entry->AddField(sfWZt, [](const QString& t) { return InRange(t, 0, kRepeatIntervalMax); });
    entry->AddField(sfCA, [](const QString& t) {
        std::uint32_t v = 0;
        if (!core::CaAusStr(t.toStdString(), v)) return false;
        SeTeBuf.k.ca = static_cast<std::int32_t>(v);
        return true;
    });
    entry->AddField(sfListN, [](const QString& t) { return InRange(t, 0, kMaxByte); });
    entry->AddField(sfOA, [](const QString& t) { return InRange(t, 0, kMaxByte); });
    entry->AddField(sfData, [this](const QString& t) {
        const int pos = cbTyp->currentIndex() >= 0 ? cbTyp->currentIndex() : SeTeTypPos;
        std::uint32_t v = 0;
        if (!core::WertAusStr(core::TypAusIndex(pos + 1), t.toStdString(), v)) return false;
        SeTeBuf.k.el.wert = v;
        return true;
    });
    entry->AddField(sfQua, [this](const QString& t) {
        switch (ShownClass()) {
            case 1: return InRange(t, 0, kMaxSpq);
            case 2: return InRange(t, 0, kMaxSeq);
            default:
                return InRange(t, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        }
    });
    for (QLineEdit* f : {sfEti, sfPti, sfEti2, sfPti2})
        entry->AddField(f, [](const QString& t) { return InRange(t, 0, kMaxTariff); });

    // Handlers of the controls.
    connect(cbAnst, &QComboBox::currentIndexChanged, this, [this] { cbAnstChange(); });
    udData->onStep = [this](int dir) { udDataClick(dir); };
    udOA->onStep = [this](int dir) { udOAClick(dir); };
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAbbr, &QPushButton::clicked, this, [this] { btnAbbrClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    // The form sees the keys, focus changes and mouse clicks of its controls first.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    // Rows and placement.
    FitToTexts();
    PlaceFixedRows();
    if (QWidget* main = parentWidget()) move(platform::RechterRand(main, width()), main->y() + kBelowMainWindowTop);

    SeTeToForm();
    RebuildTabOrder();
    created_ = true;
    if (SeTeBuf.k.ilo != 0) platform::FokusSetzen(this, SeTeBuf.k.ilo);
    else sfBez->setFocus(Qt::OtherFocusReason);
}

void TfmSeTe::FitToTexts() {
    // The label column is as wide as the widest text its labels show, for any type: the controls
    // right of it move over, and the form widens by as much.
    QStringList texts = {Txt(kTxtOa), Txt(kTxtStandard), Txt(kTxtFirstAdr), Txt(kTxtQualifier), Txt(kTxtProductCode)};
    for (int pos = 0; pos < AllgVar.maxpicktyp; ++pos) texts << Txt(kTxtValue) + Txt(kTxtValueUnit + pos);
    const QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : controls)
        if (auto* l = qobject_cast<QLabel*>(w); l != nullptr && l->x() == kMargin) texts << l->text();
    int widest = kLabelWidth;
    for (const QString& t : texts) widest = std::max(widest, fontMetrics().horizontalAdvance(t));
    const int wider = widest - kLabelWidth;
    for (QWidget* w : controls) {
        if (w->isWindow()) continue;
        if (w->x() >= kFieldLeft) w->move(w->x() + wider, w->y());
        else if (qobject_cast<QLabel*>(w) != nullptr && w->x() == kMargin) w->resize(w->width() + wider, w->height());
    }
    oaLeft_ += wider;
    formWidth_ = kFormWidth + wider;
    // The type box shows whole every type it can show: those of its list and the type of a
    // telegram's own that the list does not hold. The name and the frame file reach as far.
    QStringList types;
    for (int t = 0; t <= std::numeric_limits<std::uint8_t>::max(); ++t) types << Q(core::TypListEntry(t));
    const int typesWider = WidenToWidestEntry(cbTyp, types);
    for (QWidget* w : {sfBez, sfDatei}) w->resize(w->width() + typesWider, w->height());
    formWidth_ += typesWider;
}

void TfmSeTe::PlaceFixedRows() {
    const bool laChoice = !core::LaOhneWahl();
    int top = kMargin;
    PlaceField(top, sfBez, true);
    top += row_;
    PlaceField(top, cbAnst, true);
    PlaceField(top, sfTypN, true);
    top += row_;
    PlaceField(top, sfSend, true);
    PlaceField(top, sfAnzT, true);
    PlaceField(top, sfWZt, true);
    top += row_;
    PlaceField(top, cbLA, laChoice);
    if (laChoice) top += row_;
    PlaceField(top, cbTyp, true);
    top += row_;
    PlaceField(top, cbUrs, true);
    PlaceCtrl(top + kCheckBelowTop, chlbTestNeg, true);
    top += row_;
    PlaceField(top, sfCA, true);
    top += row_;
    // The record address row is kept even when it is hidden.
    PlaceField(top, sfListN, laChoice);
    firstRowTop_ = top + row_;
    const int buttons = firstRowTop_ + 7 * row_;
    int x = formWidth_ - 4 * (kButtonWidth + 6) - kMargin;
    for (QPushButton* b : {btnSend, btnOK, btnAbbr, btnHelp}) {
        b->setGeometry(x, buttons, kButtonWidth, b->sizeHint().height());
        x += kButtonWidth + 6;
    }
    const int barTop = buttons + row_ + kMargin;
    const int barHeight = stbrSeTe->sizeHint().height();
    stbrSeTe->setGeometry(0, barTop, formWidth_, barHeight);
    setFixedSize(formWidth_, barTop + barHeight);
}

void TfmSeTe::RebuildTabOrder() {
    // One order for every class: the hidden controls are passed over. The fixed rows, the object
    // address and the value, the qualifier and time-tag rows, the memo, then the four buttons.
    const std::vector<QWidget*> order = {sfBez,   cbAnst,  sfTypN,   sfSend,   sfAnzT,  sfWZt,     cbLA,
                                         cbTyp,   cbUrs,   chlbTestNeg, sfCA,  sfListN, sfOA,      sfData,
                                         chlbQua, sfQua,   edDatum,  edZeit,   sfEti,   sfPti,     chlbTisIv,
                                         edDatum2, edZeit2, sfEti2,  sfPti2,   chlbTisIv2, Memo,   sfDatei, btnSend,
                                         btnOK,   btnAbbr, btnHelp};
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// ---------------------------------------------------------------- record and form

void TfmSeTe::SeTeToForm() {
    core::T_SeTeKopf& k = SeTeBuf.k;
    SetShown(sfBez, Q(k.name.str()));
    {
        const QSignalBlocker block(cbAnst);
        cbAnst->setCurrentIndex(k.ausl >= 0 && k.ausl < cbAnst->count() ? k.ausl : -1);
    }
    cbAnstChange();
    // Channel codes 1 and 3 (receive codes a file may hold) show the sender of their channel;
    // a code outside 1..4 shows sender 0, which names no channel.
    const int sender = k.kanal >= 1 && k.kanal <= 4 ? (k.kanal + 1) / 2 : 0;
    sfSend->setText(QString::number(sender));
    FillLaCombo(cbLA, SeTeBuf.k);
    sfSendExit();
    sfAnzT->setText(QString::number(k.anzahl));
    sfWZt->setText(QString::number(k.intervall));
    FillTypCombo(cbTyp);
    const int index = core::TypIndex(k.el.typ);
    if (index <= 0 || index > cbTyp->count()) {
        // A type the list does not hold is shown as it is, not as the first type of the list.
        SeTeTypPos = kTypPosOwn;
        ShowTypOwn(true);
    } else {
        SeTeTypPos = index - 1;
        cbTyp->setCurrentIndex(SeTeTypPos);
        ShowTypOwn(false);
        FillUrsCombo(cbUrs, SeTeTypPos, k);
    }
    ByteToChlb(chlbTestNeg, k.tpn);
    sfListN->setText(QString::number(k.radr));
    SetShown(sfCA, Q(interpret::CaAnzeige(static_cast<std::uint32_t>(k.ca))));
    sfOA->setText(QString::number(k.el.oa));
    DataToForm();
    const std::int32_t qua = k.el.typ == 1 ? k.el.quali >> 1 : static_cast<std::int32_t>(k.qwert);
    sfQua->setText(QString::number(qua));
    ShowTypFelder(SeTeTypPos, firstRowTop_, true);
    TimeTagToForm(TimeTag1(), k.zeit1);
    TimeTagToForm(TimeTag2(), k.zeit2);
}

void TfmSeTe::FormToSeTe() {
    core::T_SeTeKopf& k = SeTeBuf.k;
    k.ilo = platform::FormTag(this);
    if (Edited(sfBez)) k.name.set(core::Utf8Left(sfBez->text().toStdString(), kNameMax));
    if (cbAnst->currentIndex() >= 0) k.ausl = cbAnst->currentIndex();
    if (k.ausl < kFirstTimedTrigger) {
        k.auslpar = static_cast<std::uint16_t>(std::clamp(FieldInt(sfTypN, k.auslpar), 0, 0xFFFF));
    } else {
        k.auslmin = static_cast<std::uint16_t>(std::clamp(FieldInt(sfTypN, k.auslmin), 0, 0xFFFF));
    }
    std::int32_t sender = 0;
    if (core::StrToInt(sfSend->text().toStdString(), sender)) k.kanal = 2 * sender;
    k.anzahl = FieldInt(sfAnzT, k.anzahl);
    k.intervall = FieldInt(sfWZt, k.intervall);
    if (!cbLA->isHidden() && cbLA->currentIndex() >= 0) k.laidx = cbLA->currentIndex();
    core::TelLaWahl(k);
    // The raw bytes come from the memo only while it shows them; a text line's only when its line
    // was edited, so that octets the memo cannot show as they are (a lone CR) stay.
    const bool rawShown = k.el.typ >= link::kRawKindAsdu && k.el.typ <= link::kRawKindFrame && ShownClass() == kClassRaw;
    const bool lineEdited = k.el.typ == link::kRawKindText && SeTeTypPos == kTypPosOwn && !Memo->isHidden() &&
                            Memo->toPlainText() != Memo->property("shown").toString();
    if (rawShown || lineEdited) {
        std::u32string text;
        for (const char32_t c : Memo->toPlainText().toStdU32String()) {
            // A memo line ends with CR LF, as in the program's text files.
            if (c == U'\n') text += U'\r';
            text += c;
        }
        link::MemoToRaw(std::u32string_view(text), SeTeBuf);
    }
    k.tpn = ChlbToByte(chlbTestNeg);
    k.radr = static_cast<std::uint8_t>(FieldInt(sfListN, k.radr));
    if (Edited(sfCA)) {
        std::uint32_t ca = 0;
        if (core::CaAusStr(sfCA->text().toStdString(), ca)) k.ca = static_cast<std::int32_t>(ca);
    }
    k.el.oa = static_cast<std::uint32_t>(FieldInt(sfOA, static_cast<std::int32_t>(k.el.oa)));
    if (!sfData->isHidden() && Edited(sfData)) {
        std::uint32_t v = 0;
        if (core::WertAusStr(k.el.typ, sfData->text().toStdString(), v)) k.el.wert = v;
    }
    std::int32_t qua = 0;
    if (core::StrToInt(sfQua->text().toStdString(), qua)) {
        k.qwert = static_cast<std::uint32_t>(qua);
        if (k.el.typ == 1) k.el.quali = static_cast<std::uint8_t>((qua & 127) * 2);
    }
    FormToTimeTag(TimeTag1(), k.zeit1);
    FormToTimeTag(TimeTag2(), k.zeit2);
}

bool TfmSeTe::SeTeUnveraendert() {
    FormToSeTe();
    const core::T_SeTe& stored = core::SeTeTab.t[Number() - 1];
    TakeEngineState(SeTeBuf, base_, stored);
    return SeTeGleich(SeTeBuf, stored);
}

bool TfmSeTe::SeTeValid() {
    cbTypExit();
    if (!cbUrs->isHidden()) cbUrsExit();
    return entry->ValidateAll();
}

void TfmSeTe::SeTeSpeichern() {
    const bool changed = !SeTeUnveraendert();
    core::T_SeTe& stored = core::SeTeTab.t[Number() - 1];
    stored = SeTeBuf;
    if (changed) {
        AllgVar.setelisav = true;
        // The frame list of a type-133 telegram is read anew for the stored telegram; the list
        // it had is released once.
        core::TelDateiLaden(Number());
        SeTeBuf = stored;
        sfAnzT->setText(QString::number(SeTeBuf.k.anzahl));
        sfDatei->setText(Q(SeTeBuf.datei.str()));
        SetShown(sfCA, Q(interpret::CaAnzeige(static_cast<std::uint32_t>(SeTeBuf.k.ca))));
    }
    base_ = stored;
    if (stored.k.ausl >= kFirstTimedTrigger) AllgVar.anstzeit = true;
}

// ---------------------------------------------------------------- rows of the layout classes

TfmSeTe::TimeTagCtrls TfmSeTe::TimeTag1() const {
    return {lblDatum, edDatum, edZeit, lblZeitKenn, chlbTisIv, lblEti, sfEti, lblPti, sfPti};
}
TfmSeTe::TimeTagCtrls TfmSeTe::TimeTag2() const {
    return {lblDatum2, edDatum2, edZeit2, lblZeitKenn2, chlbTisIv2, lblEti2, sfEti2, lblPti2, sfPti2};
}

void TfmSeTe::ShowTypFelder(int pos, int top, bool show) {
    if (pos == kTypPosOwn) {
        ShowOwnFelder(show);
        return;
    }
    const int k = SeTeTypKl(pos);
    const core::T_SeTeKopf& h = SeTeBuf.k;
    switch (k) {
        case 1:
        case 2:
            ShowOA(top, show, k);
            ShowData(top + row_, show);
            ShowQua(top + 2 * row_, show, k);
            ShowTimeTag(TimeTag1(), h.zeit1, top + 3 * row_, show);
            break;
        case 3:
        case 9:
            ShowOA(top, show, k);
            ShowData(top + row_, show);
            break;
        case 4:
            ShowOA(top, show, k);
            ShowData(top + row_, show);
            ShowQua(top + 2 * row_, show, k);
            break;
        case 5:
        case 7:
            ShowTimeTag(TimeTag1(), h.zeit1, top, show);
            break;
        case 6:
            ShowTimeTag(TimeTag1(), h.zeit1, top, show);
            ShowTimeTag(TimeTag2(), h.zeit2, top + 2 * row_, show);
            break;
        case 8:
            ShowOA(top, show, k);
            ShowData(top + row_, show);
            ShowTimeTag(TimeTag1(), h.zeit1, top + 2 * row_, show);
            break;
        case 10:
            ShowOA(top, show, k);
            ShowData(top + row_, show);
            ShowTimeTag(TimeTag1(), h.zeit1, top + 2 * row_, show);
            ShowTimeTag(TimeTag2(), h.zeit2, top + 4 * row_, show);
            break;
        case kClassRaw:
            ShowAsduFelder(!show);
            ShowMemo(pos, show);
            break;
        default:
            break;
    }
    if (show && pos >= 0) lblData->setText(Txt(kTxtValue) + Txt(kTxtValueUnit + pos));
}

void TfmSeTe::ShowOA(int top, bool show, int layoutClass) {
    int label = kTxtOa;
    int hint = kTxtOaHint;
    if (layoutClass == 4) {
        label = kTxtStandard;
        hint = kTxtStandard + 1;
    } else if (layoutClass >= 8 && layoutClass <= 10) {
        label = kTxtFirstAdr;
    }
    if (show) {
        SetLabelOf(sfOA, label);
        SetCtrlTag(sfOA, hint);
    }
    PlaceField(top, sfOA, show);
    PlaceCtrl(top, udOA, show);
}

void TfmSeTe::ShowData(int top, bool show) {
    PlaceCtrl(top + kPlainLabelBelowTop, lblData, show);
    PlaceCtrl(top, sfData, show);
    PlaceCtrl(top, udData, show);
}

void TfmSeTe::ShowQua(int top, bool show, int layoutClass) {
    if (layoutClass == 2) {
        if (show) {
            ByteToChlb(chlbQua, SeTeBuf.k.el.quali);
            sfQua->setGeometry(oaLeft_ + caWidth_ * 3 / 4, sfQua->y(), caWidth_ / 4, sfQua->height());
            SetLabelOf(sfQua, kTxtQualifier);
            SetCtrlTag(sfQua, kTxtSeqHint);
            lblQua->setText(Txt(kTxtSeqHead));
        }
        PlaceCtrl(top + kCheckBelowTop, chlbQua, show);
    } else {
        if (show) {
            sfQua->setGeometry(oaLeft_, sfQua->y(), caWidth_, sfQua->height());
            const int label = layoutClass == 4 ? kTxtProductCode : kTxtQualifier;
            SetLabelOf(sfQua, label);
            SetCtrlTag(sfQua, label + 1);
            lblQua->setText(Txt(layoutClass == 4 ? kTxtProductCode : kTxtSpq));
        }
        // The flags belong to class 2 only.
        if (show) chlbQua->hide();
    }
    PlaceField(top, sfQua, show);
    PlaceCtrl(top + kPlainLabelBelowTop, lblQua, show);
}

void TfmSeTe::ShowTimeTag(const TimeTagCtrls& z, const core::T_SeZeit& tag, int top, bool show) {
    PlaceCtrl(top + kPlainLabelBelowTop, z.lblDate, show);
    PlaceCtrl(top, z.date, show);
    PlaceCtrl(top, z.time, show);
    const int second = top + row_;
    PlaceCtrl(second + kPlainLabelBelowTop, z.lblFlags, show);
    PlaceCtrl(second + kCheckBelowTop, z.flags, show);
    PlaceCtrl(second + kPlainLabelBelowTop, z.lblEti, show);
    PlaceCtrl(second, z.eti, show);
    PlaceCtrl(second + kPlainLabelBelowTop, z.lblPti, show);
    PlaceCtrl(second, z.pti, show);
    if (show) FlagsToForm(z.flags, tag);
}

void TfmSeTe::ShowAsduFelder(bool show) {
    PlaceField(cbUrs->y(), cbUrs, show);
    PlaceCtrl(chlbTestNeg->y(), chlbTestNeg, show);
    PlaceField(sfCA->y(), sfCA, show);
    PlaceField(sfListN->y(), sfListN, show && !cbLA->isHidden());
    // The object address returns with the rows of a class that has it.
    if (!show) PlaceField(sfOA->y(), sfOA, false);
    if (!show) PlaceCtrl(udOA->y(), udOA, false);
}

void TfmSeTe::PlaceMemo(bool show) {
    if (!show) {
        Memo->hide();
        Memo->setReadOnly(true);
        Memo->setFocusPolicy(Qt::NoFocus);
        return;
    }
    const int top = cbUrs->y();
    Memo->setGeometry(memoLeft_, top, width() - memoLeft_ - kMemoRightGap, kMemoDesignHeight * row_ / kDesignRow);
    Memo->setReadOnly(false);
    Memo->setFocusPolicy(Qt::StrongFocus);
    Memo->show();
}

void TfmSeTe::ShowOwnFelder(bool show) {
    const int typ = SeTeBuf.k.el.typ;
    const bool line = show && typ == link::kRawKindText;
    const bool file = show && typ == core::kTypFrameFile;
    // Neither a text line nor frames from a file take the cause, addresses or qualifiers of the
    // form: the line goes as it is, and each frame of the file carries its own.
    ShowAsduFelder(!line && !file);
    PlaceField(cbUrs->y(), sfDatei, file);
    if (file) sfDatei->setText(Q(SeTeBuf.datei.str()));
    PlaceMemo(line);
    if (line) {
        SetCtrlTag(Memo, kTxtTextLineHint);
        Memo->setPlainText(TextLineToMemo(SeTeBuf));
        // What the memo holds now, to tell an edit of the line from the line as it is.
        Memo->setProperty("shown", Memo->toPlainText());
    }
}

void TfmSeTe::ShowMemo(int pos, bool show) {
    PlaceMemo(show);
    if (!show) return;
    SetCtrlTag(Memo, kTxtMemoHint);
    const std::vector<std::string> lines = link::RawToMemo(SeTeBuf, pos, SeTeTypPos);
    QStringList text;
    for (const std::string& l : lines) text << Q(l);
    Memo->setPlainText(text.join(QLatin1Char('\n')));
    // The memo takes the focus once the focus change that showed it (leaving the type list) is
    // over; during the editor's creation the remembered control keeps it.
    if (created_) {
        QTimer::singleShot(0, this, [this] {
            if (!Closed() && !Memo->isHidden()) Memo->setFocus(Qt::OtherFocusReason);
        });
    }
}

// ---------------------------------------------------------------- time tags and value

void TfmSeTe::TimeTagToForm(const TimeTagCtrls& z, const core::T_SeZeit& tag) {
    const QDate d = DateOf(tag.datum);
    const QTime t = TimeOf(tag.zeit);
    z.date->setDate(d);
    z.date->setProperty("shown", d);
    z.time->setTime(t);
    z.time->setProperty("shown", t);
    z.eti->setText(QString::number(tag.eti));
    z.pti->setText(QString::number(tag.pti));
    // The flags are taken back from the boxes whether or not the type shows them: they show the
    // telegram's own, so that a type without time tags keeps them.
    FlagsToForm(z.flags, tag);
}

void TfmSeTe::FormToTimeTag(const TimeTagCtrls& z, core::T_SeZeit& tag) {
    // A date or time the user did not change keeps its stored value exactly (the edits show whole
    // days and seconds only).
    if (z.date->date() != z.date->property("shown").toDate())
        tag.datum = static_cast<double>(kDateZero.daysTo(z.date->date()));
    if (z.time->time() != z.time->property("shown").toTime())
        tag.zeit = z.time->time().msecsSinceStartOfDay() / 1000 / kSecondsPerDay;
    if (z.flags->count() >= 3) {
        tag.tis = z.flags->item(0)->checkState() == Qt::Checked ? 1 : 0;
        tag.iv = z.flags->item(1)->checkState() == Qt::Checked ? 1 : 0;
        tag.su = z.flags->item(2)->checkState() == Qt::Checked ? 1 : 0;
    }
    tag.eti = static_cast<std::uint8_t>(std::clamp(FieldInt(z.eti, tag.eti), 0, kMaxTariff));
    tag.pti = static_cast<std::uint8_t>(std::clamp(FieldInt(z.pti, tag.pti), 0, kMaxTariff));
}

void TfmSeTe::DataToForm() { SetShown(sfData, Q(core::WertZuStr(SeTeBuf.k.el.wert, SeTeTypPos + 1))); }

// ---------------------------------------------------------------- change handlers

void TfmSeTe::cbAnstChange() {
    const core::T_SeTeKopf& k = SeTeBuf.k;
    if (cbAnst->currentIndex() < kFirstTimedTrigger) {
        SetFieldLabel(kTxtParameter, sfTypN);
        sfTypN->setText(QString::number(k.auslpar));
    } else {
        SetFieldLabel(kTxtMinute, sfTypN);
        sfTypN->setText(QString::number(k.auslmin));
    }
}

void TfmSeTe::cbTypExit(bool onward) {
    const int p = cbTyp->currentIndex();
    if (p < 0 || p == SeTeTypPos) return;
    // The control the focus is going to (while the type list is being left) or is on.
    const QPointer<QWidget> to = focusWidget();
    ChangeType(p);
    // The rows changed under the focus. Moving on from the type list, or coming from a control
    // the new type hides (from where the next Tab would reach Send), the focus goes to the first
    // control after the type list, as it does between two types with the same rows.
    const QWidget* const w = to.data();
    const bool lost = w == nullptr || w->window() != this || !w->isVisibleTo(this) || !w->isEnabled() ||
                      w->focusPolicy() == Qt::NoFocus;
    if (!onward && !lost) return;
    QWidget* first = NextControl(this, cbTyp);
    if (first != nullptr && focusWidget() != first) first->setFocus(Qt::TabFocusReason);
}

void TfmSeTe::ChangeType(int p) {
    if (IsOwnEntry(p)) {
        // The telegram's own type stays (a telegram file of a type the list does not hold, loaded
        // over another type): the rows shown so far go, its own come. Shown already, they stay as
        // they are, edits included.
        if (SeTeTypPos == kTypPosOwn) return;
        ShowTypFelder(SeTeTypPos, firstRowTop_, false);
        SeTeTypPos = kTypPosOwn;
        ShowTypFelder(SeTeTypPos, firstRowTop_, true);
        return;
    }
    core::T_SeTeKopf& k = SeTeBuf.k;
    FillUrsCombo(cbUrs, p, k);
    // While the rows change, the position and type shown so far still hold: a switch from a
    // structured type to a raw kind converts the telegram.
    ShowTypFelder(SeTeTypPos, firstRowTop_, false);
    ShowTypFelder(p, firstRowTop_, true);
    if (k.el.typ == core::kTypFrameFile) {
        // The file and the repeat count of its frames were the telegram's own: as a telegram of a
        // listed type it names no file and is sent as often as a new telegram is.
        core::T_SeTeKopf fresh{};
        core::TelDefault(fresh);
        k.anzahl = fresh.anzahl;
        sfAnzT->setText(QString::number(k.anzahl));
        SeTeBuf.datei.set("");
    }
    k.el.typ = core::TypAusIndex(p + 1);
    SeTeTypPos = p;
    // The telegram is named after its new type.
    QString entryText = Q(core::TypNameIdx(p + 1)).trimmed();
    if (const qsizetype eq = entryText.indexOf(QLatin1Char('=')); eq >= 0) entryText = entryText.mid(eq + 1);
    sfBez->setText(entryText.left(kNameMax));
    core::WertKorr(k.el.typ, k.el.wert);
    DataToForm();
    // A type of the list was chosen: the entry of the telegram's own type goes.
    ShowTypOwn(false);
}

bool TfmSeTe::IsOwnEntry(int p) { return p >= AllgVar.maxpicktyp; }

void TfmSeTe::ShowTypOwn(bool own) {
    const int ownEntry = AllgVar.maxpicktyp;
    const int typ = SeTeBuf.k.el.typ;
    const bool refused = own && !core::SeTypSendbar(typ, core::SeItem::Telegram);
    if (own) {
        const QString text = Q(core::TypListEntry(typ));
        if (cbTyp->count() <= ownEntry) cbTyp->addItem(text);
        else cbTyp->setItemText(ownEntry, text);
        cbTyp->setItemData(ownEntry, refused ? QVariant(RefusedBase()) : QVariant(), Qt::BackgroundRole);
        cbTyp->setItemData(ownEntry, refused ? QVariant(RefusedText()) : QVariant(), Qt::ForegroundRole);
        cbTyp->setItemData(ownEntry, refused ? QVariant(Txt(link::kTxtSeTeTypUnsendbar)) : QVariant(), Qt::ToolTipRole);
        cbTyp->setCurrentIndex(ownEntry);
        // The type has no cause list of its own: its cause is shown as it is.
        cbUrs->clear();
        cbUrs->addItem(Q(core::UrsName(SeTeBuf.k.el.urs)));
        cbUrs->setCurrentIndex(0);
    } else {
        while (cbTyp->count() > ownEntry) cbTyp->removeItem(cbTyp->count() - 1);
    }
    // Shown refused as a field that does not read, with the reason as its hint.
    cbTyp->setProperty("typRefused", refused);
    QPalette pal = cbTyp->palette();
    const QPalette normal = QApplication::palette(cbTyp);
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button})
        pal.setColor(role, refused ? RefusedBase() : normal.color(role));
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, refused ? RefusedText() : normal.color(role));
    cbTyp->setPalette(pal);
    cbTyp->setToolTip(refused ? Txt(link::kTxtSeTeTypUnsendbar) : QString());
    SetCtrlTag(cbTyp, refused ? link::kTxtSeTeTypUnsendbar : kTxtPickHint);
    if (cbTyp->hasFocus()) SetStatusTextNr(stbrSeTe, CtrlTag(cbTyp));
}

void TfmSeTe::cbUrsExit() {
    // A type the list does not hold shows its own cause only: there is nothing to choose.
    if (SeTeTypPos == kTypPosOwn) return;
    const int idx = cbUrs->currentIndex();
    const int i = SeTeTypPos + 1;
    if (idx < 0 || idx + 1 > core::TxtLaenge(kTxtCauseTable + i)) return;
    SeTeBuf.k.el.urs = static_cast<std::uint8_t>(core::TypTabWert(i, idx + 1));
}

void TfmSeTe::sfSendExit() {
    core::T_SeTeKopf& k = SeTeBuf.k;
    if (cbLA->currentIndex() >= 0) k.laidx = cbLA->currentIndex();
    std::int32_t sender = 0;
    if (core::StrToInt(sfSend->text().toStdString(), sender) && sender >= 0 && sender <= 2) k.kanal = 2 * sender;
    FillLaCombo(cbLA, SeTeBuf.k);
}

void TfmSeTe::sfCAExit() { SetShown(sfCA, Q(interpret::CaAnzeige(static_cast<std::uint32_t>(SeTeBuf.k.ca)))); }

void TfmSeTe::sfDataOnExit() { DataToForm(); }

void TfmSeTe::chlbQuaExit() { SeTeBuf.k.el.quali = ChlbToByte(chlbQua); }

void TfmSeTe::udDataClick(int dir) {
    std::uint32_t& w = SeTeBuf.k.el.wert;
    std::int32_t min = 0;
    std::int32_t max = 0;
    const int f = core::WertFormat(SeTeTypPos + 1, min, max);
    if (f == 5) {
        float x = 0;
        std::memcpy(&x, &w, sizeof x);
        x += static_cast<float>(dir);
        std::memcpy(&w, &x, sizeof w);
    } else if (min != max) {
        const std::int64_t v = static_cast<std::int64_t>(static_cast<std::int32_t>(w)) + dir;
        const std::int64_t stepped = v > max ? min : v < min ? max : v;
        w = static_cast<std::uint32_t>(static_cast<std::int32_t>(stepped));
    } else {
        w += static_cast<std::uint32_t>(dir);
    }
    DataToForm();
}

void TfmSeTe::udOAClick(int dir) {
    const std::int64_t v = static_cast<std::int64_t>(FieldInt(sfOA, 0)) + dir;
    sfOA->setText(QString::number(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max())));
}

void TfmSeTe::OpenPickList(int kind) {
    if ((cbUrs->isHidden() || SeTeTypPos == kTypPosOwn) && kind == kPickCauses) return;
    core::T_SeLiEl el = SeTeBuf.k.el;
    // The pick list lists what the form shows: the type at the shown position and its causes.
    el.typ = core::TypAusIndex(SeTeTypPos + 1);
    QComboBox* combo = kind == kPickTypes ? cbTyp : cbUrs;
    const int x = combo->mapToGlobal(QPoint(0, 0)).x();
    QPointer<TfmSeTe> self(this);
    const int r = ShowTypWahl(x, y() + 10, kind, AllgVar.maxpicktyp, el);
    if (!self || Closed() || r != 1) return;
    if (kind == kPickTypes) {
        const int p = core::TypIndex(el.typ) - 1;
        if (p < 0 || p >= cbTyp->count()) return;
        cbTyp->setCurrentIndex(p);
        cbTypExit(true);
    } else {
        const int p = core::TypTabPos(SeTeTypPos + 1, el.urs);
        if (p < 1 || p > cbUrs->count()) return;
        cbUrs->setCurrentIndex(p - 1);
        cbUrsExit();
    }
}

// ---------------------------------------------------------------- buttons

void TfmSeTe::btnSendClick() {
    if (!SeTeValid()) return;
    SeTeSpeichern();
    const int n = Number();
    QPointer<TfmSeTe> self(this);
    link::SeTeRequest(n);
    if (!self || Closed()) return;
    platform::FokusSetzen(this, SeTeBuf.k.ilo);
    if (core::ZwtOptTyp(SeTeBuf.k.el.typ)) {
        // The form shows what the link engine stepped in the stored telegram once it had the
        // time to send it: a continuation, bound to this editor, that does nothing when the
        // editor has closed meanwhile.
        QTimer::singleShot(350, this, [this, n] {
            if (!Closed() && Number() == n) Reload();
        });
    }
}

void TfmSeTe::Reload() {
    SeTeBuf = core::SeTeTab.t[Number() - 1];
    base_ = SeTeBuf;
    SeTeToForm();
}

void TfmSeTe::btnOKClick() {
    if (!SeTeValid()) return;
    SeTeSpeichern();
    close();
}

void TfmSeTe::btnAbbrClick() { close(); }

void TfmSeTe::btnHelpClick() { ShowHelp(kHelpContext, parentWidget() ? parentWidget() : this); }

void TfmSeTe::EscKey() {
    if (SeTeUnveraendert() || core::FrageJaNein(kTxtDiscardChanges) == platform::Answer::Yes) close();
}

void TfmSeTe::ShiftF10Up() {
    if (AllgVar.Tick > SeTeStartTick) pmLoadSave->popup(mapToGlobal(QPoint(4, 4)));
}

// ---------------------------------------------------------------- telegram files

QString TfmSeTe::SeDialogExec(bool save) {
    return EditorFileDialog(this, save, Txt(save ? kTxtSave : kTxtLoad), Txt(kTxtFileName) + QString::number(Number()));
}

void TfmSeTe::miSaveClick() {
    if (!SeTeValid()) return;
    QPointer<TfmSeTe> self(this);
    const QString file = fileDialog ? fileDialog(true) : QString();
    if (!self || Closed() || file.isEmpty()) return;
    SeTeSpeichern();
    const core::SendFileResult r = core::SeTeSaveFile(file.toStdString(), SeTeBuf);
    if (!r.ok) core::Meldung(r.message, platform::DialogType::Error);
}

void TfmSeTe::miLoadClick() {
    QPointer<TfmSeTe> self(this);
    const QString file = fileDialog ? fileDialog(false) : QString();
    if (!self || Closed() || file.isEmpty()) return;
    core::T_SeTe loaded = SeTeBuf;
    const core::SendFileResult r = core::SeTeLoadFile(file.toStdString(), loaded);
    if (!r.ok) {
        // Nothing of a file that did not load is applied; the message names the file and why.
        if (!r.message.empty()) core::Meldung(r.message, platform::DialogType::Error);
        return;
    }
    // The form shows the loaded telegram as a type change from the type shown before: the old
    // rows go, the new ones come, the causes are refilled and the value corrected; the name
    // stays the loaded one.
    const int shownBefore = SeTeTypPos;
    SeTeBuf = loaded;
    const QString name = Q(SeTeBuf.k.name.str());
    SeTeToForm();
    SeTeTypPos = shownBefore;
    cbTypExit();
    SeTeBuf.k.name = loaded.k.name;
    SetShown(sfBez, name);
    AllgVar.setelisav = true;
}

// ---------------------------------------------------------------- keys, focus, mouse

void TfmSeTe::SetHinweis(QWidget* control) {
    if (auto* l = qobject_cast<QListWidget*>(control); l && l->count() > 0) l->setCurrentRow(0);
    platform::FokusMerken(this, control);
    if (control == sfData) {
        const std::string format = core::TxtHolen(kTxtValueFormat + cbTyp->currentIndex() + 1);
        SetStatusText(stbrSeTe, core::Utf8Mid(format, 1, format.size()));
    } else {
        SetStatusTextNr(stbrSeTe, CtrlTag(control));
    }
}

bool TfmSeTe::ControlExit(QWidget* w, QEvent* e) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    // Another window or a menu taking the focus is no leaving of the control.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    if (auto* l = qobject_cast<QListWidget*>(w)) {
        if (l == chlbQua) chlbQuaExit();
        l->clearSelection();
        l->setCurrentRow(-1);
    } else if (w == cbTyp) {
        cbTypExit(reason == Qt::TabFocusReason);
    } else if (w == cbUrs) {
        cbUrsExit();
    } else if (w == sfSend) {
        if (entry->CheckField(sfSend)) sfSendExit();
    } else if (w == sfCA) {
        if (entry->CheckField(sfCA)) sfCAExit();
    } else if (w == sfData) {
        if (entry->CheckField(sfData)) sfDataOnExit();
    }
    return false;
}

bool TfmSeTe::eventFilter(QObject* watched, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this || Closed()) return EditorWindow::eventFilter(watched, e);
    const QEvent::Type type = e->type();
    if (type == QEvent::FocusIn) {
        SetHinweis(w);
    } else if (type == QEvent::FocusOut) {
        ControlExit(w, e);
    } else if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        // A key travels from the control up to the form: it is looked at once, where it arrives
        // first.
        if (w == focusWidget() || w == this) return FormKey(w, static_cast<QKeyEvent*>(e));
    } else if (type == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton && (w == cbTyp || w == cbUrs)) {
            OpenPickList(w == cbTyp ? kPickTypes : kPickCauses);
            return true;
        }
    } else if (type == QEvent::ContextMenu) {
        // The right mouse button opens the pick list on the type and cause lists.
        if (w == cbTyp || w == cbUrs) return true;
    }
    return EditorWindow::eventFilter(watched, e);
}

bool TfmSeTe::FormKey(QWidget* w, QKeyEvent* ke) {
    const int key = ke->key();
    const Qt::KeyboardModifiers mods = ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (ke->type() == QEvent::KeyRelease) {
        if (key == Qt::Key_F10 && mods == Qt::ShiftModifier && !ke->isAutoRepeat()) {
            ShiftF10Up();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        EscKey();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && w != Memo) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->click();
            return true;
        }
        int k = kKeyEnter;
        KeyEnterNext(this, k);
        return true;
    }
    if (key == Qt::Key_F12 && mods == Qt::NoModifier) {
        if (w == cbTyp) OpenPickList(kPickTypes);
        else if (w == cbUrs) OpenPickList(kPickCauses);
        return true;
    }
    if (key == Qt::Key_F10 && mods == Qt::ShiftModifier) return true;
    if (w == sfData && (key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::NoModifier) {
        udDataClick(key == Qt::Key_Up ? 1 : -1);
        return true;
    }
    // The character sets of the entry fields: a character outside the field's set is not taken.
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit || !edit->property("mask").isValid() || ke->text().isEmpty() || !ke->text().at(0).isPrint()) return false;
    const auto mask = static_cast<Mask>(edit->property("mask").toInt());
    QString text = ke->text();
    if (mask == Mask::Numbers || mask == Mask::Value) text = text.toUpper();
    for (const char32_t c : text.toStdU32String())
        if (!MaskAllows(mask, c)) return true;
    if (text == ke->text()) return false;
    edit->insert(text);
    return true;
}

}  // namespace z102::ui
