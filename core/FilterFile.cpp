// The filter file: image checks, reading, loading, writing and deleting, the saved filters of the
// data folder, and the messages about filter files.
#include "core/FilterFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/FileMessages.h"
#include "core/Texts.h"
#include "core/TimeBase.h"

namespace z102::core {
namespace {

namespace fs = std::filesystem;

// The years a date edit shows.
constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;
constexpr std::uint16_t kFileSizeWord = kFltFileSize;
constexpr int kLargestListPos = 254;

// The name with its letters in lower case, for comparing names: ASCII letters, and the Latin-1
// capitals U+00C0..U+00DE (but U+00D7, the multiplication sign) as their UTF-8 pairs.
std::string Folded(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + ('a' - 'A'));
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const auto d = static_cast<unsigned char>(out[i + 1]);
            if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return out;
}

std::string Extension() { return "." + TxtHolen(kTxtFltExt); }

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

std::uint8_t FltListPos(int pos) {
    return pos >= 0 && pos <= kLargestListPos ? static_cast<std::uint8_t>(pos) : kFltNoListPos;
}

int FltShownPos(std::uint8_t listPos, int count) {
    const int pos = static_cast<std::int8_t>(listPos);
    return pos >= 0 && pos < count ? pos : -1;
}

bool FltDayShown(double t) {
    // Judged by the date the value stands for, rounded to whole milliseconds as it is shown: a
    // time on 1 January 100 after midnight is -657434.5 and the like (before 30 December 1899 the
    // fraction counts forwards from the day's midnight), and a value a fraction of a millisecond
    // before the end of 9999 is already the year 10000.
    if (!std::isfinite(t)) return false;
    const SysTime d = DecodeDateTime(t);
    return d.year >= kFirstYear && d.year <= kLastYear;
}

double FltShownDateTime(double t) { return FltDayShown(t) ? t : 0.0; }

bool FltFromImage(std::string_view bytes, T_FltDef& out) {
    if (bytes.size() != static_cast<std::size_t>(kFltFileSize)) return false;
    T_FltDef f;
    std::memcpy(static_cast<void*>(&f), bytes.data(), sizeof f);
    if (f.lg != kFileSizeWord) return false;
    if (f.anz < 0 || f.anz > kFltRows) return false;
    for (const T_FltZeile& z : f.z) {
        if (z.mode < 0 || z.mode >= kFltModeCount || z.art < 0 || z.art >= kFltKindCount) return false;
    }
    if (!FltDayShown(f.von) || !FltDayShown(f.bis)) return false;
    out = f;
    return true;
}

std::string FltFileImage(T_FltDef& flt) {
    flt.lg = kFileSizeWord;
    return std::string(reinterpret_cast<const char*>(&flt), sizeof flt);
}

FltFileStatus FltFileRead(const std::string& file, T_FltDef& out, FileBytes* read) {
    FileBytes r = ReadFileBounded(file, kFltFileSize, true);
    FltFileStatus status = FltFileStatus::Damaged;
    if (r.refusal == ReadRefusal::Missing) {
        status = FltFileStatus::Missing;
    } else if (r.Ok() && FltFromImage(r.bytes, out)) {
        status = FltFileStatus::Ok;
    }
    if (read != nullptr) *read = std::move(r);
    return status;
}

FltFileStatus FltFileLoad(const std::string& file, T_FltDef& edit, FileBytes* read) {
    T_FltDef f;
    const FltFileStatus status = FltFileRead(file, f, read);
    if (status != FltFileStatus::Ok) return status;
    f.anz = edit.anz;
    edit = f;
    return status;
}

FltFileResult FltFileWrite(const std::string& file, T_FltDef& flt) {
    if (WriteFileAtomic(file, FltFileImage(flt))) return {};
    return {errno != 0 ? errno : EIO};
}

FltFileResult FltFileDelete(const std::string& file) {
    // unlink removes no folder, not even an empty one that happens to carry a filter's name.
    if (::unlink(file.c_str()) == 0 || errno == ENOENT) return {};
    return {errno};
}

std::string FltFileName(const std::string& name) { return AllgVar.DataDir + name + Extension(); }

bool FltNameLess(std::string_view a, std::string_view b) {
    const std::string fa = Folded(a);
    const std::string fb = Folded(b);
    if (fa != fb) return fa < fb;
    return a < b;
}

std::vector<std::string> FltSavedNames() {
    const std::string ext = Extension();
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(fs::path(AllgVar.DataDir), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.size() <= ext.size() || file.front() == '.') continue;
        if (file.compare(file.size() - ext.size(), ext.size(), ext) != 0) continue;
        std::error_code es;
        if (!fs::is_regular_file(it->path(), es)) continue;
        names.push_back(file.substr(0, file.size() - ext.size()));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return FltNameLess(a, b); });
    return names;
}

std::optional<std::string> FltSavedName(const std::string& file) {
    const fs::path p(file);
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
    std::error_code ed;
    const fs::path dataFolder = fs::weakly_canonical(fs::path(AllgVar.DataDir), ed);
    if (ec || ed || folder != dataFolder.lexically_normal() || p.extension().string() != Extension()) return std::nullopt;
    return p.stem().string();
}

std::string FltNotLoadedMessage(const std::string& file, const FileBytes& read) {
    if (read.refusal == ReadRefusal::Failed || read.refusal == ReadRefusal::NotRegular || read.refusal == ReadRefusal::Missing)
        return FileNotReadMessage(file, read);
    return TxtFormat(kTxtFltDamaged, {EscapeControls(file)});
}

std::string FltNotWrittenMessage(const std::string& file, int error) {
    return TxtFormat(kTxtFltNotWritten, {EscapeControls(file), Reason(error)});
}

std::string FltNotDeletedMessage(const std::string& file, int error) {
    return TxtFormat(kTxtFltNotDeleted, {EscapeControls(file), Reason(error)});
}

}  // namespace z102::core
