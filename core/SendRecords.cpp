// Send telegrams and send lists: defaults, run-time resets, counting, link addresses, frame files.
#include "core/SendRecords.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/FileMessages.h"
#include "core/Protocol.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "core/Vocabulary.h"

namespace z102::core {

namespace {

constexpr int kTelCount = 12;
// Program text that names a new list; the list number follows it.
constexpr int kTxtListName = 1187;
constexpr std::size_t kMaxFrameOctets = 250;
constexpr std::int32_t kMaxFrameValue = 0xFFFFFF;
// Position of the common address in a frame-file line: TI, VSQ, COT, CA.
constexpr std::size_t kFrameCaPos = 3;
// Most link addresses a channel holds; a[anz] is the broadcast terminator.
constexpr std::int32_t kMaxLinkAdr = 15;

// Cause of transmission of default telegram k (1..12).
std::uint8_t DefaultCause(int k) {
    if (k == 6) return 4;
    if (k == 7 || k == 8) return 5;
    if (k >= 9) return 6;
    return 3;
}

template <typename T>
void Zero(T& v) {
    std::memset(static_cast<void*>(&v), 0, sizeof(T));
}

}  // namespace

bool SeTypSendbar(int typ, SeItem item) {
    if (TypBekannt(typ)) return true;
    return item == SeItem::Telegram && typ >= kRawKindAsdu && typ <= kTypFrameFile;
}

void TelDefault(T_SeTeKopf& k) {
    k.ausl = 0;
    k.kanal = 2;
    k.anzahl = 1;
    k.la = 1;
    k.laidx = 0;
    k.steuer = 0;
    k.ca = 1;
    k.el = SeLiLeer;
    k.struk = 1;
}

void ListeDefault(T_SeLi& l, int k) {
    Zero(l);
    l.id = kSeLiTabSize;
    l.k.name.set(TxtHolen(kTxtListName) + std::to_string(k));
    TelDefault(l.k);
    l.sendidx = 1;
    l.zyklanz = 0;
    std::fill(std::begin(l.el), std::end(l.el), SeLiLeer);
}

void TelListenDefault() {
    T_SeTe first;
    Zero(first);
    TelDefault(first.k);
    for (int k = 1; k <= kTelCount; ++k) {
        T_SeTe t = first;
        t.k.el.typ = SeTeDefTyp[k - 1];
        t.k.el.urs = DefaultCause(k);
        t.k.name.set(TypText(t.k.el.typ, 3));
        SeTeTab.t[k - 1] = t;
        ListeDefault(SeLiTab.l[k - 1], k);
    }
    // No default telegram reads a frame file; frame lines of the replaced telegrams must not linger.
    TelListenFrei();
}

void TelLaWahl(T_SeTeKopf& k) {
    const T_PComVar ch = EmSeTab(k.kanal);
    if (ch == nullptr) {
        // A channel code outside 1..4 names no channel: nothing to choose from, la stays.
        if (k.laidx < 0) k.laidx = 0;
        return;
    }
    const T_LinkAdr& la = ch->bp.la;
    // The count may come from a file not yet checked by ComInit; never index past a[15].
    const std::int32_t anz = std::clamp(la.anz, 1, kMaxLinkAdr);
    // A negative index from a file counts as out of range as a too large one does.
    if (k.laidx < 0 || k.laidx > anz) k.laidx = 0;
    if (LaOhneWahl()) {
        k.la = la.a[0];
    } else if (k.laidx == anz) {
        // The entry after the last address is the broadcast address of the current length,
        // whatever the stored terminator holds.
        k.la = AllgVar.globla;
    } else {
        k.la = la.a[k.laidx];
    }
}

void TelStart(T_SeTeKopf& k) {
    k.zustand = kZustIdle;
    k.struk = 1;
    k.gesendet = 0;
    TelLaWahl(k);
    if (k.ausl >= kFirstTimedTrigger) AllgVar.anstzeit = true;
}

void ListeStart(T_SeLi& l) {
    TelStart(l.k);
    l.zyklanz = 0;
    l.sendidx = 1;
}

void AlleStart() {
    AllgVar.anstzeit = false;
    // Stopping all sends also drops a pending request to send at once.
    if (pComVar1 != nullptr) pComVar1->se.sofse = false;
    if (pComVar2 != nullptr) pComVar2->se.sofse = false;
    for (auto& t : SeTeTab.t) {
        TelStart(t.k);
        t.k.zeilen = 0;
    }
    for (auto& l : SeLiTab.l) ListeStart(l);
}

void ListeZaehlen(T_SeLi& l) {
    ListeStart(l);
    std::int32_t letzte = 0;
    std::int32_t anz = 0;
    for (int i = 0; i < kSeLiRows; ++i) {
        if (l.el[i].aktiv == 0) continue;
        letzte = i + 1;
        ++anz;
    }
    l.letzte = letzte;
    l.aktanz = anz;
}

void AlleListenZaehlen() {
    for (auto& l : SeLiTab.l) ListeZaehlen(l);
}

std::vector<std::uint8_t> FrameLineOctets(std::string_view line) {
    std::vector<std::uint8_t> out;
    std::string rest(line);
    std::string field;
    while (!rest.empty() && out.size() < kMaxFrameOctets) {
        FeldAbtrennenTz(rest, field);
        std::int32_t v = 0;
        if (!StrZuIntBer(field, 0, kMaxFrameValue, v)) break;
        const auto u = static_cast<std::uint32_t>(v);
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        if (u >= 0x100 && out.size() < kMaxFrameOctets) out.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
        if (u >= 0x10000 && out.size() < kMaxFrameOctets) out.push_back(static_cast<std::uint8_t>(u >> 16));
    }
    return out;
}

void TelDateiLaden(int k) {
    if (k < 1 || k > kTelCount) return;
    const T_SeTe& t = SeTeTab.t[k - 1];
    std::string bytes;
    if (t.k.el.typ == kTypFrameFile && t.datei.size() > 0) {
        // The name is the user's, relative to the data folder; it is only ever read as a plain
        // file of bounded size, and one that is there and not read says why.
        const std::string file = AllgVar.DataDir + t.datei.str();
        FileBytes r = ReadFileBounded(file, kFrameFileMax);
        if (r.Ok()) {
            bytes = std::move(r.bytes);
        } else if (r.refusal != ReadRefusal::Missing) {
            Meldung(FileNotReadMessage(file, r), platform::DialogType::Error);
        }
    }
    TelFileFromText(k, bytes);
}

void TelFileFromText(int k, std::string_view bytes) {
    if (k < 1 || k > kTelCount) return;
    T_SeTe& t = SeTeTab.t[k - 1];
    auto& lines = SeTeFrameLines[k - 1];
    t.k.zeilen = 0;
    lines.clear();
    // The frame list lives in SeTeFrameLines; the record's handle slot never carries it.
    t.k.zeilenliste = 0;

    const bool frameFile = t.k.el.typ == kTypFrameFile;
    if (frameFile && t.datei.size() > 0) {
        for (const auto& line : DecodeTextLines(bytes)) {
            auto octets = FrameLineOctets(line);
            if (!octets.empty()) lines.push_back(std::move(octets));
        }
    }

    if (!lines.empty()) {
        t.k.anzahl = static_cast<std::int32_t>(lines.size());
        const auto& first = lines.front();
        const bool twoOctets = ParAlg.calg == 2;
        // A line too short for the common address gives 0 rather than a read past its end.
        if (first.size() >= kFrameCaPos + (twoOctets ? 2 : 1)) {
            t.k.ca = first[kFrameCaPos] + (twoOctets ? 256 * first[kFrameCaPos + 1] : 0);
        } else {
            t.k.ca = 0;
        }
        return;
    }
    lines.clear();
    if (frameFile) {
        t.datei.clear();
        t.k.anzahl = 1;
    }
}

void TelListenFrei() {
    for (int k = 0; k < kTelCount; ++k) {
        std::vector<std::vector<std::uint8_t>>().swap(SeTeFrameLines[k]);
        SeTeTab.t[k].k.zeilenliste = 0;
    }
}

}  // namespace z102::core
