// Send-list file: the input's first octet picks the separator and the object-address length, the
// rest is the file's bytes, loaded from disk into a working copy of a send list and written back.
// A file that is not taken leaves the copy as it was and says why; one that is taken holds the
// rows that read, in order, then empty rows, with the current row 1; the message and the counts
// agree; and the list saved to a file loads back to the same list.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/Encoding.h"
#include "core/SendFiles.h"
#include "core/SendListRows.h"
#include "core/SendRecords.h"
#include "core/Records.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

namespace {

constexpr int kN = 7;
constexpr auto& kSeparators = fuzz::kSendSeparators;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "send-list file: %s\n", what);
    std::abort();
}

bool Same(const core::T_SeLi& a, const core::T_SeLi& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(const core::T_SeLiEl& a, const core::T_SeLiEl& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The rows of the file's lines from the third on, as a reader that knows nothing of the list
// takes them: every line that reads, at most 3000.
std::vector<core::T_SeLiEl> RowsOf(const std::vector<std::string>& lines) {
    std::vector<core::T_SeLiEl> rows;
    for (std::size_t i = 2; i < lines.size() && rows.size() < static_cast<std::size_t>(core::kSeLiRows); ++i) {
        core::T_SeLiEl e{};
        if (core::SeLiZeileParse(lines[i], e)) rows.push_back(e);
    }
    return rows;
}

bool HeaderInRange(const core::T_SeTeKopf& k) {
    return k.ausl >= 0 && k.ausl <= 12 && k.auslpar <= 272 && k.anzahl >= 0 && k.anzahl <= 100000 && k.kanal >= 1 &&
           k.kanal <= 4 && k.zeilen >= 0 && k.zeilen <= 1000000 && k.intervall >= 0 && k.intervall <= 1000000 &&
           k.steuer >= 0 && k.steuer <= 2 && k.la >= 0 && k.la <= 65535 && k.name.len <= 79;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init([] { core::TelListenDefault(); });
    if (fuzz::SeedsWanted()) {
        core::T_SeLi l = core::SeLiTab.l[kN - 1];
        l.k.zeilen = 1000000;
        l.k.intervall = 1000000;
        l.k.zeit1.datum = 36526;
        l.k.zeit1.zeit = 0.5;
        for (int i = 0; i < 40; ++i) {
            l.el[i] = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i * 1000 - 5000), static_cast<std::uint8_t>(i & 1),
                       static_cast<std::uint8_t>(1 + i % 13), 3, static_cast<std::uint8_t>(i * 7)};
        }
        const std::string exportLine = "17;0;Tx1;03/05/24;14:07:09;123;3;OK;83;1;M_IT_TA_2;2;1;3;300;0;5;1000;160;7;";
        for (std::uint8_t sel = 0; sel < std::size(kSeparators); ++sel) {
            core::AllgVar.tz = kSeparators[sel];
            const std::string sep = core::Utf8FromCode(kSeparators[sel]);
            std::string withExport = core::SeLiFileText(l) + "junk\r\n";
            for (char c : exportLine) withExport += c == ';' ? sep : std::string(1, c);
            withExport += "\r\n";
            fuzz::WriteSeed("list-" + std::to_string(sel), std::string(1, static_cast<char>(sel)) + core::SeLiFileBytes(l));
            fuzz::WriteSeed("list-export-" + std::to_string(sel), std::string(1, static_cast<char>(sel)) + withExport);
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
    const std::string file = fuzz::TempFile("list.txt", rest.data(), rest.size());

    // The working copy: the list as stored, with a current row elsewhere.
    const core::T_SeLi before = [] {
        core::T_SeLi l = core::SeLiTab.l[kN - 1];
        l.el[10] = {1, 2, 1, 2, 3, 4};
        l.curRow = 11;
        return l;
    }();
    core::T_SeLi l = before;
    const core::SendFileResult r = core::SeLiLoadFile(file, l, kN);
    if (!r.ok && r.message.empty()) Fail("a failure without a message");
    if (!r.ok) {
        if (!Same(l, before)) Fail("a file not taken changed the list");
        return 0;
    }

    const std::vector<std::string> lines = core::DecodeTextLines(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    const std::vector<core::T_SeLiEl> rows = RowsOf(lines);
    for (std::size_t i = 0; i < static_cast<std::size_t>(core::kSeLiRows); ++i) {
        const core::T_SeLiEl& want = i < rows.size() ? rows[i] : core::SeLiLeer;
        if (!Same(l.el[i], want)) Fail("the rows are not the lines that read, in order");
        if (l.el[i].aktiv > 1) Fail("an active flag other than 0 or 1");
    }
    if (l.curRow != 1 || l.curCol != 1) Fail("the current cell is not row 1, column 1");
    if (!HeaderInRange(l.k)) Fail("a header field out of its range");
    if (l.k.hwnd != 0 || l.k.zustand != 0 || l.k.gesendet != 0) Fail("run-time fields came from the file");

    // Counted the same way: the message speaks only of what the file held.
    core::T_SeLi counted = before;
    const core::SeLiLoadResult res = core::SeLiLoadLines(counted, lines, kN);
    if (!Same(counted, l) || res.rows != static_cast<int>(rows.size())) Fail("loading the lines differs from the file");
    if (r.message != core::SeLiLoadMessage(file, res)) Fail("the message does not fit the counts");

    // Saved and loaded again: the same list, every line read.
    const std::string saved = fuzz::TempDir() / "saved.txt";
    const core::SendFileResult w = core::SeLiSaveFile(saved, l);
    if (!w.ok) Fail("the list could not be saved");
    const std::string bytes = core::SeLiFileBytes(l);
    const core::FileBytes back = core::ReadSendFile(saved);
    if (!back.Ok() || back.bytes != bytes) Fail("the saved file differs from the list's text");
    // A name holding the separator (the default name "List 7" with a blank as the separator) is
    // written as it is and shifts the fields of header line 1 on reading: the format cannot carry it.
    if (l.k.name.str().find(core::Utf8FromCode(core::AllgVar.tz)) != std::string::npos) return 0;
    core::T_SeLi again = before;
    const core::SeLiLoadResult ar = core::SeLiLoadLines(again, core::DecodeTextLines(bytes), kN);
    if (!ar.loaded || ar.header1Refused || ar.skipped != 0 || ar.beyond != 0) Fail("a saved list does not read whole");
    // A time of day of 86400 s (a whole day) is written as the fraction of its day, 0; everything
    // else comes back bit for bit.
    if (l.k.zeit1.zeit == 1.0 && again.k.zeit1.zeit == 0.0) again.k.zeit1.zeit = 1.0;
    if (l.k.zeit2.zeit == 1.0 && again.k.zeit2.zeit == 0.0) again.k.zeit2.zeit = 1.0;
    // Bit for bit the same list writes the same file, so this also shows that it would.
    if (!Same(again, l)) Fail("a saved list reads back different");
    return 0;
}
