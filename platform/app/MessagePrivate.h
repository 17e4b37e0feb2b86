// Inside a BMessage: its ordered fields and the delivery state loopers and messengers attach.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <app/Message.h>

namespace message_internal {

struct Field {
    std::string name;
    type_code type;
    bool fixedSize;
    // Each item's bytes as FindData returns them (strings and ref paths keep their terminator,
    // messages are held flattened).
    std::vector<std::string> items;
};

// Where a synchronous sender waits for its reply.
struct ReplySlot {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    BMessage reply;
};

// Handler tokens a queued message can carry besides a real handler's.
constexpr int32 kPreferredHandler = -1;

}  // namespace message_internal

struct BMessage::Data {
    std::vector<message_internal::Field> fields;

    // Delivery state: never copied, never flattened.
    int32 target = message_internal::kPreferredHandler;
    int32 replyLooper = -1;
    int32 replyHandler = -1;
    std::shared_ptr<message_internal::ReplySlot> replySlot;
    bool delivered = false;
    bool isReply = false;
    bool replied = false;
};

class BMessage::Private {
public:
    static BMessage::Data& Of(BMessage* message) { return *message->fData; }
    static const BMessage::Data& Of(const BMessage* message) { return *message->fData; }
    // Answers a waiting synchronous sender; B_DUPLICATE_REPLY when it was already answered.
    static status_t Answer(BMessage* message, const BMessage& reply);
    // Answers with B_NO_REPLY when the message goes away unanswered.
    static void Abandon(BMessage* message);
};
