// BList: every index is checked, items keep their order, nothing is owned.
#include <gtest/gtest.h>

#include <vector>

#include <support/List.h>

namespace {

// Exercises BList with the addresses of six ints, which serve purely as distinct pointers and are
// not dereferenced. Contents() copies a list out through CountItems() and ItemAt(), so a single
// comparison checks length and order together. Within each test the steps build on one list, so
// each expected order depends on the calls before it.
int items[6];

std::vector<void*> Contents(const BList& list)
{
    std::vector<void*> out;
    for (int32 i = 0; i < list.CountItems(); i++)
        out.push_back(list.ItemAt(i));
    return out;
}

}  // namespace

TEST(List, AddsRemovesAndFindsByIndexAndItem)
{
    BList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.FirstItem(), nullptr);
    EXPECT_EQ(list.LastItem(), nullptr);
    EXPECT_EQ(list.ItemAt(0), nullptr);
    // The cast picks the overload that takes an index and returns the removed pointer; the one
    // taking an item returns a bool.
    EXPECT_EQ(list.RemoveItem(int32(0)), nullptr);

    EXPECT_TRUE(list.AddItem(&items[1]));
    EXPECT_TRUE(list.AddItem(&items[3]));
    EXPECT_TRUE(list.AddItem(&items[0], 0));
    // By index the list goes from 1 3 to 0 1 3, and this insert at 2 makes it 0 1 2 3.
    EXPECT_TRUE(list.AddItem(&items[2], 2));
    EXPECT_TRUE(list.AddItem(&items[4], 4));  // at the end is allowed
    // With five items, 5 would be the last index accepted, so 6 would leave a gap.
    EXPECT_FALSE(list.AddItem(&items[5], 6));
    EXPECT_FALSE(list.AddItem(&items[5], -1));
    EXPECT_EQ(Contents(list),
        (std::vector<void*>{&items[0], &items[1], &items[2], &items[3], &items[4]}));

    EXPECT_EQ(list.IndexOf(&items[3]), 3);
    EXPECT_EQ(list.IndexOf(&items[5]), -1);
    EXPECT_TRUE(list.HasItem(&items[2]));
    EXPECT_FALSE(list.HasItem(&items[5]));
    EXPECT_EQ(list.FirstItem(), &items[0]);
    EXPECT_EQ(list.LastItem(), &items[4]);
    EXPECT_EQ(list.ItemAt(5), nullptr);
    EXPECT_EQ(list.ItemAt(-1), nullptr);

    EXPECT_EQ(list.RemoveItem(int32(1)), &items[1]);
    EXPECT_TRUE(list.RemoveItem(&items[3]));
    EXPECT_FALSE(list.RemoveItem(&items[3]));
    // Items 0, 2 and 4 remain, so index 3 is one past the end.
    EXPECT_EQ(list.RemoveItem(int32(3)), nullptr);
    EXPECT_EQ(Contents(list), (std::vector<void*>{&items[0], &items[2], &items[4]}));

    list.MakeEmpty();
    EXPECT_EQ(list.CountItems(), 0);
}

TEST(List, SwapsMovesAndSorts)
{
    BList list;
    for (int& item : items)
        list.AddItem(&item);
    EXPECT_TRUE(list.SwapItems(0, 5));
    EXPECT_FALSE(list.SwapItems(0, 6));
    EXPECT_FALSE(list.SwapItems(-1, 0));
    EXPECT_EQ(list.FirstItem(), &items[5]);
    EXPECT_EQ(list.LastItem(), &items[0]);
    // The swap left 5 1 2 3 4 0; moving index 5 to 1 shifts the items between up by one.
    EXPECT_TRUE(list.MoveItem(5, 1));
    EXPECT_EQ(Contents(list),
        (std::vector<void*>{&items[5], &items[0], &items[1], &items[2], &items[3], &items[4]}));

    // The comparator receives pointers to the items, as qsort's does.
    list.SortItems([](const void* a, const void* b) {
        // Each argument points to a list slot, so one dereference yields the stored pointer.
        // Addresses within one array rise with the index, which makes them a sort key.
        const int* x = *static_cast<int* const*>(a);
        const int* y = *static_cast<int* const*>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    EXPECT_EQ(Contents(list),
        (std::vector<void*>{&items[0], &items[1], &items[2], &items[3], &items[4], &items[5]}));

    // Just five items follow index 0, so the count of 100 is cut to those.
    EXPECT_TRUE(list.RemoveItems(1, 100));
    EXPECT_EQ(list.CountItems(), 1);
    // The source grows while it is being appended, so its count has to be taken beforehand.
    EXPECT_TRUE(list.AddList(&list));  // appending itself doubles it
    EXPECT_EQ(Contents(list), (std::vector<void*>{&items[0], &items[0]}));
}
