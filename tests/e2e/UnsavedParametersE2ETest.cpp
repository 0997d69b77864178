// Changed parameters and a signal, in the real program on a virtual X display: the name tables are
// cleared from the File menu (a change of the parameter file, which names its name-table file),
// and SIGTERM comes while another question waits, or SIGHUP while the closing asks whether to save
// the parameter file. The changed set is then in a new file beside the parameter file, read here
// from the file format alone; stderr names that file, and the parameter file stays as it was.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/Records.h"
#include "tests/e2e/DisplaySupport.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;
using xdisplay::RunTool;

// The name-table file name a parameter file holds: a length byte at offset 446604, then its bytes.
std::string NameTableOf(const std::string& par) {
    constexpr std::size_t kName = 446604;
    if (par.size() != 512000) return "(not a parameter file)";
    const auto n = static_cast<std::size_t>(static_cast<unsigned char>(par[kName]));
    return par.substr(kName + 1, n);
}

struct Way {
    const char* name;
    int sig;
    // What brings up a question after the change: deleting the log (Ctrl+D), or closing the
    // program from the File menu (Alt+F, X), which asks whether to save the changed parameter file.
    const char* key;
    const char* fileMenuItem;
};
void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

class UnsavedParametersE2E : public DisplayProgram, public ::testing::WithParamInterface<Way> {};

TEST_P(UnsavedParametersE2E, GoToANewFileBesideTheParameterFileWhichTheProgramNames) {
    StartDisplay();
    ASSERT_FALSE(HasFatalFailure());
    InstallTexts();
    WriteEnglishSettings({});
    const fs::path names = root_ / "home" / "Names.txt";
    std::ofstream(names) << "";
    const fs::path par = WriteParameterFile(root_ / "home" / "Site.pa1", [&names](core::T_BetriebsPar& bp1) {
        bp1.cnr = 0;
        core::AllgVar.dtOaTxt = names.string();
    });
    const std::string before = ReadAll(par);
    ASSERT_EQ(NameTableOf(before), names.string());
    const fs::path unsaved = root_ / "home" / "Site.unsaved.pa1";

    // Started offline: no port is assigned, and a start that goes online says so in a box of its
    // own, titled like the question, which on a busy machine can come up after the main window
    // and take the keys meant for it.
    const std::string offline = EnglishText(673);
    ASSERT_FALSE(offline.empty());
    const std::vector<std::string> env = DisplayEnv(display_->name());
    Instance p(root_ / "prog" / "zedra102", env, StderrFile("run"), {par.string(), offline});
    ASSERT_TRUE(p.started());
    const std::string mainWindow = WaitWindow(env, {"search", "--onlyvisible", "--classname", "zedra102"}, p);
    ASSERT_FALSE(mainWindow.empty()) << ReadAll(StderrFile("run"));
    ASSERT_EQ(RunTool(xdotool_, {"windowfocus", "--sync", mainWindow}, env), 0);
    // File, Clear name tables.
    ASSERT_TRUE(ChooseMenuItem(env, p, "alt+f", "c")) << ReadAll(StderrFile("run"));
    if (GetParam().key != nullptr) {
        ASSERT_EQ(RunTool(xdotool_, {"key", GetParam().key}, env), 0);
    }
    if (GetParam().fileMenuItem != nullptr) {
        ASSERT_TRUE(ChooseMenuItem(env, p, "alt+f", GetParam().fileMenuItem));
    }
    const std::string box = WaitWindow(env, {"search", "--onlyvisible", "--name", "^Zedra102$"}, p);
    ASSERT_FALSE(box.empty()) << "no question\n" << ReadAll(StderrFile("run"));
    p.signal(GetParam().sig);
    const auto code = p.wait();
    ASSERT_TRUE(code.has_value()) << "the program did not end after the signal";
    EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));

    const std::string err = ReadAll(StderrFile("run"));
    const std::string kept = fs::exists(unsaved) ? ReadAll(unsaved) : std::string();
    std::cout << "[ figures  ] " << GetParam().name << ": " << unsaved.filename().string() << (kept.empty() ? " missing" : " written")
              << ", named on stderr: " << (err.find(unsaved.string()) != std::string::npos ? "yes" : "no") << "; "
              << par.filename().string() << (ReadAll(par) == before ? " as it was" : " changed") << "\n";
    EXPECT_EQ(ReadAll(par), before) << "the parameter file stays as it was";
    ASSERT_EQ(kept.size(), 512000u) << "stderr:\n" << err;
    EXPECT_EQ(kept.substr(0, 4), std::string("\x01\x02\x00\x5A", 4));
    EXPECT_EQ(NameTableOf(kept), "") << "the change: no name-table file";
    EXPECT_NE(err.find(unsaved.string()), std::string::npos) << "stderr:\n" << err;
}

INSTANTIATE_TEST_SUITE_P(Signals, UnsavedParametersE2E,
                         ::testing::Values(Way{"sigtermWhileAnotherQuestionWaits", SIGTERM, "ctrl+d", nullptr},
                                           Way{"sighupWhileTheClosingAsksToSave", SIGHUP, nullptr, "x"}),
                         [](const ::testing::TestParamInfo<Way>& i) { return std::string(i.param.name); });

}  // namespace
