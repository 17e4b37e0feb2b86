// BList: an ordered list of untyped pointers that does not own what it holds.
#pragma once

#include <vector>

#include <support/SupportDefs.h>

class BList {
public:
    BList(int32 count = 20);
    BList(const BList& other);
    virtual ~BList();

    BList& operator=(const BList& other);
    bool operator==(const BList& other) const;
    bool operator!=(const BList& other) const;

    // Adding: false when the index is out of 0..CountItems().
    bool AddItem(void* item);
    bool AddItem(void* item, int32 index);
    bool AddList(const BList* list);
    bool AddList(const BList* list, int32 index);

    // Removing: the removed item, or NULL / false when there was none.
    bool RemoveItem(void* item);
    void* RemoveItem(int32 index);
    bool RemoveItems(int32 index, int32 count);
    bool ReplaceItem(int32 index, void* item);
    void MakeEmpty();

    void SortItems(int (*compareFunc)(const void*, const void*));
    bool SwapItems(int32 indexA, int32 indexB);
    bool MoveItem(int32 fromIndex, int32 toIndex);

    // Reading: NULL when out of range (ItemAtFast does not check).
    void* ItemAt(int32 index) const;
    void* ItemAtFast(int32 index) const;
    void* FirstItem() const;
    void* LastItem() const;
    void* Items() const;

    bool HasItem(void* item) const;
    bool HasItem(const void* item) const;
    int32 IndexOf(void* item) const;
    int32 IndexOf(const void* item) const;
    int32 CountItems() const;
    bool IsEmpty() const;

    // Calls the function on each item in order until it returns true.
    void DoForEach(bool (*func)(void* item));
    void DoForEach(bool (*func)(void* item, void* arg), void* arg);

private:
    std::vector<void*> fItems;
};
