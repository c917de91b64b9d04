// The routing of gmroute.h: one table of the messages the view subscribes, each with its handler.
// Rows whose window or service is not built yet pass the message on and name what they wait for.
#include "ui/game/gmroute.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/agent/agent.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avitem.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/cinematic/cinematiccli.h"
#include "client/comm/commcli.h"
#include "client/friend/friendcli.h"
#include "client/guild/guildcli.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "client/pref/pref.h"
#include "client/trade/tradecliui.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frnonclient.h"
#include "engine/net/gamelib/gc.h"
#include "engine/services/postproc/postproc.h"
#include "engine/text/text.h"
#include "ui/game/agenttext/atbase.h"
#include "ui/game/agenttext/atfloat.h"
#include "ui/game/agenttext/atmodelnumber.h"
#include "ui/game/agenttext/atmodeltext.h"
#include "ui/game/agenttext/atmonolog.h"
#include "ui/game/agenttext/atname.h"
#include "ui/game/book/bkmain.h"
#include "ui/game/controls/gmctlsklistcontext.h"
#include "ui/game/dialog/gmagentdialogue.h"
#include "ui/game/dialog/gmnpc.h"
#include "ui/game/dialog/gmperson.h"
#include "ui/game/dialog/gmskcapture.h"
#include "ui/game/dialog/gmskplace.h"
#include "ui/game/dialog/gmsktome.h"
#include "ui/game/dialog/gmtrade.h"
#include "ui/game/dialog/gmvote.h"
#include "ui/game/gmagentcommander.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/gmanim.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmherocommander.h"
#include "ui/game/gmhint.h"
#include "ui/game/gmint.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/game/gmlabel.h"
#include "ui/game/gmnotifytext.h"
#include "ui/game/gmoverlay.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmpetcommander.h"
#include "ui/game/gmquestcomplete.h"
#include "ui/game/gmscreeneffect.h"
#include "ui/game/gmunlockblurb.h"
#include "ui/game/gmviewannounce.h"
#include "ui/game/gmviewcredits.h"
#include "ui/game/gmviewcustomize.h"
#include "ui/game/gmviewhudnotify.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmviewitemicon.h"
#include "ui/game/gmviewitemmove.h"
#include "ui/game/gmviewplayerflags.h"
#include "ui/game/gmviewsalvage.h"
#include "ui/game/gmviewskilllog.h"
#include "ui/game/gmviewtarget.h"
#include "ui/game/gmviewtrade.h"
#include "ui/game/gmviewupgrade.h"
#include "ui/game/gmwalk.h"
#include "ui/game/inventory/inv.h"
#include "ui/game/inventory/invrequest.h"
#include "ui/game/party/ptutil.h"
#include "ui/game/score/scoresummary.h"
#include "ui/game/templates/templates.h"
#include "ui/uiapi.h"
#include "ui/uictldistrict.h"
#include "ui/uictldlg.h"
#include "ui/uierror.h"
#include "ui/uiforms.h"
#include "ui/uiframequeue.h"
#include "ui/uiicon.h"
#include "ui/uioptcustomize.h"

namespace {

// Messages a dialog takes from the view.
const uint32_t DIALOG_MSG_DATA = 70;

// --- Payloads, as the posting modules lay them out ---

struct ScreenEffect {
    uint32_t preset;
    float strength;
};

struct TradeStart {
    uint32_t prompt;
    uint32_t partner;  // the trade client names the partner by agent
};

struct GuildMemberUpdatedMsg {
    const GuildCliMemberView* member;
    uint32_t statusTime;    // before the update
    uint32_t onlineStatus;  // before the update
};

// A hero gone from a party, as the party client posts it.
struct PartyHeroRemovedMsg {
    uint32_t party;
    uint32_t agent;
    uint32_t owner;
    uint32_t heroId;
};

// --- Screen effects ---

bool ScreenEffectStart(uint32_t, uint32_t, void* data) {
    const ScreenEffect& effect = *static_cast<const ScreenEffect*>(data);
    if (effect.preset >= GM_SCREEN_EFFECT_PRESETS) {
        LogMsg(GM_LOG_WARNING, "GmView: screen effect preset %u has no row", effect.preset);
        return true;
    }
    if (effect.strength == 0) {
        PostProcEffectBlendOut(GM_SCREEN_EFFECT_BLEND_SECONDS);
        return true;
    }
    GmScreenEffectApply(effect.preset, effect.preset == 0 ? effect.strength : effect.strength * effect.strength);
    return true;
}

// A hit tints the screen for a moment.
const uint32_t CHILD_OVERLAY = 9;
const uint32_t HIT_OVERLAY_STYLE = 0x80;
const int32_t OVERLAY_DEPTH = 1;
const float OVERLAY_OPACITY = 0.5f;
const float OVERLAY_SECONDS = 0.25f;

bool DamageFlash(uint32_t view, uint32_t, void* data) {
    const uint32_t overlay = FrameCreate(view, HIT_OVERLAY_STYLE, CHILD_OVERLAY, GmOverlayProc, data, nullptr);
    ASSERT_MSG(overlay, "overlay");
    FrameSetDepth(overlay, OVERLAY_DEPTH);
    FrameFadeOpacity(overlay, OVERLAY_OPACITY, 0, OVERLAY_SECONDS, FRAME_FADE_FROM_SOURCE | FRAME_FADE_DESTROY);
    return true;
}

// --- Dying and coming back ---

const uint32_t SOUND_DEATH = 265625;
const uint32_t SOUND_RESURRECTED = 265626;
const float DEATH_BLEND_IN_SECONDS = 4.0f;
const float DEATH_BLEND_OUT_SECONDS = 1.0f;
const float DEATH_SATURATION = 0.4f;

bool ControlledDied(uint32_t, uint32_t, void*) {
    GmCamSetMode(GM_CAM_MODE_DEATH, 1);
    if (MissionCliIsObserver())
        return true;
    PostProcEffectBlendIn(DEATH_BLEND_IN_SECONDS);
    PostProcEffectSetColor(0, 0xFF000000, DEATH_SATURATION);
    UiPlaySound(SOUND_DEATH, false);
    return true;
}

bool ControlledResurrected(uint32_t, uint32_t, void*) {
    GmCamSetMode(GM_CAM_MODE_DEATH, 0);
    GmWalkStopAutoRun();
    if (MissionCliIsObserver())
        return true;
    PostProcEffectBlendOut(DEATH_BLEND_OUT_SECONDS);
    UiPlaySound(SOUND_RESURRECTED, false);
    return true;
}

// --- Camera ---

bool AgentDestroyed(uint32_t, uint32_t, void* data) {
    GmCamAgentRemoved(*static_cast<const AgentId*>(data));
    return true;
}

bool CameraFollowAgent(uint32_t, uint32_t, void* data) {
    const AgentId agent = *static_cast<const AgentId*>(data);
    // The camera reads the agent every frame: one already gone would be read from nothing.
    if (agent && !AgentValidate(agent)) {
        LogMsg(GM_LOG_WARNING, "GmView: the camera cannot follow agent %u, which is gone", agent);
        return true;
    }
    GmCamSetAgent(agent);
    return true;
}

bool CameraFollowMarker(uint32_t, uint32_t, void* data) {
    GmCamSetMarker(*static_cast<const uint32_t*>(data));
    return true;
}

// A shake's values as the game server's camera message and the cut-scene scripts give them; the
// camera adds them to its picture every frame, so one that is no number would spoil every picture
// until the shake ends.
bool ShakeIsNumbers(const float* words, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!std::isfinite(words[i])) {
            LogMsg(GM_LOG_WARNING, "GmView: a camera shake with a value that is no number is ignored");
            return false;
        }
    }
    return true;
}

bool CameraShake(uint32_t, uint32_t, void* data) {
    const float* words = static_cast<const float*>(data);
    if (ShakeIsNumbers(words, 2))
        GmCamShake(words[0], words[1]);
    return true;
}

// A period below zero would run the shake's curve backwards, ever further off its points, until the
// picture is no number.
bool CameraShakeSmooth(uint32_t, uint32_t, void* data) {
    const float* words = static_cast<const float*>(data);
    if (!ShakeIsNumbers(words, 3))
        return true;
    if (words[1] < 0) {
        LogMsg(GM_LOG_WARNING, "GmView: a smooth camera shake with a period below zero is ignored");
        return true;
    }
    GmCamShakeSmooth(words[0], words[1], words[2]);
    return true;
}

// A shake at a distance is felt weaker by the controlled character, the more the farther.
const float SHAKE_FALLOFF_PER_UNIT = 0.0032f;

void ShakeFelt(float amount, float seconds, float distance) {
    const float felt = amount - SHAKE_FALLOFF_PER_UNIT * distance;
    if (felt > 0)
        GmCamShake(felt, seconds);
}

// Where the controlled character stands; false without one in the world.
bool ControlledPosition(Vec3* position) {
    const AgentId controlled = AvGetControlledAgent();
    if (!AvValidate(controlled))
        return false;
    AvAgentGetPosition(position, controlled);
    return true;
}

bool CameraShakeNearAgent(uint32_t, uint32_t, void* data) {
    const float* words = static_cast<const float*>(data);
    const AgentId agent = static_cast<const uint32_t*>(data)[2];
    Vec3 here, there;
    if (!ShakeIsNumbers(words, 2) || !AvValidate(agent) || !ControlledPosition(&here))
        return true;
    AvAgentGetPosition(&there, agent);
    const float dx = there.x - here.x, dy = there.y - here.y, dz = there.z - here.z;
    ShakeFelt(words[0], words[1], std::sqrt(dx * dx + dy * dy + dz * dz));
    return true;
}

bool CameraShakeNearPoint(uint32_t, uint32_t, void* data) {
    const float* words = static_cast<const float*>(data);
    Vec3 here;
    if (!ShakeIsNumbers(words, 4) || !ControlledPosition(&here))
        return true;
    const float dx = words[2] - here.x, dy = words[3] - here.y;
    ShakeFelt(words[0], words[1], std::sqrt(dx * dx + dy * dy));
    return true;
}

bool SelectAgent(uint32_t, uint32_t, void* data) {
    GmViewSelectAndReport(*static_cast<const GmSelectMsg*>(data), false);
    return true;
}

bool SelectPlayer(uint32_t, uint32_t, void* data) {
    GmViewSelectAndReport(*static_cast<const GmSelectMsg*>(data), true);
    return true;
}

bool QuerySuppressingActions(uint32_t, uint32_t, void* data) {
    if (uint32_t* suppressing = static_cast<uint32_t*>(data))
        *suppressing = (IGmViewGet()->flags & GM_VIEW_ACTIONS_SUPPRESSED) ? 1 : 0;
    return true;
}

// --- Cut-scenes ---

// A cut-scene has the screen to itself: no heads-up display, no speech balloons, no labels.
bool CinematicStarted(uint32_t view, uint32_t, void*) {
    GmViewState* state = IGmViewGet();
    state->flags &= ~GM_VIEW_WAIT_CINEMATIC;
    FrameInvalidateLayout(view);
    GmCamSetMode(GM_CAM_MODE_CINEMATIC, 1);
    FrameUnsubscribe(view, UI_MSG_AGENT_TEXT_NOTICE);
    GmWalkStopAutoRun();
    GmViewSetHiddenRange(view, GM_VIEW_SHOW_CINEMATIC, false);
    AvSuspend();
    GmLabelCloseAll();
    return true;
}

bool CinematicEnded(uint32_t view, uint32_t, void*) {
    GmViewState* state = IGmViewGet();
    GmCamSetMode(GM_CAM_MODE_CINEMATIC, 0);
    FrameSubscribe(view, UI_MSG_AGENT_TEXT_NOTICE);
    GmViewSetHiddenRange(view, GM_VIEW_SHOW_CINEMATIC, true);
    IGmViewOfferMatch(view);
    AvResume();
    if (!(state->flags & GM_VIEW_MAP_NAME_AFTER_CINEMATIC))
        return true;
    state->flags &= ~GM_VIEW_MAP_NAME_AFTER_CINEMATIC;
    if (!(state->flags & GM_VIEW_WAIT_GUILD))
        GmLabelShowMapName(view);
    return true;
}

// --- Map labels ---

const uint32_t CHILD_LABEL = 0;

bool ShowLabel(uint32_t view, uint32_t, void* data) {
    GmLabelCreate(view, CHILD_LABEL, *static_cast<const GmLabelRequest*>(data));
    return true;
}

// --- The animation monitor ---

// The monitor shares its code with the map labels.
const uint32_t CHILD_ANIM_MONITOR = 0;

bool AnimReport(uint32_t view, uint32_t msgId, void* data) {
    uint32_t monitor = FrameGetChild(view, CHILD_ANIM_MONITOR);
    if (!monitor) {
        monitor = FrameCreate(view, 0, CHILD_ANIM_MONITOR, GmAnimProc, nullptr, L"AnimMonitor");
        FrameLoadForm(view, UI_FORM_GM_VIEW);
    }
    FrameSendMessage(monitor, msgId, data, nullptr);
    return true;
}

// --- The book window ---

// The book takes the place of the interaction windows.
bool BookOpen(uint32_t view, uint32_t msgId, void* data) {
    (void)msgId;
    GmDialogCloseInteraction(view);
    uint32_t book = FrameGetChild(view, BK_MAIN_CHILD_CODE);
    if (!book) {
        book = FrameCreate(view, BK_MAIN_STYLE, BK_MAIN_CHILD_CODE, BkMainProc, nullptr, BK_MAIN_NAME);
        FrameLoadForm(view, UI_FORM_GM_VIEW);
    }
    FrameSendMessage(book, BK_MAIN_MSG_OPEN, data, nullptr);
    return true;
}

// --- Non-player lines ---

const uint32_t CHILD_DIALOGUE_FIRST = 92;
const uint32_t CHILD_DIALOGUE_NEXT = 93;
const uint32_t CHANNEL_NPC = 11;

// The first line of a conversation opens the first queue.
bool NpcLine(uint32_t view, uint32_t, void* data) {
    const CharCliGameDialogLine& line = *static_cast<const CharCliGameDialogLine*>(data);
    const uint32_t code = line.first ? CHILD_DIALOGUE_FIRST : CHILD_DIALOGUE_NEXT;
    const uint32_t queue = FrameGetChild(view, code);
    // An observer has no dialogue queues; the customization may switch them off: the chat shows it.
    if (!queue || IGmViewSwitchedOff(code)) {
        CharCliChatServerMessageLine chat = {CHANNEL_NPC, line.text, line.name, line.agent, 0};
        FrameBroadcast(UI_MSG_CHAT_SERVER_MESSAGE, &chat, 0);
        return true;
    }
    UiPlacementItem item = {line.first ? 0 : GM_AGENT_DIALOGUE_STYLE_PORTRAIT_RIGHT, line.agent, GmAgentDialogueProc,
                            data};
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &item, nullptr);
    return true;
}

// The hint queue, or 0: observers have none, and switched off by customization, hints neither
// come nor go.
uint32_t HintQueue(uint32_t view) {
    const uint32_t queue = FrameGetChild(view, GM_VIEW_CHILD_HINTS);
    return queue && !IGmViewSwitchedOff(GM_VIEW_CHILD_HINTS) ? queue : 0;
}

bool Hint(uint32_t view, uint32_t, void* data) {
    const uint32_t queue = HintQueue(view);
    if (!queue)
        return true;
    auto* hint = static_cast<GmHintRecord*>(data);
    uint32_t queued = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_GET_CHILD, reinterpret_cast<void*>(uintptr_t(hint->hintId)), &queued);
    if (queued)
        return true;
    UiPlacementItem item = {0, hint->hintId, GmHintProc, hint};
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &item, nullptr);
    return true;
}

bool HintRemoved(uint32_t view, uint32_t, void* data) {
    const uint32_t queue = HintQueue(view);
    if (!queue)
        return true;
    const uintptr_t hint = *static_cast<const uint32_t*>(data);
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_CLOSE_CHILD, reinterpret_cast<void*>(hint), nullptr);
    return true;
}

bool RouteNotice(uint32_t view, uint32_t, void* data) {
    if (uint32_t queue = FrameGetChild(view, GM_VIEW_CHILD_NOTICES)) {
        UiPlacementItem item = {0, 0, GmNotifyTextProc, data};
        FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &item, nullptr);
    }
    return true;
}

// --- Quest completion ---

const uint32_t CHILD_QUEST_COMPLETE = 8;
const uint32_t QUEST_COMPLETE_STYLE = 0x80;
const int32_t QUEST_COMPLETE_DEPTH = 6;

// A panel that exists hears the message itself; only a new one needs it handed on, or it would
// take the same completion twice and write it to the chat twice.
bool RouteQuestComplete(uint32_t view, uint32_t msgId, void* data) {
    if (FrameGetChild(view, CHILD_QUEST_COMPLETE))
        return true;
    const uint32_t panel =
        FrameCreate(view, QUEST_COMPLETE_STYLE, CHILD_QUEST_COMPLETE, GmQuestCompleteProc, nullptr, nullptr);
    FrameSetDepth(panel, QUEST_COMPLETE_DEPTH);
    FrameSendMessage(panel, msgId, data, nullptr);
    return true;
}

// --- Match score summary ---

const uint32_t SCORE_SUMMARY_STYLE = 0x100;
const int32_t SCORE_SUMMARY_DEPTH = 3;

bool ScoreSummary(uint32_t view, uint32_t, void* data) {
    if (const uint32_t summary = FrameGetChild(view, GM_VIEW_CHILD_SCORE_SUMMARY)) {
        FrameSendMessage(summary, SCORE_SUMMARY_MSG_SET, data, nullptr);
        return true;
    }
    const uint32_t summary =
        FrameCreate(view, SCORE_SUMMARY_STYLE, GM_VIEW_CHILD_SCORE_SUMMARY, ScoreSummaryProc, data, nullptr);
    FrameSetDepth(summary, SCORE_SUMMARY_DEPTH);
    return true;
}

// --- Unlock announcements ---

const uint32_t CHILD_UNLOCKS = 97;
const uint32_t UNLOCK_QUEUE_STYLE = 0x1000;  // the queue goes with its last card
// Unlock cards wait behind hints and dialogue lines, before the lists.
const uint32_t QUEUE_PRIORITY_UNLOCKS = 1;

struct UnlockRoute {
    uint32_t msgId;
    GmUnlockType type;
};

const UnlockRoute UNLOCK_ROUTES[] = {
    {0x100000BC, GM_UNLOCK_HERO},
    {0x100000BE, GM_UNLOCK_ITEM},
    {0x100000C0, GM_UNLOCK_MAP},
    {0x100000C1, GM_UNLOCK_SKILL},
};

// Made with the first unlock: the queue goes again with its last card.
uint32_t UnlockQueue(uint32_t view) {
    if (uint32_t queue = FrameGetChild(view, CHILD_UNLOCKS))
        return queue;
    const uint32_t queue = FrameCreate(view, UNLOCK_QUEUE_STYLE, CHILD_UNLOCKS, UiFrameQueueProc,
                                       const_cast<uint32_t*>(&QUEUE_PRIORITY_UNLOCKS), L"UnlockBlurb");
    FrameLoadForm(view, UI_FORM_GM_VIEW_POPUP);
    return queue;
}

bool Unlock(uint32_t view, uint32_t msgId, void* data) {
    const UnlockRoute* route = std::find_if(std::begin(UNLOCK_ROUTES), std::end(UNLOCK_ROUTES),
                                            [msgId](const UnlockRoute& r) { return r.msgId == msgId; });
    ASSERT(route != std::end(UNLOCK_ROUTES));
    GmUnlockBlurbRecord record = {route->type, data};
    UiPlacementItem item = {0, 0, GmUnlockBlurbProc, &record};
    FrameSendMessage(UnlockQueue(view), UI_FRAME_QUEUE_MSG_ADD, &item, nullptr);
    return true;
}

// --- Trade ---

const uint32_t SOUND_TRADE_PROMPT = 134899;
const uint32_t RECENT_TRADE_PARTNER = 4;

bool TradeStarted(uint32_t view, uint32_t, void* data) {
    const TradeStart& start = *static_cast<const TradeStart*>(data);
    const uint32_t player = AvCharGetPlayerId(start.partner);
    if (!player) {
        LogMsg(GM_LOG_WARNING, "GmView: trade start with agent %u, which has no player", start.partner);
        return true;
    }
    // The trade client posts a start for every one the server sends: the open window stays.
    if (GmDialogGetFrame(view, DLG_TRADE)) {
        LogMsg(GM_LOG_WARNING, "GmView: trade start with player %u while a trade is open", player);
        return true;
    }
    GmViewAddRecentPlayer(player, RECENT_TRADE_PARTNER);
    const wchar_t* form = UI_FORM_GM_VIEW_TRADE;
    if (start.prompt) {
        UiPlaySound(SOUND_TRADE_PROMPT, false);
        form = UI_FORM_GM_VIEW_TRADE_PROMPT;
    } else {
        GmDialogShow(view, DLG_INVENTORY, true, nullptr);
        if (uint32_t button = FrameGetChild(view, GM_VIEW_CHILD_TRADE_BUTTON))
            FrameShow(button, false);
    }
    GmTradeCreate param = {start.prompt, player};
    GmDialogShow(view, DLG_TRADE, true, &param);
    FrameLoadForm(view, form);
    return true;
}

// --- Vendors and interaction ---

const uint32_t VENDOR_KIND_SERVICE_WINDOW = 6;
const uint32_t VENDOR_KIND_NONE = 7;
const uint32_t VENDOR_KIND_BIG_FIRST = 8;  // guild services: 8 and 9
const uint32_t VENDOR_KIND_BIG_LAST = 9;
const uint32_t VENDOR_KIND_LAST = 16;
const uint32_t VENDOR_PREF_WINDOW = 92;

bool VendorService(uint32_t view, uint32_t, void* data) {
    const CharCliDialogHead& service = *static_cast<const CharCliDialogHead*>(data);
    if (service.kind == VENDOR_KIND_NONE || service.kind > VENDOR_KIND_LAST) {
        LogMsg(GM_LOG_WARNING, "GmView: vendor service kind %u opens no window", service.kind);
        return true;
    }
    const uint32_t row = service.kind == VENDOR_KIND_SERVICE_WINDOW ? DLG_VENDOR_SERVICE : DLG_VENDOR;
    // A new transaction replaces the old window.
    if (service.isNew) {
        GmDialogShow(view, row, false, nullptr);
        IGmViewGet()->vendorAgent = service.speaker;
        GmDialogCloseInteraction(view);
    }
    uint32_t window = GmDialogGetFrame(view, row);
    bool created = false;
    if (row == DLG_VENDOR_SERVICE) {
        created = !window;
        window = GmDialogShow(view, row, true, nullptr);
        FrameSetTitle(window, IGmAgentName(service.speaker));
    } else {
        const bool big = service.kind >= VENDOR_KIND_BIG_FIRST && service.kind <= VENDOR_KIND_BIG_LAST;
        // A small window grows once for a guild service; otherwise a service is one more page.
        const bool grow = window && big && !FrameGetUserData(window);
        if (!window || grow) {
            if (!window) {
                window = GmDialogShow(view, row, true, nullptr);
                created = true;
            }
            FrameSetUserData(window, big ? 1 : 0);
            if (big) {
                FrameLoadForm(view, UI_FORM_GM_VIEW_VENDOR_BIG);
                // The big window's size is the form's: its moves are not remembered.
                FrameSetClassFlags(window, UiCtlDlgProc, UI_CTL_DLG_NO_MOVE_NOTE, 0);
            } else {
                FrameLoadForm(view, UI_FORM_GM_VIEW_VENDOR);
                GmDialogLoadPlacement(window, true, true, VENDOR_PREF_WINDOW);
            }
        }
        if (created)
            FrameSetTitle(window, IGmAgentName(service.speaker));
    }
    FrameSendMessage(window, DIALOG_MSG_DATA, data, nullptr);
    return true;
}

bool AgentSpeech(uint32_t view, uint32_t, void* data) {
    const GmNpcInteractRecord& speech = *static_cast<const GmNpcInteractRecord*>(data);
    if (!speech.codedText || !speech.codedText[0]) {
        GmDialogShow(view, DLG_NPC_INTERACT, false, nullptr);
        return true;
    }
    if (!TextValidateCoded(speech.codedText)) {
        LogMsg(GM_LOG_WARNING, "GmView: a dialog text of agent %u cannot be shown and is ignored", speech.agent);
        return true;
    }
    GmDialogCloseInteraction(view);
    GmDialogShow(view, DLG_NPC_INTERACT, true, data);
    IGmViewGet()->vendorAgent = speech.agent;
    return true;
}

// --- Skill dialogs ---

// The character client's offer of the skills bosses used: one with no boss is no offer.
bool SkillCaptureOffer(uint32_t view, uint32_t, void* data) {
    if (!static_cast<const GmSkillCaptureCreate*>(data)->bossCount) {
        LogMsg(GM_LOG_WARNING, "GmView: a skill capture offer without bosses is ignored");
        return true;
    }
    GmDialogShow(view, DLG_SKILL_CAPTURE, true, data);
    return true;
}

bool SkillPlaceOpen(uint32_t view, uint32_t, void* data) {
    const uint32_t skill = static_cast<const GmSkillPlaceCreate*>(data)->skillId;
    if (skill >= CONST_SKILLS) {
        LogMsg(GM_LOG_WARNING, "GmView: the placement of skill %u, which is no skill, is ignored", skill);
        return true;
    }
    GmDialogCloseInteraction(view);
    GmDialogShow(view, DLG_SKILL_PLACE, true, data);
    IGmViewGet()->vendorAgent = static_cast<const GmSkillPlaceCreate*>(data)->teacher;
    return true;
}

// The item client's offer of a tome: a new one replaces the open one; only an item the client
// describes, for a profession there is, teaches a skill.
bool SkillTomeOpen(uint32_t view, uint32_t, void* data) {
    if (GmDialogGetFrame(view, DLG_SKILL_TOME))
        GmDialogShow(view, DLG_SKILL_TOME, false, nullptr);
    const GmSkillTomeCreate& tome = *static_cast<const GmSkillTomeCreate*>(data);
    if (!tome.tomeItemId || !ItemCliHasDetails(tome.tomeItemId)) {
        LogMsg(GM_LOG_WARNING, "GmView: a tome offer for item %u, which the item client does not describe, is ignored",
               tome.tomeItemId);
        return true;
    }
    if (tome.profession >= CHAR_PROFESSIONS) {
        LogMsg(GM_LOG_WARNING, "GmView: a tome offer for profession %u, which is no profession, is ignored",
               tome.profession);
        return true;
    }
    FrameSetTitle(GmDialogShow(view, DLG_SKILL_TOME, true, data), ItemCliGetName(tome.tomeItemId, 0, 0));
    return true;
}

bool InteractionEnded(uint32_t view, uint32_t, void*) {
    const uint32_t vendor = IGmViewGet()->vendorAgent;
    if (!vendor || AvSelectGetTarget() != vendor)
        GmDialogCloseInteraction(view);
    GmWalkSuspend();
    return true;
}

// --- Dialogs opened by one message ---

enum DialogAction : uint8_t {
    DIALOG_OPEN,          // opened with the payload; an open one is rebuilt
    DIALOG_OPEN_PLAIN,    // opened without create parameter
    DIALOG_TOGGLE,        // toggled with the payload
    DIALOG_OPEN_FORWARD,  // opened with the payload, then sent it as message 70
    DIALOG_CLOSE,         // closed when open
};

struct DialogOpener {
    uint32_t msgId;
    uint32_t row;
    DialogAction action;
};

const DialogOpener DIALOG_OPENERS[] = {
    {0x10000040, DLG_INV_ACCOUNT, DIALOG_OPEN},
    {0x10000041, DLG_AUTO_TOURN, DIALOG_OPEN},
    {0x10000043, DLG_HAIR_STYLE, DIALOG_OPEN_PLAIN},
    {0x10000044, DLG_MERCENARY_ROSTER, DIALOG_OPEN_PLAIN},
    {0x100000FC, DLG_SALVAGE, DIALOG_CLOSE},
    {0x10000108, DLG_INV_UPGRADE, DIALOG_CLOSE},
    {0x1000016A, DLG_AUTO_TOURN, DIALOG_TOGGLE},
    {0x10000187, DLG_AUTO_TOURN, DIALOG_OPEN_FORWARD},
    {0x1000018D, DLG_DECK_BUILDER, DIALOG_TOGGLE},
    {0x10000190, DLG_DYE, DIALOG_OPEN},
    {0x10000193, DLG_HAIR_STYLE, DIALOG_OPEN_PLAIN},
    {0x10000196, DLG_HELP_GUIDE, DIALOG_OPEN_PLAIN},
    {0x100001A8, DLG_PARTY_SEARCH, DIALOG_TOGGLE},
};

bool OpenDialog(uint32_t view, uint32_t msgId, void* data) {
    for (const DialogOpener& opener : DIALOG_OPENERS) {
        if (opener.msgId != msgId)
            continue;
        switch (opener.action) {
        case DIALOG_OPEN:
            GmDialogShow(view, opener.row, true, data);
            break;
        case DIALOG_OPEN_PLAIN:
            GmDialogShow(view, opener.row, true, nullptr);
            break;
        case DIALOG_TOGGLE:
            GmDialogToggle(view, opener.row, data);
            break;
        case DIALOG_OPEN_FORWARD:
            FrameSendMessage(GmDialogShow(view, opener.row, true, nullptr), DIALOG_MSG_DATA, data, nullptr);
            break;
        case DIALOG_CLOSE:
            if (GmDialogGetFrame(view, opener.row))
                GmDialogShow(view, opener.row, false, nullptr);
            break;
        }
        return true;
    }
    return false;
}

// The game server's text, as the character client passed it on: a new one replaces the open one.
bool Announcement(uint32_t view, uint32_t, void* data) {
    if (!TextValidateCoded(static_cast<const wchar_t*>(data))) {
        LogMsg(GM_LOG_WARNING, "GmView: an announcement that is no coded text is ignored");
        return true;
    }
    GmDialogShow(view, DLG_ANNOUNCEMENT, true, data);
    return true;
}

// The player named comes from the chat line or the party window, which took it from the servers.
bool VoteOpen(uint32_t view, uint32_t, void* data) {
    const GmVoteCreate& create = *static_cast<const GmVoteCreate*>(data);
    ASSERT_MSG(create.name, "create.name");
    if (!create.name[0] || TextLiteralUnfit(create.name)) {
        LogMsg(GM_LOG_WARNING, "GmView: a vote against a player whose name cannot be shown is ignored");
        return true;
    }
    GmDialogShow(view, DLG_VOTE, true, data);
    return true;
}

// The character's stat 9 reaching 2 brings the deck builder up, except on map 212 and on maps
// whose flags bar the skill bar's changes.
const uint32_t DECK_BUILDER_STAT = 9;
const uint32_t DECK_BUILDER_STAT_VALUE = 2;
const uint32_t DECK_BUILDER_MAP_FLAG_BARRED = 0x40000;
const uint32_t DECK_BUILDER_MAP_BARRED = 212;

bool DeckBuilderStat(uint32_t view, uint32_t, void* data) {
    const uint32_t stat = *static_cast<const uint32_t*>(data);
    if (stat != DECK_BUILDER_STAT || CharCliGetStat(DECK_BUILDER_STAT) != DECK_BUILDER_STAT_VALUE)
        return true;
    // Without a map yet (an observer's view, say) there is no map's word to ask.
    const uint32_t map = MissionCliGetMapId();
    if (map >= MISSIONS || map == DECK_BUILDER_MAP_BARRED || (MissionCliGetMapFlags() & DECK_BUILDER_MAP_FLAG_BARRED))
        return true;
    GmDialogShow(view, DLG_DECK_BUILDER, true, nullptr);
    return true;
}

bool FeatBoardOpen(uint32_t view, uint32_t, void* data) {
    if (GmDialogGetFrame(view, DLG_FEAT_BOARD))
        return true;
    FrameSendMessage(GmDialogShow(view, DLG_FEAT_BOARD, true, nullptr), 0x10000042, data, nullptr);
    return true;
}

// --- Build templates ---

// The template dialogs are the rows from the code windows on.
static_assert(DLG_TEMPLATE_SAVE_SKILL - DLG_TEMPLATE_CODE_EQUIP + 1 == GM_INT_TEMPLATES_DIALOGS,
              "a row per template dialog");

// The row of a template window for kind 0 (skills) or 1 (equipment); DLGS for another kind.
uint32_t TemplateRow(uint32_t kind, uint32_t skills, uint32_t equipment) {
    if (kind == ACCOUNT_TEMPLATE_TYPE_SKILL)
        return skills;
    if (kind == ACCOUNT_TEMPLATE_TYPE_EQUIP)
        return equipment;
    LogMsg(GM_LOG_WARNING, "GmView: template window of kind %u", kind);
    return DLGS;
}

bool TemplateClose(uint32_t view, uint32_t, void* data) {
    const uint32_t dialog = *static_cast<const uint32_t*>(data);
    if (dialog >= GM_INT_TEMPLATES_DIALOGS)
        return LogMsg(GM_LOG_WARNING, "GmView: template dialog %u", dialog), true;
    GmDialogShow(view, DLG_TEMPLATE_CODE_EQUIP + dialog, false, nullptr);
    return true;
}

bool TemplateQueryShown(uint32_t view, uint32_t, void* data) {
    const TemplatesShownQuery& query = *static_cast<const TemplatesShownQuery*>(data);
    ASSERT_MSG(query.shown, "isShown");
    if (query.dialog >= GM_INT_TEMPLATES_DIALOGS)
        return LogMsg(GM_LOG_WARNING, "GmView: template dialog %u", query.dialog), true;
    *query.shown = GmDialogGetFrame(view, DLG_TEMPLATE_CODE_EQUIP + query.dialog) ? 1 : 0;
    return true;
}

bool TemplateOpenOnce(uint32_t view, uint32_t row, void* data) {
    if (row < DLGS && !GmDialogGetFrame(view, row))
        GmDialogShow(view, row, true, data);
    return true;
}

// A template goes onto, or is read off, a character the view knows.
bool TemplateAgentKnown(uint32_t agent) {
    if (AvValidate(agent))
        return true;
    LogMsg(GM_LOG_WARNING, "GmView: a template dialog for agent %u, which the view does not know, is ignored", agent);
    return false;
}

bool TemplateLoadOpen(uint32_t view, uint32_t, void* data) {
    if (MissionCliGetMap() == MISSION_MAP_GAME)
        return true;
    const TemplatesLoadOpen& open = *static_cast<const TemplatesLoadOpen*>(data);
    if (!open.targetAgent || !TemplateAgentKnown(open.targetAgent))
        return true;
    return TemplateOpenOnce(view, TemplateRow(open.type, DLG_TEMPLATE_LOAD_SKILL, DLG_TEMPLATE_LOAD_EQUIP), data);
}

bool TemplateManageOpen(uint32_t view, uint32_t, void* data) {
    return TemplateOpenOnce(view, DLG_TEMPLATES_MANAGE, data);
}

bool TemplateSaveOpen(uint32_t view, uint32_t, void* data) {
    const TemplatesSaveOpen& open = *static_cast<const TemplatesSaveOpen*>(data);
    if (open.sourceAgent && !TemplateAgentKnown(open.sourceAgent))
        return true;
    return TemplateOpenOnce(view, TemplateRow(open.type, DLG_TEMPLATE_SAVE_SKILL, DLG_TEMPLATE_SAVE_EQUIP), data);
}

bool TemplateCodeOpen(uint32_t view, uint32_t, void* data) {
    const TemplatesCodeOpen& open = *static_cast<const TemplatesCodeOpen*>(data);
    // A build read off a character needs a character the view knows.
    if (open.sourceAgent && !AvValidate(open.sourceAgent)) {
        LogMsg(GM_LOG_WARNING, "GmView: a template code of agent %u, which the view does not know, is ignored",
               open.sourceAgent);
        return true;
    }
    const uint32_t row = TemplateRow(open.templateType, DLG_TEMPLATE_CODE_SKILL, DLG_TEMPLATE_CODE_EQUIP);
    if (row < DLGS)
        GmDialogShow(view, row, true, data);
    return true;
}

// --- Texts over agents ---

// Child codes of the texts over agents: the kind's base plus the text's number.
const uint32_t AGENT_TEXT_FLOAT = 0x1000000;
const uint32_t AGENT_TEXT_BALLOON = 0x2000000;
const uint32_t AGENT_TEXT_PLATE = 0x3000000;
const uint32_t AGENT_TEXT_NUMBERS = 0x1000000;
const int32_t AGENT_TEXT_DEPTH = -7;
const uint32_t AGENT_PLATE_STYLE = 0x100;
const uint32_t EFFECTS_CHANGED_PLATE = 0x80000000;

// The child code of the text of a kind over agent `n`; 0 (logged) for a number no agent has. A text
// made for such a number would stand for no agent, and the messages for agent `n` would reach it.
uint32_t AgentTextCode(uint32_t base, uint32_t n) {
    static_assert(0xFFFF < AGENT_TEXT_NUMBERS, "every agent id has a code of each kind");
    return AtCheckAgent(n, "GmView: text over an agent") ? base + n : 0;
}

void CreateAgentText(uint32_t view, uint32_t base, uint32_t style, FrameProc proc, void* data) {
    if (uint32_t code = AgentTextCode(base, *static_cast<const uint32_t*>(data)))
        FrameSetDepth(FrameCreate(view, style, code, proc, data, nullptr), AGENT_TEXT_DEPTH);
}

void DestroyAgentTexts(uint32_t view, uint32_t base, uint32_t n) {
    if (uint32_t code = AgentTextCode(base, n))
        IGmViewDestroyChildren(view, code);
}

// The removals name the text by number in the payload pointer itself.
uint32_t PayloadNumber(void* data) {
    return uint32_t(reinterpret_cast<uintptr_t>(data));
}

bool FloatTextCreate(uint32_t view, uint32_t, void* data) {
    CreateAgentText(view, AGENT_TEXT_FLOAT, 0, AtFloatProc, data);
    return true;
}

bool FloatNumberCreate(uint32_t view, uint32_t, void* data) {
    CreateAgentText(view, AGENT_TEXT_FLOAT, 0, AtModelNumberProc, data);
    return true;
}

bool FloatModelTextCreate(uint32_t view, uint32_t, void* data) {
    CreateAgentText(view, AGENT_TEXT_FLOAT, 0, AtModelTextProc, data);
    return true;
}

bool FloatTextsDestroy(uint32_t view, uint32_t, void* data) {
    DestroyAgentTexts(view, AGENT_TEXT_FLOAT, PayloadNumber(data));
    return true;
}

// A new balloon over an agent replaces the one it has.
bool BalloonCreate(uint32_t view, uint32_t, void* data) {
    DestroyAgentTexts(view, AGENT_TEXT_BALLOON, static_cast<const AtMonologInfo*>(data)->agent);
    CreateAgentText(view, AGENT_TEXT_BALLOON, 0, AtMonologProc, data);
    return true;
}

bool BalloonsDestroy(uint32_t view, uint32_t, void* data) {
    DestroyAgentTexts(view, AGENT_TEXT_BALLOON, PayloadNumber(data));
    return true;
}

bool PlateCreate(uint32_t view, uint32_t, void* data) {
    CreateAgentText(view, AGENT_TEXT_PLATE, AGENT_PLATE_STYLE, AtNameProc, data);
    return true;
}

bool PlatesDestroy(uint32_t view, uint32_t, void* data) {
    DestroyAgentTexts(view, AGENT_TEXT_PLATE, PayloadNumber(data));
    return true;
}

void SendToPlate(uint32_t view, uint32_t n, uint32_t msgId, void* data) {
    if (uint32_t code = AgentTextCode(AGENT_TEXT_PLATE, n)) {
        if (uint32_t plate = FrameGetChild(view, code))
            FrameSendMessage(plate, msgId, data, nullptr);
    }
}

bool PlateChanged(uint32_t view, uint32_t, void* data) {
    SendToPlate(view, *static_cast<const uint32_t*>(data), AT_NAME_MSG_UPDATE, data);
    return true;
}

bool AgentEffectsChanged(uint32_t view, uint32_t, void* data) {
    const uint32_t* words = static_cast<const uint32_t*>(data);  // agent, flags, changed
    if (words[2] & EFFECTS_CHANGED_PLATE)
        SendToPlate(view, words[0], UI_MSG_AGENT_EFFECTS_CHANGED, data);
    return true;
}

// --- Party tags and heroes ---

bool AgentCharCreated(uint32_t view, uint32_t, void* data) {
    if (const uint32_t player = AvCharGetPlayerId(*static_cast<const AgentId*>(data)))
        IGmViewTagPlayer(view, IGmViewGetMap(), player);
    return true;
}

bool PlayerGroupChanged(uint32_t view, uint32_t, void* data) {
    IGmViewTagPlayer(view, IGmViewGetMap(), *static_cast<const uint32_t*>(data));
    return true;
}

bool HeroActivated(uint32_t, uint32_t, void* data) {
    IGmViewRemindHero(IGmViewGetMap(), *static_cast<const CharCliHeroActive*>(data));
    return true;
}

// --- The player, the camera and the screen ---

bool ControlledPlayerSet(uint32_t, uint32_t, void* data) {
    GmWalkSetPlayer(uint32_t(*static_cast<const uintptr_t*>(data)));
    return true;
}

bool HeroBehaviourChanged(uint32_t, uint32_t, void* data) {
    IGmViewReportHeroBehaviour(*static_cast<const CharCliHeroActive*>(data));
    return true;
}

// The camera keeps the effects on the controlled character, which some skills' views follow.
bool BuffTargetAdded(uint32_t, uint32_t, void* data) {
    const auto& added = *static_cast<const CharCliBuffMessage<CharCliBuffTarget>*>(data);
    if (added.agent && added.agent == AvGetControlledAgent() && added.record)
        GmCamEffectAdd({added.record->skill, added.record->value, added.record->buffId});
    return true;
}

bool BuffTargetRemoved(uint32_t, uint32_t, void* data) {
    GmCamEffectRemove(*static_cast<const uint32_t*>(data));
    return true;
}

struct CameraQuery {
    Vec3* eye;
    Vec3* target;
    float* fov;
};

bool CameraGetPosition(uint32_t, uint32_t, void* data) {
    const CameraQuery& query = *static_cast<const CameraQuery*>(data);
    GmCamGetPosition(query.eye, query.target, query.fov);
    return true;
}

bool PanelHover(uint32_t, uint32_t, void* data) {
    const AgentId agent = AgentId(*static_cast<const uintptr_t*>(data));
    GmViewState* state = IGmViewGet();
    if (!agent) {
        state->flags &= ~GM_VIEW_PANEL_HOVER;
        return true;
    }
    state->flags |= GM_VIEW_PANEL_HOVER;
    AvSelectSetHighlight(agent);
    return true;
}

const uint32_t UI_MSG_VIEW_READY = 0x1000017E;

bool AnnounceViewReady(uint32_t, uint32_t, void*) {
    uint32_t one = 1;
    FrameBroadcast(UI_MSG_VIEW_READY, &one, 0);
    return true;
}

// --- Chat ---

bool Whisper(uint32_t view, uint32_t, void* data) {
    if (uint32_t chat = FrameGetChild(view, GM_VIEW_CHILD_CHAT))
        FrameSendMessage(chat, GM_CHAT_MSG_WHISPER, data, nullptr);
    return true;
}

// Lines of the chat's shared channels show over their speakers too, but for the maps of a game
// that keep the chat to the chat window.
const uint32_t CHANNEL_ALL = 1;
const uint32_t CHANNEL_GROUP = 3;
const uint32_t CHAT_BALLOON_MS = 3000;
const uint32_t MAP_FLAG_NO_CHAT_BALLOONS = 0x40000;

void ChatBalloon(uint32_t view, uint32_t agent, const wchar_t* text, bool fromPlayer) {
    if (!agent || !text ||
        (MissionCliGetMap() == MISSION_MAP_GAME && (MissionCliGetMapFlags() & MAP_FLAG_NO_CHAT_BALLOONS)))
        return;
    AtMonologInfo balloon = {agent, text, CHAT_BALLOON_MS, fromPlayer ? 1u : 0u};
    BalloonCreate(view, 0, &balloon);
}

bool ChatPrinted(uint32_t view, uint32_t, void* data) {
    const auto& line = *static_cast<const CommChatPrint*>(data);
    if (line.commType == GM_CHAT_CHANNEL_ERRORS && line.text)
        IGmViewShowError(view, line.text);
    return true;
}

bool ServerMessageSaid(uint32_t view, uint32_t, void* data) {
    const auto& line = *static_cast<const CharCliChatServerMessageLine*>(data);
    if ((line.channel == CHANNEL_ALL || line.channel == CHANNEL_NPC) && !line.quiet)
        ChatBalloon(view, line.agent, line.text, false);
    return true;
}

bool PlayerSaid(uint32_t view, uint32_t, void* data) {
    const auto& line = *static_cast<const CharCliChatPlayerLine*>(data);
    if (line.channel != CHANNEL_ALL && line.channel != CHANNEL_GROUP && line.channel != CHANNEL_NPC)
        return true;
    if (line.playerId & CHAR_CLASS_BASE_MASK) {
        LogMsg(GM_LOG_WARNING, "GmView: a chat line of player %u, which is no player id; no balloon", line.playerId);
        return true;
    }
    ChatBalloon(view, CharCliPlayerGetAgent(line.playerId), line.text, true);
    return true;
}

// A party refusal {code, coded text}: the text shows as an error too.
bool PartyRefused(uint32_t, uint32_t, void* data) {
    if (const wchar_t* text = static_cast<const PartyCliUiText*>(data)->text)
        CommCliPrint(GM_CHAT_CHANNEL_ERRORS, text);
    return true;
}

// --- Friends and guild members coming and going ---

const uint32_t STATUS_OFFLINE = 0;

bool FriendIsOnline(uint32_t status) {
    return status != STATUS_OFFLINE && status != FRIEND_STATUS_NONE;
}

bool OnFriendChanged(uint32_t, uint32_t, void* data) {
    const FriendChanged& changed = *static_cast<const FriendChanged*>(data);
    const FriendEntry* entry = changed.entry;
    if (!entry || entry->category != FRIEND_CATEGORY_FRIENDS)
        return true;
    const bool wasOnline = FriendIsOnline(changed.status);
    if (wasOnline && entry->status == STATUS_OFFLINE)
        PersonNotifyFriendOffline(entry->friendName, entry->characterName);
    else if (!wasOnline && FriendIsOnline(entry->status))
        PersonNotifyFriendOnline(entry->friendName, entry->characterName);
    return true;
}

// The player's own comings and goings, which the guild's list carries too, are no news to him.
bool GuildMemberUpdated(uint32_t, uint32_t, void* data) {
    const GuildMemberUpdatedMsg& updated = *static_cast<const GuildMemberUpdatedMsg*>(data);
    const GuildCliMemberView* member = updated.member;
    if (!member || !StrCmp(member->characterName, MissionCliGetCharacterName()))
        return true;
    const bool wasOnline = updated.onlineStatus != STATUS_OFFLINE;
    const bool isOnline = member->onlineStatus != STATUS_OFFLINE;
    if (wasOnline && !isOnline)
        PersonNotifyGuildMemberOffline(member->name, member->characterName);
    else if (!wasOnline && isOnline)
        PersonNotifyGuildMemberOnline(member->name, member->characterName);
    return true;
}

// --- Preferences, the district and the guild ---

const uint32_t FIRST_USE_FLAGS[] = {61, 62, 63, 64, 79};

bool FirstUse(uint32_t, uint32_t, void* data) {
    const uint32_t kind = static_cast<const uint32_t*>(data)[1];
    if (kind >= sizeof(FIRST_USE_FLAGS) / sizeof(FIRST_USE_FLAGS[0]))
        return LogMsg(GM_LOG_WARNING, "GmView: first use of kind %u", kind), true;
    PrefSetFlag(FIRST_USE_FLAGS[kind], 1);
    return true;
}

bool PrefFlagChanged(uint32_t, uint32_t, void* data) {
    const uint32_t* words = static_cast<const uint32_t*>(data);  // pref, value
    const uint32_t value = words[1];
    switch (words[0]) {
    case 17:
        AvSetSkillNoticeMode(value);
        break;
    case 21:
        IGmViewSetFlag(GM_VIEW_DOUBLE_CLICK_NO_INTERACT, !value);
        break;
    case 22:
        GmCamSetInvertY(value);
        break;
    case 23:
        IGmViewSetFlag(GM_VIEW_NO_CLICK_TO_MOVE, !value);
        break;
    case 57:
        AvSelectSetAutoTargetScored(value);
        break;
    case 58:
        AvSelectSetAutoTargetNearest(value);
        break;
    case 59:
        IGmViewApplyNearLabels();
        break;
    case 66:
        GmWalkSetDoubleTap(value);
        break;
    case 89:
        IGmViewSetFlag(GM_VIEW_LABELS_FIRST, value);
        IGmViewApplyNameLabels();
        break;
    case 90:
        IGmViewSetFlag(GM_VIEW_LABELS_SECOND, value);
        IGmViewApplyNameLabels();
        break;
    default:
        return false;
    }
    return true;
}

const uint32_t CHILD_DISTRICT = 76;

bool DistrictChanged(uint32_t view, uint32_t, void* data) {
    const uint32_t district = FrameGetChild(view, CHILD_DISTRICT);
    if (!district)
        return true;
    UiDistrictKey key = {MissionCliGetMapId(), GcGetTerritory(), int32_t(MissionCliGetDistrictLanguage()),
                         *static_cast<const uint32_t*>(data)};
    FrameSendMessage(district, UI_CTL_DISTRICT_MSG_SET, &key, nullptr);
    return true;
}

bool GuildKnown(uint32_t view, uint32_t, void*) {
    GmViewState* state = IGmViewGet();
    if (!(state->flags & GM_VIEW_WAIT_GUILD))
        return true;
    state->flags &= ~GM_VIEW_WAIT_GUILD;
    if (!(state->flags & GM_VIEW_MAP_NAME_AFTER_CINEMATIC))
        GmLabelShowMapName(view);
    return true;
}

// --- Items ---

// The icon cache tells the panels that show the item.
bool ItemIconForget(uint32_t, uint32_t, void* data) {
    UiIconInvalidateItem(*static_cast<const uint32_t*>(data));
    return true;
}

const uint32_t PREF_FLAG_FIRST_ITEM_AWAITED = 48;
const uint32_t FIRST_ITEM_WORLD = 1;
const uint32_t FIRST_ITEM_BAG = 0;
// Bundles and items of type 20 are not taken for the first item.
const uint8_t FIRST_ITEM_PASSED_TYPES[] = {6, 20};

// The first item a new character picks up in the first world opens the inventory on its first
// bag; elsewhere the first item only ends the wait for it.
bool ItemPickedUp(uint32_t view, uint32_t, void* data) {
    if (!PrefGetFlag(PREF_FLAG_FIRST_ITEM_AWAITED))
        return true;
    const uint32_t map = MissionCliGetMapId();
    if (map < MISSIONS && ConstMissionGetClientData(map)->world == FIRST_ITEM_WORLD) {
        ItemCliData item = {};
        ItemCliGetData(GmPanelWord(data), &item);
        for (uint8_t passed : FIRST_ITEM_PASSED_TYPES) {
            if (item.type == passed)
                return true;
        }
        if (const uint32_t inventory = GmDialogShow(view, DLG_INVENTORY, true, nullptr))
            FrameSendMessage(inventory, INV_MSG_OPEN_BAG, reinterpret_cast<void*>(uintptr_t(FIRST_ITEM_BAG)), nullptr);
    }
    PrefSetFlag(PREF_FLAG_FIRST_ITEM_AWAITED, 0);
    return true;
}

bool GadgetText(uint32_t, uint32_t, void*) {
    // The gadget client's text belongs to the gadget windows; the view only keeps it from the
    // panels behind it.
    return true;
}

// --- Hero commanders ---

bool PartyHeroAdded(uint32_t, uint32_t, void* data) {
    SkillListContextOnPartyChange(data);
    const auto* added = static_cast<const PartyCliUiEntry*>(data);
    const auto* hero = static_cast<const PartyCliHero*>(added->entry);
    if (hero && hero->owner == MissionCliGetPlayerId())
        GmHeroCommanderAddFromParty(hero->heroId);
    return true;
}

// An attribute's first point opens its group in the character's skill lists, its last closes it.
bool AttribRemoved(uint32_t, uint32_t, void* data) {
    const auto* removed = static_cast<const CharCliAttribRemoved*>(data);
    SkillListContextUpdateAttribute(removed->agent, removed->attribute);
    return true;
}

bool AttribChanged(uint32_t, uint32_t, void* data) {
    const auto* change = static_cast<const CharCliAttribChange*>(data);
    SkillListContextUpdateAttribute(change->agent, change->entry->id);
    return true;
}

bool PartyHeroRemoved(uint32_t, uint32_t, void* data) {
    const auto* removed = static_cast<const PartyHeroRemovedMsg*>(data);
    if (removed->owner != MissionCliGetPlayerId())
        return true;
    uint32_t heroId = removed->heroId;
    FrameBroadcast(UI_MSG_HERO_COMMANDER_CLOSE, &heroId, 0);
    GmHeroCommanderRemove(heroId);
    return true;
}

// The commander row of a hero {hero id} and the hero's agent; 0 (logged) when the hero has no
// commander or no agent to show.
uint32_t HeroCommanderRow(const void* data, uint32_t* agent) {
    const uint32_t heroId = GmPanelWord(data);
    const GmHeroCommander* commander = GmHeroCommanderFind(heroId);
    const CharCliHeroData* hero = CharCliHeroGetData(heroId);
    if (!commander || !hero || !hero->agentId) {
        LogMsg(2, "GmView: hero %u has no commander or no agent (commander, heroData->agentId)", heroId);
        return DLG_AGENT_COMMANDERS;
    }
    *agent = hero->agentId;
    return DLG_AGENT_COMMANDER_0 + commander->slotIndex;
}

void OpenHeroCommander(uint32_t view, uint32_t row, uint32_t agent) {
    FrameSendMessage(GmDialogShow(view, row, true, nullptr), GM_AGENT_COMMANDER_MSG_SET_AGENT, &agent, nullptr);
}

bool HeroCommander(uint32_t view, uint32_t msgId, void* data) {
    uint32_t agent = 0;
    const uint32_t row = HeroCommanderRow(data, &agent);
    if (row >= DLG_AGENT_COMMANDERS)
        return true;
    const uint32_t open = GmDialogGetFrame(view, row);
    if (msgId == UI_MSG_HERO_COMMANDER_CLOSE) {
        if (open)
            FrameClose(open);
    } else if (msgId == UI_MSG_HERO_COMMANDER_TOGGLE && open) {
        GmDialogShow(view, row, false, nullptr);
    } else {
        OpenHeroCommander(view, row, agent);
    }
    return true;
}

// --- The own party ---

const uint32_t RECENT_PARTY_MEMBER = 3;
const uint32_t PREF_WINDOW_PARTY_SEARCH = 73;
const uint32_t CHANNEL_PARTY = 10;
const uint32_t TEXT_SEARCH_REQUEST_IN = 57793;
// The party's answers that the leader reads in a message dialog; code 80 makes the dialog wide.
const uint32_t PARTY_ANSWER_DIALOG = 8;
const uint32_t PARTY_ANSWER_WIDE = 80;

// A player of the own party joins the recent players when its agent is here and it is not the
// controlled character.
void AddRecentPartyMember(uint32_t party, uint32_t player) {
    if (player & CHAR_CLASS_BASE_MASK) {
        LogMsg(GM_LOG_WARNING, "GmView: party %u lists player %u, which is no player id", party, player);
        return;
    }
    const AgentId agent = CharCliPlayerGetAgent(player);
    if (agent && agent != AvGetControlledAgent())
        GmViewAddRecentPlayer(player, RECENT_PARTY_MEMBER);
}

// The own party's list was replaced {party}: its other players join the recent players, the party
// window is made anew and the hero commanders follow the party's heroes.
bool PartyChanged(uint32_t view, uint32_t, void* data) {
    const uint32_t party = GmPanelWord(data);
    const uint32_t count = PartyCliPartyGetPlayerCount(party);
    for (uint32_t i = 0; i < count; ++i) {
        if (const PartyCliPlayer* member = PartyCliPartyGetPlayer(party, i))
            AddRecentPartyMember(party, member->playerId);
    }
    GmViewShowParty(view, false);
    GmViewShowParty(view, true);
    GmHeroCommanderSync();
    return true;
}

// A player joined the own party {party, member}.
bool PartyPlayerAdded(uint32_t, uint32_t, void* data) {
    const auto* added = static_cast<const PartyCliUiEntry*>(data);
    if (const auto* member = added ? static_cast<const PartyCliPlayer*>(added->entry) : nullptr)
        AddRecentPartyMember(added->party, member->playerId);
    return true;
}

// The party's membership froze {flag}: the party search closes and stays closed at the next map.
bool PartyMembershipLocked(uint32_t view, uint32_t, void* data) {
    if (!GmPanelWord(data))
        return true;
    PrefSetWindowShown(PREF_WINDOW_PARTY_SEARCH, false);
    GmDialogShow(view, DLG_PARTY_SEARCH, false, nullptr);
    return true;
}

// Another party of the search asks to join {its search id}: the chat names its leader.
bool PartySearchRequestIn(uint32_t, uint32_t, void* data) {
    const uint32_t searchId = GmPanelWord(data);
    const PartyCliSearchEntry* entry = PartyCliSearchGetEntry(searchId);
    if (!entry) {
        LogMsg(GM_LOG_WARNING, "GmView: a join request from search entry %u, which is not listed; ignored", searchId);
        return true;
    }
    if (TextLiteralUnfit(entry->leaderName)) {
        LogMsg(GM_LOG_WARNING, "GmView: search entry %u names its leader with a character no text carries", searchId);
        return true;
    }
    CommCliPrint(CHANNEL_PARTY, TextEncodeArgs(TEXT_SEARCH_REQUEST_IN, TEXT_PARAM_STR1, entry->leaderName, TEXT_PARAM_END));
    return true;
}

// The party answered a request {code, kind, text}: the leader reads the answers of the message
// kind in a dialog, whose closing the view follows.
bool PartyRequestAnswered(uint32_t view, uint32_t, void* data) {
    const auto* answer = static_cast<const PartyCliUiAnswer*>(data);
    if (!answer || answer->kind != PARTY_ANSWER_DIALOG || !PartyCliIsLeader())
        return true;
    if (!answer->text) {
        LogMsg(GM_LOG_WARNING, "GmView: a party answer of code %u without its text; ignored", answer->code);
        return true;
    }
    UiMsgDialogCreate(view, GM_VIEW_CHILD_PARTY_MESSAGE, answer->text, answer->code == PARTY_ANSWER_WIDE, false);
    return true;
}

// The leader's wait for a battle began or ended {flag}: the battle guide comes and goes with it,
// in the outposts whose battles it offers only.
bool PartyBattleGuide(uint32_t view, uint32_t, void* data) {
    if (!PartyCliIsLeader())
        return true;
    GmDialogShow(view, DLG_PARTY_BATTLE, GmPanelWord(data) && PtCanUseParty(), nullptr);
    return true;
}

// The leader's battle list closed or opened {flag}: a closed list takes the battle guide along.
bool PartyBattleListState(uint32_t view, uint32_t, void* data) {
    if (!GmPanelWord(data))
        GmDialogShow(view, DLG_PARTY_BATTLE, false, nullptr);
    return true;
}

// The own party became engaged or no longer is {flag}.
// A window preference changed: the element it places follows it.
bool WindowPreferenceChanged(uint32_t view, uint32_t, void* data) {
    GmViewApplyPreference(view, static_cast<const PrefChange*>(data)->pref);
    return true;
}

// The customization page asks which elements it places.
bool CustomizableCollected(uint32_t view, uint32_t, void* data) {
    GmViewCollectCustomizable(view, static_cast<UiCustomizeCollection*>(data));
    return true;
}

bool PartyEngagedChanged(uint32_t view, uint32_t, void* data) {
    IGmViewPartyEngaged(view, GmPanelWord(data) != 0);
    return true;
}

// An observer's parties were replaced.
bool ObserverPartiesReplaced(uint32_t view, uint32_t, void*) {
    IGmViewRebuildObserverParty(view);
    return true;
}

// The server offers the party a redirect.
bool RedirectOffered(uint32_t view, uint32_t, void*) {
    IGmViewOpenRedirect(view);
    return true;
}

// --- Pet commanders ---

// The pet row of a pet {agent}: the controlled character's pet has its own, a hero's pet the row
// of the hero's commander slot; DLGS (logged) for an agent that is no pet of these.
uint32_t PetCommanderRow(uint32_t pet) {
    CharCliPetData data = {};
    if (!CharCliPetGetData(pet, &data)) {
        LogMsg(2, "GmView: agent %u is no pet", pet);
        return DLGS;
    }
    if (data.owner == AvGetControlledAgent())
        return DLG_PET_COMMANDER_PLAYER;
    const CharCliHeroActive* hero = CharCliHeroFindAgent(data.owner);
    const GmHeroCommander* commander = hero ? GmHeroCommanderFind(hero->hero) : nullptr;
    if (!commander) {
        LogMsg(2, "GmView: the owner %u of pet %u is no commanded hero", data.owner, pet);
        return DLGS;
    }
    return DLG_PET_COMMANDER_HERO_0 + commander->slotIndex;
}

// The open pet row that shows `pet`; DLGS when none does.
uint32_t OpenPetRow(uint32_t view, uint32_t pet) {
    for (uint32_t row = DLG_PET_COMMANDER_PLAYER; row < DLG_PET_COMMANDER_HERO_0 + DLG_AGENT_COMMANDERS; ++row) {
        uint32_t shown = 0;
        if (const uint32_t panel = GmDialogGetFrame(view, row))
            FrameSendMessage(panel, GM_PET_COMMANDER_MSG_PET, nullptr, &shown);
        if (shown && shown == pet)
            return row;
    }
    return DLGS;
}

// Whether the panel of `pet` is open, as the open panels answer the question.
bool PetCommanderIsOpen(uint32_t pet) {
    uint32_t open = 0;
    GmCommanderQuery query = {pet, &open};
    FrameBroadcast(UI_MSG_PET_COMMANDER_QUERY_OPEN, &query, 0);
    return open != 0;
}

bool RoutePetCommander(uint32_t view, uint32_t msgId, void* data) {
    const uint32_t pet = GmPanelWord(data);
    bool close = msgId == UI_MSG_PET_COMMANDER_CLOSE;
    if (msgId == UI_MSG_PET_COMMANDER_TOGGLE)
        close = PetCommanderIsOpen(pet);
    const uint32_t open = OpenPetRow(view, pet);
    if (close) {
        if (open != DLGS)
            GmDialogShow(view, open, false, nullptr);
        return true;
    }
    if (open != DLGS)
        return true;
    const uint32_t row = PetCommanderRow(pet);
    if (row != DLGS)
        GmDialogShow(view, row, true, reinterpret_cast<void*>(uintptr_t(pet)));
    return true;
}

// --- The table ---

typedef bool (*RouteHandler)(uint32_t view, uint32_t msgId, void* data);

struct Route {
    uint32_t msgId;
    RouteHandler handler;  // null: the message passes to the next class
};

// In id order; every row is subscribed at creation.
const Route ROUTES[] = {
    {0x10000007, AgentCharCreated},
    {0x10000008, AgentDestroyed},
    {0x10000009, AgentEffectsChanged},
    {UI_MSG_GAME_DIALOG_TEXT, NpcLine},
    {0x1000000D, FloatTextCreate},
    {0x1000000E, FloatTextsDestroy},
    {0x1000000F, FloatNumberCreate},
    {0x10000010, FloatTextsDestroy},
    {0x10000011, FloatModelTextCreate},
    {0x10000012, FloatTextsDestroy},
    {0x10000017, BalloonCreate},
    {0x10000018, BalloonsDestroy},
    {0x10000019, PlateCreate},
    {0x1000001A, PlatesDestroy},
    {0x1000001B, PlateChanged},
    {0x1000001F, DamageFlash},
    {0x10000020, GmViewTargetChanged},
    {0x10000021, ControlledPlayerSet},
    {0x10000022, CameraFollowAgent},
    {0x10000028, Announcement},
    {0x10000029, ShowLabel},
    {UI_MSG_CHAR_ATTRIB_REMOVED, AttribRemoved},
    {UI_MSG_CHAR_ATTRIB_CHANGED, AttribChanged},
    {0x10000034, ScreenEffectStart},
    {0x10000038, HeroActivated},
    {UI_MSG_HERO_AI_MODE_CHANGED, HeroBehaviourChanged},
    {0x10000040, OpenDialog},
    {0x10000041, OpenDialog},
    {0x10000042, FeatBoardOpen},
    {0x10000043, OpenDialog},
    {0x10000044, OpenDialog},
    {0x10000045, AnnounceViewReady},
    {0x10000048, PlayerGroupChanged},
    {0x1000004F, InteractionEnded},
    {0x10000052, SkillCaptureOffer},
    {UI_MSG_BUFF_TARGET_ADDED, BuffTargetAdded},
    {0x10000057, BuffTargetRemoved},
    {UI_MSG_CHAR_STAT_CHANGED, DeckBuilderStat},
    {0x1000006D, VoteOpen},
    {0x1000006E, CameraGetPosition},
    {0x1000006F, CameraFollowMarker},
    {0x10000070, CameraShake},
    {0x10000071, CameraShakeSmooth},
    {0x10000072, CameraShakeNearAgent},
    {0x10000073, CameraShakeNearPoint},
    {0x10000075, CinematicStarted},
    {0x10000079, CinematicEnded},
    {UI_MSG_CHAT_PRINT, ChatPrinted},
    {UI_MSG_CHAT_SERVER_MESSAGE, ServerMessageSaid},
    {UI_MSG_CHAT_PLAYER_TEXT, PlayerSaid},
    {0x10000083, nullptr},  // routed by the dialogs' placement below
    {UI_MSG_FRIEND_CHANGED, OnFriendChanged},
    {0x1000008A, GmViewPlayerFlagsChanged},
    {0x1000008B, ControlledDied},
    {0x1000008C, ControlledResurrected},
    {UI_MSG_START_WHISPER, Whisper},
    {0x10000091, nullptr},
    {0x10000092, nullptr},
    {0x10000097, GmViewCreditsShow},
    {0x100000A0, RouteNotice},
    {0x100000A2, GadgetText},
    {0x100000A3, SkillPlaceOpen},
    {0x100000A4, AgentSpeech},
    {0x100000B1, SelectAgent},
    {0x100000B2, SelectPlayer},
    {0x100000B3, VendorService},
    {0x100000BC, Unlock},
    {0x100000BE, Unlock},
    {0x100000C0, Unlock},
    {0x100000C1, Unlock},
    {0x100000C3, DistrictChanged},
    {0x100000C9, GuildKnown},
    {0x100000CA, GuildKnown},
    {0x100000D3, GmViewGuildInviteAnnounce},
    {0x100000D8, GuildMemberUpdated},
    {0x100000DF, Hint},
    {0x100000E0, HintRemoved},
    {0x100000E1, FirstUse},
    {0x100000EF, GmViewItemSlotRemoved},
    {UI_MSG_ITEM_BOOK_OPEN, BookOpen},
    {UI_MSG_ITEM_PICKED_UP, ItemPickedUp},
    {0x100000F7, ItemIconForget},
    {0x100000FB, GmViewSalvagePrompt},
    {0x100000FC, OpenDialog},
    {0x100000FD, nullptr},
    {0x100000FE, GmViewSalvageAcknowledge},
    {0x100000FF, GmViewSalvageAcknowledge},
    {UI_MSG_SALVAGE_STATE, GmViewSalvageRemember},
    {UI_MSG_ITEM_OFFER, SkillTomeOpen},
    {0x10000104, ItemIconForget},
    {0x10000105, ItemIconForget},
    {0x10000106, GmViewUpgradePrompt},
    {0x10000107, GmViewUpgradeOffer},
    {0x10000108, OpenDialog},
    {0x1000010A, nullptr},
    {UI_MSG_PARTY_BATTLE_LIST_STATE, PartyBattleListState},
    {UI_MSG_PARTY_REFUSED, PartyRefused},
    {0x1000011C, PartyHeroAdded},
    {0x1000011D, PartyHeroRemoved},
    {UI_MSG_PARTY_PLAYER_ADDED, PartyPlayerAdded},
    {UI_MSG_PARTY_MEMBERSHIP_LOCK, PartyMembershipLocked},
    {0x1000012B, nullptr},
    {0x1000012D, RedirectOffered},
    {UI_MSG_PARTY_ENGAGED_CHANGED, PartyEngagedChanged},
    {UI_MSG_PARTY_SEARCH_REQUEST_IN, PartySearchRequestIn},
    {UI_MSG_PARTY_REQUEST_ANSWER, PartyRequestAnswered},
    {0x1000013F, PrefFlagChanged},
    {PREF_MSG_WINDOW_CHANGED, WindowPreferenceChanged},
    {0x10000149, GmViewChallengeAnnounce},
    {0x10000150, RouteQuestComplete},
    {0x10000151, RouteQuestComplete},
    {0x10000152, RouteQuestComplete},
    {0x10000153, RouteQuestComplete},
    {0x10000154, RouteQuestComplete},
    {UI_MSG_GAME_DIALOG_ITEM, ScoreSummary},
    {UI_MSG_TRADE_STARTED, TradeStarted},
    {UI_MSG_CUSTOMIZE_COLLECT, CustomizableCollected},
    {0x1000016A, OpenDialog},
    {0x1000016B, GmViewCreditsRoll},
    {0x10000185, PanelHover},
    {0x10000187, OpenDialog},
    {0x1000018D, OpenDialog},
    {0x10000190, OpenDialog},
    {0x10000191, GmViewExamineTarget},
    {0x10000192, GmViewExamineToggle},
    {0x10000193, OpenDialog},
    {0x10000196, OpenDialog},
    {0x10000197, HeroCommander},
    {0x10000198, HeroCommander},
    {0x10000199, HeroCommander},
    {0x1000019B, QuerySuppressingActions},
    {UI_MSG_ITEM_EQUIP_REQUEST, GmViewItemEquipRequested},
    {UI_MSG_ITEM_MOVE_REQUEST, GmViewItemMoveRequested},
    {0x1000019F, nullptr},
    {UI_MSG_TRADE_REQUEST, GmViewTradeRequested},
    {0x100001A1, GmViewUpgradeRequest},
    {0x100001A3, PartyBattleGuide},
    {0x100001A8, OpenDialog},
    {0x100001AA, RoutePetCommander},
    {0x100001AD, RoutePetCommander},
    {0x100001AF, RoutePetCommander},
    {UI_MSG_TEMPLATES_DIALOG_CLOSE, TemplateClose},
    {UI_MSG_TEMPLATES_DIALOG_IS_SHOWN, TemplateQueryShown},
    {UI_MSG_TEMPLATES_LOAD_OPEN, TemplateLoadOpen},
    {UI_MSG_TEMPLATES_MANAGE_OPEN, TemplateManageOpen},
    {UI_MSG_TEMPLATES_SAVE_OPEN, TemplateSaveOpen},
    {UI_MSG_TEMPLATES_CODE_OPEN, TemplateCodeOpen},
};
const uint32_t ROUTE_COUNT = sizeof(ROUTES) / sizeof(ROUTES[0]);
// With the party message of observers or players, 148 messages.
static_assert(ROUTE_COUNT == 147, "the view routes 148 messages");

// The one message that differs: an observer's party list, a player's party.
const Route ROUTE_OBSERVERS = {0x10000129, ObserverPartiesReplaced};
const Route ROUTE_PLAYERS = {0x10000112, PartyChanged};
// Messages the view takes without subscribing them: the animation report reaches it directly,
// the skill-use lines only while the developer's log subscribes them.
const Route ROUTES_UNSUBSCRIBED[] = {
    {UI_MSG_ANIM_REPORT, AnimReport},   {0x10000023, GmViewSkillUseLogged}, {0x10000024, GmViewSkillUseLogged},
    {0x10000025, GmViewSkillUseLogged}, {0x10000026, GmViewSkillUseLogged}, {0x10000027, GmViewSkillUseLogged},
};

// The handlers of messages posted without a payload.
const RouteHandler PAYLOAD_FREE[] = {ControlledDied,
                                     ControlledResurrected,
                                     InteractionEnded,
                                     AnnounceViewReady,
                                     GadgetText,
                                     GuildKnown,
                                     OpenDialog,
                                     CinematicStarted,
                                     CinematicEnded,
                                     ObserverPartiesReplaced,
                                     RedirectOffered,
                                     GmViewSalvageAcknowledge,
                                     GmViewPlayerFlagsChanged,
                                     GmViewExamineTarget,
                                     GmViewExamineToggle,
                                     GmViewCreditsRoll};

const Route* FindRoute(uint32_t msgId) {
    const Route* end = ROUTES + ROUTE_COUNT;
    const Route* route = std::lower_bound(ROUTES, end, msgId, [](const Route& r, uint32_t id) { return r.msgId < id; });
    if (route != end && route->msgId == msgId)
        return route;
    for (const Route* other : {&ROUTE_OBSERVERS, &ROUTE_PLAYERS}) {
        if (other->msgId == msgId)
            return other;
    }
    for (const Route& unsubscribed : ROUTES_UNSUBSCRIBED) {
        if (unsubscribed.msgId == msgId)
            return &unsubscribed;
    }
    return nullptr;
}

}  // namespace

void GmViewSubscribeUiMessages(uint32_t view) {
    for (const Route& route : ROUTES)
        FrameSubscribe(view, route.msgId);
    FrameSubscribe(view, MissionCliIsObserver() ? ROUTE_OBSERVERS.msgId : ROUTE_PLAYERS.msgId);
}

bool GmViewRouteUiMessage(uint32_t view, uint32_t msgId, void* data, uintptr_t value) {
    if (msgId == UI_MSG_DIALOG_PLACED) {
        GmDialogOnPlaced(view, uint32_t(reinterpret_cast<uintptr_t>(data)));
        return true;
    }
    // The character client names the controlled player, a player whose group changed, a buff gone,
    // a stat changed and, for the controlled character, a character made anew, the texts over
    // agents the hovered agent, in the value word alone.
    if (msgId == UI_MSG_CONTROLLED_PLAYER_SET || msgId == UI_MSG_AT_AGENT_HOVERED ||
        msgId == UI_MSG_PLAYER_GROUP_CHANGED || msgId == UI_MSG_BUFF_TARGET_REMOVED ||
        msgId == UI_MSG_CHAR_STAT_CHANGED || (msgId == UI_MSG_AGENT_CHAR_CREATED && !data))
        data = &value;
    const Route* route = FindRoute(msgId);
    if (!route || !route->handler)
        return false;
    const RouteHandler* end = PAYLOAD_FREE + sizeof(PAYLOAD_FREE) / sizeof(PAYLOAD_FREE[0]);
    if (!data && std::find(PAYLOAD_FREE, end, route->handler) == end) {
        LogMsg(GM_LOG_WARNING, "GmView: UI message %08X without its payload", msgId);
        return true;
    }
    return route->handler(view, msgId, data);
}

uint32_t GmViewRouteCount() {
    return ROUTE_COUNT;
}

uint32_t GmViewRouteGetId(uint32_t index) {
    ASSERT(index < ROUTE_COUNT);
    return ROUTES[index].msgId;
}

uint32_t GmViewGetVendorAgent() {
    return IGmViewGet()->vendorAgent;
}

void GmViewAddRecentPlayer(uint32_t player, uint32_t kind) {
    const wchar_t* name = CharCliPlayerGetCharName(player);
    if (!name || !*name) {
        LogMsg(GM_LOG_WARNING, "GmView: player %u has no character name to remember", player);
        return;
    }
    FriendCliAdd(name, name, kind);
}
