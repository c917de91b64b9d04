// Accumulated lists, the dialogue stream, the explored map's runs and marks, and the score table.
#include "client/char/cli/chcliui_test.h"

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"

namespace {

class CharAccumTest : public CharUiTest {
protected:
    // A map transfer of `bytes` for a map of `x` by `y`, sent in one chunk.
    static void MapTransfer(uint32_t x, uint32_t y, const std::vector<uint8_t>& bytes) {
        Receive({138, x, y, uint32_t(bytes.size())});
        if (bytes.empty())
            return;
        std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        Receive(Join({137, uint32_t(words.size())}, words));
    }

    // A block of runs: its 16-bit length, then the bytes.
    static std::vector<uint8_t> Block(const std::vector<uint8_t>& runs) {
        std::vector<uint8_t> block = {uint8_t(runs.size()), uint8_t(runs.size() >> 8)};
        block.insert(block.end(), runs.begin(), runs.end());
        return block;
    }

    static std::vector<uint32_t> MapWords() {
        const uint32_t* bits = CharCliMapGetBits();
        const CharCliMapDims* dims = CharCliMapGetDims();
        return bits ? std::vector<uint32_t>(bits, bits + dims->x * dims->y / 32) : std::vector<uint32_t>();
    }
};

}  // namespace

TEST_F(CharAccumTest, ATradeListPostsPairedListsAndEmptiesThem) {
    uint32_t count = 0;
    Listen({UI_MSG_VENDOR_TRADE_LIST}, [&](uint32_t, const void* data, uintptr_t) {
        count = static_cast<const uint32_t*>(data)[1];
    });
    Receive({131, 3, 1, 2, 3});
    Receive({215, 2, 4, 5});
    Receive({223, 1, 1, 6});
    Receive({133, 7});
    EXPECT_EQ(count, 3u);
    Receive({131, 1, 9});
    EXPECT_EQ(ICharCliGetContext()->accumIntList[0].Count(), 1u);
    EXPECT_EQ(ICharCliGetContext()->accumIntList[1].Count(), 0u);
    // Lists that do not pair up are dropped with a warning.
    CTestLogCapture log;
    count = 0;
    Receive({133, 7});
    EXPECT_TRUE(Logged(log, L"Game message 133: lists of unequal length 1"));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ICharCliGetContext()->accumIntList[0].Count(), 0u);
}

TEST_F(CharAccumTest, DialogueElementsOpenTheWindowOnlyForANewSpeaker) {
    std::vector<std::vector<uint32_t>> heard;
    Listen({UI_MSG_AGENT_DIALOG}, [&](uint32_t, const void* data, uintptr_t) {
        const uint32_t* head = static_cast<const uint32_t*>(data);
        heard.push_back({head[0], head[1], head[2], head[3]});
    });
    Receive({195, 12});
    Receive({194, 4, 40});
    Receive({194, 4, 41});
    // Kind 10 pairs up list 0; other kinds post nothing but empty it.
    Receive({131, 2, 0x80000005, 6});
    Receive({202, 11});
    EXPECT_EQ(ICharCliGetContext()->accumIntList[0].Count(), 0u);
    Receive({131, 2, 0x80000005, 6});
    std::vector<uint32_t> pairs;
    Listen({UI_MSG_AGENT_DIALOG}, [&](uint32_t, const void* data, uintptr_t) {
        struct Pairs {
            uint32_t head[4];
            uint32_t count;
            const uint32_t* pairs;
        };
        const Pairs* message = static_cast<const Pairs*>(data);
        pairs.assign(message->pairs, message->pairs + 2 * message->count);
    });
    Receive({202, 10});
    EXPECT_EQ(heard, (std::vector<std::vector<uint32_t>>{{4, 12, 40, 1}, {4, 12, 41, 0}}));
    EXPECT_EQ(pairs, (std::vector<uint32_t>{5, 1, 6, 0}));
    CTestLogCapture log;
    Receive(Join({196, 2}, TextSlots(L"hi", 122)));
    EXPECT_TRUE(Logged(log, L"Game message 196: dialogue text without its list"));
}

// The server names a service's kind and, by its message, what follows the head: a service whose
// message does not carry what the kind's page reads would be read past its end.
TEST_F(CharAccumTest, AServiceWhoseMessageLacksWhatItsPageReadsIsDropped) {
    std::vector<uint32_t> kinds;
    Listen({UI_MSG_AGENT_DIALOG},
           [&](uint32_t, const void* data, uintptr_t) { kinds.push_back(static_cast<const uint32_t*>(data)[0]); });
    Receive({195, 12});
    const uint32_t ONE_AND_A_HALF = 0x3FC00000;
    const struct {
        std::vector<uint32_t> message;
        bool posted;
    } cases[] = {
        {{194, 1, 5}, false},
        {{194, 4, 5}, true},
        {{200, 6, 9}, true},
        {{200, 5, 9}, false},
        {{199, 5, 1, 2}, true},
        {{199, 6, 1, 2}, true},
        {{198, 10, 0, 2, 7, 8}, false},
        {{198, 4, 0, 2, 7, 8}, true},
        {{201, 1, ONE_AND_A_HALF}, true},
        {{201, 10, ONE_AND_A_HALF}, false},
        {{204, 12, 1, 2, 3}, true},
        {{199, 2, 1, 2}, false},
    };
    for (const auto& c : cases) {
        kinds.clear();
        CTestLogCapture log;
        Receive(c.message);
        EXPECT_EQ(kinds, c.posted ? std::vector<uint32_t>{c.message[1]} : std::vector<uint32_t>{})
            << c.message[0] << " " << c.message[1];
        const std::wstring dropped =
            L"CharCliDialog: a service of kind " + std::to_wstring(c.message[1]) + L" without the data its page reads";
        EXPECT_EQ(Logged(log, dropped.c_str()), !c.posted) << c.message[0] << " " << c.message[1];
    }
}

TEST_F(CharAccumTest, TheMapsRunsFillEachBandFromClearedCells) {
    const struct {
        std::vector<uint8_t> runs;
        uint32_t word;
        uint32_t expected;
    } cases[] = {
        // An empty first run, then six set cells and 26 cleared ones.
        {{0, 5, 25}, 0, 0x3F},
        // 265 cleared cells, 5 set and 18 cleared: word 8 holds bits 9 to 13.
        {{255, 10, 4, 17}, 8, 0x3E00},
        // A run that reaches the block's end ends the block: nothing is stored.
        {{3, 255, 255}, 0, 0},
    };
    for (const auto& c : cases) {
        MapTransfer(1024, 16, Block(c.runs));
        std::vector<uint32_t> words = MapWords();
        ASSERT_EQ(words.size(), 512u);
        EXPECT_EQ(words[c.word], c.expected) << int(c.runs[0]);
    }
    // The second band starts at its own first word.
    std::vector<uint8_t> data = Block({31});
    std::vector<uint8_t> second = Block({0, 31});
    data.insert(data.end(), second.begin(), second.end());
    MapTransfer(32, 32, data);
    EXPECT_EQ(MapWords()[16], 0xFFFFFFFFu);
    EXPECT_EQ(MapWords()[0], 0u);
}

TEST_F(CharAccumTest, AnEmptyTransferClearsTheMapWithoutAPost) {
    uint32_t posts = 0;
    Listen({UI_MSG_MAP_EXPLORED_CHANGED}, [&](uint32_t, const void*, uintptr_t) { ++posts; });
    MapTransfer(64, 32, {});
    EXPECT_EQ(MapWords(), std::vector<uint32_t>(64, 0));
    EXPECT_EQ(posts, 0u);
    // Cell (0, 0) marks cells 0 and 1 of rows 0 and 1; the last column marks the last two.
    Receive({139, 0, 0});
    Receive({139, 63, 31});
    std::vector<uint32_t> words = MapWords();
    EXPECT_EQ(words[0], 3u);
    EXPECT_EQ(words[2], 3u);
    EXPECT_EQ(words[61], 0xC0000000u);
    EXPECT_EQ(words[63], 0xC0000000u);
    EXPECT_EQ(posts, 2u);
}

TEST_F(CharAccumTest, MapDataTheBitmapCannotTakeIsRefused) {
    MapTransfer(64, 16, {});
    const struct {
        std::vector<uint32_t> words;
        const wchar_t* warning;
    } cases[] = {
        {{138, 33, 16, 0}, L"Game message 138: map width 33"},
        {{138, 65536, 65536, 0}, L"Game message 138: map cells"},
        {{138, 64, 16, 0x7FFFFFFF}, L"Game message 138: map data bytes"},
        {{137, 1, 0}, L"Game message 137: map data without a transfer"},
        {{139, 64, 0}, L"Game message 139: explored cell 64"},
        {{139, 0, 16}, L"Game message 139: explored cell 16"},
    };
    for (const auto& c : cases) {
        CTestLogCapture log;
        Receive(c.words);
        EXPECT_TRUE(Logged(log, c.warning)) << c.words[0];
    }
    EXPECT_EQ(MapWords(), std::vector<uint32_t>(32, 0));
}

TEST_F(CharAccumTest, ScoresOfTwoSlicesFillTheirRowsInMaskOrder) {
    std::vector<uint32_t> words;
    for (uint32_t i = 1; i <= 12; ++i)
        words.push_back(i);
    Receive(Join({190, 12}, words));
    Receive({192, 2, (1u << 2) | (1u << 5)});
    uint32_t index = 0;
    EXPECT_EQ(CharCliScoreEnum(&index), 2u);
    EXPECT_EQ(CharCliScoreEnum(&index), 5u);
    EXPECT_EQ(CharCliScoreEnum(&index), 0u);
    TArray<uint32_t> values;
    CharCliScoreGetValues(5, 1, &values);
    EXPECT_EQ(std::vector<uint32_t>(values.begin(), values.end()), (std::vector<uint32_t>{8, 11}));
    // Slice 2 for row 7 alone: its earlier slices are zero, row 2 keeps two.
    Receive({190, 3, 20, 21, 22});
    Receive({193, 2, 1u << 7});
    values.SetCount(0);
    CharCliScoreGetValues(7, 0, &values);
    EXPECT_EQ(std::vector<uint32_t>(values.begin(), values.end()), (std::vector<uint32_t>{0, 0, 20}));
    values.SetCount(0);
    CharCliScoreGetValues(2, 0, &values);
    EXPECT_EQ(values.Count(), 2u);
    CTestLogCapture log;
    Receive({190, 3, 1, 2, 3});
    Receive({193, 5, 1});
    Receive({190, 2, 1, 2});
    Receive({192, 1, 1});
    EXPECT_TRUE(Logged(log, L"Game message 193: score data for slice 5"));
    EXPECT_TRUE(Logged(log, L"Game message 192: score data for slice 1"));
    EXPECT_EQ(ICharCliGetContext()->scoreTable.timeSliceCount, 3u);
}

TEST_F(CharAccumTest, AContentFileIsRequestedOnce) {
    Receive({105, 77});
    Receive({105, 77});
    Receive({105, 12});
    EXPECT_EQ(ICharCliGetContext()->downloadIdArray.Count(), 2u);
    EXPECT_EQ(ICharCliGetContext()->downloadIdArray[0], 12u);
}
