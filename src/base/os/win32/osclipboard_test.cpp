#include "base/os/win32/osclipboard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

// "Grüße aus xclip — ünïcödé" in UTF-8 and as the program holds it.
const char XCLIP_TEXT_UTF8[] = "Gr\xc3\xbc\xc3\x9f" "e aus xclip \xe2\x80\x94 \xc3\xbcn\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9";
const wchar_t XCLIP_TEXT[] = L"Gr\u00fc\u00dfe aus xclip \u2014 \u00fcn\u00efc\u00f6d\u00e9";
const wchar_t PROGRAM_TEXT[] = L"Kv \u00e9t\u00e9 \u65e5\u672c\u8a9e line\r\nnext";
// X clients see Unix line ends: Wine turns CR LF into LF when it hands text to X.
const char PROGRAM_TEXT_UTF8[] = "Kv \xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e line\nnext";
const DWORD CLIPBOARD_WAIT_MS = 30000;

std::wstring ReadClipboard(uint32_t maxChars) {
    TArray<wchar_t> text;
    return OsClipboardGetText(maxChars, &text);
}

}  // namespace

// Runs first: the program taking the clipboard afterwards ends the xclip that serves it. On a
// loaded machine xclip can take seconds to serve the selection of a display that has just started,
// and a reader asking before the owner answers can wait for ever: each read has a bound of its own,
// the whole wait one that ends well inside the command's.
TEST(OsClipboardTest, TextPutThereByXclipIsRead) {
    LinuxResult xclip = LinuxRun(
        {"coreutils", "xclip"},
        "cat >text && (timeout 120 xclip -quiet -selection clipboard -i text >/dev/null 2>&1 &) && "
        "end=$(($(date +%s) + 60)); while [ \"$(date +%s)\" -lt \"$end\" ]; do "
        "[ \"$(timeout 5 xclip -selection clipboard -o 2>/dev/null)\" = \"$(cat text)\" ] && exit 0; "
        "sleep 0.1; done; exit 1",
        XCLIP_TEXT_UTF8);
    ASSERT_EQ(xclip.exitCode, 0) << xclip.err;

    // Wine takes the X selection over on its own time.
    std::wstring text;
    for (ULONGLONG start = GetTickCount64(); GetTickCount64() - start < CLIPBOARD_WAIT_MS; Sleep(50)) {
        text = ReadClipboard(256);
        if (text == XCLIP_TEXT)
            break;
    }
    EXPECT_EQ(text, XCLIP_TEXT);
}

TEST(OsClipboardTest, TextSetHereIsReadByXclip) {
    OsClipboardSetText(PROGRAM_TEXT);
    EXPECT_EQ(ReadClipboard(256), PROGRAM_TEXT);
    LinuxResult xclip = LinuxRun({"xclip"}, "xclip -selection clipboard -o");
    ASSERT_EQ(xclip.exitCode, 0) << xclip.err;
    EXPECT_EQ(xclip.out, PROGRAM_TEXT_UTF8);
}

TEST(OsClipboardTest, ReadingKeepsBelowTheLimit) {
    std::wstring hundred;
    for (int i = 0; i < 100; ++i)
        hundred += wchar_t(L'a' + i % 26);
    OsClipboardSetText(hundred.c_str());
    EXPECT_EQ(ReadClipboard(50), hundred.substr(0, 49));
    EXPECT_EQ(ReadClipboard(1), L"");
    EXPECT_EQ(ReadClipboard(101), hundred);
    OsClipboardSetText(L"");
    EXPECT_EQ(ReadClipboard(50), L"");
}

TEST(OsClipboardTest, OtherFormatsReadAsNoText) {
    UINT format = RegisterClipboardFormatW(L"KvClipboardTestFormat");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(block, nullptr);
    SetClipboardData(format, block);
    CloseClipboard();
    EXPECT_EQ(ReadClipboard(50), L"");
}

TEST(OsClipboardTest, ArgumentsAreChecked) {
    TArray<wchar_t> text;
    EXPECT_ASSERTION(OsClipboardGetText(0, &text), "maxChars");
    EXPECT_ASSERTION(OsClipboardGetText(10, nullptr), "text");
    text.Add(L'x');
    EXPECT_ASSERTION(OsClipboardGetText(10, &text), "!text->Count()");
    EXPECT_ASSERTION(OsClipboardSetText(nullptr), "text");
}
