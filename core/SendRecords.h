#pragma once
// Send telegrams and send lists: defaults, resets of their run-time state, counting, link
// address choice and the frame file of pseudo type 133.

#include <string_view>

#include "core/Records.h"

namespace z102::core {

// The default type identifications of telegrams 1..12.
inline constexpr std::uint8_t SeTeDefTyp[12] = {1, 2, 5, 8, 11, 70, 100, 103, 104, 108, 112, 116};

// What a send item is: a row of a send list carries one information object of its type; a send
// telegram may also hold raw octets or name a frame file.
enum class SeItem { ListRow, Telegram };
// A send item of type typ can be built into a frame: a supported type of the protocol (below 128);
// a telegram also one of the raw kinds 128..132 or the frame file 133. An item of any other type
// (0, a raw kind in a list row, or any number a parameter file, a telegram or list file or a paste
// gave) would go out as an ASDU that announces an object and carries none: it is never sent.
bool SeTypSendbar(int typ, SeItem item);

// The default header: operator trigger, channel code 2, one send, link address 1, send/confirm,
// common address 1, data row SeLiLeer, qualifier 1; the other fields stay.
void TelDefault(T_SeTeKopf& k);
// List k (1..12) as new: zeroed, named program text 1187 + k, default header, 3000 empty rows.
void ListeDefault(T_SeLi& l, int k);
// The defaults of all 12 telegrams (types SeTeDefTyp with their names and causes) and 12 lists.
void TelListenDefault();
// Returns a header's run-time send state to idle (qualifier 1, no sends done), chooses its link
// address and notes a timed trigger in AllgVar.anstzeit.
void TelStart(T_SeTeKopf& k);
// TelStart of a list's header; the next row to send is row 1 again.
void ListeStart(T_SeLi& l);
// Stops all sending: TelStart and ListeStart of every telegram and list, of both channels.
void AlleStart();
// ListeStart, then counts the list's active rows and finds the last one.
void ListeZaehlen(T_SeLi& l);
// ListeZaehlen of all 12 lists.
void AlleListenZaehlen();
// The effective link address of a header from its channel's link addresses and its index.
void TelLaWahl(T_SeTeKopf& k);
// The largest frame file read (thousands of frames of 250 octets).
inline constexpr std::uint64_t kFrameFileMax = 4U << 20;
// k = 1..12. The frame file is read only when it is a regular file of at most kFrameFileMax bytes;
// a file that is there and not read is reported (error message with the file and the reason).
void TelDateiLaden(int k);
// TelDateiLaden with the bytes of the frame file (empty: a file that gave no lines).
void TelFileFromText(int k, std::string_view bytes);
// Frees the frame lists of all telegrams.
void TelListenFrei();
// Parses one line of a frame file into octets (at most 250).
std::vector<std::uint8_t> FrameLineOctets(std::string_view line);

}  // namespace z102::core
