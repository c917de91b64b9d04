// The skill card of gmctlskcard.h.
#include "ui/game/controls/gmctlskcard.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/pref/pref.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/controls/gmctlskstat.h"
#include "ui/game/gmskhelpers.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace {

// Compared with the preference named in a change message, to decide whether the description needs
// rewording.
const uint32_t SK_CARD_PREF_CONCISE = 50;

// The text shown for both name and description while the card has no skill.
const uint32_t SK_CARD_TEXT_NONE = 1;
const uint32_t SK_CARD_TEXT_TAG_903 = 903;
const uint32_t SK_CARD_TEXT_TAG_904 = 904;
const uint32_t SK_CARD_TAG_FLAGS = GM_CTL_SK_CARD_FLAG_TAG_903 | GM_CTL_SK_CARD_FLAG_TAG_904;

const uint32_t SK_CARD_DESCRIPTION_STYLE = 0x20000;
const uint32_t SK_CARD_NAME_STYLE = 0x80000;
const uint32_t SK_CARD_TAG_STYLE = 0x88000;
const int32_t SK_CARD_NAME_TEXT_STYLE = 8;
const int32_t SK_CARD_TAG_TEXT_STYLE = 2;
// Equals the side of the icon in the card's form, so a dragged skill looks as large as the icon
// unless the parent chooses another size.
const float SK_CARD_DRAG_SIDE = 56;

// The card's layouts, designed 320 wide: the icon at the upper left, name (and tag) beside it, the
// statistics in a row under them, the description filling the rest.
const uint32_t SK_CARD_FORM_WIDTH = 320;
const uint32_t SK_CARD_FORM_HEIGHT = 200;
const uint32_t SK_CARD_FORM_TOP_LEFT = FRAME_FORM_LEFT | FRAME_FORM_TOP;
const uint32_t SK_CARD_FORM_TOP_WIDE = FRAME_FORM_LEFT | FRAME_FORM_RIGHT | FRAME_FORM_TOP;
const uint32_t SK_CARD_FORM_ALL = SK_CARD_FORM_TOP_WIDE | FRAME_FORM_BOTTOM;

// Lays the children out for a card with or without a tag line. It can run again at any time in the
// card's life, as each change of the tag switches between the two forms.
void SkCardLoadForm(uint32_t frameId, bool tag) {
    // Without a tag line the statistics move up into its room, and the form leaves it out (last).
    const int32_t statsY = tag ? 40 : 26;
    // The four statistics are 60 wide and start 64 apart, so the last ends at 316 of 320. Their
    // row ends at 46 without a tag and at 60 with one, in both cases above the description at 64.
    const FrameFormControl controls[] = {
        {GM_CTL_SK_CARD_CHILD_ICON, 0, 0, 56, 56, SK_CARD_FORM_TOP_LEFT, 0, 0},
        {GM_CTL_SK_CARD_CHILD_NAME, 64, 0, 256, 22, SK_CARD_FORM_TOP_WIDE, 0, 0},
        {GM_CTL_SK_CARD_CHILD_COST, 64, statsY, 60, 20, SK_CARD_FORM_TOP_LEFT, 0, 0},
        {GM_CTL_SK_CARD_CHILD_ACTIVATION, 128, statsY, 60, 20, SK_CARD_FORM_TOP_LEFT, 0, 0},
        {GM_CTL_SK_CARD_CHILD_RECHARGE, 192, statsY, 60, 20, SK_CARD_FORM_TOP_LEFT, 0, 0},
        {GM_CTL_SK_CARD_CHILD_EXTRA, 256, statsY, 60, 20, SK_CARD_FORM_TOP_LEFT, 0, 0},
        {GM_CTL_SK_CARD_CHILD_DESCRIPTION, 0, 64, 320, 136, SK_CARD_FORM_ALL, 0, 0},
        {GM_CTL_SK_CARD_CHILD_TAG, 64, 22, 256, 16, SK_CARD_FORM_TOP_WIDE, 0, 0},
    };
    // The tag has to stay the last entry, because the form without a tag is made by passing one
    // entry less.
    const uint32_t count = sizeof(controls) / sizeof(controls[0]);
    FrameDefineForm(frameId, tag ? UI_FORM_GM_CTL_SK_LIST_DESCRIPTION_TAG : UI_FORM_GM_CTL_SK_LIST_DESCRIPTION_NO_TAG,
                    SK_CARD_FORM_WIDTH, SK_CARD_FORM_HEIGHT, tag ? count : count - 1, controls);
}

// Skill 0 and agent 0 both mean none. The fields are the last values applied, and the setters
// compare against them to skip messages that change nothing.
struct SkCard {
    uint32_t frameId = 0;
    uint32_t skillId = 0;
    uint32_t flags = 0;
    uint32_t agent = 0;
};

// Null until the create message has stored the card and again after destroy, so message handlers
// test the result.
SkCard* SkCardFromParam(const FrameMsgHdr* hdr) {
    return hdr->param ? static_cast<SkCard*>(*hdr->param) : nullptr;
}

uint32_t SkCardChild(const SkCard* card, uint32_t code) {
    return FrameGetChild(card->frameId, code);
}

// The value travels as the pointer itself, so nothing has to outlive the call.
void SkCardSendImage(const SkCard* card, uint32_t msgId, uintptr_t value) {
    FrameSendMessage(SkCardChild(card, GM_CTL_SK_CARD_CHILD_ICON), msgId, reinterpret_cast<void*>(value), nullptr);
}

// Writes all texts anew from the card's fields, then shows or hides the tag and applies the
// matching form. Callers must therefore store the new skill, agent or flags first.
void SkCardRefreshTexts(const SkCard* card) {
    const ConstSkill* skill = card->skillId ? ConstSkillGet(card->skillId) : nullptr;
    // Three wordings: the empty text without a skill, the text for the agent's attribute level
    // when an agent is set, and the general text otherwise.
    const wchar_t* description = !skill        ? TextEncode(SK_CARD_TEXT_NONE)
                                 : card->agent ? GmSkGetDescriptionEx(card->skillId,
                                                                      GmSkGetAttributeLevel(card->skillId, card->agent))
                                               : GmSkGetDescription(card->skillId);
    CtlTextMlSetCodedText(SkCardChild(card, GM_CTL_SK_CARD_CHILD_DESCRIPTION), description);
    CtlTextSetCodedText(SkCardChild(card, GM_CTL_SK_CARD_CHILD_NAME),
                        TextEncode(skill ? skill->name : SK_CARD_TEXT_NONE));
    uint32_t tag = SkCardChild(card, GM_CTL_SK_CARD_CHILD_TAG);
    // With both tag flags set, 903 wins; 0 stands for no tag.
    uint32_t tagText = (card->flags & GM_CTL_SK_CARD_FLAG_TAG_903)   ? SK_CARD_TEXT_TAG_903
                       : (card->flags & GM_CTL_SK_CARD_FLAG_TAG_904) ? SK_CARD_TEXT_TAG_904
                                                                     : 0;
    if (tagText)
        CtlTextSetCodedText(tag, TextEncode(tagText));
    FrameShow(tag, tagText != 0);
    // Comes after any new statistic children were created, so that the form is applied with them
    // in place.
    SkCardLoadForm(card->frameId, tagText != 0);
}

void SkCardCreateStat(const SkCard* card, uint32_t code, uint32_t type, const wchar_t* name) {
    GmCtlSkStatCreate param = {card->skillId, type};
    FrameCreate(card->frameId, 0, code, GmCtlSkStatProc, &param, name);
}

// The statistics a skill has: its cost, activation, recharge and the one extra it may carry.
void SkCardCreateStats(const SkCard* card) {
    // Indexed by the same column number as the types below, so the rows must keep the column order
    // of GmCtlSkStatColumnsOf.
    static const struct {
        uint32_t code;
        const wchar_t* name;
    } columns[GM_CTL_SK_STAT_COLUMNS] = {{GM_CTL_SK_CARD_CHILD_COST, L"SkillStat2"},
                                         {GM_CTL_SK_CARD_CHILD_ACTIVATION, L"SkillStat3"},
                                         {GM_CTL_SK_CARD_CHILD_RECHARGE, L"SkillStat4"},
                                         {GM_CTL_SK_CARD_CHILD_EXTRA, L"SkillStat1"}};
    uint32_t types[GM_CTL_SK_STAT_COLUMNS];
    // Dereferences the skill's record, so the caller must make sure that the card has a skill.
    GmCtlSkStatColumnsOf(*ConstSkillGet(card->skillId), types);
    for (uint32_t column = 0; column < GM_CTL_SK_STAT_COLUMNS; ++column) {
        // The count of types serves as the mark for an empty column, which gets no child at all.
        if (types[column] != GM_CTL_SKILL_STAT_TYPES)
            SkCardCreateStat(card, columns[column].code, types[column], columns[column].name);
    }
}

// Swaps the skill in a fixed order: store it, update the icon, replace the statistics, rewrite the
// texts. The id must be below CONST_SKILLS; 0 empties the card.
void SkCardSetSkill(SkCard* card, uint32_t skillId) {
    ASSERT_MSG(skillId < CONST_SKILLS, "skillId < CONST_SKILLS");
    if (skillId == card->skillId)
        return;
    // Stored before anything else because the helpers below read the skill from the card.
    card->skillId = skillId;
    SkCardSendImage(card, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, skillId);
    SkCardSendImage(card, GM_CTL_SKILL_IMAGE_MSG_SHOW_UNUSABLE, !GmSkIsUsable(skillId));
    // The old statistics must go before the new ones are made, since both use the same child
    // codes.
    for (uint32_t code : {GM_CTL_SK_CARD_CHILD_EXTRA, GM_CTL_SK_CARD_CHILD_RECHARGE, GM_CTL_SK_CARD_CHILD_ACTIVATION,
                          GM_CTL_SK_CARD_CHILD_COST}) {
        // A column the previous skill did not fill has no child and is skipped.
        if (uint32_t stat = SkCardChild(card, code))
            FrameDestroy(stat);
    }
    if (skillId)
        SkCardCreateStats(card);
    SkCardRefreshTexts(card);
    // A new skill's description starts at the top. Changes of agent, flags or attribute level do
    // not come through here and leave the scroll position alone.
    CtlViewSetScrollPos(SkCardChild(card, GM_CTL_SK_CARD_CHILD_DESCRIPTION), 0);
}

// Acts only on the bits that differ. Going from 0x1 to 0x3 changes 0x2, so the tag and texts are
// refreshed and the icon is left as it is.
void SkCardSetFlags(SkCard* card, uint32_t flags) {
    uint32_t changed = flags ^ card->flags;
    if (!changed)
        return;
    // Must precede the refresh, which picks the tag from the card's flags.
    card->flags = flags;
    // The masked bit is 0x1, so the icon receives exactly 0 or 1.
    if (changed & GM_CTL_SK_CARD_FLAG_DESATURATED)
        SkCardSendImage(card, GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED, flags & GM_CTL_SK_CARD_FLAG_DESATURATED);
    if (changed & SK_CARD_TAG_FLAGS)
        SkCardRefreshTexts(card);
}

// Builds the children that stay for the card's whole life. The statistics are missing here because
// they depend on the skill and are made by SkCardSetSkill.
void SkCardCreate(const FrameMsgHdr* hdr) {
    ASSERT_MSG(!*hdr->param, "!obj");
    auto* card = MemNewObject<SkCard>(__FILE__, __LINE__);
    *hdr->param = card;
    uint32_t frameId = card->frameId = hdr->frameId;
    uint32_t icon = FrameCreate(frameId, 0, GM_CTL_SK_CARD_CHILD_ICON, GmCtlSkImageProc, nullptr, L"ImgIcon");
    // The icon takes no mouse input, so a press on it goes to the card, which starts the drag.
    FrameSetMouseFlags(icon, 0, ~0u);
    // The description is a text page inside a scrolling view; the text and scroll calls elsewhere
    // both address the view's child code.
    CtlViewChild page = {0, CtlTextMlProc, nullptr};
    FrameCreate(frameId, SK_CARD_DESCRIPTION_STYLE, GM_CTL_SK_CARD_CHILD_DESCRIPTION, UiCtlViewProc, &page,
                L"TxtDesc");
    uint32_t name = FrameCreate(frameId, SK_CARD_NAME_STYLE, GM_CTL_SK_CARD_CHILD_NAME, CtlTextProc, nullptr,
                                L"TxtName");
    FrameSetTextStyle(name, SK_CARD_NAME_TEXT_STYLE);
    // Starts hidden to agree with the initial flags of 0, as does the form without a tag below.
    uint32_t tag = FrameCreate(frameId, SK_CARD_TAG_STYLE | FRAME_STYLE_HIDDEN, GM_CTL_SK_CARD_CHILD_TAG, CtlTextProc,
                               nullptr, L"TxtTag");
    FrameSetTextStyle(tag, SK_CARD_TAG_TEXT_STYLE);
    SkCardLoadForm(frameId, false);
    // These global messages are the ones SkCardIsRewordedBy judges; a new one needs a case there
    // and in GmCtlSkCardProc.
    for (uint32_t msgId : {UI_MSG_CHAR_ATTRIB_CHANGED, UI_MSG_TITLE_CHANGED, PREF_MSG_FLAG_CHANGED})
        FrameSubscribe(frameId, msgId);
}

// Whether a global message changes the wording of the card's description.
bool SkCardIsRewordedBy(const SkCard* card, uint32_t msgId, const void* data, uintptr_t value) {
    // Without a skill, attribute and title changes are ignored, because no wording depends on
    // them.
    const ConstSkill* skill = card->skillId ? ConstSkillGet(card->skillId) : nullptr;
    switch (msgId) {
    case UI_MSG_CHAR_ATTRIB_CHANGED: {
        const auto& change = *static_cast<const CharCliAttribChange*>(data);
        // Both must match: the change concerns the card's agent, and the changed attribute is the
        // one the skill uses.
        return skill && change.agent == card->agent && skill->attribute == change.entry->id;
    }
    // This message carries its number in value rather than in data, and it is compared with the
    // skill's group.
    case UI_MSG_TITLE_CHANGED: return skill && skill->group == value;
    case PREF_MSG_FLAG_CHANGED: return static_cast<const PrefChange*>(data)->pref == SK_CARD_PREF_CONCISE;
    default: return false;
    }
}

// Asks the parent for leave and for a size, then makes a drag frame showing the skill and starts
// the drag and drop with its record.
void SkCardBeginDrag(const SkCard* card) {
    if (!card->skillId)
        return;
    // Copied out first, because the parent may destroy the card while it answers, and the card's
    // memory would go with it.
    uint32_t frameId = card->frameId, skillId = card->skillId, agent = card->agent;
    // Starts at 0, so a parent that does not answer refuses the drag.
    uint32_t mayDrag = 0;
    FrameNotify(frameId, GM_CTL_SK_CARD_NOTIFY_MAY_DRAG, 0, &mayDrag);
    // The second test catches a card that was destroyed during the notification.
    if (!mayDrag || !FrameIsValid(frameId))
        return;
    Vec2 size = {SK_CARD_DRAG_SIDE, SK_CARD_DRAG_SIDE};
    FrameNotify(frameId, GM_CTL_SK_CARD_NOTIFY_DRAG_SIZE, 0, &size);
    // Half the size as the offset puts the pointer at the middle of the image: a 40 x 30 frame is
    // held at 20, 15.
    uint32_t drag = FrameDragBegin(0, GmCtlSkImageProc, nullptr, size, Vec2{size.x / 2, size.y / 2});
    FrameSendMessage(drag, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void*>(uintptr_t(skillId)), nullptr);
    // A card is not a skill bar slot, so the record names no key as its source.
    GmSkDragData dragged = {skillId, agent, GM_SK_DRAG_NO_HOTKEY};
    FrameDragDropBegin(frameId, 0, 0, GM_SK_DRAG_OPERATION, &dragged, sizeof(dragged));
}

}  // namespace

// Translates frame messages into calls on the card. Messages that break out of the switch go on to
// the default handling; the three global ones return before it.
uint32_t GmCtlSkCardProc(const FrameMsgHdr* hdr, void* data, void* result) {
    SkCard* card = SkCardFromParam(hdr);
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: SkCardCreate(hdr); break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(card);
        *hdr->param = nullptr;
        break;
    case GM_CTL_SK_CARD_MSG_SET_AGENT:
        // Only another agent is worth a refresh, as the same one would yield the same texts.
        if (card && uint32_t(reinterpret_cast<uintptr_t>(data)) != card->agent) {
            card->agent = uint32_t(reinterpret_cast<uintptr_t>(data));
            SkCardRefreshTexts(card);
        }
        break;
    case GM_CTL_SK_CARD_MSG_SET_FLAGS:
        if (card)
            SkCardSetFlags(card, uint32_t(reinterpret_cast<uintptr_t>(data)));
        break;
    case GM_CTL_SK_CARD_MSG_SET_SKILL:
        if (card)
            SkCardSetSkill(card, uint32_t(reinterpret_cast<uintptr_t>(data)));
        break;
    case FRAME_MSG_MOUSE_DOWN:
        // Button 0 alone starts a drag; other buttons get only the default handling.
        if (card && static_cast<const FrameMsgMouse*>(data)->button == 0)
            SkCardBeginDrag(card);
        break;
    case FRAME_MSG_DRAG_END: FrameDragEnd(); break;
    case UI_MSG_CHAR_ATTRIB_CHANGED:
    case UI_MSG_TITLE_CHANGED:
    case PREF_MSG_FLAG_CHANGED:
        // For these broadcasts the result pointer carries a plain number and is not an address to
        // write to, so it is cast back to the value.
        if (card && SkCardIsRewordedBy(card, hdr->msgId, data, reinterpret_cast<uintptr_t>(result)))
            SkCardRefreshTexts(card);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
