// The channel parameters dialog: the operating parameters bp of one channel record.
#include "ui/dialogs/ChannelDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/Channel.h"
#include "core/Protocol.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "platform/ComPorts.h"
#include "platform/qt/FormHelpers.h"
#include "ui/common/CheckList.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/WholeTexts.h"

namespace z102::ui {
namespace {

constexpr int kHelpContext = 5400;
using platform::kBelowMainWindowTop;

constexpr int kTxtCaption1 = 652;
constexpr int kTxtCaption2 = 653;
constexpr int kTxtPage1 = 559;
constexpr int kTxtPage2 = 560;
constexpr int kTxtFktn = 1470;
constexpr int kTxtLinkAdr = 600;
constexpr int kTxtZyZtV = 924;
constexpr int kTxtVwE5 = 562;
constexpr int kTxtBefCon = 576;
constexpr int kTxtSpikes = 609;
constexpr int kTxtAend = 921;
constexpr int kTxtAendItems = 922;
constexpr int kTxtLogText = 627;
constexpr int kTxtCom = 671;
constexpr int kTagCom = 518;
constexpr int kTxtBaud = 655;
constexpr int kTxtBaudItems = 657;
constexpr int kTxtPari = 891;
constexpr int kTxtData = 899;
constexpr int kTxtStop = 906;
constexpr int kTxtTeLg = 613;
constexpr int kTxtTeLgLines = 911;
constexpr int kTxtTimeOut = 617;
constexpr int kTxtTimeOutLines = 914;
constexpr int kTxtWiedH = 615;
constexpr int kTxtSVerz = 881;
constexpr int kTxtFRts = 1337;
constexpr int kTxtTVor = 629;
constexpr int kTxtTNach = 631;
constexpr int kTxtNoPort = 1206;
constexpr int kTxtPortPrefix = 1207;

// Functions (list positions of cbFktn).
using core::kFktMonitor;
using core::kFktTextLines;

constexpr std::uint8_t kParityEven = 2;
constexpr std::uint8_t kDataBits = 8;
constexpr std::uint8_t kStopBits = 1;
constexpr int kDataBitsBase = 5;
constexpr int kStopBitsBase = 1;
constexpr int kMinFrameLength = 24;

constexpr int kMaxPortNr = 65535;
// The device beside the port list shows whole as far as the screen has room for the dialog grown
// by it; a path longer still is shortened in the middle (its hint names it whole), never below
// this width.
constexpr int kDeviceMinWidth = 120;
constexpr int kMaxLogText = 80;  // the record's String80
// Fifteen 2-octet link addresses of up to five digits, each after a blank: every list the
// record can hold fits, so none is cut when it is shown and stored again.
constexpr int kMaxLinkAdrText = 15 * 6;

// A combo position from a stored value; a value outside the list shows no item.
void ShowPos(QComboBox* combo, int v) { combo->setCurrentIndex(v >= 0 && v < combo->count() ? v : -1); }
// The stored value of a combo: its position, or the old value when it shows no item (a stored
// value the list does not offer is kept rather than turned into -1).
int PosOr(const QComboBox* combo, int old) { return combo->currentIndex() >= 0 ? combo->currentIndex() : old; }

void StoreInt(const QLineEdit* field, std::int32_t& dst) {
    std::int32_t v = 0;
    if (EntryController::IntValue(field, v)) dst = v;
}

QString Number(int v) { return QString::number(v); }

bool FreeFormat() { return core::Setup.options[core::kOptFreeSerialFormat] != 0; }

// The other channel of a channel record.
const core::T_ComVar& OtherChannel(const core::T_ComVar& channel) {
    return &channel == core::pComVar2 ? *core::pComVar1 : *core::pComVar2;
}

QComboBox* AddCombo(QGridLayout* grid, int row, QWidget* parent, int textNr) {
    auto* label = new QLabel(parent);
    auto* combo = new QComboBox(parent);
    label->setBuddy(combo);
    grid->addWidget(label, row, 0);
    grid->addWidget(combo, row, 1);
    SetComboTexts(textNr, combo);
    return combo;
}

QLineEdit* AddField(QGridLayout* grid, int row, QWidget* parent, int textNr) {
    auto* label = new QLabel(parent);
    auto* edit = new QLineEdit(parent);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    SetFieldLabel(textNr, edit);
    return edit;
}

}  // namespace

std::string ComPortText(int n) {
    if (n == 0) return core::TxtHolen(kTxtNoPort);
    return core::TxtHolen(kTxtPortPrefix) + std::to_string(n);
}

int PortTextNr(const QString& text) {
    QString s = text;
    while (s.startsWith(QLatin1Char(' '))) s.remove(0, 1);
    const QString prefix = Txt(kTxtPortPrefix).trimmed();
    if (!prefix.isEmpty() && s.startsWith(prefix, Qt::CaseInsensitive)) s.remove(0, prefix.size());
    std::int32_t n = 0;
    if (!core::StrToInt(s.toStdString(), n) || n < 0 || n > kMaxPortNr) return 0;
    return n;
}

int ComboPortNr(const QComboBox* combo) { return combo ? PortTextNr(combo->currentText()) : 0; }

void FillComCombo(const core::T_ComVar& channel, QComboBox* combo) {
    if (!combo) return;
    const int own = channel.bp.cnr;
    const int other = OtherChannel(channel).bp.cnr;
    const platform::ComPortFile file = platform::ReadComPortFile(core::AllgVar.DataDir);
    auto add = [combo, &file](int port) {
        combo->addItem(QString::fromStdString(ComPortText(port)));
        combo->setItemData(combo->count() - 1, QString::fromStdString(platform::ComPortDevice(port, file)), Qt::ToolTipRole);
    };
    combo->clear();
    combo->addItem(QString::fromStdString(ComPortText(0)));
    combo->setCurrentIndex(0);
    const int present = std::clamp(core::AllgVar.AnzCom, 0, static_cast<int>(core::AllgVar.ComNr.size()));
    for (int i = 0; i < present; ++i) {
        const int port = core::AllgVar.ComNr[static_cast<std::size_t>(i)];
        if (port == other) continue;
        add(port);
        // Only a listed entry is selected: when the other channel has the same port, no entry is
        // chosen in its place, so OK never moves the channel to a port the user did not pick.
        if (port == own) combo->setCurrentIndex(combo->count() - 1);
    }
    if (own > platform::kMaxComNumber && combo->currentIndex() == 0) {
        add(own);
        combo->setCurrentIndex(combo->count() - 1);
    }
}

int ProposedTimeOut(int fkt, int baud, int tlg) {
    if (baud <= 0) return 0;
    // The default rounding mode rounds half to even.
    if (fkt == kFktTextLines) return static_cast<int>(std::nearbyint(11000.0 / baud)) + 2;
    const std::int64_t bits = (static_cast<std::int64_t>(tlg) * 11 + 77) * 1000;
    return static_cast<int>(std::nearbyint(static_cast<double>(bits) / baud + 100.0));
}

// ---------------------------------------------------------------- the form

TfmCom::TfmCom(core::T_ComVar& channel, QWidget* mainWindow) : QDialog(mainWindow), ComEdit(channel), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("fmCom"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, kHelpContext, mainWindow);
    SetCtrlText(&channel == core::pComVar2 ? kTxtCaption2 : kTxtCaption1, this);
    ctrlEmSe = new EntryController(this);

    pgctrlCom = new QTabWidget(this);
    tabshPage1 = new QWidget(this);
    tabshPage2 = new QWidget(this);

    // Page 1: the link.
    auto* g1 = new QGridLayout(tabshPage1);
    int row = 0;
    cbFktn = AddCombo(g1, row++, tabshPage1, kTxtFktn);
    sfLinkAdr = AddField(g1, row++, tabshPage1, kTxtLinkAdr);
    sfLinkAdr->setMaxLength(kMaxLinkAdrText);
    edZyZtV = AddField(g1, row++, tabshPage1, kTxtZyZtV);
    cbVwE5 = AddCombo(g1, row++, tabshPage1, kTxtVwE5);
    cbBefCon = AddCombo(g1, row++, tabshPage1, kTxtBefCon);
    cbSpikes = AddCombo(g1, row++, tabshPage1, kTxtSpikes);
    lblAend = new QLabel(tabshPage1);
    chlbAend = new QListWidget(tabshPage1);
    lblAend->setBuddy(chlbAend);
    SetCtrlText(kTxtAend, lblAend);
    SetCtrlTag(chlbAend, kTagHintChoose);
    ChlbSetItems(chlbAend, core::TxtCommaList(kTxtAendItems));
    chlbAend->setMaximumHeight(chlbAend->sizeHintForRow(0) * (chlbAend->count() + 1) + 2 * chlbAend->frameWidth());
    g1->addWidget(lblAend, row, 0, Qt::AlignTop);
    g1->addWidget(chlbAend, row++, 1);
    g1->setRowStretch(row, 1);

    // Page 2: the line.
    auto* g2 = new QGridLayout(tabshPage2);
    row = 0;
    sfLogText = AddField(g2, row++, tabshPage2, kTxtLogText);
    sfLogText->setMaxLength(kMaxLogText);
    {
        auto* label = new QLabel(tabshPage2);
        cbCom = new QComboBox(tabshPage2);
        cbCom->setEditable(true);
        cbCom->setInsertPolicy(QComboBox::NoInsert);
        label->setBuddy(cbCom);
        SetCtrlText(kTxtCom, label);
        SetCtrlTag(cbCom, kTagCom);
        lblComDev = new QLabel(tabshPage2);
        g2->addWidget(label, row, 0);
        g2->addWidget(cbCom, row, 1);
        g2->addWidget(lblComDev, row++, 2);
    }
    cbBaud = AddCombo(g2, row++, tabshPage2, kTxtBaud);
    cbPari = AddCombo(g2, row++, tabshPage2, kTxtPari);
    cbData = AddCombo(g2, row++, tabshPage2, kTxtData);
    cbStop = AddCombo(g2, row++, tabshPage2, kTxtStop);
    edTeLg = AddField(g2, row++, tabshPage2, kTxtTeLg);
    edTimeOut = AddField(g2, row++, tabshPage2, kTxtTimeOut);
    edWiedH = AddField(g2, row++, tabshPage2, kTxtWiedH);
    edSVerz = AddField(g2, row++, tabshPage2, kTxtSVerz);
    cbFRts = AddCombo(g2, row++, tabshPage2, kTxtFRts);
    edTVor = AddField(g2, row++, tabshPage2, kTxtTVor);
    edTNach = AddField(g2, row++, tabshPage2, kTxtTNach);
    g2->setRowStretch(row, 1);

    pgctrlCom->addTab(tabshPage1, Txt(kTxtPage1));
    pgctrlCom->addTab(tabshPage2, Txt(kTxtPage2));

    const DialogButtons foot = MakeDialogButtons(this);
    btnOK = foot.ok;
    btnAbbr = foot.cancel;
    btnHelp = foot.help;
    stbarEmSe = new HintStatusBar(this);
    stbarEmSe->setSizeGripEnabled(false);

    QHBoxLayout* buttons = foot.row;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgctrlCom);
    layout->addLayout(buttons);
    layout->addWidget(stbarEmSe);

    // The entry checks of the fields.
    ctrlEmSe->AddField(sfLinkAdr, [this](const QString& text) { return sfLinkAdrUserValidation(text); });
    ctrlEmSe->AddIntField(edZyZtV, 0, 30000);
    ctrlEmSe->AddIntField(edTeLg, 1, 261);
    ctrlEmSe->AddIntField(edTimeOut, 1, 65535);
    ctrlEmSe->AddIntField(edWiedH, 0, 65535);
    ctrlEmSe->AddIntField(edSVerz, 0, 5000);
    ctrlEmSe->AddIntField(edTVor, 0, 65535);
    ctrlEmSe->AddIntField(edTNach, 0, 65535);

    const bool withLinkAdr = core::ParAlg.lalg > 0;
    sfLinkAdr->setEnabled(withLinkAdr);
    if (QLabel* l = AttachedLabel(sfLinkAdr)) l->setEnabled(withLinkAdr);

    // The record.
    const core::T_BetriebsPar& bp = ComEdit.bp;
    ShowPos(cbFktn, bp.fkt);
    edZyZtV->setText(Number(bp.zztpoll));
    sfLinkAdr->setText(QString::fromStdString(core::LaListeStr(ComEdit)));
    ShowPos(cbVwE5, bp.vwe5);
    ShowPos(cbBefCon, bp.bcon);
    ShowPos(cbSpikes, bp.spik);
    ByteToChlb(chlbAend, bp.paend);
    sfLogText->setText(QString::fromStdString(bp.logtxt.str()));
    FillComCombo(ComEdit, cbCom);
    ShowPos(cbBaud, bp.BaudI);
    SetComFormat();
    // The stored time-out, not the proposal.
    edTimeOut->setText(Number(ComEdit.bp.qzt));
    edWiedH->setText(Number(bp.wh));
    edSVerz->setText(Number(bp.sverz));
    ShowPos(cbFRts, bp.rts);
    edTVor->setText(Number(bp.tv));
    edTNach->setText(Number(bp.tn));
    if (bp.pgi >= 0 && bp.pgi < pgctrlCom->count()) pgctrlCom->setCurrentIndex(bp.pgi);
    ShowPortDevice();

    // The proposal follows the baud rate and the frame length only; editing the comment text
    // proposes nothing, so a typed time-out is kept.
    connect(cbBaud, &QComboBox::currentIndexChanged, this, [this](int) { GetTimeOut(); });
    connect(edTeLg, &QLineEdit::textChanged, this, [this](const QString&) { GetTimeOut(); });
    connect(cbCom, &QComboBox::currentTextChanged, this, [this](const QString&) { ShowPortDevice(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { bbtnOKClick(); });
    connect(btnAbbr, &QPushButton::clicked, this, [this] { done(2); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    cbCom->installEventFilter(this);
    chlbAend->installEventFilter(this);
    InstallHints(this, stbarEmSe);
    InstallKeyEnterNext(this);

    if (mainWindow_) {
        adjustSize();
        move(platform::RechterRand(mainWindow_, width()), mainWindow_->y() + kBelowMainWindowTop);
    }
    platform::FokusSetzen(this, bp.ilo);
}

void TfmCom::SetComFormat() {
    const int f = cbFktn->currentIndex();
    const bool free = FreeFormat();
    core::T_BetriebsPar& bp = ComEdit.bp;
    if (f != kFktTextLines && !free) {
        bp.pari = kParityEven;
        bp.data = kDataBits;
        bp.stop = kStopBits;
        bp.tlg = std::max(bp.tlg, kMinFrameLength);
    }
    ShowPos(cbPari, bp.pari);
    ShowPos(cbData, bp.data - kDataBitsBase);
    ShowPos(cbStop, bp.stop - kStopBitsBase);
    edTeLg->setText(Number(bp.tlg));
    const bool lines = f == kFktTextLines;
    SetFieldLabel(lines ? kTxtTeLgLines : kTxtTeLg, edTeLg);
    SetFieldLabel(lines ? kTxtTimeOutLines : kTxtTimeOut, edTimeOut);
    const bool choose = f == kFktMonitor || f == kFktTextLines || free;
    for (QComboBox* c : {cbPari, cbData, cbStop}) c->setEnabled(choose);
    GetTimeOut();
}

void TfmCom::GetTimeOut() {
    const int pos = cbBaud->currentIndex();
    std::int32_t baud = 0;
    // A baud text that is not a positive number gives no proposal, and no error; neither does a
    // frame length outside its range.
    if (pos < 0 || !core::StrToInt(core::TxtHolen(kTxtBaudItems + pos), baud) || baud <= 0) return;
    std::int32_t tlg = 0;
    if (!core::StrZuIntBer(edTeLg->text().toStdString(), 1, 261, tlg)) return;
    edTimeOut->setText(Number(ProposedTimeOut(cbFktn->currentIndex(), baud, tlg)));
}

void TfmCom::cbComExit() {
    const QString text = QString::fromStdString(ComPortText(ComboPortNr(cbCom)));
    int i = cbCom->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0) {
        cbCom->addItem(text);
        i = cbCom->count() - 1;
    }
    cbCom->setCurrentIndex(i);
    cbCom->setEditText(text);
}

void TfmCom::chlbAendExit() { chlbAend->clearSelection(); }

bool TfmCom::sfLinkAdrUserValidation(const QString& text) const {
    const std::string s = text.toStdString();
    core::T_LinkAdr la = ComEdit.bp.la;
    if (!core::LaListeAusStr(s, la)) return false;
    // Every number typed must be taken: the list reader stops at a run it cannot read and after
    // fifteen numbers, and would drop the rest without a word.
    int runs = 0;
    bool inRun = false;
    for (const char c : s) {
        const bool hex = core::IstHexZeichen(static_cast<unsigned char>(c));
        if (hex && !inRun) ++runs;
        inRun = hex;
    }
    return runs == la.anz;
}

QString TfmCom::PortDevice() const {
    const int n = ComboPortNr(cbCom);
    if (n == 0) return {};
    return QString::fromStdString(platform::ComPortDevice(n, core::AllgVar.DataDir));
}

int TfmCom::DeviceRoom() const {
    // What the dialog holds beside the device: as laid out once the device is shown, else as the
    // dialog asks to be.
    const bool laidOut = isVisible() && lblComDev->isVisible();
    const int besides = laidOut ? width() - lblComDev->width() : sizeHint().width() - lblComDev->sizeHint().width();
    const int labelMargins = lblComDev->sizeHint().width() - lblComDev->fontMetrics().horizontalAdvance(lblComDev->text());
    const QWidget* placed = isVisible() || mainWindow_ == nullptr ? this : mainWindow_;
    return std::max(ScreenWidthFor(placed) - besides - std::max(labelMargins, 0), kDeviceMinWidth);
}

void TfmCom::ShowPortDevice() {
    const QString device = PortDevice();
    lblComDev->setText(lblComDev->fontMetrics().elidedText(device, Qt::ElideMiddle, DeviceRoom()));
    lblComDev->setToolTip(device);
    cbCom->setToolTip(device);
}

void TfmCom::bbtnOKClick() {
    if (ctrlEmSe->ValidateAll()) {
        done(1);
        return;
    }
    // Show the page of the first field that failed its check.
    for (QWidget* page : {tabshPage1, tabshPage2}) {
        for (QLineEdit* e : page->findChildren<QLineEdit*>()) {
            if (!ctrlEmSe->Marked(e)) continue;
            pgctrlCom->setCurrentWidget(page);
            e->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void TfmCom::btnHelpClick() { ShowWindowHelp(this); }

void TfmCom::done(int r) {
    if (r == 1) Store();
    QDialog::done(r);
}

void TfmCom::reject() { done(2); }

bool TfmCom::eventFilter(QObject* watched, QEvent* e) {
    if (watched == cbCom && e->type() == QEvent::FocusOut) cbComExit();
    if (watched == chlbAend) {
        if (e->type() == QEvent::FocusIn && chlbAend->count() > 0) chlbAend->setCurrentRow(0);
        if (e->type() == QEvent::FocusOut) chlbAendExit();
    }
    return QDialog::eventFilter(watched, e);
}

void TfmCom::Store() {
    cbComExit();
    core::T_BetriebsPar& bp = ComEdit.bp;
    bp.ilo = platform::FormTag(this);
    bp.pgi = pgctrlCom->currentIndex();
    bp.fkt = PosOr(cbFktn, bp.fkt);
    // A list the reader refuses (possible only while the field is disabled) keeps the stored one.
    core::T_LinkAdr la = bp.la;
    if (core::LaListeAusStr(sfLinkAdr->text().toStdString(), la)) bp.la = la;
    StoreInt(edZyZtV, bp.zztpoll);
    bp.vwe5 = PosOr(cbVwE5, bp.vwe5);
    bp.bcon = PosOr(cbBefCon, bp.bcon);
    bp.spik = static_cast<std::uint8_t>(PosOr(cbSpikes, bp.spik));
    bp.paend = ChlbToByte(chlbAend);
    bp.logtxt.set(sfLogText->text().left(kMaxLogText).toStdString());
    bp.cnr = ComboPortNr(cbCom);
    bp.BaudI = PosOr(cbBaud, bp.BaudI);
    bp.baud = core::BaudAusIndex(bp.BaudI);
    bp.pari = static_cast<std::uint8_t>(PosOr(cbPari, bp.pari));
    bp.data = static_cast<std::uint8_t>(PosOr(cbData, bp.data - kDataBitsBase) + kDataBitsBase);
    bp.stop = static_cast<std::uint8_t>(PosOr(cbStop, bp.stop - kStopBitsBase) + kStopBitsBase);
    StoreInt(edTeLg, bp.tlg);
    StoreInt(edTimeOut, bp.qzt);
    StoreInt(edWiedH, bp.wh);
    StoreInt(edSVerz, bp.sverz);
    bp.rts = static_cast<std::uint8_t>(PosOr(cbFRts, bp.rts));
    StoreInt(edTVor, bp.tv);
    StoreInt(edTNach, bp.tn);
}

int ComExec(core::T_ComVar& channel, QWidget* mainWindow) {
    TfmCom dialog(channel, mainWindow);
    return dialog.exec();
}

}  // namespace z102::ui
