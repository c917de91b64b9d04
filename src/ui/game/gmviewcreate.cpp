// IGmViewCreate and IGmViewDestroy of gmviewint.h: how the in-game view starts with each map entered
// (its state, the camera, walking, the heads-up children) and how it ends when the map is left.
#include <climits>

#include "base/rtl/assertion.h"
#include "base/rtl/time.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/chat/chatcli.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constmission.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "param/param.h"
#include "ui/game/agenttext/atbase.h"
#include "ui/game/compass/compass.h"
#include "ui/game/controls/gmctlsklistcontext.h"
#include "ui/game/dialog/gmhelpguide.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/gmblurb.h"
#include "ui/game/gmbundle.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmcinematic.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmdmgmonitor.h"
#include "ui/game/gmeffect.h"
#include "ui/game/gmlabel.h"
#include "ui/game/gmlevelprogress.h"
#include "ui/game/gmmatch.h"
#include "ui/game/gmmissionprogress.h"
#include "ui/game/gmmissionstatus.h"
#include "ui/game/gmperf.h"
#include "ui/game/gmroute.h"
#include "ui/game/gmskbar.h"
#include "ui/game/gmskmonitor.h"
#include "ui/game/gmstartmenu.h"
#include "ui/game/gmviewcustomize.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmviewstartmenu.h"
#include "ui/game/gmviewtrade.h"
#include "ui/game/gmwalk.h"
#include "ui/game/gmweaponbar.h"
#include "ui/game/observe/obgameselect.h"
#include "ui/game/party/ptobserve.h"
#include "ui/uiapi.h"
#include "ui/uictldistrict.h"
#include "ui/uictltip.h"
#include "ui/uidnstat.h"
#include "ui/uiforms.h"
#include "ui/uiframequeue.h"
#include "ui/uigame.h"
#include "ui/uiicon.h"
#include "ui/uistclock.h"

namespace {

// Preference flags the view reads.
const uint32_t PREF_SKILL_NOTICES = 17;
const uint32_t PREF_DOUBLE_CLICK_INTERACTS = 21;
const uint32_t PREF_INVERT_CAMERA = 22;
const uint32_t PREF_CLICK_TO_MOVE = 23;
const uint32_t PREF_OBSERVER_OVERVIEW = 24;
const uint32_t PREF_AUTO_TARGET_SCORED = 57;
const uint32_t PREF_AUTO_TARGET_NEAREST = 58;
const uint32_t PREF_ALL_LABELS = 59;
const uint32_t PREF_DOUBLE_TAP = 66;
const uint32_t PREF_GAMEPAD = 93;

// Map flags of the mission record.
const uint32_t MAP_FLAG_AGENTS_IN_MAP_MODELS = 0x20000;
// This flag counts only together with the PREF_ALL_LABELS preference and map.Game();
// ApplyNearLabels tests all three.
const uint32_t MAP_FLAG_ALL_LABELS = 0x40000;
// Maps of this type stay out of the help guide.
const uint32_t TYPE_NO_HELP_GUIDE = 14;

// The agent-view label masks.
const uint32_t LABELS_DEFAULT = 0x404;
// The observer masks are the player masks without bit 0x2000000: 0xA00249F less that bit is
// 0x800249F, and LABELS_FIRST_PLAYER and LABELS_FIRST_OBSERVER differ in the same way.
const uint32_t LABELS_ALL_OBSERVER = 0x800249F;
const uint32_t LABELS_ALL_PLAYER = 0xA00249F;
const uint32_t LABELS_SECOND_GAME = 0x2008;
const uint32_t LABELS_SECOND_OTHER = 0x2000001;
const uint32_t LABELS_FIRST_OTHER = 0x6A0;
const uint32_t LABELS_FIRST_OBSERVER = 0x8000693;
const uint32_t LABELS_FIRST_PLAYER = 0xA000693;

const uint32_t CONNECT_OPENING_CINEMATIC = 0x1;
const uint32_t CINEMATIC_STYLE = 0x80;
const uint32_t CINEMATIC_STYLE_OPENING = 0x1080;
const int32_t CINEMATIC_DEPTH = 5;

const uint32_t VIEW_MOUSE_FLAGS = 0x2F;
const int32_t BAG_SLOT_AUXILIARY = 6;
const uint32_t SOUND_VIEW_CLOSED = 265626;

// Frame queue priorities; a queue takes the address of its own.
const uint32_t QUEUE_PRIORITY_LIST = 0;
const uint32_t QUEUE_PRIORITY_HINTS = 2;
const uint32_t QUEUE_PRIORITY_DIALOGUE = 3;
// The address travels as an integer in HudChild::param and CreateHudChild casts it back to a
// pointer, so the priorities need static storage. Rows with the same priority pass the same
// address.
const uintptr_t QUEUE_LIST = uintptr_t(&QUEUE_PRIORITY_LIST);
const uintptr_t QUEUE_HINTS = uintptr_t(&QUEUE_PRIORITY_HINTS);
const uintptr_t QUEUE_DIALOGUE = uintptr_t(&QUEUE_PRIORITY_DIALOGUE);

// Who has a heads-up child.
enum HudFor : uint8_t { HUD_OBSERVERS, HUD_PLAYERS, HUD_EVERYONE };

// What a child needs after its creation.
enum HudStep : uint8_t {
    HUD_STEP_NONE,
    HUD_STEP_AGENT,          // message 70 with the controlled agent
    HUD_STEP_SKILL_BAR,      // message 71 with the controlled agent; more style in outposts
    HUD_STEP_TRADE_BUTTON,   // its caption; created hidden
    HUD_STEP_BLURB,          // the blurb list as the queue's one item
    HUD_STEP_DISTRICT,       // only in districts, told which
    HUD_STEP_MISSION_STATUS, // the mission status class on the container
    HUD_STEP_PERF,           // only with the command line's flag
};

// The depths in the table are signed and run from -3 to 9, with -1 taken by the compass, so "no
// depth" needs a value far outside that range.
const int32_t HUD_NO_DEPTH = INT32_MIN;
const uint32_t HUD_NO_TITLE = 0;

// A row of the heads-up table. The code is the control code by which FrameGetChild finds the child
// again; the same number indexes hideMasks and stands in the code lists of gmviewcustomize.cpp, so
// changing it here alone would cut the element off from its preference.
struct HudChild {
    uint32_t code;
    const wchar_t* name;
    FrameProc proc;
    uintptr_t param;
    uint32_t style;
    int32_t depth;
    uint32_t title;
    HudFor who;
    HudStep step;
};

const uint32_t SKILL_BAR_OUTPOST_STYLE = 0x2000;
const uint32_t TRADE_BUTTON_CAPTION = 1094;
const uint32_t MESSAGE_AGENT = 70;
const uint32_t MESSAGE_SKILL_BAR_AGENT = 71;

// In creation order: the observers' rows take the place of the players'.
const HudChild HUD_CHILDREN[] = {
    {86, L"ObserveAuto", ObGameSelectAutoProc, 0, 0, HUD_NO_DEPTH, 743, HUD_OBSERVERS, HUD_STEP_NONE},
    {88, L"ObservedPartiesHud", PtObservedPartiesHudProc, 0, 0, -3, 744, HUD_OBSERVERS, HUD_STEP_NONE},
    {92, L"NpcDialogue1", UiFrameQueueProc, QUEUE_DIALOGUE, 0, HUD_NO_DEPTH, 731, HUD_PLAYERS, HUD_STEP_NONE},
    {93, L"NpcDialogue2", UiFrameQueueProc, QUEUE_DIALOGUE, 0, HUD_NO_DEPTH, 732, HUD_PLAYERS, HUD_STEP_NONE},
    {11, L"Bundle", GmBundleProc, 0, 0, 2, 734, HUD_PLAYERS, HUD_STEP_NONE},
    {13, L"Compass", CompassProc, 0, 0, -1, 735, HUD_PLAYERS, HUD_STEP_NONE},
    {75, L"Effects", GmEffectProc, 0, 0x1000, -2, 737, HUD_PLAYERS, HUD_STEP_AGENT},
    {95, L"Hint", UiFrameQueueProc, QUEUE_HINTS, 0, HUD_NO_DEPTH, 741, HUD_PLAYERS, HUD_STEP_NONE},
    {79, L"LevelProgress", GmLevelProgressProc, 0, 0, HUD_NO_DEPTH, 739, HUD_PLAYERS, HUD_STEP_NONE},
    {84, L"MissionProgress", GmMissionProgressProc, 0, 0, HUD_NO_DEPTH, 742, HUD_PLAYERS, HUD_STEP_NONE},
    {101, L"SkillBar", GmSkBarProc, 0, 0xC000, HUD_NO_DEPTH, 745, HUD_PLAYERS, HUD_STEP_SKILL_BAR},
    {104, L"SkillWarmup", GmSkWarmupProc, 0, 0, 1, 747, HUD_PLAYERS, HUD_STEP_NONE},
    {103, L"SkillUpkeep", GmEffectProc, 0, 0x3000, HUD_NO_DEPTH, 748, HUD_PLAYERS, HUD_STEP_AGENT},
    {108, L"StatEnergy", GmAgentStatusProc, 0, 0x92000, 1, 738, HUD_PLAYERS, HUD_STEP_AGENT},
    {109, L"StatHealth", GmAgentStatusProc, 0, 0xA2000, 1, 740, HUD_PLAYERS, HUD_STEP_AGENT},
    {112, L"BtnTrade", UiCtlTipButtonProc, 0, 0x20000, HUD_NO_DEPTH, 39368, HUD_PLAYERS, HUD_STEP_TRADE_BUTTON},
    {113, L"WeaponBar", GmWeaponBarProc, 0, 0, HUD_NO_DEPTH, 752, HUD_PLAYERS, HUD_STEP_NONE},
    {94, L"Blurb", UiFrameQueueProc, QUEUE_LIST, 0, HUD_NO_DEPTH, 733, HUD_EVERYONE, HUD_STEP_BLURB},
    {12, L"Chat", GmChatProc, 0, 0, HUD_NO_DEPTH, 845, HUD_EVERYONE, HUD_STEP_NONE},
    {14, L"DamageMonitor", GmDmgMonitorProc, 0, 0, 1, 51742, HUD_EVERYONE, HUD_STEP_NONE},
    {76, L"District", UiCtlDistrictProc, 0, 0x2000, HUD_NO_DEPTH, 736, HUD_EVERYONE, HUD_STEP_DISTRICT},
    {77, L"DnStat", UiDnStatProc, 0, 0, HUD_NO_DEPTH, 57883, HUD_EVERYONE, HUD_STEP_NONE},
    {15, L"StClock", UiStClockProc, 0, 0x800, 9, 78872, HUD_EVERYONE, HUD_STEP_NONE},
    {85, L"MissionStatus", UiPlacementContainerProc, 0, 0, 4, 59866, HUD_EVERYONE, HUD_STEP_MISSION_STATUS},
    {96, L"NotifyText", UiFrameQueueProc, QUEUE_LIST, 0, HUD_NO_DEPTH, 51771, HUD_EVERYONE, HUD_STEP_NONE},
    {7, L"Perf", GmPerfProc, 0, 0, 8, HUD_NO_TITLE, HUD_EVERYONE, HUD_STEP_PERF},
    {102, L"SkillMonitor", GmSkMonitorProc, 0, 0, 1, 746, HUD_EVERYONE, HUD_STEP_NONE},
    {110, L"StartMenuBar", GmStartButtonProc, 0, 0x20, 7, 749, HUD_EVERYONE, HUD_STEP_NONE},
    {111, L"Target", GmAgentSelectionProc, 0, 0, HUD_NO_DEPTH, 750, HUD_EVERYONE, HUD_STEP_NONE},
};

// The one state of the view, handed out by IGmViewGet. It outlives the map: IGmViewCreate resets
// the flags, vendor agent, party copies, trade time and hide masks, and IGmViewDestroy clears the
// size. Neither assigns the other fields.
GmViewState s_view = {0, {}, {0, 0, 0}, {0, 0, 0}, 1.3089970f, {0, 0}, {0, 0}, 0, 0, 0, 0, 0, 0, 0, 0};

bool PrefOn(uint32_t pref) {
    return PrefGetFlag(pref) != 0;
}

// Joins the masks of the two label groups. A player on a map where Game() holds, with both flags
// set, gets 0x2008 | 0xA000693 = 0xA00269B; with neither flag the mask is 0.
uint32_t NameLabelMask(const GmViewMap& map, uint32_t flags) {
    uint32_t mask = 0;
    if (flags & GM_VIEW_LABELS_SECOND)
        mask |= map.Game() ? LABELS_SECOND_GAME : LABELS_SECOND_OTHER;
    // Whether the user observes matters only where Game() holds; elsewhere both kinds of user get
    // LABELS_FIRST_OTHER.
    if (flags & GM_VIEW_LABELS_FIRST)
        mask |= !map.Game() ? LABELS_FIRST_OTHER : map.observer ? LABELS_FIRST_OBSERVER : LABELS_FIRST_PLAYER;
    return mask;
}

// The wide masks need the preference, map.Game() and the map's own flag together. If one is
// lacking, the default mask is set, which also takes back a wide mask left from an earlier map.
void ApplyNearLabels(const GmViewMap& map) {
    uint32_t labels = LABELS_DEFAULT;
    if (PrefOn(PREF_ALL_LABELS) && map.Game() && (map.Flags() & MAP_FLAG_ALL_LABELS))
        labels = map.observer ? LABELS_ALL_OBSERVER : LABELS_ALL_PLAYER;
    AvSetNearTagMask(labels);
}

void ResetAgentViews(const GmViewMap& map) {
    AvSelectSetAutoTargetScored(PrefGetFlag(PREF_AUTO_TARGET_SCORED));
    AvSelectSetAutoTargetNearest(PrefGetFlag(PREF_AUTO_TARGET_NEAREST));
    AvSetSkillNoticeMode(PrefGetFlag(PREF_SKILL_NOTICES));
    ApplyNearLabels(map);
    // The interface may already be hidden when a map is entered, so its state is checked here
    // instead of waiting for a change.
    if (!FrameIsUiShown())
        AvSuspend();
}

// Both modules are cleared before they are configured, because GmCamReset and GmWalkClear placed
// any later would come after the settings made here. The modes are passed as on or off rather than
// only switched on, so each gets a definite value for this map.
void StartCameraAndWalking(const GmViewMap& map) {
    GmCamReset();
    GmCamSetMode(GM_CAM_MODE_OBSERVER, map.observer);
    GmCamSetMode(GM_CAM_MODE_OBSERVER_OVERVIEW, map.observer && PrefOn(PREF_OBSERVER_OVERVIEW));
    GmCamSetMode(GM_CAM_MODE_OUTPOST, map.Outpost());
    GmCamSetAgent(AvGetControlledAgent());
    // The request goes out for observers who do not start in the overview, the opposite case of
    // the overview mode set above.
    if (map.observer && !PrefOn(PREF_OBSERVER_OVERVIEW))
        CharCliRequestByte(0);
    GmCamSetInvertY(PrefGetFlag(PREF_INVERT_CAMERA));
    SkillListContextUpdateAgents();
    GmWalkClear();
    // An observer has no player to walk, so the walking module stays as GmWalkClear left it.
    if (!map.observer)
        GmWalkSetPlayer(MissionCliGetPlayerId());
    GmWalkSetDoubleTap(PrefGetFlag(PREF_DOUBLE_TAP));
}

// Decides from the audience first, then from the step. The audience test compares two booleans:
// for an observer, a HUD_PLAYERS row gives false != true and is dropped, while a HUD_OBSERVERS row
// gives true != true and goes on.
bool HasChild(const HudChild& child, const GmViewMap& map) {
    if (child.who != HUD_EVERYONE && (child.who == HUD_OBSERVERS) != map.observer)
        return false;
    // Outside outposts, or with a district number of 0 or below, there is no district to name and
    // the child is not made at all.
    if (child.step == HUD_STEP_DISTRICT)
        return map.Outpost() && MissionCliGetDistrict() > 0;
    if (child.step == HUD_STEP_PERF)
        return ParamGetFlag(PARAM_FLAG_PERF) != 0;
    return true;
}

// The message carries the address of a local variable, so a receiver must take the value out while
// it handles the message and not keep the pointer.
void SendControlledAgent(uint32_t frame, uint32_t message) {
    AgentId agent = AvGetControlledAgent();
    FrameSendMessage(frame, message, &agent, nullptr);
}

// The skill bar takes its agent as the message's value, as its other owners give it.
void SendSkillBarAgent(uint32_t frame) {
    // Here the pointer argument is the agent id itself, not the address of one as in
    // SendControlledAgent. A receiver that dereferenced it would read from an arbitrary address,
    // so the two messages cannot share a helper.
    FrameSendMessage(frame, MESSAGE_SKILL_BAR_AGENT, reinterpret_cast<void*>(uintptr_t(AvGetControlledAgent())),
                     nullptr);
}

// Creates one row's child in a fixed order: style and parameter are settled first because
// FrameCreate takes them, and depth, title and the step's message follow because they need the new
// frame's id.
void CreateHudChild(uint32_t view, const HudChild& child, const GmViewMap& map) {
    uint32_t style = child.style;
    void* param = reinterpret_cast<void*>(child.param);
    if (child.step == HUD_STEP_SKILL_BAR && map.Outpost())
        style |= SKILL_BAR_OUTPOST_STYLE;
    // The button starts hidden by its style alone, with no bit set in hideMasks.
    // GmViewApplyCustomization relies on that: a hidden child whose mask is 0 is left hidden even
    // if its preference says open.
    if (child.step == HUD_STEP_TRADE_BUTTON) {
        style |= FRAME_STYLE_HIDDEN;
        param = const_cast<wchar_t*>(TextEncode(TRADE_BUTTON_CAPTION));
    }
    const uint32_t frame = FrameCreate(view, style, child.code, child.proc, param, child.name);
    if (child.depth != HUD_NO_DEPTH)
        FrameSetDepth(frame, child.depth);
    if (child.title != HUD_NO_TITLE)
        FrameSetTitle(frame, TextEncode(child.title));
    switch (child.step) {
    case HUD_STEP_AGENT: SendControlledAgent(frame, MESSAGE_AGENT); break;
    case HUD_STEP_SKILL_BAR:
        SendSkillBarAgent(frame);
        break;
    case HUD_STEP_BLURB: {
        UiPlacementItem item = {0, 0, GmBlurbProc, nullptr};
        FrameSendMessage(frame, UI_FRAME_QUEUE_MSG_ADD, &item, nullptr);
        break;
    }
    case HUD_STEP_DISTRICT: {
        // HasChild lets this row through only when the district number is above 0, so the
        // conversion to unsigned keeps its value.
        UiDistrictKey district = {map.id, GcGetTerritory(), int32_t(MissionCliGetDistrictLanguage()),
                                  uint32_t(MissionCliGetDistrict())};
        FrameSendMessage(frame, UI_CTL_DISTRICT_MSG_SET, &district, nullptr);
        break;
    }
    case HUD_STEP_MISSION_STATUS: FramePushClass(frame, GmMissionStatusProc, 0); break;
    default: break;
    }
}

// Walks the table once, so creation order is table order. An observer gets the HUD_OBSERVERS and
// HUD_EVERYONE rows, a player the HUD_PLAYERS and HUD_EVERYONE rows, each less the rows whose step
// is ruled out by HasChild.
void CreateHud(uint32_t view, const GmViewMap& map) {
    for (const HudChild& child : HUD_CHILDREN) {
        if (HasChild(child, map))
            CreateHudChild(view, child, map);
    }
    // The server may not have sent the player's inventory yet: then there is no bag to show.
    if (map.Outpost() && ItemCliHasPlayerInventory() && ItemCliInventoryGetBagId(BAG_SLOT_AUXILIARY))
        GmDialogShow(view, DLG_INV_AUXILIARY, true, nullptr);
    GmViewCreateStartMenuIcons(view);
}

// Goes through the element list of the current mode, not through the children that exist. A listed
// element that was not created, such as the district outside an outpost, is skipped inside
// GmViewApplyCustomization.
void ApplyCustomization(uint32_t view) {
    GmViewCustomization customization;
    GmViewGetCustomization(view, &customization);
    for (uint32_t index = 0; index < customization.codeCount; ++index)
        GmViewApplyCustomization(view, index);
}

// Called once the children, the saved form and the customization are in place, so the
// subscriptions made here start with a complete display.
void Subscribe(uint32_t view) {
    GmViewRegisterKeys(view);
    GmViewSubscribeUiMessages(view);
    for (uint32_t message : {FRAME_MSG_UPDATE, FRAME_MSG_TIME, FRAME_MSG_KEY_REMAP, FRAME_MSG_RENDER})
        FrameSubscribe(view, message);
    FrameSetMouseFlags(view, VIEW_MOUSE_FLAGS, 0);
}

// An opening cut-scene keeps the heads-up display hidden, and the match introduction for its end.
uint32_t StartCinematicWait(uint32_t view, bool opening) {
    if (opening) {
        s_view.flags |= GM_VIEW_WAIT_CINEMATIC | GM_VIEW_MAP_NAME_AFTER_CINEMATIC;
        GmViewSetHiddenRange(view, GM_VIEW_SHOW_CINEMATIC, false);
        return CINEMATIC_STYLE_OPENING;
    }
    s_view.flags &= ~GM_VIEW_MAP_NAME_AFTER_CINEMATIC;
    IGmViewOfferMatch(view);
    return CINEMATIC_STYLE;
}

}  // namespace

// Takes a snapshot of the current map. The record is null when the id is not below MISSIONS, which
// keeps the lookup in range; IGmViewCreate therefore tests the record before it asks for the type.
GmViewMap IGmViewGetMap() {
    GmViewMap map;
    map.id = MissionCliGetMapId();
    map.kind = MissionCliGetMap();
    map.record = map.id < MISSIONS ? ConstMissionGetClientData(map.id) : nullptr;
    map.observer = MissionCliIsObserver();
    return map;
}

GmViewState* IGmViewGet() {
    return &s_view;
}

// Looks at the customization bit alone, so an element hidden just by a cut-scene does not count as
// switched off. The assertion guards the array index.
bool IGmViewSwitchedOff(uint32_t controlCode) {
    ASSERT_MSG(controlCode < CONTROL_DIRECTLY_MAPPED_TERM, "controlCode < CONTROL_DIRECTLY_MAPPED_TERM");
    // The masks are bytes with one bit per reason, so a reason's number has to stay below 8 to
    // fit.
    return s_view.hideMasks[controlCode] & (1u << GM_VIEW_SHOW_CUSTOMIZATION);
}

// Changes the stored bits and nothing else. After changing a label flag, call
// IGmViewApplyNameLabels to bring the shown labels in line.
void IGmViewSetFlag(uint32_t flag, bool on) {
    s_view.flags = on ? s_view.flags | flag : s_view.flags & ~flag;
}

// Starts the view for the map just entered. State is reset first, then agent views, camera and
// walking are set up, then the children are built, placed and customized, and the cinematic child
// comes last. Later steps read flags and masks written by earlier ones, so moving a step can
// change what it sees.
void IGmViewCreate(uint32_t view, uint32_t connectFlags) {
    const GmViewMap map = IGmViewGetMap();
    ChatCliEnableNames();
    FrameSetHideWithUi(view, false);

    s_view.flags = 0;
    s_view.vendorAgent = 0;
    s_view.partyCopies = 0;
    // Dated back by the whole calm span, so that span already counts as over on entry and does not
    // hold up a first trade.
    s_view.lastTradeMs = TimeGetMs() - GM_VIEW_TRADE_CALM_MS;
    // The masks must be zero before the children are customized, since GmViewApplyCustomization
    // reads them; a bit left from the last map would count as a reason for hiding.
    for (uint8_t& mask : s_view.hideMasks)
        mask = 0;
    ResetAgentViews(map);
    UiIconCreateOverlays();
    AtInitialize();
    StartCameraAndWalking(map);
    // This flag and the next are stored in the negative: they are set when the preference is off,
    // so cleared flags mean that both behaviours are on.
    if (!PrefOn(PREF_CLICK_TO_MOVE))
        s_view.flags |= GM_VIEW_NO_CLICK_TO_MOVE;
    if (!PrefOn(PREF_DOUBLE_CLICK_INTERACTS))
        s_view.flags |= GM_VIEW_DOUBLE_CLICK_NO_INTERACT;
    if (map.Game() && (map.Flags() & MAP_FLAG_AGENTS_IN_MAP_MODELS))
        s_view.flags |= GM_VIEW_AGENTS_IN_MAP_MODELS;
    ASSERT_MSG(!FrameGetChild(view, GM_VIEW_CHILD_PARTY), "!FrameGetChild(frame, CONTROL_PARTY_MAIN)");
    IGmViewCreatePartyTags(view, map);

    CreateHud(view, map);
    GmDialogRestore(view);
    FrameLoadForm(view, UI_FORM_GM_VIEW);
    // Needs the children to exist, since it finds them by code, and follows the form so that the
    // anchors from the preferences are the last ones set here.
    ApplyCustomization(view);
    if (PrefOn(PREF_GAMEPAD)) {
        FrameSetGamepadFlags(view, FRAME_GAMEPAD_AXES, 0);
        FrameMoveGamepadList(view);
    }
    Subscribe(view);
    // Set before the map name is considered further down: in a guild hall the name is held back
    // while this flag stands.
    if (map.GuildHall())
        s_view.flags |= GM_VIEW_WAIT_GUILD;
    // Follows the customization, which would otherwise meet hide masks already marked by the
    // cut-scene. Both outcomes change s_view.flags, so the test for the map name below has to come
    // later.
    const uint32_t cinematicStyle = StartCinematicWait(view, connectFlags & CONNECT_OPENING_CINEMATIC);
    if (PrefOn(GM_VIEW_PREF_LABELS_FIRST))
        s_view.flags |= GM_VIEW_LABELS_FIRST;
    if (PrefOn(GM_VIEW_PREF_LABELS_SECOND))
        s_view.flags |= GM_VIEW_LABELS_SECOND;
    // The two label preferences are copied into the flags first because the mask is built from the
    // flags, and IGmViewApplyNameLabels later rebuilds it from them without reading the
    // preferences again.
    AvSetAlwaysTagMask(NameLabelMask(map, s_view.flags));
    const uint32_t cinematic = FrameCreate(view, cinematicStyle, GM_VIEW_CHILD_CINEMATIC, GmCinematicProc, nullptr,
                                           nullptr);
    FrameSetDepth(cinematic, CINEMATIC_DEPTH);
    // The name appears at once only if neither an opening cut-scene nor the guild wait is pending.
    if (!(s_view.flags & (GM_VIEW_MAP_NAME_AFTER_CINEMATIC | GM_VIEW_WAIT_GUILD)))
        GmLabelShowMapName(view);
    IGmViewRemindHeroes(map);
    if (map.record && map.Type() != TYPE_NO_HELP_GUIDE)
        HelpGuideAddMission(map.id, map.kind);
}

// Recomputes the mask from the stored flags and a fresh look at the map.
void IGmViewApplyNameLabels() {
    AvSetAlwaysTagMask(NameLabelMask(IGmViewGetMap(), s_view.flags));
}

void IGmViewApplyNearLabels() {
    ApplyNearLabels(IGmViewGetMap());
}

// Offers the match at most once per map: the flag set here blocks repeats until IGmViewCreate
// clears the flags. Callers may therefore ask again, for instance when a cut-scene ends.
void IGmViewOfferMatch(uint32_t view) {
    if (s_view.flags & GM_VIEW_MATCH_OFFERED)
        return;
    GmMatchCreate(view);
    s_view.flags |= GM_VIEW_MATCH_OFFERED;
}

// Undoes the set-up of IGmViewCreate: names, walking, camera and agent texts are each shut down or
// cleared. Flags and hide masks keep their last values until the next IGmViewCreate.
void IGmViewDestroy(uint32_t) {
    if (!MissionCliIsObserver())
        UiPlaySound(SOUND_VIEW_CLOSED, false);
    ChatCliDisableNames();
    GmWalkClear();
    GmCamReset();
    GmViewRenderForget();
    AtShutdown();
    UiIconFlush();
    UiMsgLogout none = {0, 0};
    FrameBroadcast(UI_MSG_LOGOUT, &none, 0);
    s_view.size = {0, 0};
}
