// For the quest log's tests: the in-game view's test world, quests put into the character client
// as the server's messages would, and the lines of an objectives list.
#pragma once

#include <string>
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/quest/questdetails.h"

// Whether a captured log line holds `part`.
inline bool QuestLogged(const CTestLogCapture& log, const std::wstring& part) {
    for (const std::wstring& line : log.Lines())
        if (line.find(part) != std::wstring::npos)
            return true;
    return false;
}

// A coded text of `words` as they stand.
inline std::wstring QuestLiteral(const wchar_t* words) {
    return TextEncodeArgs(8, TEXT_PARAM_STR1, words, TEXT_PARAM_END);
}

struct QuestShownLine {
    std::wstring coded;
    bool bullet;
    uint32_t bulletImage;
};

class QuestPageTest : public DlgViewTest {
protected:
    void TearDown() override {
        uint32_t index = 0;
        std::vector<uint32_t> held;
        for (int32_t id = CharCliChallengeEnum(&index); id >= 0; id = CharCliChallengeEnum(&index))
            held.push_back(uint32_t(id));
        for (uint32_t id : held)
            CharCliChallengeRemove(id);
        ICharCliClearTexts(ICharCliGetContext(), true);
        DlgViewTest::TearDown();
    }
    // A quest without details, as the server first sends it.
    static void AddQuest(uint32_t id, uint32_t flags, const wchar_t* group = L"Ruins", const wchar_t* name = L"Key") {
        CharCliChallengeAddUnplaced(id, flags, QuestLiteral(group).c_str(), QuestLiteral(name).c_str(), L"",
                                    CHAR_CHALLENGE_NO_MAP);
    }
    // A quest's details as they arrive: the caption and its map come with the quest itself.
    static void AddDetailed(uint32_t id, const std::wstring& caption, uint32_t map, const std::wstring& description,
                            const std::wstring& objectives) {
        CharCliChallengeAddUnplaced(id, 0, QuestLiteral(L"Ruins").c_str(), QuestLiteral(L"Key").c_str(),
                                    caption.c_str(), map);
        CharCliChallengeSetDetails(id, description.c_str(), objectives.c_str());
    }
    // A page of `proc` over the view's area, laid out.
    uint32_t MakePage(FrameProc proc, const QuestTag* tag) {
        const uint32_t page = FrameCreate(m_view, 0, PAGE_CODE, proc, const_cast<QuestTag*>(tag), nullptr);
        FrameSetRect(page, Vec2{0, 0}, Vec2{300, 400});
        Layout();
        return page;
    }
    // The page's objectives text as the toolkit brings it, decoded: the test world has no
    // string files to decode it from.
    static void DeliverObjectives(uint32_t page, const wchar_t* decoded) {
        FrameMsgTextDecoded record = {0, decoded};
        IFrameSend(IFrameGet(page), FRAME_MSG_TEXT_DECODED, &record, nullptr);
    }
    // The list's lines in their order; the lines of one quest share their code, so this walks
    // the frames.
    static std::vector<QuestShownLine> Lines(uint32_t list) {
        std::vector<QuestShownLine> lines;
        for (uint32_t item = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); item;
             item = FrameGetRelative(list, FRAME_REL_NEXT_SIBLING, item)) {
            TArray<wchar_t> coded;
            CtlTextMlGetCodedText(FrameGetChild(item, QUEST_TASK_CHILD_TEXT), &coded);
            const uint32_t bullet = FrameGetChild(item, QUEST_TASK_CHILD_BULLET);
            uint32_t image = 0;
            if (bullet)
                CtlImageListGetImageIndex(bullet, &image);
            lines.push_back({coded.Count() ? coded.Ptr() : L"", bullet != 0, image});
        }
        return lines;
    }

    static const uint32_t PAGE_CODE = 900;
};
