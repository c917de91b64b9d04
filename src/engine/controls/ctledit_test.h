// For the edit control's tests only: a skin over CtlEditProc that keeps what the edit asks to draw,
// a parent that keeps the edit's notifications, and a device on the recording back end whose
// input-method commands are kept too.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/controls/ctl_test.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctleditint.h"
#include "engine/frame/fr_test.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "strfile/strfile.h"

// A box the edit asked to draw with message 1.
struct CtlEditTestBox {
    uint32_t drawLayer;
    uint32_t contentLayer;
    MathRect rect;
};

// What the skin saw during the last content build.
struct CtlEditTestDrawn {
    std::vector<CtlEditTestBox> boxes;
    std::vector<std::wstring> texts;
    std::vector<MathRect> textRects;
};

inline CtlEditTestDrawn& CtlEditTestSeen() {
    static CtlEditTestDrawn s_seen;
    return s_seen;
}

inline uint32_t CtlEditTestSkinProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlEditProc;
        return 0;
    case FRAME_MSG_DRAW: {
        const auto* request = static_cast<const FrameMsgDrawLayer*>(data);
        CtlEditTestSeen().boxes.push_back({request->value1, request->layer, request->rect});
        break;
    }
    case CTLEDIT_MSG_DRAW_TEXT: {
        const auto* record = static_cast<const FrameTextRecord*>(data);
        CtlEditTestSeen().texts.push_back(std::wstring(record->text).substr(0, record->layout.limit));
        CtlEditTestSeen().textRects.push_back(record->layout.rect);
        break;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

// Hints decode for real: English string file 0x7210 holds text 7.
class CtlEditTest : public CtlTest {
protected:
    static const uint32_t EDIT_STRINGS_PER_FILE = 16;
    static const uint32_t EDIT_STRINGS_FILE = 0x7210;
    static const uint32_t EDIT_HINT_TEXT = 7;

    // Archive files are written on the default context, before the clock's.
    static void SetUpTestSuite() {
        FrameTestRegisterFonts();
        GrTestPutArchiveFile(EDIT_STRINGS_FILE,
                             StrFileBuild({{EDIT_HINT_TEXT, L"Your name"}}, 0, EDIT_STRINGS_PER_FILE, {}));
    }
    void SetUp() override {
        CtlTest::SetUp();
        m_clock = std::make_unique<CGrTestClock>();
        TextSetDownloadFunc([](uint32_t) {}, EDIT_STRINGS_PER_FILE);
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(EDIT_STRINGS_FILE, name);
        const wchar_t* names[] = {name};
        TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, names);
        TextSetLanguage(LANGUAGE_ENGLISH);
        m_device = m_ddi.CreateDevice();
        m_ddi.m_hooks[DDI_CMD_WINDOW_INPUT] = [this](uint32_t, const uint32_t* record) {
            m_imeCommands += std::to_string(record[2]) + " ";
        };
        m_parent = Create();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{800, 600});
        On(m_parent, FRAME_MSG_NOTIFY, [this](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            auto* record = static_cast<FrameNotifyRecord*>(data);
            if (record->notifyId >= FRAME_NOTIFY_EX && record->childCode == EDIT_CODE)
                m_told += std::to_string(record->notifyId) + " ";
            return true;
        });
        CtlEditTestSeen() = {};
    }
    void TearDown() override {
        CtlTest::TearDown();
        GrDeviceEndFrame(m_device);
        IGrFrustumCacheDestroy();
        HandleClose(m_device);
        m_clock.reset();
    }

    // Gives the edit the hint "Your name" and lets the text system decode it (a bounded wait).
    void SetHint(uint32_t id) {
        std::wstring coded = TextEncode(EDIT_HINT_TEXT);
        CtlEditSetHint(id, coded.c_str());
        for (int i = 0; i < 2000 && !Object(id)->m_hint.Shown(); ++i) {
            TextUpdate(32);
            if (!Object(id)->m_hint.Shown())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // An edit of `style` whose client area is `width` x 20 (margins of 4 around it), laid out.
    uint32_t Edit(uint32_t style, float width = 200, float height = 20) {
        uint32_t id = FrameCreate(m_parent, style, EDIT_CODE, CtlEditTestSkinProc, nullptr, nullptr);
        FrameSetRect(id, Vec2{10, 10}, Vec2{width + 8, height + 8});
        IFrameLayoutPass();
        return id;
    }
    // One rendered frame's content; what the skin saw.
    const CtlEditTestDrawn& Draw() {
        CtlEditTestSeen() = {};
        IFrameLayoutPass();
        IFrameContentPass(0.016f);
        GrDeviceEndFrame(m_device);
        return CtlEditTestSeen();
    }
    void Type(uint32_t id, const std::wstring& text) {
        for (wchar_t c : text) {
            FrameMsgKey key = {uint32_t(c), 0, 0};
            IFrameSend(IFrameGet(id), FRAME_MSG_CHAR, &key, nullptr);
        }
    }
    void Press(uint32_t id, uint32_t key, uint32_t modifiers = 0) {
        FrameMsgKey record = {key, 0, modifiers};
        IFrameSend(IFrameGet(id), FRAME_MSG_KEY_DOWN, &record, nullptr);
    }
    void Click(uint32_t id, Vec2 point, uint32_t modifiers = 0, uint32_t doubleClick = 0) {
        FrameMsgMouse mouse = {0, doubleClick, point.x, point.y, 1, 1, modifiers};
        IFrameSend(IFrameGet(id), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }
    std::wstring Text(uint32_t id) {
        wchar_t text[256];
        CtlEditGetText(id, text, 256);
        return text;
    }
    // The edit's stored text with the selection marked: "[" at the anchor and "|" at the cursor.
    std::wstring Marked(uint32_t id) {
        std::wstring text = Object(id)->m_text.Ptr();
        CtlEditSelection selection = Selection(id);
        std::wstring marked;
        for (uint32_t i = 0; i <= text.size(); ++i) {
            if (i == selection.selectionTermIndex && i != selection.cursorIndex)
                marked += L'[';
            if (i == selection.cursorIndex)
                marked += L'|';
            if (i < text.size())
                marked += text[i];
        }
        return marked;
    }
    // The edit object the class keeps.
    const CtlEdit* Object(uint32_t id) {
        for (const FrameClass& frameClass : IFrameGet(id)->msg.classes) {
            if (frameClass.proc == CtlEditProc)
                return static_cast<const CtlEdit*>(frameClass.param);
        }
        return nullptr;
    }
    CtlEditSelection Selection(uint32_t id) { return {Object(id)->m_cursor, Object(id)->m_anchor}; }
    std::string Told() {
        std::string told = m_told;
        m_told.clear();
        return told;
    }
    std::string ImeCommands() {
        std::string commands = m_imeCommands;
        m_imeCommands.clear();
        return commands;
    }

    static const uint32_t EDIT_CODE = 5;
    static const uint32_t KEY_C = 'C';
    static const uint32_t KEY_V = 'V';
    static const uint32_t KEY_X = 'X';
    std::unique_ptr<CGrTestClock> m_clock;  // the interactive context, whose text context decodes
    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    uint32_t m_parent = 0;
    std::string m_told;
    std::string m_imeCommands;
};
