// The interim operations of gminterim.h.
#include "ui/game/gminterim.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"

// Answers for interface parts with the least a caller can go on with: most functions do nothing or
// return 0 or null, which reads as no item, no icon or no dialog. The range query only logs the
// bounds it was given, and the panel procedure hands each message to FrameDefProc. Only the clock
// does real work, and its times live in the caller's GmClock, so nothing is kept here between
// calls.
void GmPrefGetRange(uint32_t pref, uint32_t* minimum, uint32_t* maximum) {
    LogMsg(0, "GmPrefGetRange (interim) %u: %u..%u", pref, *minimum, *maximum);
}

uint32_t GmInterimPanelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}

void GmMatchCreate(uint32_t) {}

void GmLabelShowMapName(uint32_t) {}

uint32_t GmStartMenuIsItemEnabled(uint32_t) {
    return 0;
}

uint32_t GmStartMenuHasFloatingIcon(uint32_t) {
    return 0;
}

uint32_t GmStartMenuCreateFloatingIcon(uint32_t, uint32_t, uint32_t) {
    return 0;
}

uint32_t GmDialogShow(uint32_t, uint32_t, bool, void*) {
    return 0;
}

void GmDialogRestore(uint32_t) {}

void GmDialogRefreshKeys(uint32_t) {}

void GmViewGetCustomization(uint32_t, GmViewCustomization* record) {
    // The count has to be written, since a caller's uninitialised record would otherwise offer
    // elements that do not exist.
    record->codeCount = 0;
}

void GmViewApplyCustomization(uint32_t, uint32_t) {}

void GmViewSubscribeUiMessages(uint32_t) {}

void HelpGuideAddMission(uint32_t, uint32_t) {}

void HelpGuideAddSkill(uint32_t) {}

void HelpGuideContextCreate() {}

void HelpGuideContextDestroy() {}

void HelpGuideContextReset() {}

void PersonContextCreate() {}

void PersonContextDestroy() {}

void PersonContextReset() {}

void PersonUpdate(float) {}

void GmClockInit(GmClock* clock, uint32_t) {
    *clock = {0, 0};
}

HGrModel GmClockBuildModel(GmClock*, const MathRect&) {
    return nullptr;
}

void GmClockRelease(GmClock*) {}

void GmClockSet(GmClock* clock, float elapsed, float total) {
    ASSERT_MSG(elapsed <= total, "elapsed <= total");
    *clock = {elapsed, total};
}

// Returns 1 while time is left. With a total of 2, adding 1.5 gives 1, and adding 0.5 more reaches
// 2.0 and gives 0. A clock fresh from GmClockInit has total 0 and so reports 0 at once.
uint32_t GmClockUpdate(GmClock* clock, float elapsed) {
    clock->elapsed += elapsed;
    return clock->elapsed < clock->total ? 1 : 0;
}

uint8_t AvCharGetComboState(uint32_t) {
    return 0;
}

uint32_t GmItemGetAgentInventory(uint32_t) {
    return 0;
}
