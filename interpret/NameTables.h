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

// One entry of a name table.
struct T_Element {
    std::uint32_t id = 0;   // key: object-name key (object address and top octet) or common address
    std::string s0;         // name
    std::uint16_t cl = 0;   // colour pair: fg in the low octet, bg in the high octet; 0 = not given
    std::uint16_t f1 = 0;   // unused, always 0
};
using T_ElTab = std::vector<T_Element>;
// A name table: its entries, sorted by key once loaded.
struct T_TxtVar {
    T_ElTab a;              // the entries (the first anz of them are in use)
    int anz = 0;            // number of entries in use
};
// Common addresses in the order of their first appearance in CA-mode object lines; never
// emptied during a run, at most 256.
struct T_CaListe {
    int count = 0;          // addresses listed, 0..256
    int last = 0;           // position of the address found or added last
    std::array<std::uint16_t, 256> ca{};  // the addresses; a position is the top octet of object keys
};

extern T_TxtVar OaTab;      // names and colours of object addresses
extern T_TxtVar CaTab;      // names of common addresses
extern T_CaListe CaListe;   // common addresses that qualify object names in CA mode

// The largest name-table file read (a few hundred thousand names).
inline constexpr std::uint64_t kNameTableFileMax = 16U << 20;

// Loads the file; a file that is not read gives false and keeps the tables. It is read only as a
// regular file of at most kNameTableFileMax bytes: one that is not is reported in a message. With
// reportUnreadable (a load the user asked for) a missing or unreadable file is reported too.
bool TxtTbLoad(const std::string& name, bool reportUnreadable = false);
// Loads the tables from the bytes of a name-table file called name (wrong lines reported).
void TxtTbLoadText(std::string_view bytes, const std::string& name);
// TxtTbLoad, then the cached common-address name is marked empty so the next one is looked up.
bool TxtTbReload(const std::string& name, bool reportUnreadable = false);
// Switches the NBK and CA modes off and empties both tables (the CA list stays).
void TxtTbClear();
// Number of object-name entries.
int TxtTbCount();
// Key, name and colour pair of object-name entry i (0 or empty outside the table).
std::uint32_t TxtTbId(int i);
std::string OaTxtText(int i);
std::uint16_t TxtTbColour(int i);
// Name of common-address entry i (empty outside the table).
std::string CaTxtText(int i);
// Index of the object-name entry with this key, or of the common-address entry of ca; -1 when
// absent.
int OaTxtFind(std::int64_t key);
int CaTxtFind(std::int64_t ca);
// Position of a common address in the CA list; -1 when absent.
int CaListeIndex(std::uint32_t ca);
// Finds or appends ca in liste; false when it is absent and 256 are listed already, or above 65535.
bool CaListeAdd(T_CaListe& liste, std::uint32_t ca);
// Object-name key of an object address in a telegram of common address ca; -1 when no entry can match.
std::int64_t OaSchluessel(std::uint32_t ioa, std::uint32_t ca);
// The object address with the name of entry i, left-aligned to the width of a named address (or
// of a bare one when the entry has no name).
std::string OaMitText(std::uint32_t ioa, int i);
// The object address of a telegram of common address ca with its name (telegram editor).
std::string OaAnzeige(std::uint32_t ioa, std::uint32_t ca);
// A blank and the name of common address ca (a lone blank when it has none); the name of the
// address shown last is cached.
std::string CaMitText(std::uint32_t ca);
// Common address ca as its structure writes it, followed by its name.
std::string CaAnzeige(std::uint32_t ca);
// The current object's address with its name for the telegram output; name entry and colour are
// looked up again when the object changed.
std::string AusgabeOa(T_TeleAusgabe& ta);

}  // namespace z102::interpret
