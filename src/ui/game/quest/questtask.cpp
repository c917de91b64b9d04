// QuestTaskProc of questdetails.h: one objective line, a bullet before its text unless the line
// leaves it out, greyed and struck through once completed.
#include "base/rtl/assertion.h"
#include "engine/controls/ctltextmlctl.h"
#include "ui/game/quest/questdetails.h"
#include "ui/uictlgroupheader.h"

namespace {

// Keeps no state of its own: the text child and the optional bullet child hold everything, and
// each handler finds them again by their child codes. Creation makes the children and then applies
// the completed state; later messages restyle the line or replace its text. Layout and measuring
// both handle the bullet first and hand the same margins rectangle on to the text.
const uint32_t TASK_TEXT_STYLE = 0x300;
const uint32_t TASK_COLOR_OPEN = 0xFFF0F0F0;
const uint32_t TASK_COLOR_COMPLETED = 0xFFA0A0A0;
// The markup's strike-through flag.
const uint32_t TASK_FORMAT_COMPLETED = 128;
const uint32_t TASK_BULLET_PLACE = FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_WIDTH;
const uint32_t TASK_TEXT_PLACE = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;
const uint32_t TASK_TEXT_MEASURE = FRAME_PLACE_TOP | FRAME_PLACE_LEFT;
// One unit above and below the line, none at its sides.
const MathRect TASK_MARGINS = {0, 1, 0, 1};

void TaskSetCompleted(uint32_t frame, bool completed) {
    const uint32_t text = FrameGetChild(frame, QUEST_TASK_CHILD_TEXT);
    CtlTextMlSetTextColor(text, completed ? TASK_COLOR_COMPLETED : TASK_COLOR_OPEN);
    // Colour and flags are set for either state, so a completed line can be turned back to open.
    CtlTextMlSetStyleFlags(text, completed ? TASK_FORMAT_COMPLETED : 0);
    // The lookup gives 0 for a line made with QUEST_TASK_STYLE_NO_BULLET.
    if (uint32_t bullet = FrameGetChild(frame, QUEST_TASK_CHILD_BULLET))
        FrameSendMessage(bullet, UI_CTL_BULLET_MSG_SET_STATE, reinterpret_cast<void*>(uintptr_t(completed)), nullptr);
}

void TaskCreate(const FrameMsgHdr* hdr, const QuestTaskCreate* create) {
    // Empty text is refused here and in TaskSetText, so callers must drop such lines beforehand.
    ASSERT_MSG(create && create->codedText && create->codedText[0], "codedText && codedText[0]");
    FrameCreate(hdr->frameId, TASK_TEXT_STYLE, QUEST_TASK_CHILD_TEXT, CtlTextMlProc,
                const_cast<wchar_t*>(create->codedText), nullptr);
    if (!(hdr->style & QUEST_TASK_STYLE_NO_BULLET))
        FrameCreate(hdr->frameId, 0, QUEST_TASK_CHILD_BULLET, UiCtlBulletProc, nullptr, nullptr);
    // Must come after both children are made, since it looks them up to style them.
    TaskSetCompleted(hdr->frameId, create->completed != 0);
}

void TaskSetText(uint32_t frame, const wchar_t* coded) {
    ASSERT_MSG(coded && coded[0], "codedText && codedText[0]");
    CtlTextMlSetCodedText(FrameGetChild(frame, QUEST_TASK_CHILD_TEXT), coded);
}

void TaskLayout(uint32_t frame, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    if (uint32_t bullet = FrameGetChild(frame, QUEST_TASK_CHILD_BULLET))
        FrameMarginsPlace(bullet, TASK_BULLET_PLACE, &margins, nullptr);
    FrameMarginsPlace(FrameGetChild(frame, QUEST_TASK_CHILD_TEXT), TASK_TEXT_PLACE, &margins, nullptr);
}

void TaskMeasure(uint32_t frame, const FrameMsgMeasure& measure) {
    MathRect margins = {0, 0, measure.availWidth, measure.availHeight};
    Vec2 occupied = {0, 0};
    if (uint32_t bullet = FrameGetChild(frame, QUEST_TASK_CHILD_BULLET))
        FrameMarginsAdd(bullet, TASK_BULLET_PLACE, &margins, &occupied, nullptr);
    // Measured from the top left, not with layout's fill flags, so that the result follows the
    // text's own size.
    FrameMarginsAdd(FrameGetChild(frame, QUEST_TASK_CHILD_TEXT), TASK_TEXT_MEASURE, &margins, &occupied, nullptr);
    *measure.result = occupied;
}

}  // namespace

uint32_t QuestTaskProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // The data points to the create parameter, hence the second dereference. Creation breaks out
    // to reach FrameDefProc as well, while the other messages handled here end with 0.
    case FRAME_MSG_CREATE: TaskCreate(hdr, *static_cast<const QuestTaskCreate* const*>(data)); break;
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = TASK_MARGINS; return 0;
    case FRAME_MSG_LAYOUT: TaskLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data)); return 0;
    case FRAME_MSG_MEASURE: TaskMeasure(hdr->frameId, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    // The pointer itself is the flag and is not dereferenced: null means open, anything else
    // completed.
    case QUEST_TASK_MSG_SET_COMPLETED: TaskSetCompleted(hdr->frameId, data != nullptr); return 0;
    case QUEST_TASK_MSG_SET_TEXT: TaskSetText(hdr->frameId, static_cast<const wchar_t*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
