#pragma once
// Name tables: names and colours of object addresses, names of common addresses, colours of
// causes, loaded from the name-table file.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interpret/TelegramOutputTypes.h"

namespace z102::interpret {

struct T_Element {
    std::uint32_t id = 0;   // key
    std::string s0;         // name
    std::uint16_t cl = 0;   // colour pair: fg in the low octet, bg in the high octet; 0 = not given
    std::uint16_t f1 = 0;
};
using T_ElTab = std::vector<T_Element>;
struct T_TxtVar {
    T_ElTab a;
    int anz = 0;
};
// Common addresses in the order of their first appearance in CA-mode object lines; never
// emptied during a run, at most 256.
struct T_CaListe {
    int count = 0;
    int last = 0;
    std::array<std::uint16_t, 256> ca{};
};

extern T_TxtVar OaTab;
extern T_TxtVar CaTab;
extern T_CaListe CaListe;

// The largest name-table file read (a few hundred thousand names).
inline constexpr std::uint64_t kNameTableFileMax = 16U << 20;

// Loads the file; a file that is not read gives false and keeps the tables. It is read only as a
// regular file of at most kNameTableFileMax bytes: one that is not is reported in a message. With
// reportUnreadable (a load the user asked for) a missing or unreadable file is reported too.
bool TxtTbLoad(const std::string& name, bool reportUnreadable = false);
// Loads the tables from the bytes of a name-table file called name (wrong lines reported).
void TxtTbLoadText(std::string_view bytes, const std::string& name);
bool TxtTbReload(const std::string& name, bool reportUnreadable = false);
void TxtTbClear();
int TxtTbCount();
std::uint32_t TxtTbId(int i);
std::string OaTxtText(int i);
std::uint16_t TxtTbColour(int i);
std::string CaTxtText(int i);
int OaTxtFind(std::int64_t key);
int CaTxtFind(std::int64_t ca);
int CaListeIndex(std::uint32_t ca);
bool CaListeAdd(T_CaListe& liste, std::uint32_t ca);
// Object-name key of an object address in a telegram of common address ca; -1 when no entry can match.
std::int64_t OaSchluessel(std::uint32_t ioa, std::uint32_t ca);
std::string OaMitText(std::uint32_t ioa, int i);
std::string OaAnzeige(std::uint32_t ioa, std::uint32_t ca);
std::string CaMitText(std::uint32_t ca);
std::string CaAnzeige(std::uint32_t ca);
std::string AusgabeOa(T_TeleAusgabe& ta);

}  // namespace z102::interpret
