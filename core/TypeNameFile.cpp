// The type-name file read into NameTab.
#include "core/TypeNameFile.h"

#include <algorithm>
#include <vector>

#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/FileMessages.h"
#include "core/TextHelpers.h"
#include "core/Records.h"

namespace z102::core {
namespace {

constexpr std::size_t kTypeNames = 256;

}  // namespace

// Every entry is emptied first, so a number whose line is missing or malformed ends with no name
// instead of one from an earlier load. The separator is AllgVar.tz in UTF-8 and may take several
// bytes, so both searches step over sep.size(). For example, "12;Totals;" gives NameTab[12] =
// "Totals", and anything after the second separator is dropped.
void TypeNamesFromText(std::string_view bytes) {
    for (auto& n : NameTab) n.clear();
    const std::vector<std::string> lines = DecodeTextLines(bytes);
    const std::string sep = Utf8FromCode(AllgVar.tz);
    // Lines after the 256th are ignored, even when they hold a valid number.
    const std::size_t count = std::min(lines.size(), kTypeNames);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& line = lines[i];
        const std::size_t p1 = line.find(sep);
        if (p1 == std::string::npos) continue;
        const std::size_t p2 = line.find(sep, p1 + sep.size());
        if (p2 == std::string::npos) continue;
        std::int32_t n = 0;
        if (!StrZuIntBer(std::string_view(line).substr(0, p1), 0, 255, n)) continue;
        NameTab[static_cast<std::size_t>(n)] = line.substr(p1 + sep.size(), p2 - p1 - sep.size());
    }
}

void LoadTypeNames(const std::string& file) {
    const FileBytes r = ReadFileBounded(file, kTypeNameFileMax);
    if (!r.Ok()) {
        for (auto& n : NameTab) n.clear();
        // A refusal always leaves NameTab empty, but only a refusal other than a missing file
        // shows an error.
        if (r.refusal != ReadRefusal::Missing) Meldung(FileNotReadMessage(file, r), platform::DialogType::Error);
        return;
    }
    TypeNamesFromText(r.bytes);
}

}  // namespace z102::core
