// The parameter file: the user's test set-up written and read as one image of 512000 bytes.
#include "log/ParamFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Channel.h"
#include "core/DataDir.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/FileMessages.h"
#include "core/SendRecords.h"
#include "core/Texts.h"
#include "log/LogStore.h"
#include "log/ParamCheck.h"

namespace z102::log {

namespace {

using core::AllgVar;

constexpr int kTxtParLoadFailed = 1216;
constexpr int kTxtParSaveFailed = 1217;
// The changed parameters written at a signal: beside the parameter file (file, parameter file),
// elsewhere (file, the places that failed, parameter file), or nowhere (the places that failed).
constexpr int kTxtUnsavedBeside = 2090;
constexpr int kTxtUnsavedElsewhere = 1721;
constexpr int kTxtUnsavedLost = 2091;
constexpr int kTxtParTakenInPart = 1570;  // format: file, damaged sections, taken, not taken
constexpr int kTxtParSections = 1571;     // the sections' names, as comma text in the order of Section
constexpr int kTxtParNone = 1572;         // an empty list of sections
constexpr std::int32_t kParHeadMarker = 2000;  // bytes 8..11: the clean marker of the log header
constexpr int kTelCount = 12;

// A 32-bit value as 0x and eight hex digits.
std::string Hex32(std::uint32_t v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) s += kHex[(v >> shift) & 15];
    return s;
}

// After every load, successful or not: the send records' run-time parts start again and the frame
// files of pseudo type 133 are read.
void AfterLoad() {
    for (auto& t : core::SeTeTab.t) t.k.zeilenliste = 0;
    core::AlleListenZaehlen();
    core::ComAlleInit();
    for (int k = 1; k <= kTelCount; ++k) core::TelDateiLaden(k);
}

// A file that is not taken: the message (program text 1216, the name, and the reason when one is
// known); nothing was taken, and the frame lists of the telegrams are read again (they were freed
// before the load, and type-133 telegrams would else be left without frames). Result 0.
int LoadFailed(const std::string& name, const std::string& reason) {
    std::string message = core::TxtHolen(kTxtParLoadFailed) + core::EscapeControls(name);
    if (!reason.empty()) message += ": " + reason;
    core::Meldung(message, platform::DialogType::Error);
    for (int k = 1; k <= kTelCount; ++k) core::TelDateiLaden(k);
    return 0;
}

// The sections of a parameter file, each with a size field of its own, in the order they are taken.
enum Section { kGeneral, kChannel1, kChannel2, kTelegrams, kLists, kTypeColours, kCauseColours, kModem, kNameFile, kSections };

// What became of each section of one load.
struct Taking {
    bool reached[kSections] = {};  // every section it depends on was taken
    bool sizeOk[kSections] = {};   // its own size field is right
    bool Taken(Section s) const { return reached[s] && sizeOk[s]; }
};

// A file taken in part (a section reached with a wrong size field) is reported once: the file, the
// sections whose size is wrong, those taken and those not taken.
void ReportTakenInPart(const std::string& name, const Taking& t) {
    const std::vector<std::string> names = core::TxtCommaList(kTxtParSections);
    std::string damaged, taken, notTaken;
    bool any = false;
    for (int k = 0; k < kSections; ++k) {
        const auto s = static_cast<Section>(k);
        const std::string item = static_cast<std::size_t>(k) < names.size() ? names[static_cast<std::size_t>(k)] : std::to_string(k + 1);
        std::string& list = t.Taken(s) ? taken : notTaken;
        list += (list.empty() ? "" : ", ") + item;
        if (t.reached[s] && !t.sizeOk[s]) {
            damaged += (damaged.empty() ? "" : ", ") + item;
            any = true;
        }
    }
    if (!any) return;
    const std::string none = core::TxtHolen(kTxtParNone);
    core::Meldung(core::TxtFormat(kTxtParTakenInPart, {core::EscapeControls(name), damaged, taken.empty() ? none : taken,
                                                      notTaken.empty() ? none : notTaken}),
                  platform::DialogType::Warning);
}

}  // namespace

namespace {

// The image of the parameter set in force.
std::unique_ptr<T_ParDatei> ParImage() {
    auto img = std::make_unique<T_ParDatei>();
    std::memset(static_cast<void*>(img.get()), 0, sizeof *img);
    T_LogHdr hdr;
    LogHdrBuild(hdr);
    std::memcpy(img->head, &hdr, sizeof img->head);
    const std::int32_t size = kParFileSize;
    std::memcpy(img->head + 4, &size, sizeof size);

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
    return img;
}

std::string_view Bytes(const T_ParDatei& img) { return {reinterpret_cast<const char*>(&img), sizeof img}; }

// "<stem>.unsaved<ext>" beside name, then "<stem>.unsaved2<ext>" ... up to this many.
constexpr int kBesideNames = 100;

// "<stem>.unsaved<k><ext>" of the parameter file name, in folder.
std::string UnsavedName(const std::string& name, const std::filesystem::path& folder, int k) {
    const std::filesystem::path p(name);
    const std::string mark = k == 1 ? ".unsaved" : ".unsaved" + std::to_string(k);
    return (folder / (p.stem().string() + mark + p.extension().string())).string();
}

// A folder the changed parameters may go to; make: it is made when it is not there yet.
struct UnsavedFolder {
    std::filesystem::path path;
    bool make = false;
};

// The folders the changed parameters may go to, in this order, each once: the parameter file's,
// the data folder, the folder of the program's configuration.
std::vector<UnsavedFolder> UnsavedFolders(const std::string& name) {
    namespace fs = std::filesystem;
    const auto normal = [](fs::path p) {
        std::error_code ec;
        if (p.empty()) p = ".";
        const fs::path a = fs::absolute(p, ec);
        return (ec ? p : a).lexically_normal() / "";
    };
    std::vector<UnsavedFolder> folders;
    const UnsavedFolder candidates[] = {{fs::path(name).parent_path(), false},
                                        {fs::path(AllgVar.DataDir), false},
                                        {fs::path(core::RegFile()).parent_path(), true}};
    for (const UnsavedFolder& c : candidates) {
        if (c.path.empty() && !folders.empty()) continue;
        const fs::path n = normal(c.path);
        bool seen = false;
        for (const UnsavedFolder& g : folders) seen = seen || g.path == n || core::SameFile(g.path.string(), n.string());
        if (!seen) folders.push_back({n, c.make});
    }
    return folders;
}

}  // namespace

bool ParSave(const std::string& name) {
    const std::unique_ptr<T_ParDatei> img = ParImage();
    if (!core::WriteFileAtomic(name, Bytes(*img))) {
        core::Meldung(core::TxtHolen(kTxtParSaveFailed) + name, platform::DialogType::Error);
        return false;
    }
    AllgVar.setelisav = false;
    return true;
}

std::string ParSaveUnsaved(const std::string& name) {
    const std::unique_ptr<T_ParDatei> img = ParImage();
    // Where a folder cannot be written (its place taken by a file, no permission, a full disk),
    // the next one is tried: the set is lost only when none can take it.
    std::string failures;
    const std::vector<UnsavedFolder> folders = UnsavedFolders(name);
    for (std::size_t f = 0; f < folders.size(); ++f) {
        if (folders[f].make) {
            std::error_code ec;
            std::filesystem::create_directories(folders[f].path, ec);
        }
        std::string target;
        int error = EEXIST;
        for (int k = 1; error == EEXIST && k <= kBesideNames; ++k) {
            target = UnsavedName(name, folders[f].path, k);
            error = core::WriteFileNew(target, Bytes(*img)) ? 0 : errno;
        }
        if (error != 0) {
            failures += (failures.empty() ? "" : ", ") + core::EscapeControls(target) + " (" + std::strerror(error) + ")";
            continue;
        }
        if (f == 0) {
            core::Meldung(core::TxtFormat(kTxtUnsavedBeside, {core::EscapeControls(target), core::EscapeControls(name)}),
                          platform::DialogType::Warning);
        } else {
            core::Meldung(core::TxtFormat(kTxtUnsavedElsewhere, {core::EscapeControls(target), failures, core::EscapeControls(name)}),
                          platform::DialogType::Warning);
        }
        return target;
    }
    core::Meldung(core::TxtFormat(kTxtUnsavedLost, {failures}), platform::DialogType::Error);
    return {};
}

int ParLoad(const std::string& name) {
    // Only a regular file of exactly 512000 bytes is read: a larger file, a FIFO or a device is
    // refused unread.
    const core::FileBytes r = core::ReadFileBounded(name, kParFileSize, true);
    if (r.refusal == core::ReadRefusal::Missing && name == core::DateiName(core::kTxtParamFile)) {
        AfterLoad();
        return 1;
    }
    if (!r.Ok()) return LoadFailed(name, core::ReadRefusalReason(r));
    return ParLoadBytes(r.bytes, name);
}

int ParLoadBytes(std::string_view bytes, const std::string& name) {
    if (bytes.size() != sizeof(T_ParDatei)) {
        core::FileBytes wrong;
        wrong.refusal = core::ReadRefusal::WrongSize;
        wrong.limit = sizeof(T_ParDatei);
        return LoadFailed(name, core::ReadRefusalReason(wrong));
    }
    // The sections are copied from the image straight to where they go: no copy of the whole
    // image is made.
    const auto at = [&bytes](std::size_t off) { return bytes.data() + off; };
    const auto dword = [&at](std::size_t off) {
        std::int32_t v;
        std::memcpy(&v, at(off), sizeof v);
        return v;
    };
    // The identification: the magic number at offset 0, the header size at offset 8.
    if (const auto magic = static_cast<std::uint32_t>(dword(0)); magic != kLogMagic) {
        return LoadFailed(name, core::WrongIdentificationReason(0, Hex32(magic), Hex32(kLogMagic)));
    }
    if (const std::int32_t marker = dword(8); marker != kParHeadMarker) {
        return LoadFailed(name, core::WrongIdentificationReason(8, std::to_string(marker), std::to_string(kParHeadMarker)));
    }

    // The maximum log size belongs to the open log and stays.
    const std::int32_t maxlog = core::ParAlg.maxlog;
    T_LogHdr hdr;
    std::memset(static_cast<void*>(&hdr), 0, sizeof hdr);
    std::memcpy(static_cast<void*>(&hdr), at(offsetof(T_ParDatei, head)), kLogHdrHeadSize);
    LogHdrApply(hdr);
    core::ParAlg.maxlog = maxlog;

    // Each section only when its size is right and all before it were taken.
    const std::size_t seTe = offsetof(T_ParDatei, seTe);
    const std::size_t seLi = offsetof(T_ParDatei, seLi);
    const std::size_t pft = offsetof(T_ParDatei, pft);
    const std::size_t pfu = offsetof(T_ParDatei, pfu);
    const std::size_t wm = offsetof(T_ParDatei, wm);
    constexpr auto kColoursSize = static_cast<std::int32_t>(sizeof(core::T_TypUrsFarben));
    constexpr auto kBpSize = static_cast<std::int32_t>(sizeof(core::T_BetriebsPar));
    Taking t;
    // The header's three parts, as LogHdrApply takes them: channel 2 only after channel 1.
    t.reached[kGeneral] = t.reached[kChannel1] = t.reached[kTelegrams] = true;
    t.sizeOk[kGeneral] = hdr.pa.lg == static_cast<std::int32_t>(sizeof(core::T_ParAlg));
    t.sizeOk[kChannel1] = hdr.bp1.lg == kBpSize;
    t.sizeOk[kChannel2] = hdr.bp2.lg == kBpSize;
    t.reached[kChannel2] = t.Taken(kChannel1);
    t.sizeOk[kTelegrams] = static_cast<std::uint32_t>(dword(seTe + offsetof(core::T_SeTeTab, size))) == core::kSeTeTabSize;
    t.sizeOk[kLists] = static_cast<std::uint32_t>(dword(seLi + offsetof(core::T_SeLiTab, size))) == core::kSeLiTabSize;
    t.sizeOk[kTypeColours] = dword(pft + offsetof(core::T_TypUrsFarben, lg)) == kColoursSize;
    t.sizeOk[kCauseColours] = dword(pfu + offsetof(core::T_TypUrsFarben, lg)) == kColoursSize;
    t.sizeOk[kModem] = dword(wm + offsetof(core::T_Modem, id)) == static_cast<std::int32_t>(sizeof(core::T_Modem));
    t.sizeOk[kNameFile] = dword(offsetof(T_ParDatei, nameLg)) == kParNameSize;
    if (t.Taken(kTelegrams)) {
        std::memcpy(static_cast<void*>(&core::SeTeTab), at(seTe), sizeof core::SeTeTab);
        SanitizeSeTeTab(core::SeTeTab);
        t.reached[kLists] = true;
        if (t.Taken(kLists)) {
            std::memcpy(static_cast<void*>(&core::SeLiTab), at(seLi), sizeof core::SeLiTab);
            SanitizeSeLiTab(core::SeLiTab);
            t.reached[kTypeColours] = true;
            if (t.Taken(kTypeColours)) {
                core::T_TypUrsFarben& colours = AllgVar.pft ? *AllgVar.pft : core::Setup.pft;
                std::memcpy(static_cast<void*>(&colours), at(pft), sizeof colours);
                SanitizeTypUrsFarben(colours);
                t.reached[kCauseColours] = true;
                if (t.Taken(kCauseColours)) {
                    core::T_TypUrsFarben& causes = AllgVar.pfu ? *AllgVar.pfu : core::Setup.pfu;
                    std::memcpy(static_cast<void*>(&causes), at(pfu), sizeof causes);
                    SanitizeTypUrsFarben(causes);
                    t.reached[kModem] = t.reached[kNameFile] = true;
                    if (t.Taken(kModem)) {
                        std::memcpy(static_cast<void*>(&core::ComVar1.wm), at(wm), sizeof core::ComVar1.wm);
                        SanitizeModem(core::ComVar1.wm);
                    }
                    // A name-table file that is set already stays.
                    core::ShortString<255> oaTxt;
                    std::memcpy(static_cast<void*>(&oaTxt), at(offsetof(T_ParDatei, oaTxt)), sizeof oaTxt);
                    if (t.Taken(kNameFile) && oaTxt.size() > 0 && AllgVar.dtOaTxt.empty()) AllgVar.dtOaTxt = oaTxt.str();
                }
            }
        }
    }
    AllgVar.dtSeTeLi = name;
    AllgVar.setelisav = false;
    AfterLoad();
    ReportTakenInPart(name, t);
    return 1;
}

}  // namespace z102::log
