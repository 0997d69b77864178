// Both channels of the engine on real lines: two pseudo-terminal pairs, channel 1 (the polling
// master) on the slave side of one as COM 7, channel 2 (the secondary) on the slave side of the
// other as COM 8, each through the POSIX serial port; the test joins the two master sides by
// copying bytes both ways. The engine is driven as the main window drives it: a 54 ms timer tick
// (PortTick for channel 1 then channel 2, then AllgVar.Tick + 1), received chunks into EmBytes
// with the receive lamp, WM_COMSCHRITT posts queued to LinkZyklus, a Qt one-shot timer per channel.
// The run ends once the master has sent its third class 2 poll (or after a bounded wait); what
// happened is read back from the log file's bytes.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Channel.h"
#include "core/Dialogs.h"
#include "link/Ft12.h"
#include "link/LinkCycle.h"
#include "link/Receive.h"
#include "link/ReceivedFrame.h"
#include "link/Transmit.h"
#include "log/LogStore.h"
#include "platform/ComPorts.h"
#include "platform/posix/PosixSerialPort.h"
#include "platform/qt/QtOneShotTimer.h"
#include "platform/qt/QtServices.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/link/QtAppSupport.h"

namespace z102::testing {
namespace {

using namespace std::chrono_literals;

// One pseudo-terminal pair: the master side kept by the test, the slave's path given to a port.
struct Pty {
    int master = -1;
    int slave = -1;  // our own slave descriptor keeps the pair alive until the port opens
    std::string path;
    ~Pty() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
};

// One logged record as the table reads it: "ek|stat|hex" for frames, "ek|event stat@la" for events.
std::string Line(const LoggedRecord& r) {
    const std::string ek = std::to_string(r.ek) + "|";
    if (r.lg == 0) return ek + "event " + std::to_string(r.stat) + "@" + std::to_string(r.la);
    return ek + std::to_string(r.stat) + "|" + r.Hex();
}

class PtyLink : public LinkFixture {
protected:
    static core::T_ComVar& master() { return core::ComVar1; }
    static core::T_ComVar& secondary() { return core::ComVar2; }

    void SetUp() override {
        LinkFixture::SetUp();
        App();
        // The real clock and a queued post sink replace the fixture's fakes.
        post_.SetReceiver(&receiver_, [](int message, std::intptr_t wparam, std::intptr_t) {
            if (message == platform::WM_COMSCHRITT) link::LinkZyklus(*reinterpret_cast<core::T_ComVar*>(wparam));
        });
        old_ = platform::Install({nullptr, &clock_, nullptr, &post_});
        installed_ = true;

        OpenPty(pty1_);
        OpenPty(pty2_);
        ASSERT_FALSE(HasFatalFailure());
        ::setenv("Z102_COM7", pty1_.path.c_str(), 1);
        ::setenv("Z102_COM8", pty2_.path.c_str(), 1);

        for (auto* c : {&master(), &secondary()}) {
            c->bp.vwe5 = 0;
            c->bp.la.a[0] = 1;
            c->bp.la.anz = 1;
        }
        master().bp.fkt = link::kFktPollingMaster;
        secondary().bp.fkt = link::kFktSecondary;
        master().bp.zztpoll = 1000;
        master().bp.cnr = 7;
        secondary().bp.cnr = 8;
        core::AllgVar.msjetick = 54;
        Init();
        link::ResetReceiver(secondary());
    }

    void TearDown() override {
        tick_.reset();
        for (auto* c : {&master(), &secondary()}) {
            c->pCp = nullptr;
            c->pTimer = nullptr;
            c->se.open = false;
        }
        port1_.Close();
        port2_.Close();
        notifiers_.clear();
        ::unsetenv("Z102_COM7");
        ::unsetenv("Z102_COM8");
        if (installed_) platform::Install(old_);
        LinkFixture::TearDown();
    }

    void OpenPty(Pty& p) {
        p.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(p.master, 0) << "no pseudo-terminal";
        ASSERT_EQ(::grantpt(p.master), 0);
        ASSERT_EQ(::unlockpt(p.master), 0);
        char name[128];
        ASSERT_EQ(::ptsname_r(p.master, name, sizeof name), 0);
        p.path = name;
        p.slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(p.slave, 0);
    }

    // Opens a channel's port as the main window does after ComInit.
    void OpenChannel(core::T_ComVar& ch, platform::posix::PosixSerialPort& port, platform::QtOneShotTimer& timer) {
        port.onData = [&ch](std::span<const std::uint8_t> chunk, std::uint16_t err) {
            link::EmBytes(ch, chunk, err);
            core::LedEin(ch.LedR);
        };
        std::string error;
        ASSERT_TRUE(port.Open(ch.bp.cnr, {ch.bp.baud > 0 ? ch.bp.baud : 9600, 8, platform::Parity::Even, 1}, error)) << error;
        ch.pCp = &port;
        ch.pTimer = &timer;
        link::ResetReceiver(ch);
        ch.se.open = true;
        link::RtsRuhe(ch);
    }

    // Copies what arrives at one master side to the other, remembering what channel `from` sent.
    void Join(int from, int to, Bytes& seen) {
        auto n = std::make_unique<QSocketNotifier>(from, QSocketNotifier::Read);
        QObject::connect(n.get(), &QSocketNotifier::activated, [from, to, &seen] {
            std::uint8_t buf[512];
            for (;;) {
                const ssize_t got = ::read(from, buf, sizeof buf);
                if (got <= 0) return;
                seen.insert(seen.end(), buf, buf + got);
                std::size_t done = 0;
                // The far side reads continuously, so a full input queue drains within a few turns.
                const auto deadline = std::chrono::steady_clock::now() + 2s;
                while (done < static_cast<std::size_t>(got) && std::chrono::steady_clock::now() < deadline) {
                    const ssize_t w = ::write(to, buf + done, static_cast<std::size_t>(got) - done);
                    if (w > 0) done += static_cast<std::size_t>(w);
                }
            }
        });
        notifiers_.push_back(std::move(n));
    }

    static int Count(const Bytes& stream, const Bytes& frame) {
        int n = 0;
        for (auto it = stream.begin(); (it = std::search(it, stream.end(), frame.begin(), frame.end())) != stream.end(); ++it) ++n;
        return n;
    }

    platform::posix::PosixSerialPort port1_{[](int n) { return platform::ComPortDevice(n, core::AllgVar.DataDir); }};
    platform::posix::PosixSerialPort port2_{[](int n) { return platform::ComPortDevice(n, core::AllgVar.DataDir); }};
    platform::QtOneShotTimer timer1_;
    platform::QtOneShotTimer timer2_;
    std::unique_ptr<QTimer> tick_;
    Pty pty1_;
    Pty pty2_;
    Bytes sent1_;  // what channel 1 put on its line
    Bytes sent2_;

private:
    QObject receiver_;
    platform::QtClock clock_;
    platform::QtPost post_;
    platform::Services old_;
    bool installed_ = false;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
};

TEST_F(PtyLink, MasterBringsTheSecondaryUpAndPollsClass2WithAlternatingFcb) {
    OpenChannel(master(), port1_, timer1_);
    OpenChannel(secondary(), port2_, timer2_);
    ASSERT_FALSE(HasFatalFailure());
    Join(pty1_.master, pty2_.master, sent1_);
    Join(pty2_.master, pty1_.master, sent2_);

    tick_ = std::make_unique<QTimer>();
    tick_->setTimerType(Qt::PreciseTimer);
    QObject::connect(tick_.get(), &QTimer::timeout, [] {
        link::PortTick(master());
        link::PortTick(secondary());
        ++core::AllgVar.Tick;
    });
    tick_->start(54);

    const Bytes pollFcb1 = FromHex("10 7B 01 7C 16");
    const Bytes pollFcb0 = FromHex("10 5B 01 5C 16");
    // The third poll leaves the master only once the answer to the second has been taken in.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (Count(sent1_, pollFcb1) + Count(sent1_, pollFcb0) < 3 && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    tick_->stop();

    std::vector<std::string> lines;
    for (const auto& r : Logged()) lines.push_back(Line(r));
    ASSERT_GE(lines.size(), 18U) << "the master sent " << ToHex(sent1_);
    std::vector<std::string> expected = BringUpTranscript();
    expected.insert(expected.end(), {
                                        "2|40|10 5B 01 5C 16",  // class 2 poll, FCB 0
                                        "3|40|10 5B 01 5C 16",
                                        "4|40|10 09 01 0A 16",  // no data
                                        "1|40|10 09 01 0A 16",
                                    });
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 18), expected)
        << "the master sent " << ToHex(sent1_) << "; the secondary sent " << ToHex(sent2_);
    EXPECT_EQ(master().se.uslstat & 1, 0) << "the link is up at the master";
    EXPECT_EQ(secondary().se.uslstat & 1, 0) << "the link is up at the secondary";
    // On the lines: exactly what the log says each side sent, in order.
    EXPECT_EQ(ToHex(Bytes(sent1_.begin(), sent1_.begin() + std::min<std::ptrdiff_t>(20, static_cast<std::ptrdiff_t>(sent1_.size())))),
              "10 49 01 4A 16 10 40 01 41 16 10 7B 01 7C 16 10 5B 01 5C 16");
}

}  // namespace
}  // namespace z102::testing
