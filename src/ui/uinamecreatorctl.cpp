// The name entry control of uinamecreator.h.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/services/gamename.h"
#include "engine/text/text.h"
#include "ui/uictledit.h"
#include "ui/uictlskins.h"
#include "ui/uinamecreator.h"

namespace {

const uint32_t CHILD_STYLE = 0x300;
const uint32_t EDIT_STYLE = 0x92E300;
const uint32_t EDIT_STYLE_TAG = 0x922300;
const uint32_t RULE_TEXT_STYLE = 0x20300;
// One past the last rule child: 5 + 6 = 11, so rule lines have the codes 5 to 10.
const uint32_t CHILD_RULES_CHECK_TERM = UI_NAME_CREATOR_CHILD_RULES + RULE_CHECKS;

const uint32_t TEXT_MODE_CAPTION = 1165;
const uint32_t MODE_TEXT[NAME_MODES] = {1166, 1167, 1168, 1169, 1170};
// A zero means the mode has no description, and UpdateDescription then hides the description
// child.
const uint32_t MODE_DESCRIPTION[NAME_MODES] = {0, 1175, 1176, 1177, 1178};
// 115 is 0x73, which the rule table turns into the checks 0, 1, 5 and 2, in that order.
const uint32_t TAG_RULES = 115;

const uint32_t PLACE = FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_HEIGHT;
const float EDIT_WIDTH = 250;

const uint32_t RULE_ART = 157942;
const uint32_t RULE_IMAGE_PASSED = 1;
const uint32_t RULE_IMAGE_FAILED = 3;
const uint32_t RULE_MARK = 0;
const uint32_t RULE_TEXT = 1;
const uint32_t RULE_PLACE = FRAME_PLACE_LEFT | FRAME_PLACE_CENTER | FRAME_PLACE_TAKE_WIDTH;
// Both rule messages carry their value in the data pointer itself, so mode 0 and a failed flag
// arrive as null and must not be taken for missing data.
const uint32_t UI_NAME_CREATOR_RULE_MSG_MODE = 70;    // data: the name mode
const uint32_t UI_NAME_CREATOR_RULE_MSG_PASSED = 71;  // data: the flag

// Per-control state, allocated on create and freed on destroy. m_nameIsValid holds the outcome of
// the last Validate, so UI_NAME_CREATOR_MSG_IS_VALID answers from it without checking the text
// again.
struct NameCreator {
    uint32_t m_frameId;
    uint32_t m_creatorType;
    bool m_nameIsValid;
};

// Create parameter of a rule line. RebuildRules keeps it on its stack, so CreateRuleLine copies
// both values while FrameCreate runs and holds no pointer to it.
struct RuleParam {
    uint32_t check;
    uint32_t creatorType;
};

// Per-line state. The last mode and pass flag are kept so that the text is encoded again only when
// one of them changes.
struct RuleLine {
    uint32_t m_frameId;
    uint32_t m_creatorType;
    uint32_t m_rulesCheck;
    bool m_passed;
    uint32_t m_nameMode;
};

// One image list shared by the marks of all rule lines, held from class init to class shutdown.
// The code that uses it allows for null: the lines then have a mark child without an image.
HFrameImageList sm_imageList;

uint32_t Child(uint32_t frameId, uint32_t code) {
    return FrameGetChild(frameId, code);
}

// The list items carry the name mode as their value, so the result is a mode and not a list
// position. An item must already be selected; CreateControl sees to that before its first Refresh.
uint32_t SelectedMode(uint32_t frameId) {
    uint32_t list = Child(frameId, UI_NAME_CREATOR_CHILD_MODES);
    uint32_t mode = CtlDropListGetItemValue(list, CtlDropListGetSelection(list));
    ASSERT_MSG(mode < NAME_MODES, "nameMode < NAME_MODES");
    return mode;
}

// --- Rule lines ---

void LengthLimits(uint32_t creatorType, uint32_t mode, uint32_t* least, uint32_t* most) {
    // The limits must come from the same family as the validator that Validate picks for this
    // creator type, or the numbers shown would disagree with the outcome.
    if (creatorType == 0)
        GameNameModeGetLength(mode, least, most);
    else if (creatorType == NAME_CREATOR_GUILD_TAG)
        GameTagGetLength(mode, least, most);
    else
        GameGuildNameGetLength(mode, least, most);
}

void UpdateRuleText(const RuleLine& line) {
    uint32_t text = UiNameCreatorRuleText(line.m_rulesCheck, line.m_nameMode, line.m_creatorType, line.m_passed);
    uint32_t label = Child(line.m_frameId, RULE_TEXT);
    // Only checks 0 and 1 have a length to fill in. With no mode yet there are no limits to ask
    // for, so the plain placeholder text is set.
    if (line.m_nameMode == UI_NAME_MODE_NONE || line.m_rulesCheck > 1) {
        CtlTextSetCodedText(label, TextEncode(text));
        return;
    }
    uint32_t least = 0, most = 0;
    LengthLimits(line.m_creatorType, line.m_nameMode, &least, &most);
    // Check 0 shows the greatest length and check 1 the least. With a greatest length of 19, a
    // passed check 0 becomes text 1180 with the number 19.
    CtlTextSetCodedText(label, TextEncodeArgs(text, TEXT_PARAM_NUM1, line.m_rulesCheck == 0 ? most : least,
                                              TEXT_PARAM_END));
}

void CreateRuleLine(const FrameMsgHdr* hdr, const RuleParam& param) {
    ASSERT_MSG(param.check < RULE_CHECKS, "m_rulesCheck < RULE_CHECKS");
    ASSERT_MSG(param.creatorType < NAME_CREATOR_TYPES, "m_creatorType < NAME_CREATOR_TYPES");
    RuleLine* line = MemNewObject<RuleLine>(__FILE__, __LINE__);
    *hdr->param = line;
    *line = RuleLine{hdr->frameId, param.creatorType, param.check, false, UI_NAME_MODE_NONE};
    // The failed image matches the false given to m_passed above, so mark and text agree until the
    // first pass message arrives.
    CtlImageListImage mark = {sm_imageList, RULE_IMAGE_FAILED};
    FrameCreate(hdr->frameId, 0, RULE_MARK, CtlImageListProc, sm_imageList ? &mark : nullptr, nullptr);
    FrameCreate(hdr->frameId, RULE_TEXT_STYLE, RULE_TEXT, CtlTextProc, nullptr, nullptr);
    // The mode is still UI_NAME_MODE_NONE here, so this sets the placeholder; RebuildRules sends
    // the real mode right after creating the line.
    UpdateRuleText(*line);
}

// --- The control ---

void RebuildRules(uint32_t frameId, const NameCreator& creator) {
    // Old lines are hidden rather than destroyed, so a later switch back to their mode can use
    // them again.
    for (uint32_t code = UI_NAME_CREATOR_CHILD_RULES; code < CHILD_RULES_CHECK_TERM; ++code) {
        if (uint32_t line = Child(frameId, code))
            FrameShow(line, false);
    }
    uint32_t mode = SelectedMode(frameId);
    // Character and guild names take their rules from the selected mode, while a guild tag has the
    // same set in every mode.
    uint32_t flags = creator.m_creatorType == NAME_CREATOR_GUILD_TAG ? TAG_RULES : GameNameModeGetRules(mode);
    uint32_t checks[RULE_CHECKS];
    uint32_t count = UiNameCreatorRuleChecks(flags, checks);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t code = UI_NAME_CREATOR_CHILD_RULES + checks[i];
        uint32_t line = Child(frameId, code);
        if (line) {
            FrameShow(line, true);
            FrameMoveRelative(line, 1, 0);
        } else {
            RuleParam param = {checks[i], creator.m_creatorType};
            line = FrameCreate(frameId, CHILD_STYLE, code, UiNameCreatorRuleProc, &param, nullptr);
        }
        // New lines still have no mode and reused ones may hold an earlier one, so both kinds are
        // told. A line that already has this mode ignores the message.
        FrameSendMessage(line, UI_NAME_CREATOR_RULE_MSG_MODE, reinterpret_cast<void*>(uintptr_t(mode)), nullptr);
    }
    FrameInvalidate(frameId);
    FrameUpdateLayout(frameId);
}

// Shows the description of the selected mode, or hides it for guild tags and for modes without
// one. The layout is redone here only when the visibility changes.
void UpdateDescription(uint32_t frameId, const NameCreator& creator) {
    uint32_t description = Child(frameId, UI_NAME_CREATOR_CHILD_DESCRIPTION);
    uint32_t mode = SelectedMode(frameId);
    bool shown = creator.m_creatorType != NAME_CREATOR_GUILD_TAG && MODE_DESCRIPTION[mode];
    if (shown)
        CtlTextSetCodedText(description, TextEncode(MODE_DESCRIPTION[mode]));
    if (shown != FrameIsShown(description)) {
        FrameShow(description, shown);
        FrameUpdateLayout(frameId);
    }
}

// Runs the typed text through the validator of the creator type and spreads the outcome: marks to
// the edit box, a text to the status line, a pass flag to each rule line, and the overall result
// into the creator. The failed flags drive all of it except the marks, which come from the checked
// characters.
bool Validate(uint32_t frameId, NameCreator* creator) {
    uint32_t edit = Child(frameId, UI_NAME_CREATOR_CHILD_EDIT);
    wchar_t text[NAME_CREATOR_CHARS] = {};
    CtlEditGetText(edit, text, NAME_CREATOR_CHARS);
    wchar_t checked[NAME_CREATOR_CHARS] = {};
    uint32_t failed = 0;
    int32_t vacant = 0;
    uint32_t mode = SelectedMode(frameId);
    if (creator->m_creatorType == 0)
        GameNameValidate(checked, text, NAME_CREATOR_CHARS, mode, &failed, &vacant);
    else if (creator->m_creatorType == NAME_CREATOR_GUILD_TAG)
        GameTagValidate(checked, text, NAME_CREATOR_CHARS, mode, &failed, &vacant);
    else
        GameGuildNameValidate(checked, text, NAME_CREATOR_CHARS, mode, &failed, &vacant);
    // This is the full typed length, which may exceed the 33 characters copied above.
    // UiNameCreatorMarks marks the surplus as ended, so the edit box gets one mark per typed
    // character.
    uint32_t length = CtlEditGetTextLength(edit);
    TArray<uint32_t> marks;
    marks.SetCount(length);
    UiNameCreatorMarks(checked, length, marks.Ptr());
    CtlEditSetMarks(edit, length, marks.Ptr());
    uint32_t status = UiNameCreatorStatusText(failed, vacant);
    // Asking for the status of no failure and one vacant character yields the text number for
    // characters left, the only status that takes a number. After 9 characters of a possible 19 it
    // is encoded with 10.
    const wchar_t* statusText = status == UiNameCreatorStatusText(0, 1)
                                    ? TextEncodeArgs(status, TEXT_PARAM_NUM1, uint32_t(vacant), TEXT_PARAM_END)
                                    : TextEncode(status);
    FrameSendMessage(Child(frameId, UI_NAME_CREATOR_CHILD_STATUS), CTLTEXTML_MSG_SET_CODED_TEXT,
                     const_cast<wchar_t*>(statusText), nullptr);
    // Hidden lines left from another mode get the flag too; checks whose line was never created
    // are skipped.
    for (uint32_t check = 0; check < RULE_CHECKS; ++check) {
        if (uint32_t line = Child(frameId, UI_NAME_CREATOR_CHILD_RULES + check)) {
            // Check 2 stands for both 0x10 and 0x20, so either failure turns its single line to
            // failed.
            uint32_t passed = (failed & UiNameCreatorRuleFlags(check)) ? 0 : 1;
            FrameSendMessage(line, UI_NAME_CREATOR_RULE_MSG_PASSED, reinterpret_cast<void*>(uintptr_t(passed)),
                             nullptr);
        }
    }
    creator->m_nameIsValid = failed == 0;
    return creator->m_nameIsValid;
}

// The order matters: Validate sends pass flags only to lines that exist, and a new line starts out
// as failed, so the rules have to be rebuilt first.
void Refresh(uint32_t frameId, NameCreator* creator) {
    RebuildRules(frameId, *creator);
    UpdateDescription(frameId, *creator);
    Validate(frameId, creator);
}

// Builds the children, fills the mode list for the home territory and runs a first Refresh, so the
// rule lines, the status and the validity are already set for the empty name. A null creator type
// means 0, a character name.
void CreateControl(const FrameMsgHdr* hdr, const uint32_t* creatorType) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    uint32_t type = creatorType ? *creatorType : 0;
    ASSERT_MSG(type < NAME_CREATOR_TYPES, "m_creatorType < NAME_CREATOR_TYPES");
    NameCreator* creator = MemNewObject<NameCreator>(__FILE__, __LINE__);
    *hdr->param = creator;
    *creator = NameCreator{hdr->frameId, type, false};
    uint32_t frameId = hdr->frameId;
    uint32_t list = FrameCreate(frameId, CHILD_STYLE, UI_NAME_CREATOR_CHILD_MODES, UiCtlDropListProc, nullptr, nullptr);
    FrameCreate(frameId, type == NAME_CREATOR_GUILD_TAG ? EDIT_STYLE_TAG : EDIT_STYLE, UI_NAME_CREATOR_CHILD_EDIT,
                UiCtlEditProc, nullptr, nullptr);
    FrameCreate(frameId, CHILD_STYLE, UI_NAME_CREATOR_CHILD_DESCRIPTION, CtlTextProc, nullptr, nullptr);
    uint32_t caption = FrameCreate(frameId, CHILD_STYLE, UI_NAME_CREATOR_CHILD_CAPTION, CtlTextProc,
                                   const_cast<wchar_t*>(TextEncode(TEXT_MODE_CAPTION)), nullptr);
    FrameCreate(frameId, CHILD_STYLE, UI_NAME_CREATOR_CHILD_STATUS, CtlTextMlProc, nullptr, nullptr);
    uint32_t count = 0;
    const uint32_t* modes = type == NAME_CREATOR_GUILD_TAG ? GameTagGetModes(uint32_t(GcGetHomeTerritory()), &count)
                                                           : GameNameGetModes(uint32_t(GcGetHomeTerritory()), &count);
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_MSG(modes[i] < NAME_MODES, "TEXTSTRS != nameModeTextStr");
        CtlDropListAddItem(list, TextEncode(MODE_TEXT[modes[i]]), modes[i]);
    }
    // Refresh reads the mode through SelectedMode, so the selection must be set before it runs.
    CtlDropListSetSelection(list, 0);
    // With a single mode there is nothing to choose. The list is hidden but keeps its selection,
    // which SelectedMode goes on reading.
    if (count == 1) {
        FrameShow(list, false);
        FrameShow(caption, false);
    }
    Refresh(frameId, creator);
}

// Places (or, measuring, adds up) the shown children from the top, as the layout lists them.
struct Stack {
    uint32_t frameId;
    // The space still free; every child and gap takes its part from the top, so the order of the
    // calls is the order on screen.
    MathRect margins;
    Vec2* occupied;  // null: placing
};

void StackChild(Stack* stack, uint32_t code, float width = 0) {
    uint32_t child = Child(stack->frameId, code);
    // A width of 0 leaves the width flag out, so the child is not held to a given width.
    FrameMarginsParams params = {width ? FRAME_MARGINS_WIDTH : 0, width, 0, 0, 0, 0, 0};
    if (stack->occupied)
        FrameMarginsAdd(child, PLACE, &stack->margins, stack->occupied, &params);
    else
        FrameMarginsPlace(child, PLACE, &stack->margins, &params);
}

void StackGap(Stack* stack, float gap) {
    if (stack->occupied)
        FrameMarginsReserve(gap, FRAME_EDGE_TOP, &stack->margins, stack->occupied);
    else
        FrameMarginsAdjust(gap, FRAME_EDGE_TOP, &stack->margins);
}

// Runs the same steps for placing and for measuring, so the measured height fits what is later
// placed. A child or gap added here therefore counts in both.
void LayOut(Stack* stack) {
    uint32_t frameId = stack->frameId;
    float font = FrameGetFontHeight(frameId);
    // CreateControl hides the caption and the mode list together, so testing the caption covers
    // both and the gap below them.
    if (FrameIsShown(Child(frameId, UI_NAME_CREATOR_CHILD_CAPTION))) {
        StackChild(stack, UI_NAME_CREATOR_CHILD_CAPTION);
        StackChild(stack, UI_NAME_CREATOR_CHILD_MODES);
        StackGap(stack, font * 0.25f);
    }
    StackChild(stack, UI_NAME_CREATOR_CHILD_EDIT, EDIT_WIDTH);
    StackGap(stack, font * 0.5f);
    StackChild(stack, UI_NAME_CREATOR_CHILD_STATUS);
    if (FrameIsShown(Child(frameId, UI_NAME_CREATOR_CHILD_DESCRIPTION))) {
        StackGap(stack, font);
        StackChild(stack, UI_NAME_CREATOR_CHILD_DESCRIPTION);
    }
    // The rule lines stand in child order, which a rebuild sets.
    for (uint32_t child = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(frameId, FRAME_REL_NEXT_SIBLING, child)) {
        uint32_t code = FrameGetChildCode(child);
        // The walk meets all children, so the fixed ones already stacked above are skipped by
        // code, along with rule lines the current mode does not use.
        if (code < UI_NAME_CREATOR_CHILD_RULES || code >= CHILD_RULES_CHECK_TERM || !FrameIsShown(child))
            continue;
        StackGap(stack, font * 0.5f);
        StackChild(stack, code);
    }
}

// The mark and then the text side by side, placed or (with `occupied`) measured.
void StackRuleLine(uint32_t frameId, MathRect margins, Vec2* occupied) {
    // The margins are a by-value copy that shrinks as the mark is handled, which leaves the text
    // the space to its right.
    for (uint32_t code : {RULE_MARK, RULE_TEXT}) {
        if (occupied)
            FrameMarginsAdd(Child(frameId, code), RULE_PLACE, &margins, occupied, nullptr);
        else
            FrameMarginsPlace(Child(frameId, code), RULE_PLACE, &margins, nullptr);
    }
}

}  // namespace

// Message handler of the whole control. A mode change leads to Refresh and an edit to Validate
// alone, because typing does not alter which rules apply. Messages that do not return a result of
// their own go on to FrameDefProc.
uint32_t UiNameCreatorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    NameCreator* creator = hdr->param ? static_cast<NameCreator*>(*hdr->param) : nullptr;
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    // The data points to the create parameter, itself a pointer that may be null, hence the double
    // indirection.
    case FRAME_MSG_CREATE: CreateControl(hdr, *static_cast<const uint32_t* const*>(data)); break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(creator);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_ENABLE:
        // Passes the control's own enabled state down to each direct child, hidden ones included.
        for (uint32_t child = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(frameId, FRAME_REL_NEXT_SIBLING, child))
            FrameEnable(child, FrameIsEnabled(frameId));
        break;
    // The edit box is the part that takes typing, so focus given to the control is handed on to
    // it.
    case FRAME_MSG_FOCUS: FrameSetFocus(Child(frameId, UI_NAME_CREATOR_CHILD_EDIT)); break;
    case FRAME_MSG_NOTIFY: {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        if (notify.childCode == UI_NAME_CREATOR_CHILD_MODES && notify.notifyId == CTL_DROPLIST_NOTIFY_SELECTED) {
            Refresh(frameId, creator);
        } else if (notify.childCode == UI_NAME_CREATOR_CHILD_EDIT && notify.notifyId == CTLEDIT_NOTIFY_CHANGED) {
            Validate(frameId, creator);
        } else {
            break;
        }
        // Sent after the check has finished, so a parent that asks UI_NAME_CREATOR_MSG_IS_VALID in
        // response gets the new answer.
        FrameNotify(frameId, UI_NAME_CREATOR_NOTIFY_CHANGED, 0, nullptr);
        return 0;
    }
    case FRAME_MSG_LAYOUT: {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        Stack stack = {frameId, {0, 0, layout.clientWidth, layout.clientHeight}, nullptr};
        LayOut(&stack);
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        // A non-null result pointer is what switches the stack from placing to adding up.
        Stack stack = {frameId, {0, 0, measure.availWidth, measure.availHeight}, measure.result};
        LayOut(&stack);
        return 0;
    }
    case UI_NAME_CREATOR_MSG_GET_TEXT:
        ASSERT_MSG(result, "dest");
        // The data pointer carries the buffer size in characters as a plain number, not an
        // address.
        CtlEditGetText(Child(frameId, UI_NAME_CREATOR_CHILD_EDIT), static_cast<wchar_t*>(result),
                       uint32_t(reinterpret_cast<uintptr_t>(data)));
        return 0;
    case UI_NAME_CREATOR_MSG_GET_TEXT_LENGTH:
        ASSERT_MSG(result, "textLen");
        *static_cast<uint32_t*>(result) = CtlEditGetTextLength(Child(frameId, UI_NAME_CREATOR_CHILD_EDIT));
        return 0;
    case UI_NAME_CREATOR_MSG_IS_VALID:
        ASSERT_MSG(result, "nameIsValid");
        *static_cast<uint32_t*>(result) = creator->m_nameIsValid ? 1 : 0;
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Message handler of one rule line. The class messages manage the shared image list, and the two
// rule messages update the stored state and what is shown.
uint32_t UiNameCreatorRuleProc(const FrameMsgHdr* hdr, void* data, void* result) {
    RuleLine* line = hdr->param ? static_cast<RuleLine*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        ASSERT_MSG(!sm_imageList, "!sm_imageList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(RULE_ART, art);
        sm_imageList = FrameImageListCreate(0, 7, 26, Coord2u(32, 32), Coord2u(64, 64), art, 4);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        HandleCloseSafe(sm_imageList);
        // Clearing the handle lets a later class init pass its assertion that no list exists.
        sm_imageList = nullptr;
        break;
    case FRAME_MSG_CREATE: CreateRuleLine(hdr, **static_cast<const RuleParam* const*>(data)); break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(line);
        *hdr->param = nullptr;
        break;
    case UI_NAME_CREATOR_RULE_MSG_MODE: {
        uint32_t mode = uint32_t(reinterpret_cast<uintptr_t>(data));
        // The bound includes NAME_MODES itself, since that value is UI_NAME_MODE_NONE and selects
        // the placeholder text.
        ASSERT_MSG(mode <= NAME_MODES, "nameMode <= NAME_MODES");
        if (mode != line->m_nameMode) {
            line->m_nameMode = mode;
            UpdateRuleText(*line);
        }
        return 0;
    }
    case UI_NAME_CREATOR_RULE_MSG_PASSED: {
        bool passed = data != nullptr;
        // The image is set on every message, while the text, which has to be encoded, is redone
        // only when the flag changes.
        if (sm_imageList)
            CtlImageListSetImageIndex(Child(hdr->frameId, RULE_MARK), passed ? RULE_IMAGE_PASSED : RULE_IMAGE_FAILED);
        if (passed != line->m_passed) {
            line->m_passed = passed;
            UpdateRuleText(*line);
        }
        return 0;
    }
    case FRAME_MSG_LAYOUT: {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        StackRuleLine(hdr->frameId, MathRect{0, 0, layout.clientWidth, layout.clientHeight}, nullptr);
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        StackRuleLine(hdr->frameId, MathRect{0, 0, measure.availWidth, measure.availHeight}, measure.result);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
