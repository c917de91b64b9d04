// The root frame's keys (uiroot.h): the net graph, hiding the interface, the alternate language,
// and the hot-key class's exit menu and options dialog.
#include "base/rtl/handle.h"
#include "client/agentview/avapi.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionjoin.h"
#include "engine/const/constkey.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/event/event.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grperf.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcaccount.h"
#include "engine/net/msg/msg.h"
#include "engine/text/text.h"
#include "ui/uiapi.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"
#include "ui/uigame.h"
#include "ui/uiint.h"
#include "ui/uilanguage.h"
#include "ui/uioptions.h"
#include "ui/uiroot.h"
#include "ui/uiscreen.h"

namespace {

// Keys of the remap table: two keyboard keys and the control keys of the actions.
const uint32_t UI_KEY_NET_GRAPH = 41;
const uint32_t UI_KEY_HIDE_UI = 72;
const uint32_t UI_KEY_ALT_LANGUAGE = 187;
const uint32_t UI_KEY_SCREENSHOT = 174;
const uint32_t UI_KEY_EXIT_MENU = 135;
const uint32_t UI_KEY_OPTIONS = 141;
const uint32_t UI_KEY_CUSTOMIZE = 193;

// The net graph with Shift, the interface with Ctrl and Shift; both beat the focus.
const uint32_t UI_KEY_FLAGS_NET_GRAPH = FRAME_KEY_OVERRIDE | FRAME_KEY_SHIFT;
// UiRootOnKeyDown compares the modifiers again, so a change of the combination has to be made in
// both places.
const uint32_t UI_KEY_FLAGS_HIDE_UI = FRAME_KEY_OVERRIDE | FRAME_KEY_CTRL | FRAME_KEY_SHIFT;
const uint32_t UI_KEY_FLAGS_ANY = FRAME_KEY_OVERRIDE | FRAME_KEY_ANY_MODIFIERS;
// A screenshot with Shift leaves the interface out of the picture.
const uint32_t UI_KEY_MODIFIER_SCREENSHOT_WITHOUT_UI = KEY_MOD_SHIFT;

// The exit menu: the question, Log out (button 6), back to character select or the other way out
// (button 4), Cancel (button 2, in the world).
const uint32_t UI_EXIT_MENU_STYLE = 0x354000;
const uint32_t UI_TEXT_EXIT_QUESTION = 1145;
const uint32_t UI_TEXT_EXIT_LOG_OUT = 25;
const uint32_t UI_TEXT_EXIT_CHAR_SELECT = 58772;
const uint32_t UI_TEXT_EXIT_CANCEL = 26;

// The options dialog: outside the world it covers the screen; the customization page opens only
// in the world.
const uint32_t UI_OPTIONS_STYLE = 0x20;
const uint32_t UI_OPTIONS_DLG_FLAGS = UI_CTL_DLG_CLOSE | UI_CTL_DLG_CORNER_A | UI_CTL_DLG_CORNER_B | UI_CTL_DLG_TITLE;
const uint32_t UI_TEXT_OPTIONS_TITLE = 1345;

// The net graph: traffic always, the ping for game masters, the server context for login type 1.
const uint32_t UI_NET_GRAPHS = 3;
const uint32_t UI_NET_GRAPH_SERVER_LOGIN_TYPE = 1;
const float UI_NET_GRAPH_SECONDS = 1;
// One graph of two series. The entries of series and colors pair up by index with the two values
// that UpdateNetGraph stores for the graph.
struct NetGraphDef {
    const wchar_t* title;
    const wchar_t* series[2];
    uint32_t colors[2];
    uint32_t range[2];
};
// The position in this table is the graph's index everywhere: in s_netGraphs, in the values of
// UpdateNetGraph and in the shown flags of ToggleNetGraph. Reordering the rows means reordering
// those too.
const NetGraphDef UI_NET_GRAPH_DEFS[UI_NET_GRAPHS] = {
    {L"Network Traffic", {L"Bytes in", L"Bytes out"}, {0xFFCDCD00, 0xFF00CDCD}, {0, 2000}},
    {L"Ping (ms)", {L"Current", L"Average"}, {0xFF00CDCD, 0xFFFFFF00}, {0, 1000}},
    {L"Srv Context Cpu", {L"Last CPU", L"Last Tick Rate"}, {0xFFCDCD00, 0xFF00C8E1}, {0, 100}},
};

// Only the switch. The handles in s_netGraphs outlive a switch-off, so a handle that is set does
// not mean that the graph is on.
bool s_netGraphOn;
HGrPerfGraph s_netGraphs[UI_NET_GRAPHS];
bool s_hotkeysUiHidden;

// Timer callback that samples the rates, the ping and the server values, feeds them to the graphs
// and sets its own timer again. Switching the graph off does not stop it; UiRootDestroyNetGraph
// does.
void UpdateNetGraph(const EventHdr*, const void*) {
    float values[UI_NET_GRAPHS][2] = {};
    values[0][0] = float(MsgPerfGetRate(MSG_PERF_RECEIVED));
    values[0][1] = float(MsgPerfGetRate(MSG_PERF_SENT));
    uint32_t latest = 0;
    uint32_t average = 0;
    GcGetPing(&latest, &average);
    values[1][0] = float(latest);
    values[1][1] = float(average);
    uint32_t tickRate = 0;
    GcGetNetGraphValues(&values[2][0], &tickRate);
    values[2][1] = float(tickRate);
    for (uint32_t i = 0; i < UI_NET_GRAPHS; ++i) {
        // A graph that was not meant for this account was not created, and its handle is null.
        if (s_netGraphs[i])
            GrPerfGraphUpdate(s_netGraphs[i], values[i]);
    }
    EventSetTimer(UI_NET_GRAPH_SECONDS, UpdateNetGraph, 0);
}

// The first switch-on creates the graphs and starts the timer. Later presses only flip the flag
// and the device's debug mode. Which graphs exist is therefore decided by the account at that
// first switch-on and holds until UiRootDestroyNetGraph clears the handles.
void ToggleNetGraph() {
    s_netGraphOn = !s_netGraphOn;
    if (GrDeviceHasDefault())
        GrDeviceSetDebugMode(nullptr, s_netGraphOn ? 1 : 0);
    // Graph 0 is meant for everyone, so its handle tells whether the set was made already. Without
    // this test another switch-on would overwrite the handles with new graphs.
    if (!s_netGraphOn || s_netGraphs[0])
        return;
    const bool shown[UI_NET_GRAPHS] = {true, MissionCliIsGameMaster(),
                                       GcGetAccountType() == UI_NET_GRAPH_SERVER_LOGIN_TYPE};
    for (uint32_t i = 0; i < UI_NET_GRAPHS; ++i) {
        const NetGraphDef& def = UI_NET_GRAPH_DEFS[i];
        if (shown[i])
            s_netGraphs[i] = GrPerfGraphCreate(def.title, 2, def.series, def.colors, def.range, 0, nullptr);
    }
    EventSetTimer(UI_NET_GRAPH_SECONDS, UpdateNetGraph, 0);
}

// The old hidden flag is also the new visibility: with the interface hidden, shown is true and the
// press brings it back. AvSuspend goes with hiding and AvResume with showing, so the calls
// alternate.
void ToggleUi() {
    bool shown = s_hotkeysUiHidden;
    s_hotkeysUiHidden = !s_hotkeysUiHidden;
    FrameShowUi(shown);
    if (shown)
        AvResume();
    else
        AvSuspend();
}

// Opens the menu but does not toggle it: if one is open already, the key leaves it alone. The
// refused states are those in which there is nothing to leave or a change is already under way.
void OpenExitMenu(uint32_t rootId) {
    UiState state = UiGetState();
    if (state == UI_STATE_ACCOUNT_EDIT || state == UI_STATE_LOGIN || state == UI_STATE_LOADING ||
        state == UI_STATE_LOGGING_OUT || FrameGetChild(rootId, UI_ROOT_CHILD_EXIT_MENU))
        return;
    bool inWorld = state == UI_STATE_IN_WORLD;
    // In the world the style stays 0x354000 and three buttons get a text. Elsewhere
    // DLG_MSG_STYLE_BTN_2 is added and only buttons 6 and 4 are labelled.
    uint32_t style = UI_EXIT_MENU_STYLE | (inWorld ? 0 : DLG_MSG_STYLE_BTN_2);
    DlgMsgCreate create = {TextEncode(UI_TEXT_EXIT_QUESTION)};
    uint32_t box = FrameCreate(rootId, style, UI_ROOT_CHILD_EXIT_MENU, UiCtlMsgBoxProc, &create, nullptr);
    FramePushClass(box, UiCtlDlgProc, 0);
    IUiSendText(box, DLGMSG_MSG_SET_BUTTON_6, UI_TEXT_EXIT_LOG_OUT);
    // Button 4 means character select in the world and Cancel elsewhere. OnExitMenuNotify makes
    // the same choice when the button is pressed, so the two have to change together.
    IUiSendText(box, DLGMSG_MSG_SET_BUTTON_4, inWorld ? UI_TEXT_EXIT_CHAR_SELECT : UI_TEXT_EXIT_CANCEL);
    if (inWorld)
        IUiSendText(box, DLGMSG_MSG_SET_BUTTON_2, UI_TEXT_EXIT_CANCEL);
}

// Either key closes a dialog that is open, whichever of them opened it: with the customization
// page showing, the options key closes it and does not switch pages. Outside the world the
// customization key returns before that, so it cannot close the dialog there.
void ToggleOptions(uint32_t rootId, uint32_t key) {
    UiState state = UiGetState();
    if (state == UI_STATE_LOADING || state == UI_STATE_NONE)
        return;
    bool inWorld = state == UI_STATE_IN_WORLD;
    if (key == UI_KEY_CUSTOMIZE && !inWorld)
        return;
    if (uint32_t options = FrameGetChild(rootId, UI_ROOT_CHILD_OPTIONS)) {
        FrameDestroy(options);
        return;
    }
    // The extra bit tells the dialog how it was opened: the menu bit outside the world, the
    // customize bit for that key in the world, and neither for the options key in the world.
    uint32_t style = UI_OPTIONS_STYLE;
    if (!inWorld)
        style |= UI_OPTIONS_STYLE_MENU;
    else if (key == UI_KEY_CUSTOMIZE)
        style |= UI_OPTIONS_STYLE_CUSTOMIZE;
    uint32_t options = FrameCreate(rootId, style, UI_ROOT_CHILD_OPTIONS, DlgOptionsProc, nullptr, L"Options");
    FramePushClass(options, UiCtlDlgProc, UI_OPTIONS_DLG_FLAGS);
    FrameSetTitle(options, TextEncode(UI_TEXT_OPTIONS_TITLE));
    uint32_t at = 0;
    uint32_t boundKey = 0;
    // One key is taken for the label; if the enumeration yields none, the dialog gets no hot-key
    // text.
    if (FrameKeyEnum(UI_KEY_OPTIONS, &at, &boundKey))
        FrameSetHotkeyText(options, ConstKeyGetName(boundKey));
    FrameLoadForm(options, UI_FORM_UI_OPTIONS);
    // A form binds the children there are when it loads: the dialog takes its place from the
    // root's form only once that is loaded again.
    FrameLoadForm(rootId, UI_FORM_UI_ROOT);
}

// Key presses and the two open messages both come through here, so a broadcast obeys the same
// state checks as the key.
void OnHotkey(uint32_t rootId, uint32_t key) {
    if (key == UI_KEY_EXIT_MENU)
        OpenExitMenu(rootId);
    else if (key == UI_KEY_OPTIONS || key == UI_KEY_CUSTOMIZE)
        ToggleOptions(rootId, key);
}

// Sends the logout with request 1, and with complete 1 for character select or 0 for logging out.
// The menu is destroyed and the travel choice reset before the broadcast, so its listeners already
// find both done.
void LeaveFromExitMenu(uint32_t rootId, uint32_t menu, bool toCharSelect) {
    FrameDestroy(menu);
    if (toCharSelect)
        MissionCliResetTravelChoice();
    UiMsgLogout logout = {1, toCharSelect ? 1u : 0u};
    FrameBroadcast(UI_MSG_LOGOUT, &logout, 0);
    IUiDestroyChild(rootId, UI_ROOT_CHILD_OPTIONS);
}

// The state is asked again because it may have changed since the menu opened. During login,
// loading or logging out the press is dropped and the menu stays, so a second click cannot send
// another logout once one is under way.
void OnExitMenuNotify(uint32_t rootId, const FrameNotifyRecord& notify) {
    UiState state = UiGetState();
    if (state == UI_STATE_LOGIN || state == UI_STATE_LOADING || state == UI_STATE_LOGGING_OUT)
        return;
    uint32_t menu = FrameGetChild(rootId, UI_ROOT_CHILD_EXIT_MENU);
    if (!menu)
        return;
    bool inWorld = state == UI_STATE_IN_WORLD;
    switch (notify.notifyId) {
    // Labelled only in the world, where it is Cancel.
    case DLGMSG_NOTIFY_BUTTON_2:
        FrameDestroy(menu);
        break;
    case DLGMSG_NOTIFY_BUTTON_4:
        if (inWorld)
            LeaveFromExitMenu(rootId, menu, true);
        else
            FrameDestroy(menu);
        break;
    case DLGMSG_NOTIFY_BUTTON_6:
        LeaveFromExitMenu(rootId, menu, false);
        break;
    default:
        break;
    }
}

// UiRootHotkeyProc subscribes and unsubscribes by walking this list, so an entry added here is
// covered at both ends, but it also needs a case of its own there. A key added to the list below
// likewise needs a branch in OnHotkey.
const uint32_t UI_HOTKEY_MESSAGES[] = {UI_MSG_MAP_TRAVEL_START, UI_MSG_OPEN_EXIT_MENU, UI_MSG_OPEN_OPTIONS};
const uint32_t UI_HOTKEY_KEYS[] = {UI_KEY_CUSTOMIZE, UI_KEY_OPTIONS, UI_KEY_EXIT_MENU};

}  // namespace

// Registers the keys that UiRootOnKeyDown answers; the exit menu, options and customization keys
// are registered by UiRootHotkeyProc. The screenshot key accepts any modifiers because Shift
// changes what it does.
void UiRootRegisterKeys(uint32_t rootId) {
    FrameRegisterKey(rootId, UI_KEY_NET_GRAPH, UI_KEY_FLAGS_NET_GRAPH);
    FrameRegisterKey(rootId, UI_KEY_HIDE_UI, UI_KEY_FLAGS_HIDE_UI);
    FrameRegisterKey(rootId, UI_KEY_SCREENSHOT, UI_KEY_FLAGS_ANY);
    FrameRegisterKey(rootId, UI_KEY_ALT_LANGUAGE, UI_KEY_FLAGS_ANY);
}

// The modifiers must match exactly: Ctrl and Shift with the net graph key do nothing. The
// alternate language ignores repeats, so holding the key starts it once, and UiRootOnKeyUp ends
// it.
void UiRootOnKeyDown(uint32_t rootId, const FrameMsgKey& key) {
    if (key.key == UI_KEY_NET_GRAPH && key.modifiers == KEY_MOD_SHIFT)
        ToggleNetGraph();
    else if (key.key == UI_KEY_HIDE_UI && key.modifiers == (KEY_MOD_CTRL | KEY_MOD_SHIFT))
        ToggleUi();
    else if (key.key == UI_KEY_ALT_LANGUAGE && !key.repeat)
        UiShowAlternateLanguage();
    else if (key.key == UI_KEY_SCREENSHOT && !UiScreenshotIsPending()) {
        // The argument says whether the interface is in the picture. Shift alone gives false, but
        // Ctrl and Shift together give true, since the whole value is compared.
        UiScreenshotBegin(key.modifiers != UI_KEY_MODIFIER_SCREENSHOT_WITHOUT_UI);
        // The picture is completed from UiRootOnRendered, and the root listens for rendered frames
        // only until then.
        FrameSubscribe(rootId, FRAME_MSG_RENDERED);
    }
}

// Drops the subscription first, so each screenshot costs one call and not one per frame.
void UiRootOnRendered(uint32_t rootId) {
    FrameUnsubscribe(rootId, FRAME_MSG_RENDERED);
    if (UiScreenshotIsPending())
        UiScreenshotComplete();
}

// Modifiers are not looked at, so letting go of the key ends the alternate language whatever else
// is held.
void UiRootOnKeyUp(const FrameMsgKey& key) {
    if (key.key == UI_KEY_ALT_LANGUAGE)
        UiEndAlternateLanguage();
}

// The timer goes first, so that UpdateNetGraph cannot run with closed handles. Setting the handles
// to null lets the next switch-on create the graphs anew.
void UiRootDestroyNetGraph() {
    EventKillTimer(UpdateNetGraph, 0);
    for (HGrPerfGraph& graph : s_netGraphs) {
        if (graph)
            HandleClose(graph);
        graph = nullptr;
    }
    s_netGraphOn = false;
}

// Takes an index from 0 to 2 and needs both the switch and the handle, since handles remain after
// a switch-off.
bool UiRootTestIsNetGraphOn(uint32_t graph) {
    return s_netGraphOn && s_netGraphs[graph];
}

bool UiRootTestIsUiHidden() {
    return s_hotkeysUiHidden;
}

// A class pushed on the root frame. Its cases act and then break, so FrameDefProc still sees every
// message and supplies the return value.
uint32_t UiRootHotkeyProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        for (uint32_t key : UI_HOTKEY_KEYS)
            FrameRegisterKey(frameId, key, FRAME_KEY_ANY_MODIFIERS);
        for (uint32_t message : UI_HOTKEY_MESSAGES)
            FrameSubscribe(frameId, message);
        break;
    case FRAME_MSG_DESTROY:
        for (uint32_t key : UI_HOTKEY_KEYS)
            FrameUnregisterKey(frameId, key, FRAME_KEY_ANY_MODIFIERS);
        for (uint32_t message : UI_HOTKEY_MESSAGES)
            FrameUnsubscribe(frameId, message);
        break;
    case FRAME_MSG_KEY_DOWN:
        OnHotkey(frameId, static_cast<const FrameMsgKey*>(data)->key);
        break;
    case FRAME_MSG_NOTIFY: {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        // Button codes are only meaningful together with the child that sent them, so
        // notifications from other children, such as the options dialog, are left out.
        if (notify.childCode == UI_ROOT_CHILD_EXIT_MENU)
            OnExitMenuNotify(frameId, notify);
        break;
    }
    // Travel to another map closes both windows whatever the state, without a logout.
    case UI_MSG_MAP_TRAVEL_START:
        IUiDestroyChild(frameId, UI_ROOT_CHILD_EXIT_MENU);
        IUiDestroyChild(frameId, UI_ROOT_CHILD_OPTIONS);
        break;
    case UI_MSG_OPEN_EXIT_MENU:
        OnHotkey(frameId, UI_KEY_EXIT_MENU);
        break;
    case UI_MSG_OPEN_OPTIONS:
        OnHotkey(frameId, UI_KEY_OPTIONS);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
