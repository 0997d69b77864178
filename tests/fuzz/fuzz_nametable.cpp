// Name-table file: loaded from the input's bytes, then looked up as the output does.

#include <cstdint>
#include <string>
#include <string_view>

#include "interpret/NameTables.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

// Loads the input bytes as a name-table text file, then queries every lookup against that table.
// The queries use each index one past both ends and a grid of fixed common and object addresses.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    // Clearing the table and the list first keeps entries from an earlier input out of this run.
    interpret::TxtTbClear();
    interpret::CaListe = interpret::T_CaListe{};
    interpret::TxtTbLoadText(std::string_view(reinterpret_cast<const char*>(data), size), "names.txt");

    std::size_t sum = 0;
    const int n = interpret::TxtTbCount();
    // Running i from -1 to n tests indices just outside the table at both ends.
    for (int i = -1; i <= n; ++i) {
        sum += interpret::TxtTbId(i) + interpret::TxtTbColour(i);
        sum += interpret::OaTxtText(i).size() + interpret::CaTxtText(i).size();
    }
    for (const std::uint32_t ca : {0U, 1U, 2U, 255U, 256U, 65535U}) {
        for (const std::uint32_t ioa : {0U, 1U, 17U, 255U, 65536U, 0xFFFFFFU}) {
            sum += interpret::OaAnzeige(ioa, ca).size();
            const std::int64_t key = interpret::OaSchluessel(ioa, ca);
            sum += static_cast<std::size_t>(interpret::OaTxtFind(key) + 1);
        }
        sum += interpret::CaAnzeige(ca).size() + interpret::CaMitText(ca).size();
        sum += static_cast<std::size_t>(interpret::CaTxtFind(ca) + interpret::CaListeIndex(ca) + 2);
    }
    (void)sum;
    // Cleared again so no loaded table outlives the run.
    interpret::TxtTbClear();
    return 0;
}
