// Log view walking a damaged log: the log of the input (see LogFuzzSupport.h; its mode octet comes
// first) is opened as at program start, the view opens at its end and takes a stream of keys,
// scroll positions, pass counting and new records, on a window of the input's height, with or
// without a display filter.
//
// Input: the mode octet of the image, a window octet (height 100 + 3 x the octet), a filter octet
// (bit 0 on; bits 1..4 channels; bit 5 good records only; bit 6 a condition row, its row, value
// and range from the next three octets, which are always there), a key count (mod 32) and that
// many key octets k, then the image. Key octets: k % 16 below 13 is a key of the view; 13 a scroll position
// (k / 16 x 1000 / 15); 14 counting of passing records over k / 16 blocks; 15 a record added.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/FilterDef.h"
#include "core/Records.h"
#include "log/LogStore.h"
#include "log/LogView.h"
#include "log/OnlineView.h"
#include "log/Recording.h"
#include "platform/Canvas.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/LogFuzzSupport.h"

namespace {

using namespace z102;

constexpr int kKeys[] = {log::kKeyRepaint,       log::kKeyPageUp,          log::kKeyPageDown,    log::kKeyEnd,
                         log::kKeyHome,          log::kKeyLineUp,          log::kKeyLineDown,    log::kKeyPageUpCtrl,
                         log::kKeyPageDownCtrl,  log::kKeyPageUpShiftCtrl, log::kKeyPageDownShiftCtrl,
                         log::kKeyPageUpShift,   log::kKeyPageDownShift};
static_assert(sizeof kKeys / sizeof kKeys[0] == 13);

// A surface that draws nothing, with fixed metrics.
class NullCanvas final : public platform::Canvas {
public:
    void SetFontColor(std::uint32_t) override {}
    void SetBrushColor(std::uint32_t) override {}
    int FontSize() const override { return size_; }
    void SetFont(int size, bool) override { size_ = size; }
    int TextHeight(std::string_view) override { return 20; }
    int TextWidth(std::string_view text) override { return 8 * static_cast<int>(text.size()); }
    void TextOut(int, int, std::string_view) override {}
    void FillRect(const platform::Rect&) override {}
    void CopyRect(const platform::Rect&, const platform::Rect&) override {}

private:
    int size_ = 9;
};

NullCanvas& Surface() {
    static NullCanvas canvas;
    return canvas;
}

[[noreturn]] void Fail(const char* what, long v) {
    std::fprintf(stderr, "log view: %s (%ld)\n", what, v);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    fuzz::InitLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ResetStore();
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.U8();
    const std::uint8_t window = in.U8();
    const std::uint8_t filter = in.U8();
    core::Setup.startOnlineView = 0;
    core::Setup.displayFormat = 3 + window % 5;
    const std::uint8_t rowChoice[3] = {in.U8(), in.U8(), in.U8()};
    std::vector<std::uint8_t> keys = in.Take(in.U8() % 32);
    fuzz::PutLogImage(mode, in);

    log::ScrSetSurface(&Surface());
    log::LogViewInstallHooks();
    log::ScrLayout = log::T_ScrLayout{};
    log::ScrWindow w;
    w.clientWidth = 640;
    w.clientHeight = 100 + 3 * window;
    w.statusBarHeight = 20;
    w.gridBottom = 40;
    w.scrollBarWidth = 16;
    log::ScrMetricsInit(w);

    (void)log::LogOpen(fuzz::kLog, false);
    // After the open: a log's header brings its own parameters, with both filters off.
    if ((filter & 1) != 0) {
        core::T_FltDef& f = core::ParAlg.fltAnz;
        f.ein = 1;
        f.kanal = (filter >> 1) & 15;
        f.gut = 1;
        f.fehl = (filter & 0x20) != 0 ? 0 : 1;
        core::FltInit(f);
        if ((filter & 0x40) != 0 && f.anz > 0) {
            core::T_FltZeile& row = f.z[rowChoice[0] % f.anz];
            row.mode = 1 + (filter >> 7);
            row.w1 = rowChoice[1];
            row.art = 2;
            row.w2 = row.w1 + rowChoice[2];
        }
    }
    log::LogViewOpenEnd();
    int k = 0;
    for (const std::uint8_t key : keys) {
        const int kind = key % 16;
        int pos = 0;
        if (kind < 13) {
            pos = log::LogViewPaint(kKeys[kind], -1);
        } else if (kind == 13) {
            pos = log::LogViewPaint(log::kKeyRepaint, key / 16 * 1000 / 15);
        } else if (kind == 14) {
            if (log::LogViewCountPass(key / 16) < 0) Fail("negative count of blocks left", key);
        } else {
            core::T_Telegramm te = fuzz::LogRecord(++k);
            log::LogTelAdd(te);
        }
        if (pos < 0 || pos > 1000) Fail("scroll position outside 0..1000", pos);
    }
    log::LogViewClose();
    (void)log::LogClose();
    log::LogAssign(log::LogVar, std::string());
    log::ScrSetSurface(nullptr);
    return 0;
}
