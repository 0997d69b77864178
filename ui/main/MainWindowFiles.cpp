// The main window's file commands (log, parameter and name-table files, recent files), the
// display-filter switch, the language, the dialogs it opens and the closing of the program.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/Channel.h"
#include "core/DataDir.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/FileMessages.h"
#include "core/SendRecords.h"
#include "core/Texts.h"
#include "interpret/NameTables.h"
#include "log/LogStore.h"
#include "log/LogView.h"
#include "log/ParamFile.h"
#include "log/ScrRing.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/ToolkitLanguage.h"
#include "ui/dialogs/PrintDialog.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/dialogs/ColoursDialog.h"
#include "ui/dialogs/TypeCauseColours.h"
#include "ui/dialogs/ModemWindow.h"
#include "ui/dialogs/GeneralParametersDialog.h"
#include "ui/dialogs/FilterDialog.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/display/StatusBar.h"
#include "ui/display/TelegramArea.h"
#include "ui/main/MainParts.h"
#include "ui/main/MainWindow.h"

namespace z102::ui {

using core::AllgVar;
using core::Setup;

namespace {

constexpr int kTxtSaveLogOntoItself = 2061;  // file

// The dialogs take title, extension and filter from a group of four program texts.
QString AskFileName(QWidget* parent, int n, bool save, const std::string& current, bool mustExist) {
    QFileDialog dlg(parent, Txt(save ? n + 1 : n), QString::fromStdString(current));
    ShowFileListInProgramsLanguage(dlg);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save || !mustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(Txt(n + 2));
    dlg.setNameFilter(Txt(n + 3));
    if (!current.empty()) dlg.selectFile(QString::fromStdString(current));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first();
}

}  // namespace

// ---------------------------------------------------------------- log files

void TfmMain::aLogDelClick() {
    const std::string file = core::EscapeControls(std::filesystem::path(AllgVar.dtLog).filename().string());
    if (core::MeldungPos(core::TxtFormat(1205, {file}), platform::DialogType::Warning, platform::Buttons::YesNo) !=
        platform::Answer::Yes)
        return;
    log::LogReport(log::LogClear());
    for (auto& c : core::TelZaehler) c[0] = c[1] = 0;
    // The cleared counters are shown at once.
    area_->Grid().ShowGridAll();
}

void TfmMain::ShowFileDialogOpenLog() {
    const QString name = AskFileName(this, 1195, false, AllgVar.dtLog, false);
    if (!name.isEmpty()) OpenLogFileByUser(name.toStdString());
}

void TfmMain::OpenLogFileByUser(const std::string& name) {
    const std::string abs = AbsoluteName(name);
    AddRecent(abs);
    OpenLogFile(abs);
    AllgVar.logopt = false;
}

void TfmMain::OpenLogFile(const std::string& name) {
    if (core::SetupOnline() && core::FrageJaNein(1204) != platform::Answer::Yes) return;
    const bool wasOnline = core::SetupOnline();
    SetOnlineIfChanged(false);
    // What the log holds that is not in its file is not given up unasked; Cancel keeps the log.
    const LogKept kept = KeepLogBeforeLeaving(log::LogVar, true);
    if (kept == LogKept::Cancelled) {
        if (wasOnline) SetOnline(true);
        return;
    }
    LeaveLog(kept == LogKept::SavedElsewhere);
    log::ScrRingClear();
    log::LogReport(log::LogOpen(AbsoluteName(name), false));
    ShowAllState();
    ShowLogView();
    core::SettingsChanged();
}

void TfmMain::ShowFileDialogSaveLog() {
    const QString name = AskFileName(this, 1195, true, AllgVar.dtLog, false);
    if (!name.isEmpty()) SaveLogAs(name.toStdString());
}

bool TfmMain::SaveLogAs(const std::string& name) { return SaveLogAs(name, log::LogVar); }

bool TfmMain::SaveLogAs(const std::string& name, log::T_LogVar& lv) {
    const std::string target = AbsoluteName(name);
    const std::string current = &lv == &log::LogVar ? AllgVar.dtLog : lv.name;
    // A copy onto the log itself would destroy it: nothing is done, and the user learns why.
    if (core::SameFile(target, current)) {
        core::Meldung(core::TxtFormat(kTxtSaveLogOntoItself, {core::EscapeControls(target)}),
                      platform::DialogType::Warning);
        return false;
    }
    // The copy holds every record taken, also those a failed write keeps in memory; the log
    // itself goes on as it was.
    core::CursorWarten();
    const int rc = log::LogSaveCopy(target, lv);
    core::CursorNormal();
    if (rc != 0) {
        // The copy failed: the user learns which file was not written, and why.
        core::Meldung(core::TxtHolen(1174) + core::EscapeControls(target) + ": " + std::strerror(rc),
                      platform::DialogType::Error);
        return false;
    }
    AddRecent(target);
    return true;
}

void TfmMain::miLogDruckenClick() {
    DrukDialog(this);
    // The dialog keeps its choices in the settings.
    core::SettingsChanged();
    log::PostLogUpdate(log::kKeyRepaint);
}

// ---------------------------------------------------------------- parameter files

void TfmMain::ShowFileDialogLoadSe() {
    const QString name = AskFileName(this, 1218, false, AllgVar.dtSeTeLi, true);
    if (!name.isEmpty() && LoadSeFile(AbsoluteName(name.toStdString()))) AddRecent(AbsoluteName(name.toStdString()));
}

platform::Answer TfmMain::AskSaveSeTeLi() {
    return core::MeldungPos(core::TxtFormat(1134, {core::EscapeControls(AllgVar.dtSeTeLi)}),
                            platform::DialogType::Question, platform::Buttons::YesNoCancel);
}

bool TfmMain::LoadSeFile(const std::string& name) {
    // An open editor closes first (asking about a changed working copy); No keeps everything.
    if (!CloseEditorsFirst()) return false;
    if (core::SetupOnline() && core::FrageJaNein(1204) != platform::Answer::Yes) return false;
    SetOnline(false);
    if (AllgVar.setelisav && !core::SameFile(name, AllgVar.dtSeTeLi)) {
        const platform::Answer a = AskSaveSeTeLi();
        if (a == platform::Answer::Cancel) return false;
        if (a == platform::Answer::Yes && !log::ParSave(AllgVar.dtSeTeLi)) return false;
    }
    const std::string oldOaTxt = AllgVar.dtOaTxt;
    const std::string oldName = AllgVar.dtSeTeLi;
    core::TelListenFrei();
    const bool ok = log::ParLoad(name) != 0;
    // A file that could not be loaded does not become the current parameter file.
    if (!ok) AllgVar.dtSeTeLi = oldName;
    if (AllgVar.dtOaTxt != oldOaTxt) {
        if (!interpret::TxtTbReload(AllgVar.dtOaTxt)) AllgVar.dtOaTxt.clear();
        ShowOaTxtPanel();
    }
    ShowOnlGrid(Setup.startOnlineView != 0);
    ShowAllState();
    ShowSeTeCaptions();
    ShowSeLiCaptions();
    // The settings name the parameter file in use and hold its colour tables.
    core::SettingsChanged();
    return ok;
}

void TfmMain::ShowFileDialogSaveSe() {
    const QString name = AskFileName(this, 1218, true, AllgVar.dtSeTeLi, false);
    if (!name.isEmpty()) SaveSeFileAs(name.toStdString());
}

bool TfmMain::SaveSeFileAs(const std::string& name) {
    const std::string abs = AbsoluteName(name);
    if (!log::ParSave(abs)) return false;
    AllgVar.dtSeTeLi = abs;
    AddRecent(abs);
    ShowCaption();
    core::SettingsChanged();
    return true;
}

// ---------------------------------------------------------------- name tables

void TfmMain::ShowFileDialogLoadText() {
    const QString name = AskFileName(this, 1365, false, AllgVar.dtOaTxt, true);
    if (!name.isEmpty()) LoadTextFile(name.toStdString());
}

void TfmMain::LoadTextFile(const std::string& name) {
    const std::string abs = AbsoluteName(name);
    AddRecent(abs);
    interpret::TxtTbReload(abs, true);
    AllgVar.setelisav = true;
    ShowOaTxtPanel();
    log::PostLogUpdate(log::kKeyRepaint);
}

void TfmMain::aTextClearClick() {
    interpret::TxtTbClear();
    AllgVar.dtOaTxt.clear();
    AllgVar.setelisav = true;
    ShowOaTxtPanel();
    log::PostLogUpdate(log::kKeyRepaint);
}

// ---------------------------------------------------------------- recent files

void TfmMain::AddRecent(const std::string& name) {
    mruFile_->Add(name);
    SaveMru();
    core::SettingsChanged();
}

void TfmMain::mruFileClick(const std::string& name) {
    QApplication::processEvents();
    if (const std::string message = core::FileToLoadMessage(name); !message.empty()) {
        core::Meldung(message, platform::DialogType::Warning);
        mruFile_->Remove(name);
        SaveMru();
        core::SettingsChanged();
        return;
    }
    if (HasExt(name, 1200)) {
        OpenLogFile(name);
    } else if (HasExt(name, 1223)) {
        LoadSeFile(name);
    } else if (HasExt(name, 1370)) {
        interpret::TxtTbReload(name, true);
        AllgVar.setelisav = true;
        ShowOaTxtPanel();
        log::PostLogUpdate(log::kKeyRepaint);
    }
}

void TfmMain::SaveMru() {
    const auto& names = mruFile_->Names();
    Setup.recentCount = static_cast<std::int32_t>(names.size());
    for (std::size_t i = 0; i < 6; ++i) Setup.recent[i].set(i < names.size() ? names[i] : std::string());
}

// ---------------------------------------------------------------- filter, help, about

namespace {

// The filter dialog on a copy of a filter; when it ends, the copy takes effect on OK, and a deleted
// listed filter leaves the cleared filter in force otherwise (FltTakeOver). Either may change the
// filter, so the caller refreshes in any case.
void EditFilter(core::T_FltDef& filter, int helpContext, QWidget* parent) {
    core::T_FltDef copy = filter;
    FltTakeOver(filter, copy, FltExec(copy, helpContext, parent));
    // The filters are kept in the log header: the change survives a crash of the program.
    log::LogReport(log::LogHdrUpdate());
}

}  // namespace

void TfmMain::aAFilterClick() {
    EditFilter(core::ParAlg.fltAnz, kFltHelpDisplay, this);
    ShowAFltPanel();
    log::PostLogUpdate(log::kKeyRepaint);
}

void TfmMain::miLFiltClick() {
    EditFilter(core::ParAlg.fltLog, kFltHelpRecording, this);
    ShowLFltPanel();
    log::PostLogUpdate(log::kKeyRepaint);
}

void TfmMain::AFiltAEClick() {
    if (core::ParAlg.fltAnz.aktiv == 0) {
        core::MeldungTxt(1215, platform::DialogType::Error);
    } else {
        core::ParAlg.fltAnz.ein = core::ParAlg.fltAnz.ein ? 0 : 1;
        ShowAFltPanel();
    }
    log::PostLogUpdate(log::kKeyRepaint);
}

void TfmMain::miInfoClick() {
    InfoExec(this);
    log::PostLogUpdate(log::kKeyRepaint);
}

// ---------------------------------------------------------------- colours

void TfmMain::miTelSizeClick() {
    core::T_TelFarb copy = Setup.telFarb;
    if (FarbExec(copy, this) == 1) {
        Setup.telFarb = copy;
        area_->SetTelegramFont(Setup.telFarb.fontSize);
        area_->MetricsInit();
        core::SettingsChanged();
    }
    log::PostLogUpdate(log::kKeyRepaint);
}

void TfmMain::EditTypUrsFarben(core::T_TypUrsFarben& table, int kind) {
    core::T_TypUrsFarben copy = table;
    if (FrbSelExec(copy, kind, this) == 1 && std::memcmp(&copy, &table, sizeof copy) != 0) {
        table = copy;
        AllgVar.setelisav = true;
        core::SettingsChanged();
    }
    log::PostLogUpdate(log::kKeyRepaint);
}

// ---------------------------------------------------------------- general parameters, options

void TfmMain::miAllgClick() {
    core::T_ParAlg copy = core::ParAlg;
    const std::string oldDataDir = AllgVar.DataDir;
    if (AlgExec(copy, this) == 1) ApplyGeneralParams(copy, oldDataDir);
    else log::PostLogUpdate(log::kKeyRepaint);
}

void TfmMain::miOptClick() {
    if (OptExec(this) == 1) {
        SetShortCuts();
        core::SettingsChanged();
    }
    log::PostLogUpdate(log::kKeyRepaint);
}

void TfmMain::ApplyGeneralParams(const core::T_ParAlg& copy, const std::string& oldDataDir) {
    core::ParAlg.ilo = copy.ilo;
    const bool dirChanged = AllgVar.DataDir != oldDataDir;
    if (!dirChanged && std::memcmp(&copy, &core::ParAlg, sizeof copy) == 0) {
        log::PostLogUpdate(log::kKeyRepaint);
        return;
    }
    // Either No keeps everything as it was: to going offline, or to the question of an open editor,
    // which closes first when a new data folder replaces the telegrams and lists.
    if ((core::SetupOnline() && core::FrageJaNein(1204) != platform::Answer::Yes) || (dirChanged && !CloseEditorsFirst())) {
        AllgVar.DataDir = oldDataDir;
        log::PostLogUpdate(log::kKeyRepaint);
        return;
    }
    // The log is left for the new folder's: what it holds that is not in its file is not given up
    // unasked. Meanwhile the data folder is still the old one; Cancel keeps everything as it was.
    LogKept kept = LogKept::Written;
    if (dirChanged) {
        const std::string newDataDir = AllgVar.DataDir;
        AllgVar.DataDir = oldDataDir;
        const bool wasOnline = core::SetupOnline();
        GoOfflRefresh();
        kept = KeepLogBeforeLeaving(log::LogVar, true);
        if (kept == LogKept::Cancelled) {
            if (wasOnline) SetOnline(true);
            log::PostLogUpdate(log::kKeyRepaint);
            return;
        }
        AllgVar.DataDir = newDataDir;
    }
    AllgVar.parasav = true;
    GoOfflRefresh();
    const std::int32_t oldMax = core::ParAlg.maxlog;
    core::ParAlg = copy;
    if (core::ParAlg.maxlog != oldMax) {
        if (core::FrageJaNein(1328) == platform::Answer::Yes) log::LogReport(log::LogClear());
        else core::ParAlg.maxlog = oldMax;
    }
    core::ComAlleInit();
    if (dirChanged) {
        LeaveLog(kept == LogKept::SavedElsewhere);
        AllgVar.dtLog = core::DateiName(core::kTxtLogFile);
        // Changed telegrams and lists are dropped only on a clear No: the question has no Cancel
        // that would drop them unasked.
        if (AllgVar.setelisav) {
            const platform::Answer a = core::MeldungPos(core::TxtFormat(1134, {core::EscapeControls(AllgVar.dtSeTeLi)}),
                                                        platform::DialogType::Question, platform::Buttons::YesNo);
            if (a == platform::Answer::Yes) log::ParSave(AllgVar.dtSeTeLi);
        }
        AllgVar.setelisav = false;
        AllgVar.dtSeTeLi = core::DateiName(core::kTxtParamFile);
        core::TelListenDefault();
        log::ParLoad(AllgVar.dtSeTeLi);
        core::SetupSpeichern();
        log::LogReport(log::LogOpen(AllgVar.dtLog, Setup.options[core::kOptDailyLog] != 0));
        ShowAllState();
        ShowLogView();
    }
    // The parameters in force go into the header of the log at once, so that a log left by a
    // crash describes them; the settings name the parameter file and hold the view.
    log::LogReport(log::LogHdrUpdate());
    core::SettingsChanged();
    log::PostLogUpdate(log::kKeyRepaint);
}

// ---------------------------------------------------------------- language

void TfmMain::miGerClick(int language) {
    miLang_[static_cast<std::size_t>(language & 1)]->setChecked(true);
    Setup.language = language & 1;
    post_.Post(platform::WM_SPRACHE, 0, 0);
}

void TfmMain::WMLanguage() {
    if (core::TxtLaden(Setup.language, true)) {
        textLanguage_ = Setup.language;
        SaveMru();
        mruFile_->Clear();
        ApplyTexts();
        HelpLanguageChanged(this);
        if (Setup.startOnlineView) ShowOnlView();
        else ShowLogView();
        core::SettingsChanged();
        return;
    }
    // The texts in use stay; the setting and its check mark go back to their language.
    Setup.language = textLanguage_;
    miLang_[static_cast<std::size_t>(Setup.language)]->setChecked(true);
}

// ---------------------------------------------------------------- closing

bool TfmMain::FormCloseQuery(bool ask) {
    if (closed_) return true;
    if (closing_) return false;
    // A changed working copy of an open editor is not dropped unasked.
    if (ask && !CloseEditorsFirst()) return false;
    closing_ = true;
    // An open modem window takes its fields first (it may ask to save the parameter file itself).
    if (ask) CloseDialWindow();
    if (Setup.options[core::kOptDailyLog] != 0 && AllgVar.parasav) AllgVar.setelisav = true;
    if (AllgVar.setelisav) {
        if (!ask) {
            // A signal asks nothing, and what was not confirmed does not replace the parameter
            // file; nor is it lost: the changed set goes to a new file beside it, which the
            // message names (on stderr, as the program is ending).
            log::ParSaveUnsaved(AllgVar.dtSeTeLi);
            AllgVar.setelisav = false;
        } else {
            const platform::Answer a = AskSaveSeTeLi();
            if (a == platform::Answer::Cancel) {
                closing_ = false;
                return false;
            }
            if (a == platform::Answer::No) AllgVar.setelisav = false;
        }
    }
    // A parameter file that cannot be saved keeps the window open, with the message shown by the
    // save, before anything is closed.
    if (AllgVar.setelisav && !log::ParSave(AllgVar.dtSeTeLi)) {
        closing_ = false;
        return false;
    }
    // The ports close first, so that their closing records are in whatever is kept.
    ClosePorts();
    // Records a failed write keeps in memory, and a log whose file was taken away and cannot be
    // written out again, are not given up unasked: the user may try again (after making room) or
    // save the log elsewhere; so for a log of an earlier day that still waits beside it. A signal
    // asks nothing; the close says what was lost.
    const std::vector<log::T_LogVar*> waiting = log::LogWaitingLogs();
    std::vector<bool> waitingSaved(waiting.size(), false);
    bool savedElsewhere = false;
    if (ask) {
        savedElsewhere = KeepLogBeforeLeaving(log::LogVar, false) == LogKept::SavedElsewhere;
        for (std::size_t i = 0; i < waiting.size(); ++i)
            waitingSaved[i] = KeepLogBeforeLeaving(*waiting[i], false) == LogKept::SavedElsewhere;
    }
    oTimer_->stop();
    SaveMru();
    // A failed close of the log is reported before the program ends; what was saved in a copy
    // just now is not lost.
    LeaveLog(savedElsewhere);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        log::LogStatus cs = log::LogCloseWaiting(*waiting[i]);
        if (waitingSaved[i]) {
            cs.dropped = 0;
            if (cs.rescueIo != 0) cs.takenAway = false;
        }
        log::LogReport(cs);
    }
    SavePlacement();
    closed_ = true;
    closing_ = false;
    return true;
}

TfmMain::LogKept TfmMain::KeepLogBeforeLeaving(log::T_LogVar& lv, bool command) {
    // Cancel (or a box closed unanswered): the close goes on without it, and says so; a command
    // is cancelled.
    const LogKept cancel = command ? LogKept::Cancelled : LogKept::GivenUp;
    for (;;) {
        // A log whose file was taken away is written out again first, as leaving it would; when
        // that cannot be done, the question tells it.
        log::LogStatus rescue = log::LogCheckPath(lv, true);
        const bool pending = rescue.takenAway && rescue.rescueIo != 0;
        if (!pending) log::LogReport(rescue);
        log::LogReport(log::LogWriteKept(lv));
        const std::int64_t kept = log::LogRecordsInMemoryOnly(lv);
        if (!pending && kept == 0) return LogKept::Written;
        const std::string question =
            pending ? log::LogRescueQuestion(rescue, command) : log::LogKeptQuestion(lv, kept, command);
        const platform::Answer a = core::MeldungPos(question, platform::DialogType::Question, platform::Buttons::YesNoCancel);
        if (a == platform::Answer::Yes) continue;
        if (a != platform::Answer::No) return cancel;
        // Without a screen nobody can choose a file: as with Cancel.
        if (const QString p = QGuiApplication::platformName();
            p == QLatin1String("offscreen") || p == QLatin1String("minimal"))
            return cancel;
        const QString name = AskFileName(this, 1195, true, lv.name, false);
        // The copy holds them: nothing is lost by leaving the log now.
        if (!name.isEmpty() && SaveLogAs(name.toStdString(), lv)) return LogKept::SavedElsewhere;
    }
}

void TfmMain::LeaveLog(bool savedElsewhere) {
    log::LogStatus cs = log::LogCloseExit();
    if (savedElsewhere) {
        cs.dropped = 0;
        if (cs.rescueIo != 0) cs.takenAway = false;
    }
    log::LogReport(cs);
}

void TfmMain::CloseQuietly() {
    // A signal ends the program also while a dialog or a question is open: it is closed
    // unanswered, and the close follows once its handler has returned, so nothing runs on a
    // window that is already closed. A dialog that will not close does not hold the end up. A
    // close that waits for the answer of a question just closed unanswered finishes first.
    if (QWidget* modal = QApplication::activeModalWidget(); (modal != nullptr || closing_) && quietTries_ < 50) {
        ++quietTries_;
        if (auto* d = qobject_cast<QDialog*>(modal)) {
            d->done(QDialog::Rejected);
        } else if (modal != nullptr) {
            modal->close();
        }
        QTimer::singleShot(0, this, [this] { CloseQuietly(); });
        return;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (FormCloseQuery(false)) close();
}

}  // namespace z102::ui
