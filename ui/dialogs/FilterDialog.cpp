#include "ui/dialogs/FilterDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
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
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "core/Addresses.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/FileMessages.h"
#include "core/FilterDef.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "log/LogStore.h"
#include "platform/qt/FormHelpers.h"
#include "ui/common/CheckList.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"
#include "ui/common/HelpWindow.h"
#include "ui/dialogs/TypePickList.h"

namespace z102::ui {
namespace {

namespace fs = std::filesystem;

constexpr int kTxtCaptionDisplay = 692;
constexpr int kTxtCaptionRecording = 693;
constexpr int kTxtOK = 676;
constexpr int kTxtCancel = 677;
constexpr int kTxtHelp = 678;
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
constexpr int kTxtExt = 2018;
constexpr int kTxtAskDelete = 2019;
constexpr int kTagList = 2020;
constexpr int kTagDelete = 2021;
constexpr int kTagOK = 2022;
constexpr int kTagReset = 2023;
constexpr int kTxtFileDamaged = 2024;
constexpr int kTxtFileNotWritten = 2025;
constexpr int kTxtFileNotDeleted = 2026;
constexpr int kTagDate = 826;
constexpr int kTagTime = 823;

constexpr int kIdTelNr = 5;
constexpr int kIdLength = 6;
constexpr int kIdFunction = 7;
constexpr int kIdLinkAdr = 8;
constexpr int kIdType = 9;
constexpr int kIdCause = 10;
constexpr int kIdRecordAdr = 11;
constexpr int kIdCaPart1 = 12;
constexpr int kIdOaPart1 = 17;
constexpr int kIdLast = 21;

constexpr std::int32_t kMaxLong = 2147483647;
constexpr std::int32_t kMaxFrameLength = 261;
constexpr std::int32_t kMaxFunction = 15;
constexpr std::int32_t kMaxByte = 255;

constexpr int kStatItems = 2;
constexpr int kChannelItems = 4;
constexpr std::uint8_t kNoListPos = 255;
constexpr int kPickRawKinds = 4;
constexpr int kPickBelowTop = 12;

// Layout in pixels; the row pitch is the distance of the two time-window rows.
constexpr int kPitch = 27;
constexpr int kMargin = 8;
constexpr int kCtrlHeight = 23;
constexpr int kLabelWidth = 112;
constexpr int kModeLeft = kMargin + kLabelWidth + 4;
constexpr int kComboWidth = 116;
constexpr int kFieldWidth = 96;
constexpr int kW1Left = kModeLeft + kComboWidth + 6;
constexpr int kKindLeft = kW1Left + kFieldWidth + 6;
constexpr int kW2Left = kKindLeft + kComboWidth + 6;
constexpr int kFormWidth = kW2Left + kFieldWidth + kMargin;
constexpr int kPanelHeight = 39;
constexpr int kButtonWidth = 96;
constexpr int kBelowMainWindowTop = 48;

void ShowDateTime(QDateEdit* date, QTimeEdit* time, core::TDateTime t) {
    if (!core::FltDayShown(t)) t = 0;
    const core::SysTime d = core::DecodeDateTime(t);
    date->setDate(QDate(d.year, d.month, d.day));
    time->setTime(QTime(d.hour, d.minute, d.second, d.ms));
}

core::TDateTime FormDateTime(const QDateEdit* date, const QTimeEdit* time) {
    const QDate d = date->date();
    const QTime t = time->time();
    return core::EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

void SetComboPos(QComboBox* c, std::int32_t v) { c->setCurrentIndex(v >= 0 && v < c->count() ? v : -1); }

std::int32_t FieldValue(const QLineEdit* f) {
    std::int32_t v = 0;
    EntryController::IntValue(f, v);
    return v;
}

// The user's settings of two filters agree: channels, time window, pass switches and the rows.
bool SameConditions(const core::T_FltDef& a, const core::T_FltDef& b) {
    if (a.kanal != b.kanal || a.vonEin != b.vonEin || a.bisEin != b.bisEin || a.gut != b.gut || a.fehl != b.fehl) return false;
    if (std::memcmp(&a.von, &b.von, sizeof a.von) != 0 || std::memcmp(&a.bis, &b.bis, sizeof a.bis) != 0) return false;
    for (int i = 0; i < core::kFltRows; ++i) {
        const core::T_FltZeile& x = a.z[i];
        const core::T_FltZeile& y = b.z[i];
        if (x.mode != y.mode || x.w1 != y.w1 || x.art != y.art || x.w2 != y.w2) return false;
    }
    return true;
}

int CompareNames(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive); }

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

QCheckBox* NewCheckBox(QWidget* parent, int top) {
    auto* c = new QCheckBox(parent);
    c->setGeometry(kMargin, top, kLabelWidth, kCtrlHeight);
    return c;
}

QListWidget* NewCheckList(QWidget* parent, int top, int columns, const std::vector<std::string>& items) {
    auto* l = new QListWidget(parent);
    const int width = kFormWidth - kModeLeft - kMargin;
    l->setGeometry(kModeLeft, top, width, kCtrlHeight + 2);
    l->setFlow(QListView::LeftToRight);
    l->setWrapping(true);
    l->setGridSize(QSize((width - 4) / columns, kCtrlHeight - 4));
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ChlbSetItems(l, items);
    SetCtrlTag(l, kTagHintChoose);
    return l;
}

QComboBox* NewFltCombo(QWidget* form, const QComboBox* model, int left, int top) {
    auto* c = new QComboBox(form);
    c->setGeometry(left, top, model->width(), model->height());
    for (int i = 0; i < model->count(); ++i) c->addItem(model->itemText(i));
    c->setCurrentIndex(model->count() > 0 ? 0 : -1);
    SetCtrlTag(c, kTagHintChoose);
    return c;
}

QLineEdit* NewFltField(QWidget* form, EntryController* ctrl, int left, int top, std::int32_t max) {
    auto* f = new QLineEdit(form);
    f->setGeometry(left, top, kFieldWidth, kCtrlHeight);
    f->setTextMargins(kFieldTextMargin, 0, 0, 0);
    f->setMaxLength(11);
    f->setText("0");
    ctrl->AddIntField(f, 0, max);
    return f;
}

QPushButton* NewButton(QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setAutoDefault(false);
    return b;
}

bool RealFileDialog(const FltFileRequest& r, QString& file) {
    QFileDialog dlg(nullptr, r.title, r.folder, r.nameFilter);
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

// ---------------------------------------------------------------- file and value helpers

std::string FltFileName(const std::string& name) { return core::AllgVar.DataDir + name + "." + core::TxtHolen(kTxtExt); }

std::int32_t FltKindMax(int id) {
    // An address part of 31 or more bits (or a width of 0) is held to the field's own range.
    const auto part = [](const core::T_AdrStruktur& s, int k) -> std::int32_t {
        if (k < 0 || k >= 5) return 0;
        return static_cast<std::int32_t>(std::min<std::uint32_t>(core::BitMaske(s.fd[k]), static_cast<std::uint32_t>(kMaxLong)));
    };
    switch (id) {
    case kIdTelNr: return kMaxLong;
    case kIdLength: return kMaxFrameLength;
    case kIdFunction: return kMaxFunction;
    case kIdLinkAdr: return core::AllgVar.globla;
    case kIdType:
    case kIdCause:
    case kIdRecordAdr: return kMaxByte;
    default: break;
    }
    if (id >= kIdCaPart1 && id < kIdOaPart1) return part(core::ParAlg.castr, id - kIdCaPart1);
    if (id >= kIdOaPart1 && id <= kIdLast) return part(core::ParAlg.oastr, id - kIdOaPart1);
    return 0;
}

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

// ---------------------------------------------------------------- the form

TfmFlt::TfmFlt(core::T_FltDef& flt, int helpContext, QWidget* mainWindow)
    : QDialog(mainWindow), pickList(ShowTypWahl), fileDialog(RealFileDialog), FltEdit(flt), helpContext_(helpContext), mainWindow_(mainWindow) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, helpContext, mainWindow);
    SetCtrlText(helpContext == kFltHelpDisplay ? kTxtCaptionDisplay : kTxtCaptionRecording, this);
    ctrlFlt = new EntryController(this);

    // The saved-filter panel.
    plFlt = new QWidget(this);
    plFlt->setGeometry(0, 0, kFormWidth, kPanelHeight);
    lblFlt = new QLabel(plFlt);
    lblFlt->setGeometry(kMargin, kMargin + 3, kLabelWidth, kCtrlHeight);
    auto* combo = new FltCombo(plFlt);
    cbFlt = combo;
    cbFlt->setGeometry(kModeLeft, kMargin, kW2Left - kModeLeft - 6, kCtrlHeight);
    cbFlt->setEditable(true);
    cbFlt->setInsertPolicy(QComboBox::NoInsert);
    cbFlt->setMaxVisibleItems(12);
    lblFlt->setBuddy(cbFlt);
    btnLoe = NewButton(plFlt);
    btnLoe->setGeometry(kW2Left, kMargin, kFieldWidth, kCtrlHeight);

    // The time window.
    const int vonTop = kPanelHeight + 4;
    chbVon = NewCheckBox(this, vonTop);
    dtVon = new QDateEdit(this);
    tmVon = new QTimeEdit(this);
    chbBis = NewCheckBox(this, vonTop + kPitch);
    dtBis = new QDateEdit(this);
    tmBis = new QTimeEdit(this);
    for (QDateEdit* d : {dtVon, dtBis}) {
        d->setMinimumDate(QDate(100, 1, 1));
        d->setCalendarPopup(true);
        SetCtrlTag(d, kTagDate);
    }
    for (QTimeEdit* t : {tmVon, tmBis}) {
        t->setDisplayFormat("HH:mm:ss");
        SetCtrlTag(t, kTagTime);
    }
    dtVon->setGeometry(kModeLeft, vonTop, kComboWidth, kCtrlHeight);
    tmVon->setGeometry(kW1Left, vonTop, kFieldWidth, kCtrlHeight);
    dtBis->setGeometry(kModeLeft, vonTop + kPitch, kComboWidth, kCtrlHeight);
    tmBis->setGeometry(kW1Left, vonTop + kPitch, kFieldWidth, kCtrlHeight);
    const int pitch = chbBis->y() - chbVon->y();

    // Frames and channels.
    lblTStat = new QLabel(this);
    lblTStat->setGeometry(kMargin, vonTop + 2 * pitch + 3, kLabelWidth, kCtrlHeight);
    chlbStat = NewCheckList(this, vonTop + 2 * pitch, kStatItems, core::TxtCommaList(kTxtStatItems));
    lblTKen = new QLabel(this);
    lblTKen->setGeometry(kMargin, vonTop + 3 * pitch + 3, kLabelWidth, kCtrlHeight);
    chlbTKen = NewCheckList(this, vonTop + 3 * pitch, kChannelItems, core::TxtCommaList(kTxtChannelItems));
    lblTStat->setBuddy(chlbStat);
    lblTKen->setBuddy(chlbTKen);

    // Condition row 1, the model of the others.
    int FltRowTop = vonTop + 4 * pitch;
    Row first;
    first.label = new QLabel(this);
    first.label->setGeometry(kMargin, FltRowTop + 3, kLabelWidth, kCtrlHeight);
    first.mode = new QComboBox(this);
    first.mode->setGeometry(kModeLeft, FltRowTop, kComboWidth, kCtrlHeight);
    first.label->setBuddy(first.mode);
    first.id = kIdTelNr;
    first.max = FltKindMax(kIdTelNr);
    first.w1 = NewFltField(this, ctrlFlt, kW1Left, FltRowTop, first.max);
    first.kind = new QComboBox(this);
    first.kind->setGeometry(kKindLeft, FltRowTop, kComboWidth, kCtrlHeight);
    first.w2 = NewFltField(this, ctrlFlt, kW2Left, FltRowTop, first.max);

    btnOK = NewButton(this);
    btnAbbr = NewButton(this);
    btnReset = NewButton(this);
    btnHelp = NewButton(this);
    stbar = new QStatusBar(this);
    stbar->setSizeGripEnabled(false);

    // Texts.
    SetCaptionHint2(kTxtFrom, chbVon);
    SetCaptionHint2(kTxtTo, chbBis);
    SetCtrlText(kTxtStat, lblTStat);
    SetCtrlText(kTxtChannels, lblTKen);
    SetCaptionHint(kTxtOK, btnOK);
    SetCaptionHint(kTxtDelete, btnLoe);
    SetCaptionHint(kTxtCancel, btnAbbr);
    SetCaptionHint(kTxtHelp, btnHelp);
    SetCaptionHint(kTxtReset, btnReset);
    const auto setTagHint = [](QWidget* w, int n) {
        SetCtrlTag(w, n);
        w->setToolTip(Txt(n));
    };
    setTagHint(btnOK, kTagOK);
    setTagHint(btnLoe, kTagDelete);
    setTagHint(btnReset, kTagReset);
    SetCtrlText(kTxtSavedFilter, lblFlt);
    SetComboTexts(kTxtModes, first.mode);
    SetCtrlText(kTxtTelNr, first.label);
    SetComboTexts(kTxtKinds, first.kind);
    FillFltCombo();
    setTagHint(cbFlt, kTagList);
    FltZeilen.push_back(first);

    // Rows 2..n, one per further field id of the filter; address parts get a running accelerator.
    const int rows = std::clamp<int>(FltEdit.anz, 1, core::kFltRows);
    int k = 0;
    for (int r = 2; r <= rows; ++r) {
        FltRowTop += pitch;
        Row row;
        row.id = FltEdit.z[r - 1].code;
        row.mode = NewFltCombo(this, first.mode, kModeLeft, FltRowTop);
        row.label = new QLabel(this);
        row.label->setGeometry(first.label->x(), FltRowTop + 3, first.label->width(), kCtrlHeight);
        row.label->setBuddy(row.mode);
        QString text = Txt(row.id + kTxtRowLabel);
        // The running number of the address-part rows is their access key; the tenth row's key is
        // the 0 of its "10", so that it does not repeat the first row's 1.
        if (row.id >= kIdCaPart1) {
            ++k;
            text = (k < 10 ? "&" + QString::number(k) : QString::number(k / 10) + "&" + QString::number(k % 10)) + text;
        }
        row.label->setText(text);
        row.max = FltKindMax(row.id);
        row.w1 = NewFltField(this, ctrlFlt, kW1Left, FltRowTop, row.max);
        row.kind = NewFltCombo(this, first.kind, kKindLeft, FltRowTop);
        row.w2 = NewFltField(this, ctrlFlt, kW2Left, FltRowTop, row.max);
        FltZeilen.push_back(row);
    }
    // Type and cause rows open the pick list from their value fields (F12, right mouse button).
    for (const Row& row : FltZeilen) {
        if (row.id != kIdType && row.id != kIdCause) continue;
        for (QLineEdit* f : {row.w1, row.w2}) {
            SetCtrlTag(f, row.id);
            f->setContextMenuPolicy(Qt::PreventContextMenu);
        }
    }

    // Buttons below the rows, after them in the tab order.
    const int buttonTop = FltRowTop + pitch + pitch / 2;
    int left = kFormWidth - kMargin - 4 * kButtonWidth - 3 * 6;
    for (QPushButton* b : {btnOK, btnAbbr, btnReset, btnHelp}) {
        b->setGeometry(left, buttonTop, kButtonWidth, kCtrlHeight + 2);
        left += kButtonWidth + 6;
    }
    QWidget::setTabOrder(FltZeilen.back().w2, btnOK);
    QWidget::setTabOrder(btnOK, btnAbbr);
    QWidget::setTabOrder(btnAbbr, btnReset);
    QWidget::setTabOrder(btnReset, btnHelp);
    const int statusHeight = stbar->sizeHint().height();
    const int height = buttonTop + kCtrlHeight + 2 + pitch / 2 + statusHeight;
    stbar->setGeometry(0, height - statusHeight, kFormWidth, statusHeight);
    setFixedSize(kFormWidth, height);

    // The load and save menu of the form.
    pmLoadSave = new QMenu(this);
    miLoad = pmLoadSave->addAction(Txt(kTxtLoad));
    miSave = pmLoadSave->addAction(Txt(kTxtSave));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { pmLoadSave->popup(mapToGlobal(p)); });
    connect(miLoad, &QAction::triggered, this, [this] { miLoadClick(); });
    connect(miSave, &QAction::triggered, this, [this] { miSaveClick(); });

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnAbbr, &QPushButton::clicked, this, [this] { btnAbbrClick(); });
    connect(btnLoe, &QPushButton::clicked, this, [this] { btnLoeClick(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(cbFlt, &QComboBox::activated, this, [this, combo](int) {
        combo->chosen = true;
        cbFltSelect();
    });
    combo->onCloseUp = [this] { cbFltSelect(); };

    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus) w->installEventFilter(this);
    InstallKeyEnterNext(this);

    if (mainWindow_) move(platform::RechterRand(mainWindow_, width()), mainWindow_->y() + kBelowMainWindowTop);
    platform::FokusSetzen(this, FltEdit.ilo);
    FltToForm();
}

int TfmFlt::Finish(int result) {
    if (result != 1) return 2;
    FormToFlt();
    // A filter that could not be saved under its name is not taken over (the failure is shown).
    return FltAutoSave() ? 1 : 2;
}

void TfmFlt::FltToForm() {
    const log::T_LogSt* st = log::LogCtrlPtr();
    for (std::size_t i = 0; i < FltZeilen.size(); ++i) {
        const core::T_FltZeile& z = FltEdit.z[i];
        const Row& row = FltZeilen[i];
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
    chbVon->setChecked(FltEdit.vonEin != 0);
    ShowDateTime(dtVon, tmVon, FltEdit.vonEin != 0 ? von : oldest);
    chbBis->setChecked(FltEdit.bisEin != 0);
    ShowDateTime(dtBis, tmBis, FltEdit.bisEin != 0 ? bis : newest);
    chlbStat->item(0)->setCheckState(FltEdit.gut != 0 ? Qt::Checked : Qt::Unchecked);
    chlbStat->item(1)->setCheckState(FltEdit.fehl != 0 ? Qt::Checked : Qt::Unchecked);
    BitsToChlb(chlbTKen, static_cast<std::uint16_t>(static_cast<std::uint32_t>(FltEdit.kanal) & 0xFFFFu), kChannelItems);
    // A telegram-number condition that is off proposes the whole log.
    if (FltEdit.z[0].mode == 0) {
        const std::int64_t count = log::LogRecordCount(*st);
        FltZeilen[0].w1->setText("1");
        FltZeilen[0].w2->setText(QString::number(std::min<std::int64_t>(count, kMaxLong)));
    }
    for (const Row& row : FltZeilen) {
        ctrlFlt->CheckField(row.w1);
        ctrlFlt->CheckField(row.w2);
    }
}

void TfmFlt::FormToFlt() {
    FltEdit.ilo = platform::FormTag(this);
    for (std::size_t i = 0; i < FltZeilen.size(); ++i) {
        core::T_FltZeile& z = FltEdit.z[i];
        const Row& row = FltZeilen[i];
        z.mode = row.mode->currentIndex();
        z.w1 = FieldValue(row.w1);
        z.art = row.kind->currentIndex();
        z.w2 = FieldValue(row.w2);
    }
    FltEdit.vonEin = chbVon->isChecked() ? 1 : 0;
    FltEdit.von = FormDateTime(dtVon, tmVon);
    FltEdit.bisEin = chbBis->isChecked() ? 1 : 0;
    FltEdit.bis = FormDateTime(dtBis, tmBis);
    FltEdit.gut = chlbStat->item(0)->checkState() == Qt::Checked ? 1 : 0;
    FltEdit.fehl = chlbStat->item(1)->checkState() == Qt::Checked ? 1 : 0;
    FltEdit.kanal = ChlbToBits(chlbTKen, kChannelItems);
    const int pos = SelectedPos();
    FltEdit.listPos = pos >= 0 && pos < kNoListPos ? static_cast<std::uint8_t>(pos) : kNoListPos;
    core::FltInit(FltEdit);
}

bool TfmFlt::FltAutoSave() {
    const QString name = cbFlt->currentText();
    if (name.isEmpty()) return true;
    if (SelectedPos() < 0) SelectName(name);
    const int pos = SelectedPos();
    FltEdit.listPos = pos >= 0 && pos < kNoListPos ? static_cast<std::uint8_t>(pos) : kNoListPos;
    const std::string file = FltFileName(name.toStdString());
    if (!FltFileWrite(file, FltEdit)) {
        core::Meldung(core::TxtFormat(kTxtFileNotWritten, {core::EscapeControls(file)}), platform::DialogType::Error);
        return false;
    }
    return true;
}

void TfmFlt::FillFltCombo() {
    cbFlt->clear();
    const QString ext = "." + Txt(kTxtExt);
    const QDir folder(QString::fromStdString(core::AllgVar.DataDir));
    QStringList names;
    for (const QFileInfo& fi : folder.entryInfoList({"*" + ext}, QDir::Files)) {
        QString n = fi.fileName();
        n.chop(ext.size());
        if (!n.isEmpty()) names << n;
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return CompareNames(a, b) < 0; });
    cbFlt->addItems(names);
    // The position is a signed byte: 255 and anything above 127 select nothing. The list may have
    // changed since the position was stored, and OK saves over the file of the shown name: the name
    // is shown only when that file still holds the conditions being edited.
    const int pos = static_cast<std::int8_t>(FltEdit.listPos);
    core::T_FltDef saved;
    const bool same = pos >= 0 && pos < cbFlt->count() &&
                      FltFileRead(FltFileName(cbFlt->itemText(pos).toStdString()), saved) == FltFileStatus::Ok &&
                      SameConditions(saved, FltEdit);
    cbFlt->setCurrentIndex(same ? pos : -1);
    if (!same) cbFlt->setEditText(QString());
}

int TfmFlt::SelectedPos() const {
    const QString name = cbFlt->currentText();
    if (name.isEmpty()) return -1;
    return cbFlt->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

void TfmFlt::SelectName(const QString& name) {
    int pos = cbFlt->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (pos < 0) {
        pos = 0;
        while (pos < cbFlt->count() && CompareNames(cbFlt->itemText(pos), name) <= 0) ++pos;
        cbFlt->insertItem(pos, name);
    }
    cbFlt->setCurrentIndex(pos);
}

bool TfmFlt::FltLoadFile(const std::string& file) {
    core::T_FltDef f;
    core::FileBytes read;
    switch (FltFileRead(file, f, &read)) {
    case FltFileStatus::Missing: return false;
    case FltFileStatus::Damaged:
        // A file that could not be read says why; one that was read and fails the checks is damaged.
        if (read.refusal == core::ReadRefusal::Failed || read.refusal == core::ReadRefusal::NotRegular)
            core::Meldung(core::FileNotReadMessage(file, read), platform::DialogType::Error);
        else
            core::Meldung(core::TxtFormat(kTxtFileDamaged, {core::EscapeControls(file)}), platform::DialogType::Error);
        return false;
    case FltFileStatus::Ok: break;
    }
    // The rows are taken position by position; the row count is the form's.
    f.anz = FltEdit.anz;
    FltEdit = f;
    FltToForm();
    return true;
}

void TfmFlt::FltSelectSaved(const std::string& file) {
    const fs::path p(file);
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
    std::error_code ed;
    const fs::path dataFolder = fs::weakly_canonical(fs::path(core::AllgVar.DataDir), ed);
    // Only a filter file of the data folder is one of the saved filters.
    if (!ec && !ed && folder == dataFolder.lexically_normal() && p.extension().string() == "." + core::TxtHolen(kTxtExt)) {
        SelectName(QString::fromStdString(p.stem().string()));
        return;
    }
    cbFlt->setCurrentIndex(-1);
    cbFlt->setEditText(QString());
}

void TfmFlt::btnOkClick() {
    if (ctrlFlt->ValidateAll()) done(1);
}

void TfmFlt::btnAbbrClick() { done(2); }

void TfmFlt::reject() { done(2); }

void TfmFlt::btnLoeClick() {
    const QString name = cbFlt->currentText();
    if (name.isEmpty()) {
        btnResetClick();
        return;
    }
    if (core::MeldungPos(core::TxtFormat(kTxtAskDelete, {core::EscapeControls(name.toStdString())}), platform::DialogType::Warning,
                         platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    const int pos = SelectedPos();
    if (pos >= 0) cbFlt->removeItem(pos);
    const std::string file = FltFileName(name.toStdString());
    std::error_code ec;
    if (fs::exists(file, ec) && !fs::remove(file, ec))
        core::Meldung(core::TxtFormat(kTxtFileNotDeleted, {core::EscapeControls(file)}), platform::DialogType::Error);
    btnResetClick();
    // The filter in force was the listed one: it is emptied at once, whatever the dialog's end.
    if (pos >= 0) (helpContext_ == kFltHelpDisplay ? core::ParAlg.fltAnz : core::ParAlg.fltLog) = FltEdit;
}

void TfmFlt::btnResetClick() {
    FltEdit = core::T_FltDef{};
    FltEdit.listPos = kNoListPos;
    cbFlt->setCurrentIndex(-1);
    cbFlt->setEditText(QString());
    core::FltInit(FltEdit);
    FltToForm();
}

void TfmFlt::btnHelpClick() { ShowWindowHelp(this); }

void TfmFlt::cbFltSelect() {
    const QString name = cbFlt->currentText();
    if (!name.isEmpty()) FltLoadFile(FltFileName(name.toStdString()));
}

bool TfmFlt::FltFileDlg(bool save, QString& file) {
    FltFileRequest r;
    r.save = save;
    r.title = Txt(save ? kTxtSave : kTxtLoad);
    r.defaultSuffix = Txt(kTxtExt);
    r.nameFilter = Txt(kTxtFileFilter);
    r.folder = QString::fromStdString(core::AllgVar.DataDir);
    r.fileName = cbFlt->currentText().isEmpty() ? QStringLiteral("Filter") : cbFlt->currentText();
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
    if (!FltFileWrite(file.toStdString(), FltEdit)) {
        core::Meldung(core::TxtFormat(kTxtFileNotWritten, {core::EscapeControls(file.toStdString())}), platform::DialogType::Error);
        return;
    }
    FltSelectSaved(file.toStdString());
}

const TfmFlt::Row* TfmFlt::ValueFieldRow(const QObject* field) const {
    for (const Row& row : FltZeilen)
        if (row.w1 == field || row.w2 == field) return &row;
    return nullptr;
}

void TfmFlt::edTypUrsUserCommand(QLineEdit* field) {
    const int id = CtrlTag(field);
    if (id != kIdType && id != kIdCause) return;
    const std::int32_t v = FieldValue(field);
    const std::uint8_t b = v >= 0 && v <= kMaxByte ? static_cast<std::uint8_t>(v) : 0;
    core::T_SeLiEl el{};
    const int kind = id == kIdType ? kWahlTyp : kWahlUrs;
    if (kind == kWahlTyp) el.typ = b;
    else el.urs = b;
    const int x = field->mapToGlobal(QPoint(0, 0)).x();
    if (!pickList || pickList(x, y() + kPickBelowTop, kind, core::AllgVar.maxpicktyp - kPickRawKinds, el) != 1) return;
    field->setText(QString::number(kind == kWahlTyp ? el.typ : el.urs));
    field->setFocus(Qt::OtherFocusReason);
    ctrlFlt->CheckField(field);
}

void TfmFlt::SetHinweis(QWidget* control) {
    if (auto* list = qobject_cast<QListWidget*>(control)) list->setCurrentRow(0);
    platform::FokusMerken(this, control);
    if (const Row* row = ValueFieldRow(control)) {
        const bool pick = row->id == kIdType || row->id == kIdCause;
        SetStatusText(stbar, Txt(kTxtRange) + QString::number(row->max) + Txt(pick ? kTxtPickHint : kTxtNoHint));
        return;
    }
    // A combo box's line edit or a date edit's inner field speaks for its control.
    for (QWidget* w = control; w && w != this; w = w->parentWidget()) {
        if (w->property("tag").isValid()) {
            SetStatusTextNr(stbar, CtrlTag(w));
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

int FltExec(core::T_FltDef& flt, int helpContext, QWidget* mainWindow) {
    TfmFlt form(flt, helpContext, mainWindow);
    return form.Finish(form.exec());
}

}  // namespace z102::ui
