// The filter dialog: the form, its builders and layout, and its handlers; the filter files
// themselves are core/FilterFile's.
#include "ui/dialogs/FilterDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <optional>

#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/FilterDef.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "log/LogStore.h"
#include "platform/qt/FormHelpers.h"
#include "ui/common/CheckList.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/ToolkitLanguage.h"
#include "ui/common/WholeTexts.h"
#include "ui/dialogs/TypePickList.h"

namespace z102::ui {
namespace {

constexpr int kTxtCaptionDisplay = 692;
constexpr int kTxtCaptionRecording = 693;
constexpr int kTxtReset = 679;
constexpr int kTxtDelete = 681;
constexpr int kTxtSavedFilter = 682;
constexpr int kTxtModes = 694;
constexpr int kTxtKinds = 699;
constexpr int kTxtRowLabel = 703;   // + field id
constexpr int kTxtFrom = 704;
constexpr int kTxtTo = 705;
constexpr int kTxtStat = 706;
constexpr int kTxtChannels = 707;
constexpr int kTxtTelNr = 708;
constexpr int kTxtStatItems = 878;
constexpr int kTxtChannelItems = 879;
constexpr int kTxtRange = 1209;
constexpr int kTxtPickHint = 1227;
constexpr int kTxtNoHint = 0;
constexpr int kTxtLoad = 2015;
constexpr int kTxtSave = 2016;
constexpr int kTxtFileFilter = 2017;
constexpr int kTxtAskDelete = 2019;
constexpr int kTagList = 2020;
constexpr int kTagDelete = 2021;
constexpr int kTagOK = 2022;
constexpr int kTagReset = 2023;
constexpr int kTagDate = 826;
constexpr int kTagTime = 823;

constexpr std::int32_t kMaxByte = 255;
constexpr int kValueLength = 11;    // the characters of a value field: a sign and ten digits
constexpr int kSavedFilterVisible = 12;

constexpr int kStatItems = 2;
constexpr int kChannelItems = 4;
constexpr int kPickRawKinds = 4;
constexpr int kPickBelowTop = 12;
using platform::kBelowMainWindowTop;
constexpr int kCheckListItemGap = 12;  // between the columns of a check list, in pixels
constexpr int kSavedFilterChars = 28;  // the width of the saved-filter list, in average characters

// The columns of the form's grid.
enum Column { kColLabel, kColMode, kColW1, kColKind, kColW2, kColumns };

void ShowDateTime(QDateEdit* date, QTimeEdit* time, core::TDateTime t) {
    const core::SysTime d = core::DecodeDateTime(core::FltShownDateTime(t));
    date->setDate(QDate(d.year, d.month, d.day));
    time->setTime(QTime(d.hour, d.minute, d.second, d.ms));
}

core::TDateTime FormDateTime(const QDateEdit* date, const QTimeEdit* time) {
    const QDate d = date->date();
    const QTime t = time->time();
    return core::EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

void SetComboPos(QComboBox* c, std::int32_t v) { c->setCurrentIndex(v >= 0 && v < c->count() ? v : -1); }

// A value field read back; only fields the controller found valid are read, others give 0.
std::int32_t FieldValue(const QLineEdit* f) {
    std::int32_t v = 0;
    EntryController::IntValue(f, v);
    return v;
}

bool NameBefore(const QString& a, const QString& b) { return core::FltNameLess(a.toStdString(), b.toStdString()); }

// The label of a condition row: the field's name; address-part rows carry their running number as
// their access key, and the tenth one the 0 of its "10", so that it does not repeat the first's 1.
QString RowLabel(int id, int addressRow) {
    const QString name = Txt(id + kTxtRowLabel);
    if (addressRow <= 0) return name;
    if (addressRow < 10) return "&" + QString::number(addressRow) + name;
    return QString::number(addressRow / 10) + "&" + QString::number(addressRow % 10) + name;
}

// The saved-filter list: sorted, editable; a closed pop-up counts as a choice of the shown name.
class FltCombo final : public QComboBox {
public:
    explicit FltCombo(QWidget* parent) : QComboBox(parent) {}
    std::function<void()> onCloseUp;
    bool chosen = false;

    void showPopup() override {
        chosen = false;
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        // A selection in the pop-up is signalled after the pop-up closes; take the name once.
        QTimer::singleShot(0, this, [this] {
            if (!chosen && onCloseUp) onCloseUp();
        });
    }
};

// A check list of one line: its items side by side, each column as wide as the widest item.
QListWidget* NewCheckList(QWidget* parent, int columns, const std::vector<std::string>& items) {
    auto* l = new QListWidget(parent);
    l->setFlow(QListView::LeftToRight);
    l->setWrapping(true);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ChlbSetItems(l, items);
    SetCtrlTag(l, kTagHintChoose);
    const int cell = (l->count() > 0 ? l->sizeHintForColumn(0) : 0) + kCheckListItemGap;
    const int line = l->count() > 0 ? l->sizeHintForRow(0) : l->fontMetrics().height();
    l->setGridSize(QSize(cell, line));
    l->setFixedHeight(line + 2 * l->frameWidth() + 2);
    l->setMinimumWidth(columns * cell + 2 * l->frameWidth() + 2);
    return l;
}

// Once the form's layout has given the list its width, the columns share it.
void SpreadCheckList(QListWidget* l, int columns) {
    const int width = l->viewport()->width();
    const QSize grid = l->gridSize();
    if (columns > 0 && width / columns > grid.width()) l->setGridSize(QSize(width / columns, grid.height()));
}

QComboBox* NewFltCombo(QWidget* form, const QComboBox* model) {
    auto* c = new QComboBox(form);
    for (int i = 0; i < model->count(); ++i) c->addItem(model->itemText(i));
    c->setCurrentIndex(model->count() > 0 ? 0 : -1);
    SetCtrlTag(c, kTagHintChoose);
    return c;
}

QLineEdit* NewFltField(QWidget* form, EntryController* ctrl, int id) {
    auto* f = new QLineEdit(form);
    f->setTextMargins(kFieldTextMargin, 0, 0, 0);
    f->setMaxLength(kValueLength);
    f->setText("0");
    f->setValidator(new MaskValidator(1, f));
    ctrl->AddField(f, [id](const QString& text) {
        std::int32_t v = 0;
        return core::FltRowValue(id, text.toStdString(), v);
    });
    return f;
}

QPushButton* NewButton(QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setAutoDefault(false);
    return b;
}

// SetCtrlTag, and the program text of the tag as the control's tool tip.
void SetTagHint(QWidget* w, int n) {
    SetCtrlTag(w, n);
    w->setToolTip(Txt(n));
}

bool RealFileDialog(const FltFileRequest& r, QString& file) {
    QFileDialog dlg(nullptr, r.title, r.folder, r.nameFilter);
    ShowFileListInProgramsLanguage(dlg);
    dlg.setDefaultSuffix(r.defaultSuffix);
    if (r.save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    dlg.selectFile(r.fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    file = dlg.selectedFiles().first();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- check-list bits

std::uint16_t ChlbToBits(const QListWidget* list, int count) {
    std::uint16_t bits = 0;
    const int n = std::min({count, list->count(), 16});
    for (int i = 0; i < n; ++i)
        if (list->item(i)->checkState() == Qt::Checked) bits = static_cast<std::uint16_t>(bits | (1u << i));
    return bits;
}

void BitsToChlb(QListWidget* list, std::uint16_t bits, int count) {
    const int n = std::min({count, list->count(), 16});
    for (int i = 0; i < n; ++i) list->item(i)->setCheckState((bits >> i) & 1u ? Qt::Checked : Qt::Unchecked);
}

// ---------------------------------------------------------------- building the form

TfmFlt::TfmFlt(core::T_FltDef& flt, int helpContext, QWidget* mainWindow)
    : QDialog(mainWindow), pickList(ShowTypWahl), fileDialog(RealFileDialog), FltEdit(flt), helpContext_(helpContext), mainWindow_(mainWindow) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, helpContext, mainWindow);
    SetCtrlText(helpContext == kFltHelpDisplay ? kTxtCaptionDisplay : kTxtCaptionRecording, this);
    ctrlFlt = new EntryController(this);

    // The controls are made in this order, the order of the form's components: the focus index
    // that a filter stores counts them (FokusMerken), so a stored filter keeps giving the focus
    // to the same control.
    BuildFileRow();
    BuildTimeWindow();
    BuildStatusList();
    BuildChannelList();
    c_.FltZeilen.push_back(BuildConditionRow(core::kFltIdTelNr, 0, true));
    BuildButtons();
    BuildStatusBar();
    // Rows 2..n, one per further field id of the filter; address-part rows are counted.
    const int rows = std::clamp<int>(FltEdit.anz, 1, core::kFltRows);
    int addressRow = 0;
    for (int r = 2; r <= rows; ++r) {
        const int id = FltEdit.z[r - 1].code;
        c_.FltZeilen.push_back(BuildConditionRow(id, id >= core::kFltIdCaPart1 ? ++addressRow : 0, false));
    }
    BuildMenu();
    Arrange();
    Connect();

    if (mainWindow_) move(platform::RechterRand(mainWindow_, width()), mainWindow_->y() + kBelowMainWindowTop);
    platform::FokusSetzen(this, FltEdit.ilo);
    FltToForm();
}

void TfmFlt::BuildFileRow() {
    c_.plFlt = new QWidget(this);
    c_.lblFlt = new QLabel(c_.plFlt);
    auto* combo = new FltCombo(c_.plFlt);
    c_.cbFlt = combo;
    c_.cbFlt->setEditable(true);
    c_.cbFlt->setInsertPolicy(QComboBox::NoInsert);
    c_.cbFlt->setMaxVisibleItems(kSavedFilterVisible);
    c_.cbFlt->setMinimumWidth(fontMetrics().averageCharWidth() * kSavedFilterChars);
    c_.lblFlt->setBuddy(c_.cbFlt);
    c_.btnLoe = NewButton(c_.plFlt);

    SetCtrlText(kTxtSavedFilter, c_.lblFlt);
    SetCaptionHint(kTxtDelete, c_.btnLoe);
    SetTagHint(c_.btnLoe, kTagDelete);
    FillFltCombo();
    SetTagHint(c_.cbFlt, kTagList);
    combo->onCloseUp = [this] { cbFltSelect(); };
}

void TfmFlt::BuildTimeWindow() {
    c_.chbVon = new QCheckBox(this);
    c_.dtVon = new QDateEdit(this);
    c_.tmVon = new QTimeEdit(this);
    c_.chbBis = new QCheckBox(this);
    c_.dtBis = new QDateEdit(this);
    c_.tmBis = new QTimeEdit(this);
    for (QDateEdit* d : {c_.dtVon, c_.dtBis}) {
        d->setMinimumDate(QDate(100, 1, 1));
        d->setCalendarPopup(true);
        SetCtrlTag(d, kTagDate);
    }
    for (QTimeEdit* t : {c_.tmVon, c_.tmBis}) {
        t->setDisplayFormat("HH:mm:ss");
        SetCtrlTag(t, kTagTime);
    }
    SetCaptionHint2(kTxtFrom, c_.chbVon);
    SetCaptionHint2(kTxtTo, c_.chbBis);
}

void TfmFlt::BuildStatusList() {
    c_.lblTStat = new QLabel(this);
    c_.chlbStat = NewCheckList(this, kStatItems, core::TxtCommaList(kTxtStatItems));
    c_.lblTStat->setBuddy(c_.chlbStat);
    SetCtrlText(kTxtStat, c_.lblTStat);
}

void TfmFlt::BuildChannelList() {
    c_.lblTKen = new QLabel(this);
    c_.chlbTKen = NewCheckList(this, kChannelItems, core::TxtCommaList(kTxtChannelItems));
    c_.lblTKen->setBuddy(c_.chlbTKen);
    SetCtrlText(kTxtChannels, c_.lblTKen);
}

TfmFlt::Row TfmFlt::BuildConditionRow(int id, int addressRow, bool labelFirst) {
    // Row 1 is the model of the others: its combo boxes take their items from the program texts,
    // the further rows copy them. Row 1's label was made before its mode combo, the further rows'
    // labels after theirs (the order of the components, see the constructor).
    const bool model = c_.FltZeilen.empty();
    Row row;
    row.id = id;
    row.max = core::FltKindMax(id);
    if (labelFirst) row.label = new QLabel(this);
    row.mode = model ? new QComboBox(this) : NewFltCombo(this, c_.FltZeilen.front().mode);
    if (!labelFirst) row.label = new QLabel(this);
    row.label->setBuddy(row.mode);
    row.w1 = NewFltField(this, ctrlFlt, id);
    row.kind = model ? new QComboBox(this) : NewFltCombo(this, c_.FltZeilen.front().kind);
    row.w2 = NewFltField(this, ctrlFlt, id);
    if (model) {
        SetComboTexts(kTxtModes, row.mode);
        SetComboTexts(kTxtKinds, row.kind);
    }
    row.label->setText(id == core::kFltIdTelNr && model ? Txt(kTxtTelNr) : RowLabel(id, addressRow));
    // Type and cause rows open the pick list from their value fields (F12, right mouse button).
    if (id == core::kFltIdType || id == core::kFltIdCause) {
        for (QLineEdit* f : {row.w1, row.w2}) {
            SetCtrlTag(f, id);
            f->setContextMenuPolicy(Qt::PreventContextMenu);
        }
    }
    return row;
}

void TfmFlt::BuildButtons() {
    // Reset stands between Cancel and Help.
    const DialogButtons foot = MakeDialogButtons(this, {.texts = {kTxtButtonOK, kTxtButtonCancel, kTxtReset, kTxtButtonHelp}});
    c_.btnOK = foot.ok;
    c_.btnAbbr = foot.cancel;
    c_.btnReset = foot.buttons[2];
    c_.btnHelp = foot.help;
    buttonRow_ = foot.row;
    SetTagHint(c_.btnOK, kTagOK);
    SetTagHint(c_.btnReset, kTagReset);
}

void TfmFlt::BuildStatusBar() {
    c_.stbar = new HintStatusBar(this);
    c_.stbar->setSizeGripEnabled(false);
}

void TfmFlt::BuildMenu() {
    c_.pmLoadSave = new QMenu(this);
    c_.miLoad = c_.pmLoadSave->addAction(Txt(kTxtLoad));
    c_.miSave = c_.pmLoadSave->addAction(Txt(kTxtSave));
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void TfmFlt::Arrange() {
    auto* fileRow = new QHBoxLayout(c_.plFlt);
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->addWidget(c_.lblFlt);
    fileRow->addWidget(c_.cbFlt, 1);
    fileRow->addWidget(c_.btnLoe);

    // Every row of the grid is one pitch high, the time-window rows as the condition rows.
    auto* grid = new QGridLayout;
    int pitch = 0;
    for (const QWidget* w : std::initializer_list<const QWidget*>{c_.chbVon, c_.dtVon, c_.tmVon, c_.FltZeilen[0].mode, c_.FltZeilen[0].w1})
        pitch = std::max(pitch, w->sizeHint().height());
    int r = 0;
    const auto addRow = [grid, pitch, &r](QWidget* label, std::initializer_list<QWidget*> controls) {
        grid->addWidget(label, r, kColLabel);
        int col = kColMode;
        for (QWidget* w : controls) grid->addWidget(w, r, col++);
        grid->setRowMinimumHeight(r, pitch);
        ++r;
    };
    addRow(c_.chbVon, {c_.dtVon, c_.tmVon});
    addRow(c_.chbBis, {c_.dtBis, c_.tmBis});
    for (auto [label, list] : {std::pair{c_.lblTStat, c_.chlbStat}, std::pair{c_.lblTKen, c_.chlbTKen}}) {
        grid->addWidget(label, r, kColLabel);
        grid->addWidget(list, r, kColMode, 1, kColumns - kColMode);
        grid->setRowMinimumHeight(r, pitch);
        ++r;
    }
    for (const Row& row : c_.FltZeilen) addRow(row.label, {row.mode, row.w1, row.kind, row.w2});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(c_.plFlt);
    layout->addLayout(grid);
    layout->addSpacing(pitch / 2);
    layout->addLayout(buttonRow_);
    layout->addWidget(c_.stbar);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The buttons follow the rows in the tab order.
    QWidget::setTabOrder(c_.FltZeilen.back().w2, c_.btnOK);
    QWidget::setTabOrder(c_.btnOK, c_.btnAbbr);
    QWidget::setTabOrder(c_.btnAbbr, c_.btnReset);
    QWidget::setTabOrder(c_.btnReset, c_.btnHelp);

    layout->activate();
    SpreadCheckList(c_.chlbStat, kStatItems);
    SpreadCheckList(c_.chlbTKen, kChannelItems);
}

void TfmFlt::Connect() {
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { c_.pmLoadSave->popup(mapToGlobal(p)); });
    connect(c_.miLoad, &QAction::triggered, this, [this] { miLoadClick(); });
    connect(c_.miSave, &QAction::triggered, this, [this] { miSaveClick(); });
    connect(c_.btnOK, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(c_.btnAbbr, &QPushButton::clicked, this, [this] { btnAbbrClick(); });
    connect(c_.btnLoe, &QPushButton::clicked, this, [this] { btnLoeClick(); });
    connect(c_.btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    connect(c_.btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    auto* combo = static_cast<FltCombo*>(c_.cbFlt);
    connect(c_.cbFlt, &QComboBox::activated, this, [this, combo](int) {
        combo->chosen = true;
        cbFltSelect();
    });

    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus) w->installEventFilter(this);
    InstallKeyEnterNext(this);
}

// ---------------------------------------------------------------- record and form

int TfmFlt::Finish(int result) {
    if (result != 1) return 2;
    FormToFlt();
    // A filter that could not be saved under its name is not taken over (the failure is shown).
    return FltAutoSave() ? 1 : 2;
}

void TfmFlt::FltToForm() {
    const log::T_LogSt* st = log::LogCtrlPtr();
    for (std::size_t i = 0; i < c_.FltZeilen.size(); ++i) {
        const core::T_FltZeile& z = FltEdit.z[i];
        const Row& row = c_.FltZeilen[i];
        SetComboPos(row.mode, z.mode);
        row.w1->setText(QString::number(z.w1));
        SetComboPos(row.kind, z.art);
        row.w2->setText(QString::number(z.w2));
    }
    // Fields of packed records are read by value, never bound to a reference.
    const core::TDateTime von = FltEdit.von;
    const core::TDateTime bis = FltEdit.bis;
    const core::TDateTime oldest = st->dta;
    const core::TDateTime newest = st->dte;
    c_.chbVon->setChecked(FltEdit.vonEin != 0);
    ShowDateTime(c_.dtVon, c_.tmVon, FltEdit.vonEin != 0 ? von : oldest);
    c_.chbBis->setChecked(FltEdit.bisEin != 0);
    ShowDateTime(c_.dtBis, c_.tmBis, FltEdit.bisEin != 0 ? bis : newest);
    c_.chlbStat->item(0)->setCheckState(FltEdit.gut != 0 ? Qt::Checked : Qt::Unchecked);
    c_.chlbStat->item(1)->setCheckState(FltEdit.fehl != 0 ? Qt::Checked : Qt::Unchecked);
    BitsToChlb(c_.chlbTKen, static_cast<std::uint16_t>(static_cast<std::uint32_t>(FltEdit.kanal) & 0xFFFFu), kChannelItems);
    // A telegram-number condition that is off proposes the whole log, as far as the row takes it.
    if (FltEdit.z[0].mode == 0) {
        const Row& telNr = c_.FltZeilen[0];
        telNr.w1->setText("1");
        telNr.w2->setText(QString::number(std::min<std::int64_t>(log::LogRecordCount(*st), telNr.max)));
    }
    for (const Row& row : c_.FltZeilen) {
        ctrlFlt->CheckField(row.w1);
        ctrlFlt->CheckField(row.w2);
    }
}

void TfmFlt::FormToFlt() {
    FltEdit.ilo = platform::FormTag(this);
    for (std::size_t i = 0; i < c_.FltZeilen.size(); ++i) {
        core::T_FltZeile& z = FltEdit.z[i];
        const Row& row = c_.FltZeilen[i];
        z.mode = row.mode->currentIndex();
        z.w1 = FieldValue(row.w1);
        z.art = row.kind->currentIndex();
        z.w2 = FieldValue(row.w2);
    }
    FltEdit.vonEin = c_.chbVon->isChecked() ? 1 : 0;
    FltEdit.von = FormDateTime(c_.dtVon, c_.tmVon);
    FltEdit.bisEin = c_.chbBis->isChecked() ? 1 : 0;
    FltEdit.bis = FormDateTime(c_.dtBis, c_.tmBis);
    FltEdit.gut = c_.chlbStat->item(0)->checkState() == Qt::Checked ? 1 : 0;
    FltEdit.fehl = c_.chlbStat->item(1)->checkState() == Qt::Checked ? 1 : 0;
    FltEdit.kanal = ChlbToBits(c_.chlbTKen, kChannelItems);
    FltEdit.listPos = core::FltListPos(SelectedPos());
    core::FltInit(FltEdit);
}

// ---------------------------------------------------------------- saved filters

bool TfmFlt::FltAutoSave() {
    const QString name = c_.cbFlt->currentText();
    if (name.isEmpty()) return true;
    if (SelectedPos() < 0) SelectName(name);
    FltEdit.listPos = core::FltListPos(SelectedPos());
    const std::string file = core::FltFileName(name.toStdString());
    const core::FltFileResult written = core::FltFileWrite(file, FltEdit);
    if (!written.Ok()) {
        core::Meldung(core::FltNotWrittenMessage(file, written.error), platform::DialogType::Error);
        return false;
    }
    return true;
}

void TfmFlt::FillFltCombo() {
    c_.cbFlt->clear();
    for (const std::string& name : core::FltSavedNames()) c_.cbFlt->addItem(QString::fromStdString(name));
    // The list may have changed since the position was stored, and OK saves over the file of the
    // shown name: the name is shown only when that file still holds the conditions being edited.
    const int pos = core::FltShownPos(FltEdit.listPos, c_.cbFlt->count());
    core::T_FltDef saved;
    const bool same = pos >= 0 &&
                      core::FltFileRead(core::FltFileName(c_.cbFlt->itemText(pos).toStdString()), saved) == core::FltFileStatus::Ok &&
                      core::FltSameConditions(saved, FltEdit);
    c_.cbFlt->setCurrentIndex(same ? pos : -1);
    if (!same) c_.cbFlt->setEditText(QString());
}

int TfmFlt::SelectedPos() const {
    const QString name = c_.cbFlt->currentText();
    if (name.isEmpty()) return -1;
    return c_.cbFlt->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

void TfmFlt::SelectName(const QString& name) {
    int pos = c_.cbFlt->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (pos < 0) {
        pos = 0;
        while (pos < c_.cbFlt->count() && !NameBefore(name, c_.cbFlt->itemText(pos))) ++pos;
        c_.cbFlt->insertItem(pos, name);
    }
    c_.cbFlt->setCurrentIndex(pos);
}

bool TfmFlt::FltLoadFile(const std::string& file) {
    core::FileBytes read;
    switch (core::FltFileLoad(file, FltEdit, &read)) {
    case core::FltFileStatus::Missing: return false;
    case core::FltFileStatus::Damaged:
        core::Meldung(core::FltNotLoadedMessage(file, read), platform::DialogType::Error);
        return false;
    case core::FltFileStatus::Ok: break;
    }
    FltToForm();
    return true;
}

void TfmFlt::FltSelectSaved(const std::string& file) {
    // Only a filter file of the data folder is one of the saved filters.
    if (const std::optional<std::string> name = core::FltSavedName(file)) {
        SelectName(QString::fromStdString(*name));
        return;
    }
    c_.cbFlt->setCurrentIndex(-1);
    c_.cbFlt->setEditText(QString());
}

// ---------------------------------------------------------------- handlers

void TfmFlt::btnOkClick() {
    if (ctrlFlt->ValidateAll()) done(1);
}

void TfmFlt::btnAbbrClick() { done(2); }

void TfmFlt::reject() { done(2); }

void TfmFlt::btnLoeClick() {
    const QString name = c_.cbFlt->currentText();
    if (name.isEmpty()) {
        btnResetClick();
        return;
    }
    if (core::MeldungPos(core::TxtFormat(kTxtAskDelete, {core::EscapeControls(name.toStdString())}), platform::DialogType::Warning,
                         platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    const int pos = SelectedPos();
    if (pos >= 0) c_.cbFlt->removeItem(pos);
    const std::string file = core::FltFileName(name.toStdString());
    const core::FltFileResult deleted = core::FltFileDelete(file);
    if (!deleted.Ok()) core::Meldung(core::FltNotDeletedMessage(file, deleted.error), platform::DialogType::Error);
    btnResetClick();
    // The listed filter ends with its file: the caller clears the filter in force when the dialog
    // ends without OK (FltTakeOver); nothing in force changes while the dialog is open.
    if (pos >= 0) listedDeleted_ = true;
}

void TfmFlt::btnResetClick() {
    FltEdit = core::ClearedFilter();
    c_.cbFlt->setCurrentIndex(-1);
    c_.cbFlt->setEditText(QString());
    FltToForm();
}

void TfmFlt::btnHelpClick() { ShowWindowHelp(this); }

void TfmFlt::cbFltSelect() {
    const QString name = c_.cbFlt->currentText();
    if (!name.isEmpty()) FltLoadFile(core::FltFileName(name.toStdString()));
}

bool TfmFlt::FltFileDlg(bool save, QString& file) {
    FltFileRequest r;
    r.save = save;
    r.title = Txt(save ? kTxtSave : kTxtLoad);
    r.defaultSuffix = Txt(core::kTxtFltExt);
    r.nameFilter = Txt(kTxtFileFilter);
    r.folder = QString::fromStdString(core::AllgVar.DataDir);
    r.fileName = c_.cbFlt->currentText().isEmpty() ? QStringLiteral("Filter") : c_.cbFlt->currentText();
    return fileDialog && fileDialog(r, file);
}

void TfmFlt::miLoadClick() {
    QString file;
    if (!FltFileDlg(false, file)) return;
    // A file that was not taken is not offered as the saved filter: OK would overwrite it.
    if (FltLoadFile(file.toStdString())) FltSelectSaved(file.toStdString());
}

void TfmFlt::miSaveClick() {
    if (!ctrlFlt->ValidateAll()) return;
    QString file;
    if (!FltFileDlg(true, file)) return;
    FormToFlt();
    const std::string name = file.toStdString();
    const core::FltFileResult written = core::FltFileWrite(name, FltEdit);
    if (!written.Ok()) {
        core::Meldung(core::FltNotWrittenMessage(name, written.error), platform::DialogType::Error);
        return;
    }
    FltSelectSaved(name);
}

const TfmFlt::Row* TfmFlt::ValueFieldRow(const QObject* field) const {
    for (const Row& row : c_.FltZeilen)
        if (row.w1 == field || row.w2 == field) return &row;
    return nullptr;
}

void TfmFlt::edTypUrsUserCommand(QLineEdit* field) {
    const int id = CtrlTag(field);
    if (id != core::kFltIdType && id != core::kFltIdCause) return;
    const std::int32_t v = FieldValue(field);
    const std::uint8_t b = v >= 0 && v <= kMaxByte ? static_cast<std::uint8_t>(v) : 0;
    core::T_SeLiEl el{};
    const int kind = id == core::kFltIdType ? kPickTypes : kPickCauses;
    if (kind == kPickTypes) el.typ = b;
    else el.urs = b;
    const int x = field->mapToGlobal(QPoint(0, 0)).x();
    if (!pickList || pickList(x, y() + kPickBelowTop, kind, core::AllgVar.maxpicktyp - kPickRawKinds, el) != 1) return;
    field->setText(QString::number(kind == kPickTypes ? el.typ : el.urs));
    field->setFocus(Qt::OtherFocusReason);
    ctrlFlt->CheckField(field);
}

void TfmFlt::SetHinweis(QWidget* control) {
    if (auto* list = qobject_cast<QListWidget*>(control)) list->setCurrentRow(0);
    platform::FokusMerken(this, control);
    if (const Row* row = ValueFieldRow(control)) {
        const bool pick = row->id == core::kFltIdType || row->id == core::kFltIdCause;
        SetStatusText(c_.stbar, Txt(kTxtRange) + QString::number(row->max) + Txt(pick ? kTxtPickHint : kTxtNoHint));
        return;
    }
    // A combo box's line edit or a date edit's inner field speaks for its control.
    for (QWidget* w = control; w && w != this; w = w->parentWidget()) {
        if (w->property("tag").isValid()) {
            SetStatusTextNr(c_.stbar, CtrlTag(w));
            return;
        }
    }
}

bool TfmFlt::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type type = e->type();
    if (type == QEvent::FocusIn) {
        if (auto* w = qobject_cast<QWidget*>(watched)) SetHinweis(w);
    } else if (type == QEvent::FocusOut) {
        // A check list shows no current item while it has no focus.
        if (auto* list = qobject_cast<QListWidget*>(watched)) list->setCurrentRow(-1);
    } else if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress) {
        auto* f = qobject_cast<QLineEdit*>(watched);
        const bool pick = type == QEvent::KeyPress
                              ? static_cast<QKeyEvent*>(e)->key() == Qt::Key_F12 && static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier
                              : static_cast<QMouseEvent*>(e)->button() == Qt::RightButton;
        if (f && pick && ValueFieldRow(f) && CtrlTag(f) != 0) {
            edTypUrsUserCommand(f);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// ---------------------------------------------------------------- running the dialog

FltExecResult FltExec(core::T_FltDef& flt, int helpContext, QWidget* mainWindow) {
    TfmFlt form(flt, helpContext, mainWindow);
    const int result = form.Finish(form.exec());
    return {result, form.ListedDeleted()};
}

void FltTakeOver(core::T_FltDef& inForce, const core::T_FltDef& copy, const FltExecResult& end) {
    if (end.result == 1) {
        inForce = copy;
        inForce.ein = copy.aktiv != 0 ? 1 : 0;
    } else if (end.listedDeleted) {
        inForce = core::ClearedFilter();
    }
}

}  // namespace z102::ui
