// QuestMissionPageProc of questdetails.h: the current mission's objectives, one line each.
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/quest/questdetails.h"
#include "ui/game/quest/questint.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t VIEW_STYLE = 0x300;
const uint32_t OBJECTIVE_FLAG_BULLET = 0x1;
const uint32_t OBJECTIVE_FLAG_COMPLETED = CHAR_QUEST_FLAG_DONE;
const uint32_t VIEW_PLACE = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;
// MissionCreate subscribes the page to each of these, and QuestMissionPageProc has a case for
// each; one added here without a case would just fall through to FrameDefProc.
const uint32_t MISSION_MESSAGES[] = {UI_MSG_QUEST_ADDED, UI_MSG_QUEST_DONE, UI_MSG_QUEST_RENAMED};

// The record UI_MSG_QUEST_ADDED carries. The handler casts the message data straight to it, so
// field order and types must match what the sender passes.
struct ObjectiveAdded {
    uint32_t id;
    const wchar_t* text;
    uint32_t flags;
};

// The page stores no handle to its list; each handler finds it again through the view, so the view
// must exist before any line is added or changed.
uint32_t MissionList(uint32_t page) {
    return CtlViewGetPageFrame(FrameGetChild(page, QUEST_MISSION_PAGE_CHILD_VIEW));
}

void MissionAddLine(uint32_t page, uint32_t id, const wchar_t* text, uint32_t flags) {
    const uint32_t list = MissionList(page);
    // An id already listed keeps its line as it is, even if the new text or flags differ.
    if (CtlFrameListGetItemFrameId(list, id))
        return;
    const wchar_t* coded = QuestCheckedText(text, "objective", id);
    if (!coded) {
        LogMsg(QUEST_WARNING, "Quest objective %u has no text; left out", id);
        return;
    }
    // The two flags act independently: flags of 0x1 give style 0, so the bullet stays, while flags
    // of 0 give QUEST_TASK_STYLE_NO_BULLET and a completed value of 0.
    QuestTaskCreate create = {coded, (flags & OBJECTIVE_FLAG_COMPLETED) ? 1u : 0u};
    const uint32_t style = (flags & OBJECTIVE_FLAG_BULLET) ? 0 : QUEST_TASK_STYLE_NO_BULLET;
    CtlFrameListAddItem(list, style, id, QuestTaskProc, &create);
}

void MissionCreate(uint32_t page) {
    CtlViewChild list = {0, CtlFrameListProc, nullptr};
    FrameCreate(page, VIEW_STYLE, QUEST_MISSION_PAGE_CHILD_VIEW, UiCtlViewProc, &list, nullptr);
    // The enumeration keeps its place in index, so both calls in the loop must share this
    // variable.
    uint32_t index = 0;
    for (uint32_t id = CharCliIdTextEnum(&index); id != CHAR_ID_TEXT_END; id = CharCliIdTextEnum(&index)) {
        CharCliIdText objective = {};
        CharCliIdTextGet(id, &objective);
        MissionAddLine(page, id, objective.text, objective.flags);
    }
    for (uint32_t message : MISSION_MESSAGES)
        FrameSubscribe(page, message);
}

// The line of objective `id`; 0, logged, for an objective the page does not show.
uint32_t MissionLine(uint32_t page, uint32_t id) {
    const uint32_t line = CtlFrameListGetItemFrameId(MissionList(page), id);
    if (!line)
        LogMsg(QUEST_WARNING, "Quest objective %u is not shown; its change is ignored", id);
    return line;
}

void MissionCompleted(uint32_t page, uint32_t id) {
    // The 1 travels in the data pointer itself, not in memory it points to. Nothing on this page
    // sets a line back to uncompleted.
    if (uint32_t line = MissionLine(page, id))
        FrameSendMessage(line, QUEST_TASK_MSG_SET_COMPLETED, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
}

// The message brings only the id, so the new text is read from the character client, which must
// already hold it. An objective left out earlier for lack of text gets no line here either.
void MissionRenamed(uint32_t page, uint32_t id) {
    const uint32_t line = MissionLine(page, id);
    if (!line)
        return;
    CharCliIdText objective = {};
    CharCliIdTextGet(id, &objective);
    const wchar_t* coded = QuestCheckedText(objective.text, "objective", id);
    if (!coded) {
        LogMsg(QUEST_WARNING, "Quest objective %u has no text; the old one stays", id);
        return;
    }
    FrameSendMessage(line, QUEST_TASK_MSG_SET_TEXT, const_cast<wchar_t*>(coded), nullptr);
}

void MissionLayout(uint32_t page, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    FrameMarginsPlace(FrameGetChild(page, QUEST_MISSION_PAGE_CHILD_VIEW), VIEW_PLACE, &margins, nullptr);
}

}  // namespace

uint32_t QuestMissionPageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: MissionCreate(hdr->frameId); return 0;
    // The answer is the same whether or not the list has lines.
    case QUEST_PAGE_MSG_GET_TAG: *static_cast<QuestTag*>(data) = QUEST_TAG_MISSION; return 0;
    case UI_MSG_QUEST_ADDED: {
        const ObjectiveAdded& added = *static_cast<const ObjectiveAdded*>(data);
        MissionAddLine(hdr->frameId, added.id, added.text, added.flags);
        return 0;
    }
    case UI_MSG_QUEST_DONE: MissionCompleted(hdr->frameId, GmPanelWord(data)); return 0;
    case UI_MSG_QUEST_RENAMED: MissionRenamed(hdr->frameId, GmPanelWord(data)); return 0;
    case FRAME_MSG_LAYOUT: MissionLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
