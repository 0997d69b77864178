// Check lists from a byte and back: item 0 is bit 7, item 1 bit 6, ...; bits without an item
// read back as 0, items past the eighth stand for no bit.

#include <gtest/gtest.h>

#include <QListWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/common/CheckList.h"

namespace z102::ui {
namespace {

std::vector<bool> Checked(const QListWidget& list) {
    std::vector<bool> v;
    for (int i = 0; i < list.count(); ++i) v.push_back(list.item(i)->checkState() == Qt::Checked);
    return v;
}

QListWidget* ListOf(int items, QWidget* parent) {
    auto* list = new QListWidget(parent);
    std::vector<std::string> texts;
    for (int i = 0; i < items; ++i) texts.push_back("item " + std::to_string(i));
    ChlbSetItems(list, texts);
    return list;
}

TEST(CheckListTest, ByteToItemsAndBack) {
    struct Case {
        int items;
        std::uint8_t b;
        std::vector<bool> checked;
        std::uint8_t back;
    };
    const Case cases[] = {
        {3, 0xE0, {true, true, true}, 0xE0},
        {3, 0x80, {true, false, false}, 0x80},
        {3, 0xA0, {true, false, true}, 0xA0},
        {3, 0x40, {false, true, false}, 0x40},
        // Bits without an item are not shown and read back as 0.
        {3, 0x1F, {false, false, false}, 0x00},
        {3, 0xFF, {true, true, true}, 0xE0},
        {8, 0xA5, {true, false, true, false, false, true, false, true}, 0xA5},
        {0, 0xFF, {}, 0x00},
    };
    QWidget parent;
    for (const Case& c : cases) {
        QListWidget* list = ListOf(c.items, &parent);
        // Every item is set, not only the set bits: a list shown twice forgets the first byte.
        ByteToChlb(list, 0xFF);
        ByteToChlb(list, c.b);
        EXPECT_EQ(Checked(*list), c.checked) << int(c.b) << " on " << c.items << " items";
        EXPECT_EQ(ChlbToByte(list), c.back) << int(c.b) << " on " << c.items << " items";
    }
}

TEST(CheckListTest, ItemsAreUncheckedCheckBoxesAndExtraItemsHoldNoBit) {
    QWidget parent;
    QListWidget* list = ListOf(10, &parent);
    ASSERT_EQ(list->count(), 10);
    for (int i = 0; i < list->count(); ++i) {
        EXPECT_TRUE(list->item(i)->flags() & Qt::ItemIsUserCheckable);
        EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
    }
    ByteToChlb(list, 0x01);
    EXPECT_EQ(list->item(7)->checkState(), Qt::Checked);
    list->item(8)->setCheckState(Qt::Checked);
    list->item(9)->setCheckState(Qt::Checked);
    EXPECT_EQ(ChlbToByte(list), 0x01);
    ByteToChlb(list, 0x00);
    EXPECT_EQ(list->item(8)->checkState(), Qt::Unchecked);
    // New items replace the old ones.
    ChlbSetItems(list, {"a", "b"});
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "b");
}

}  // namespace
}  // namespace z102::ui
