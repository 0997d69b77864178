// Telegram file: the input's first octet picks the separator and the object-address length, the
// rest is the file's bytes, loaded from disk into a working copy of a telegram and written back.
// A file that is not taken leaves the copy as it was; one that is taken leaves every field the
// file does not hold, keeps every field it holds within its range, and saves to a file that loads
// back to the same telegram and holds exactly the bytes of the telegram's text.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Encoding.h"
#include "core/SendFiles.h"
#include "core/SendRecords.h"
#include "core/Records.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

namespace {

constexpr int kK = 5;
constexpr auto& kSeparators = fuzz::kSendSeparators;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "telegram file: %s\n", what);
    std::abort();
}

bool Same(const core::T_SeTe& a, const core::T_SeTe& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The fields the file does not hold are those of the copy before loading.
core::T_SeTe WithOwnFields(core::T_SeTe loaded, const core::T_SeTe& before) {
    loaded.res000 = before.res000;
    loaded.k.ilo = before.k.ilo;
    loaded.k.auslmin = before.k.auslmin;
    loaded.k.gesendet = before.k.gesendet;
    loaded.k.faellig = before.k.faellig;
    loaded.k.zustand = before.k.zustand;
    loaded.k.zeilenliste = before.k.zeilenliste;
    loaded.k.el.aktiv = before.k.el.aktiv;
    std::memcpy(loaded.k.zeit1.res, before.k.zeit1.res, sizeof loaded.k.zeit1.res);
    std::memcpy(loaded.k.zeit2.res, before.k.zeit2.res, sizeof loaded.k.zeit2.res);
    loaded.k.hwnd = before.k.hwnd;
    loaded.k.laidx = before.k.laidx;
    loaded.k.struk = before.k.struk;
    loaded.k.antyp = before.k.antyp;
    std::memcpy(loaded.k.res088, before.k.res088, sizeof loaded.k.res088);
    std::memcpy(loaded.k.res0E0, before.k.res0E0, sizeof loaded.k.res0E0);
    loaded.res100 = before.res100;
    loaded.datei = before.datei;
    return loaded;
}

bool InRange(const core::T_SeTe& t) {
    const core::T_SeTeKopf& k = t.k;
    return k.ausl >= 0 && k.ausl <= 12 && k.auslpar <= 272 && k.anzahl >= 0 && k.anzahl <= 100000 && k.kanal >= 1 &&
           k.kanal <= 4 && k.zeilen >= 0 && k.zeilen <= 100000 && k.intervall >= 0 && k.intervall <= 1000000 &&
           k.steuer >= 0 && k.steuer <= 2 && k.la >= 0 && k.la <= 65535 && k.zeit1.iv <= 1 && k.zeit1.su <= 1 &&
           k.zeit1.tis <= 1 && k.zeit1.eti <= 3 && k.zeit1.pti <= 3 && k.zeit2.iv <= 1 && k.zeit2.su <= 1 &&
           k.zeit2.tis <= 1 && k.zeit2.eti <= 3 && k.zeit2.pti <= 3 && k.zeit1.zeit >= 0 && k.zeit1.zeit <= 1 &&
           k.zeit2.zeit >= 0 && k.zeit2.zeit <= 1 && t.rohanz >= 0 && t.rohanz <= 264 && k.name.len <= 79;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init([] { core::TelListenDefault(); });
    if (fuzz::SeedsWanted()) {
        core::T_SeTe t = core::SeTeTab.t[kK - 1];
        t.k.auslpar = 272;
        t.k.intervall = 1000000;
        t.k.zeit1.datum = 36526;
        t.k.zeit1.zeit = 0.5;
        t.rohanz = 264;
        for (int i = 0; i < 264; ++i) t.roh[i] = static_cast<std::uint8_t>(i);
        for (std::uint8_t sel = 0; sel < std::size(kSeparators); ++sel) {
            core::AllgVar.tz = kSeparators[sel];
            fuzz::WriteSeed("telegram-" + std::to_string(sel), std::string(1, static_cast<char>(sel)) + core::SeTeFileBytes(t));
        }
        core::AllgVar.tz = U';';
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    fuzz::Input in(data, size);
    const std::uint8_t sel = in.U8();
    fuzz::SelectSendFormat(sel);
    const auto rest = in.Rest();
    const std::string file = fuzz::TempFile("telegram.txt", rest.data(), rest.size());

    const core::T_SeTe before = core::SeTeTab.t[kK - 1];
    core::T_SeTe t = before;
    const core::SendFileResult r = core::SeTeLoadFile(file, t);
    if (r.ok != r.message.empty()) Fail("success and message disagree");
    if (!r.ok) {
        if (!Same(t, before)) Fail("a file not taken changed the telegram");
        return 0;
    }
    if (!Same(WithOwnFields(t, before), t)) Fail("a field the file does not hold changed");
    if (!InRange(t)) Fail("a field out of its range");

    // Written back, the file holds the telegram's text and reads back to the same telegram.
    const std::string saved = fuzz::TempDir() / "saved.txt";
    const core::SendFileResult w = core::SeTeSaveFile(saved, t);
    if (!w.ok) Fail("the telegram could not be saved");
    const std::string bytes = core::SeTeFileBytes(t);
    const core::FileBytes back = core::ReadSendFile(saved);
    if (!back.Ok() || back.bytes != bytes) Fail("the saved file differs from the telegram's text");
    core::T_SeTe again = before;
    const core::SeTeLoad l = core::SeTeFromBytes(bytes, again);
    if (l != core::SeTeLoad::Loaded) Fail("a saved telegram is not taken again");
    if (!Same(again, t)) Fail("a saved telegram reads back different");
    return 0;
}
