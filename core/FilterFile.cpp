// The filter file: image checks, reading and writing.
#include "core/FilterFile.h"

#include <cmath>
#include <cstring>

namespace z102::core {
namespace {

// The dates a date edit shows, 1 January 100 to 31 December 9999, as day counts.
constexpr double kFirstDay = -657434.0;
constexpr double kAfterLastDay = 2958466.0;
constexpr std::uint16_t kFileSizeWord = kFltFileSize;

}  // namespace

bool FltDayShown(double t) { return std::isfinite(t) && t >= kFirstDay && t < kAfterLastDay; }

bool FltAusBild(std::string_view bytes, T_FltDef& out) {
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

std::string FltDateiBild(T_FltDef& flt) {
    flt.lg = kFileSizeWord;
    return std::string(reinterpret_cast<const char*>(&flt), sizeof flt);
}

FltFileStatus FltFileRead(const std::string& file, T_FltDef& out, FileBytes* read) {
    FileBytes r = ReadFileBounded(file, kFltFileSize, true);
    FltFileStatus status = FltFileStatus::Damaged;
    if (r.refusal == ReadRefusal::Missing) {
        status = FltFileStatus::Missing;
    } else if (r.Ok() && FltAusBild(r.bytes, out)) {
        status = FltFileStatus::Ok;
    }
    if (read != nullptr) *read = std::move(r);
    return status;
}

bool FltFileWrite(const std::string& file, T_FltDef& flt) { return WriteFileAtomic(file, FltDateiBild(flt)); }

}  // namespace z102::core
