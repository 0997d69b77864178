// Check lists: a QListWidget of check boxes showing the bits of a byte.
#include "ui/common/CheckList.h"

#include <QListWidget>
#include <QString>

namespace z102::ui {
namespace {

constexpr int kBits = 8;

}  // namespace

void ChlbSetItems(QListWidget* list, const std::vector<std::string>& items) {
    if (!list) return;
    list->clear();
    for (const std::string& s : items) {
        auto* item = new QListWidgetItem(QString::fromStdString(s), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
}

void ByteToChlb(QListWidget* list, std::uint8_t b) {
    if (!list) return;
    for (int i = 0; i < list->count(); ++i) {
        // Item i shows bit 7 - i: for b = 160 (bits 7 and 5 set) items 0 and 2 are checked and the
        // rest unchecked; items from the ninth on are always unchecked.
        const bool on = i < kBits && ((b >> (kBits - 1 - i)) & 1U) != 0;
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

std::uint8_t ChlbToByte(const QListWidget* list) {
    if (!list) return 0;
    unsigned b = 0;
    // Only the first eight items count, so a list of three items can set at most bits 7, 6 and 5,
    // and a longer list still gives one byte.
    for (int i = 0; i < list->count() && i < kBits; ++i)
        if (list->item(i)->checkState() == Qt::Checked) b |= 1U << (kBits - 1 - i);
    return static_cast<std::uint8_t>(b);
}

}  // namespace z102::ui
