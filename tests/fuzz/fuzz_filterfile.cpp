// Filter file: the input as a file image (exactly 388 octets or refused), and padded or cut to
// 388 octets so that the checks of every field are reached; a filter taken is saved again to the
// same bytes and evaluated, as the display and as the recording filter, on records of every kind.
// The input is also a filter file on disk loaded into a filter being edited (taken whole but for
// the row count, or not at all); its first line is the text typed into every condition row (taken
// only within the row's range), and its first two lines are two names of saved filters (ordered
// consistently), the first also a file name in the data folder (a saved filter's name leads back
// to it); the stored list position and time-window edges of the image are shown only as what the
// dialog can show.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/FilterDef.h"
#include "core/FilterFile.h"
#include "core/Records.h"
#include "interpret/Filter.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "filter file: %s\n", what);
    std::abort();
}

// Records of each kind: a fixed frame, a variable frame with objects, a text line, an event.
core::T_Telegramm Record(int kind, std::uint8_t v) {
    core::T_Telegramm te;
    std::memset(static_cast<void*>(&te), 0, sizeof te);
    te.nr = 1 + v;
    te.dt = 45000.0 + v;
    te.ek = static_cast<std::uint8_t>(1 + v % 4);
    te.stat = v % 2 == 0 ? 40 : 5;
    te.lga = 40;
    switch (kind) {
        case 0:
            te.ta = core::kTaFixed;
            te.lg = 5;
            te.b[0] = 0x10;
            te.b[1] = static_cast<std::uint8_t>(0x40 | v % 16);
            te.b[2] = v;
            te.b[4] = 0x16;
            break;
        case 1:
            te.ta = core::kTaVariable;
            te.typ = v;
            te.struk = static_cast<std::uint8_t>(1 + v % 8);
            te.urs = static_cast<std::uint8_t>(v % 48);
            te.ca = v;
            te.la = v;
            te.lg = static_cast<std::int16_t>(30 + v % 100);
            te.b[0] = 0x68;
            for (int i = 6; i < te.lg; ++i) te.b[i] = static_cast<std::uint8_t>(v + i);
            break;
        case 2:
            te.ta = core::kTaText;
            te.lg = 10;
            std::memcpy(te.b, "OK CONNECT", 10);
            break;
        default:
            te.ta = core::kTaNoFrame;
            te.lg = 2;
            break;
    }
    return te;
}

void Take(const core::T_FltDef& loaded, std::uint8_t v) {
    // Saved again, a filter gives the bytes it was read from, and reads back the same.
    core::T_FltDef copy = loaded;
    const std::string image = core::FltFileImage(copy);
    core::T_FltDef back;
    if (!core::FltFromImage(image, back) || std::memcmp(&back, &loaded, sizeof back) != 0) Fail("no round trip");

    // Put in force as the dialog does, then asked for every kind of record.
    core::T_FltDef flt = loaded;
    core::FltInit(flt);
    core::ParAlg.fltAnz = flt;
    core::ParAlg.fltLog = flt;
    for (int kind = 0; kind < 4; ++kind) {
        const core::T_Telegramm te = Record(kind, v);
        (void)interpret::FltPass(core::ParAlg.fltAnz, te);
        (void)interpret::FltPass(core::ParAlg.fltLog, te);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    if (fuzz::SeedsWanted()) {
        core::T_FltDef f;
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        core::FltInit(f);
        f.ein = 1;
        f.z[1] = {6, 1, 24, 2, 100};
        fuzz::WriteSeed("rows.flt", core::FltFileImage(f));
    }
    return 0;
}

namespace {

// What the dialog does with the stored list position and time-window edges of an image.
void Shown(const core::T_FltDef& f) {
    const std::uint8_t listPos = f.listPos;
    for (const int count : {0, 1, 128, 255}) {
        const int pos = core::FltShownPos(listPos, count);
        if (pos < -1 || pos >= count) Fail("list position beyond the list");
        if (pos >= 0 && core::FltListPos(pos) != listPos) Fail("list position not stored back");
    }
    for (const double t : {static_cast<double>(f.von), static_cast<double>(f.bis)}) {
        const double shown = core::FltShownDateTime(t);
        if (!core::FltDayShown(shown)) Fail("an edge shown that the date edits cannot show");
        if (core::FltDayShown(t) && std::memcmp(&shown, &t, sizeof t) != 0) Fail("an edge the date edits can show was changed");
    }
}

// The input as a filter file on disk, loaded into a filter being edited.
void Load(const std::uint8_t* data, std::size_t size) {
    const std::string file = fuzz::TempFile("in.flt", data, size);
    core::T_FltDef edit = core::ClearedFilter();
    const core::T_FltDef before = edit;
    switch (core::FltFileLoad(file, edit)) {
        case core::FltFileStatus::Ok: {
            core::T_FltDef want;
            std::memcpy(static_cast<void*>(&want), data, sizeof want);
            want.anz = before.anz;
            if (size != static_cast<std::size_t>(core::kFltFileSize) || std::memcmp(&edit, &want, sizeof edit) != 0)
                Fail("loaded other than the file but its row count");
            break;
        }
        case core::FltFileStatus::Missing: Fail("a written file is missing");
        case core::FltFileStatus::Damaged:
            if (std::memcmp(&edit, &before, sizeof edit) != 0) Fail("a damaged file changed the filter");
            break;
    }
}

// The input as the text typed into each condition row.
void RowValues(std::string_view text) {
    for (int id = core::kFltIdTelNr - 1; id <= core::kFltIdLast + 1; ++id) {
        std::int32_t v = -5;
        if (core::FltRowValue(id, text, v)) {
            if (v < 0 || v > core::FltKindMax(id)) Fail("row value outside its range");
        } else if (v != -5) {
            Fail("a refused row value was written");
        }
    }
}

// The input as two names of saved filters (split at its first line break) and as a file name.
void Names(std::string_view text) {
    const std::size_t cut = std::min(text.find('\n'), text.size());
    const std::string_view a = text.substr(0, cut);
    const std::string_view b = text.substr(std::min(cut + 1, text.size()));
    if (core::FltNameLess(a, a) || core::FltNameLess(b, b)) Fail("a name before itself");
    if (core::FltNameLess(a, b) && core::FltNameLess(b, a)) Fail("two names before each other");
    if (a != b && !core::FltNameLess(a, b) && !core::FltNameLess(b, a)) Fail("two names in no order");

    std::string name(a);
    std::replace(name.begin(), name.end(), '\0', '_');
    if (const std::optional<std::string> saved = core::FltSavedName(core::AllgVar.DataDir + name)) {
        if (saved->find('/') != std::string::npos || core::FltSavedName(core::FltFileName(*saved)) != saved)
            Fail("a saved filter's name does not lead back to it");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::uint8_t v = size > 0 ? data[size - 1] : 0;
    core::T_FltDef f;
    if (core::FltFromImage(bytes, f)) Take(f, v);
    Load(data, size);
    const std::string_view text = bytes.substr(0, 200);
    RowValues(text.substr(0, std::min(text.find('\n'), std::size_t{40})));
    Names(text);
    if (size == static_cast<std::size_t>(core::kFltFileSize)) return 0;
    std::string padded(bytes.substr(0, core::kFltFileSize));
    padded.resize(core::kFltFileSize, '\0');
    core::T_FltDef raw;
    std::memcpy(static_cast<void*>(&raw), padded.data(), sizeof raw);
    Shown(raw);
    if (core::FltFromImage(padded, f)) Take(f, v);
    return 0;
}
