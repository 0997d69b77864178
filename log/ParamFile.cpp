#include "log/ParamFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/Channel.h"
#include "core/DataDir.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/SendRecords.h"
#include "core/Texts.h"
#include "log/LogStore.h"
#include "log/ParamCheck.h"

namespace z102::log {

namespace {

using core::AllgVar;

constexpr int kTxtParLoadFailed = 1216;
constexpr int kTxtParSaveFailed = 1217;
constexpr std::int32_t kParHeadMarker = 2000;  // bytes 8..11: the clean marker of the log header
constexpr int kTelCount = 12;

std::int32_t Dword(const T_ParDatei& img, std::size_t off) {
    std::int32_t v;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(&img) + off, sizeof v);
    return v;
}

// Reads exactly one parameter file image: a regular file of exactly 512000 bytes. A larger file is
// not read at all.
bool ReadImage(const std::string& name, T_ParDatei& img, bool& opened) {
    opened = false;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    opened = true;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == kParFileSize;
    std::size_t done = 0;
    auto* p = reinterpret_cast<char*>(&img);
    while (ok && done < sizeof img) {
        const ssize_t r = ::read(fd, p + done, sizeof img - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<std::size_t>(r);
    }
    ::close(fd);
    return ok && done == sizeof img;
}

// After every load, successful or not: the send records' run-time parts start again and the frame
// files of pseudo type 133 are read.
void AfterLoad() {
    for (auto& t : core::SeTeTab.t) t.k.zeilenliste = 0;
    core::AlleListenZaehlen();
    core::ComAlleInit();
    for (int k = 1; k <= kTelCount; ++k) core::TelDateiLaden(k);
}

}  // namespace

bool ParSave(const std::string& name) {
    auto img = std::make_unique<T_ParDatei>();
    std::memset(static_cast<void*>(img.get()), 0, sizeof *img);
    T_LogHdr hdr;
    LogHdrBuild(hdr);
    std::memcpy(img->kopf, &hdr, sizeof img->kopf);
    const std::int32_t size = kParFileSize;
    std::memcpy(img->kopf + 4, &size, sizeof size);

    core::SeTeTab.size = core::kSeTeTabSize;
    img->seTe = core::SeTeTab;
    core::SeLiTab.size = core::kSeLiTabSize;
    img->seLi = core::SeLiTab;
    // Run-time handle slots are written as 0.
    for (auto& t : img->seTe.t) {
        t.k.zeilenliste = 0;
        t.k.hwnd = 0;
    }
    for (auto& l : img->seLi.l) {
        l.k.zeilenliste = 0;
        l.k.hwnd = 0;
    }
    img->pft = AllgVar.pft ? *AllgVar.pft : core::Setup.pft;
    img->pfu = AllgVar.pfu ? *AllgVar.pfu : core::Setup.pfu;
    img->wm = core::ComVar1.wm;
    img->nameLg = kParNameSize;
    img->oaTxt.set(AllgVar.dtOaTxt);

    const std::string_view bytes(reinterpret_cast<const char*>(img.get()), sizeof *img);
    if (!core::WriteFileAtomic(name, bytes)) {
        core::Meldung(core::TxtHolen(kTxtParSaveFailed) + name, platform::DialogType::Error);
        return false;
    }
    AllgVar.setelisav = false;
    return true;
}

int ParLoad(const std::string& name) {
    auto img = std::make_unique<T_ParDatei>();
    std::memset(static_cast<void*>(img.get()), 0, sizeof *img);
    bool opened = false;
    const bool read = ReadImage(name, *img, opened);
    if (!opened && name == core::DateiName(core::kTxtParamFile)) {
        AfterLoad();
        return 1;
    }
    if (!read || Dword(*img, 8) != kParHeadMarker || static_cast<std::uint32_t>(Dword(*img, 0)) != kLogMagic) {
        core::Meldung(core::TxtHolen(kTxtParLoadFailed) + name, platform::DialogType::Error);
        // Nothing was taken; the frame lists of the telegrams are read again (the original program
        // left them freed, so type-133 telegrams had no frames after a failed load).
        for (int k = 1; k <= kTelCount; ++k) core::TelDateiLaden(k);
        return 0;
    }

    // The maximum log size belongs to the open log and stays.
    const std::int32_t maxlog = core::ParAlg.maxlog;
    T_LogHdr hdr;
    std::memset(static_cast<void*>(&hdr), 0, sizeof hdr);
    std::memcpy(&hdr, img->kopf, sizeof img->kopf);
    LogHdrApply(hdr);
    core::ParAlg.maxlog = maxlog;

    // Each section only when its size is right and all before it were taken.
    if (img->seTe.size == core::kSeTeTabSize) {
        core::SeTeTab = img->seTe;
        SanitizeSeTeTab(core::SeTeTab);
        if (img->seLi.size == core::kSeLiTabSize) {
            core::SeLiTab = img->seLi;
            SanitizeSeLiTab(core::SeLiTab);
            if (img->pft.lg == static_cast<std::int32_t>(sizeof(core::T_TypUrsFarben))) {
                core::T_TypUrsFarben& pft = AllgVar.pft ? *AllgVar.pft : core::Setup.pft;
                pft = img->pft;
                SanitizeTypUrsFarben(pft);
                if (img->pfu.lg == static_cast<std::int32_t>(sizeof(core::T_TypUrsFarben))) {
                    core::T_TypUrsFarben& pfu = AllgVar.pfu ? *AllgVar.pfu : core::Setup.pfu;
                    pfu = img->pfu;
                    SanitizeTypUrsFarben(pfu);
                    if (img->wm.id == static_cast<std::int32_t>(sizeof(core::T_Modem))) {
                        core::ComVar1.wm = img->wm;
                        SanitizeModem(core::ComVar1.wm);
                    }
                    // A name-table file that is set already stays.
                    if (img->nameLg == kParNameSize && img->oaTxt.size() > 0 && AllgVar.dtOaTxt.empty())
                        AllgVar.dtOaTxt = img->oaTxt.str();
                }
            }
        }
    }
    AllgVar.dtSeTeLi = name;
    AllgVar.setelisav = false;
    AfterLoad();
    return 1;
}

}  // namespace z102::log
