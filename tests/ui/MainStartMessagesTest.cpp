// A message about one file is shown once in a start, though the start may meet the file more
// than once (a parameter file named on the command line is loaded before and after the log).

#include <fstream>
#include <string>
#include <vector>

#include "log/ParamFile.h"
#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

class MainStartMessagesTest : public MainWindowTest {
protected:
    // How many of the messages shown name the file.
    int MessagesNaming(const std::string& file) const {
        int n = 0;
        for (const auto& s : services.prompt.shown)
            if (s.message.find(file) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(MainStartMessagesTest, AMessageAboutOneFileIsShownOnceInAStart) {
    // A parameter file whose colours by type carry a wrong size field: it is taken in part.
    const std::string partial = (Root() / "partial.pa1").string();
    ASSERT_TRUE(log::ParSave(partial));
    {
        std::fstream f(partial, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(offsetof(log::T_ParDatei, pft) + offsetof(core::T_TypUrsFarben, lg));
        const char wrong[4] = {7, 0, 0, 0};
        f.write(wrong, sizeof wrong);
        ASSERT_TRUE(f.good());
    }
    const std::string missing = (Root() / "missing.pa1").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string file;
    };
    const Case table[] = {
        {"a parameter file taken only in part", {partial}, partial},
        {"a missing file named twice", {missing, missing}, missing},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        services.prompt.shown.clear();
        Start(c.args);
        EXPECT_EQ(MessagesNaming(c.file), 1);
        main.reset();
        ports.clear();
    }
}

}  // namespace
}  // namespace z102::testing
