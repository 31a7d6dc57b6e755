// The names assistive technology reads for the menu items: their captions as a person reads
// them.
#include "app/MenuItemAccessible.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(MenuItemAccessibleTest, ReadsWithoutItsAccessLetterMarks) {
    const std::pair<QString, QString> cases[] = {
        {"&Delete  Single .&TXT File", "Delete  Single .TXT File"},
        {"E&xit", "Exit"},
        {"Fish && Chips", "Fish & Chips"},
        {"&&&Go", "&Go"},
        {"end&", "end"},
        {"", ""},
    };
    for (const auto& [caption, read] : cases)
        EXPECT_EQ(MenuItemAccessible::readCaption(caption), read) << caption.toStdString();
}

} // namespace
