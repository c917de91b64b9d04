/*
 * Fills the party window with one content panel, chosen once when the window is created.
 * Afterwards the code keeps no state of its own: title, size and relayed messages depend on which
 * child code exists, and the party an observer looks at is kept as the observe panel's user data.
 * Notifications from the panel either refit the window or go on to the view, while the view's
 * messages are passed down to the panel they concern. A change in a party refreshes the title
 * where the own party is concerned and then refits the window. The content has to exist before the
 * title is set or the size is measured, since both look it up.
 */
#include "ui/game/party/ptframe.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/random.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionscore.h"
#include "client/party/partycli.h"
#include "engine/const/constcolor.h"
#include "engine/const/constkey.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/text/text.h"
#include "ui/game/party/ptformation.h"
#include "ui/game/party/ptobserve.h"
#include "ui/game/party/ptroster.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t CHILD_ROSTER_VIEW = 0;
const uint32_t CHILD_FORMATION = 1;
const uint32_t CHILD_OBSERVE = 2;
// The order in which a window's content is looked up. Create makes only one of them, so the first
// one found is the content.
const uint32_t CONTENT_CODES[] = {CHILD_ROSTER_VIEW, CHILD_FORMATION, CHILD_OBSERVE};
const uint32_t CONTENT_STYLE = 0x380;
const uint32_t ROSTER_VIEW_STYLE = 0x20380;

const uint32_t DIALOG_STYLE_GAME = 0x5B;
const uint32_t DIALOG_STYLE_FORMATION = 0x58;
const uint32_t DIALOG_STYLE_PLAIN = 0x40;

const uint32_t TEXT_TITLE = 1207;
const uint32_t TEXT_TITLE_COUNT = 52068;
const uint32_t KEY_PARTY_WINDOW = 191;
// The top byte of an ARGB colour: team colours are shown with an alpha of 190 out of 255.
const uint32_t TINT_ALPHA = 0xBE000000;
const uint32_t TEAM_COLORS_RANDOM = 7;

// FIT_WIDTH is the least width. FIT_MARGIN is added to the fixed part of an outpost or observer
// panel, and FIT_RESERVE is the least height for a window that holds only a roster.
const float FIT_WIDTH = 200;
const float FIT_MARGIN = 100;
const float FIT_RESERVE = 50;
const Vec2 PLAIN_SIZE = {150, 50};

// Tints every party window with a random team colour.
const uint32_t UI_MSG_PARTY_RANDOM_TINT = 0x100001A9;

// The notification of a roster view whose content changed.
const uint32_t VIEW_NOTIFY_CHANGED = CTL_VIEW_NOTIFY_PAGE_SIZE;

uint32_t Child(uint32_t frameId, uint32_t code) {
    return FrameGetChild(frameId, code);
}

void SetTint(uint32_t frameId, uint32_t color) {
    // The title colour message belongs to the dialog class, so that class must have been pushed
    // onto the frame before any tint is set.
    ASSERT_MSG(FrameHasClass(frameId, UiCtlDlgProc), "FrameHasClass(frame, UiCtlDlgProc)");
    FrameSendMessage(frameId, UI_CTL_DLG_MSG_SET_TITLE_COLOR, &color, nullptr);
}

uint32_t TeamTint(uint32_t colorId) {
    // Replaces the colour's own alpha: 0xFF112233 becomes 0xBE112233. Colour 0 means no team
    // colour and gives 0, as does party 0 in SetTeamColor.
    return colorId ? (ConstColorGetArgb(colorId) & 0x00FFFFFF) | TINT_ALPHA : 0;
}

void SetTeamColor(uint32_t frameId, uint32_t party) {
    SetTint(frameId, party ? TeamTint(MissionCliPartyGetTeamColor(party)) : 0);
}

void UpdateTitle(uint32_t frameId) {
    const wchar_t* title = nullptr;
    if (uint32_t observe = Child(frameId, CHILD_OBSERVE)) {
        // The observe panel's user data holds the party on show; OnChildNotify writes it whenever
        // the panel reports another one. With 0 the general title is used.
        uint32_t party = uint32_t(FrameGetUserData(observe));
        title = party ? PtGetPartyNameText(party) : nullptr;
    } else if (PtIsFormationMap() && Child(frameId, CHILD_FORMATION)) {
        // Shows how full the party is, for example 3 of 8, so it has to be set again whenever a
        // member comes or goes.
        title = TextEncodeArgs(TEXT_TITLE_COUNT, TEXT_PARAM_NUM1, PtGetPartyCountAll(0), TEXT_PARAM_NUM2,
                               PtGetMissionPartySize(), TEXT_PARAM_END);
    }
    // A missing title and an empty one both fall back to the general text.
    FrameSetTitle(frameId, title && title[0] ? title : TextEncode(TEXT_TITLE));
    if (MissionCliGetMap() != MISSION_MAP_GAME)
        return;
    uint32_t index = 0, osKey = 0;
    // Only the first key bound to the party window is shown; without a binding the hotkey text is
    // left as it is.
    if (FrameKeyEnum(KEY_PARTY_WINDOW, &index, &osKey))
        FrameSetHotkeyText(frameId, ConstKeyGetName(osKey));
}

void Create(uint32_t frameId) {
    uint32_t style = DIALOG_STYLE_GAME;
    bool outpost = MissionCliGetMap() == MISSION_MAP_OUTPOST;
    if (outpost)
        style = PtIsFormationMap() ? DIALOG_STYLE_FORMATION : DIALOG_STYLE_PLAIN;
    // Must precede the content and the tint: SetTint asserts that the frame already has the dialog
    // class.
    FramePushClass(frameId, UiCtlDlgProc, style);
    // Asked before the map kind, so an observer in a game map gets the observe panel and not the
    // roster of an own party.
    if (MissionCliIsObserver()) {
        FrameCreate(frameId, CONTENT_STYLE, CHILD_OBSERVE, PtObserveProc, nullptr, nullptr);
        // Read back after the panel was made, so a party it chose during its creation tints the
        // window at once. If it chose none, the value is 0 and the window stays untinted.
        SetTeamColor(frameId, uint32_t(FrameGetUserData(Child(frameId, CHILD_OBSERVE))));
    } else if (MissionCliGetMap() == MISSION_MAP_GAME) {
        CtlViewChild roster = {0, PtRosterProc, nullptr};
        FrameCreate(frameId, ROSTER_VIEW_STYLE, CHILD_ROSTER_VIEW, UiCtlViewProc, &roster, nullptr);
        // A game map always gives the player a party; should the server not have said which, the
        // window shows it untinted.
        uint32_t party = PartyCliGetPlayerPartyId();
        if (!party)
            LogMsg(2, "PtFrame: no own party in a game map; not tinted");
        SetTeamColor(frameId, party);
    } else {
        FrameCreate(frameId, CONTENT_STYLE, CHILD_FORMATION, PtFormationProc, nullptr, nullptr);
    }
    UpdateTitle(frameId);
    FrameSubscribe(frameId, UI_MSG_PARTY_RANDOM_TINT);
    PtRegisterPartyMsgs(frameId);
    // Only the plain outpost window is sized here. It is measured at a width of 150 to find the
    // height its content needs, and takes the measured size.
    if (!outpost || style != DIALOG_STYLE_PLAIN)
        return;
    FrameSetDefSize(frameId, uint32_t(PLAIN_SIZE.x), uint32_t(PLAIN_SIZE.y));
    Vec2 size;
    FrameMeasure(&size, frameId, Vec2{PLAIN_SIZE.x, 0});
    FrameSetSize(frameId, size);
}

void OnChildNotify(uint32_t frameId, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case CHILD_ROSTER_VIEW:
        if (note.notifyId == VIEW_NOTIFY_CHANGED) {
            // The view also reports when only its page size changed. Asking the roster whether its
            // content changed keeps such a report from refitting the window.
            uint32_t changed = 0;
            FrameSendMessage(note.childId, PT_ROSTER_MSG_TAKE_CHANGED, &changed, nullptr);
            if (changed)
                PtWindowFit(frameId);
        }
        break;
    case CHILD_FORMATION:
        if (note.notifyId == PT_FORMATION_NOTIFY_SELECT_MISSION)
            FrameNotify(frameId, PT_FRAME_NOTIFY_SELECT_MISSION, note.value, nullptr);
        else if (note.notifyId == PT_FORMATION_NOTIFY_JOIN_SHOWN || note.notifyId == PT_FORMATION_NOTIFY_RESIZED)
            PtWindowFit(frameId);
        break;
    case CHILD_OBSERVE:
        if (note.notifyId == PT_OBSERVE_NOTIFY_PARTY) {
            // Stored before the title is updated, because UpdateTitle reads the party from this
            // user data.
            FrameSetUserData(note.childId, note.value);
            SetTeamColor(frameId, uint32_t(note.value));
            UpdateTitle(frameId);
        } else if (note.notifyId == PT_OBSERVE_NOTIFY_SPAWN) {
            FrameNotify(frameId, PT_FRAME_NOTIFY_SPAWN, note.value, nullptr);
        } else if (note.notifyId == PT_OBSERVE_NOTIFY_RESIZED) {
            PtWindowFit(frameId);
        }
        break;
    default: break;
    }
}

void Forward(uint32_t frameId, uint32_t code, uint32_t msgId, void* data) {
    // A message for a panel this window does not have is dropped without notice, so the view need
    // not know which content is open.
    if (uint32_t child = Child(frameId, code))
        FrameSendMessage(child, msgId, data, nullptr);
}

}  // namespace

void PtWindowFit(uint32_t frameId) {
    float reserve = FIT_RESERVE;
    Vec2 measured;
    if (uint32_t formation = Child(frameId, CHILD_FORMATION)) {
        float variable = 0;
        FrameSendMessage(formation, PT_FORMATION_MSG_INVITE_HEIGHT, &variable, nullptr);
        FrameMeasure(&measured, formation, Vec2{0, 0});
        // Takes the part that varies with the members out of the measured height: 260 measured
        // with 120 of it variable leaves 140, and the margin makes it 240. The window can then
        // shrink to the fixed part but not below it.
        reserve = measured.y - variable + FIT_MARGIN;
    } else if (uint32_t observe = Child(frameId, CHILD_OBSERVE)) {
        float variable = 0;
        FrameSendMessage(observe, PT_OBSERVE_MSG_ROSTER_HEIGHT, &variable, nullptr);
        FrameMeasure(&measured, observe, Vec2{0, 0});
        reserve = measured.y - variable + FIT_MARGIN;
    }
    reserve = FrameRoundToPixel(reserve);
    FrameSetDefSize(frameId, uint32_t(FIT_WIDTH), uint32_t(reserve));
    Vec2 size;
    FrameGetRects(frameId, nullptr, &size, nullptr, nullptr);
    // Before its first layout the window has no width to measure at, so only the default size is
    // set and the rest is left to a later refit.
    if (size.x == 0)
        return;
    FrameMeasure(&measured, frameId, Vec2{size.x, 0});
    // Each side is raised to its minimum separately: content of 180 by 300 with a reserve of 240
    // gives a window of 200 by 300.
    FrameSetSize(frameId, Vec2{measured.x > FIT_WIDTH ? measured.x : FIT_WIDTH, measured.y > reserve ? measured.y : reserve});
}

void PtWindowMeasureContent(uint32_t frameId, const FrameMsgMeasure& measure) {
    for (uint32_t code : CONTENT_CODES) {
        if (uint32_t child = Child(frameId, code)) {
            FrameMeasure(measure.result, child, Vec2{measure.availWidth, measure.availHeight});
            return;
        }
    }
    ASSERT_FAIL("childFrame");
}

uint32_t PtFrameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    // The result pointer goes along with the notification, so the view's answer becomes the answer
    // to the close query.
    case FRAME_MSG_CLOSE_QUERY: FrameNotify(frameId, PT_FRAME_NOTIFY_CLOSE, 0, result); return 0;
    // Creation and child notifications leave the switch with a break, so they also reach
    // FrameDefProc; the cases that return 0 do not.
    case FRAME_MSG_CREATE:
        if (frameId)
            Create(frameId);
        break;
    case FRAME_MSG_NOTIFY: OnChildNotify(frameId, *static_cast<const FrameNotifyRecord*>(data)); break;
    case FRAME_MSG_MEASURE: PtWindowMeasureContent(frameId, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    case PT_FRAME_MSG_PLACEMENT:
        ASSERT_MSG(data, "placement");
        // The outpost panel answers for itself, since its placement depends on its own state.
        // Otherwise an observer's window gives 1 and a roster window 0.
        if (uint32_t formation = Child(frameId, CHILD_FORMATION))
            FrameSendMessage(formation, PT_FORMATION_MSG_PLACEMENT, data, nullptr);
        else
            *static_cast<uint32_t*>(data) = Child(frameId, CHILD_OBSERVE) ? 1 : 0;
        return 0;
    case PT_FRAME_MSG_ENTER_MISSION: Forward(frameId, CHILD_FORMATION, PT_FORMATION_MSG_ENTER_MISSION, data); return 0;
    case PT_FRAME_MSG_SHOW_PARTY: Forward(frameId, CHILD_OBSERVE, PT_OBSERVE_MSG_SHOW_REQUEST, data); return 0;
    case PT_FRAME_MSG_SELECTION_OPEN: Forward(frameId, CHILD_FORMATION, PT_FORMATION_MSG_SELECTION_OPEN, data); return 0;
    // The mask gives 0 to 7 and the added 1 makes it 1 to 8, so colour 0, which would remove the
    // tint, is never drawn.
    case UI_MSG_PARTY_RANDOM_TINT: SetTint(frameId, TeamTint((RandomGet() & TEAM_COLORS_RANDOM) + 1)); return 0;
    default:
        if (PtIsPartyChangeMsg(hdr->msgId)) {
            // The title counts the own party only, which is party 0 here, while the refit below
            // follows a change in any party.
            if (*static_cast<const uint32_t*>(data) == 0)
                UpdateTitle(frameId);
            PtWindowFit(frameId);
            return 0;
        }
        break;
    }
    return FrameDefProc(hdr, data, result);
}
