// The command walk: framing, stepping, results and the one-thread rule.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/gr/ddi.h"
#include "engine/gr/dx9/dx9.h"
#include "testkit/death.h"

namespace {

// A command buffer built word by word.
struct Buffer {
    std::vector<uint32_t> words;

    // The size word counts the 8 header bytes plus the payload: one payload word gives 12, the
    // type, then the word. Returning the buffer lets calls chain.
    Buffer& Command(uint32_t type, std::vector<uint32_t> payload = {}) {
        words.push_back(uint32_t(8 + 4 * payload.size()));
        words.push_back(type);
        words.insert(words.end(), payload.begin(), payload.end());
        return *this;
    }
    // A draw batch holding one geoset draw, stepped over whole.
    Buffer& Batch() {
        // Sixteen bytes of batch header plus sixteen of the geoset record: the batch length of 32
        // covers its own header, matching the eight words written below.
        const uint32_t bytes = 16 + 16;
        words.insert(words.end(), {16, DDI_CMD_DRAW_BATCH, 0, bytes, 16, DDI_CMD_DRAW_GEOSET, 0, 0});
        return *this;
    }
    // The byte count is passed separately from the words, so a test can claim a length that cuts a
    // command short.
    int32_t Run(uint32_t byteCount) const { return Dx9DdiProcess(0, byteCount, words.data()); }
    int32_t Run() const { return Run(uint32_t(words.size() * 4)); }
};

}  // namespace

// A later result replaces an earlier one, failure included, so each row puts the deciding command
// last.
TEST(Dx9Dispatch, AnswersTheLastCommandsResult) {
    struct {
        const char* what;
        Buffer buffer;
        int32_t result;
    } const CASES[] = {
        {"unknown then known", Buffer().Command(19).Command(DDI_CMD_TEXTURE_UPDATE, {0}), DDI_RESULT_OK},
        {"known then unknown", Buffer().Command(DDI_CMD_TEXTURE_UPDATE, {0}).Command(31), DDI_RESULT_FAILED},
        {"shader draw at top level", Buffer().Command(DDI_CMD_DRAW_SHADER).Command(DDI_CMD_TEXTURE_UPDATE, {0}),
         DDI_RESULT_OK},
        {"code above the table", Buffer().Command(35), DDI_RESULT_FAILED},
        {"batch stepped whole", Buffer().Batch().Command(19), DDI_RESULT_FAILED},
        {"two batches without a device", Buffer().Batch().Batch(), DDI_RESULT_NO_DEVICE},
        {"batch then known", Buffer().Batch().Command(DDI_CMD_TEXTURE_UPDATE, {0}), DDI_RESULT_OK},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(c.result, c.buffer.Run()) << c.what;
    // With no bytes there is no command to fail, and the walk answers OK.
    EXPECT_EQ(DDI_RESULT_OK, Buffer().Run(0));
}

TEST(Dx9Dispatch, BrokenFramingEndsTheWalkWithoutDispatching) {
    Buffer past = Buffer().Command(DDI_CMD_TEXTURE_UPDATE, {0});
    EXPECT_EQ(DDI_RESULT_FAILED, past.Run(10));  // the command runs past the buffer's end
    Buffer shortSize;
    // A size of 4 is less than the 8-byte header it should include.
    shortSize.words = {4, DDI_CMD_TEXTURE_UPDATE, 0};
    EXPECT_EQ(DDI_RESULT_FAILED, shortSize.Run());
    Buffer zero;
    // A size of zero would never advance the walk, so it has to end it.
    zero.words = {0, DDI_CMD_TEXTURE_UPDATE};
    EXPECT_EQ(DDI_RESULT_FAILED, zero.Run());
    // A batch whose bytes reach past the buffer is not drawn: its geoset draw would assert.
    Buffer batch;
    // The batch claims 64 bytes while the buffer holds 32.
    batch.words = {16, DDI_CMD_DRAW_BATCH, 0, 64, 16, DDI_CMD_DRAW_GEOSET, 0, 0};
    EXPECT_EQ(DDI_RESULT_FAILED, batch.Run());
    Buffer tail = Buffer().Command(DDI_CMD_TEXTURE_UPDATE, {0});
    // The first command is whole at 12 bytes, so the failure expected here comes from the leftover
    // word alone.
    tail.words.push_back(0);
    EXPECT_EQ(DDI_RESULT_FAILED, tail.Run(16));  // four bytes left: no header fits
}

TEST(Dx9Dispatch, NullBackEndAnswersUnsupported) {
    uint32_t create[4] = {16, DDI_CMD_CREATE_DEVICE, 0, 0};
    EXPECT_EQ(DDI_RESULT_UNSUPPORTED, NullDdiProcess(1, sizeof(create), create));
    // The answer is the same with no bytes and a null pointer.
    EXPECT_EQ(DDI_RESULT_UNSUPPORTED, NullDdiProcess(1, 0, nullptr));
}

TEST(Dx9DispatchDeathTest, ProgrammingErrorsAssert) {
    EXPECT_ASSERTION(Buffer().Command(DDI_CMD_RELEASE, {DDI_TYPE_MODEL, 1}).Run(),
                     "No valid case for switch variable 'cmd.type'");
    // The same record inside Batch() raises no assertion in the tests above, because the walk
    // steps over a batch whole.
    EXPECT_ASSERTION(Buffer().Command(DDI_CMD_DRAW_GEOSET, {0, 0}).Run(),
                     "Encountered draw command outside of draw batch");
    EXPECT_ASSERTION(
        {
            Buffer().Run(0);  // ties the back end to this thread
            std::thread other([] { Buffer().Run(0); });
            other.join();
        },
        "s_threadId == threadId");
}
