// The interface's character requests with their guards, hero and agent commands, skill use and
// the thin accessors over the character client (chcliapi.h).
#include "base/rtl/log.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "client/char/cli/chcliui.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"

namespace {

// Skill types that are no use to send, and the ones (with the flag) used without stopping.
const uint32_t SKILL_TYPE_NONE = 0;
const uint32_t SKILL_TYPE_UNUSABLE = 17;
const uint32_t SKILL_TYPE_SENT_APART = 14;
// With this bit set CharCliSkillUse leaves the character moving even when ConstSkillTypeCheck
// turns the type down.
const uint32_t SKILL_FLAG_NO_STOP = 0x800000;
// What a skill use that sent nothing answers beside the map kind and the recharge.
const uint32_t SKILL_USE_NO_CONTROLLED = 1;
const uint32_t SKILL_USE_DEAD = 3;
const uint32_t SKILL_USE_UNUSABLE = 4;
// The map kind an outpost's refusal answers, as 0 means sent.
const uint32_t SKILL_USE_OUTPOST = 2;

// Whole stacks need no quantities: the server gives what each item holds.
bool GivesWholeStacks(uint32_t giveCount, const uint32_t* giveItems, const uint8_t* giveQuantities) {
    // One differing item keeps the whole quantity list. Stacks of 5 and 20 given as {5, 20} answer
    // true, given as {5, 7} false; an empty list answers true.
    for (uint32_t i = 0; i < giveCount; ++i) {
        if (ItemCliGetQuantity(giveItems[i]) != giveQuantities[i])
            return false;
    }
    return true;
}

// Reads the map kind afresh at each call, so the guard follows a map change without any state
// here.
bool InGameMap() {
    return MissionCliGetMap() == MISSION_MAP_GAME;
}

// May be null, and may be a dead character: CharCliSkillUse relies on that to tell the two
// refusals apart. Callers that need a living one go through Alive or StopAlive.
CharCliChar* Controlled() {
    return ICharCliGetContext()->playerControlledChar;
}

// The alive guard with the stop: the controlled character stops before the request goes.
bool StopAlive() {
    // The result doubles as the permission to send: on false nothing was stopped and the caller
    // must send nothing.
    CharCliChar* character = ICharCliGetLiveControlled();
    if (character)
        CharCliCharStop(character);
    return character != nullptr;
}

// The guard without the stop, for requests that leave the character's movement as it is.
bool Alive() {
    return ICharCliGetLiveControlled() != nullptr;
}

}  // namespace

// --- Hero and agent commands ---

void CharCliAgentSetAiMode(uint32_t agent, uint32_t mode) {
    // Modes run from 0 to CHAR_AI_MODES - 1; the assertion is the one check made before the value
    // goes into the message.
    ASSERT_MSG(mode < CHAR_AI_MODES, "mode < CHAR_AI_MODES");
    CharMsgSendAgentSetAiMode(agent, mode);
}

void CharCliAgentSetCommandTarget(uint32_t agent, uint32_t target) {
    CharMsgSendAgentSetCommandTarget(agent, target);
}

void CharCliAgentBundleRequest(uint32_t agent) {
    CharMsgSendAgentBundleRequest(agent);
}

void CharCliAgentToggleSkill(uint32_t agent, uint32_t hotKey) {
    // Hot keys count from 0, so CHAR_SKILL_HOTKEYS itself is already out of range.
    ASSERT_MSG(hotKey < CHAR_SKILL_HOTKEYS, "hotKey < CHAR_SKILL_HOTKEYS");
    CharMsgSendAgentToggleSkill(agent, hotKey);
}

void CharCliAgentFlagPoint(uint32_t agent, const AgentPoint* point) {
    // In other map kinds the request is dropped without an answer, so a caller can't learn from
    // this call whether a flag was requested.
    if (InGameMap())
        CharMsgSendAgentFlagPoint(agent, point);
}

void CharCliPartyFlagPoint(const AgentPoint* point) {
    if (InGameMap())
        CharMsgSendPartyFlagPoint(point);
}

uint32_t CharCliHeroAdd(uint32_t hero) {
    // Together the two assertions admit 1 to CHAR_HEROES - 1, as 0 marks an unused hero.
    ASSERT_MSG(hero < CHAR_HEROES, "hero < HEROES");
    ASSERT_MSG(hero, "hero != HERO_UNUSED");
    uint32_t map = MissionCliGetMap();
    // Heroes are added only in an outpost. Elsewhere nothing is sent and the map kind comes back
    // in place of the 0 that marks a request handed on.
    if (map != MISSION_MAP_OUTPOST)
        return map;
    CharMsgSendHeroAdd(hero);
    return 0;
}

uint32_t CharCliHeroRemove(uint32_t hero) {
    // CHAR_HEROES itself passes here, one above the highest value CharCliHeroAdd takes.
    ASSERT_MSG(hero && hero <= CHAR_HEROES, "hero <= HEROES");
    uint32_t map = MissionCliGetMap();
    if (map != MISSION_MAP_OUTPOST)
        return map;
    CharMsgSendHeroRemove(hero);
    return 0;
}

namespace {

// In an outpost the remove request goes out ahead of the release; in other maps the release goes
// alone. The look is 0 for a plain release and one or more when a look is taken over.
void SendHeroLook(uint32_t hero, uint32_t look) {
    ASSERT_MSG(hero && hero <= CHAR_HEROES, "hero <= HEROES");
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST)
        CharMsgSendHeroRemove(hero);
    CharMsgSendHeroRelease(hero, look);
}

}  // namespace

// The local hero state is changed before the messages go: the hero is disabled and its custom
// appearance reset, then look 0 tells the server of a release without a look.
void CharCliHeroRelease(uint32_t hero) {
    HeroDisable(hero);
    HeroSetCustom(hero, 0);
    SendHeroLook(hero, 0);
}

// The local character's appearance word is the first word of its composite summary; it is taken
// from the player's record, which the composite models read it from.
void CharCliHeroTakePlayerLook(uint32_t hero, uint32_t look) {
    // Player id 0 means there is no player yet and gives appearance 0. For another id the player's
    // record must already exist, as its class info is read directly.
    uint32_t player = MissionCliGetPlayerId();
    uint32_t appearance = player ? ICharCliGetPlayer(ICharCliGetContext(), player)->classInfo.word[3] : 0;
    HeroSetCustom(hero, appearance);
    // Shifted by one because 0 is what CharCliHeroRelease sends: look 0 goes out as 1, look 2 as
    // 3.
    SendHeroLook(hero, look + 1);
}

void CharCliRequestByte(uint32_t value) {
    CharMsgSendRequestByte(value);
}

// --- Skill use ---

uint32_t CharCliSkillUse(uint32_t agent, uint32_t hotKey, uint32_t target, uint32_t flag) {
    ASSERT_MSG(hotKey < CHAR_SKILL_HOTKEYS, "hotKey < CHAR_SKILL_HOTKEYS");
    // The checks run from the map to the character to the slot, and the first that fails decides
    // the answer, so a dead character on a recharging skill answers SKILL_USE_DEAD.
    uint32_t map = MissionCliGetMap();
    // An outpost has its own answer because 0 is kept for a sent skill; the other map kinds are
    // passed back unchanged.
    if (map != MISSION_MAP_GAME)
        return map == MISSION_MAP_OUTPOST ? SKILL_USE_OUTPOST : map;
    // Taken without the alive test so that a missing character (1) and a dead one (3) get
    // different answers.
    CharCliChar* controlled = Controlled();
    if (!controlled)
        return SKILL_USE_NO_CONTROLLED;
    if (!controlled->IsAlive())
        return SKILL_USE_DEAD;
    // Preset to 0, so a slot lookup that fills in nothing ends as an unusable skill below.
    uint32_t skill = 0;
    uint32_t copy = 0;
    CharCliSkillbarGetSlot(agent, hotKey, &skill, &copy);
    // This must stay ahead of ConstSkillGet, so that neither skill 0 nor a number past the skill
    // table is looked up.
    if (!skill || skill >= CONST_SKILLS)
        return SKILL_USE_UNUSABLE;
    // What is left of the recharge is itself the answer; the skill is then neither marked pending
    // nor sent.
    if (uint32_t left = CharCliSkillbarGetRecharge(agent, hotKey))
        return left;
    const ConstSkill* record = ConstSkillGet(skill);
    if (record->type == SKILL_TYPE_NONE || record->type == SKILL_TYPE_UNUSABLE)
        return SKILL_USE_UNUSABLE;
    // The stop needs both conditions: the type check fails and the no-stop flag is clear. Either
    // one alone lets the character keep moving.
    if (!ConstSkillTypeCheck(record->type) && !(record->flags & SKILL_FLAG_NO_STOP))
        CharCliCharStop(controlled);
    // Noted as pending before the request goes. This is also the one place where the agent is used
    // after the slot lookup, since neither skill message carries it.
    CharCliSkillPendingAdd(agent, skill, copy);
    if (record->type == SKILL_TYPE_SENT_APART)
        CharMsgSendSkillUseType14(skill, copy, target, flag);
    else
        CharMsgSendSkillUse(skill, copy, target, flag);
    // Tells the caller that the guards passed and the request was handed to its sender.
    return 0;
}

// --- Requests of the interface's windows ---

void CharCliEffectsRequestA(uint32_t agent, uint32_t value) {
    CharMsgSendEffectsRequestA(agent, value);
}

void CharCliEffectsRequestB(uint32_t agent, uint32_t value) {
    CharMsgSendEffectsRequestB(agent, value);
}

void CharCliEffectsRequestC(uint32_t value) {
    // Needs a controlled character but not a living one, so a dead character's request still goes.
    if (Controlled())
        CharMsgSendEffectsRequestC(value);
}

void CharCliPanelNotice(uint32_t kind, uint32_t agent) {
    CharMsgSendPanelNotice(kind, agent);
}

void CharCliSkillMonitorRequest(uint32_t agent, uint32_t value) {
    CharMsgSendSkillMonitorRequest(agent, value);
}

void CharCliWeaponSetAssign(uint32_t agent, uint32_t a, uint32_t b) {
    CharMsgSendWeaponSetAssign(agent, a, b);
}

void CharCliWeaponSetSelect(uint32_t slot) {
    CharMsgSendWeaponSetSelect(slot);
}

void CharCliCoreActionA(uint32_t agent, uint32_t flag) {
    // Unlike the other core actions this one asks for the game map and accepts a dead character,
    // as Controlled tests only that there is one. Both tests come before the stop, so a refused
    // action leaves the movement alone.
    CharCliChar* controlled = Controlled();
    if (!InGameMap() || !controlled)
        return;
    CharCliCharStop(controlled);
    CharMsgSendCoreActionA(agent, flag);
}

void CharCliCoreActionB(uint32_t agent) {
    // StopAlive acts as well as tests: the character has already been stopped when the request
    // goes. The same holds for the core actions C, D and E and the two game view actions.
    if (StopAlive())
        CharMsgSendCoreActionB(agent);
}

void CharCliCoreActionC(uint32_t agent, uint32_t flag) {
    if (StopAlive())
        CharMsgSendCoreActionC(agent, flag);
}

void CharCliCoreActionD(uint32_t agent, uint32_t flag) {
    if (StopAlive())
        CharMsgSendCoreActionD(agent, flag);
}

void CharCliCoreActionE(uint32_t agent, uint32_t flag) {
    if (StopAlive())
        CharMsgSendCoreActionE(agent, flag);
}

void CharCliGameViewActionA(uint32_t agent) {
    if (StopAlive())
        CharMsgSendGameViewActionA(agent);
}

void CharCliGameViewActionB(uint32_t agent, uint32_t value) {
    if (StopAlive())
        CharMsgSendGameViewActionB(agent, value);
}

void CharCliGameViewRequestA(uint32_t agent) {
    CharMsgSendGameViewRequestA(agent);
}

void CharCliGameViewRequestB(uint32_t value) {
    CharMsgSendGameViewRequestB(value);
}

void CharCliGameViewRequestC(uint32_t value) {
    CharMsgSendGameViewRequestC(value);
}

void CharCliGameViewRequestD() {
    // Goes without stopping the character, unlike the game view actions.
    if (Alive())
        CharMsgSendGameViewRequestD();
}

void CharCliMapViewRequest(uint32_t value) {
    CharMsgSendMapViewRequest(value);
}

void CharCliGameMapRequest(uint32_t value, uint32_t flag) {
    // The drop requests below come through here and so share this guard: outside the game map a
    // drop does nothing.
    if (InGameMap())
        CharMsgSendGameMapRequest(value, flag);
}

void CharCliDropItem(uint32_t item) {
    // The second value is the quantity for a drop, so this equals CharCliDropItemQuantity with a
    // quantity of 1.
    CharCliGameMapRequest(item, 1);
}

void CharCliDropItemQuantity(uint32_t item, uint32_t quantity) {
    CharCliGameMapRequest(item, quantity);
}

void CharCliRequestTrade(uint32_t agent) {
    // Takes over the guard and the stop of that action: asking for a trade halts the controlled
    // character, and a dead one sends nothing.
    CharCliGameViewActionA(agent);
}

void CharCliGiveItem(uint32_t item, uint32_t agent) {
    // The order turns round here, agent first and item second. Both are plain uint32_t, so the
    // compiler would not notice a swap.
    CharCliGameViewActionB(agent, item);
}

void CharCliCompassDraw(uint32_t value, uint32_t count, const CharKnot* knots) {
    CharMsgSendCompassDraw(value, count, knots);
}

void CharCliDropBundle() {
    // Without a controlled character the bundle of agent 0 is asked for; the request goes only
    // when a bundle is found.
    const CharCliChar* controlled = Controlled();
    if (CharCliAgentGetBundle(controlled ? controlled->m_agent : 0))
        CharMsgSendDropBundle();
}

void CharCliEquipItem(uint32_t item) {
    CharMsgSendEquipItem(item);
}

void CharCliEquipItemTo(uint32_t agent, uint32_t item) {
    CharMsgSendEquipItemTo(agent, item);
}

void CharCliMoveItemToBag(uint32_t equipSlot, uint32_t bag, uint32_t bagSlot) {
    CharMsgSendMoveItemToBag(equipSlot, bag, bagSlot);
}

void CharCliMoveAgentItemToBag(uint32_t agent, uint32_t equipSlot, uint32_t bag, uint32_t bagSlot) {
    CharMsgSendMoveAgentItemToBag(agent, equipSlot, bag, bagSlot);
}

void CharCliGuildBuyService(uint32_t service, uint32_t choice, uint32_t count, const uint32_t* words) {
    // A dead or missing character drops the request silently. The guild, dialog, NPC and vendor
    // requests from here on share this guard and none of them stops the character.
    if (Alive())
        CharMsgSendGuildBuyService(service, choice, count, words);
}

void CharCliGuildAdjustFaction(uint32_t a, uint32_t b, uint32_t c) {
    if (Alive())
        CharMsgSendGuildAdjustFaction(a, b, c);
}

void CharCliGuildRegister(uint32_t a, const wchar_t* name, const wchar_t* tag) {
    if (Alive())
        CharMsgSendGuildRegister(a, name, tag);
}

void CharCliGuildSetTabard(uint32_t a, const uint32_t* fields) {
    // Seven words are read whatever their values, so fields must hold at least seven.
    if (Alive())
        CharMsgSendGuildSetTabard(a, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]);
}

void CharCliDialogAnswer(uint32_t answer) {
    if (Alive())
        CharMsgSendDialogAnswer(answer);
}

void CharCliSkillPlaceConfirm(uint32_t value) {
    if (Alive())
        CharMsgSendSkillPlaceConfirm(value);
}

void CharCliNpcInteract(uint32_t value) {
    if (Alive())
        CharMsgSendNpcInteract(value);
}

void CharCliVendorTransact(uint32_t a, uint32_t b, uint32_t giveCount, const uint32_t* giveItems,
                           const uint8_t* giveQuantities, uint32_t c, uint32_t recvCount, const uint32_t* recvItems,
                           const uint8_t* recvQuantities) {
    if (!Alive())
        return;
    // The null test has to come first, as GivesWholeStacks reads the array. With the pointer
    // cleared, the sender can use its record without quantities if the receiving side has none
    // either.
    if (giveQuantities && GivesWholeStacks(giveCount, giveItems, giveQuantities))
        giveQuantities = nullptr;
    CharMsgSendVendorTransact(a, b, giveCount, giveItems, giveQuantities, c, recvCount, recvItems, recvQuantities);
}

void CharCliVendorQuote(uint32_t kind) {
    if (Alive())
        CharMsgSendVendorQuote(kind);
}

void CharCliVendorTrade(uint32_t a, uint32_t flag, uint32_t value, uint32_t itemCount, const uint32_t* items,
                        uint32_t d, uint32_t wordCount, const uint32_t* words) {
    if (Alive())
        CharMsgSendVendorTrade(a, flag, value, itemCount, items, d, wordCount, words);
}

void CharCliVendorSetAccountName(uint32_t a, const wchar_t* name) {
    if (Alive())
        CharMsgSendVendorSetAccountName(a, name);
}

void CharCliSetEquipVisibility(uint32_t bits, uint32_t mask) {
    CharMsgSendSetEquipVisibility(bits, mask);
}

void CharCliTitleSelect(uint32_t title) {
    CharMsgSendTitleSelect(title);
}

void CharCliTitleClear() {
    CharMsgSendTitleClear();
}

void CharCliSkillCaptureCancel() {
    CharMsgSendSkillCaptureCancel();
}

void CharCliSkillCaptureSelect(uint32_t value) {
    CharMsgSendSkillCaptureSelect(value);
}

void CharCliReportTarget(uint32_t agent) {
    // The same message as CharCliGameViewRequestA, so a change to that sender reaches both calls.
    CharMsgSendGameViewRequestA(agent);
}

void CharCliReportTargetPlayer(uint32_t player) {
    // The same message as CharCliGameViewRequestB, with the player as its value.
    CharMsgSendGameViewRequestB(player);
}

void CharCliSetSecondaryProfession(uint32_t agent, uint32_t profession) {
    CharMsgSendSetSecondaryProfession(agent, profession);
}

void CharCliStylistChange(uint32_t value) {
    CharMsgSendStylistChange(value);
}

void CharCliCreateCharacter(uint32_t a, uint32_t b) {
    CharMsgSendCreateCharacter(a, b);
}

void CharCliSendTarget(uint32_t agent, uint32_t other) {
    CharMsgSendReportSelection(agent, other);
}

void CharCliVote(const wchar_t* name, uint32_t vote) {
    // Checked here because CharMsgSendVote writes the value out unchecked.
    ASSERT_MSG(vote < CHAR_VOTES, "vote < CHAR_VOTES");
    CharMsgSendVote(name, vote);
}

// --- Accessors ---

uint32_t CharCliFactionCompare() {
    uint32_t first = CharCliGetStat(1);
    uint32_t third = CharCliGetStat(3);
    // Equality is tested first, so the later >= only ever sees a real difference. Stats 10 and 10
    // give 4, first 5 and third 10 give 1, first 10 and third 5 give 0.
    return first == third ? 4 : third >= first ? 1 : 0;
}

uint32_t CharCliGetLastValue64Agent() {
    return ICharCliGetContext()->agentValue64;
}

const CharCliClassInfo* CharCliAgentGetDisplayClass(uint32_t agent) {
    // Needed only as the search's output; the position is not used afterwards.
    uint32_t index = 0;
    // Display entries and their class words come from the server.
    const CharCliDisplayEntry* display = ArraySortedFind(ICharCliGetContext()->agentDisplayArray, agent, &index);
    // A missing entry is logged and answered with null, so callers must be ready for null.
    if (!display) {
        LogMsg(2, "CharCliAgentGetDisplayClass: agent %u has no display entry", agent);
        return nullptr;
    }
    // Only words whose base bits mark a monster class are looked up; other words become null
    // without a search.
    const CharCliClassInfo* info =
        (display->b & CHAR_CLASS_BASE_MASK) == CHAR_CLASS_MONSTER_BASE ? CharCliClassFindInfo(display->b) : nullptr;
    // Reached by two ways: a word of another class base, or a monster word that
    // CharCliClassFindInfo does not know. The logged word tells them apart.
    if (!info)
        LogMsg(2, "CharCliAgentGetDisplayClass: agent %u shows class word 0x%08x, no monster class", agent, display->b);
    return info;
}

uint32_t CharCliScoreGet(uint32_t* index) {
    return CharCliScoreEnum(index);
}

void CharCliScoreFill(uint32_t score, uint32_t value, TArray<uint32_t>* out) {
    CharCliScoreGetValues(score, value, out);
}

void CharCliSkillbarGetSkill(uint32_t agent, uint32_t hotKey, uint32_t* skill, uint32_t* copy) {
    CharCliSkillbarGetSlot(agent, hotKey, skill, copy);
}

uint32_t CharCliCostTableGet(uint32_t index) {
    return CharDataGetSkillPrice(index);
}

// --- Receive entries ---

namespace {

// The receive entry casts the raw record to this type, so the order and sizes of the fields must
// match the message as it is delivered. The byte array has a fixed size and count says how much of
// it is filled.
struct PrefsRecord {
    uint32_t id;
    uint32_t count;
    uint8_t bytes[256];
};

}  // namespace

// Message 180: the character's preference block as the server stored it.
int ICharCliOnPrefs(const void* record, void*) {
    const PrefsRecord* msg = static_cast<const PrefsRecord*>(record);
    // An empty block is passed as a null pointer, so the loader never gets the address of bytes
    // that hold no data.
    PrefLoadCharacterData(msg->count, msg->count ? msg->bytes : nullptr);
    return 1;
}

int ICharCliOnSkillCaptureStart(const void*, void*) {
    // The message has no fields that are read here; its arrival alone is the signal.
    FrameBroadcast(UI_MSG_SKILL_CAPTURE_START, nullptr, 0);
    return 1;
}
