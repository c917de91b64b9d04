// IGmKeyCommand and IGmKeyCommandUp of gmkeysint.h: the command table of the view's control keys.
#include "base/os/win32/oskeys.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avview.h"
#include "client/char/cli/chcliapi.h"
#include "client/chat/chatcli.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmherocommander.h"
#include "ui/game/gmint.h"
#include "ui/game/gmkeysint.h"
#include "ui/game/gmskhelpers.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmviewstartmenu.h"
#include "ui/game/gmwalk.h"
#include "ui/game/gmweaponbar.h"
#include "ui/game/inventory/inv.h"

namespace {

// Turns a pressed control key into an action of the game view, and ends the effect of held keys on
// release. IGmKeyCommand finds the key's range in COMMANDS and calls its command with the view,
// the key's offset in that range and the key message. The commands keep no state of their own:
// they act on the view's flags, the preferences, the camera, the current target or a child frame
// of the view. Releases take a separate path through the switch in IGmKeyCommandUp, so a key that
// acts while held needs both a table row and a release case.
const uint32_t CHILD_WEAPON_BAR = 113;
const uint32_t CHILD_START_MENU_BAR = 110;
const uint32_t START_MENU_BAR_MSG_OPEN = 81;
const uint32_t SKILL_KEYS = 8;

// Agent kind masks of target cycling.
const uint32_t HOSTILE_GAME = 0x2008;
const uint32_t HOSTILE_OTHER = 0x2000001;
const uint32_t ALLY_GAME_OBSERVER = 0x8000093;
// The observer's mask plus the bit 0x2000000: 0x8000093 | 0x2000000 = 0xA000093. HOSTILE_OTHER has
// that bit too, but the two masks are used on different kinds of map.
const uint32_t ALLY_GAME_PLAYER = 0xA000093;
const uint32_t ALLY_OTHER = 0xA0;
const uint32_t TARGET_ITEMS = 0x1000600;

// Floating dialogs the keys toggle.
struct DialogKey {
    uint16_t key;
    uint16_t row;
};
// Each key here must also lie in a ToggleDialog range of COMMANDS. A key with a range but no row
// would be consumed without opening anything.
const DialogKey DIALOG_KEYS[] = {
    {138, DLG_ATTRIBUTES},  {139, DLG_INVENTORY},     {142, DLG_QUEST},         {143, DLG_DECK_BUILDER},
    {182, DLG_MAP_WINDOW},  {184, DLG_INV_AGGREGATE}, {185, DLG_FRIENDS},       {186, DLG_GUILD},
    {189, DLG_SCORE_CHART}, {228, DLG_HELP_GUIDE},    {253, DLG_PARTY_MINIONS},
};

typedef void (*Command)(uint32_t view, uint32_t index, const FrameMsgKey& key);

// Both ends are inclusive, so a single key has first equal to last.
struct CommandRange {
    uint16_t first;
    uint16_t last;
    Command command;
};

bool Shift(const FrameMsgKey& key) {
    return (key.modifiers & KEY_MOD_SHIFT) != 0;
}

// Asks for the map state on each key press, so the mask follows a map change without any update
// here.
uint32_t HostileMask() {
    return IGmInGameMap() ? HOSTILE_GAME : HOSTILE_OTHER;
}

uint32_t AllyMask() {
    if (!IGmInGameMap())
        return ALLY_OTHER;
    return MissionCliIsObserver() ? ALLY_GAME_OBSERVER : ALLY_GAME_PLAYER;
}

// Sets both flags before the one call that applies them, so the labels are refreshed once with the
// final pair. Callers that change one label pass the other's current flag to leave it as it is.
void SetLabels(bool first, bool second) {
    IGmViewSetFlag(GM_VIEW_LABELS_FIRST, first);
    IGmViewSetFlag(GM_VIEW_LABELS_SECOND, second);
    IGmViewApplyNameLabels();
}

// Does nothing while the view has no chat child. The cast only fits FrameSendMessage's parameter
// type; the callers pass null or a name to be read.
void SendChat(uint32_t view, uint32_t msgId, const void* data) {
    if (uint32_t chat = FrameGetChild(view, GM_VIEW_CHILD_CHAT))
        FrameSendMessage(chat, msgId, const_cast<void*>(data), nullptr);
}

void Interact(uint32_t, uint32_t, const FrameMsgKey&) {
    GmViewSelect(AvSelectGetTarget(), false, 0);
}

// Takes the same target as Interact and differs only in passing true as the second argument of
// GmViewSelect.
void InteractForced(uint32_t, uint32_t, const FrameMsgKey&) {
    GmViewSelect(AvSelectGetTarget(), true, 0);
}

// The index travels as the pointer's value, not as an address, so the receiver must not
// dereference it. Key 131 in the range 129 to 132 sends 2.
void WeaponSet(uint32_t view, uint32_t index, const FrameMsgKey&) {
    if (uint32_t bar = FrameGetChild(view, CHILD_WEAPON_BAR))
        FrameSendMessage(bar, GM_WEAPON_BAR_MSG_SELECT, reinterpret_cast<void*>(uintptr_t(index)), nullptr);
}

// Sends 1 for a plain press and 0 with Shift, again as the pointer's value.
void WeaponCycle(uint32_t view, uint32_t, const FrameMsgKey& key) {
    if (uint32_t bar = FrameGetChild(view, CHILD_WEAPON_BAR))
        FrameSendMessage(bar, GM_WEAPON_BAR_MSG_CYCLE, reinterpret_cast<void*>(uintptr_t(Shift(key) ? 0 : 1)), nullptr);
}

void CloseDialogs(uint32_t view, uint32_t, const FrameMsgKey&) {
    GmDialogCloseAll(view);
}

// Looks up the key itself and not the index, because several ranges share this command: keys 138
// and 184 both arrive with index 0. The loop does not stop at a match, so a key listed twice in
// DIALOG_KEYS would toggle twice.
void ToggleDialog(uint32_t view, uint32_t, const FrameMsgKey& key) {
    for (const DialogKey& entry : DIALOG_KEYS) {
        if (entry.key == key.key)
            GmDialogToggle(view, entry.row, nullptr);
    }
}

void PvpItemCreate(uint32_t view, uint32_t, const FrameMsgKey&) {
    GmDialogTogglePvpItemCreate(view);
}

// Without Ctrl the input line opens; with Ctrl a whisper to the targeted player's character starts.
void ChatOrWhisper(uint32_t view, uint32_t, const FrameMsgKey& key) {
    if (!(key.modifiers & KEY_MOD_CTRL)) {
        SendChat(view, GM_CHAT_MSG_OPEN_EDIT, nullptr);
        SendChat(view, GM_CHAT_MSG_FOCUS, nullptr);
        return;
    }
    const AgentId target = AvSelectGetTarget();
    // The kind is asked only of a nonzero target and the player id only of a character. A zero at
    // either step leaves the name null, and no whisper is started.
    const uint32_t player = target && AvAgentGetKind(target) == AV_KIND_CHAR ? AvCharGetPlayerId(target) : 0;
    const wchar_t* name = player ? CharCliPlayerGetName(player) : nullptr;
    if (name)
        SendChat(view, GM_CHAT_MSG_WHISPER, name);
}

// The input line opens even when nobody has whispered yet; the whisper message follows only when
// there is a name.
void ChatReply(uint32_t view, uint32_t, const FrameMsgKey&) {
    SendChat(view, GM_CHAT_MSG_OPEN_EDIT, nullptr);
    if (const wchar_t* name = ChatCliGetLastWhisperName())
        SendChat(view, GM_CHAT_MSG_WHISPER, name);
}

void ChatToggle(uint32_t view, uint32_t, const FrameMsgKey&) {
    const uint32_t chat = FrameGetChild(view, GM_VIEW_CHILD_CHAT);
    if (!chat)
        return;
    // The chat writes its answer here. Starting at 0 means that an unanswered question counts as
    // open, and the chat is then told to close.
    uint32_t closed = 0;
    FrameSendMessage(chat, GM_CHAT_MSG_IS_CLOSED, nullptr, &closed);
    FrameSendMessage(chat, closed ? GM_CHAT_MSG_OPEN_FULL : GM_CHAT_MSG_CLOSE, nullptr, nullptr);
}

// Shows the opposite of the stored preference while the key is down; IGmKeyCommandUp puts the
// preference back. Working from the preference and not from the current flag keeps a repeated key
// press from flickering the labels.
void LabelsFirst(uint32_t, uint32_t, const FrameMsgKey&) {
    SetLabels(!PrefGetFlag(GM_VIEW_PREF_LABELS_FIRST), IGmViewGet()->flags & GM_VIEW_LABELS_SECOND);
}

void LabelsSecond(uint32_t, uint32_t, const FrameMsgKey&) {
    SetLabels(IGmViewGet()->flags & GM_VIEW_LABELS_FIRST, !PrefGetFlag(GM_VIEW_PREF_LABELS_SECOND));
}

// Forces both labels on whatever the preferences say, until the release of key 304 restores both
// from them.
void LabelsBoth(uint32_t, uint32_t, const FrameMsgKey&) {
    SetLabels(true, true);
}

// Lasts until IGmKeyCommandUp passes 0 on release; FreeLook and Suppress are held keys of the same
// kind.
void LookBehind(uint32_t, uint32_t, const FrameMsgKey&) {
    GmCamSetLookBehind(1);
}

void FreeLook(uint32_t, uint32_t, const FrameMsgKey&) {
    GmCamSetFreeLook(1);
}

void Suppress(uint32_t, uint32_t, const FrameMsgKey&) {
    IGmViewSetFlag(GM_VIEW_ACTIONS_SUPPRESSED, true);
}

void HostileNearest(uint32_t, uint32_t, const FrameMsgKey&) {
    AvTargetNearest(HostileMask());
}

// Shift reverses the direction, here and in HostilePrevious, so this key with Shift does what the
// other does without it.
void HostileNext(uint32_t, uint32_t, const FrameMsgKey& key) {
    Shift(key) ? AvTargetPrevious(HostileMask()) : AvTargetNext(HostileMask());
}

void HostilePrevious(uint32_t, uint32_t, const FrameMsgKey& key) {
    Shift(key) ? AvTargetNext(HostileMask()) : AvTargetPrevious(HostileMask());
}

// Steps with AvTargetRight, and its counterpart with AvTargetLeft; unlike the next and previous
// keys, neither looks at Shift.
void HostileStepNext(uint32_t, uint32_t, const FrameMsgKey&) {
    AvTargetRight(HostileMask());
}

void HostileStepPrevious(uint32_t, uint32_t, const FrameMsgKey&) {
    AvTargetLeft(HostileMask());
}

// The manual target's next hostile one, else the automatic target, else the nearest.
void HostileSmart(uint32_t, uint32_t, const FrameMsgKey&) {
    // One mask serves both tests and the search. A manual target that does not match it, such as
    // an ally, does not start the cycle, and the choice falls to the automatic target.
    const uint32_t mask = HostileMask();
    const AgentId manual = AvSelectGetManualTarget();
    const AgentId automatic = AvSelectGetAutoTarget();
    if (manual && AvViewMatches(manual, mask))
        AvTargetNext(mask);
    else if (automatic && AvViewMatches(automatic, mask))
        AvSelectSetTarget(automatic);
    else
        AvTargetNearest(mask);
}

void AllyNearest(uint32_t, uint32_t, const FrameMsgKey&) {
    AvTargetNearest(AllyMask());
}

void ItemNearest(uint32_t, uint32_t, const FrameMsgKey&) {
    AvTargetNearest(TARGET_ITEMS);
}

void ItemNext(uint32_t, uint32_t, const FrameMsgKey& key) {
    Shift(key) ? AvTargetPrevious(TARGET_ITEMS) : AvTargetNext(TARGET_ITEMS);
}

void ItemPrevious(uint32_t, uint32_t, const FrameMsgKey& key) {
    Shift(key) ? AvTargetNext(TARGET_ITEMS) : AvTargetPrevious(TARGET_ITEMS);
}

void PartySlotLow(uint32_t, uint32_t index, const FrameMsgKey&) {
    GmViewSelectPartySlot(index);
}

// Continues after the eight slots of PartySlotLow: keys 198 to 201 give indices 0 to 3 and so
// slots 8 to 11.
void PartySlotHigh(uint32_t, uint32_t index, const FrameMsgKey&) {
    GmViewSelectPartySlot(8 + index);
}

// Passes true for forward, so Shift turns this key into PartyPrevious and the other way round.
void PartyNext(uint32_t, uint32_t, const FrameMsgKey& key) {
    GmViewCyclePartyMember(!Shift(key));
}

void PartyPrevious(uint32_t, uint32_t, const FrameMsgKey& key) {
    GmViewCyclePartyMember(Shift(key));
}

// Keeps the current target when there is no controlled agent or when it does not validate.
void SelectSelf(uint32_t, uint32_t, const FrameMsgKey&) {
    const AgentId self = AvGetControlledAgent();
    if (self && AvValidate(self))
        AvSelectSetTarget(self);
}

void ClearTarget(uint32_t, uint32_t, const FrameMsgKey&) {
    AvSelectSetTarget(0);
}

// A manual target comes first: while there is one, the key resets targeting and leaves the dialogs
// open.
void ClearCycleOrClose(uint32_t view, uint32_t, const FrameMsgKey&) {
    if (AvSelectGetManualTarget())
        AvTargetReset();
    else
        GmDialogCloseAll(view);
}

void LookAtTarget(uint32_t, uint32_t, const FrameMsgKey&) {
    // Without a manual target the automatic one is selected first. The manual target is then read
    // again for the camera, since this step may have changed it.
    if (!AvSelectGetManualTarget())
        AvSelectSetTarget(AvSelectGetAutoTarget());
    GmCamSetLookAtAgent(AvSelectGetManualTarget());
}

void UseSkill(uint32_t, uint32_t index, const FrameMsgKey&) {
    GmSkUseSkill(AvGetControlledAgent(), index);
}

// Splits one run of keys into groups of eight, one group per hero. Key 242 in the range 229 to 252
// has index 13, which is hero 13 / 8 = 1 and skill 13 % 8 = 5.
void HeroSkill(uint32_t, uint32_t index, const FrameMsgKey&) {
    GmViewHeroUseSkill(index / SKILL_KEYS, index % SKILL_KEYS);
}

// Same split for the second run of keys, with the hero number moved past the low slots. Key 270 in
// the range from 262 has index 8, so it means hero GM_HERO_COMMANDER_SLOTS_LOW + 1 and skill 0.
void HeroSkillHigh(uint32_t, uint32_t index, const FrameMsgKey&) {
    GmViewHeroUseSkill(GM_HERO_COMMANDER_SLOTS_LOW + index / SKILL_KEYS, index % SKILL_KEYS);
}

// Cancelling also halts the character where it stands, so the server stops it where the player sees it.
void CancelAction(uint32_t view, uint32_t, const FrameMsgKey& key) {
    CharCliGameViewRequestD();
    CharCliSyncPosition();
    GmWalkSuspend();
    // The commander gets the cancel key as well, after the character's own action has been
    // cancelled.
    IGmKeyCommander(view, key.key);
}

// A bag key opens a closed inventory on its bag; an open one keeps the bag the player chose.
void InventoryBag(uint32_t view, uint32_t bag, const FrameMsgKey&) {
    if (GmDialogGetFrame(view, DLG_INVENTORY))
        return;
    // The bag number is sent as the pointer's value, 0 to 3 for keys 178 to 181, and only if the
    // dialog really yielded a frame.
    if (const uint32_t inventory = GmDialogShow(view, DLG_INVENTORY, true, nullptr))
        FrameSendMessage(inventory, INV_MSG_OPEN_BAG, reinterpret_cast<void*>(uintptr_t(bag)), nullptr);
}

void TemplateDialog(uint32_t, uint32_t index, const FrameMsgKey&) {
    IGmKeyTemplateDialog(index);
}

// Passes the raw key, because the command serves three separate ranges whose indices would all
// start at 0.
void CommanderKey(uint32_t view, uint32_t, const FrameMsgKey& key) {
    IGmKeyCommander(view, key.key);
}

void HeroWindowLow(uint32_t, uint32_t index, const FrameMsgKey&) {
    IGmKeyToggleHeroWindow(index);
}

// Key 295 has index 1 and toggles window GM_HERO_COMMANDER_SLOTS_LOW + 1; PetWindowHigh offsets
// its index the same way.
void HeroWindowHigh(uint32_t, uint32_t index, const FrameMsgKey&) {
    IGmKeyToggleHeroWindow(GM_HERO_COMMANDER_SLOTS_LOW + index);
}

void OwnPetWindow(uint32_t, uint32_t, const FrameMsgKey&) {
    IGmKeyToggleOwnPetWindow();
}

void PetWindowLow(uint32_t, uint32_t index, const FrameMsgKey&) {
    IGmKeyTogglePetWindow(index);
}

void PetWindowHigh(uint32_t, uint32_t index, const FrameMsgKey&) {
    IGmKeyTogglePetWindow(GM_HERO_COMMANDER_SLOTS_LOW + index);
}

void DropBundle(uint32_t, uint32_t, const FrameMsgKey&) {
    CharCliDropBundle();
}

void ZoomIn(uint32_t, uint32_t, const FrameMsgKey&) {
    GmCamZoom(1);
}

void ZoomOut(uint32_t, uint32_t, const FrameMsgKey&) {
    GmCamZoom(-1);
}

// In an outpost the key toggles the party search; on other maps it toggles the party window.
void PartySearchOrWindow(uint32_t view, uint32_t, const FrameMsgKey&) {
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST)
        GmDialogToggle(view, DLG_PARTY_SEARCH, nullptr);
    else
        GmViewToggleParty(view);
}

// The observer's key asks whether to leave; a player's chooses a match to observe.
void ObserveSelect(uint32_t view, uint32_t, const FrameMsgKey&) {
    if (MissionCliIsObserver())
        GmViewAskLeaveObserver(view);
    else
        GmDialogToggle(view, DLG_OBSERVE_SELECT, nullptr);
}

void OpenStartMenu(uint32_t view, uint32_t, const FrameMsgKey&) {
    if (uint32_t bar = FrameGetChild(view, CHILD_START_MENU_BAR))
        FrameSendMessage(bar, START_MENU_BAR_MSG_OPEN, nullptr, nullptr);
}

// Ranges of keys and their commands; each command gets the key's index in its range.
const CommandRange COMMANDS[] = {
    {128, 128, Interact},        {129, 132, WeaponSet},
    {133, 133, CloseDialogs},    {134, 134, WeaponCycle},
    {136, 136, ChatOrWhisper},   {137, 137, LabelsFirst},
    {138, 139, ToggleDialog},    {142, 143, ToggleDialog},
    {182, 182, ToggleDialog},    {184, 186, ToggleDialog},
    {189, 189, ToggleDialog},    {218, 218, PvpItemCreate},
    {228, 228, ToggleDialog},    {253, 253, ToggleDialog},
    {144, 144, LookBehind},      {147, 147, HostileNearest},
    {148, 148, LabelsSecond},    {149, 149, HostileNext},
    {150, 157, PartySlotLow},    {158, 158, HostilePrevious},
    {160, 160, SelectSelf},      {161, 161, ChatToggle},
    {164, 171, UseSkill},        {175, 175, CancelAction},
    {176, 176, FreeLook},        {188, 188, AllyNearest},
    {190, 190, ChatReply},       {191, 191, PartySearchOrWindow},
    {194, 194, ObserveSelect},   {195, 195, ItemNearest},
    {196, 196, ItemNext},        {197, 197, ItemPrevious},
    {198, 201, PartySlotHigh},   {202, 202, PartyNext},
    {203, 203, PartyPrevious},   {204, 204, InteractForced},
    {205, 205, DropBundle},      {206, 206, ZoomIn},
    {207, 207, ZoomOut},         {208, 208, Suppress},
    {214, 217, CommanderKey},    {219, 219, CommanderKey},
    {220, 222, HeroWindowLow},   {223, 223, OwnPetWindow},
    {224, 226, PetWindowLow},    {227, 227, ClearTarget},
    {229, 252, HeroSkill},       {254, 257, PetWindowHigh},
    {258, 261, CommanderKey},    {262, 293, HeroSkillHigh},
    {294, 297, HeroWindowHigh},  {300, 300, HostileSmart},
    {301, 301, LookAtTarget},    {302, 302, ClearCycleOrClose},
    {303, 303, OpenStartMenu},   {304, 304, LabelsBoth},
    {305, 305, HostileStepNext}, {306, 306, HostileStepPrevious},
    {178, 181, InventoryBag},    {209, 213, TemplateDialog},
};

}  // namespace

bool IGmKeyCommand(uint32_t view, const FrameMsgKey& key) {
    // The first matching range wins. The ranges do not overlap, so the order of the rows is free
    // as long as new rows keep it that way.
    for (const CommandRange& range : COMMANDS) {
        if (key.key < range.first || key.key > range.last)
            continue;
        // The index counts from the start of the range: key 153 in 150 to 157 gives 3. Moving a
        // range's first key therefore shifts the meaning of all keys in it.
        range.command(view, key.key - range.first, key);
        // The key counts as handled even if the command found nothing to do, for example because a
        // child frame was absent.
        return true;
    }
    return false;
}

// Undoes the held keys; other keys need nothing on release. It gets no modifiers, so an effect
// ends whatever Shift or Ctrl do by then.
void IGmKeyCommandUp(uint32_t key) {
    switch (key) {
    case 137:
        // Restores only this key's label and keeps the other flag, which key 148 may still be
        // holding.
        SetLabels(PrefGetFlag(GM_VIEW_PREF_LABELS_FIRST), IGmViewGet()->flags & GM_VIEW_LABELS_SECOND);
        break;
    case 148:
        SetLabels(IGmViewGet()->flags & GM_VIEW_LABELS_FIRST, PrefGetFlag(GM_VIEW_PREF_LABELS_SECOND));
        break;
    case 304:
        SetLabels(PrefGetFlag(GM_VIEW_PREF_LABELS_FIRST), PrefGetFlag(GM_VIEW_PREF_LABELS_SECOND));
        break;
    case 144: GmCamSetLookBehind(0); break;
    case 176: GmCamSetFreeLook(0); break;
    case 208: IGmViewSetFlag(GM_VIEW_ACTIONS_SUPPRESSED, false); break;
    default: break;
    }
}
