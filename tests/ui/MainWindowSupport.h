#pragma once
// A main window under test: isolated home, data and runtime folders, the program started as at
// launch (texts, settings, an instance slot), fake ports and one-shot timers, scripted prompts,
// the tick driven by hand.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DataDir.h"
#include "core/ProgStart.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "log/LogStore.h"
#include "tests/fakes/FakeSerialPort.h"
#include "tests/fakes/Fakes.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/ui/LoggedFrame.h"
#include "ui/common/ToolkitLanguage.h"
#include "ui/display/StatusBar.h"
#include "ui/display/TelegramArea.h"
#include "ui/main/MainWindow.h"

namespace z102::testing {

// Runs the event loop for about ms milliseconds (queued redraws, single-shot continuations).
inline void Pump(int ms = 30) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A prompt whose answers a test computes when the question comes (without one: Ok, else Cancel).
class AnsweringPrompt final : public platform::Prompt {
public:
    std::function<platform::Answer(const std::string& message, platform::Buttons buttons)> answer;
    std::vector<std::string> shown;
    std::vector<platform::Buttons> buttons;
    platform::Answer Show(const std::string& message, platform::DialogType, platform::Buttons b) override {
        shown.push_back(message);
        buttons.push_back(b);
        if (answer) return answer(message, b);
        return b == platform::Buttons::Ok ? platform::Answer::Ok : platform::Answer::Cancel;
    }
    void ShowCentred(const std::string& message, platform::DialogType) override { shown.push_back(message); }
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("z102-main-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(root_);
        for (const char* sub : {"home", "data", "config", "run"}) std::filesystem::create_directories(root_ / sub);
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        core::Z2DatInit();
        ASSERT_EQ(core::ProgStartInit(std::string(Z102_TEXTS_DIR) + "/"), 0);
        core::Setup.language = 1;
        ASSERT_TRUE(core::TxtLaden(1, true));
        // A small log: one unit of 1,024,000 bytes.
        core::ParAlg.maxlog = 1;
        // Channel 1 on COM1, channel 2 on COM2 (their roles are the defaults unless a test sets them).
        core::ComVar1.bp.cnr = 1;
        core::ComVar2.bp.cnr = 2;
        core::Setup.startOnline = 1;
        core::Setup.startOnlineView = 1;
    }

    void TearDown() override {
        main.reset();
        // The next test starts with the toolkit's English texts and the system's locale.
        ui::SetToolkitLanguage(1);
        QLocale::setDefault(QLocale::system());
        services.prompt.answers.clear();
        core::ProgStartFinal();
        core::ReleaseInstanceSlots();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Creates the window with fake ports; ports present: scan.
    void Start(std::vector<std::string> args = {}, std::vector<int> present = {1, 2}) {
        ui::MainOptions o;
        o.args = std::move(args);
        o.runTimer = false;
        o.makePort = [this] {
            auto p = std::make_unique<fakes::FakeSerialPort>();
            ports.push_back(p.get());
            return p;
        };
        o.makeTimer = [] { return std::make_unique<fakes::FakeOneShotTimer>(); };
        o.scanPorts = [present] { return present; };
        main = std::make_unique<ui::TfmMain>(std::move(o));
    }

    void Ticks(int n) {
        for (int i = 0; i < n; ++i) main->oOnTimer();
    }

    // Records n fixed frames on channel 1 (address a) and lets the durable tick write them, and
    // notice a log that was taken away or cannot be written.
    void RecordAndTick(int n, std::uint8_t a = 0x01) {
        for (int k = 0; k < n; ++k) uitest::RecordFixedFrame(1, a);
        for (int i = 0; i < 3; ++i) {
            services.clock.ms += log::kDurableDelayMs + 100;
            main->oOnTimer();
            QCoreApplication::processEvents();
        }
    }

    fakes::FakeSerialPort& Port(int channel) { return *ports.at(static_cast<std::size_t>(channel - 1)); }
    std::filesystem::path Data() const { return core::AllgVar.DataDir; }
    std::filesystem::path Root() const { return root_; }

    // The records of the current log file as the file holds them.
    std::vector<LoggedRecord> LogRecords() {
        log::LogReport(log::LogFlush());
        return DecodeLogFile(ReadWholeFile(core::AllgVar.dtLog));
    }

    // The program text numbers of the messages shown, in order (by their text).
    bool Shown(int n) const {
        for (const auto& s : services.prompt.shown)
            if (s.message.find(core::TxtHolen(n)) != std::string::npos) return true;
        return false;
    }

    fakes::FakeServices services;
    std::unique_ptr<ui::TfmMain> main;
    std::vector<fakes::FakeSerialPort*> ports;

private:
    std::filesystem::path root_;
    static inline int counter_ = 0;
};

}  // namespace z102::testing
