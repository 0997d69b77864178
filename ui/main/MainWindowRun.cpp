// The main window at run time: the tick that drives both channels, and the serial ports with their
// events.

#include <QLabel>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "core/Channel.h"
#include "core/Protocol.h"
#include "core/DataDir.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "interpret/NameTables.h"
#include "link/LinkCycle.h"
#include "link/LogRecords.h"
#include "link/Receive.h"
#include "link/ReceivedFrame.h"
#include "link/Scheduling.h"
#include "link/Transmit.h"
#include "log/LogStore.h"
#include "log/OnlineView.h"
#include "log/Recording.h"
#include "log/ScrRing.h"
#include "platform/ComPorts.h"
#include "ui/dialogs/ModemWindow.h"
#include "ui/dialogs/ChannelDialog.h"
#include "ui/display/StatusBar.h"
#include "ui/display/TelegramArea.h"
#include "ui/main/MainWindow.h"

namespace z102::ui {

using core::AllgVar;
using core::Setup;

namespace {

constexpr int kTxtPortNotOpened = 1208;  // COM number
constexpr int kTxtPortDevice = 2057;     // device, reason
constexpr int kTxtPortFailed = 2058;     // COM number
constexpr int kTxtPortMissing = 2059;    // COM number, device
constexpr int kTxtPortInUse = 2060;
constexpr int kTxtPortInUseByChannel = 1723;  // channel
constexpr int kTxtPortDropped = 1550;    // channel, channel

// The notice of missing ports: its background is that of the offline panel beside it.
constexpr std::uint32_t kNoticeColour = 0xA6CAF0;  // $BBGGRR
constexpr int kNoticeEntryMaxWidth = 280;  // pixels for one port
constexpr int kNoticeTextLeft = 4;
// The notice gives way to a narrow window down to this width (the name-table panel gives way
// first); its hint names every port whole.
constexpr int kNoticeMinWidth = 160;

// The device of a port fault; the device the COM number resolves to where the port did not name
// one.
std::string FaultDevice(int com, const platform::PortFault& f) {
    return f.device.empty() ? platform::ComPortDevice(com, AllgVar.DataDir) : f.device;
}

// The device of a port fault and the system's reason, or the reason given.
std::string PortDeviceText(int com, const platform::PortFault& f, const std::string& given = {}) {
    std::string device = FaultDevice(com, f);
    if (device.empty()) device = "-";
    const std::string reason = !given.empty() ? given
                               : f.inUse      ? core::TxtHolen(kTxtPortInUse)
                                              : std::strerror(f.error != 0 ? f.error : EIO);
    return core::TxtFormat(kTxtPortDevice, {core::EscapeControls(device), reason});
}

// The record's first bytes as a little-endian 32-bit value.
void Put32(std::uint8_t* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

platform::Parity ParityOf(std::uint8_t p) {
    switch (p) {
        case 1: return platform::Parity::Odd;
        case 2: return platform::Parity::Even;
        case 3: return platform::Parity::Mark;
        case 4: return platform::Parity::Space;
        default: return platform::Parity::None;
    }
}

}  // namespace

// ---------------------------------------------------------------- the tick

void TfmMain::oOnTimer() {
    if (closed_) return;
    // 1. Minute check: timed triggers and the daily log.
    const bool daily = Setup.options[core::kOptDailyLog] != 0;
    if (core::SetupOnline() && AllgVar.Tick % 2 == 0 && (AllgVar.anstzeit || daily)) {
        AllgVar.syszt = core::NowLocal();
        if (AllgVar.syszt.minute != AllgVar.min) {
            AllgVar.min = AllgVar.syszt.minute;
            if (AllgVar.anstzeit) link::CheckZyklAll();
            if (daily && AllgVar.syszt.hour == 0 && AllgVar.syszt.minute == 0) NewDayLog();
        }
    }
    // 2. The modem dial window's state texts.
    if (AllgVar.Tick % 16 == 0) WahlStatusAnz();
    // 3. The tick length, measured over 256 ticks.
    if (AllgVar.Tick % 256 == 0) {
        if (core::SetupOnline()) core::TimeBaseSync();
        AllgVar.syszt = core::NowLocal();
        const core::SysTime& z = AllgVar.syszt;
        const int t = z.hour * 3600000 + z.minute * 60000 + z.second * 1000 + z.ms;
        if (AllgVar.Tick != 0 && t > AllgVar.mstag) {
            const std::uint32_t ms = (static_cast<std::uint32_t>(t - AllgVar.mstag) + 128) >> 8;
            AllgVar.msjetick = std::clamp<std::uint32_t>(ms, 45, 70);
        }
        AllgVar.mstag = t;
    }
    // 4. Both channels: lamps, character time-out, link cycle; and their modem lines.
    for (int i = 0; i < 2; ++i) {
        core::T_ComVar& ch = i == 0 ? core::ComVar1 : core::ComVar2;
        if (ch.se.open && ports_[i]) ports_[i]->PollModemStatus();
        link::PortTick(ch);
    }
    // 5. The online view; the area shows what was drawn into its image.
    const bool drawing = Setup.startOnlineView != 0 && (log::ScrRing.head != log::ScrRing.tail || log::ScrRing.redraw);
    log::ScrUpdate();
    if (drawing) area_->update();
    // 6. The delayed start, once.
    if (AllgVar.Tick == AllgVar.OpenUhr) {
        --AllgVar.OpenUhr;
        ApplyOnline();
        if (!interpret::TxtTbReload(AllgVar.dtOaTxt)) AllgVar.dtOaTxt.clear();
        ShowOaTxtPanel();
        log::PostLogUpdate(log::kKeyEnd);
    }
    // The block being filled reaches the disk about a second after its first new record.
    log::LogDurableTick(core::MsTick());
    // 7. The tick counter moves on.
    ++AllgVar.Tick;
    // 8. A failed log write takes the program offline (a failed write of a block does so at once,
    // through the log's hook).
    if (AllgVar.Tick % 32 == 5 && core::SetupOnline() && AllgVar.logerr) LogWriteFailed();
}

void TfmMain::LogWriteFailed() {
    if (closed_ || !AllgVar.logerr) return;
    if (!core::SetupOnline()) {
        AllgVar.logerr = false;
        return;
    }
    // One message that names the file and the reason; going offline and leaving the log do not
    // tell it again.
    const std::string why = log::LogWriteFailureTake();
    GoOfflRefresh();
    core::Meldung(why.empty() ? core::TxtHolen(1202) : core::TxtHolen(1202) + " " + why, platform::DialogType::Error);
    AllgVar.logerr = false;
}

void TfmMain::WMComStep(core::T_ComVar& ch) { link::LinkZyklus(ch); }

void TfmMain::NewDayLog() {
    log::LogReport(log::LogCloseExit());
    log::ScrRingClear();
    AllgVar.dtLog = core::DateiName(core::kTxtLogFile);
    // The new day's log is continued when it already holds records of the last day.
    log::LogReport(log::LogNewDay(AllgVar.dtLog));
    ShowAllState();
    ShowOnlView();
}

// ---------------------------------------------------------------- ports

void TfmMain::OpenPort(core::T_ComVar& ch) {
    if (ch.bp.cnr == 0 || ch.se.open) return;
    platform::SerialPort* port = ch.pCp;
    if (port == nullptr) return;
    link::RtsRuhe(ch);
    platform::PortSettings settings;
    settings.baud = ch.bp.baud > 0 ? ch.bp.baud : 9600;
    settings.dataBits = std::clamp<int>(ch.bp.data, 5, 8);
    settings.parity = ParityOf(ch.bp.pari);
    settings.stopBits = ch.bp.stop == 2 ? 2 : 1;
    core::ComInit(ch);
    std::string error;
    port->FlushInput();
    if (port->Open(ch.bp.cnr, settings, error)) {
        ch.se.open = true;
        portUp_[&ch == &core::ComVar1 ? 0 : 1] = true;
        // Bytes of an earlier opening must not start this one's first frame.
        link::ResetReceiver(ch);
        ch.hCpModStat = ch.se.paend != 0 ? 1 : 0;
        LogPortState(ch, '0');
        ForgetMissingPort(ch);
        return;
    }
    port->Close();
    ch.se.open = false;
    // The message names the port, its device and the system's reason; it replaces the notice of
    // a port missing at start.
    ForgetMissingPort(ch);
    // The window says what the program does while the message tells why: offline when the other
    // channel has no port either, online when the other channel's port is open.
    const core::T_ComVar& other = &ch == &core::ComVar1 ? core::ComVar2 : core::ComVar1;
    if (other.bp.cnr == 0) Setup.startOnline = 0;
    if (other.bp.cnr == 0 || other.se.open) ShowOnlineState();
    // The channel loses its port: the message says so and where to choose one.
    const int channel = &ch == &core::ComVar1 ? 1 : 2;
    // A device held by the other channel of this program (the same COM number, or two numbers
    // that name one device) is in use by that channel, not by another program.
    const platform::PortFault& f = port->Fault();
    std::string reason;
    if ((f.inUse || f.error == EBUSY) && other.se.open && other.bp.cnr != 0 &&
        (other.bp.cnr == ch.bp.cnr ||
         platform::SameDevice(FaultDevice(ch.bp.cnr, f), platform::ComPortDevice(other.bp.cnr, AllgVar.DataDir))))
        reason = core::TxtFormat(kTxtPortInUseByChannel, {3 - channel});
    core::Meldung(core::TxtFormat(kTxtPortNotOpened, {ch.bp.cnr}) + " " + PortDeviceText(ch.bp.cnr, f, reason) + " " +
                      core::TxtFormat(kTxtPortDropped, {channel, channel}),
                  platform::DialogType::Error);
    ch.bp.cnr = 0;
    AllgVar.AnzCom = 0;
}

void TfmMain::OpenPorts() {
    if (core::ComVar1.bp.cnr == 0 && core::ComVar2.bp.cnr == 0) {
        // The program stays offline, and the window says so while the message tells why.
        Setup.startOnline = 0;
        ShowOnlineState();
        core::MeldungTxt(1137, platform::DialogType::Error);
        return;
    }
    OpenPort(core::ComVar1);
    OpenPort(core::ComVar2);
    if (core::ComVar1.bp.cnr == 0 && core::ComVar2.bp.cnr == 0) Setup.startOnline = 0;
}

void TfmMain::ClosePort(core::T_ComVar& ch) {
    if (ch.bp.cnr == 0 || !ch.se.open) return;
    // The engine's wait ends before anything else: nothing may write to the port while it closes.
    if (ch.pTimer) ch.pTimer->Cancel();
    ch.se.hTime = 0;
    LogPortState(ch, '1');
    link::StopSending(ch);
    if (ch.pCp) ch.pCp->Close();
    ch.se.open = false;
    ch.se.wait = false;
    ch.hCpModStat = 0;
    portUp_[&ch == &core::ComVar1 ? 0 : 1] = false;
}

void TfmMain::ClosePorts() {
    ClosePort(core::ComVar1);
    ClosePort(core::ComVar2);
}

void TfmMain::LogPortState(core::T_ComVar& ch, char code, const std::string& why) {
    if (code == '1') {
        LogBpText(ch);
        if (!why.empty()) link::LogTextTel(why, core::kStatText, ch.em.enr);
    }
    // The record's moment: what the ports read before it is logged before it and counted in its
    // counters, and what they read after it follows it.
    const std::uint64_t ms = core::MsTick();
    link::TakeInUpTo(ms);
    core::T_Telegramm te;
    std::memset(static_cast<void*>(&te), 0, sizeof te);
    te.stat = static_cast<std::uint8_t>(code);
    te.ta = 4;
    te.lg = 28;
    te.la = static_cast<std::uint16_t>(ch.bp.cnr);
    te.ek = 0;
    const int rx = ch.em.enr;
    const int tx = ch.se.snr;
    if (rx >= 1 && rx <= 4 && tx >= 1 && tx <= 4) {
        Put32(te.b + 0, core::TelZaehler[rx][0]);
        Put32(te.b + 4, core::TelZaehler[rx][1]);
        Put32(te.b + 8, core::TelZaehler[tx][0]);
        Put32(te.b + 12, core::TelZaehler[tx][1]);
    }
    Put32(te.b + 16, static_cast<std::uint32_t>(ch.bp.fkt));
    Put32(te.b + 20, static_cast<std::uint32_t>(ch.bp.baud));
    Put32(te.b + 24, static_cast<std::uint32_t>(ch.bp.pro));
    log::LogTelAdd(te, core::DateTimeAtMs(ms));
    if (code == '0') LogBpText(ch);
}

void TfmMain::LogBpText(core::T_ComVar& ch) {
    const std::string text = ch.bp.logtxt.str();
    if (text.compare("  ") > 0) link::LogTextTel(text, core::kStatText, ch.em.enr);
}

void TfmMain::OnPortData(core::T_ComVar& ch, std::span<const std::uint8_t> bytes, std::uint16_t lineError) {
    if (!ch.se.open) return;
    link::EmBytes(ch, bytes, lineError, ch.pCp != nullptr ? ch.pCp->ArrivalMs() : core::MsTick());
    core::LedEin(ch.LedR);
}

void TfmMain::OnModemStatus(core::T_ComVar& ch, std::uint8_t ms) {
    if (ch.hCpModStat == 0) return;
    const std::uint8_t mask = static_cast<std::uint8_t>((ch.se.paend >> 4) | 0xF0);
    if ((ms & mask & 0x0F) != 0) link::LogEreignis(ch, core::kStatModemLines, static_cast<std::uint16_t>(ms & mask));
}

void TfmMain::OnPortFailed(core::T_ComVar& ch, const std::string& /*reason*/) {
    // The device went away or refused output. The port and the engine may both report it; the
    // first report closes the channel, logs why and its closing record, and tells the user which
    // port, which device and why.
    bool& up = portUp_[&ch == &core::ComVar1 ? 0 : 1];
    if (!up) return;
    up = false;
    if (ch.pTimer) ch.pTimer->Cancel();
    const platform::PortFault fault = ch.pCp ? ch.pCp->Fault() : platform::PortFault{{}, EIO, false};
    const std::string why = core::TxtFormat(kTxtPortFailed, {ch.bp.cnr}) + " " + PortDeviceText(ch.bp.cnr, fault);
    // The log tells the device and the reason right before the closing record, which has no room
    // for them.
    LogPortState(ch, '1', why);
    link::StopSending(ch);
    if (ch.pCp && ch.pCp->IsOpen()) ch.pCp->Close();
    ch.se.open = false;
    ch.se.wait = false;
    ch.hCpModStat = 0;
    // The link went down with its port; the COM number stays, so going online opens it again.
    ch.se.uslstat = 0xFFFF;
    ShowComRow(ch);
    // With no port open any more, the program goes offline as when no port could be opened, so
    // that one command takes it online again; the stored state says offline too.
    if (core::SetupOnline() && !core::ComVar1.se.open && !core::ComVar2.se.open) {
        GoOfflRefresh();
        core::SettingsChanged();
    }
    core::Meldung(why, platform::DialogType::Error);
}

void TfmMain::ScanComPorts() {
    core::CursorWarten();
    AllgVar.AnzCom = 0;
    std::vector<int> present = options_.scanPorts();
    for (core::T_ComVar* ch : {&core::ComVar1, &core::ComVar2})
        if (ch->se.open && ch->bp.cnr > 0) present.push_back(ch->bp.cnr);
    std::sort(present.begin(), present.end());
    present.erase(std::unique(present.begin(), present.end()), present.end());
    for (int n : present) {
        if (n < 1 || n > 255 || AllgVar.AnzCom >= 255) continue;
        AllgVar.ComNr[static_cast<std::size_t>(AllgVar.AnzCom++)] = n;
    }
    core::CursorNormal();
}

void TfmMain::NoteMissingPorts() {
    bool missing = false;
    for (int i = 0; i < 2; ++i) {
        const core::T_ComVar& ch = i == 0 ? core::ComVar1 : core::ComVar2;
        missingPorts_[i] = {};
        if (ch.bp.cnr <= 0 || ComNrInList(ch.bp.cnr)) continue;
        const std::string device = platform::ComPortDevice(ch.bp.cnr, AllgVar.DataDir);
        const platform::DeviceCheck check = platform::CheckDevice(device);
        // A device that is there again by now was still missing when the ports were listed.
        missingPorts_[i] = {ch.bp.cnr, {device, check.error != 0 ? check.error : ENODEV, check.inUse}};
        missing = true;
    }
    if (missing) {
        Setup.startOnline = 0;
        // The start leaves a log it cannot write to the tick that takes the program offline, which
        // does not run offline: the start tells it now.
        if (AllgVar.logerr) {
            log::LogStatus s;
            s.name = AllgVar.dtLog;
            s.writeFailed = true;
            log::LogReport(s);
        }
    }
    ShowPortNotice();
}

void TfmMain::ForgetMissingPort(const core::T_ComVar& ch) {
    MissingPort& m = missingPorts_[&ch == &core::ComVar1 ? 0 : 1];
    if (m.com == 0) return;
    m = {};
    ShowPortNotice();
}

void TfmMain::ShowPortNotice() {
    int count = 0;
    std::string hint;
    for (const MissingPort& m : missingPorts_) {
        if (m.com == 0) continue;
        if (count++ > 0) hint += '\n';
        hint += PortDeviceText(m.com, m.fault);
    }
    if (portNotice_ == nullptr) {
        if (count == 0) return;
        // A panel of its own right of the online state, there only while a port is missing.
        portNotice_ = new QLabel(bar_);
        portNotice_->setObjectName(QStringLiteral("pnlPortMissing"));
        portNotice_->setAutoFillBackground(true);
        QPalette pal = portNotice_->palette();
        pal.setColor(QPalette::Window, QColor(kNoticeColour & 0xFFu, (kNoticeColour >> 8) & 0xFFu, kNoticeColour >> 16));
        portNotice_->setPalette(pal);
        portNotice_->setFont(bar_->font());
        portNotice_->setIndent(kNoticeTextLeft);
        portNotice_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        bar_->insertWidget(1, portNotice_);
    }
    // Each port keeps its COM number and its word; a device too long for the panel is shortened
    // in the middle (the hint names it whole).
    const QFontMetrics fm(portNotice_->font());
    const QString separator = QStringLiteral("; ");
    const int margins = 2 * kNoticeTextLeft + 2;
    QString text;
    for (const MissingPort& m : missingPorts_) {
        if (m.com == 0) continue;
        if (!text.isEmpty()) text += separator;
        QString device = QString::fromStdString(core::EscapeControls(m.fault.device));
        QString entry = QString::fromStdString(core::TxtFormat(kTxtPortMissing, {m.com, device.toStdString()}));
        if (fm.horizontalAdvance(entry) > kNoticeEntryMaxWidth) {
            const int frame = fm.horizontalAdvance(QString::fromStdString(core::TxtFormat(kTxtPortMissing, {m.com, ""})));
            device = fm.elidedText(device, Qt::ElideMiddle, std::max(kNoticeEntryMaxWidth - frame, 0));
            entry = QString::fromStdString(core::TxtFormat(kTxtPortMissing, {m.com, device.toStdString()}));
        }
        text += entry;
    }
    portNotice_->setText(text);
    portNotice_->setToolTip(QString::fromStdString(hint));
    const int height = bar_->PanelRect(0).height();
    const int wanted = fm.horizontalAdvance(text) + margins;
    portNotice_->setFixedHeight(height > 0 ? height : portNotice_->sizeHint().height());
    portNotice_->setMinimumWidth(std::min(wanted, kNoticeMinWidth));
    portNotice_->setMaximumWidth(wanted);
    portNotice_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    portNotice_->setVisible(count > 0);
}

bool TfmMain::ComNrInList(int n) {
    for (int i = 0; i < AllgVar.AnzCom; ++i)
        if (AllgVar.ComNr[static_cast<std::size_t>(i)] == n) return true;
    return false;
}

void TfmMain::miEmSeClick(core::T_ComVar& ch) {
    // Offline, or with an invalid list, the ports are looked for again; online the list stays, so
    // the program's own open ports stay listed.
    if (!core::SetupOnline() || AllgVar.AnzCom == 0) ScanComPorts();
    const core::T_BetriebsPar old = ch.bp;
    // The dialog stores into the record itself; a format it forced on opening stays on Cancel.
    if (ComExec(ch, this) != 1) return;
    const core::T_BetriebsPar newBp = ch.bp;
    ch.bp = old;  // the port closes with the old parameters, so its closing record shows them
    ApplyChannelParams(ch, newBp);
}

void TfmMain::ApplyChannelParams(core::T_ComVar& ch, const core::T_BetriebsPar& newBp,
                                 std::function<void()> done) {
    AllgVar.parasav = true;
    // The user has chosen the channel's port anew: a port missing at start is no longer news.
    ForgetMissingPort(ch);
    ClosePort(ch);
    // 176 bits at the old rate plus 500 ms; a rate of 0 counts as 9600.
    const int baud = ch.bp.baud > 0 ? ch.bp.baud : 9600;
    const int wait = 176000 / baud + 500;
    // Once the port has closed with the old parameters, the confirmed ones are the channel's:
    // whatever writes them during the wait (the end of the program by a signal or a close, the
    // parameter file, the log's header) writes these, and a dialog opened meanwhile shows them.
    // The channel is initialised with them and its port opened again after the wait; the log's
    // header holds them at once, so that a log left by a crash describes them.
    ch.bp = newBp;
    log::LogReport(log::LogHdrUpdate());
    QTimer::singleShot(wait, this, [this, &ch, done] {
        // The port may have been opened again during the wait (going online): close it before
        // the new parameters take effect, so that it opens after the wait. A program closed
        // meanwhile opens nothing.
        if (closed_) return;
        ClosePort(ch);
        core::ComInit(ch);
        log::LogReport(log::LogHdrUpdate());
        ApplyOnline();
        if (done) done();
    });
}

}  // namespace z102::ui
