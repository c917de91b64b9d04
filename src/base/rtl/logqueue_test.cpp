/*
 * Drives the log queue through its public calls: messages are logged, readers placed before or
 * after them, and the texts read, visited or counted. The queue is shared by the whole process, so
 * each test that opens readers closes them, which also frees what they kept. Message counts are
 * checked between steps because they show when a message is freed, which the texts read cannot
 * show.
 */
#include "base/rtl/logqueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/rtl/log.h"
#include "testkit/death.h"

namespace {

// Everything `reader` reads until nothing waits.
std::vector<std::wstring> ReadAll(LogQueueReader* reader) {
    std::vector<std::wstring> texts;
    int severity = -1;
    // Each text is copied into a string at once, because the next read may free the message behind
    // the pointer.
    while (const wchar_t* text = LogQueueRead(reader, &severity))
        texts.push_back(text);
    // The start value -1 is no answer of the queue, so this proves that the last read wrote the
    // severity.
    EXPECT_EQ(severity, LOG_QUEUE_NONE);
    return texts;
}

}  // namespace

TEST(LogQueueTest, NothingIsKeptWhileNoReaderIsOpen) {
    // The queue's sink is added when the first reader opens, so this message never reaches the
    // queue.
    LogMsg(0, "before any reader");
    LogQueueReader* reader = LogQueueOpen(LOG_QUEUE_FROM_START);
    EXPECT_TRUE(ReadAll(reader).empty());
    LogQueueClose(reader);
    EXPECT_EQ(LogQueueTestMessageCount(), 0u);
}

TEST(LogQueueTest, ReadersPlacedAtTheStartReadWhatOthersKept) {
    LogQueueReader* keeper = LogQueueOpen(0);  // never reads, as at start-up
    LogMsg(0, "one");
    LogMsg(2, "two");
    LogMsgUnicode(3, L"three");

    LogQueueReader* fromStart = LogQueueOpen(LOG_QUEUE_FROM_START);
    LogQueueReader* fromNow = LogQueueOpen(0);
    int severity = -1;
    EXPECT_STREQ(LogQueueRead(fromStart, &severity), L"one");
    EXPECT_EQ(severity, 0);
    EXPECT_STREQ(LogQueueRead(fromStart, &severity), L"two");
    EXPECT_EQ(severity, 2);
    EXPECT_STREQ(LogQueueRead(fromStart, &severity), L"three");
    EXPECT_EQ(severity, 3);
    EXPECT_EQ(LogQueueRead(fromStart, &severity), nullptr);
    EXPECT_EQ(severity, LOG_QUEUE_NONE);
    // This reader was placed after "three", so the older messages lie behind it although the
    // keeper still holds them.
    EXPECT_EQ(LogQueueRead(fromNow, &severity), nullptr);

    LogMsg(1, "four");
    EXPECT_EQ(ReadAll(fromNow), std::vector<std::wstring>{L"four"});
    EXPECT_EQ(ReadAll(fromStart), std::vector<std::wstring>{L"four"});
    LogQueueClose(fromStart);
    LogQueueClose(fromNow);
    EXPECT_EQ(LogQueueTestMessageCount(), 4u);  // the keeper still keeps them
    LogQueueClose(keeper);
    EXPECT_EQ(LogQueueTestMessageCount(), 0u);
}

TEST(LogQueueTest, AMessageGoesOnceEveryReaderHasPassedIt) {
    LogQueueReader* first = LogQueueOpen(0);
    LogQueueReader* second = LogQueueOpen(0);
    LogMsg(0, "shared");
    LogMsg(0, "next");
    int severity;
    EXPECT_STREQ(LogQueueRead(first, &severity), L"shared");
    EXPECT_STREQ(LogQueueRead(first, &severity), L"next");
    EXPECT_EQ(LogQueueTestMessageCount(), 2u);  // the second reader has not read "shared"
    const wchar_t* text = LogQueueRead(second, &severity);
    EXPECT_STREQ(text, L"shared");
    EXPECT_EQ(LogQueueTestMessageCount(), 2u);  // handed out: valid until the second reads again
    EXPECT_STREQ(LogQueueRead(second, &severity), L"next");
    // The second reader now stands before "next", which leaves "shared" ahead of every reader, and
    // it is freed. "next" stays although both were handed it: a text must live until its reader
    // reads again or closes.
    EXPECT_EQ(LogQueueTestMessageCount(), 1u);
    LogQueueClose(first);
    LogQueueClose(second);
    EXPECT_EQ(LogQueueTestMessageCount(), 0u);
}

// The crash report copies the log through a visit, which needs no reader of its own.
TEST(LogQueueTest, VisitSeesWhatAReaderFromTheStartReadsAndChangesNothing) {
    LogQueueReader* keeper = LogQueueOpen(0);
    LogMsg(0, "one");
    LogQueueReader* between = LogQueueOpen(0);
    LogMsg(2, "two");
    int severity;
    EXPECT_STREQ(LogQueueRead(between, &severity), L"two");

    std::vector<std::wstring> visited;
    // A plain function pointer can carry no captures, so the vector travels through the context
    // argument.
    LogQueueVisit(
        [](void* context, int severity, const wchar_t* text) {
            static_cast<std::vector<std::wstring>*>(context)->push_back(std::to_wstring(severity) + L" " + text);
        },
        &visited);
    EXPECT_EQ(visited, (std::vector<std::wstring>{L"0 one", L"2 two"}));
    EXPECT_EQ(LogQueueTestMessageCount(), 2u);
    LogQueueReader* fromStart = LogQueueOpen(LOG_QUEUE_FROM_START);
    EXPECT_EQ(ReadAll(fromStart), (std::vector<std::wstring>{L"one", L"two"}));
    // The visit left this reader's mark alone: "two" still counts as handed out and is skipped.
    EXPECT_EQ(ReadAll(between), std::vector<std::wstring>{});
    LogQueueClose(fromStart);
    LogQueueClose(between);
    LogQueueClose(keeper);
}

TEST(LogQueueTest, AReaderThatNeverReadsKeepsOnlyTheNewest) {
    LogQueueReader* keeper = LogQueueOpen(0);
    LogQueueReader* reading = LogQueueOpen(0);
    LogMsg(0, "message %u", 0u);
    int severity;
    const wchar_t* handed = LogQueueRead(reading, &severity);
    ASSERT_STREQ(handed, L"message 0");

    // 1524 messages are logged and 1024 stay: message 0, pinned by the reader it was handed to,
    // and the newest 1023, which are 501 to 1523.
    const uint32_t logged = LOG_QUEUE_RETAIN_MAX + 500;
    for (uint32_t i = 1; i < logged; ++i)
        LogMsg(0, "message %u", i);
    // The limit holds; the one message a reader was just handed stays among them.
    EXPECT_EQ(LogQueueTestMessageCount(), LOG_QUEUE_RETAIN_MAX);
    EXPECT_STREQ(handed, L"message 0");

    std::vector<std::wstring> newest = ReadAll(reading);
    ASSERT_EQ(newest.size(), size_t(LOG_QUEUE_RETAIN_MAX - 1));
    EXPECT_EQ(newest.front(), L"message " + std::to_wstring(logged - LOG_QUEUE_RETAIN_MAX + 1));
    EXPECT_EQ(newest.back(), L"message " + std::to_wstring(logged - 1));

    // Message 0 is among these 1024, as the keeper at the front still holds it; the other reader
    // got one fewer because it had already been handed that message.
    LogQueueReader* report = LogQueueOpen(LOG_QUEUE_FROM_START);
    EXPECT_EQ(ReadAll(report).size(), size_t(LOG_QUEUE_RETAIN_MAX));
    LogQueueClose(report);
    LogQueueClose(reading);
    LogQueueClose(keeper);
    EXPECT_EQ(LogQueueTestMessageCount(), 0u);
}

TEST(LogQueueTest, EveryMessageFromManyThreadsArrivesOnce) {
    LogQueueReader* reader = LogQueueOpen(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, since the loop variable changes while the
        // threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                LogMsg(0, "%d:%d", t, i);
        });
    }
    size_t read = 0;
    // Reads while the threads still log. The 800 messages stay below the retention limit, so none
    // can be trimmed unread. The idle count ends the loop after 200 empty rounds in all, even if
    // the threads are slow.
    for (int idle = 0; idle < 200;) {
        std::vector<std::wstring> texts = ReadAll(reader);
        read += texts.size();
        if (texts.empty())
            ++idle;
        if (read == 800)
            break;
    }
    for (std::thread& thread : threads)
        thread.join();
    // With all threads joined nothing more can arrive, so this read picks up whatever the loop
    // left.
    read += ReadAll(reader).size();
    EXPECT_EQ(read, 800u);
    LogQueueClose(reader);
}

TEST(LogQueueTest, NullReadersAreFatal) {
    int severity;
    // The expected texts are the message LogQueueClose gives its assertion and the expression
    // LogQueueRead asserts.
    EXPECT_ASSERTION(LogQueueClose(nullptr), "logQ");
    EXPECT_ASSERTION(LogQueueRead(nullptr, &severity), "node");
}
