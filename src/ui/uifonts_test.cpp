#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/const/consttext.h"
#include "engine/frame/frfont.h"
#include "engine/frame/frtext.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "strfile/strfile.h"
#include "testkit/child.h"
#include "ui/uiint.h"

namespace {

// The font registry and the text system's string files are set once per process: the start-up's
// tables are tested in a test program of its own, so that the other tests keep the toolkit's
// built-in font and their own string files.
const wchar_t UI_FONTS_CHILD_VARIABLE[] = L"KV_UI_FONTS_CHILD";

void ExpectRegisteredFontsAndStyles() {
    IUiRegisterFonts();
    FrameFontSetLanguage(0);
    FrameFontSetSize(0);
    // Language 0 at size 0 defines indexes 0 to 4; the cell height is each font's height.
    const struct {
        uint32_t index;
        float height;
        uint32_t flags;
    } fonts[] = {{0, 12, 0}, {1, 37, 1}, {2, 24, 0}, {3, 11, 1}, {4, 38, 0}, {7, 38, 0}};
    for (const auto& font : fonts) {
        float height = 0;
        uint32_t flags = 99;
        FrameFontGet(font.index, nullptr, &height, &flags);
        EXPECT_FLOAT_EQ(height, font.height) << font.index;
        EXPECT_EQ(flags, font.flags) << font.index;
    }
    const struct {
        int32_t style;
        uint32_t font;
        uint32_t flags;
        uint32_t color;
    } styles[] = {{0, 0, 0, 0xFFF0F0F0}, {3, 2, 66, 0xFFFFEAB8}, {12, 0, 0, 0xFF0F0F0F}, {14, 8, 64, 0xFFF0F0F0}};
    for (const auto& style : styles) {
        FrameTextStyle got = FrameTextStyleGet(style.style);
        EXPECT_EQ(got.fontIndex, style.font) << style.style;
        EXPECT_EQ(got.flags, style.flags) << style.style;
        EXPECT_EQ(got.color, style.color) << style.style;
    }
    EXPECT_EQ(FrameTextStyleFind(L"header1"), 7);
    EXPECT_EQ(FrameTextStyleFind(L"BannerSub"), 9);
}

void OnStartupTextDecoded(void* param, const wchar_t* text) {
    *static_cast<std::wstring*>(param) = text;
}

// The text of `id` in `language` as the text system reads it from the string files.
std::wstring DecodeIn(uint32_t language, uint32_t id) {
    TextSetLanguage(language);
    std::wstring text = L"(none)";
    TextDecode(TextEncode(id), OnStartupTextDecoded, &text);
    for (int wait = 0; wait < 2000 && text == L"(none)"; ++wait) {
        TextUpdate(32);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TextCancelDecode(OnStartupTextDecoded, &text);
    return text;
}

// Stores `bytes` as file `fileId` of the default archive, the test program's own.
void PutStartupArchiveFile(uint32_t fileId, const std::string& bytes) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
    HandleClose(file);
}

void ExpectStringFilesOfEachLanguage() {
    const uint32_t id = 3 * CONST_STRINGS_PER_FILE + 7;
    const struct {
        uint32_t language;
        const wchar_t* text;
    } files[] = {{LANGUAGE_ENGLISH, L"Shell"}, {LANGUAGE_FRENCH, L"Coquille"}, {LANGUAGE_EXTRA, L"Kuori"}};
    for (const auto& file : files) {
        uint32_t fileId = ExtractArchiveFileId(ConstTextGetFileIds(file.language)[3], nullptr);
        PutStartupArchiveFile(fileId,
                              StrFileBuild({{id, file.text}}, 3 * CONST_STRINGS_PER_FILE, CONST_STRINGS_PER_FILE));
    }
    UiInitTextFiles();
    for (const auto& file : files)
        EXPECT_EQ(DecodeIn(file.language, id), file.text) << file.language;
    TextSetLanguage(LANGUAGE_ENGLISH);
}

TEST(UiStartupTables, FontsStylesAndStringFilesReachTheirModules) {
    if (!TestEnvironmentVariable(UI_FONTS_CHILD_VARIABLE).empty()) {
        ExpectRegisteredFontsAndStyles();
        ExpectStringFilesOfEachLanguage();
        return;
    }
    std::wstring folder = TestScratchFolder();
    TestSetEnvironmentVariable(UI_FONTS_CHILD_VARIABLE, L"1");
    TestChild child;
    bool started = TestChildStart(&child, TestProgramPath(), L"--gtest_filter=UiStartupTables.*", folder);
    TestSetEnvironmentVariable(UI_FONTS_CHILD_VARIABLE, nullptr);
    ASSERT_TRUE(started);
    EXPECT_EQ(TestChildWait(&child, 60000), 0u) << TestReadFile(folder + L"stdout.txt");
}

}  // namespace
