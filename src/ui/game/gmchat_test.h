// For the chat window's tests only: the chat's English texts of tools/strfile/chat.txt in string
// files of the test's own, the preferences, the chat and communication clients, and a frame root on
// the recording device with the window's forms of tools/forms/forms.ini, where a test makes the
// window (or its log alone) as the in-game view would, types, presses keys and hears what the
// window publishes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "base/rtl/url.h"
#include "client/chat/chatcli.h"
#include "client/comm/commcli.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/event/event.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/lang/lang.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text_test.h"
#include "testkit/child.h"
#include "testkit/linuxpure.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmchatlog.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/templates/templates.h"
#include "ui/uiapi.h"

// The chat's child codes and what its preferences are, as the in-game view and the options know them.
const uint32_t GM_CHAT_TEST_CODE = 12;
const uint32_t GM_CHAT_TEST_BUTTON = 0;
const uint32_t GM_CHAT_TEST_MESSAGE = 1;
const uint32_t GM_CHAT_TEST_NAME = 2;
const uint32_t GM_CHAT_TEST_FILTERS = 3;
const uint32_t GM_CHAT_TEST_LOG = 4;
const uint32_t GM_CHAT_TEST_TABS = 5;
const uint32_t GM_CHAT_TEST_HINT_POPUP = 0x1000000;
const uint32_t GM_CHAT_TEST_PREF_STATE = 1;
const uint32_t GM_CHAT_TEST_PREF_TAB = 2;
const uint32_t GM_CHAT_TEST_PREF_TIME_STAMPS = 86;

// What the window and its log published, in order: the message and its text, if any.
struct GmChatTestHeard {
    uint32_t msgId;
    std::wstring text;
    uint32_t word;
};

inline std::vector<GmChatTestHeard>& GmChatTestHeardList() {
    static std::vector<GmChatTestHeard> s_heard;
    return s_heard;
}

inline std::wstring GmChatTestWide(const char* text) {
    std::wstring wide;
    for (; *text; ++text)
        wide += wchar_t(uint8_t(*text));
    return wide;
}

inline uint32_t GmChatTestListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case UI_MSG_CHAT_EXAMINE_TARGET:
    case UI_MSG_CHAT_EXAMINE_TOGGLE:
    case UI_MSG_CHAT_HELP:
    case UI_MSG_MAP_LOAD:
        GmChatTestHeardList().push_back({hdr->msgId, L"", 0});
        return 0;
    case UI_MSG_CHAT_REPORT: {
        const GmChatReport& report = *static_cast<const GmChatReport*>(data);
        GmChatTestHeardList().push_back({hdr->msgId, report.name, report.zero});
        return 0;
    }
    case UI_MSG_TEMPLATES_CODE_OPEN: {
        const TemplatesCodeOpen& open = *static_cast<const TemplatesCodeOpen*>(data);
        GmChatTestHeardList().push_back({hdr->msgId, std::wstring(open.name) + L"|" + open.code, open.templateType});
        return 0;
    }
    case UI_MSG_OPEN_URL:
        GmChatTestHeardList().push_back({hdr->msgId, GmChatTestWide(static_cast<const char*>(data)), 0});
        return 0;
    case UI_MSG_CHAT_PRINT: {
        const CommChatPrint& print = *static_cast<const CommChatPrint*>(data);
        GmChatTestHeardList().push_back({hdr->msgId, print.text, print.commType});
        return 0;
    }
    default:
        return FrameDefProc(hdr, data, result);
    }
}

class GmChatTest : public CTextTest {
protected:
    // The test fonts' glyphs go into the program's drawing archive, on the default context.
    static void SetUpTestSuite() { FrameTestRegisterFonts(); }
    void SetUp() override {
        // The chat's texts reach id 100270: the language gets files up to there.
        m_files = 6300;
        CTextTest::SetUp();
        m_device.emplace();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        InstallLanguage(LANGUAGE_ENGLISH);
        TextSetLanguage(LANGUAGE_ENGLISH);
        WriteStrings(LANGUAGE_ENGLISH, Texts());
        UrlSetLanguage(0);
        PrefTestInitializeOnce();
        for (uint32_t pref : {GM_CHAT_TEST_PREF_STATE, GM_CHAT_TEST_PREF_TAB})
            PrefSetValue(pref, 0);
        for (uint32_t pref : {4u, 6u, 7u, 8u, 9u, 10u, 47u, GM_CHAT_TEST_PREF_TIME_STAMPS})
            PrefSetFlag(pref, 0);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        GmTestLoadProgramForms();
        ChatCliStartup();
        // Names are tracked while the in-game view, which holds the window, exists.
        ChatCliEnableNames();
        CommCliResetSentLines();
        GcSetTerritory(0);
        GmChatTestHeardList().clear();
        m_listener = FrameCreate(0, 0, 0, GmChatTestListenerProc, nullptr, nullptr);
        for (uint32_t msgId :
             {UI_MSG_CHAT_EXAMINE_TARGET, UI_MSG_CHAT_EXAMINE_TOGGLE, UI_MSG_CHAT_HELP, UI_MSG_MAP_LOAD,
              UI_MSG_CHAT_REPORT, UI_MSG_TEMPLATES_CODE_OPEN, UI_MSG_OPEN_URL, UI_MSG_CHAT_PRINT})
            FrameSubscribe(m_listener, msgId);
    }
    void TearDown() override {
        if (m_chat)
            FrameDestroy(m_chat);
        FrameDestroy(m_listener);
        ChatCliDisableNames();
        ChatCliShutdown();
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        // The device's last frame reads the textures it waits for from the archive, which goes next.
        m_device.reset();
        CTextTest::TearDown();
    }

    // The window as the in-game view makes it, laid out at its form's size.
    uint32_t Open() {
        m_chat = FrameCreate(0, 0, GM_CHAT_TEST_CODE, GmChatProc, nullptr, L"Chat");
        FrameSetRect(m_chat, Vec2{0, 0}, Vec2{400, 260});
        IFrameLayoutPass();
        return m_chat;
    }
    void Close() {
        FrameDestroy(m_chat);
        m_chat = 0;
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_chat, code); }
    uint32_t Message() const { return Child(GM_CHAT_TEST_MESSAGE); }
    uint32_t Name() const { return Child(GM_CHAT_TEST_NAME); }
    uint32_t Tabs() const { return Child(GM_CHAT_TEST_TABS); }
    bool IsClosed() const {
        uint32_t closed = 0;
        FrameSendMessage(m_chat, GM_CHAT_MSG_IS_CLOSED, nullptr, &closed);
        return closed != 0;
    }
    int32_t Tab() const { return CtlPageGetCurrent(Tabs()); }

    std::wstring Text(uint32_t line) const {
        std::wstring text(CtlEditGetTextLength(line) + 1, L'\0');
        CtlEditGetText(line, text.data(), uint32_t(text.size()));
        text.resize(text.size() - 1);
        return text;
    }
    // Typed into the line, character by character, as the focused line gets them.
    void Type(uint32_t line, const std::wstring& text) {
        for (wchar_t c : text) {
            FrameMsgKey key = {uint32_t(c), 0, 0};
            IFrameSend(IFrameGet(line), FRAME_MSG_CHAR, &key, nullptr);
        }
    }
    // A key pressed and released through the toolkit's routing, its character (if any) between.
    void Key(uint32_t key, uint32_t modifiers = 0, wchar_t character = 0) {
        EventKey event = {key, 0, modifiers};
        uint32_t consumed = 0;
        EventHdr hdr = {0, 0, sizeof(event), &consumed, nullptr};
        IFrameOnKeyDown(&hdr, &event);
        if (character) {
            EventKey typed = {uint32_t(character), 0, modifiers};
            IFrameOnChar(&hdr, &typed);
        }
        IFrameOnKeyUp(&hdr, &event);
    }
    void Enter() { Key(KEY_ENTER); }

    // The lines sent to the game server, oldest first.
    static std::vector<std::wstring> Sent() {
        std::vector<std::wstring> sent;
        for (uint32_t slot = 0; slot < COMM_SENT_LINES; ++slot) {
            if (const wchar_t* line = CommCliTestGetSentLine(slot))
                sent.push_back(line);
        }
        return sent;
    }
    static std::vector<uint32_t> Heard(uint32_t msgId) {
        std::vector<uint32_t> heard;
        for (const GmChatTestHeard& entry : GmChatTestHeardList()) {
            if (entry.msgId == msgId)
                heard.push_back(entry.word);
        }
        return heard;
    }
    static std::wstring LastHeardText(uint32_t msgId) {
        std::wstring text;
        for (const GmChatTestHeard& entry : GmChatTestHeardList()) {
            if (entry.msgId == msgId)
                text = entry.text;
        }
        return text;
    }

    // The player's flags as the game server gives them.
    static void SetPlayerFlags(uint32_t flags) { IMissionCliGetContext()->playerFlags = flags; }
    static void SetMapKind(uint32_t kind) { IMissionCliGetContext()->mapKind = kind; }

    // Runs the text system until `done` holds, for a few seconds at most.
    bool Await(const std::function<bool()>& done) {
        for (int i = 0; i < 4000 && !done(); ++i) {
            TextUpdate(32);
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // One rendered frame: layout, content, and the device's frame ended.
    void Draw(float seconds = 0.016f) {
        IFrameLayoutPass();
        IFrameContentPass(seconds);
        m_device->EndFrame();
    }

    // Texts a test adds to the chat's.
    void AddTexts(const std::map<uint32_t, std::wstring>& texts) {
        std::map<uint32_t, std::wstring> all = Texts();
        all.insert(texts.begin(), texts.end());
        WriteStrings(LANGUAGE_ENGLISH, all);
    }

    uint32_t m_chat = 0;
    uint32_t m_listener = 0;
    std::optional<CFrameTestDevice> m_device;

private:
    // The English texts of the chat's source and the wrapper of literal texts.
    static std::map<uint32_t, std::wstring> Texts() {
        static std::map<uint32_t, std::wstring> s_texts = [] {
            std::map<uint32_t, std::wstring> texts = {{8, L"%str1%"}};
            LinuxResult source = LinuxRunPure({"coreutils"}, "cat " + Source("tools/strfile/chat.txt"));
            EXPECT_EQ(source.exitCode, 0) << source.err;
            std::istringstream lines(source.out);
            for (std::string line; std::getline(lines, line);) {
                size_t tab = line.find('\t');
                if (line.empty() || line[0] == '#' || tab == std::string::npos)
                    continue;
                texts[uint32_t(std::stoul(line.substr(0, tab)))] = GmChatTestWide(line.substr(tab + 1).c_str());
            }
            return texts;
        }();
        return s_texts;
    }
    static std::string Source(const char* path) { return LinuxQuote(std::string(KV_SOURCE_ROOT) + "/" + path); }
};
