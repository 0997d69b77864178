#pragma once
// Check lists: a QListWidget whose items are check boxes. A byte is shown with item 0 standing for
// bit 7, item 1 for bit 6 and so on; items past the eighth stand for no bit.

#include <cstdint>
#include <string>
#include <vector>

class QListWidget;

namespace z102::ui {

// Empties the list and adds one unchecked check item per text.
void ChlbSetItems(QListWidget* list, const std::vector<std::string>& items);
// Item i checked when bit 7 - i of b is set, for as many items as the list has (at most 8).
void ByteToChlb(QListWidget* list, std::uint8_t b);
// Bit 7 - i set when item i is checked; the bits without an item are 0.
std::uint8_t ChlbToByte(const QListWidget* list);

}  // namespace z102::ui
