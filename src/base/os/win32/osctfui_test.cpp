// The text-services client's candidate lists and reading strings, driven through fake elements.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/os/win32/osctf.h"
#include "base/os/win32/osctf_test.h"

namespace {

// Entry 3 alone carries a blank and a note, so a test can see where its text is cut.
std::vector<std::wstring> Candidates(int count) {
    std::vector<std::wstring> strings;
    for (int i = 0; i < count; ++i)
        strings.push_back(L"c" + std::to_wstring(i) + (i == 3 ? L" note" : L""));
    return strings;
}

// The candidate strings of a payload.
std::vector<std::wstring> Strings(const Record& record) {
    std::vector<std::wstring> strings;
    // The texts follow the head back to back, each with its terminator, hence the step of size
    // plus one. The field at offset 24 holds their number.
    const wchar_t* at = reinterpret_cast<const wchar_t*>(record.bytes.data() + sizeof(ImeCandidateHead));
    for (uint32_t i = 0; i < record.Field<uint32_t>(24); ++i) {
        strings.push_back(at);
        at += strings.back().size() + 1;
    }
    return strings;
}

}  // namespace

TEST_F(CtfStoreTest, CandidatePagesOfEightAndTwelveBecomePagesOfTen) {
    FakeCandidates list;
    list.strings = Candidates(20);
    // Of 20 entries these pages hold 8 and 12; the 12 is what leads to pages of ten.
    list.pages = {0, 8};
    list.selection = 9;
    elements.elements.push_back({7, &list});
    TakeRecords();
    BOOL show = TRUE;
    ASSERT_EQ(elementSink->BeginUIElement(7, &show), S_OK);
    // FALSE tells the text service that the game draws the list.
    EXPECT_FALSE(show);
    ASSERT_EQ(elementSink->UpdateUIElement(7), S_OK);
    // The new starts must reach the list itself, not only the payload.
    EXPECT_EQ(list.pages, (std::vector<UINT>{0, 10}));
    elementSink->UpdateUIElement(7);
    // Entry 13 lies on the second page, so the third payload must start at 10 although the pages
    // stay as they are.
    list.selection = 13;
    elementSink->UpdateUIElement(7);
    EXPECT_EQ(list.pagesSet, 1) << "pages already of ten stay";
    // The commands have to come before `EndUIElement`, since they reach only a recorded list. They
    // post nothing themselves, so the three updates and the end make the four records below.
    CtfSelectCandidate(4);
    EXPECT_EQ(list.selection, 4u);
    CtfCloseCandidate();
    EXPECT_EQ(list.aborts, 1);
    ASSERT_EQ(elementSink->EndUIElement(7), S_OK);

    std::vector<Record> records = TakeRecords();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].message, CTF_MSG_CANDIDATES_OPENED);
    EXPECT_EQ(records[1].message, CTF_MSG_CANDIDATES_CHANGED);
    EXPECT_EQ(records[2].message, CTF_MSG_CANDIDATES_CHANGED);
    EXPECT_EQ(records[3].message, CTF_MSG_CANDIDATES_CLOSED);
    const Record& first = records[0];
    EXPECT_EQ(first.Field<uint32_t>(0), 1u);   // flag A
    EXPECT_EQ(first.Field<uint32_t>(4), 20u);  // total
    EXPECT_EQ(first.Field<uint32_t>(8), 1u);   // flag B
    EXPECT_EQ(first.Field<int32_t>(12), 9);    // selected
    EXPECT_EQ(first.Field<uint32_t>(16), 0u);  // page start
    EXPECT_EQ(first.Field<uint32_t>(20), 10u);  // page size
    std::vector<std::wstring> page = Strings(first);
    ASSERT_EQ(page.size(), 10u);
    EXPECT_EQ(page[3], L"c3") << "cut before the blank";
    EXPECT_EQ(page[9], L"c9");
    // Ten texts of two characters and ten terminators are 30 units of two bytes, 60 in all.
    EXPECT_EQ(first.Field<uint32_t>(28), 2u * (10 * 2 + 10));
    const Record& second = records[2];
    EXPECT_EQ(second.Field<int32_t>(12), 13);
    EXPECT_EQ(second.Field<uint32_t>(16), 10u);
    EXPECT_EQ(Strings(second).front(), L"c10");
    EXPECT_EQ(Strings(second).back(), L"c19");
    // Only the test's own reference is left, so the record's and each query's were released.
    EXPECT_EQ(list.refs, 1u);
}

TEST_F(CtfStoreTest, SmallCandidatePagesBecomePagesOfNineAndKoreanShowsNoSelection) {
    ITfInputProcessorProfileActivationSink* profiles = nullptr;
    ASSERT_EQ(sinkUnknown->QueryInterface(IID_ITfInputProcessorProfileActivationSink,
                                          reinterpret_cast<void**>(&profiles)),
              S_OK);
    // 0x0412 is Korean. The profile has to be active before the element begins, because flag A is
    // fixed then.
    profiles->OnActivated(TF_PROFILETYPE_INPUTPROCESSOR, 0x0412, GUID_NULL, CTF_CATEGORY_KEYBOARD,
                          CTF_PROFILE_NO_FLAG_B, nullptr, TF_IPSINK_FLAG_ACTIVE);
    FakeCandidates list;
    list.strings = Candidates(12);
    // Three pages of 4 entries, none reaching ten, so the pages become nine long.
    list.pages = {0, 4, 8};
    list.selection = 10;
    elements.elements.push_back({3, &list});
    // Discards what the activation posted, so that the counts below cover the list alone.
    TakeRecords();
    BOOL show;
    elementSink->BeginUIElement(3, &show);
    elementSink->UpdateUIElement(3);
    EXPECT_EQ(list.pages, (std::vector<UINT>{0, 9}));
    std::vector<Record> records = TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Field<uint32_t>(0), 0u) << "no flag A for Korean";
    EXPECT_EQ(records[0].Field<uint32_t>(8), 0u) << "no flag B for that profile";
    // The list does have entry 10 selected; the payload hides it for Korean, yet the page still
    // follows it.
    EXPECT_EQ(records[0].Field<int32_t>(12), -1);
    EXPECT_EQ(records[0].Field<uint32_t>(16), 9u);
    // The second page holds only entries 9 to 11, and the size is raised from 3.
    EXPECT_EQ(records[0].Field<uint32_t>(20), 9u) << "a page is at least nine";
    EXPECT_EQ(Strings(records[0]), (std::vector<std::wstring>{L"c9", L"c10", L"c11"}));
    elementSink->EndUIElement(3);
    // Switching to a plain US English keyboard layout must post a state with no input language,
    // after the list's closing message.
    profiles->OnActivated(TF_PROFILETYPE_KEYBOARDLAYOUT, 0x0409, GUID_NULL, GUID_NULL, GUID_NULL, nullptr,
                          TF_IPSINK_FLAG_ACTIVE);
    records = TakeRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, CTF_MSG_CANDIDATES_CLOSED);
    EXPECT_EQ(records[1].Msg().type, OS_MSG_IME_STATE);
    EXPECT_EQ(records[1].Msg().x, 1);
    EXPECT_EQ(records[1].Msg().flag, uint32_t(IME_LANG_NONE));
    profiles->Release();
}

// With the game's own UI off no element is recorded, so updates and ends find nothing to post.
TEST_F(CtfStoreTest, WithoutItsOwnUiTheGameLetsTheTextServiceShowItsLists) {
    CtfSetOwnUi(false);
    FakeCandidates list;
    list.strings = Candidates(5);
    list.pages = {0};
    FakeReading reading;
    reading.text = L"ab";
    elements.elements.push_back({1, &list});
    elements.elements.push_back({2, &reading});
    TakeRecords();
    for (DWORD id : {1, 2}) {
        // Starts as FALSE, so that the TRUE below must have been written by the call.
        BOOL show = FALSE;
        elementSink->BeginUIElement(id, &show);
        EXPECT_TRUE(show);
        elementSink->UpdateUIElement(id);
        elementSink->EndUIElement(id);
    }
    EXPECT_TRUE(TakeRecords().empty());
    // Neither element may keep a reference from the calls.
    EXPECT_EQ(list.refs, 1u);
    EXPECT_EQ(reading.refs, 1u);
}

TEST_F(CtfStoreTest, ReadingStringsArePostedWithTheirDirectionAndError) {
    FakeReading reading;
    reading.text = L"\u3105\u3106\u3107";
    reading.error = 1;
    reading.vertical = TRUE;
    elements.elements.push_back({5, &reading});
    TakeRecords();
    BOOL show = TRUE;
    elementSink->BeginUIElement(5, &show);
    EXPECT_FALSE(show);
    elementSink->UpdateUIElement(5);
    // The string has three characters, so index 7 lies outside it.
    reading.error = 7;
    reading.vertical = FALSE;
    elementSink->UpdateUIElement(5);
    elementSink->EndUIElement(5);
    std::vector<Record> records = TakeRecords();
    ASSERT_EQ(records.size(), 3u);
    // Four little-endian numbers come first: 0 for vertical order, 3 characters, the error at 1
    // and 12 bytes of text. Each character then takes four bytes, so U+3105 is 05 31 00 00.
    const uint8_t expected[] = {0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0,
                                0x05, 0x31, 0, 0, 0x06, 0x31, 0, 0, 0x07, 0x31, 0, 0};
    EXPECT_EQ(records[0].message, CTF_MSG_READING);
    EXPECT_EQ(records[0].bytes, std::vector<uint8_t>(expected, expected + sizeof(expected)));
    // The first field is the reverse of `vertical`: 1 means horizontal.
    EXPECT_EQ(records[1].Field<uint32_t>(0), 1u);
    EXPECT_EQ(records[1].Field<int32_t>(8), -1) << "an error past the string is none";
    EXPECT_EQ(records[2].message, CTF_MSG_READING_CLOSED);
}
