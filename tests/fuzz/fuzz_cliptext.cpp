// Clipboard text pasted into a send list: the input's first octet picks the separator and the
// object-address length, the next two the row the paste starts at, two more a block to cut and
// the progress state, the rest is the clipboard's text. It is pasted into a full and into an empty
// list. A paste inserts rows exactly when some line reads, moves the rows behind them down and
// leaves the rows before them; what it inserts reads back from its own clipboard text; a cut and
// a progress step keep the list's rows where they belong and end.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/SendListRows.h"
#include "core/SendRecords.h"
#include "core/Records.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;
using namespace std::string_literals;

namespace {

constexpr int kRows = core::kSeLiRows;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "clipboard text: %s\n", what);
    std::abort();
}

bool Same(const core::T_SeLiEl& a, const core::T_SeLiEl& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameRows(const core::T_SeLiEl* a, const core::T_SeLiEl* b, int n) {
    return n <= 0 || std::memcmp(a, b, sizeof(core::T_SeLiEl) * static_cast<std::size_t>(n)) == 0;
}

// A list whose every row differs from every other: rows moved to the wrong place show.
const core::T_SeLi& FullList() {
    static const core::T_SeLi l = [] {
        core::T_SeLi f;
        core::ListeDefault(f, 1);
        for (int i = 0; i < kRows; ++i) {
            f.el[i] = {static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(i) * 2654435761U, 1,
                       static_cast<std::uint8_t>(1 + i % 13), 3, static_cast<std::uint8_t>(i)};
        }
        return f;
    }();
    return l;
}
const core::T_SeLi& EmptyList() {
    static const core::T_SeLi l = [] {
        core::T_SeLi e;
        core::ListeDefault(e, 2);
        return e;
    }();
    return l;
}

void CheckPaste(const core::T_SeLi& before, int start, std::string_view text, bool someLineReads) {
    core::T_SeLi l = before;
    const int n = core::SeLiPasteText(l, start, text);
    if (n < 0 || n > kRows - start + 1) Fail("more rows inserted than there is room for");
    if ((n > 0) != someLineReads) Fail("rows inserted without a line that reads, or none with one");
    if (n == 0) {
        if (std::memcmp(&l, &before, sizeof l) != 0) Fail("a paste of nothing changed the list");
        return;
    }
    if (!SameRows(l.el, before.el, start - 1)) Fail("a row before the paste changed");
    if (!SameRows(l.el + start - 1 + n, before.el + start - 1, kRows - (start - 1 + n))) Fail("the rows behind did not move down");
    if (l.k.ca != before.k.ca && (l.k.ca < 0 || l.k.ca > 65535)) Fail("a common address out of range");

    // The inserted rows copied and pasted again into an empty list are the same rows.
    const std::string clip = core::SeLiCopyRows(l, start, start + n - 1);
    core::T_SeLi again = EmptyList();
    again.k.ca = l.k.ca;
    if (core::SeLiPasteText(again, 1, clip) != n) Fail("copied rows do not paste back whole");
    if (!SameRows(again.el, l.el + start - 1, n)) Fail("copied rows paste back different");
    for (int r = 0; r < n; ++r) {
        if (l.el[start - 1 + r].aktiv > 1) Fail("an active flag other than 0 or 1");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    FullList();
    EmptyList();
    if (fuzz::SeedsWanted()) {
        const std::string rows = core::SeLiCopyRows(FullList(), 1, 5);
        const std::string exp = "17;0;Tx1;03/05/24;14:07:09;123;3;OK;83;1;M_IT_TA_2;2;1;3;300;0;5;1000;160;7;\r\n"
                                "17;1;Tx1;03/05/24;14:07:09;123;3;OK;83;M_SP_TA_2;1;1;3;300;0;9;1;5;1;12;2026;0;0;0;0;0;23;30;0;0;\n";
        fuzz::WriteSeed("rows", "\x00\x00\x0A\x00\x01\x02\x00\x00\x00\x00"s + rows);
        fuzz::WriteSeed("export", "\x00\xB7\x0B\x10\x20\x03\x04\x05\x06\x00"s + exp + rows);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    fuzz::Input in(data, size);
    const std::uint8_t sel = in.U8();
    fuzz::SelectSendFormat(sel);
    const int start = 1 + in.U16() % kRows;
    const int cutFirst = in.U16() % (kRows + 2);
    const int cutLen = in.U8();
    const std::int32_t zeilen = static_cast<std::int32_t>(in.U16()) * 16;
    const int letzte = in.U16() % (kRows + 2);
    const auto rest = in.Rest();
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());

    const bool someLineReads = core::ClipHatSeLiZeile(text);
    CheckPaste(FullList(), start, text, someLineReads);
    CheckPaste(EmptyList(), start, text, someLineReads);

    // The qualifier cell's entry: an octet or a refusal, never more.
    std::uint8_t q = 0;
    (void)core::QuaAusStr(text, q);

    // A cut keeps the rows before it, moves those after it up and empties the end.
    core::T_SeLi cut = FullList();
    core::SeLiCutRows(cut, cutFirst, cutFirst + cutLen);
    const int first = std::max(cutFirst, 1);
    const int last = std::min(cutFirst + cutLen, kRows);
    if (first <= last) {
        const int gone = last - first + 1;
        if (!SameRows(cut.el, FullList().el, first - 1)) Fail("a cut changed a row before it");
        if (!SameRows(cut.el + first - 1, FullList().el + last, kRows - last)) Fail("a cut did not move the rows up");
        for (int r = kRows - gone; r < kRows; ++r) {
            if (!Same(cut.el[r], core::SeLiLeer)) Fail("a cut left no empty row at the end");
        }
    } else if (std::memcmp(&cut, &FullList(), sizeof cut) != 0) {
        Fail("a cut of no rows changed the list");
    }

    // A progress step over the pasted-into list, with any counts, ends inside the list.
    core::T_SeLi work = FullList();
    core::SeLiPasteText(work, start, text);
    work.k.zeilen = zeilen;
    work.aktanz = static_cast<std::int32_t>(cutLen) * 13;
    work.curRow = start + cutFirst - kRows / 2;
    core::T_SeLi stored = EmptyList();
    stored.letzte = letzte;
    for (int i = 0; i < kRows; i += 1 + cutLen) stored.el[i].aktiv = 1;
    core::Setup.options[core::kOptTotalsReload] = sel >> 7;
    core::SeLiProgressStep(work, stored);
    if (work.curRow < 1 || work.curRow > kRows) Fail("the current row left the list");
    return 0;
}
