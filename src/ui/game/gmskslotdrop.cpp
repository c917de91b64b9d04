// The skill slot's clicks, drags and drops (gmskbarint.h): using a skill, toggling a hero's use of
// it, calling out, opening the deck builder, and moving skills on and off the bar.
#include "base/rtl/assertion.h"
#include "base/rtl/bitarray.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "client/account/accountcli.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/comm/commcli.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmskbarint.h"
#include "ui/game/gmskhelpers.h"

namespace {

// Handles the mouse for one skill slot. IGmSkSlotOnInput hands each message to a helper: a press
// toggles, calls out, opens the deck builder, uses the skill or starts a drag. The drag's payload
// names the skill, its agent and its hotkey. The slot under the mouse answers the query and the
// drop with the same test, SkDropAccepts, while the slot the drag came from sets the cursor and
// cleans up at the end. Bar changes go out as CharCliSkillbar calls; nothing here writes the
// slot's own skillId.
const uint32_t SK_DROP_UI_QUERY_SUPPRESSING = 0x1000019B;
const uint32_t SK_DROP_UI_DECK_BUILDER_OPEN = 0x1000018D;
const uint32_t SK_DROP_CALLOUT_SKILL_BAR = 9;
// With this result at the end of a drag the source slot empties its hotkey. A slot that takes the
// drop writes 1 instead, which keeps the source from clearing what was just swapped.
const int32_t SK_DROP_RESULT_NOBODY = 5;
const uint32_t SK_DROP_EFFECT_MOVE = 3;
const uint32_t SK_DROP_FLAG_RELATED = 0x400000;
const uint32_t SK_DROP_FLAG_ANNOUNCED = 0x80000;
const uint32_t SK_DROP_SKILL_RENAMED_FROM = 3068;
const uint32_t SK_DROP_SKILL_RENAMED_TO = 411;
const uint32_t SK_DROP_PREF_DECK_SEED = 34;
const uint32_t SK_DROP_CHAT_NOTICE = 10;
const uint32_t SK_DROP_TEXT_REMOVED = 72196;
const uint32_t SK_DROP_TEXT_REMOVED_NUMBER = 3;
const uint32_t SK_DROP_CURSOR_DEFAULT = 8957;
const wchar_t SK_DROP_CURSOR_TAKEN[] = L"/Art/Ui/Cursors/SkillDrop.tga";
const wchar_t SK_DROP_CURSOR_REFUSED[] = L"/Art/Ui/Cursors/SkillNoDrop.tga";

bool SkDropInOutpost() {
    return MissionCliGetMap() == MISSION_MAP_OUTPOST;
}

// Message parameters are pointers, so a flag travels as the pointer value 1 or null and must not
// be dereferenced.
const void* SkDropFlag(uint32_t on) {
    return on ? reinterpret_cast<const void*>(uintptr_t(1)) : nullptr;
}

// Skill 0 with copy 0 empties the hotkey.
void SkDropSetSkill(const GmSkSlot* slot, uint32_t hotKey, uint32_t skill, uint32_t copy) {
    CharCliSkillbarSetHotKey(slot->agent, hotKey, skill, copy);
}

// --- Clicks ---

void SkDropBeginDrag(const GmSkSlot* slot) {
    Vec2 position, size;
    // The drag picture takes the size of the slot's image child, and the last argument of
    // FrameDragBegin is its centre: an image of 48 x 48 gives (24, 24).
    FrameGetRects(FrameGetChild(slot->frameId, GM_SK_SLOT_CHILD_IMAGE), &position, &size, nullptr, nullptr);
    uint32_t drag = FrameDragBegin(0, GmCtlSkImageProc, nullptr, size, Vec2{size.x * 0.5f, size.y * 0.5f});
    FrameSendMessage(drag, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void*>(uintptr_t(slot->skillId)), nullptr);
    // The receiving slot tells the source by the hotkey: a value below CHAR_SKILL_HOTKEYS is a
    // place on the bar and leads to a swap, CHAR_SKILL_HOTKEYS itself means the skill comes from
    // outside and is placed.
    GmSkDragSkill payload = {slot->skillId, slot->agent, slot->hotKey};
    FrameDragDropBegin(slot->frameId, 0, 0, MOUSE_OP_DRAG_SKILL, &payload, sizeof(payload));
}

// For an agent other than the controlled one, a press on an active hotkey cancels it; otherwise
// the skill is used on the current target.
void SkDropUseOrCancel(const GmSkSlot* slot) {
    if (slot->agent == CharCliAgentGetControlled()) {
        GmSkUseSkill(slot->agent, slot->hotKey);
        return;
    }
    if (CharCliSkillbarIsActive(slot->agent, slot->hotKey))
        CharCliSkillbarCancel(slot->agent, slot->hotKey);
    else
        CharCliSkillbarUse(slot->agent, slot->hotKey, AvSelectGetTarget());
}

// The tests run in order of precedence and each one that applies returns, so a press does one
// thing at most. Buttons other than 0 are ignored.
void SkDropOnClick(GmSkSlot* slot, const FrameMsgMouse& mouse) {
    if (mouse.button != 0)
        return;
    if (slot->agent)
        IGmSkSlotCheck(slot);
    bool hero = slot->agent && CharCliHeroFindAgent(slot->agent);
    if (hero && slot->skillId) {
        // Whoever knows the state answers by writing into this local. It stays 0 when nobody does,
        // and the press goes on to the tests below.
        uint32_t suppressing = 0;
        FrameBroadcast(SK_DROP_UI_QUERY_SUPPRESSING, &suppressing, 0);
        if (suppressing) {
            CharCliAgentToggleSkill(slot->agent, slot->hotKey);
            return;
        }
    }
    // The callout and the deck builder button come before the test for an empty slot, so they work
    // with skillId 0 too.
    if (GmChatIsCalloutKeyDown() && SkDropInOutpost()) {
        CharCliPanelNotice(SK_DROP_CALLOUT_SKILL_BAR, slot->agent);
        return;
    }
    if (FrameTestStyles(slot->frameId, SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON)) {
        uint32_t agent = slot->agent;
        FrameBroadcast(SK_DROP_UI_DECK_BUILDER_OPEN, &agent, agent);
        return;
    }
    bool usable = FrameTestStyles(slot->frameId, SKILL_BAR_STYLE_USABLE) != 0;
    if (!slot->skillId || !slot->agent)
        return;
    // A usable slot does not start a drag: outside a MISSION_MAP_GAME map the press simply ends
    // here.
    if (usable) {
        if (MissionCliGetMap() == MISSION_MAP_GAME)
            SkDropUseOrCancel(slot);
        return;
    }
    SkDropBeginDrag(slot);
}

// --- Placing a skill from outside the bar ---

// The copies of `skill` the slot's agent may put on its bar; 0 when none.
uint32_t SkDropAllowedCopies(const GmSkSlot* slot, uint32_t skill) {
    if (slot->agent == CharCliAgentGetControlled()) {
        // The result of CharCliSkillIsKnown serves as the number of copies. The map rules below
        // replace it with 1, whether it was 0 or more.
        uint32_t copies = CharCliSkillIsKnown(skill);
        uint32_t mapId = MissionCliGetMapId();
        // The map rules look up constants by map id, so an id out of range skips them and the
        // known count stands.
        if (mapId >= MISSIONS)
            return copies;
        const ConstSkill* record = ConstSkillGet(skill);
        uint32_t seed = PrefGetValue(SK_DROP_PREF_DECK_SEED);
        bool elite = record->flags & SKILL_FLAG_ELITE;
        // A seed of 0 turns this rule off. The skill counts as in the deck when it is found under
        // its own profession or under CHAR_PROFESSION_NONE.
        if (ConstMapIsSealedDeck(mapId) && seed &&
            (ConstSealedDeckHasSkill(skill, seed, record->profession, elite) ||
             ConstSealedDeckHasSkill(skill, seed, CHAR_PROFESSION_NONE, elite)))
            copies = 1;
        if (ConstMapIsSpecialSkillMap(mapId))
            copies = 1;
        return copies;
    }
    // Any other agent has to be a hero and the skill unlocked for the account. Both are
    // preconditions here, not reasons to answer 0.
    ASSERT_MSG(CharCliHeroFindAgent(slot->agent), "heroData");
    ASSERT_MSG(BitArrayTest(AccountCliUnlockGetSkillBits(), skill), "unlockedSkills->BitTest(sourceSkillId)");
    return 1;
}

// Only skills whose record carries SK_DROP_FLAG_ANNOUNCED give a chat line. The skill must be a
// valid index, which SkDropPlaceSkill ensures by turning out-of-range bar entries into 0.
void SkDropAnnounceRemoved(uint32_t skill) {
    ASSERT_MSG(skill < CONST_SKILLS, "removedSkillId < SKILLS");
    const ConstSkill* record = ConstSkillGet(skill);
    if (!(record->flags & SK_DROP_FLAG_ANNOUNCED))
        return;
    CommCliPrint(SK_DROP_CHAT_NOTICE, TextEncodeArgs(SK_DROP_TEXT_REMOVED, TEXT_PARAM_NUM1, SK_DROP_TEXT_REMOVED_NUMBER,
                                                     TEXT_PARAM_SEG2, TextEncode(record->name), TEXT_PARAM_END));
}

// Turns the source into the skill that goes on the bar, finds a copy number for it, clears the
// hotkeys that stand in its way and writes the slot's own hotkey last. Nothing on the bar changes
// when the agent may have no copy.
void SkDropPlaceSkill(const GmSkSlot* slot, uint32_t source) {
    ASSERT_MSG(source, "sourceSkillId");
    ASSERT_MSG(source != slot->skillId, "sourceSkillId != m_skillId");
    uint32_t skill = source;
    const ConstSkill* record = ConstSkillGet(skill);
    // Both conditions are needed: the flag says the related skill is to be used, and the bound
    // keeps an index past the table from being followed.
    if (record->related < CONST_SKILLS && (record->flags & SK_DROP_FLAG_RELATED))
        skill = record->related;
    if (skill == SK_DROP_SKILL_RENAMED_FROM)
        skill = SK_DROP_SKILL_RENAMED_TO;
    uint32_t allowed = SkDropAllowedCopies(slot, skill);
    if (!allowed)
        return;
    uint32_t bar[CHAR_SKILL_HOTKEYS], copiesInUse = 0, hotKeyOfCopyZero = CHAR_SKILL_HOTKEYS;
    // The decrement inside the test lets the unsigned counter visit hotkey 0 and still stop.
    // Counting down also leaves hotKeyOfCopyZero at the lowest hotkey that holds copy 0.
    for (uint32_t hotKey = CHAR_SKILL_HOTKEYS; hotKey-- > 0;) {
        uint32_t copy = 0;
        CharCliSkillbarGetSlot(slot->agent, hotKey, &bar[hotKey], &copy);
        if (bar[hotKey] >= CONST_SKILLS)
            bar[hotKey] = 0;
        // A copy number of 32 or more has no bit in the mask, and shifting by it would be
        // undefined.
        if (bar[hotKey] != skill || copy >= 32)
            continue;
        copiesInUse |= 1u << copy;
        if (copy == 0)
            hotKeyOfCopyZero = hotKey;
    }
    // Takes the lowest free copy number: copies 0 and 1 in use give 2, copies 0 and 2 in use give
    // 1.
    uint32_t copy = 0;
    while (copy < 32 && (copiesInUse >> copy & 1))
        ++copy;
    // Since `allowed` is at least 1, getting here means copy 0 is in use, so its hotkey was found.
    // With one copy allowed and copy 0 on hotkey 5, `copy` is 1, hotkey 5 is emptied and copy 0
    // goes to this slot.
    if (copy >= allowed) {
        // Every copy it may have stands on the bar already: the first moves here.
        ASSERT_MSG(CHAR_SKILL_HOTKEYS != hotKeyOfCopyZero, "CHAR_SKILL_HOTKEYS != hotKeyOfCopyZero");
        SkDropSetSkill(slot, hotKeyOfCopyZero, 0, 0);
        copy = 0;
    } else {
        // Bit n of the mask stands for hotkey n, so 0b100 empties hotkey 2. The notice uses `bar`,
        // read before the clearing, and so can still name the removed skill.
        uint32_t conflicts = ConstSkillGetBarConflicts(source, slot->hotKey, bar);
        for (uint32_t hotKey = 0; hotKey < CHAR_SKILL_HOTKEYS; ++hotKey) {
            if (!(conflicts >> hotKey & 1))
                continue;
            SkDropSetSkill(slot, hotKey, 0, 0);
            SkDropAnnounceRemoved(bar[hotKey]);
        }
    }
    SkDropSetSkill(slot, slot->hotKey, skill, copy);
}

// --- Drags ---

bool SkDropAccepts(const GmSkSlot* slot, const GmSkDragSkill& drag) {
    // A drag must belong to the same agent and bring a different skill. Outside an outpost only
    // hotkeys already on the bar are accepted, so skills can be rearranged there but not added.
    return slot->agent && drag.agentId == slot->agent && drag.skillId != slot->skillId &&
           (SkDropInOutpost() || drag.hotKeyIndex < CHAR_SKILL_HOTKEYS);
}

void SkDropOnDrop(GmSkSlot* slot, const FrameMsgDropTarget& drop) {
    if (drop.dataWord != MOUSE_OP_DRAG_SKILL || !drop.data)
        return;
    IGmSkSlotCheck(slot);
    const auto& drag = *static_cast<const GmSkDragSkill*>(drop.data);
    if (!SkDropAccepts(slot, drag))
        return;
    ASSERT_MSG(slot->agent, "m_agentId");
    ASSERT_MSG(drag.skillId, "mouseOp.skillId");
    ASSERT_MSG(drag.agentId, "mouseOp.agentId");
    ASSERT_MSG(drag.hotKeyIndex <= CHAR_SKILL_HOTKEYS, "mouseOp.hotKeyIndex <= CHAR_SKILL_HOTKEYS");
    *drop.dropResult = 1;
    // A swap needs the dragged skill to be still on the hotkey it was taken from. If the bar
    // changed during the drag, nothing moves, although the drop has already been answered with 1.
    if (drag.hotKeyIndex == CHAR_SKILL_HOTKEYS) {
        SkDropPlaceSkill(slot, drag.skillId);
        return;
    }
    uint32_t skill = 0, copy = 0;
    CharCliSkillbarGetSlot(slot->agent, drag.hotKeyIndex, &skill, &copy);
    if (skill == drag.skillId)
        CharCliSkillbarSwap(slot->agent, drag.hotKeyIndex, slot->hotKey);
}

// Dragging a skill off the bar and letting go where nobody takes it removes it. The cursor and the
// drag picture are released whatever the result.
void SkDropOnDragEnd(const GmSkSlot* slot, const FrameMsgDragSource& source) {
    ASSERT_MSG(source.dataWord == MOUSE_OP_DRAG_SKILL, "mouseOp.op == MOUSE_OP_DRAG_SKILL");
    if (source.dropResult == SK_DROP_RESULT_NOBODY && slot->agent)
        SkDropSetSkill(slot, slot->hotKey, 0, 0);
    FrameClearCursor(slot->frameId);
    FrameDragEnd();
}

void SkDropOnDragQuery(const GmSkSlot* slot, const FrameMsgDragSource& source) {
    ASSERT_MSG(source.dataWord == MOUSE_OP_DRAG_SKILL, "mouseOp.op == MOUSE_OP_DRAG_SKILL");
    if (source.dropResult) {
        FrameSetCursorArt(slot->frameId, SK_DROP_CURSOR_TAKEN, {0, 0});
        return;
    }
    // The refusing cursor is made of two parts, the default cursor's art, named by its file id,
    // and the refusal image set after it.
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(SK_DROP_CURSOR_DEFAULT, art);
    FrameSetCursorArt(slot->frameId, art, {0, 0});
    FrameSetCursorImage(slot->frameId, SK_DROP_CURSOR_REFUSED);
}

void SkDropOnHover(const GmSkSlot* slot, uint32_t entered) {
    if (FrameTestStyles(slot->frameId, SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON))
        return;
    // An empty slot gets null even when the mouse enters, so it shows no hover.
    IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SHOW_HOVER, SkDropFlag(entered && slot->skillId));
}

}  // namespace

// Returns true for the messages handled here and false for the rest, which are left to the caller.
// What `data` points to depends on the message; for FRAME_MSG_MOUSE_OVER it is itself the flag.
bool IGmSkSlotOnInput(GmSkSlot* slot, const FrameMsgHdr* hdr, void* data, void*) {
    switch (hdr->msgId) {
    case FRAME_MSG_MOUSE_DOWN: SkDropOnClick(slot, *static_cast<const FrameMsgMouse*>(data)); return true;
    case FRAME_MSG_MOUSE_OVER: SkDropOnHover(slot, uint32_t(uintptr_t(data))); return true;
    case FRAME_MSG_DRAG_END: SkDropOnDragEnd(slot, *static_cast<const FrameMsgDragSource*>(data)); return true;
    case FRAME_MSG_DRAG_QUERY: SkDropOnDragQuery(slot, *static_cast<const FrameMsgDragSource*>(data)); return true;
    case FRAME_MSG_DROP:
        SkDropOnDrop(slot, *static_cast<const FrameMsgDropTarget*>(data));
        // Sent for refused drops as well, so the drop highlight does not stay on.
        IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SHOW_DROP_TARGET, nullptr);
        return true;
    case FRAME_MSG_DROP_TARGET:
        if (!data)
            IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SHOW_DROP_TARGET, nullptr);
        return true;
    case FRAME_MSG_DROP_QUERY: {
        // Drags of another kind leave dropResult as it was. For a skill the highlight and the
        // answer come from one test, so the slot does not light up for a drop it would refuse.
        const auto& query = *static_cast<const FrameMsgDropTarget*>(data);
        if (query.dataWord != MOUSE_OP_DRAG_SKILL || !query.data)
            return true;
        bool accepted = SkDropAccepts(slot, *static_cast<const GmSkDragSkill*>(query.data));
        IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SHOW_DROP_TARGET, SkDropFlag(accepted));
        *query.dropResult = accepted ? SK_DROP_EFFECT_MOVE : 0;
        return true;
    }
    default: return false;
    }
}
