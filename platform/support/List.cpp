// BList on a vector of pointers; every index is checked.
#include <support/List.h>

#include <algorithm>

// Keeps an ordered sequence of raw pointers in a vector and compares, finds and removes them by
// address, without looking at or freeing what they point to. The index-based calls validate
// against the current count and report failure through false or null, except the fast accessor.
// Callbacks run over a snapshot of the sequence, while sorting works in place. The count given
// here just reserves room: the list starts empty.
BList::BList(int32 count)
{
    if (count > 0)
        fItems.reserve(count);
}

BList::BList(const BList& other) = default;

BList::~BList() = default;

BList& BList::operator=(const BList& other) = default;

bool BList::operator==(const BList& other) const
{
    return fItems == other.fItems;
}

bool BList::operator!=(const BList& other) const
{
    return fItems != other.fItems;
}

bool BList::AddItem(void* item)
{
    fItems.push_back(item);
    return true;
}

bool BList::AddItem(void* item, int32 index)
{
    // An index equal to the count is valid here and appends, unlike in the calls that need an
    // existing item.
    if (index < 0 || index > CountItems())
        return false;
    fItems.insert(fItems.begin() + index, item);
    return true;
}

bool BList::AddList(const BList* list)
{
    return AddList(list, CountItems());
}

bool BList::AddList(const BList* list, int32 index)
{
    if (list == nullptr || index < 0 || index > CountItems())
        return false;
    // A copy first: the list may be this one.
    std::vector<void*> items = list->fItems;
    fItems.insert(fItems.begin() + index, items.begin(), items.end());
    return true;
}

// Removes the first match; further copies of the same pointer stay.
bool BList::RemoveItem(void* item)
{
    auto it = std::find(fItems.begin(), fItems.end(), item);
    if (it == fItems.end())
        return false;
    fItems.erase(it);
    return true;
}

// Null can also mean that the removed slot held a null pointer.
void* BList::RemoveItem(int32 index)
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    void* item = fItems[index];
    fItems.erase(fItems.begin() + index);
    return item;
}

bool BList::RemoveItems(int32 index, int32 count)
{
    if (index < 0 || index >= CountItems() || count < 0)
        return false;
    // Trimmed by subtraction, so a huge count cannot overflow: with 5 items, index 3 and count 10
    // remove 2. A count of zero succeeds and removes nothing.
    count = std::min(count, CountItems() - index);
    fItems.erase(fItems.begin() + index, fItems.begin() + index + count);
    return true;
}

bool BList::ReplaceItem(int32 index, void* item)
{
    if (index < 0 || index >= CountItems())
        return false;
    fItems[index] = item;
    return true;
}

void BList::MakeEmpty()
{
    fItems.clear();
}

// Equal items keep their order. The comparator receives the addresses of temporary copies of the
// pointers, so it must dereference once to reach an item and must not keep those addresses.
void BList::SortItems(int (*compareFunc)(const void*, const void*))
{
    if (compareFunc == nullptr)
        return;
    // The classic comparator takes pointers to the items, as qsort does.
    std::stable_sort(fItems.begin(), fItems.end(),
        [compareFunc](void* a, void* b) { return compareFunc(&a, &b) < 0; });
}

bool BList::SwapItems(int32 indexA, int32 indexB)
{
    if (indexA < 0 || indexA >= CountItems() || indexB < 0 || indexB >= CountItems())
        return false;
    std::swap(fItems[indexA], fItems[indexB]);
    return true;
}

// The target is the item's final index, applied after the removal: moving 0 to 2 in A B C D leaves
// B C D, then gives B C A D.
bool BList::MoveItem(int32 fromIndex, int32 toIndex)
{
    if (fromIndex < 0 || fromIndex >= CountItems() || toIndex < 0 || toIndex >= CountItems())
        return false;
    void* item = fItems[fromIndex];
    fItems.erase(fItems.begin() + fromIndex);
    fItems.insert(fItems.begin() + toIndex, item);
    return true;
}

void* BList::ItemAt(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return fItems[index];
}

// The caller must guarantee an index from 0 to CountItems() - 1.
void* BList::ItemAtFast(int32 index) const
{
    return fItems[index];
}

void* BList::FirstItem() const
{
    return fItems.empty() ? nullptr : fItems.front();
}

void* BList::LastItem() const
{
    return fItems.empty() ? nullptr : fItems.back();
}

// Exposes the vector's own array of pointers, which is valid until a change to the list
// reallocates it.
void* BList::Items() const
{
    return const_cast<void**>(fItems.data());
}

bool BList::HasItem(void* item) const
{
    return IndexOf(item) >= 0;
}

bool BList::HasItem(const void* item) const
{
    return IndexOf(item) >= 0;
}

int32 BList::IndexOf(void* item) const
{
    // The cast selects the const overload; without it this method would call itself endlessly.
    return IndexOf(static_cast<const void*>(item));
}

int32 BList::IndexOf(const void* item) const
{
    auto it = std::find(fItems.begin(), fItems.end(), item);
    return it == fItems.end() ? -1 : int32(it - fItems.begin());
}

int32 BList::CountItems() const
{
    return int32(fItems.size());
}

bool BList::IsEmpty() const
{
    return fItems.empty();
}

void BList::DoForEach(bool (*func)(void* item))
{
    if (func == nullptr)
        return;
    // The loop walks a copy, so the function may change the list. Items it adds are not visited,
    // and items it removes still are.
    for (void* item : std::vector<void*>(fItems)) {
        if (func(item))
            break;
    }
}

void BList::DoForEach(bool (*func)(void* item, void* arg), void* arg)
{
    if (func == nullptr)
        return;
    for (void* item : std::vector<void*>(fItems)) {
        if (func(item, arg))
            break;
    }
}
