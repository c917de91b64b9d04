/*
 * Tests which languages may be chosen and who hears about a change. A listener frame subscribes to
 * the toolkit's text-language message and copies each announcement into a shared list, which the
 * tests then count and read. The selection itself is global and outlives a test, so the fixture
 * puts the text language back to English each time.
 */
#include "ui/uilanguage.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/frame.h"
#include "engine/frame/frtext.h"
#include "engine/lang/lang.h"

namespace {

// The text-language changes the frame toolkit announced.
std::vector<FrameMsgTextLanguage> s_languageChanges;

uint32_t LanguageListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_TEXT_LANGUAGE)
        return FrameDefProc(hdr, data, result);
    // Keeps a copy of the message, so the tests can read it after the sender's data is gone.
    s_languageChanges.push_back(*static_cast<const FrameMsgTextLanguage*>(data));
    return 0;
}

class UiLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_listener = FrameCreate(0, 0, 0, LanguageListenProc, nullptr, nullptr);
        FrameSubscribe(m_listener, FRAME_MSG_TEXT_LANGUAGE);
        // Drops the announcement that the previous test's TearDown may have recorded.
        s_languageChanges.clear();
    }
    void TearDown() override {
        // Runs while the listener still exists, so this change can enter the list too; the next
        // SetUp clears it.
        UiSetLanguage(LANGUAGE_ENGLISH, UI_LANGUAGE_USE_TEXT);
        FrameDestroy(m_listener);
    }

    uint32_t m_listener = 0;
};

TEST_F(UiLanguageTest, OfferedLanguagesByUse) {
    const struct {
        uint32_t language, use;
        bool allowed;
        uint32_t reason;
    } cases[] = {
        {LANGUAGE_GERMAN, UI_LANGUAGE_USE_TEXT, true, UI_LANGUAGE_OK},
        {LANGUAGE_EXTRA, UI_LANGUAGE_USE_TEXT, true, UI_LANGUAGE_OK},
        {LANGUAGE_CHINESE_SIMPLIFIED, UI_LANGUAGE_USE_TEXT, false, UI_LANGUAGE_NOT_OFFERED},
        {LANGUAGE_CHINESE_SIMPLIFIED, UI_LANGUAGE_USE_AUDIO, true, UI_LANGUAGE_OK},
        {LANGUAGE_JAPANESE, UI_LANGUAGE_USE_AUDIO, false, UI_LANGUAGE_NOT_OFFERED},
        {LANGUAGES, UI_LANGUAGE_USE_TEXT, false, UI_LANGUAGE_NOT_OFFERED},
    };
    // No Game frame: the rules of the login page, on a machine installed outside territories 5 and 6.
    for (const auto& c : cases) {
        // 99 is none of the reasons, so the check also proves that an allowed language writes
        // UI_LANGUAGE_OK.
        uint32_t reason = 99;
        EXPECT_EQ(UiCanSelectLanguage(c.language, c.use, &reason), c.allowed) << c.language << " use " << c.use;
        EXPECT_EQ(reason, c.reason) << c.language << " use " << c.use;
    }
}

TEST_F(UiLanguageTest, SelectingTheSelectedLanguageTellsNobody) {
    EXPECT_TRUE(UiSelectLanguage(LANGUAGE_FRENCH, UI_LANGUAGE_USE_TEXT, nullptr));
    EXPECT_TRUE(UiSelectLanguage(LANGUAGE_FRENCH, UI_LANGUAGE_USE_TEXT, nullptr));
    // The second selection returns early in UiSetLanguage. The fatal form of the check guards the
    // index on the next line.
    ASSERT_EQ(s_languageChanges.size(), 1u);
    EXPECT_EQ(s_languageChanges[0].language, uint32_t(LANGUAGE_FRENCH));
    EXPECT_EQ(UiGetLanguageForUse(UI_LANGUAGE_USE_TEXT), uint32_t(LANGUAGE_FRENCH));
}

TEST_F(UiLanguageTest, TheAlternateLanguageLastsWhileTheKeyIsHeld) {
    UiSetLanguage(LANGUAGE_GERMAN, UI_LANGUAGE_USE_TEXT);
    // Forgets the announcement of German, leaving just those of the key press and release.
    s_languageChanges.clear();
    UiShowAlternateLanguage();
    EXPECT_EQ(UiGetCurrentLanguage(UI_LANGUAGE_USE_TEXT), uint32_t(LANGUAGE_ENGLISH));
    // The key changes the language shown, not the selection the release goes back to.
    EXPECT_EQ(UiGetLanguageForUse(UI_LANGUAGE_USE_TEXT), uint32_t(LANGUAGE_GERMAN));
    UiEndAlternateLanguage();
    EXPECT_EQ(UiGetCurrentLanguage(UI_LANGUAGE_USE_TEXT), uint32_t(LANGUAGE_GERMAN));
    // One announcement for showing English, one for the return to German.
    ASSERT_EQ(s_languageChanges.size(), 2u);
    EXPECT_EQ(s_languageChanges[0].language, uint32_t(LANGUAGE_ENGLISH));
    EXPECT_EQ(s_languageChanges[0].flag, 1u);
    EXPECT_EQ(s_languageChanges[1].language, uint32_t(LANGUAGE_GERMAN));
}

}  // namespace
