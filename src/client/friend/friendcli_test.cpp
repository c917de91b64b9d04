// The friend table through its requests and the login server's reports (codes 38, 39, 40 and
// 44): ids, categories, names, GUIDs and statuses, and the UI messages each posts.
#include "client/friend/friendcli.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "client/friend/friendint.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "testkit/logcapture.h"

namespace {

// Points at the running fixture's m_heard between SetUp and TearDown. While it is null the
// listener hands every message to FrameDefProc and records nothing.
std::vector<std::string>* s_friendHeard = nullptr;

// Keeps the low byte of each character, which is enough for the plain ASCII names of these tests.
std::string FriendNarrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

// Turns each friend message into one text line, so that a test can compare contents and order at
// once. A line starts with the low 12 bits of the message id in hex: 85 added, 86 request failed,
// 87 removed, 88 rename result, 89 changed.
uint32_t FriendListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!s_friendHeard || hdr->msgId < UI_MSG_FRIEND_ADDED || hdr->msgId > UI_MSG_FRIEND_CHANGED)
        return FrameDefProc(hdr, data, result);
    char text[16];
    std::snprintf(text, sizeof(text), "%X", unsigned(hdr->msgId & 0xFFF));
    std::string line = text;
    const FriendEntry* entry = *static_cast<const FriendEntry* const*>(data);
    // The words behind a leading pointer, as FriendChanged and FriendRenameResult lay them out.
    // The cases whose payload starts otherwise must not use it.
    const uint32_t* after = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data) + sizeof(void*));
    switch (hdr->msgId) {
    case UI_MSG_FRIEND_ADDED: {
        // This payload is the entry itself, while UI_MSG_FRIEND_CHANGED carries a pointer to one.
        const FriendEntry* added = static_cast<const FriendEntry*>(data);
        line += " " + std::to_string(added->id) + " " + FriendNarrow(added->friendName);
        break;
    }
    case UI_MSG_FRIEND_REMOVED:
        line += " " + std::to_string(*static_cast<const uint32_t*>(data));
        break;
    case UI_MSG_FRIEND_RENAME_RESULT:
        line += " " + FriendNarrow(*static_cast<const wchar_t* const*>(data)) + " " + std::to_string(after[0]);
        break;
    case UI_MSG_FRIEND_CHANGED:
        // The payload holds the values from before the change and the entry holds those after it.
        // "89 1 c1>2 s4>4" is entry 1 going from category 1 to 2 with its status still 4.
        line += " " + std::to_string(entry->id) + " c" + std::to_string(after[0]) + ">" +
                std::to_string(entry->category) + " s" + std::to_string(after[1]) + ">" + std::to_string(entry->status);
        break;
    // A failed request is recorded by its code alone, "86"; its result is left out.
    default:
        break;
    }
    s_friendHeard->push_back(line);
    return 0;
}

using FriendGuid = std::vector<uint8_t>;

// Seed 1 gives the bytes 1, 2, 3 and so on. Seed 0 gives all zeros, which the report handlers take
// as no GUID.
FriendGuid FriendGuidOf(uint8_t seed) {
    FriendGuid guid(FRIEND_GUID_BYTES);
    for (uint32_t i = 0; i < FRIEND_GUID_BYTES; ++i)
        guid[i] = seed ? uint8_t(seed + i) : 0;
    return guid;
}

// An event's data, field by field.
class CReport {
public:
    CReport& U32(uint32_t value) { return Raw(&value, 4); }
    CReport& Guid(const FriendGuid& guid) { return Raw(guid.data(), guid.size()); }
    CReport& Name(const std::wstring& name) {
        wchar_t field[FRIEND_NAME_CHARS] = {};
        // A name of FRIEND_NAME_CHARS characters fills the field and leaves no terminator, a case
        // the last test relies on.
        std::memcpy(field, name.data(), std::min<size_t>(name.size(), FRIEND_NAME_CHARS) * sizeof(wchar_t));
        return Raw(field, sizeof(field));
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    // Appends without padding, so the calls must follow the field order of the event struct that
    // friendevent.cpp copies the bytes into.
    CReport& Raw(const void* data, size_t bytes) {
        m_bytes.append(static_cast<const char*>(data), bytes);
        return *this;
    }
    std::string m_bytes;
};

class FriendCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        // The listener needs the root frame and the property context, so both are made before it.
        m_listener = FrameCreate(0, 0, 0, FriendListenProc, nullptr, nullptr);
        for (uint32_t id = UI_MSG_FRIEND_ADDED; id <= UI_MSG_FRIEND_CHANGED; ++id)
            FrameSubscribe(m_listener, id);
        s_friendHeard = &m_heard;
        FriendCliClear();
    }
    void TearDown() override {
        FriendCliClear();
        // Cleared before the frames go, so that a message sent while they are destroyed is not
        // recorded.
        s_friendHeard = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // Calls the report handler directly with source 0 and the true size, so the tests need neither
    // FriendCliStartup nor a posted event.
    static void Report(uint32_t code, const CReport& report) {
        const EventAppHead head = {0, code, uint32_t(report.Bytes().size())};
        IFriendOnReport(head, reinterpret_cast<const uint8_t*>(report.Bytes().data()));
    }
    // Code 38: the server's entry of `name` in `category`.
    static void Entry(const std::wstring& name, uint32_t category, const FriendGuid& guid,
                      const std::wstring& character = L"", uint32_t result = 0) {
        // The event holds the character name before the friend name, the reverse of this helper's
        // parameters.
        Report(38, CReport().U32(result).U32(category).Guid(guid).Name(character).Name(name));
    }
    // Empties the record as it returns it, so each call gives just the messages since the last
    // one. A bare Heard() drops those of a test's preparation.
    std::vector<std::string> Heard() {
        std::vector<std::string> heard;
        heard.swap(m_heard);
        return heard;
    }

    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
    std::vector<std::string> m_heard;
};

using Lines = std::vector<std::string>;

// Categories 3 and 4 are local: their entries exist when FriendCliAdd returns, with no report from
// the server.
TEST_F(FriendCliTest, LocalEntriesAreMadeAtOnceAndTheirIdsReused) {
    const FriendEntry* first = FriendCliAdd(L"c1", L"f1", 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FriendCliAdd(L"other", L"f1", 4), first) << "an entry of that name already";
    FriendCliAdd(L"c2", L"f2", 3);
    FriendCliAdd(L"c3", L"f3", 4);
    EXPECT_EQ(Heard(), (Lines{"85 1 f1", "85 2 f2", "85 3 f3"}));
    EXPECT_EQ(FriendCliGetCategoryCount(3), 2u);
    // Frees id 2 between two used ids. The next addition must take it again instead of going on to
    // 4.
    FriendCliRemove(2);
    FriendCliAdd(L"c4", L"f4", 3);
    EXPECT_EQ(Heard(), (Lines{"87 2", "85 2 f4"}));
    std::vector<uint32_t> ids;
    for (uint32_t index = 0; const FriendEntry* entry = FriendCliEnum(&index);)
        ids.push_back(entry->id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(FriendCliFindByCharName(L"c4")->id, 2u);
}

// Follows one entry through the category codes of report 38: 1 makes it, 2 moves it to the
// ignored, 7 leaves its category and 0 removes it.
TEST_F(FriendCliTest, TheServersEntriesAreAddedChangedAndRemoved) {
    Entry(L"nobody", 0, FriendGuidOf(1));
    EXPECT_EQ(Heard(), Lines{}) << "category 0 for an unknown name";
    Entry(L"pal", 1, FriendGuidOf(1), L"PalChar");
    EXPECT_EQ(Heard(), Lines{"85 1 pal"});
    const FriendEntry* pal = FriendCliFindByName(L"pal");
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->status, FRIEND_STATUS_NONE);
    Entry(L"pal", 2, FriendGuidOf(0), L"PalChar");
    EXPECT_EQ(Heard(), Lines{"89 1 c1>2 s4>4"});
    EXPECT_EQ(FriendCliFindByGuid(FriendGuidOf(1).data()), pal) << "a zero GUID keeps the known one";
    EXPECT_EQ(FriendCliIsIgnored(L"PalChar"), 1u);
    EXPECT_EQ(FriendCliIsIgnored(L"palchar"), 0u) << "names compare exactly";
    // The empty character name and zero GUID leave those fields alone too, yet a change is still
    // posted.
    Entry(L"pal", 7, FriendGuidOf(0));
    EXPECT_EQ(Heard(), Lines{"89 1 c2>2 s4>4"}) << "codes beyond 2 keep the category";
    Entry(L"new", 7, FriendGuidOf(2));
    EXPECT_EQ(Heard(), Lines{}) << "and make no entry";
    Entry(L"pal", 0, FriendGuidOf(0));
    EXPECT_EQ(Heard(), Lines{"87 1"});
    EXPECT_EQ(FriendCliGetCategoryCount(2), 0u);
}

TEST_F(FriendCliTest, RenamesMapsAndStatusesFollowTheReports) {
    Entry(L"pal", 1, FriendGuidOf(1), L"PalChar");
    Heard();
    // Report 39 finds its entry by GUID, not by name. The change is posted first, then the result
    // of the rename.
    Report(39, CReport().U32(0).Guid(FriendGuidOf(1)).Name(L"buddy"));
    EXPECT_EQ(Heard(), (Lines{"89 1 c1>1 s4>4", "88 buddy 0"}));
    EXPECT_EQ(FriendCliFindByName(L"pal"), nullptr);
    ASSERT_NE(FriendCliFindByName(L"buddy"), nullptr);
    // A result other than 0 renames nothing, but the refused name and the result still reach the
    // UI.
    Report(39, CReport().U32(5).Guid(FriendGuidOf(1)).Name(L"refused"));
    EXPECT_EQ(Heard(), Lines{"88 refused 5"});
    // The three zeros fill the unused words of MapEvent; without them the report would be too
    // short and ignored.
    Report(40, CReport().Name(L"buddy").U32(300).U32(0).U32(0).U32(0));
    EXPECT_EQ(FriendCliFindByName(L"buddy")->mapId, 300u);
    Report(44, CReport().Guid(FriendGuidOf(0)).Name(L"buddy").Name(L"NewChar").U32(9));
    // The first line comes from the map report and the second from the status report. They look
    // alike because status 9 becomes 4, the value the entry already had.
    EXPECT_EQ(Heard(), (Lines{"89 1 c1>1 s4>4", "89 1 c1>1 s4>4"}));
    EXPECT_EQ(FriendCliFindByName(L"buddy")->status, FRIEND_STATUS_NONE) << "status 9 is none";
    EXPECT_EQ(FriendCliFindByCharName(L"PalChar"), nullptr);
    EXPECT_NE(FriendCliFindByCharName(L"NewChar"), nullptr);
    Report(44, CReport().Guid(FriendGuidOf(0)).Name(L"buddy").Name(L"").U32(2));
    EXPECT_EQ(Heard(), Lines{"89 1 c1>1 s4>2"});
    EXPECT_NE(FriendCliFindByCharName(L"NewChar"), nullptr) << "an empty name keeps the character";
}

TEST_F(FriendCliTest, FailedRequestsAndShortReportsChangeNothing) {
    // Result 4 marks a failed request, so the category and names beside it make no entry.
    Entry(L"pal", 1, FriendGuidOf(1), L"", 4);
    EXPECT_EQ(Heard(), Lines{"86"});
    EXPECT_EQ(FriendCliFindByName(L"pal"), nullptr);
    CTestLogCapture capture;
    std::string whole = CReport().U32(0).U32(1).Guid(FriendGuidOf(1)).Name(L"c").Name(L"pal").Bytes();
    // The header claims one byte less than an EntryEvent needs, so the report is logged once and
    // dropped.
    const EventAppHead head = {0, 38, uint32_t(whole.size() - 1)};
    IFriendOnReport(head, reinterpret_cast<const uint8_t*>(whole.data()));
    EXPECT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(FriendCliFindByName(L"pal"), nullptr);
    // A name a coded text cannot carry is no name: no entry, no new character, no rename.
    capture.Clear();
    Entry(L"Ke\x1st", 1, FriendGuidOf(2));
    EXPECT_EQ(Heard(), Lines{});
    Entry(L"mate", 1, FriendGuidOf(3), L"MateChar");
    Heard();
    // Just the unfit name is dropped: status 1 is still applied, as the s4>1 below shows.
    Report(44, CReport().Guid(FriendGuidOf(0)).Name(L"mate").Name(L"Bad\x2").U32(1));
    EXPECT_NE(FriendCliFindByCharName(L"MateChar"), nullptr);
    Report(39, CReport().U32(0).Guid(FriendGuidOf(3)).Name(L"Bax\x3"));
    // The two spaces in "88  0" enclose an empty name: the rename result is posted with the
    // emptied name although the entry keeps its own.
    EXPECT_EQ(Heard(), (Lines{"89 1 c1>1 s4>1", "88  0"}));
    EXPECT_NE(FriendCliFindByName(L"mate"), nullptr);
    EXPECT_TRUE(capture.Has(L"FriendCli: a name holding character 1 is taken as none"));
    // Names that fill their field are cut to it.
    Entry(L"twenty-characters-nm", 1, FriendGuidOf(1));
    // The name has 20 characters and its field holds 20, so the last one gives way to the
    // terminator and 19 remain.
    EXPECT_NE(FriendCliFindByName(L"twenty-characters-n"), nullptr);
}

}  // namespace
