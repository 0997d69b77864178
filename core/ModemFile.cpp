// The modem file: record checks, image and reading.
#include "core/ModemFile.h"

#include <cstring>

#include "core/Channel.h"

namespace z102::core {

// A record is taken only when every field a modem file carries lies in range, each command line
// included; the id must equal the record size (192), so an image of another layout fails here even
// when it was read whole.
bool ModemRecordValid(const T_Modem& m) {
    if (m.id != kModemId || m.vorh > 1 || m.ata > 1) return false;
    if (m.dauer < kModemDauerMin || m.dauer > kModemDauerMax || m.link < kModemLinkMin || m.link > kModemLinkMax) return false;
    for (const auto& s : m.at) {
        if (!AtStrValid(s)) return false;
    }
    return AtStrValid(m.brk) && AtStrValid(m.connect);
}

// The image is the record's raw bytes, sizeof m of them, just as ModemFromImage reads them back.
std::string ModemFileImage(const T_Modem& m) { return std::string(reinterpret_cast<const char*>(&m), sizeof m); }

bool ModemFromImage(std::string_view bytes, T_Modem& m) {
    if (bytes.size() != sizeof(T_Modem)) return false;
    // The bytes go into a local record first, so m is overwritten only after the whole record has
    // passed the check.
    T_Modem read;
    std::memcpy(static_cast<void*>(&read), bytes.data(), sizeof read);
    if (!ModemRecordValid(read)) return false;
    m = read;
    return true;
}

bool ReadModemFile(const std::string& file, T_Modem& m, FileBytes* read) {
    FileBytes r = ReadFileBounded(file, sizeof(T_Modem), true);
    const bool ok = r.Ok() && ModemFromImage(r.bytes, m);
    // read is filled even when the image is refused, so a caller can tell a file that could not be
    // read from a damaged one.
    if (read != nullptr) *read = std::move(r);
    return ok;
}

}  // namespace z102::core
