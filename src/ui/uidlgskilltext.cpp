// The concise skill text offer of uidlgskilltext.h.
#include "ui/uidlgskilltext.h"

#include <algorithm>

#include "client/pref/pref.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/gmapi.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"

namespace {

const uint32_t EXAMPLE_SKILL = 345;
const TextId TEXT_CHOOSE_CONCISE = 81865;
const TextId TEXT_KEEP_FULL = 81866;
const TextId TEXT_QUESTION = 81867;
const TextId TEXT_CONCISE_EXAMPLE = 81868;
const TextId TEXT_FULL_EXAMPLE = 81869;
const uint32_t SKILL_BUTTON_STYLE = 0x20300;
const uint32_t SKILL_TEXT_STYLE = 768;
const uint32_t SKILL_DIALOG_STYLE = 0x30;
const float SKILL_MIN_WIDTH = 400;

// Two different notifications share the number 6: this one comes from a button to the dialog,
// while NOTIFY_CONCISE goes from the dialog to its parent.
const uint32_t NOTIFY_CLICK = 6;
const uint32_t NOTIFY_CONCISE = 6;
const uint32_t NOTIFY_FULL = 7;

// Top to bottom, each with the gap above it in font heights.
const struct {
    uint32_t child;
    float gap;
    // A centred row keeps its measured width; the others are stretched to the full width.
    bool centred;
} ROWS[] = {{UI_SKILL_TEXT_QUESTION, 0, false}, {UI_SKILL_TEXT_FULL_EXAMPLE, 2, false}, {UI_SKILL_TEXT_FULL, 1, true},
            {UI_SKILL_TEXT_CONCISE_EXAMPLE, 2, false}, {UI_SKILL_TEXT_CONCISE, 1, true}};

// Fills the text's first slot with the skill's name and its second with the description, concise
// for 1 and full for 0. The argument list must end with TEXT_PARAM_END.
const wchar_t* Example(TextId text, uint32_t concise) {
    const ConstSkill* skill = ConstSkillGet(EXAMPLE_SKILL);
    TArray<wchar_t> name;
    TextEncodeTo(&name, skill->name);
    return TextEncodeArgs(text, TEXT_PARAM_SEG1, name.Ptr(), TEXT_PARAM_SEG2,
                          GmGetSkillDescription(EXAMPLE_SKILL, concise), TEXT_PARAM_END);
}

// Children are made in the order of their codes; their place on screen comes from ROWS alone.
void SkillTextCreate(uint32_t frameId) {
    FrameCreate(frameId, SKILL_BUTTON_STYLE, UI_SKILL_TEXT_CONCISE, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(TEXT_CHOOSE_CONCISE)), nullptr);
    FrameCreate(frameId, SKILL_BUTTON_STYLE, UI_SKILL_TEXT_FULL, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(TEXT_KEEP_FULL)), nullptr);
    FrameCreate(frameId, SKILL_TEXT_STYLE, UI_SKILL_TEXT_QUESTION, CtlTextMlProc,
                const_cast<wchar_t*>(TextEncode(TEXT_QUESTION)), nullptr);
    FrameCreate(frameId, SKILL_TEXT_STYLE, UI_SKILL_TEXT_CONCISE_EXAMPLE, CtlTextMlProc,
                const_cast<wchar_t*>(Example(TEXT_CONCISE_EXAMPLE, 1)), nullptr);
    FrameCreate(frameId, SKILL_TEXT_STYLE, UI_SKILL_TEXT_FULL_EXAMPLE, CtlTextMlProc,
                const_cast<wchar_t*>(Example(TEXT_FULL_EXAMPLE, 0)), nullptr);
}

// Both preferences are stored before the parent is told, so its handler already sees the new
// choice.
void Choose(uint32_t frameId, bool concise) {
    PrefSetFlag(UI_PREF_FLAG_CONCISE_SKILLS, concise ? 1 : 0);
    PrefSetFlag(UI_PREF_FLAG_OFFER_CONCISE_SKILLS, 0);
    FrameNotify(frameId, concise ? NOTIFY_CONCISE : NOTIFY_FULL, 0, nullptr);
    // The parent may have destroyed the dialog while handling the notification, so it is destroyed
    // here only if it still exists and is not already going away.
    if (FrameIsValid(frameId) && !FrameIsDestroying(frameId))
        FrameDestroy(frameId);
}

Vec2 Measured(uint32_t frameId, uint32_t child, float width) {
    Vec2 size;
    FrameMeasure(&size, FrameGetChild(frameId, child), Vec2{width, 0});
    return size;
}

// Starts from the widest of 400 and the two buttons, then stacks the rows at that width. The gaps
// add up to 6 font heights, so a font height of 16 adds 96 to the rows' own heights.
void Measure(uint32_t frameId, Vec2* result) {
    float width = std::max(
        {SKILL_MIN_WIDTH, Measured(frameId, UI_SKILL_TEXT_CONCISE, 0).x, Measured(frameId, UI_SKILL_TEXT_FULL, 0).x});
    float font = FrameGetFontHeight(frameId);
    float height = 0;
    for (const auto& row : ROWS) {
        Vec2 size = Measured(frameId, row.child, width);
        // A row that needs more than it was offered widens the dialog, and the rows after it are
        // measured at the new width.
        width = std::max(width, size.x);
        height += row.gap * font + size.y;
    }
    *result = Vec2{width, height};
}

// Walks ROWS as Measure does, so both must treat gaps alike. Vertical positions grow upwards, so
// it starts at the full height and subtracts: with height 600, font height 16 and a question 40
// high, the question sits at 560, and a full example 60 high at 560 - 32 - 60 = 468.
void SkillTextLayout(uint32_t frameId, float width, float height) {
    float font = FrameGetFontHeight(frameId);
    float top = height;
    for (const auto& row : ROWS) {
        Vec2 size = Measured(frameId, row.child, width);
        top -= row.gap * font + size.y;
        // A button 120 wide in a dialog 500 wide starts at (500 - 120) / 2 = 190.
        float x = row.centred ? (width - size.x) / 2 : 0;
        FrameSetRect(FrameGetChild(frameId, row.child), Vec2{x, top}, Vec2{row.centred ? size.x : width, size.y});
    }
}

}  // namespace

uint32_t ActDlgConciseSkillTextOfferProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        *static_cast<FrameBaseQuery*>(data)->style |= SKILL_DIALOG_STYLE;
        break;
    case FRAME_MSG_CREATE:
        SkillTextCreate(frameId);
        break;
    case FRAME_MSG_CREATED: FramePushClass(frameId, UiCtlDlgProc, 0); break;
    case FRAME_MSG_NOTIFY: {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        // The child code is checked as well, so a notification 6 from one of the text children is
        // not taken for a choice.
        if (notify.notifyId == NOTIFY_CLICK &&
            (notify.childCode == UI_SKILL_TEXT_CONCISE || notify.childCode == UI_SKILL_TEXT_FULL)) {
            Choose(frameId, notify.childCode == UI_SKILL_TEXT_CONCISE);
            // Choose may have destroyed the frame, so the message must not travel on to
            // FrameDefProc.
            return 0;
        }
        break;
    }
    case FRAME_MSG_MEASURE: Measure(frameId, static_cast<const FrameMsgMeasure*>(data)->result); return 0;
    case FRAME_MSG_LAYOUT: {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        SkillTextLayout(frameId, layout.clientWidth, layout.clientHeight);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
