// Seeded mutations of the chat lines the game server sends through the character client and of the
// template groups in them: each reaches the open chat window's log, which decodes, rewrites, lays
// out and draws it; then its speaker and template links are clicked.
#include <cstring>

#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "testkit/fuzz.h"
#include "ui/game/gmchat_test.h"

namespace {

// The bytes of a wide text, its terminator left out.
std::string Bytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// The case's units, terminated.
std::wstring Units(const uint8_t* data, size_t bytes) {
    std::wstring units(bytes / sizeof(wchar_t), L'\0');
    std::memcpy(units.data(), data, units.size() * sizeof(wchar_t));
    return units.c_str();
}

// What a literal parameter can carry: the text up to its first unit below STRING_CHAR_FIRST.
std::wstring Fit(const std::wstring& text) {
    size_t end = 0;
    while (end < text.size() && text[end] >= STRING_CHAR_FIRST)
        ++end;
    return text.substr(0, end);
}

class GmChatFuzzTest : public GmChatTest {
protected:
    uint32_t List() { return CtlViewGetPageFrame(FrameGetChild(Child(GM_CHAT_TEST_LOG), 0)); }

    // The line the log made last, once its text is decoded and rewritten.
    void UseLastLine() {
        uint32_t item = 0;
        uint32_t code = 0;
        CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_LAST, 0, &item, &code);
        if (!item)
            return;
        uint32_t text = FrameGetChild(item, 0);
        // Decoded into a text, or into nothing, which hides the line.
        Await([&] {
            TArray<wchar_t> decoded;
            CtlTextMlGetDecodedText(text, &decoded);
            return decoded.Count() > 1 || !CtlFrameListIsItemShown(List(), code);
        });
        Draw();
        // The speaker with the modifier and without, then the template links.
        FrameNotify(text, CTLTEXTML_NOTIFY_ANCHOR, 1, reinterpret_cast<void*>(1));
        for (uintptr_t link = 1; link <= 4 && FrameIsValid(text); ++link)
            FrameNotify(text, CTLTEXTML_NOTIFY_ANCHOR, link, nullptr);
        FrameSendMessage(m_chat, GM_CHAT_MSG_OPEN_FULL, nullptr, nullptr);
    }
    // A new window now and then: its log lays out a few lines per case, not hundreds, and each
    // log is made and ended again.
    void OpenFull() {
        if (m_chat)
            Close();
        Open();
        FrameSendMessage(m_chat, GM_CHAT_MSG_OPEN_FULL, nullptr, nullptr);
    }

    // The download a string file asks for arrives at once, empty when the test wrote nothing into
    // it: a mutated line names strings of any file, and its decode would otherwise wait for the
    // download for as long as the wait for it lasts, case after case.
    static void ArriveEmpty(uint32_t fileId) {
        if (HFile present = FileOpenArchiveId(s_archive, fileId, 0, FILE_OPEN_READ, nullptr)) {
            HandleClose(present);
            return;
        }
        uint32_t file = fileId - FileId(LANGUAGE_ENGLISH, 0);
        std::string empty = StrFileBuild({}, file * PER_FILE, PER_FILE);
        HFile handle = FileOpenArchiveId(s_archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(handle);
        FileWrite(handle, empty.data(), uint32_t(empty.size()));
        HandleClose(handle);
    }
    void DeliverDownloads() {
        s_archive = m_archive;
        TextSetDownloadFunc(ArriveEmpty, PER_FILE);
    }

    static inline HArchive s_archive = nullptr;
};

const size_t CASES_PER_WINDOW = 32;

}  // namespace

TEST_F(GmChatFuzzTest, ServerChatLinesAndTheirTemplateGroupsAreShownAndClickedSafely) {
    AccountTemplateDataSkill build = {};
    build.profPrimary = 2;
    TArray<wchar_t> code;
    AccountCliTemplateEncodeSkill(build, &code);
    std::wstring group = L"[Build;" + std::wstring(code.Ptr()) + L"]";
    const std::vector<std::string> samples = {
        Bytes(TextEncodeArgs(8, TEXT_PARAM_STR1, (L"see " + group + L" and [x;y] now").c_str(), TEXT_PARAM_END)),
        Bytes(TextEncodeArgs(1643, TEXT_PARAM_STR1, L"Ann Lee (Guild)", TEXT_PARAM_SEG2,
                             TextEncodeArgs(8, TEXT_PARAM_STR1, (group + group + L"<p>[;]").c_str(), TEXT_PARAM_END),
                             TEXT_PARAM_END)),
        Bytes(L"<quote>" + group + L"<quote=3>[a;b]"),
    };
    DeliverDownloads();
    size_t cases = 0;
    TestFuzz(samples, 0xC4A7, 80, [this, &cases](const uint8_t* data, size_t bytes) {
        if (cases++ % CASES_PER_WINDOW == 0)
            OpenFull();
        if (bytes < 2)
            return;
        // Channels are checked where they enter; the rest is the server's.
        uint32_t channel = data[0] % COMM_TYPES;
        std::wstring text = Units(data + 2, bytes - 2);
        std::wstring literal = TextEncodeArgs(8, TEXT_PARAM_STR1, Fit(text).c_str(), TEXT_PARAM_END);
        std::wstring name = Fit(text.substr(0, 24));
        switch (data[1] % 4) {
        case 0: {
            CommChatPrint print = {channel, text.c_str()};
            FrameBroadcast(UI_MSG_CHAT_PRINT, &print, 0);
            break;
        }
        case 1: {
            CharCliChatServerMessageLine line = {channel, literal.c_str(), text.c_str(), 0, 0};
            FrameBroadcast(UI_MSG_CHAT_SERVER_MESSAGE, &line, 0);
            break;
        }
        case 2: {
            CharCliChatServerTextLine line = {channel, text.c_str(), name.c_str(), text.c_str()};
            FrameBroadcast(UI_MSG_CHAT_SERVER_TEXT, &line, 0);
            break;
        }
        default: {
            CharCliChatPlayerLine line = {channel, literal.c_str(), data[1]};
            FrameBroadcast(UI_MSG_CHAT_PLAYER_TEXT, &line, 0);
            break;
        }
        }
        UseLastLine();
        TextFlushTempBuffers();
    });
}
