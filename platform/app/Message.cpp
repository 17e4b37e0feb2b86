// BMessage's fields: adding, finding, replacing and removing typed items in order of addition.
#include <app/Message.h>

#include <cstring>

#include <app/MessagePrivate.h>
#include <app/Messenger.h>
#include <interface/Point.h>
#include <interface/Rect.h>
#include <storage/Entry.h>
#include <storage/Path.h>
#include <support/String.h>

using message_internal::Field;

namespace {

// Finds a field by exact name with a walk from the front, so its cost grows with the number of
// fields. Null comes back both for a null name and for a name that is not there; callers that must
// tell the two apart look at `name` again afterwards. The pointer goes into data.fields and is
// good only until a field is added or removed.
Field* FieldNamed(BMessage::Data& data, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (Field& field : data.fields) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

// The cast is sound because the search only reads, and the result turns const again on return.
const Field* FieldNamed(const BMessage::Data& data, const char* name)
{
    return FieldNamed(const_cast<BMessage::Data&>(data), name);
}

// The item `index` of `name` with `type` (B_ANY_TYPE: any), or the error Find gives.
status_t ItemOf(const BMessage::Data& data, const char* name, type_code type, int32 index,
    const std::string** item)
{
    // The checks run from name to type to index, so the error names the first thing that failed.
    // With two strings under "x", asking for an int32 at index 5 gives B_BAD_TYPE, and asking for
    // a string at index 2 gives B_BAD_INDEX. A null name counts as not found. On any error `*item`
    // is left unset, so callers must test the status before using it.
    const Field* field = FieldNamed(data, name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    // The test for negative values comes first, and the cast then compares like with like.
    if (index < 0 || size_t(index) >= field->items.size())
        return B_BAD_INDEX;
    *item = &field->items[size_t(index)];
    return B_OK;
}

// Copies a fixed-size item out into `value`.
template <typename T>
status_t FindValue(const BMessage::Data& data, const char* name, type_code type, int32 index,
    T* value)
{
    // Every failure returns before the copy, so the caller's variable keeps its old value and may
    // hold a default.
    if (value == nullptr)
        return B_BAD_VALUE;
    const std::string* item;
    status_t status = ItemOf(data, name, type, index, &item);
    if (status != B_OK)
        return status;
    // The type code alone doesn't prove the size: AddData takes any byte count with any type code.
    // Four bytes stored under B_INT64_TYPE pass ItemOf but are refused here, since sizeof(T) is 8.
    if (item->size() != sizeof(T))
        return B_BAD_DATA;
    // The item is a run of chars with no promise of T's alignment, hence a byte copy instead of
    // reading through a T pointer.
    memcpy(static_cast<void*>(value), item->data(), sizeof(T));
    return B_OK;
}

// The terminating NUL is counted as part of the item: "abc" becomes 4 bytes, the same layout
// AddString stores. `string` must not be null.
std::string StringItem(const char* string)
{
    return std::string(string, strlen(string) + 1);
}

// A ref is held as its entry's absolute path.
status_t RefItem(const entry_ref* ref, std::string* item)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    // The ref is resolved to a path at the moment it is added. FindRef goes the other way and
    // makes a ref from the path when asked, so what is kept is the name of a place, not a hold on
    // the file.
    BPath path(ref);
    if (path.InitCheck() != B_OK)
        return path.InitCheck();
    *item = StringItem(path.Path());
    return B_OK;
}

// Flattens a whole message into one item. The item is a snapshot: changes made to `message`
// afterwards do not show in it.
status_t MessageItem(const BMessage* message, std::string* item)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    ssize_t size = message->FlattenedSize();
    // A negative size is an error code and is passed on as the status. It must be caught before
    // the cast to size_t below, which would turn it into a huge length.
    if (size < 0)
        return status_t(size);
    item->resize(size_t(size));
    return message->Flatten(item->data(), size);
}

// The stored form of a messenger: its two tokens, written and read as raw bytes. FindValue
// compares the item's size with sizeof(MessengerItem), so the struct must stay plain data and the
// adding and finding sides must share it.
struct MessengerItem {
    int32 looper;
    int32 handler;
};

MessengerItem ToItem(const BMessenger& messenger)
{
    return {messenger.LooperToken(), messenger.HandlerToken()};
}

}  // namespace

// Each message allocates a Data of its own and frees it in the destructor; no two messages share
// one.
BMessage::BMessage() : what(0), fData(new Data) {}

BMessage::BMessage(uint32 command) : what(command), fData(new Data) {}

// Only `what` and the fields are copied. Delivery and reply state comes from the fresh Data, so a
// copy doesn't take over the original's duty to answer its sender.
BMessage::BMessage(const BMessage& other) : what(other.what), fData(new Data)
{
    fData->fields = other.fData->fields;
}

BMessage::~BMessage()
{
    // Must run before the delete, because it reads the reply state in fData. Without it a sender
    // waiting on the reply slot would get no answer from a message that was deleted unanswered.
    Private::Abandon(this);
    delete fData;
}

// Replaces the code and the fields but keeps the target's own delivery and reply state.
// Private::Answer has to set the reply marks by hand for this reason. Pointers found earlier in
// the target's items no longer hold after this.
BMessage& BMessage::operator=(const BMessage& other)
{
    if (this != &other) {
        what = other.what;
        fData->fields = other.fData->fields;
    }
    return *this;
}

// `index` counts only the fields that match the requested type. With a (int32), b (string) and c
// (int32), index 1 of B_INT32_TYPE is c: a raises `seen` to 1, b is skipped, and c matches.
status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
    type_code* typeFound, int32* countFound) const
{
    int32 seen = 0;
    for (const Field& field : fData->fields) {
        if (typeRequested != B_ANY_TYPE && field.type != typeRequested)
            continue;
        if (seen++ != index)
            continue;
        // The name is lent, not copied: it points into the field and must be neither changed nor
        // freed. It goes stale when the field is renamed or removed.
        if (nameFound != nullptr)
            *nameFound = const_cast<char*>(field.name.c_str());
        if (typeFound != nullptr)
            *typeFound = field.type;
        if (countFound != nullptr)
            *countFound = int32(field.items.size());
        return B_OK;
    }
    // When no field had the type the answer is B_BAD_TYPE, which is also what an empty message
    // gives for B_ANY_TYPE. Otherwise the index was too large or negative.
    return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
    const Field* field = FieldNamed(*fData, name);
    // FieldNamed gives null in both cases, so the name is tested again to choose the error.
    if (field == nullptr)
        return name == nullptr ? B_BAD_VALUE : B_NAME_NOT_FOUND;
    if (typeFound != nullptr)
        *typeFound = field->type;
    if (countFound != nullptr)
        *countFound = int32(field->items.size());
    return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
    const Field* field = FieldNamed(*fData, name);
    if (field == nullptr)
        return name == nullptr ? B_BAD_VALUE : B_NAME_NOT_FOUND;
    if (typeFound != nullptr)
        *typeFound = field->type;
    // Reports the flag given when the field was created; later additions do not change it.
    if (fixedSize != nullptr)
        *fixedSize = field->fixedSize;
    return B_OK;
}

// Counts fields, not items: three int32 values under one name add 1.
int32 BMessage::CountNames(type_code type) const
{
    int32 count = 0;
    for (const Field& field : fData->fields) {
        if (type == B_ANY_TYPE || field.type == type)
            count++;
    }
    return count;
}

bool BMessage::IsEmpty() const
{
    return fData->fields.empty();
}

bool BMessage::IsSystem() const
{
    // System codes look like '_ABC': an underscore and three capitals.
    auto upper = [](uint32 c) { return c >= 'A' && c <= 'Z'; };
    // Takes the code apart from its highest byte down. Small letters fail the test, so the kit's
    // private codes, such as kQuitNow, are not system codes here.
    return (what >> 24) == '_' && upper((what >> 16) & 0xFF) && upper((what >> 8) & 0xFF)
        && upper(what & 0xFF);
}

bool BMessage::IsReply() const
{
    return fData->isReply;
}

status_t BMessage::Rename(const char* oldEntry, const char* newEntry)
{
    if (oldEntry == nullptr || newEntry == nullptr)
        return B_BAD_VALUE;
    Field* field = FieldNamed(*fData, oldEntry);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    // A field renamed to its own name would find itself and look like a clash, so equal names skip
    // the search. Two fields are never merged: a name already in use is refused.
    if (strcmp(oldEntry, newEntry) != 0 && FieldNamed(*fData, newEntry) != nullptr)
        return B_NAME_IN_USE;
    // Changes the name in place, so the field keeps its position in the order GetInfo walks.
    field->name = newEntry;
    return B_OK;
}

bool BMessage::WasDelivered() const
{
    return fData->delivered;
}
bool BMessage::IsSourceWaiting() const
{
    // True while a reply slot is attached and nothing has answered it yet; SendReply or Abandon
    // ends that.
    return fData->replySlot != nullptr && !fData->replied;
}
bool BMessage::IsSourceRemote() const
{
    return false;
}
const BMessage* BMessage::Previous() const
{
    return nullptr;
}
bool BMessage::WasDropped() const
{
    return false;
}

BMessenger BMessage::ReturnAddress() const
{
    // The sender is remembered by tokens instead of pointers, so the address can be built even
    // after the sender has gone. SendReply therefore checks IsValid before using it.
    return BMessenger::FromTokens(fData->replyLooper, fData->replyHandler);
}

// The reply may live on this stack frame because the overload that does the sending works on its
// own copy.
status_t BMessage::SendReply(uint32 command, BHandler* replyTo)
{
    BMessage reply(command);
    return SendReply(&reply, replyTo);
}

status_t BMessage::SendReply(BMessage* reply, BHandler* replyTo, bigtime_t timeout)
{
    // With no `replyTo`, the tokens of a default-constructed messenger are recorded as the return
    // address.
    BMessenger messenger;
    if (replyTo != nullptr)
        messenger = BMessenger(replyTo);
    return SendReply(reply, messenger, timeout);
}

status_t BMessage::SendReply(BMessage* reply, BMessenger replyTo, bigtime_t timeout)
{
    if (reply == nullptr)
        return B_BAD_VALUE;
    // One reply per message, whichever path it takes.
    if (fData->replied)
        return B_DUPLICATE_REPLY;
    // The marks below go on a copy, so the caller's message is not turned into a reply and can be
    // used again.
    BMessage answer(*reply);
    Data& answerData = *answer.fData;
    answerData.isReply = true;
    answerData.replyLooper = replyTo.LooperToken();
    answerData.replyHandler = replyTo.HandlerToken();
    // A waiting sender is answered straight into its slot; no queue is involved and `timeout`
    // plays no part. `replied` is still false here because Answer tests and sets it itself.
    if (fData->replySlot != nullptr)
        return Private::Answer(this, answer);
    BMessenger returnAddress = ReturnAddress();
    // Returning before `replied` is set means that a bad address does not use up the one reply.
    if (!returnAddress.IsValid())
        return B_BAD_REPLY;
    // Set before sending, so the attempt counts as the reply whatever SendMessage returns.
    fData->replied = true;
    return returnAddress.SendMessage(&answer, replyTo, timeout);
}

// Hands the reply to the sender waiting on the slot. The message must have a reply slot; SendReply
// and Abandon both check that before calling.
status_t BMessage::Private::Answer(BMessage* message, const BMessage& reply)
{
    Data& data = *message->fData;
    if (data.replied)
        return B_DUPLICATE_REPLY;
    data.replied = true;
    auto slot = data.replySlot;
    {
        // The reply is filled in completely before `done` is set, all under the mutex, so a waiter
        // that holds the mutex and sees `done` also sees the whole reply.
        std::lock_guard<std::mutex> lock(slot->mutex);
        // Assignment brings over only `what` and the fields, so the reply mark and the return
        // address are copied one by one below.
        slot->reply = reply;
        slot->reply.fData->isReply = true;
        slot->reply.fData->replyLooper = reply.fData->replyLooper;
        slot->reply.fData->replyHandler = reply.fData->replyHandler;
        slot->done = true;
    }
    // Sent after the mutex is let go, so a woken thread does not run straight into a lock still
    // held here.
    slot->answered.notify_all();
    return B_OK;
}

// Answers with B_NO_REPLY when a sender still waits. Calling it again does nothing, since Answer
// has set `replied` by then.
void BMessage::Private::Abandon(BMessage* message)
{
    Data& data = *message->fData;
    if (data.replySlot != nullptr && !data.replied)
        Answer(message, BMessage(B_NO_REPLY));
}

// Appends an item to the field `name`, creating the field on first use. That first call fixes the
// field's type and its fixed-size flag; on later calls `isFixedSize` is ignored. `count` is only a
// hint for how many items to make room for. Empty items are refused, and so is B_ANY_TYPE, which
// lookups use as a wildcard.
status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
    bool isFixedSize, int32 count)
{
    // Names longer than 65535 bytes could not be flattened.
    if (name == nullptr || strlen(name) > 0xFFFF || data == nullptr || numBytes <= 0
        || type == B_ANY_TYPE)
        return B_BAD_VALUE;
    // The bytes are copied before the fields are touched, so `data` may even point into an item of
    // this message.
    std::string item(static_cast<const char*>(data), size_t(numBytes));
    Field* field = FieldNamed(*fData, name);
    if (field == nullptr) {
        fData->fields.push_back(Field{name, type, isFixedSize, {}});
        field = &fData->fields.back();
        if (count > 1)
            field->items.reserve(size_t(count));
    } else if (field->type != type) {
        // One name holds one type. A string added to an int32 field is refused and the field stays
        // as it was.
        return B_BAD_TYPE;
    } else if (field->fixedSize && field->items.front().size() != item.size()) {
        // Items of a fixed-size field all match the first: after a 4-byte item, an 8-byte one is
        // refused. front() is valid because RemoveData drops a field together with its last item.
        return B_BAD_VALUE;
    }
    field->items.push_back(std::move(item));
    return B_OK;
}

// The rect's bytes are stored as they lie in memory, and FindRect copies them back into a BRect of
// the same size.
status_t BMessage::AddRect(const char* name, BRect rect)
{
    return AddData(name, B_RECT_TYPE, &rect, sizeof(rect));
}
status_t BMessage::AddPoint(const char* name, BPoint point)
{
    return AddData(name, B_POINT_TYPE, &point, sizeof(point));
}

status_t BMessage::AddString(const char* name, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    // The length includes the NUL, so even "" is one byte and passes AddData's test for empty
    // items. The field is not fixed-size, so strings of different lengths can share a name.
    return AddData(name, B_STRING_TYPE, string, ssize_t(strlen(string) + 1), false);
}

status_t BMessage::AddString(const char* name, const BString& string)
{
    return AddString(name, string.String());
}
// The byte counts in these number methods must equal the size of the type that the matching Find
// reads, or FindValue answers B_BAD_DATA.
status_t BMessage::AddInt8(const char* name, int8 value)
{
    return AddData(name, B_INT8_TYPE, &value, 1);
}
status_t BMessage::AddUInt8(const char* name, uint8 value)
{
    return AddData(name, B_UINT8_TYPE, &value, 1);
}
status_t BMessage::AddInt16(const char* name, int16 value)
{
    return AddData(name, B_INT16_TYPE, &value, 2);
}
status_t BMessage::AddUInt16(const char* name, uint16 value)
{
    return AddData(name, B_UINT16_TYPE, &value, 2);
}
status_t BMessage::AddInt32(const char* name, int32 value)
{
    return AddData(name, B_INT32_TYPE, &value, 4);
}
status_t BMessage::AddUInt32(const char* name, uint32 value)
{
    return AddData(name, B_UINT32_TYPE, &value, 4);
}
status_t BMessage::AddInt64(const char* name, int64 value)
{
    return AddData(name, B_INT64_TYPE, &value, 8);
}
status_t BMessage::AddUInt64(const char* name, uint64 value)
{
    return AddData(name, B_UINT64_TYPE, &value, 8);
}

status_t BMessage::AddBool(const char* name, bool value)
{
    // Stored as exactly one byte, 0 or 1, whatever size the compiler gives bool.
    uint8 byte = value ? 1 : 0;
    return AddData(name, B_BOOL_TYPE, &byte, 1);
}

status_t BMessage::AddFloat(const char* name, float value)
{
    return AddData(name, B_FLOAT_TYPE, &value, 4);
}
status_t BMessage::AddDouble(const char* name, double value)
{
    return AddData(name, B_DOUBLE_TYPE, &value, 8);
}

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
    // Widened to 64 bits so the item is 8 bytes whatever the pointer size. Only the address is
    // kept: the message does not own what it points to, and the value means something only in this
    // address space.
    uint64 value = reinterpret_cast<uintptr_t>(pointer);
    return AddData(name, B_POINTER_TYPE, &value, 8);
}

// Stores tokens, so the item neither keeps the target alive nor dangles when the target goes.
status_t BMessage::AddMessenger(const char* name, BMessenger messenger)
{
    MessengerItem item = ToItem(messenger);
    return AddData(name, B_MESSENGER_TYPE, &item, sizeof(item));
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
    std::string item;
    status_t status = RefItem(ref, &item);
    if (status != B_OK)
        return status;
    // Paths differ in length, so the field is added as variable-size.
    return AddData(name, B_REF_TYPE, item.data(), ssize_t(item.size()), false);
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
    std::string item;
    status_t status = MessageItem(message, &item);
    if (status != B_OK)
        return status;
    // Flattened messages differ in length, so this field is variable-size too.
    return AddData(name, B_MESSAGE_TYPE, item.data(), ssize_t(item.size()), false);
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
    Field* field = FieldNamed(*fData, name);
    if (field == nullptr)
        return name == nullptr ? B_BAD_VALUE : B_NAME_NOT_FOUND;
    if (index < 0 || size_t(index) >= field->items.size())
        return B_BAD_INDEX;
    // Later items move down by one: after removing index 0 of three, the old index 1 is index 0. A
    // loop that removes several should run from the highest index down.
    field->items.erase(field->items.begin() + index);
    // A field never stays behind without items. AddData and ReplaceData rely on that when they
    // call items.front().
    if (field->items.empty())
        return RemoveName(name);
    return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    auto& fields = fData->fields;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it->name == name) {
            // Erasing ends the iterator's validity, so the loop must be left at once. The other
            // fields keep their order.
            fields.erase(it);
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

// Clears the fields only; `what` and the reply state stay, so a sender still waiting can still be
// answered.
status_t BMessage::MakeEmpty()
{
    fData->fields.clear();
    return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, const void** data,
    ssize_t* numBytes) const
{
    return FindData(name, type, 0, data, numBytes);
}

// Lends a pointer to the item's bytes inside the message; it is good until that field is changed
// or removed, or the message goes. On a failed lookup `*data` becomes null while `*numBytes` keeps
// its old value. B_ANY_TYPE matches whatever type the field has.
status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
    ssize_t* numBytes) const
{
    if (data == nullptr)
        return B_BAD_VALUE;
    const std::string* item;
    status_t status = ItemOf(*fData, name, type, index, &item);
    if (status != B_OK) {
        *data = nullptr;
        return status;
    }
    *data = item->data();
    if (numBytes != nullptr)
        *numBytes = ssize_t(item->size());
    return B_OK;
}

// The overloads without an index, here and in the other Find and Replace methods, mean item 0.
status_t BMessage::FindRect(const char* name, BRect* rect) const
{
    return FindRect(name, 0, rect);
}
status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
    return FindValue(*fData, name, B_RECT_TYPE, index, rect);
}
status_t BMessage::FindPoint(const char* name, BPoint* point) const
{
    return FindPoint(name, 0, point);
}
status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const
{
    return FindValue(*fData, name, B_POINT_TYPE, index, point);
}
status_t BMessage::FindString(const char* name, const char** string) const
{
    return FindString(name, 0, string);
}

// Lends the text inside the message, with the same lifetime as FindData's pointer. Unlike
// FindData, a failed lookup leaves `*string` as it was.
status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
    if (string == nullptr)
        return B_BAD_VALUE;
    const std::string* item;
    status_t status = ItemOf(*fData, name, B_STRING_TYPE, index, &item);
    if (status != B_OK)
        return status;
    *string = item->c_str();
    return B_OK;
}

status_t BMessage::FindString(const char* name, BString* string) const
{
    return FindString(name, 0, string);
}

// Goes through the pointer version and sets `string` only on success, so it keeps its old text
// after an error.
status_t BMessage::FindString(const char* name, int32 index, BString* string) const
{
    if (string == nullptr)
        return B_BAD_VALUE;
    const char* found;
    status_t status = FindString(name, index, &found);
    if (status == B_OK)
        string->SetTo(found);
    return status;
}

status_t BMessage::FindInt8(const char* name, int8* value) const
{
    return FindInt8(name, 0, value);
}
status_t BMessage::FindInt8(const char* name, int32 index, int8* value) const
{
    return FindValue(*fData, name, B_INT8_TYPE, index, value);
}
status_t BMessage::FindUInt8(const char* name, uint8* value) const
{
    return FindUInt8(name, 0, value);
}
status_t BMessage::FindUInt8(const char* name, int32 index, uint8* value) const
{
    return FindValue(*fData, name, B_UINT8_TYPE, index, value);
}
status_t BMessage::FindInt16(const char* name, int16* value) const
{
    return FindInt16(name, 0, value);
}
status_t BMessage::FindInt16(const char* name, int32 index, int16* value) const
{
    return FindValue(*fData, name, B_INT16_TYPE, index, value);
}
status_t BMessage::FindUInt16(const char* name, uint16* value) const
{
    return FindUInt16(name, 0, value);
}
status_t BMessage::FindUInt16(const char* name, int32 index, uint16* value) const
{
    return FindValue(*fData, name, B_UINT16_TYPE, index, value);
}
status_t BMessage::FindInt32(const char* name, int32* value) const
{
    return FindInt32(name, 0, value);
}
status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
    return FindValue(*fData, name, B_INT32_TYPE, index, value);
}
status_t BMessage::FindUInt32(const char* name, uint32* value) const
{
    return FindUInt32(name, 0, value);
}
status_t BMessage::FindUInt32(const char* name, int32 index, uint32* value) const
{
    return FindValue(*fData, name, B_UINT32_TYPE, index, value);
}
status_t BMessage::FindInt64(const char* name, int64* value) const
{
    return FindInt64(name, 0, value);
}
status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
    return FindValue(*fData, name, B_INT64_TYPE, index, value);
}
status_t BMessage::FindUInt64(const char* name, uint64* value) const
{
    return FindUInt64(name, 0, value);
}
status_t BMessage::FindUInt64(const char* name, int32 index, uint64* value) const
{
    return FindValue(*fData, name, B_UINT64_TYPE, index, value);
}
status_t BMessage::FindBool(const char* name, bool* value) const
{
    return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    // Read as a byte and compared with 0 instead of copied into the bool, since a stored byte
    // other than 0 or 1 would not be a valid bool. A stored 2 reads as true.
    uint8 byte;
    status_t status = FindValue(*fData, name, B_BOOL_TYPE, index, &byte);
    if (status == B_OK)
        *value = byte != 0;
    return status;
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
    return FindFloat(name, 0, value);
}
status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
    return FindValue(*fData, name, B_FLOAT_TYPE, index, value);
}
status_t BMessage::FindDouble(const char* name, double* value) const
{
    return FindDouble(name, 0, value);
}
status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
    return FindValue(*fData, name, B_DOUBLE_TYPE, index, value);
}
status_t BMessage::FindPointer(const char* name, void** pointer) const
{
    return FindPointer(name, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
    if (pointer == nullptr)
        return B_BAD_VALUE;
    // Mirrors AddPointer: 8 bytes are read, then narrowed to the size of a pointer.
    uint64 value;
    status_t status = FindValue(*fData, name, B_POINTER_TYPE, index, &value);
    if (status == B_OK)
        *pointer = reinterpret_cast<void*>(uintptr_t(value));
    return status;
}

status_t BMessage::FindMessenger(const char* name, BMessenger* messenger) const
{
    return FindMessenger(name, 0, messenger);
}

status_t BMessage::FindMessenger(const char* name, int32 index, BMessenger* messenger) const
{
    if (messenger == nullptr)
        return B_BAD_VALUE;
    MessengerItem item;
    status_t status = FindValue(*fData, name, B_MESSENGER_TYPE, index, &item);
    // Rebuilds the messenger from its tokens. B_OK says that the item was found, not that the
    // target still exists.
    if (status == B_OK)
        *messenger = BMessenger::FromTokens(item.looper, item.handler);
    return status;
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
    return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    const std::string* item;
    status_t status = ItemOf(*fData, name, B_REF_TYPE, index, &item);
    if (status != B_OK)
        return status;
    // The path is looked up now, so the status can also be an error from get_ref_for_path although
    // the item is there.
    return get_ref_for_path(item->c_str(), ref);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
    return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    const std::string* item;
    status_t status = ItemOf(*fData, name, B_MESSAGE_TYPE, index, &item);
    if (status != B_OK)
        return status;
    // Reads from the item's own bytes without copying them first; the status is then whatever
    // Unflatten makes of them.
    BMemoryIO stream(item->data(), item->size());
    return message->Unflatten(&stream);
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
    return ReplaceData(name, type, 0, data, numBytes);
}

// Changes an item that already exists and never creates a field or an item. The type must match
// exactly; B_ANY_TYPE is no wildcard here.
status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
    ssize_t numBytes)
{
    if (data == nullptr || numBytes <= 0)
        return B_BAD_VALUE;
    Field* field = FieldNamed(*fData, name);
    if (field == nullptr)
        return name == nullptr ? B_BAD_VALUE : B_NAME_NOT_FOUND;
    if (field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || size_t(index) >= field->items.size())
        return B_BAD_INDEX;
    // Holds even when the field has a single item: a 4-byte value in a fixed-size field cannot
    // become an 8-byte one.
    if (field->fixedSize && field->items.front().size() != size_t(numBytes))
        return B_BAD_VALUE;
    // Overwrites in place, so the item keeps its index and the field its position.
    field->items[size_t(index)].assign(static_cast<const char*>(data), size_t(numBytes));
    return B_OK;
}

status_t BMessage::ReplaceRect(const char* name, BRect rect)
{
    return ReplaceRect(name, 0, rect);
}
status_t BMessage::ReplaceRect(const char* name, int32 index, BRect rect)
{
    return ReplaceData(name, B_RECT_TYPE, index, &rect, sizeof(rect));
}
status_t BMessage::ReplacePoint(const char* name, BPoint point)
{
    return ReplacePoint(name, 0, point);
}
status_t BMessage::ReplacePoint(const char* name, int32 index, BPoint point)
{
    return ReplaceData(name, B_POINT_TYPE, index, &point, sizeof(point));
}
status_t BMessage::ReplaceString(const char* name, const char* string)
{
    return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    // The new text may be longer or shorter than the old, since AddString creates variable-size
    // fields.
    return ReplaceData(name, B_STRING_TYPE, index, string, ssize_t(strlen(string) + 1));
}

status_t BMessage::ReplaceString(const char* name, const BString& string)
{
    return ReplaceString(name, 0, string.String());
}
status_t BMessage::ReplaceString(const char* name, int32 index, const BString& string)
{
    return ReplaceString(name, index, string.String());
}
status_t BMessage::ReplaceInt8(const char* name, int8 value)
{
    return ReplaceInt8(name, 0, value);
}
status_t BMessage::ReplaceInt8(const char* name, int32 index, int8 value)
{
    return ReplaceData(name, B_INT8_TYPE, index, &value, 1);
}
status_t BMessage::ReplaceInt16(const char* name, int16 value)
{
    return ReplaceInt16(name, 0, value);
}
status_t BMessage::ReplaceInt16(const char* name, int32 index, int16 value)
{
    return ReplaceData(name, B_INT16_TYPE, index, &value, 2);
}
status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
    return ReplaceInt32(name, 0, value);
}
status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
    return ReplaceData(name, B_INT32_TYPE, index, &value, 4);
}
status_t BMessage::ReplaceInt64(const char* name, int64 value)
{
    return ReplaceInt64(name, 0, value);
}
status_t BMessage::ReplaceInt64(const char* name, int32 index, int64 value)
{
    return ReplaceData(name, B_INT64_TYPE, index, &value, 8);
}
status_t BMessage::ReplaceBool(const char* name, bool value)
{
    return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
    // The same one-byte form AddBool stores, so FindBool can read it back.
    uint8 byte = value ? 1 : 0;
    return ReplaceData(name, B_BOOL_TYPE, index, &byte, 1);
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
    return ReplaceFloat(name, 0, value);
}
status_t BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
    return ReplaceData(name, B_FLOAT_TYPE, index, &value, 4);
}
status_t BMessage::ReplaceDouble(const char* name, double value)
{
    return ReplaceDouble(name, 0, value);
}
status_t BMessage::ReplaceDouble(const char* name, int32 index, double value)
{
    return ReplaceData(name, B_DOUBLE_TYPE, index, &value, 8);
}
status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
    return ReplacePointer(name, 0, pointer);
}

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
    // Widened as in AddPointer, which keeps the item at 8 bytes and passes the fixed-size check.
    uint64 value = reinterpret_cast<uintptr_t>(pointer);
    return ReplaceData(name, B_POINTER_TYPE, index, &value, 8);
}

status_t BMessage::ReplaceMessenger(const char* name, BMessenger messenger)
{
    return ReplaceMessenger(name, 0, messenger);
}

status_t BMessage::ReplaceMessenger(const char* name, int32 index, BMessenger messenger)
{
    MessengerItem item = ToItem(messenger);
    return ReplaceData(name, B_MESSENGER_TYPE, index, &item, sizeof(item));
}

status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
    return ReplaceRef(name, 0, ref);
}

status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
    std::string item;
    // The path is worked out before the field is touched, so a bad ref leaves the old item in
    // place.
    status_t status = RefItem(ref, &item);
    if (status != B_OK)
        return status;
    return ReplaceData(name, B_REF_TYPE, index, item.data(), ssize_t(item.size()));
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
    return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
    std::string item;
    // Flattened first, so a failure here leaves the stored message unchanged.
    status_t status = MessageItem(message, &item);
    if (status != B_OK)
        return status;
    return ReplaceData(name, B_MESSAGE_TYPE, index, item.data(), ssize_t(item.size()));
}

// Answers false for a null name, a wrong type and an index out of range alike. The item's size is
// not checked, so an item of unusual size can be reported here and still give B_BAD_DATA from its
// typed Find.
bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
    const std::string* item;
    return ItemOf(*fData, name, type, index, &item) == B_OK;
}

bool BMessage::HasRect(const char* name, int32 index) const
{
    return HasData(name, B_RECT_TYPE, index);
}
bool BMessage::HasPoint(const char* name, int32 index) const
{
    return HasData(name, B_POINT_TYPE, index);
}
bool BMessage::HasString(const char* name, int32 index) const
{
    return HasData(name, B_STRING_TYPE, index);
}
bool BMessage::HasInt8(const char* name, int32 index) const
{
    return HasData(name, B_INT8_TYPE, index);
}
bool BMessage::HasInt16(const char* name, int32 index) const
{
    return HasData(name, B_INT16_TYPE, index);
}
bool BMessage::HasInt32(const char* name, int32 index) const
{
    return HasData(name, B_INT32_TYPE, index);
}
bool BMessage::HasInt64(const char* name, int32 index) const
{
    return HasData(name, B_INT64_TYPE, index);
}
bool BMessage::HasBool(const char* name, int32 index) const
{
    return HasData(name, B_BOOL_TYPE, index);
}
bool BMessage::HasFloat(const char* name, int32 index) const
{
    return HasData(name, B_FLOAT_TYPE, index);
}
bool BMessage::HasDouble(const char* name, int32 index) const
{
    return HasData(name, B_DOUBLE_TYPE, index);
}
bool BMessage::HasPointer(const char* name, int32 index) const
{
    return HasData(name, B_POINTER_TYPE, index);
}
bool BMessage::HasMessenger(const char* name, int32 index) const
{
    return HasData(name, B_MESSENGER_TYPE, index);
}
bool BMessage::HasRef(const char* name, int32 index) const
{
    return HasData(name, B_REF_TYPE, index);
}
bool BMessage::HasMessage(const char* name, int32 index) const
{
    return HasData(name, B_MESSAGE_TYPE, index);
}
