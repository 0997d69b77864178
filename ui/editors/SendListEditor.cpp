// The send-list editor window: header fields, the grid of rows, clipboard, list files, sending
// and following the sent cycles.

#include "ui/editors/SendListEditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDir>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimeEdit>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/Addresses.h"
#include "core/DataDir.h"
#include "core/Dialogs.h"
#include "core/Protocol.h"
#include "core/Encoding.h"
#include "core/SendListRows.h"
#include "core/SendRecords.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/TextHelpers.h"
#include "core/Vocabulary.h"
#include "interpret/NameTables.h"
#include "link/Scheduling.h"
#include "platform/qt/FormHelpers.h"
#include "ui/common/CheckList.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/WholeTexts.h"
#include "ui/dialogs/TypePickList.h"
#include "ui/editors/SendListModel.h"

namespace z102::ui {
namespace {

constexpr int kHelpContext = 5200;
constexpr int kTxtCaptionHead = 1187;  // + list number
constexpr int kTxtCaptionTail = 1189;
constexpr int kTxtBez = 884;
constexpr int kTxtAnst = 1490;
constexpr int kTxtTypN = 848;
constexpr int kTxtMinute = 934;
constexpr int kTxtAnzT = 832;
constexpr int kTxtSend = 493;
constexpr int kTxtAnzO = 851;
constexpr int kTxtWZt = 853;
constexpr int kTxtLA = 841;
constexpr int kTxtCA = 835;
constexpr int kTxtListN = 496;
constexpr int kTxtDatum = 827;
constexpr int kTagDate = 826;
constexpr int kTagTime = 823;
constexpr int kTxtTisIv = 370;
constexpr int kTxtEti = 371;
constexpr int kTxtPti = 373;
constexpr int kTxtBtnSend = 675;
constexpr int kTxtCut = 1159;
constexpr int kTxtCopy = 1160;
constexpr int kTxtPaste = 1161;
constexpr int kTxtLoad = 1377;
constexpr int kTxtSave = 1378;
constexpr int kTxtDiscard = 1165;
constexpr int kTxtDefaultName = 1385;

using core::kFirstTimedTrigger;
constexpr int kTriggerParamMax = 272;
constexpr int kMinuteMax = 59;
constexpr std::int32_t kRepeatMax = 100000;
constexpr std::int32_t kRowsPerCycleMax = 1000000;
constexpr std::int32_t kIntervalMax = 1000000;
constexpr int kNameMax = 79;
constexpr int kPickTyp = 1;
constexpr int kPickUrs = 2;
constexpr int kPickOk = 1;

// Layout in pixels. The header rows follow each other at kPitch.
constexpr int kPitch = 27;
constexpr int kMargin = 8;
constexpr int kCtrlHeight = 23;
constexpr int kLabelWidth = 104;
constexpr int kField1 = kMargin + kLabelWidth + 4;
constexpr int kLabel2 = 262;
constexpr int kField2 = kLabel2 + 96 + 4;
constexpr int kLaRow = 4;              // the link-address row
constexpr int kTimeRowGap = 2;         // extra space above the time-tag row
constexpr int kTableGap = 6;           // extra space above the table
constexpr int kLabelBelow = 3;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 25;
constexpr int kButtonsFromBottom = 60;
constexpr int kTableAboveButtons = 16;
constexpr int kMinWidth = 490;
constexpr int kMinHeight = 550;
constexpr int kMaxStoredWidth = 1600;
using platform::kBelowMainWindowTop;
constexpr int kPickBelowTop = 10;
constexpr QPoint kLoadSaveMenuAt{4, 4};

// The date of a day count; days outside what the date field can show give 30 December 1899.
QDate DayDate(core::TDateTime t) {
    const QDate epoch(1899, 12, 30);
    if (!std::isfinite(t) || t < -657434.0 || t > 2958465.0) return epoch;
    return epoch.addDays(static_cast<qint64>(std::floor(t)));
}

// Milliseconds of the day of a time-of-day value (a fraction of a day); 0 when it is none.
int DayMs(core::TDateTime t) {
    if (!std::isfinite(t)) return 0;
    const double frac = t - std::floor(t);
    return std::clamp(static_cast<int>(std::llround(frac * 86400.0)), 0, 86399) * 1000;
}

QLabel* NewLabel(QWidget* form, QWidget* buddy) {
    auto* l = new QLabel(form);
    l->setBuddy(buddy);
    return l;
}

QLineEdit* NewField(QWidget* form, int maxLength) {
    auto* f = new QLineEdit(form);
    f->setMaxLength(maxLength);
    return f;
}

// Tokens of the editors of this run; never 0, never read from a file.
std::uint32_t NextToken() {
    static std::uint32_t last = 0;
    if (++last == 0) ++last;
    return last;
}

// The number of type positions whose types the type cell accepts (those up to 127).
int PickTypeCount() {
    int n = 0;
    for (int i = 1; i <= core::AllgVar.maxpicktyp; ++i)
        if (core::TypBekannt(core::TypAusIndex(i))) n = i;
    return n;
}

bool ParseInt(const QLineEdit* f, std::int32_t& v) { return core::StrToInt(f->text().toStdString(), v); }

}  // namespace

bool SeLiKopfGleich(const core::T_SeTeKopf& work, const core::T_SeTeKopf& stored) {
    core::T_SeTeKopf w = work;
    core::T_SeTeKopf s = stored;
    s.ilo = w.ilo;
    w.faellig = s.faellig;
    w.zustand = s.zustand;
    w.gesendet = s.gesendet;
    w.antyp = s.antyp;
    w.hwnd = s.hwnd;
    // A list's header data row and qualifier value are the sender's scratch: it fills them from
    // the row it sends.
    w.el = s.el;
    w.qwert = s.qwert;
    return std::memcmp(&w, &s, sizeof w) == 0;
}

// ---------------------------------------------------------------- opening

TfmSeLi::TfmSeLi(int n, QWidget* mainWindow)
    : EditorWindow(kSendListEditor, std::clamp(n, 1, 12), mainWindow),
      pickList(ShowTypWahl),
      token_(NextToken()) {
    fileDialog = [this](bool save, const QString& title, const QString& name, QString& file) {
        file = EditorFileDialog(this, save, title, name);
        return !file.isEmpty();
    };
    // Opening stops a pending or running send of the list; the working copy starts from it.
    core::T_SeLi& stored = core::SeLiTab.l[Number() - 1];
    core::ListeStart(stored);
    buf_ = stored;

    setObjectName(QStringLiteral("fmSeLi"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    SetHelpContext(this, kHelpContext, mainWindow);
    BuildControls();
    ApplyTexts();
    FitHeaderToTexts();

    // Width: a stored editor width within the main window's minimum and 1600 widens (or narrows)
    // the type column, the table and the form; any other is replaced by the form's own.
    const int minMain = mainWindow ? std::max(mainWindow->minimumWidth(), 1) : kMinWidth;
    int formWidth = designWidth_;
    const int storedWidth = core::Setup.listEditorWidth;
    if (storedWidth >= minMain && storedWidth <= kMaxStoredWidth) {
        // The type column never falls below its minimum.
        const int typWidth = tbObj->columnWidth(kSeLiColTyp);
        const int d = std::max(storedWidth - designWidth_, kSeLiTypColMin - typWidth);
        tbObj->setColumnWidth(kSeLiColTyp, typWidth + d);
        tbObj->resize(tbObj->width() + d, tbObj->height());
        formWidth = designWidth_ + d;
    }
    // A narrower stored width narrows the table, never the header.
    formWidth = std::max(formWidth, headerWidth_);
    core::Setup.listEditorWidth = formWidth;
    widthAtOpen_ = formWidth;

    // At the main window's right edge (kept on the screen), below its top, as high as it.
    int left = 0;
    int top = 0;
    int height = kMinHeight;
    if (mainWindow) {
        left = platform::RechterRand(mainWindow, formWidth);
        top = mainWindow->y() + kBelowMainWindowTop;
        height = std::max(mainWindow->height() - kBelowMainWindowTop, kMinHeight);
    }
    setMinimumSize(kMinWidth, kMinHeight);
    setGeometry(left, top, formWidth, height);

    LayoutHeader();
    SeLiToForm();
    model_->RowsChanged(1, core::kSeLiRows);
    setProperty("tag", buf_.k.ilo);
    // The grid has the focus unless the list remembers another control.
    tbObj->setFocus(Qt::OtherFocusReason);
    platform::FokusSetzen(this, buf_.k.ilo);
    buf_.k.hwnd = 0;
    layoutReady_ = true;
    LayoutFoot();
    qApp->installEventFilter(this);
}

TfmSeLi::~TfmSeLi() {
    // The field checks use this editor: they go first, then the editor is hidden while whole.
    ctrl_->Detach();
    EndWhole();
    qApp->removeEventFilter(this);
    // The list no longer has an editor to follow its sending.
    core::SeLiTab.l[Number() - 1].k.hwnd = 0;
    // A width the user gave the editor is kept in the settings at once.
    if (core::Setup.listEditorWidth != widthAtOpen_) core::SettingsChanged();
}

void TfmSeLi::BuildControls() {
    // Creation order is the order of the focus index stored in the list: keep it.
    sfBez = NewField(this, kNameMax);
    NewLabel(this, sfBez);
    // The trigger's entries are wider than its place: the chosen one is shortened, and named whole
    // in the box's hint.
    cbAnst = new ElidingComboBox(this);
    NewLabel(this, cbAnst);
    sfTypN = NewField(this, 3);
    NewLabel(this, sfTypN);
    sfSend = NewField(this, 1);
    NewLabel(this, sfSend);
    sfAnzT = NewField(this, 7);
    NewLabel(this, sfAnzT);
    sfAnzO = NewField(this, 8);
    NewLabel(this, sfAnzO);
    sfWZt = NewField(this, 11);
    NewLabel(this, sfWZt);
    cbLA = new QComboBox(this);
    NewLabel(this, cbLA);
    sfCA = NewField(this, 255);
    NewLabel(this, sfCA);
    sfListN = NewField(this, 4);
    NewLabel(this, sfListN);
    lblDatum = new QLabel(this);
    edDatum = new QDateEdit(this);
    lblDatum->setBuddy(edDatum);
    edZeit = new QTimeEdit(this);
    chlbTisIv = new QListWidget(this);
    sfEti = NewField(this, 1);
    lblEti = NewLabel(this, sfEti);
    sfPti = NewField(this, 1);
    lblPti = NewLabel(this, sfPti);
    tbObj = new SendListTable(this);
    // Send stands before OK; LayoutFoot places the buttons.
    const DialogButtons foot = MakeDialogButtons(this, {.texts = {kTxtBtnSend, kTxtButtonOK, kTxtButtonCancel, kTxtButtonHelp}, .inRow = false});
    btnSend = foot.buttons[0];
    btnOK = foot.ok;
    btnAbbr = foot.cancel;
    btnHelp = foot.help;
    stbrSeLi = new HintStatusBar(this);

    // Header geometry; the rows below the link-address row are placed by LayoutHeader.
    const auto place = [](QWidget* field, int x, int row, int width) {
        field->setGeometry(x, kMargin + row * kPitch, width, kCtrlHeight);
        if (QLabel* l = AttachedLabel(field)) {
            const int lx = x == kField1 ? kMargin : kLabel2;
            l->setGeometry(lx, field->y() + kLabelBelow, x - lx - 4, kCtrlHeight - kLabelBelow);
        }
    };
    place(sfBez, kField1, 0, kField2 + 80 - kField1);
    place(cbAnst, kField1, 1, kLabel2 - 6 - kField1);
    place(sfTypN, kField2, 1, 50);
    place(sfSend, kField1, 2, 30);
    place(sfAnzT, kField2, 2, 80);
    place(sfAnzO, kField1, 3, 80);
    place(sfWZt, kField2, 3, 80);
    place(cbLA, kField1, kLaRow, 100);
    place(sfCA, kField1, kLaRow + 1, kLabel2 - 6 - kField1);
    place(sfListN, kField2, kLaRow + 1, 40);
    lblDatum->setGeometry(kMargin, 0, kLabelWidth, kCtrlHeight - kLabelBelow);
    edDatum->setGeometry(kField1, 0, 96, kCtrlHeight);
    edZeit->setGeometry(edDatum->x() + edDatum->width() + 4, 0, 76, kCtrlHeight);
    chlbTisIv->setGeometry(edZeit->x() + edZeit->width() + 4, 0, 122, kCtrlHeight - kLabelBelow + 1);
    lblEti->setGeometry(chlbTisIv->x() + chlbTisIv->width() + 6, 0, 26, kCtrlHeight - kLabelBelow);
    sfEti->setGeometry(lblEti->x() + lblEti->width(), 0, 22, kCtrlHeight);
    lblPti->setGeometry(sfEti->x() + sfEti->width() + 6, 0, 26, kCtrlHeight - kLabelBelow);
    sfPti->setGeometry(lblPti->x() + lblPti->width(), 0, 22, kCtrlHeight);

    // Entry fields.
    edDatum->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edDatum->setMinimumDate(QDate(100, 1, 1));
    edZeit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    chlbTisIv->setFlow(QListView::LeftToRight);
    chlbTisIv->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chlbTisIv->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chlbTisIv->setFrameShape(QFrame::NoFrame);
    chlbTisIv->setSpacing(0);
    const auto digits = [](QLineEdit* f) {
        f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), f));
    };
    digits(sfSend);
    digits(sfEti);
    digits(sfPti);
    sfCA->setValidator(new MaskValidator(2, sfCA));

    ctrl_ = new EntryController(this);
    // The name field refuses the separator: a list file could not be read back.
    ctrl_->AddField(sfBez, [](const QString& t) {
        return core::Utf8ToU32(t.toStdString()).find(core::AllgVar.tz) == std::u32string::npos;
    });
    ctrl_->AddField(sfTypN, [this](const QString& t) {
        std::int32_t v = 0;
        const int max = cbAnst->currentIndex() >= kFirstTimedTrigger ? kMinuteMax : kTriggerParamMax;
        return core::StrZuIntBer(t.toStdString(), 0, max, v);
    });
    sfTypN->setValidator(new MaskValidator(1, sfTypN));
    ctrl_->AddField(sfSend, [](const QString& t) {
        std::int32_t v = 0;
        return core::StrZuIntBer(t.toStdString(), 1, 2, v);
    });
    ctrl_->AddIntField(sfAnzT, 0, kRepeatMax);
    ctrl_->AddIntField(sfAnzO, 0, kRowsPerCycleMax);
    ctrl_->AddIntField(sfWZt, 0, kIntervalMax);
    ctrl_->AddField(sfCA, [](const QString& t) {
        std::uint32_t v = 0;
        return core::CaAusStr(t.toStdString(), v);
    });
    ctrl_->AddIntField(sfListN, 0, 255);
    for (QLineEdit* f : {sfEti, sfPti})
        ctrl_->AddField(f, [](const QString& t) {
            std::int32_t v = 0;
            return core::StrZuIntBer(t.toStdString(), 0, 3, v);
        });

    // The grid.
    model_ = new SendListModel(buf_, this);
    tbObj->setModel(model_);
    tbObj->setRowHidden(0, true);
    tbObj->setColumnHidden(kSeLiColNr, true);
    // A column is wider than its own width where its heading needs more.
    for (int c = kSeLiColAkt; c < kSeLiColumns; ++c)
        tbObj->setColumnWidth(c, std::max(kSeLiColWidth[c], tbObj->horizontalHeader()->sectionSizeHint(c)));
    int tableWidth = kSeLiColWidth[kSeLiColNr] + 2 * tbObj->frameWidth() + tbObj->verticalScrollBar()->sizeHint().width();
    for (int c = kSeLiColAkt; c < kSeLiColumns; ++c) tableWidth += tbObj->columnWidth(c);
    tbObj->setGeometry(kMargin, 0, tableWidth, 200);
    designWidth_ = std::max({kMinWidth, tableWidth + 2 * kMargin, sfPti->x() + sfPti->width() + kMargin});
    tbObj->onMenu = [this](QPoint p) { TableMenu(p); };
    tbObj->onCopy = [this] { tbObjClipboardCopy(); };
    tbObj->onCut = [this] { tbObjClipboardCut(); };
    tbObj->onPaste = [this] { tbObjClipboardPaste(); };
    tbObj->onActiveCellChanged = [this] { ShowColumnHint(); };
    tbObj->onFocusIn = [this] { ShowColumnHint(); };

    for (QPushButton* b : {btnSend, btnOK, btnAbbr, btnHelp}) b->resize(kButtonWidth, kButtonHeight);
    stbrSeLi->setSizeGripEnabled(true);

    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAbbr, &QPushButton::clicked, this, [this] { btnAbbrClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(cbAnst, &QComboBox::currentIndexChanged, this, [this] { cbAnstChange(); });
    sfSend->installEventFilter(this);
    sfCA->installEventFilter(this);

    InstallHints(this, stbrSeLi);
    // The lists' pop-ups and the menus are made now, after the hints, so that they never shift
    // the components' indexes later and are never remembered as the control entered.
    cbAnst->view();
    cbLA->view();
    pmEdit = new QMenu(this);
    miCut = pmEdit->addAction(QString());
    miCopy = pmEdit->addAction(QString());
    miPaste = pmEdit->addAction(QString());
    connect(miCut, &QAction::triggered, this, [this] { tbObjClipboardCut(); });
    connect(miCopy, &QAction::triggered, this, [this] { tbObjClipboardCopy(); });
    connect(miPaste, &QAction::triggered, this, [this] { tbObjClipboardPaste(); });
    pmLoadSave = new QMenu(this);
    miLoad = pmLoadSave->addAction(QString());
    miSave = pmLoadSave->addAction(QString());
    connect(miLoad, &QAction::triggered, this, [this] { miLoadClick(); });
    connect(miSave, &QAction::triggered, this, [this] { miSaveClick(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](QPoint p) { pmLoadSave->popup(mapToGlobal(p)); });
}

void TfmSeLi::ApplyTexts() {
    setWindowTitle(Txt(kTxtCaptionHead) + QString::number(Number()) + Txt(kTxtCaptionTail));
    SetFieldLabel(kTxtBez, sfBez);
    SetComboTexts(kTxtAnst, cbAnst);
    SetFieldLabel(kTxtTypN, sfTypN);
    SetFieldLabel(kTxtAnzT, sfAnzT);
    SetFieldLabel(kTxtSend, sfSend);
    SetFieldLabel(kTxtAnzO, sfAnzO);
    SetFieldLabel(kTxtWZt, sfWZt);
    if (QLabel* l = AttachedLabel(cbLA)) l->setText(Txt(kTxtLA));
    SetCtrlTag(cbLA, kTagHintChoose);
    SetFieldLabel(kTxtCA, sfCA);
    SetFieldLabel(kTxtListN, sfListN);
    lblDatum->setText(Txt(kTxtDatum));
    SetCtrlTag(edDatum, kTagDate);
    SetCtrlTag(edZeit, kTagTime);
    ChlbSetItems(chlbTisIv, core::TxtCommaList(kTxtTisIv));
    SetCtrlTag(chlbTisIv, kTagHintChoose);
    SetFieldLabel(kTxtEti, sfEti);
    SetFieldLabel(kTxtPti, sfPti);
    miCut->setText(Txt(kTxtCut));
    miCopy->setText(Txt(kTxtCopy));
    miPaste->setText(Txt(kTxtPaste));
    miLoad->setText(Txt(kTxtLoad));
    miSave->setText(Txt(kTxtSave));
}

void TfmSeLi::FitHeaderToTexts() {
    // The time tag's flags stand side by side, each as wide as its check box and text; the fields
    // right of them move along.
    int flags = 2 * chlbTisIv->frameWidth();
    for (int i = 0; i < chlbTisIv->count(); ++i) flags += chlbTisIv->sizeHintForIndex(chlbTisIv->model()->index(i, 0)).width();
    if (const int d = flags - chlbTisIv->width(); d > 0) {
        chlbTisIv->resize(chlbTisIv->width() + d, chlbTisIv->height());
        for (QWidget* w : std::initializer_list<QWidget*>{lblEti, sfEti, lblPti, sfPti}) w->move(w->x() + d, w->y());
    }
    // ETI and PTI show their digit whole, with the text margins their labels gave them.
    for (QLineEdit* f : {sfEti, sfPti}) {
        const int d = FieldWidthFor(f, QStringLiteral("0")) - f->width();
        if (d <= 0) continue;
        f->resize(f->width() + d, f->height());
        if (f == sfEti)
            for (QWidget* w : std::initializer_list<QWidget*>{lblPti, sfPti}) w->move(w->x() + d, w->y());
    }
    // How much wider the labels of a column must be: the first column's labels stand at the left
    // margin, the second column's at kLabel2.
    const auto column = [](const QWidget* w) { return w->x() == kMargin ? 0 : w->x() == kLabel2 ? 1 : -1; };
    int wider[2] = {0, 0};
    for (QLabel* l : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (const int c = column(l); c >= 0) wider[c] = std::max(wider[c], l->sizeHint().width() - l->width());
    }
    // The labels widen; what stands right of them moves: the time-tag row follows the first
    // column only, the second column follows both.
    const std::initializer_list<QWidget*> timeRow = {edDatum, edZeit, chlbTisIv, lblEti, sfEti, lblPti, sfPti};
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (wider[0] == 0 && wider[1] == 0) break;
        if (w->isWindow() || w == tbObj || w == stbrSeLi || qobject_cast<QPushButton*>(w)) continue;
        const bool inTimeRow = std::find(timeRow.begin(), timeRow.end(), w) != timeRow.end();
        const int c = qobject_cast<QLabel*>(w) != nullptr && !inTimeRow ? column(w) : -1;
        if (c == 0) w->resize(w->width() + wider[0], w->height());
        else if (c == 1) w->setGeometry(w->x() + wider[0], w->y(), w->width() + wider[1], w->height());
        else if (!inTimeRow && w->x() >= kField2) w->move(w->x() + wider[0] + wider[1], w->y());
        else w->move(w->x() + wider[0], w->y());
    }
    // The name reaches as far right as the second column's fields.
    sfBez->resize(sfBez->width() + wider[1], sfBez->height());
    WidenTriggerBox(timeRow);
    headerWidth_ = HeaderWidth();
    designWidth_ = std::max(designWidth_, headerWidth_);
}

void TfmSeLi::WidenTriggerBox(std::initializer_list<QWidget*> timeRow) {
    // The room the editor leaves right of the second column: the time-tag row or the table may
    // make it wider than the header's columns.
    int secondRight = 0;
    for (const QWidget* w : std::initializer_list<const QWidget*>{sfBez, sfTypN, sfAnzT, sfWZt, sfListN})
        secondRight = std::max(secondRight, w->x() + w->width());
    const int room = std::max(designWidth_, HeaderWidth()) - kMargin - secondRight;
    // The trigger box takes of it what its entries need (an entry wider still is shortened, and
    // named whole in the box's hint); the second column moves right by as much, the common address
    // stays as wide as the trigger box and the name reaches as far as before.
    const int boxRight = cbAnst->x() + cbAnst->width();
    QStringList entries;
    for (int i = 0; i < cbAnst->count(); ++i) entries << cbAnst->itemText(i);
    const int d = WidenToWidestEntry(cbAnst, entries, room);
    if (d == 0) return;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow() || w == cbAnst || w == tbObj || w == stbrSeLi || qobject_cast<QPushButton*>(w)) continue;
        if (std::find(timeRow.begin(), timeRow.end(), w) != timeRow.end() || w->x() < boxRight) continue;
        w->move(w->x() + d, w->y());
    }
    sfCA->resize(sfCA->width() + d, sfCA->height());
    sfBez->resize(sfBez->width() + d, sfBez->height());
}

int TfmSeLi::HeaderWidth() const {
    int right = 0;
    for (const QWidget* w : std::initializer_list<const QWidget*>{sfBez, sfTypN, sfAnzT, sfWZt, sfListN, sfPti})
        right = std::max(right, w->x() + w->width());
    return right + kMargin;
}

int TfmSeLi::RowPitch() const { return cbAnst->y() - sfBez->y(); }

void TfmSeLi::LayoutHeader() {
    const int pitch = RowPitch();
    const int laTop = sfBez->y() + kLaRow * pitch;
    // A channel code that names no channel offers no link address either.
    const core::T_PComVar ch = core::EmSeTab(buf_.k.kanal);
    const bool laVisible = ch != nullptr && !core::LaOhneWahl();
    PlaceField(laTop, cbLA, laVisible);
    const int caTop = laVisible ? laTop + pitch : laTop;
    PlaceField(caTop, sfCA, true);
    PlaceField(caTop, sfListN, true);
    const int timeTop = caTop + pitch + kTimeRowGap;
    for (QWidget* w : std::initializer_list<QWidget*>{edDatum, edZeit, sfEti, sfPti}) w->move(w->x(), timeTop);
    for (QWidget* w : std::initializer_list<QWidget*>{lblDatum, chlbTisIv, lblEti, lblPti}) w->move(w->x(), timeTop + kLabelBelow);
    tableTop_ = timeTop + pitch + kTableGap;
    tbObj->move(tbObj->x(), tableTop_);
    LayoutFoot();
}

void TfmSeLi::LayoutFoot() {
    if (!layoutReady_) return;
    const int sb = stbrSeLi->sizeHint().height();
    stbrSeLi->setGeometry(0, height() - sb, width(), sb);
    const int top = height() - kButtonsFromBottom;
    int x = kMargin;
    for (QPushButton* b : {btnSend, btnOK, btnAbbr, btnHelp}) {
        b->move(x, top);
        x += kButtonWidth + 6;
    }
    tbObj->resize(tbObj->width(), std::max(btnOK->y() - tableTop_ - kTableAboveButtons, 0));
}

void TfmSeLi::SeLiBreiteAnpassen() {
    const int d = width() - core::Setup.listEditorWidth;
    const int cw = tbObj->columnWidth(kSeLiColTyp);
    if (d == 0 || cw + d < kSeLiTypColMin) return;
    tbObj->setColumnWidth(kSeLiColTyp, cw + d);
    tbObj->resize(tbObj->width() + d, tbObj->height());
    core::Setup.listEditorWidth += d;
}

void TfmSeLi::resizeEvent(QResizeEvent* event) {
    EditorWindow::resizeEvent(event);
    if (!layoutReady_) return;
    LayoutFoot();
    SeLiBreiteAnpassen();
}

void TfmSeLi::showEvent(QShowEvent* event) {
    EditorWindow::showEvent(event);
    if (!firstShow_) return;
    firstShow_ = false;
    // The grid opens on the list's current cell, that row at the top.
    tbObj->SetActiveCell(buf_.curRow, buf_.curCol);
    tbObj->scrollTo(tbObj->currentIndex(), QAbstractItemView::PositionAtTop);
}

// ---------------------------------------------------------------- record and form

void TfmSeLi::SeLiToForm() {
    const core::T_SeTeKopf& k = buf_.k;
    shownBez_ = QString::fromStdString(k.name.str());
    sfBez->setText(shownBez_);
    cbAnst->setCurrentIndex(k.ausl >= 0 && k.ausl < cbAnst->count() ? k.ausl : -1);
    cbAnstChange();
    // Channel codes 1 and 3 show their channel's sender; storing writes the send code.
    sfSend->setText(QString::number((std::clamp(k.kanal, 0, 4) + 1) / 2));
    FillLaCombo(cbLA, buf_.k);
    sfAnzT->setText(QString::number(k.anzahl));
    sfAnzO->setText(QString::number(k.zeilen));
    sfWZt->setText(QString::number(k.intervall));
    sfListN->setText(QString::number(k.radr));
    shownCa_ = QString::fromStdString(interpret::CaAnzeige(static_cast<std::uint32_t>(k.ca)));
    sfCA->setText(shownCa_);
    const QDate d = DayDate(k.zeit1.datum);
    edDatum->setDate(d);
    shownDate_ = edDatum->date().toJulianDay();
    edZeit->setTime(QTime::fromMSecsSinceStartOfDay(DayMs(k.zeit1.zeit)));
    shownTimeMs_ = edZeit->time().msecsSinceStartOfDay();
    const std::uint8_t flags[3] = {k.zeit1.tis, k.zeit1.iv, k.zeit1.su};
    for (int i = 0; i < chlbTisIv->count() && i < 3; ++i)
        chlbTisIv->item(i)->setCheckState(flags[i] != 0 ? Qt::Checked : Qt::Unchecked);
    sfEti->setText(QString::number(k.zeit1.eti));
    sfPti->setText(QString::number(k.zeit1.pti));
    for (QLineEdit* f : {sfBez, sfTypN, sfSend, sfAnzT, sfAnzO, sfWZt, sfCA, sfListN, sfEti, sfPti}) ctrl_->CheckField(f);
}

void TfmSeLi::FormToSeLi() {
    core::T_SeTeKopf& k = buf_.k;
    k.ilo = platform::FormTag(this);
    buf_.curRow = tbObj->ActiveRow();
    buf_.curCol = tbObj->ActiveCol();
    if (sfBez->text() != shownBez_) k.name.set(core::Utf8Left(sfBez->text().toStdString(), kNameMax));
    if (cbAnst->currentIndex() >= 0) k.ausl = cbAnst->currentIndex();
    std::int32_t v = 0;
    if (ParseInt(sfTypN, v)) {
        if (k.ausl < kFirstTimedTrigger) k.auslpar = static_cast<std::uint16_t>(v);
        else k.auslmin = static_cast<std::uint16_t>(v);
    }
    if (core::StrZuIntBer(sfSend->text().toStdString(), 1, 2, v)) k.kanal = 2 * v;
    if (ParseInt(sfAnzT, v)) k.anzahl = v;
    if (ParseInt(sfAnzO, v)) k.zeilen = v;
    if (ParseInt(sfWZt, v)) k.intervall = v;
    if (cbLA->isVisibleTo(this) && cbLA->currentIndex() >= 0) k.laidx = cbLA->currentIndex();
    core::TelLaWahl(k);
    if (ParseInt(sfListN, v)) k.radr = static_cast<std::uint8_t>(v);
    std::uint32_t ca = 0;
    if (sfCA->text() != shownCa_ && core::CaAusStr(sfCA->text().toStdString(), ca)) k.ca = static_cast<std::int32_t>(ca);
    // Date and time as shown keep their values: a day count the field cannot show, or a time
    // with fractions of a second, stays as it is.
    const QDate d = edDatum->date();
    if (d.toJulianDay() != shownDate_) k.zeit1.datum = core::EncodeDateTime(d.year(), d.month(), d.day(), 0, 0, 0, 0);
    const QTime t = edZeit->time();
    if (t.msecsSinceStartOfDay() != shownTimeMs_) k.zeit1.zeit = (t.hour() * 3600.0 + t.minute() * 60.0 + t.second()) / 86400.0;
    const auto checked = [this](int i) -> std::uint8_t {
        return i < chlbTisIv->count() && chlbTisIv->item(i)->checkState() == Qt::Checked ? 1 : 0;
    };
    k.zeit1.tis = checked(0);
    k.zeit1.iv = checked(1);
    k.zeit1.su = checked(2);
    if (ParseInt(sfEti, v)) k.zeit1.eti = static_cast<std::uint8_t>(v);
    if (ParseInt(sfPti, v)) k.zeit1.pti = static_cast<std::uint8_t>(v);
}

bool TfmSeLi::Unchanged() {
    // A cell entry not yet stored is a change.
    if (QLineEdit* cell = tbObj->CellEditor(); cell && CellEntryChanged(cell)) return false;
    FormToSeLi();
    const core::T_SeLi& stored = core::SeLiTab.l[Number() - 1];
    return SeLiKopfGleich(buf_.k, stored.k) && std::memcmp(buf_.el, stored.el, sizeof buf_.el) == 0;
}

void TfmSeLi::SeLiStore() {
    if (!Unchanged()) core::AllgVar.setelisav = true;
    core::T_SeLi& stored = core::SeLiTab.l[Number() - 1];
    stored = buf_;
    core::ListeZaehlen(stored);
    buf_.aktanz = stored.aktanz;
    buf_.letzte = stored.letzte;
}

bool TfmSeLi::SeLiValidate() {
    if (!tbObj->EndEdit(true)) return false;
    return ctrl_->ValidateAll();
}

void TfmSeLi::SeLiZeileWaehlen(int n) {
    tbObj->selectionModel()->clearSelection();
    tbObj->SetActiveCell(n, kSeLiColAkt);
    tbObj->scrollTo(tbObj->currentIndex());
    tbObj->viewport()->update();
}

void TfmSeLi::SeLiWmFortschritt() {
    if (Closed()) return;
    const bool refreshed = core::SeLiProgressStep(buf_, core::SeLiTab.l[Number() - 1]);
    if (refreshed) model_->RowsChanged(1, core::kSeLiRows);
    // An open cell keeps its place; the row counter goes on all the same.
    if (tbObj->Editing()) return;
    tbObj->SetActiveCell(buf_.curRow, buf_.curCol);
    tbObj->scrollTo(tbObj->currentIndex());
}

// ---------------------------------------------------------------- header handlers

void TfmSeLi::cbAnstChange() {
    const bool timed = cbAnst->currentIndex() >= kFirstTimedTrigger;
    SetFieldLabel(timed ? kTxtMinute : kTxtTypN, sfTypN);
    // The field shows the working copy's value of the chosen kind, not what was typed before.
    sfTypN->setText(QString::number(timed ? buf_.k.auslmin : buf_.k.auslpar));
    ctrl_->CheckField(sfTypN);
}

void TfmSeLi::sfSendExit() {
    if (cbLA->currentIndex() >= 0) buf_.k.laidx = cbLA->currentIndex();
    std::int32_t sender = 0;
    if (core::StrZuIntBer(sfSend->text().toStdString(), 1, 2, sender)) buf_.k.kanal = 2 * sender;
    FillLaCombo(cbLA, buf_.k);
    LayoutHeader();
}

void TfmSeLi::sfCAExit() {
    if (sfCA->text() == shownCa_) return;
    std::uint32_t ca = 0;
    if (!core::CaAusStr(sfCA->text().toStdString(), ca)) return;
    buf_.k.ca = static_cast<std::int32_t>(ca);
    shownCa_ = QString::fromStdString(interpret::CaAnzeige(ca));
    sfCA->setText(shownCa_);
}

// ---------------------------------------------------------------- buttons and keys

void TfmSeLi::btnOKClick() {
    if (!SeLiValidate()) return;
    buf_.k.hwnd = 0;
    SeLiStore();
    close();
}

void TfmSeLi::btnSendClick() {
    if (!SeLiValidate()) return;
    buf_.k.hwnd = token_;
    SeLiStore();
    // Sending starts at the row under the cursor.
    core::SeLiTab.l[Number() - 1].sendidx = std::clamp(buf_.curRow, 1, core::kSeLiRows);
    link::SeLiRequest(Number());
    platform::FokusSetzen(this, buf_.k.ilo);
}

void TfmSeLi::btnAbbrClick() { close(); }

void TfmSeLi::btnHelpClick() { ShowWindowHelp(this); }

void TfmSeLi::EscKey() {
    // A cell entry that cannot be stored counts as a change.
    const bool same = tbObj->EndEdit(true) && Unchanged();
    if (same || core::FrageJaNein(kTxtDiscard) == platform::Answer::Yes) close();
}

bool TfmSeLi::OwnWidget(const QObject* o) const {
    const auto* w = qobject_cast<const QWidget*>(o);
    return w && w->window() == this;
}

bool TfmSeLi::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sfSend && event->type() == QEvent::FocusOut) sfSendExit();
    else if (watched == sfCA && event->type() == QEvent::FocusOut) sfCAExit();
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || Closed() || !OwnWidget(watched))
        return EditorWindow::eventFilter(watched, event);
    // The form sees the keys before its controls.
    const auto* k = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool inTable = watched == tbObj || tbObj->isAncestorOf(static_cast<QWidget*>(watched));
    if (event->type() == QEvent::KeyRelease) {
        if (k->key() == Qt::Key_F10 && mods == Qt::ShiftModifier && !k->isAutoRepeat()) {
            pmLoadSave->popup(mapToGlobal(kLoadSaveMenuAt));
            return true;
        }
        return false;
    }
    switch (k->key()) {
        case Qt::Key_Escape:
            if (mods != Qt::NoModifier) break;
            EscKey();
            return true;
        case Qt::Key_F12:
            if (mods != Qt::NoModifier) break;
            if (inTable) tbObjUserCommand();
            return true;
        case Qt::Key_F10:
            return mods == Qt::ShiftModifier;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Enter moves to the next control, except in the table (its own move) and on a
            // push button (a click).
            if (inTable || qobject_cast<QPushButton*>(watched)) break;
            int key = 13;
            KeyEnterNext(this, key);
            return true;
        }
        default:
            break;
    }
    return false;
}

// ---------------------------------------------------------------- the grid

void TfmSeLi::ShowColumnHint() {
    const QWidget* f = QApplication::focusWidget();
    if (!f || (f != tbObj && !tbObj->isAncestorOf(f))) return;
    SetStatusText(stbrSeLi, SeLiSpaltenHinweis(tbObj->ActiveCol(), buf_.el[tbObj->ActiveRow() - 1]));
}

void TfmSeLi::tbObjUserCommand() {
    const int col = tbObj->ActiveCol();
    if (tbObj->HasSelection() || (col != kSeLiColTyp && col != kSeLiColUrs)) return;
    const int r = tbObj->ActiveRow();
    core::T_SeLiEl row = buf_.el[r - 1];
    tbObj->EndEdit(false);
    const QPoint left = mapToGlobal(QPoint(tbObj->x() + tbObj->viewport()->x() + tbObj->columnViewportPosition(col), 0));
    const int kind = col == kSeLiColTyp ? kPickTyp : kPickUrs;
    if (!pickList || pickList(left.x(), frameGeometry().top() + kPickBelowTop, kind, PickTypeCount(), row) != kPickOk) return;
    // The editor may have closed while the pick list ran.
    if (Closed()) return;
    buf_.el[r - 1] = row;
    FitRowToType(buf_.el[r - 1]);
    model_->RowsChanged(r, r);
    ShowColumnHint();
}

void TfmSeLi::TableMenu(QPoint global) {
    const int col = tbObj->ActiveCol();
    if (!tbObj->HasSelection() && (col == kSeLiColTyp || col == kSeLiColUrs)) {
        tbObjUserCommand();
        return;
    }
    pmEditPopup();
    pmEdit->popup(global);
}

void TfmSeLi::pmEditPopup() {
    const bool sel = tbObj->HasSelection();
    miCut->setEnabled(sel);
    miCopy->setEnabled(sel);
    const QClipboard* clip = QGuiApplication::clipboard();
    miPaste->setEnabled(clip && core::ClipHatSeLiZeile(clip->text().toStdString()));
}

void TfmSeLi::tbObjClipboardCopy() {
    int first = 0;
    int last = 0;
    tbObj->SelRange(first, last);
    if (first == 0) return;
    if (QClipboard* clip = QGuiApplication::clipboard()) clip->setText(QString::fromStdString(core::SeLiCopyRows(buf_, first, last)));
}

void TfmSeLi::tbObjClipboardCut() {
    int first = 0;
    int last = 0;
    tbObj->SelRange(first, last);
    if (first == 0 || !tbObj->EndEdit(true)) return;
    if (QClipboard* clip = QGuiApplication::clipboard()) clip->setText(QString::fromStdString(core::SeLiCopyRows(buf_, first, last)));
    core::SeLiCutRows(buf_, first, last);
    model_->RowsChanged(first, core::kSeLiRows);
    SeLiZeileWaehlen(first);
}

void TfmSeLi::tbObjClipboardPaste() {
    const QClipboard* clip = QGuiApplication::clipboard();
    if (!clip || !tbObj->EndEdit(true)) return;
    const std::string text = clip->text().toStdString();
    if (text.empty()) return;
    // The list's common address as the user last entered it decides which export lines belong.
    sfCAExit();
    const int start = tbObj->ActiveRow();
    const std::int32_t caBefore = buf_.k.ca;
    if (core::SeLiPasteText(buf_, start, text) == 0) return;
    model_->RowsChanged(start, core::kSeLiRows);
    if (buf_.k.ca != caBefore) {
        shownCa_ = QString::fromStdString(interpret::CaAnzeige(static_cast<std::uint32_t>(buf_.k.ca)));
        sfCA->setText(shownCa_);
        ctrl_->CheckField(sfCA);
    }
    tbObj->viewport()->update();
}

// ---------------------------------------------------------------- list files

void TfmSeLi::miLoadClick() {
    QString file;
    const QString name = Txt(kTxtDefaultName) + QString::number(Number());
    if (!fileDialog || !fileDialog(false, Txt(kTxtLoad), name, file) || Closed()) return;
    tbObj->EndEdit(false);
    const core::SendFileResult r = core::SeLiLoadFile(std::filesystem::path(file.toStdString()), buf_, Number());
    if (!r.ok) {
        ShowMessage(r.message);
        return;
    }
    buf_.k.hwnd = 0;
    SeLiToForm();
    LayoutHeader();
    model_->RowsChanged(1, core::kSeLiRows);
    SeLiZeileWaehlen(1);
    core::AllgVar.setelisav = true;
    if (!r.message.empty()) core::Meldung(r.message, platform::DialogType::Warning);
}

void TfmSeLi::miSaveClick() {
    if (!SeLiValidate()) return;
    QString file;
    const QString name = Txt(kTxtDefaultName) + QString::number(Number());
    if (!fileDialog || !fileDialog(true, Txt(kTxtSave), name, file) || Closed()) return;
    SeLiStore();
    const core::SendFileResult r = core::SeLiSaveFile(std::filesystem::path(file.toStdString()), core::SeLiTab.l[Number() - 1]);
    if (!r.ok) ShowMessage(r.message);
}

void TfmSeLi::ShowMessage(const std::string& text) { core::Meldung(text, platform::DialogType::Error); }

}  // namespace z102::ui
