/*
 * Checks the composite tables from file bytes to lookups: CpsTestWrite turns a JSON description
 * into a file, CompositeDataLoadBytes or CompositeDataTryLoad fills the module's tables, and the
 * getters read them back. The tables are shared by the whole process, so a test that reads lists
 * or records loads its own file first. Two tests go through the scratch archive to cover deletion
 * and the fatal stop, and the fuzz test walks whatever altered bytes leave in the tables.
 */
#include "client/composite/data/cpsdata.h"

#include <vector>

#include "client/composite/data/cpsdata_test.h"
#include "testkit/archive.h"
#include "testkit/death.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// Two races; record 1 a body part of profession 7 with both sexes' geometry and a texture,
// record 2 an overlay item with only its stand-alone model.
const char* const SAMPLE =
    R"({"races": 2,
        "lists": [[0, 1, 3, [1, 2]], [1, 7, 3, [2]], [0, 7, 4, [1]], [0, 9, 5, [2, 1]]],
        "items": [{"word": 0},
                  {"word": 31195136, "files": {"0": 4096, "1": 4100, "5": 4200}},
                  {"word": 58736640, "files": {"10": 123456789}}]})";

// Copies a type list out for comparison. The count starts at 99 so that a lookup that fails to set
// it shows up; null with count 0 makes an empty vector. The arguments run type, race, profession,
// while a list in SAMPLE reads race, profession, type.
std::vector<uint16_t> List(uint32_t type, uint32_t race, uint32_t profession) {
    uint32_t count = 99;
    const uint16_t* ids = CompositeDataGetList(type, race, profession, &count);
    EXPECT_EQ(ids == nullptr, count == 0);
    return std::vector<uint16_t>(ids, ids + count);
}

using Ids = std::vector<uint16_t>;

class CpsData : public CpsTestArchive {};

TEST_F(CpsData, ReadsTheWritersListsAndRecords) {
    std::string file = CpsTestWrite(SAMPLE);
    ASSERT_TRUE(CompositeDataLoadBytes(file.data(), uint32_t(file.size())));
    EXPECT_EQ(Ids({1, 2}), List(3, 0, 1));
    EXPECT_EQ(Ids({2}), List(3, 1, 7));
    EXPECT_EQ(Ids({2, 1}), List(5, 0, 9));

    uint32_t count = 0;
    CompositeDataGetItems(&count);
    EXPECT_EQ(3u, count);
    const CompositeDataItem* body = CompositeDataGetItem(1);
    ASSERT_TRUE(body);
    // 31195136 is 7 << 22 | 7 << 18 and has no slot bits. The file's word gains one for each file
    // given: slots 0, 1 and 5 make 0x1 + 0x2 + 0x20 = 0x23.
    EXPECT_EQ(31195136u | 0x23u, body->word);
    EXPECT_EQ(7u, CompositeItemProfession(body->word));
    EXPECT_EQ(7u, CompositeItemKind(body->word));
    const uint32_t bodyFiles[COMPOSITE_DATA_FILE_SLOTS] = {4096, 4100, 0, 0, 0, 4200, 0, 0, 0, 0, 0};
    for (uint32_t slot = 0; slot < COMPOSITE_DATA_FILE_SLOTS; ++slot)
        EXPECT_EQ(bodyFiles[slot], body->file[slot]) << slot;
    const CompositeDataItem* item = CompositeDataGetItem(2);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->word & COMPOSITE_ITEM_OVERLAY);
    EXPECT_EQ(14u, CompositeItemKind(item->word));
    EXPECT_EQ(123456789u, item->file[10]);
}

TEST_F(CpsData, AnEmptyListFallsBackToTheRaceOfTheProfessionsChapter) {
    std::string file = CpsTestWrite(SAMPLE);
    ASSERT_TRUE(CompositeDataLoadBytes(file.data(), uint32_t(file.size())));
    // In row {3, 0, 7} race 0 has no such list, so chapter 2 gives race 2 - 1 = 1, whose list is
    // {2}. The fallback is tried once: if that list is empty too, the answer is empty.
    struct Case {
        uint32_t type, race, profession;
        Ids ids;
    } cases[] = {
        {4, 0, 7, {1}},       // the race's own list
        {4, 1, 7, {}},        // chapter 2 gives race 1 itself, empty too
        {3, 0, 7, {2}},       // chapter 2 gives race 1
        {5, 1, 9, {2, 1}},    // chapter 3 gives race 2, which the file lacks: race 0
        {3, 1, 1, {1, 2}},    // chapter 0 gives race 0
        {6, 0, 1, {}},        // empty there too
        {3, 2, 1, {}},        // a race past the file
        {3, 0, 11, {}},       // profession out of range
        {20, 0, 1, {}},       // type out of range
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ids, List(c.type, c.race, c.profession)) << c.type << " " << c.race << " " << c.profession;
}

TEST_F(CpsData, ListsPastTheFirst65535IdsResolve) {
    // Two lists of 40000 ids put the third at offset 80000. Cut to 16 bits that would be 80000 -
    // 65536 = 14464, inside the first list, and the lookup would give ones instead of 7, 8, 9.
    std::string many = "[1";
    for (int i = 1; i < 40000; ++i)
        many += ",1";
    many += "]";
    std::string file = CpsTestWrite(R"({"races": 1, "lists": [[0, 0, 0, )" + many + "], [0, 0, 1, " + many +
                                    R"(], [0, 0, 2, [7, 8, 9]]], "items": [{"word": 0}]})");
    ASSERT_TRUE(CompositeDataLoadBytes(file.data(), uint32_t(file.size())));
    EXPECT_EQ(Ids({7, 8, 9}), List(2, 0, 0));
    EXPECT_EQ(40000u, List(1, 0, 0).size());
}

// The last record ends with the file id of slot 10, so losing 1 byte leaves 3 bytes of that id and
// losing 4 leaves none; both fail. The tails stay under 4 bytes, because 4 would be read as
// another item word.
TEST_F(CpsData, StrayTailBytesLoadAndAShortFileIdDoesNot) {
    struct Case {
        const char* change;
        bool loads;
    } cases[] = {
        {R"("tail": "")", true},      {R"("tail": "ab")", true},   {R"("tail": "abcd")", true},
        {R"("tail": "abcdef")", true}, {R"("cut": 1)", false},      {R"("cut": 4)", false},
    };
    for (const Case& c : cases) {
        std::string json = SAMPLE;
        json.insert(json.rfind('}'), std::string(", ") + c.change);
        std::string file = CpsTestWrite(json);
        EXPECT_EQ(c.loads, CompositeDataLoadBytes(file.data(), uint32_t(file.size()))) << c.change;
        uint32_t count = 0;
        CompositeDataGetItems(&count);
        EXPECT_EQ(c.loads ? 3u : 0u, count) << c.change;
    }
    // A file that ends inside its lists, or has no bytes at all.
    std::string lists = CpsTestWrite(R"({"races": 1})");
    EXPECT_TRUE(CompositeDataLoadBytes(lists.data(), uint32_t(lists.size())));
    // One race with empty lists takes 1 + 11 * 20 * 2 = 441 bytes, so one byte less splits the
    // last list's count.
    EXPECT_FALSE(CompositeDataLoadBytes(lists.data(), uint32_t(lists.size() - 1)));
    EXPECT_FALSE(CompositeDataLoadBytes(lists.data(), 0));
}

TEST_F(CpsData, IdsPastTheRecordsAreRefused) {
    std::string file = CpsTestWrite(SAMPLE);
    ASSERT_TRUE(CompositeDataLoadBytes(file.data(), uint32_t(file.size())));
    CTestLogCapture log;
    EXPECT_TRUE(CompositeDataGetItem(2));
    EXPECT_FALSE(CompositeDataGetItem(3));
    EXPECT_FALSE(CompositeDataGetItem(0));
    EXPECT_FALSE(CompositeDataGetItem(0xFFFF));
    EXPECT_TRUE(log.Has(L"CompositeDataGetItem: no composite 3"));
}

TEST_F(CpsData, FileIdsWithBit31LeaveTheirSlotEmpty) {
    std::string file = CpsTestWrite(
        R"({"items": [{"word": 0}, {"word": 0, "files": {"1": 2147483648, "2": 4294967295, "3": 2147483647}}]})");
    // The refused ids are logged during the parse, so the capture has to exist before the load.
    CTestLogCapture log;
    // A refused id does not fail the load: its 4 bytes are consumed, and slot 3 still gets its own
    // id, the highest without bit 31.
    ASSERT_TRUE(CompositeDataLoadBytes(file.data(), uint32_t(file.size())));
    const CompositeDataItem* item = CompositeDataGetItem(1);
    ASSERT_TRUE(item);
    EXPECT_EQ(0u, item->file[1]);
    EXPECT_EQ(0u, item->file[2]);
    EXPECT_EQ(0x7FFFFFFFu, item->file[3]);
    EXPECT_TRUE(log.Has(L"Composite 1: file id 80000000 in slot 1 is no archive id"));
}

TEST_F(CpsData, TextureSlotsAreTheTwoSexesFourTextures) {
    for (uint32_t slot = 0; slot < COMPOSITE_DATA_FILE_SLOTS; ++slot)
        EXPECT_EQ(slot != 0 && slot != 5 && slot != 10, CompositeDataIsTextureFile(slot)) << slot;
}

TEST_F(CpsData, ACorruptFileIsDeletedAndAMissingOneNamed) {
    std::string file = CpsTestWrite(SAMPLE);
    Put(COMPOSITE_DATA_FILE_ID, file);
    EXPECT_EQ(CompositeDataTryLoad(COMPOSITE_DATA_FILE_ID), nullptr);
    EXPECT_EQ(file, TestReadArchiveFile(m_archive, COMPOSITE_DATA_FILE_ID));

    // Two bytes short, the last file id is incomplete. The load above had filled the tables, so
    // the count of 0 below shows that they were emptied, and the final load finds no file because
    // this one deleted it.
    Put(COMPOSITE_DATA_FILE_ID, file.substr(0, file.size() - 2));
    EXPECT_STREQ(CompositeDataTryLoad(COMPOSITE_DATA_FILE_ID), "Failed to parse composite data file (corrupt)");
    EXPECT_FALSE(FileExistsId(nullptr, COMPOSITE_DATA_FILE_ID, 0));
    uint32_t count = 9;
    CompositeDataGetItems(&count);
    EXPECT_EQ(0u, count);
    EXPECT_STREQ(CompositeDataTryLoad(COMPOSITE_DATA_FILE_ID), "Failed to open composite data file");
}

// Without the file, or with a corrupt one, the program stops: no character could be built.
TEST_F(CpsData, AMissingOrCorruptFileStopsTheProgram) {
    std::string file = CpsTestWrite(SAMPLE);
    const struct {
        std::string bytes;  // empty: no file
        const char* stop;
    } cases[] = {
        {"", "Failed to open composite data file"},
        {file.substr(0, 100), "Failed to parse composite data file \\(corrupt\\)"},
    };
    // The case without a file comes first, while the archive still lacks it. The 100 bytes of the
    // second end inside the type lists, which need at least 1 + 2 * 440 = 881 bytes for two races.
    for (const auto& c : cases) {
        if (!c.bytes.empty())
            Put(COMPOSITE_DATA_FILE_ID, c.bytes);
        // The child that runs the statement opens the archive for itself.
        CloseArchive();
        EXPECT_DEATH(
            {
                ArchiveSetDefault(ArchiveOpen(m_path.c_str(), FILE_OPEN_WRITE, nullptr, nullptr));
                CompositeDataLoad(COMPOSITE_DATA_FILE_ID);
            },
            c.stop);
        // The next Put and TearDown work on the parent's archive, which was closed above.
        m_archive = ArchiveOpen(m_path.c_str(), FILE_OPEN_WRITE, nullptr, nullptr);
        ArchiveSetDefault(m_archive);
    }
}

// Every list of every race and profession, and every record's files, read back after the parse.
TEST(CpsDataFuzz, ParsedTablesAreSafeToWalk) {
    // The second sample's word has every slot bit set and so takes 11 file ids; with 0 races each
    // lookup must return before the fallback indexes an empty table.
    std::vector<std::string> samples = {CpsTestWrite(SAMPLE), CpsTestWrite(R"({"races": 0, "items": [{"word": 0},
        {"word": 4294967295, "files": {"0": 1, "1": 2, "2": 3, "3": 4, "4": 5, "5": 6, "6": 7, "7": 8, "8": 9,
        "9": 10, "10": 11}}]})")};
    TestFuzz(samples, 0xC95D, 2000, [](const uint8_t* data, size_t bytes) {
        CompositeDataLoadBytes(data, uint32_t(bytes));
        uint32_t records = 0;
        const CompositeDataItem* items = CompositeDataGetItems(&records);
        uint32_t sum = 0;
        // The race count is one byte, at most 255, so race 255 is past the table in every run.
        for (uint32_t race = 0; race < 256; ++race)
            for (uint32_t profession = 0; profession < COMPOSITE_DATA_PROFESSIONS; ++profession)
                for (uint32_t type = 0; type < COMPOSITE_DATA_TYPES; ++type) {
                    uint32_t count = 0;
                    const uint16_t* ids = CompositeDataGetList(type, race, profession, &count);
                    // The parser does not compare list ids with the records, so an id is checked
                    // before it indexes them.
                    for (uint32_t i = 0; i < count; ++i)
                        if (ids[i] < records)
                            sum += items[ids[i]].word;
                }
        // Starts at 1 because id 0 is answered with null, which the loop would dereference.
        for (uint32_t id = 1; id < records; ++id)
            for (uint32_t file : CompositeDataGetItem(id)->file)
                sum += file;
        (void)sum;
    });
}

}  // namespace
