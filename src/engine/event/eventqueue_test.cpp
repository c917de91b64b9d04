/*
 * Checks the event queue from outside: what is posted must come out once, in order and with its
 * source bit, through chunk changes, interrupted drains, closing and concurrent posters. Most
 * tests post, then collect the messages with Drain and compare; those about a drain in progress
 * use a CEventQueueReader in an inner block, because its destructor is what returns unread
 * messages to the queue. Several expected numbers rest on the 4-byte message header, the rounding
 * to 4 and the 8192-byte chunk, and change with them.
 */
#include "engine/event/eventqueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/rtl/log.h"
#include "engine/event/event.h"
#include "engine/event/event_test.h"

namespace {

// Neighbouring bytes differ by 7 and the seed shifts the whole pattern, so data that is moved or
// swapped with another message's does not compare equal.
std::string Bytes(size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

}  // namespace

TEST(EventQueueTest, MessagesComeOutInOrderWithTheirDataAndSourceBits) {
    CEventQueue queue;
    queue.SetDefaultSource(true);
    std::vector<Message> expected;
    // The sizes sit around the limits: 8188 and its header fill a standard chunk exactly, 8189
    // needs a larger one, and 65535 is the most a message carries. The small ones need different
    // amounts of padding.
    const size_t sizes[] = {0, 1, 3, 4, 5, 10000, 8188, 8189, 700, 65535};
    for (uint32_t i = 0; i < 300; ++i) {
        size_t size = sizes[i % 10];
        std::string data = Bytes(size, i);
        bool source = i % 3 != 0;
        uint32_t id = (i * 37) % 0x7FFF;
        if (id == EVENT_QUIT)
            id = 0x7FFF;
        // Odd rounds split the data in two, and size 1 gives an empty first part. Even rounds use
        // the short overload when the wanted bit equals the default of true, and otherwise the
        // long one, which must override that default.
        if (i % 2)
            ASSERT_TRUE(queue.Post(id, data.data(), uint32_t(size / 2), data.data() + size / 2,
                                   uint32_t(size - size / 2), source));
        else if (source)
            ASSERT_TRUE(queue.Post(id, data.data(), uint32_t(size)));
        else
            ASSERT_TRUE(queue.Post(id, data.data(), uint32_t(size), nullptr, 0, false));
        expected.push_back({id, data, source});
    }
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_EQ(Drain(&queue), expected);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(Drain(&queue).empty());
}

TEST(EventQueueTest, TotalBytesAreWhatTheQueuedChunksHoldHeadersAndPaddingIncluded) {
    CEventQueue queue;
    EXPECT_EQ(queue.TotalBytes(), 0u);
    queue.Post(1, "a", 1);        // a 4-byte header, padded to 8
    queue.Post(2, nullptr, 0);    // 4
    queue.Post(3, "abcdefg", 7);  // 12
    EXPECT_EQ(queue.TotalBytes(), 24u);
    std::string big(8180, 'b');
    queue.Post(4, big.data(), uint32_t(big.size()));  // does not fit the first chunk's 8168 left
    // The message needs 8184 bytes and opens a second chunk. The unused room of the first is not
    // counted.
    EXPECT_EQ(queue.TotalBytes(), 24u + 8184u);
    {
        CEventQueueReader reader(&queue);
        EXPECT_EQ(queue.TotalBytes(), 0u);  // the drain took every chunk
        uint32_t id;
        uint32_t bytes;
        bool source;
        // Reading one message makes the first chunk partly read, so it goes back to the queue with
        // its 24 bytes instead of to the emptied list.
        ASSERT_TRUE(reader.Next(&id, &bytes, &source));
        queue.Post(5, "x", 1);
        EXPECT_EQ(queue.TotalBytes(), 8u);
    }
    // The chunks back from the drain count whole, their read part too.
    EXPECT_EQ(queue.TotalBytes(), 24u + 8184u + 8u);
    // Messages 2, 3 and 4 from the interrupted drain, then 5.
    EXPECT_EQ(Drain(&queue).size(), 4u);
    EXPECT_EQ(queue.TotalBytes(), 0u);
}

TEST(EventQueueTest, PostsDuringADrainWaitForTheNextOne) {
    CEventQueue queue;
    queue.Post(1, "a", 1);
    std::vector<Message> first;
    {
        CEventQueueReader reader(&queue);
        uint32_t id;
        uint32_t bytes;
        bool source;
        while (const void* data = reader.Next(&id, &bytes, &source)) {
            first.push_back({id, std::string(static_cast<const char*>(data), bytes), source});
            // The limit ends the loop even if the reader did see posts made during its drain; the
            // comparison below would then fail instead of the test hanging.
            if (first.size() < 3)
                queue.Post(2, "b", 1);
        }
    }
    EXPECT_EQ(first, (std::vector<Message>{{1, "a", false}}));
    EXPECT_EQ(Drain(&queue), (std::vector<Message>{{2, "b", false}}));
}

TEST(EventQueueTest, UnreadAndPutBackMessagesComeFirstNextTime) {
    CEventQueue queue;
    for (uint32_t i = 0; i < 5; ++i)
        queue.Post(10 + i, nullptr, 0);
    {
        CEventQueueReader reader(&queue);
        uint32_t id;
        uint32_t bytes;
        bool source;
        ASSERT_TRUE(reader.Next(&id, &bytes, &source));
        EXPECT_EQ(id, 10u);
        ASSERT_TRUE(reader.Next(&id, &bytes, &source));
        EXPECT_EQ(id, 11u);
        reader.PutBack(id, bytes, source);
        ASSERT_TRUE(reader.Next(&id, &bytes, &source));
        EXPECT_EQ(id, 11u);
        // Message 11 is put back for the second time and not read again, so it must head the next
        // drain.
        reader.PutBack(id, bytes, source);
        // The reader holds all the chunks, so this goes into another one, which must end up behind
        // the returned messages.
        queue.Post(20, nullptr, 0);
    }
    std::vector<Message> rest = Drain(&queue);
    ASSERT_EQ(rest.size(), 5u);
    const uint32_t ids[] = {11, 12, 13, 14, 20};
    for (size_t i = 0; i < rest.size(); ++i)
        EXPECT_EQ(rest[i].id, ids[i]);
}

TEST(EventQueueTest, TheQuitEventClosesTheQueue) {
    CEventQueue queue;
    EXPECT_TRUE(queue.Post(3, "x", 1));
    EXPECT_TRUE(queue.Post(EVENT_QUIT, nullptr, 0));
    EXPECT_FALSE(queue.Post(3, "y", 1));
    EventPart part = {"z", 1};
    EXPECT_FALSE(queue.PostApp(1, 2, &part, 1, false));
    // A second quit is refused like any other post, so the drain finds just one.
    EXPECT_FALSE(queue.Post(EVENT_QUIT, nullptr, 0));
    std::vector<Message> messages = Drain(&queue);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].id, EVENT_QUIT);
}

TEST(EventQueueTest, ApplicationMessagesCarryTheirHeadAndParts) {
    CEventQueue queue;
    queue.SetDefaultSource(true);
    EventPart parts[2] = {{"hello ", 6}, {"world", 5}};
    ASSERT_TRUE(queue.PostApp(77, 8, parts, 2, false));
    std::vector<Message> messages = Drain(&queue);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, EVENT_APP);
    EXPECT_TRUE(messages[0].source);
    ASSERT_EQ(messages[0].data.size(), sizeof(EventAppHead) + 11);
    EventAppHead head;
    std::memcpy(&head, messages[0].data.data(), sizeof(head));
    EXPECT_EQ(head.sourceId, 77u);
    EXPECT_EQ(head.code, 8u);
    // The head counts the parts alone, not its own size.
    EXPECT_EQ(head.bytes, 11u);
    EXPECT_EQ(messages[0].data.substr(sizeof(head)), "hello world");
}

TEST(EventQueueTest, DataBeyondSixteenBitsIsRefusedAndLogged) {
    // Static, because the sink is a lambda without captures and can reach no local.
    static std::vector<std::wstring> s_logged;
    LogSinkAdd([](int, const wchar_t* text) { s_logged.push_back(text); });
    CEventQueue queue;
    std::string big(70000, 'b');
    EXPECT_FALSE(queue.Post(5, big.data(), 65536));
    // Each part would fit by itself; it is the sum of 70000 that is refused.
    EXPECT_FALSE(queue.Post(5, big.data(), 40000, big.data(), 30000, true));
    // One byte more than fits beside the head. The total is then 65536, the number logged for
    // event 35, which is EVENT_APP.
    EventPart part = {big.data(), 65535 - uint32_t(sizeof(EventAppHead)) + 1};
    EXPECT_FALSE(queue.PostApp(1, 1, &part, 1, false));
    part.bytes -= 1;
    EXPECT_TRUE(queue.PostApp(1, 1, &part, 1, false));
    EXPECT_TRUE(queue.Post(5, big.data(), 65535));
    std::vector<Message> messages = Drain(&queue);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].data.size(), 65535u);
    EXPECT_EQ(messages[1].data, big.substr(0, 65535));
    EXPECT_EQ(s_logged, (std::vector<std::wstring>{L"Event 5: 65536 bytes of data is too much for one message",
                                                   L"Event 5: 70000 bytes of data is too much for one message",
                                                   L"Event 35: 65536 bytes of data is too much for one message"}));
}

// Order is promised for each poster's own messages, not between posters, so every poster has its
// own id and its own counter.
TEST(EventQueueTest, ConcurrentPostersLoseNothingAndKeepTheirOrder) {
    CEventQueue queue;
    const uint32_t POSTERS = 4;
    const uint32_t EACH = 20000;
    std::vector<std::thread> posters;
    for (uint32_t p = 0; p < POSTERS; ++p) {
        posters.emplace_back([&queue, p] {
            for (uint32_t i = 0; i < EACH; ++i) {
                uint32_t value = i;
                queue.Post(100 + p, &value, sizeof(value));
            }
        });
    }
    uint32_t next[POSTERS] = {};
    uint32_t received = 0;
    bool ordered = true;
    // Drains while the posters are still running, so chunks are taken, emptied and reused under
    // load. The loop ends only when all 80000 messages are in: a lost one shows as a hang, not as
    // a failed check.
    while (received < POSTERS * EACH) {
        for (const Message& message : Drain(&queue)) {
            uint32_t value;
            std::memcpy(&value, message.data.data(), sizeof(value));
            // The counter moves on after a mismatch too, so one wrong value does not end the run
            // but leaves ordered false for good.
            ordered &= value == next[message.id - 100]++;
            ++received;
        }
    }
    for (std::thread& poster : posters)
        poster.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(received, POSTERS * EACH);
    EXPECT_TRUE(queue.IsEmpty());
}
