// The dialogs' own files read only as regular files of their exact size: loading a modem or a
// filter file that is a FIFO, a link to a device that never ends or a folder does not wait, changes
// nothing and names the file with the reason.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/ModemFile.h"
#include "core/Records.h"
#include "tests/fakes/Fakes.h"
#include "tests/fakes/OddFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/dialogs/ModemWindow.h"
#include "ui/dialogs/FilterDialog.h"

namespace z102::ui {
namespace {

namespace fs = std::filesystem;

class DialogFileRefusal : public uitest::FreshDataFolderTest {
protected:
    void TearDown() override {
        if (fmWahl()) fmWahl()->close();
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::Z2DatInit();
    }
    std::string Shown() const { return services_.prompt.shown.size() == 1 ? services_.prompt.shown[0].message : "(not one message)"; }

    fakes::FakeServices services_;
    std::unique_ptr<QWidget> main_;
};

TEST_F(DialogFileRefusal, ModemFile) {
    core::ComVar1.wm = core::DefaultModem();
    main_ = std::make_unique<QWidget>();
    WahlZeigen(main_.get());
    TfmWahl& w = *fmWahl();
    const std::string before = core::ModemFileImage(core::ComVar1.wm);
    const std::string name = data_ + "Bad.mdm";
    for (const fakes::OddFile kind : fakes::kNotRegularFiles) {
        SCOPED_TRACE(fakes::OddFileName(kind));
        fs::remove_all(name);
        ASSERT_EQ(fakes::MakeOddFile(kind, name), "");
        services_.prompt.shown.clear();
        EXPECT_FALSE(w.LoadModemFile(name));
        EXPECT_EQ(core::ModemFileImage(core::ComVar1.wm), before);
        EXPECT_EQ(Shown(), "Cannot read " + name + ": it is not a regular file.");
    }
}

TEST_F(DialogFileRefusal, FilterFile) {
    core::T_FltDef flt;
    std::memset(static_cast<void*>(&flt), 0, sizeof flt);
    const auto before = flt;
    TfmFlt d(flt, kFltHelpDisplay, nullptr);
    const std::string name = FltFileName("bad");
    for (const fakes::OddFile kind : fakes::kNotRegularFiles) {
        SCOPED_TRACE(fakes::OddFileName(kind));
        fs::remove_all(name);
        ASSERT_EQ(fakes::MakeOddFile(kind, name), "");
        services_.prompt.shown.clear();
        EXPECT_FALSE(d.FltLoadFile(name));
        EXPECT_EQ(std::memcmp(&flt, &before, sizeof flt), 0);
        EXPECT_EQ(Shown(), "Cannot read " + name + ": it is not a regular file.");
    }
}

}  // namespace
}  // namespace z102::ui
