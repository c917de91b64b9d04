// The senders of the character requests whose records are their fields in order (chclimsg.h).
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"

// Each sender here builds a record from its message number, appends the fields in the order the
// message needs and sends it at once. No range, map or alive check is made on this level; that is
// left to the callers. The result is false when there is no game connection, because Send tests
// for one. Since nearly all fields are plain words, a swapped pair would still compile.
bool CharMsgSendAttribLower(uint32_t agent, uint32_t sequence, uint32_t attribute) {
    return CSendRecord(12).Word(agent).Word(sequence).Word(attribute).Send();
}

// Laid out like the lowering request, so only the number, 13 against 12, gives the direction.
bool CharMsgSendAttribRaise(uint32_t agent, uint32_t sequence, uint32_t attribute) {
    return CSendRecord(13).Word(agent).Word(sequence).Word(attribute).Send();
}

bool CharMsgSendChallengeRequestAction(uint32_t challenge) {
    return CSendRecord(15).Word(challenge).Send();
}

bool CharMsgSendChallengeRequestDetails(uint32_t challenge) {
    return CSendRecord(16).Word(challenge).Send();
}

// Carries no challenge id: the number alone is the whole request.
bool CharMsgSendChallengeClearCurrent() {
    return CSendRecord(17).Send();
}

bool CharMsgSendChallengeSetCurrent(uint32_t challenge, uint32_t noPosition) {
    return CSendRecord(18).Word(challenge).Word(noPosition).Send();
}

bool CharMsgSendAgentSetAiMode(uint32_t agent, uint32_t mode) {
    return CSendRecord(19).Word(agent).Word(mode).Send();
}

bool CharMsgSendAgentSetCommandTarget(uint32_t agent, uint32_t target) {
    return CSendRecord(20).Word(agent).Word(target).Send();
}

bool CharMsgSendAgentBundleRequest(uint32_t agent) {
    return CSendRecord(21).Word(agent).Send();
}

bool CharMsgSendAgentToggleSkill(uint32_t agent, uint32_t hotKey) {
    return CSendRecord(23).Word(agent).Word(hotKey).Send();
}

// The point is dereferenced while the record is built, so it must not be null.
bool CharMsgSendAgentFlagPoint(uint32_t agent, const AgentPoint* point) {
    return CSendRecord(24).Word(agent).Point(*point).Send();
}

// The agent's flag record without the agent; the different number is what addresses the party.
bool CharMsgSendPartyFlagPoint(const AgentPoint* point) {
    return CSendRecord(25).Point(*point).Send();
}

// Carries the agent, in contrast to CharMsgSendSkillUse, which names only the skill, its copy, the
// target and the flag.
bool CharMsgSendSkillbarUse(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t target) {
    return CSendRecord(26).Word(agent).Word(skill).Word(copy).Word(target).Send();
}

bool CharMsgSendSkillbarCancel(uint32_t agent, uint32_t skill, uint32_t copy) {
    return CSendRecord(27).Word(agent).Word(skill).Word(copy).Send();
}

// The hero's range is checked in CharCliHeroAdd; a direct call would bypass that and the outpost
// test.
bool CharMsgSendHeroAdd(uint32_t hero) {
    return CSendRecord(28).Word(hero).Send();
}

bool CharMsgSendHeroRemove(uint32_t hero) {
    return CSendRecord(29).Word(hero).Send();
}

bool CharMsgSendRequestByte(uint32_t value) {
    return CSendRecord(30).Word(value).Send();
}

bool CharMsgSendEffectsRequestA(uint32_t agent, uint32_t value) {
    return CSendRecord(31).Word(agent).Word(value).Send();
}

bool CharMsgSendEffectsRequestB(uint32_t agent, uint32_t value) {
    return CSendRecord(32).Word(agent).Word(value).Send();
}

bool CharMsgSendPanelNotice(uint32_t kind, uint32_t agent) {
    return CSendRecord(33).Word(kind).Word(agent).Send();
}

bool CharMsgSendSkillMonitorRequest(uint32_t agent, uint32_t value) {
    return CSendRecord(34).Word(agent).Word(value).Send();
}

bool CharMsgSendWeaponSetAssign(uint32_t agent, uint32_t a, uint32_t b) {
    return CSendRecord(35).Word(agent).Word(a).Word(b).Send();
}

bool CharMsgSendCoreActionA(uint32_t agent, uint32_t flag) {
    return CSendRecord(36).Word(agent).Word(flag).Send();
}

// Has the same four fields as CharMsgSendSkillUse under number 37 instead of 68. CharCliSkillUse
// picks between the two by the skill's type.
bool CharMsgSendSkillUseType14(uint32_t skill, uint32_t copy, uint32_t target, uint32_t flag) {
    return CSendRecord(37).Word(skill).Word(copy).Word(target).Word(flag).Send();
}

bool CharMsgSendGameViewRequestD() {
    return CSendRecord(38).Send();
}

bool CharMsgSendEffectsRequestC(uint32_t value) {
    return CSendRecord(39).Word(value).Send();
}

// Serves the drop requests too, where the value is the item and the flag is the quantity.
bool CharMsgSendGameMapRequest(uint32_t value, uint32_t flag) {
    return CSendRecord(42).Word(value).Word(flag).Send();
}

bool CharMsgSendDropBundle() {
    return CSendRecord(44).Send();
}

bool CharMsgSendGameViewRequestC(uint32_t value) {
    return CSendRecord(45).Word(value).Send();
}

bool CharMsgSendEquipItem(uint32_t item) {
    return CSendRecord(46).Word(item).Send();
}

bool CharMsgSendEquipItemTo(uint32_t agent, uint32_t item) {
    return CSendRecord(47).Word(agent).Word(item).Send();
}

bool CharMsgSendWeaponSetSelect(uint32_t slot) {
    return CSendRecord(48).Word(slot).Send();
}

bool CharMsgSendCoreActionB(uint32_t agent) {
    return CSendRecord(49).Word(agent).Send();
}

bool CharMsgSendGuildAdjustFaction(uint32_t a, uint32_t b, uint32_t c) {
    return CSendRecord(51).Word(a).Word(b).Word(c).Send();
}

// The texts take fixed widths of 32 and 6 units including the terminator, so a name keeps at most
// 31 characters and a tag 5. A shorter name is filled with zeros, and the tag still starts at the
// same place.
bool CharMsgSendGuildRegister(uint32_t a, const wchar_t* name, const wchar_t* tag) {
    return CSendRecord(52).Word(a).Text(name, 32).Text(tag, 6).Send();
}

// The seven fields follow the first word singly and without a count, so CharCliGuildSetTabard has
// to unpack its array in this order.
bool CharMsgSendGuildSetTabard(uint32_t a, uint32_t f1, uint32_t f2, uint32_t f3, uint32_t f4, uint32_t f5, uint32_t f6,
                               uint32_t f7) {
    return CSendRecord(54).Word(a).Word(f1).Word(f2).Word(f3).Word(f4).Word(f5).Word(f6).Word(f7).Send();
}

bool CharMsgSendCoreActionC(uint32_t agent, uint32_t flag) {
    return CSendRecord(55).Word(agent).Word(flag).Send();
}

bool CharMsgSendDialogAnswer(uint32_t answer) {
    return CSendRecord(57).Word(answer).Send();
}

bool CharMsgSendSkillPlaceConfirm(uint32_t value) {
    return CSendRecord(58).Word(value).Send();
}

bool CharMsgSendCoreActionD(uint32_t agent, uint32_t flag) {
    return CSendRecord(61).Word(agent).Word(flag).Send();
}

bool CharMsgSendSetSecondaryProfession(uint32_t agent, uint32_t profession) {
    return CSendRecord(63).Word(agent).Word(profession).Send();
}

// Both CharCliGameViewRequestA and CharCliReportTarget end here, so a change to the record affects
// both.
bool CharMsgSendGameViewRequestA(uint32_t agent) {
    return CSendRecord(64).Word(agent).Send();
}

bool CharMsgSendMapViewRequest(uint32_t value) {
    return CSendRecord(65).Word(value).Send();
}

// The value is a player when the call comes from CharCliReportTargetPlayer.
bool CharMsgSendGameViewRequestB(uint32_t value) {
    return CSendRecord(66).Word(value).Send();
}

bool CharMsgSendSkillUse(uint32_t skill, uint32_t copy, uint32_t target, uint32_t flag) {
    return CSendRecord(68).Word(skill).Word(copy).Word(target).Word(flag).Send();
}

// Also the trade request: CharCliRequestTrade reaches it by way of CharCliGameViewActionA.
bool CharMsgSendGameViewActionA(uint32_t agent) {
    return CSendRecord(71).Word(agent).Send();
}

bool CharMsgSendVendorQuote(uint32_t kind) {
    return CSendRecord(73).Word(kind).Send();
}

// Keeps at most 121 characters and fills the rest of the 122 units with zeros, so the record's
// size does not depend on the name.
bool CharMsgSendVendorSetAccountName(uint32_t a, const wchar_t* name) {
    return CSendRecord(76).Word(a).Text(name, 122).Send();
}

bool CharMsgSendMoveItemToBag(uint32_t equipSlot, uint32_t bag, uint32_t bagSlot) {
    return CSendRecord(77).Word(equipSlot).Word(bag).Word(bagSlot).Send();
}

// The bag move with an agent in front; the three words behind it keep the order of
// CharMsgSendMoveItemToBag.
bool CharMsgSendMoveAgentItemToBag(uint32_t agent, uint32_t equipSlot, uint32_t bag, uint32_t bagSlot) {
    return CSendRecord(78).Word(agent).Word(equipSlot).Word(bag).Word(bagSlot).Send();
}

bool CharMsgSendCoreActionE(uint32_t agent, uint32_t flag) {
    return CSendRecord(79).Word(agent).Word(flag).Send();
}

// For a given item the agent receives and the value is the item, as CharCliGiveItem passes them.
bool CharMsgSendGameViewActionB(uint32_t agent, uint32_t value) {
    return CSendRecord(80).Word(agent).Word(value).Send();
}

bool CharMsgSendNpcInteract(uint32_t value) {
    return CSendRecord(81).Word(value).Send();
}

bool CharMsgSendStylistChange(uint32_t value) {
    return CSendRecord(83).Word(value).Send();
}

// The value 0 is a plain release. CharCliHeroTakePlayerLook sends its look plus one, so a taken
// look starts at 1.
bool CharMsgSendHeroRelease(uint32_t hero, uint32_t value) {
    return CSendRecord(84).Word(hero).Word(value).Send();
}

bool CharMsgSendSetEquipVisibility(uint32_t bits, uint32_t mask) {
    return CSendRecord(85).Word(bits).Word(mask).Send();
}

bool CharMsgSendTitleSelect(uint32_t title) {
    return CSendRecord(86).Word(title).Send();
}

// Clearing has its own record without fields, so it does not go through CharMsgSendTitleSelect
// with a special title.
bool CharMsgSendTitleClear() {
    return CSendRecord(87).Send();
}

bool CharMsgSendSkillCaptureCancel() {
    return CSendRecord(88).Send();
}

bool CharMsgSendSkillCaptureSelect(uint32_t value) {
    return CSendRecord(89).Word(value).Send();
}

// The hot key comes before the skill here but last in CharMsgSendSkillbarMoveToEmpty, so arguments
// can't be carried over from one call to the other unchanged.
bool CharMsgSendSkillbarSetHotKey(uint32_t agent, uint32_t hotKey, uint32_t skill, uint32_t copy) {
    return CSendRecord(90).Word(agent).Word(hotKey).Word(skill).Word(copy).Send();
}

// Both sides of the swap are named by skill and copy and not by hot key, and each copy must stay
// next to its own skill.
bool CharMsgSendSkillbarSwap(uint32_t agent, uint32_t skill1, uint32_t copy1, uint32_t skill2, uint32_t copy2) {
    return CSendRecord(92).Word(agent).Word(skill1).Word(copy1).Word(skill2).Word(copy2).Send();
}

bool CharMsgSendSkillbarMoveToEmpty(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t hotKey) {
    return CSendRecord(93).Word(agent).Word(skill).Word(copy).Word(hotKey).Send();
}

bool CharMsgSendCreateCharacter(uint32_t a, uint32_t b) {
    return CSendRecord(94).Word(a).Word(b).Send();
}

// The name takes 32 units even when it is short, so the vote behind it stays at a fixed place; at
// most 31 characters of the name are sent.
bool CharMsgSendVote(const wchar_t* name, uint32_t vote) {
    return CSendRecord(190).Text(name, 32).Word(vote).Send();
}

// Used by CharCliSendTarget, which passes its two agents on in the same order.
bool CharMsgSendReportSelection(uint32_t agent, uint32_t other) {
    return CSendRecord(191).Word(agent).Word(other).Send();
}
