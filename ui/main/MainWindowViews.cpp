// The main window's state: online and offline, the two views and their options, the status
// displays, and sending by menu.

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <cerrno>
#include <filesystem>

#include "core/DataDir.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/SendRecords.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "link/Scheduling.h"
#include "log/LogStore.h"
#include "log/LogView.h"
#include "ui/common/ControlTexts.h"
#include "ui/dialogs/ModemWindow.h"
#include "ui/display/StatusBar.h"
#include "ui/display/TelegramArea.h"
#include "ui/main/MainParts.h"
#include "ui/main/MainWindow.h"

namespace z102::ui {

using core::AllgVar;
using core::Setup;

namespace {

bool OnlineView() { return Setup.startOnlineView != 0; }

constexpr int kTxtOwnLogInstead = 1551;     // log of another instance, own log
constexpr int kTxtStaysOffline = 1552;      // log
constexpr int kTxtOwnLogUnwritable = 1553;  // unwritable log, own log
constexpr int kTxtCannotGoOnline = 1636;    // the log cannot be written: the program stays offline

}  // namespace

// ---------------------------------------------------------------- online and offline

void TfmMain::aGoOnlClick() {
    if (!core::SetupOnline()) {
        AllgVar.syszt = core::NowLocal();
        AllgVar.min = AllgVar.syszt.minute;
        for (auto& c : core::TelZaehler) c[0] = c[1] = 0;
    }
    SetOnline(!core::SetupOnline());
    core::SettingsChanged();
}

void TfmMain::aGoOfflClick() {
    SetOnlineIfChanged(false);
    core::SettingsChanged();
}

void TfmMain::SetOnline(bool on) {
    if (on) core::TimeBaseSyncTick();
    Setup.startOnline = on ? 1 : 0;
    ApplyOnline();
    if (!on) {
        log::LogReport(log::LogFlush());
        AllgVar.tmax = 0;
    }
    if (on && !OnlineView()) ShowOnlView();
    if (!on && OnlineView()) ShowLogView();
    ShowOnlBtn();
}

void TfmMain::SetOnlineIfChanged(bool on) {
    if (core::SetupOnline() != on) SetOnline(on);
}

void TfmMain::GoOfflRefresh() {
    SetOnline(false);
    ShowAllState();
}

void TfmMain::ApplyOnline() {
    if (core::SetupOnline()) {
        const bool daily = Setup.options[core::kOptDailyLog] != 0;
        const std::string name = core::DateiName(core::kTxtLogFile);
        if (daily) AllgVar.logopt = false;
        // A log whose file could not be made (at the start or since) and that took nothing is
        // opened or made afresh, as at a start. One that holds what is not in its file (records
        // kept in memory, or its file taken away and not written out again) is not left: its
        // next write tries its file as it is then.
        const bool waits = !log::LogAllWritten();
        const bool afresh = !log::LogVar.file && !log::LogVar.readOnly && !waits;
        if (name == AllgVar.dtLog || AllgVar.logopt) {
            if ((daily && !waits) || afresh) {
                if (log::LogVar.file) log::LogReport(log::LogClose());
                ReportLogForOnline(log::LogOpen(AllgVar.dtLog, daily));
            }
        } else {
            log::LogReport(log::LogCloseExit());
            AllgVar.dtLog = name;
            ReportLogForOnline(log::LogOpen(AllgVar.dtLog, daily));
            ShowAllState();
            ShowOnlView();
        }
        if (log::LogVar.readOnly) RecordIntoOwnLog(name, daily);
        // Without a log to record into the program stays offline: nothing that arrives on a port
        // may be dropped unseen.
        if (core::SetupOnline()) {
            OpenPorts();
            if (core::ComVar1.wm.vorh) WahlZeigen(this);
        }
    } else {
        ClosePorts();
    }
    ShowOnlineState();
    ShowOnlGrid(OnlineView());
    ShowComRow(core::ComVar1);
    ShowComRow(core::ComVar2);
}

void TfmMain::ReportLogForOnline(log::LogStatus opened) {
    // A log that could not be made: the program stays offline, and one message names the log and
    // the reason as they are now.
    const bool cannot = !log::LogVar.file && !log::LogVar.readOnly;
    if (cannot) opened.writeFailed = false;
    log::LogReport(opened);
    if (!cannot) return;
    Setup.startOnline = 0;
    // The reason, when no write failed (a damaged log that could not be kept aside), was told just
    // now with the file; this message names the file again.
    const std::string why = log::LogWriteFailureTake();
    const std::string what = core::TxtHolen(kTxtCannotGoOnline);
    core::Meldung(what + " " + (why.empty() ? core::EscapeControls(AllgVar.dtLog) : why), platform::DialogType::Error);
    AllgVar.logerr = false;
}

void TfmMain::RecordIntoOwnLog(const std::string& own, bool daily) {
    // The current log cannot be written, as when another instance records into it: this instance
    // records into its own log of the data folder instead and says so; when that cannot be
    // written either, it stays offline.
    const std::string held = AllgVar.dtLog;
    const bool locked = log::LogVar.readOnlyWhy == EWOULDBLOCK;
    if (own != held) {
        log::LogReport(log::LogCloseExit());
        AllgVar.dtLog = own;
        AllgVar.logopt = false;
        log::LogReport(log::LogOpen(AllgVar.dtLog, daily));
        ShowAllState();
        ShowOnlView();
    }
    if (log::LogVar.readOnly || !log::LogVar.file) {
        Setup.startOnline = 0;
        core::Meldung(core::TxtFormat(kTxtStaysOffline, {core::EscapeControls(AllgVar.dtLog)}),
                      platform::DialogType::Error);
        return;
    }
    core::Meldung(core::TxtFormat(locked ? kTxtOwnLogInstead : kTxtOwnLogUnwritable,
                                  {core::EscapeControls(held), core::EscapeControls(own)}),
                  platform::DialogType::Information);
}

// ---------------------------------------------------------------- views

void TfmMain::ShowOnlView() {
    log::LogViewClose();
    Setup.startOnlineView = 1;
    ShowOnlGrid(true);
    ShowAusgState();
    log::PostLogUpdate(log::kKeyRepaint);
}

void TfmMain::ShowLogView() {
    Setup.startOnlineView = 0;
    ShowOnlGrid(false);
    log::LogViewOpenEnd();
    ShowAusgState();
    log::PostLogUpdate(log::kKeyEnd);
}

void TfmMain::ShowOnlGrid(bool onlineView) {
    area_->ShowOnlGrid(onlineView);
}

void TfmMain::SetViewOpt(int code) {
    if (code == 1) {
        if (Setup.displayFormat != 7) Setup.showTime = Setup.showTime ? 0 : 1;
    } else if (code == 2) {
        Setup.showLinkLayer = Setup.showLinkLayer ? 0 : 1;
    } else if (code >= 3 && code <= 7) {
        Setup.displayFormat = code;
    }
    log::PostLogUpdate(code);
    core::SettingsChanged();
}

void TfmMain::aLkUndZtClick(int tag) {
    SetViewOpt(tag);
    alView_[0]->setChecked(Setup.showTime != 0);
    alView_[1]->setChecked(Setup.showLinkLayer != 0);
}

void TfmMain::aAFormatClick(int tag) {
    if (tag == 7) {
        Setup.showTime = 1;
        alView_[0]->setChecked(true);
    }
    if (tag >= 3 && tag <= 7) alView_[static_cast<std::size_t>(tag - 1)]->setChecked(true);
    SetViewOpt(tag);
}

void TfmMain::aAusgLogClick() {
    if (OnlineView()) ShowLogView();
    else ShowOnlView();
    core::SettingsChanged();
}

void TfmMain::aAusgOnlClick() {
    if (!OnlineView()) ShowOnlView();
    ShowAusgState();
    core::SettingsChanged();
}

// ---------------------------------------------------------------- status displays

void TfmMain::UpdCounter(int i) {
    if (OnlineView()) area_->Grid().ShowCounter(i);
}

void TfmMain::ShowLinkState(core::T_ComVar& ch) { area_->Grid().ShowLinkState(ch); }

void TfmMain::ShowComRow(core::T_ComVar& ch) { area_->Grid().ShowComRow(ch); }

void TfmMain::ShowOnlineState() {
    ShowOnlPanel(*bar_);
    miOnline_->setChecked(core::SetupOnline());
    miOffline_->setChecked(!core::SetupOnline());
    ShowOnlBtn();
}

void TfmMain::ShowOnlBtn() {
    const bool on = core::SetupOnline();
    aGoOnl_->setChecked(on);
    aGoOffl_->setChecked(!on);
    tbtnOnl_->setChecked(on);
    tbtnOnl_->setToolTip(Txt(on ? 1149 : 1148));
    tbtnOnl_->setIcon(ButtonImage(on ? 1 : 0));
}

void TfmMain::ShowAusgState() {
    const bool onl = OnlineView();
    alView_[8]->setChecked(onl);
    alView_[7]->setChecked(!onl);
    tbtnTel_->setChecked(onl);
    tbtnTel_->setToolTip(Txt(onl ? 1152 : 1151));
    tbtnTel_->setIcon(ButtonImage(onl ? 3 : 2));
    ShowAusgPanel(*bar_);
}

void TfmMain::UpdateFilterAction() {
    const bool defined = core::ParAlg.fltAnz.aktiv != 0;
    aAFiltAE_->setEnabled(defined);
    aAFiltAE_->setText(Txt(core::ParAlg.fltAnz.ein ? 687 : 686));
}

void TfmMain::ShowAFltPanel() {
    ui::ShowAFltPanel(*bar_);
    UpdateFilterAction();
}

void TfmMain::ShowLFltPanel() { ui::ShowLFltPanel(*bar_); }

void TfmMain::ShowOaTxtPanel() { ui::ShowOaTxtPanel(*bar_); }

void TfmMain::ShowAllState() {
    alView_[1]->setChecked(Setup.showLinkLayer != 0);
    alView_[0]->setChecked(Setup.showTime != 0);
    const int fmt = core::SetupDisplayFormat();
    alView_[static_cast<std::size_t>(fmt - 1)]->setChecked(true);
    ShowAusgState();
    ShowOnlBtn();
    ShowOnlPanel(*bar_);
    ShowAFltPanel();
    ShowLFltPanel();
    ShowLogPanel(*bar_);
    ShowCaption();
}

// ---------------------------------------------------------------- sending

std::string TfmMain::SeCaption(int i, const core::T_SeTeKopf& k) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s(1, kHex[(i + 1) & 0xF]);
    if (k.zustand != 0) s += " *";
    s += core::TxtHolen(1510 + k.ausl);
    if (k.ausl == 8) s += std::to_string(k.auslpar);
    else if (k.ausl == 11 || k.ausl == 12) s += std::to_string(k.auslmin);
    s += "  ";
    s += core::Utf8Left(k.name.str(), 39);
    return s;
}

void TfmMain::ShowSeTeCaptions() {
    for (int i = 0; i < 12; ++i) {
        // A '&' in the user's name is shown as such, not taken as an access key.
        const QString c = QString::fromStdString(SeCaption(i, core::SeTeTab.t[i].k)).replace(u'&', QStringLiteral("&&"));
        alSeTe_[i]->setText(c);
        alPaTe_[i]->setText(c + QStringLiteral("..."));
        alSeTe_[i]->setData(i + 1);
        alPaTe_[i]->setData(i + 1);
    }
}

void TfmMain::ShowSeLiCaptions() {
    for (int i = 0; i < 12; ++i) {
        // A '&' in the user's name is shown as such, not taken as an access key.
        const QString c = QString::fromStdString(SeCaption(i, core::SeLiTab.l[i].k)).replace(u'&', QStringLiteral("&&"));
        alSeLi_[i]->setText(c);
        alPaLi_[i]->setText(c + QStringLiteral("..."));
        alSeLi_[i]->setData(i + 1);
        alPaLi_[i]->setData(i + 1);
    }
}

void TfmMain::aSeTeClick(int n) { link::SeTeRequest(n); }

void TfmMain::aSeLiClick(int n) { link::SeLiRequest(n); }

void TfmMain::miSeStopClick() { core::AlleStart(); }

void TfmMain::miSendClick() {
    bool any = false;
    for (int i = 0; i < 12; ++i)
        any = any || core::SeTeTab.t[i].k.zustand != 0 || core::SeLiTab.l[i].k.zustand != 0;
    miSeStop_->setEnabled(any);
}

}  // namespace z102::ui
