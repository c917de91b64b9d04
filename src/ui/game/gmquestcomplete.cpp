// GmQuestCompleteProc of gmquestcomplete.h.
#include "ui/game/gmquestcomplete.h"

#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/comm/commcli.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "engine/const/constchar.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcache.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grtransform.h"
#include "engine/model/model.h"
#include "engine/text/text.h"
#include "ui/game/gmcinematic.h"
#include "ui/game/gmint.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictltip.h"

namespace {

// Shows a completion as an animated trophy with two texts, and takes itself down afterwards.
// GmQuestCompleteProc passes each completion message to OnCompletion, which picks a trophy and
// then replaces the model, the notes and the rewards, whatever an earlier completion left there.
// One timer apiece ends the model and the two texts, while a fourth looks every second whether
// anything is left and destroys the frame if not. The QuestComplete record holds the model and its
// light between the create and destroy messages; the texts are child frames, found by their codes.
const uint32_t NOTES_STYLE = 0x80100;
const uint32_t REWARDS_STYLE = 0x100;
const uint32_t CHANNEL_QUESTS = 10;

// Timer codes of the panel's frame. Each part has its own, so restarting one part's time leaves
// the others running.
const uint32_t TIMER_ANIMATION = 0;
const uint32_t TIMER_NOTES = 1;
const uint32_t TIMER_REWARDS = 2;
const uint32_t TIMER_HOUSEKEEPING = 3;
const float HOUSEKEEPING_SECONDS = 1;
// Counted from the start of the fade-in, not from its end: a text is fully visible for about 6
// seconds, starts to fade at 7 and is gone at about 8.
const float TEXT_SECONDS = 7;
const float QUEST_FADE_SECONDS = 1;
// The fade itself destroys the text child when it ends, which is what lets the housekeeping find
// the child gone.
const uint32_t FADE_OUT = FRAME_FADE_DESTROY;

// The trophy's stage: a camera above it looking down, one white light from the side.
const uint32_t MODEL_FLAGS = 18;
const uint32_t SEQUENCE_FLAGS = 4;
const float CAMERA_FOV = 1.309f;
const float CAMERA_FAR = 1000;
const Vec3 CAMERA_EYE = {0, 250, -35};
// The camera looks almost straight down the y axis, so y can't serve as its up direction; -z
// becomes the top of the picture.
const Vec3 CAMERA_UP = {0, 0, -1};
const Vec3 LIGHT_DIRECTION = {1, -1, 1};
const uint8_t LIGHT_WHITE[4] = {255, 255, 255, 255};
const float LIGHT_SECOND_INTENSITY = 0.5f;

// The texts sit clear of the letterbox bars: the notes under the upper one, the rewards over the lower.
const float NOTES_BELOW_BAR = 70;
const float REWARDS_ABOVE_BAR = 60;

// A model file and the animation to play on it. A modelFile of 0 means no trophy, and SetModel
// then only clears the old one.
struct Trophy {
    uint32_t modelFile;
    uint32_t sequence;
};

const Trophy TROPHY_QUEST = {301094, 0x35E6AE29};
const Trophy TROPHY_QUEST_LOGGED = {301107, 0x35E6AE29};
const Trophy TROPHY_MISSION_BITS = {293044, 0xD08981E2};
const Trophy TROPHY_NONE = {0, 0};

const uint32_t MODEL_PARTY_MODE = 293044;
const uint32_t MODEL_MISSION = 175190;
const uint32_t MODEL_MISSION_ELITE = 229493;
const uint32_t MODEL_NON_MEDAL = 9179;
// Both medal tables are indexed by the medal less GM_QUEST_REWARD_MEDAL_FIRST, so they need one
// entry for each medal kind. They differ only in the first entry.
const uint32_t MEDAL_SEQUENCES_PARTY_MODE[3] = {0xEED59343, 0x36375250, 0x3000A470};
const uint32_t MEDAL_SEQUENCES[3] = {0x31E4DA33, 0x36375250, 0x3000A470};
const uint32_t SEQUENCE_BOTH = 0x36375250;
const uint32_t SEQUENCE_PRIMARY = 0xEED59343;
const uint32_t SEQUENCE_SECONDARY = 0xEFFC3528;
const uint32_t SEQUENCE_PRIMARY_AFTER_SECONDARY = 0xCB8A2E7F;
const uint32_t SEQUENCE_SECONDARY_AFTER_PRIMARY = 0xB23844D1;

const uint32_t TEXT_UNKNOWN = 3;
const uint32_t TEXT_LINE_BREAK = 2;
const uint32_t TEXT_PRIMARY_GAINED = 1235;
const uint32_t TEXT_SECONDARY_GAINED = 1236;
const uint32_t TEXT_REWARD_P = 1237;
const uint32_t TEXT_REWARD_PA = 61802;
const uint32_t TEXT_REWARD_PAB = 61803;
const uint32_t TEXT_REWARD_PB = 64899;
const uint32_t TEXT_MEDALS_TITLE = 33631;
const uint32_t TEXT_MEDAL_LINE = 33630;
const uint32_t TEXT_MEDAL_CHAT = 33632;

// The model and the light are either both set or both null outside SetModel; QuestDraw tests only
// the model and relies on this for the light.
struct QuestComplete {
    uint32_t frameId;
    HModel m_model;
    HGrLight m_light;
};

// The kind of the map the player is on, as its constant record keeps it; MISSIONS without a record.
uint32_t CurrentMapKind() {
    const uint32_t map = MissionCliGetMapId();
    return map < MISSIONS ? ConstMissionGetClientData(map)->world : MISSIONS;
}

uint32_t CurrentMapName() {
    const uint32_t map = MissionCliGetMapId();
    return map < MISSIONS ? ConstMissionGetClientData(map)->name : TEXT_UNKNOWN;
}

// Needs a medal from 1 to 3 and a map of kind 2, 4 or 5; anything else is logged and gives no
// trophy. The party mode overrides the model but not the map check. Medal 3 on a map of kind 4
// without the party mode gives index 2, so model 229493 with sequence 0x3000A470.
Trophy MedalTrophy(uint32_t medal) {
    if (medal < GM_QUEST_REWARD_MEDAL_FIRST || medal > GM_QUEST_REWARD_MEDAL_LAST) {
        LogMsg(GM_LOG_WARNING, "GmQuestComplete: medal %u has no trophy", medal);
        return TROPHY_NONE;
    }
    const uint32_t k = CurrentMapKind();
    const bool elite = k == 4 || k == 5;
    if (k != 2 && !elite) {
        LogMsg(GM_LOG_WARNING, "GmQuestComplete: map kind %u has no medal trophy", k);
        return TROPHY_NONE;
    }
    const uint32_t m = medal - GM_QUEST_REWARD_MEDAL_FIRST;
    if (PartyCliGetModeFlag())
        return {MODEL_PARTY_MODE, MEDAL_SEQUENCES_PARTY_MODE[m]};
    return {elite ? MODEL_MISSION_ELITE : MODEL_MISSION, MEDAL_SEQUENCES[m]};
}

// Picks the trophy of a completion without a medal, for map kinds 0 and 1 only. `held` are the
// flags from before this completion and `gained` the ones it added.
Trophy NonMedalTrophy(uint32_t held, uint32_t gained) {
    const uint32_t k = CurrentMapKind();
    if (k > 1) {
        LogMsg(GM_LOG_WARNING, "GmQuestComplete: map kind %u has no completion trophy", k);
        return TROPHY_NONE;
    }
    const uint32_t both = COMPLETION_FLAG_PRIMARY | COMPLETION_FLAG_SECONDARY;
    if (PartyCliGetModeFlag()) {
        // In the party mode the trophy shows the sum of old and new flags: primary held and
        // secondary gained gives SEQUENCE_BOTH. The mask drops unknown bits, which would otherwise
        // make the comparison with `both` fail.
        const uint32_t f = (held | gained) & both;
        if (!f) {
            LogMsg(GM_LOG_WARNING, "GmQuestComplete: no completion flags for the trophy");
            return TROPHY_NONE;
        }
        return {MODEL_PARTY_MODE, f == both                      ? SEQUENCE_BOTH
                                  : f == COMPLETION_FLAG_PRIMARY ? SEQUENCE_PRIMARY
                                                                 : SEQUENCE_SECONDARY};
    }
    // Outside the party mode the animation shows the step just made, so the flag held before
    // changes the sequence. Secondary held and primary gained gives
    // SEQUENCE_PRIMARY_AFTER_SECONDARY. If both are gained at once, the primary decides.
    if (gained & COMPLETION_FLAG_PRIMARY)
        return {MODEL_NON_MEDAL,
                held & COMPLETION_FLAG_SECONDARY ? SEQUENCE_PRIMARY_AFTER_SECONDARY : SEQUENCE_PRIMARY};
    if (gained & COMPLETION_FLAG_SECONDARY)
        return {MODEL_NON_MEDAL,
                held & COMPLETION_FLAG_PRIMARY ? SEQUENCE_SECONDARY_AFTER_PRIMARY : SEQUENCE_SECONDARY};
    LogMsg(GM_LOG_WARNING, "GmQuestComplete: no completion flag gained");
    return TROPHY_NONE;
}

// --- The trophy ---

void ReleaseModel(QuestComplete* panel) {
    // Clearing the handles matters as much as closing them: a null m_model stops the drawing,
    // tells the housekeeping that the trophy is over, and lets this run again on an empty panel.
    HandleCloseSafe(panel->m_model);
    HandleCloseSafe(panel->m_light);
    panel->m_model = nullptr;
    panel->m_light = nullptr;
}

void SetModel(QuestComplete* panel, const Trophy& trophy) {
    // The old timer has to go before the new model arrives, or it would release the new trophy
    // when the old one's time is up.
    FrameKillTimer(panel->frameId, TIMER_ANIMATION);
    ReleaseModel(panel);
    if (!trophy.modelFile)
        return;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(trophy.modelFile, name);
    const float origin[3] = {0, 0, 0};
    panel->m_model = ModelCreate(name, origin, MODEL_FLAGS, nullptr);
    uint32_t sequences = 0;
    uint32_t first = 0;
    // Yields the number of matching sequences and the index of the first one, which is needed
    // below to read the animation's length.
    ModelSeqFind(panel->m_model, trophy.sequence, &sequences, &first);
    if (sequences < 1) {
        // A trophy not downloaded yet has no sequences either: the texts show without it.
        LogMsg(GM_LOG_WARNING, "GmQuestComplete: trophy %u has no sequence %08X", trophy.modelFile, trophy.sequence);
        ReleaseModel(panel);
        return;
    }
    ModelSeqStart(panel->m_model, trophy.sequence, SEQUENCE_FLAGS);
    panel->m_light = GrLightCreate(GR_LIGHT_DIRECTIONAL, LIGHT_WHITE, 1.0f);
    GrLightSetDirection(panel->m_light, LIGHT_DIRECTION, 0);
    GrLightSetColorSecondary(panel->m_light, LIGHT_WHITE, LIGHT_SECOND_INTENSITY);
    // The light stays off between draws; QuestDraw turns it on just around its own model, so that
    // it doesn't light other things.
    GrLightDisable(panel->m_light);
    ModelSeqData data = {};
    ModelSeqGetData(panel->m_model, first, &data);
    // The trophy lasts for one length of its animation; QuestOnTimer then releases it.
    FrameSetTimer(panel->frameId, TIMER_ANIMATION, data.length);
}

// Draws the trophy with its own camera. Both transforms are pushed first and popped at the end, so
// whatever is drawn next finds its projection and view unchanged.
void QuestDraw(QuestComplete* panel, float seconds) {
    if (!panel->m_model)
        return;
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    FrameSetModelCamera(panel->frameId, CAMERA_FOV, CAMERA_FAR, GR_PERSPECTIVE_DIAGONAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, CAMERA_EYE, Vec3{0, 0, 0}, CAMERA_UP);
    GrLightEnable(panel->m_light);
    TArray<HGrModel> queue;
    // Advances the animation by the frame's seconds and collects the parts to draw in the queue.
    ModelAnimate(panel->m_model, seconds, &queue, 0);
    GrModelsSetFrustum(queue.Count(), queue.Ptr());
    GrDeviceDraw(nullptr, queue.Count(), queue.Ptr(), 0);
    GrLightDisable(panel->m_light);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
}

// --- The texts ---

// A text child in the tooltip look, fading in; its timer ends its showing.
void ShowText(QuestComplete* panel, uint32_t code, uint32_t style, const wchar_t* coded, uint32_t timer) {
    const uint32_t child = FrameCreate(panel->frameId, style, code, CtlTextMlProc, const_cast<wchar_t*>(coded), nullptr);
    FramePushClass(child, UiCtlTipProc, 0);
    FrameSetMouseFlags(child, 0, ~0u);
    FrameFadeOpacity(child, 0, 1, QUEST_FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
    FrameSetTimer(panel->frameId, timer, TEXT_SECONDS);
}

// Removes a text at once, without a fade, even one that is already fading out. This frees the
// child code before ShowText uses it again.
void QuestDestroyChild(uint32_t frameId, uint32_t code) {
    if (uint32_t child = FrameGetChild(frameId, code))
        FrameDestroy(child);
}

// The old notes and their timer go first, so empty or malformed notes leave none on screen rather
// than those of the previous completion.
void SetNotes(QuestComplete* panel, const wchar_t* notes) {
    FrameKillTimer(panel->frameId, TIMER_NOTES);
    QuestDestroyChild(panel->frameId, GM_QUEST_COMPLETE_CHILD_NOTES);
    if (!notes || !notes[0])
        return;
    // The notes come from outside, so their coding is checked before either the text control or
    // the chat gets them.
    if (!TextValidateCoded(notes)) {
        LogMsg(GM_LOG_WARNING, "GmQuestComplete: malformed completion notes; left out");
        return;
    }
    ShowText(panel, GM_QUEST_COMPLETE_CHILD_NOTES, NOTES_STYLE, notes, TIMER_NOTES);
    CommCliPrint(CHANNEL_QUESTS, notes);
}

// The first number decides whether there is a text at all: 0, 6, 7 gives TEXT_UNKNOWN. Otherwise a
// zero second or third number is left out by choosing a text without it, so 5, 0, 7 gives
// TEXT_REWARD_PB with 5 and 7.
const wchar_t* SimpleRewardText(TArray<wchar_t>* buffer, const GmQuestReward& reward) {
    const uint32_t p = reward.number[0];
    const uint32_t a = reward.number[1];
    const uint32_t b = reward.number[2];
    if (!p)
        return TextEncodeTo(buffer, TEXT_UNKNOWN);
    if (a && b)
        return TextEncodeArgsTo(buffer, TEXT_REWARD_PAB, TEXT_PARAM_NUM1, p, TEXT_PARAM_NUM2, a, TEXT_PARAM_NUM3, b,
                                TEXT_PARAM_END);
    if (a)
        return TextEncodeArgsTo(buffer, TEXT_REWARD_PA, TEXT_PARAM_NUM1, p, TEXT_PARAM_NUM2, a, TEXT_PARAM_END);
    if (b)
        return TextEncodeArgsTo(buffer, TEXT_REWARD_PB, TEXT_PARAM_NUM1, p, TEXT_PARAM_NUM2, b, TEXT_PARAM_END);
    return TextEncodeArgsTo(buffer, TEXT_REWARD_P, TEXT_PARAM_NUM1, p, TEXT_PARAM_END);
}

// Medal text `textId` of one medal reward; the map's name only for the chat's line.
const wchar_t* AppendMedalText(TArray<wchar_t>* buffer, uint32_t textId, const GmQuestReward& reward) {
    // The kind serves directly as the medal's index; RewardsValid has already limited it to 1 to 3
    // here.
    const wchar_t* medal = TextEncode(ConstCharGetMissionMedal(reward.kind));
    return TextAppendArgsTo(buffer, textId, TEXT_PARAM_NUM1, reward.number[0], TEXT_PARAM_NUM2, reward.number[1],
                            TEXT_PARAM_NUM3, reward.number[2], TEXT_PARAM_SEG1, medal, TEXT_PARAM_SEG2,
                            TextEncode(CurrentMapName()), TEXT_PARAM_END);
}

// The server's rewards are either one simple reward or medals only.
bool RewardsValid(const GmQuestReward* rewards, uint32_t count) {
    // The whole list is checked before any text is made, so one bad entry drops all rewards and
    // nothing reaches the chat half done.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = rewards[i].kind;
        if (kind == GM_QUEST_REWARD_SIMPLE && count > 1) {
            LogMsg(GM_LOG_WARNING, "GmQuestComplete: a simple reward among %u; rewards left out", count);
            return false;
        }
        if (kind != GM_QUEST_REWARD_SIMPLE && (kind < GM_QUEST_REWARD_MEDAL_FIRST || kind > GM_QUEST_REWARD_MEDAL_LAST)) {
            LogMsg(GM_LOG_WARNING, "GmQuestComplete: reward kind %u; rewards left out", kind);
            return false;
        }
    }
    return true;
}

void SetRewards(QuestComplete* panel, const GmQuestReward* rewards, uint32_t count, bool toChat) {
    FrameKillTimer(panel->frameId, TIMER_REWARDS);
    QuestDestroyChild(panel->frameId, GM_QUEST_COMPLETE_CHILD_REWARDS);
    if (!count || !rewards || !RewardsValid(rewards, count))
        return;
    TArray<wchar_t> shown;
    // After RewardsValid the first entry speaks for the whole list: if it is simple it is the only
    // one, otherwise all are medals.
    if (rewards[0].kind == GM_QUEST_REWARD_SIMPLE) {
        SimpleRewardText(&shown, rewards[0]);
        if (toChat)
            CommCliPrint(CHANNEL_QUESTS, shown.Ptr());
    } else {
        // The panel gets one text with the title and a line per medal, while the chat gets a
        // separate message for each medal. Two medals make three lines on screen and two in the
        // chat.
        TextEncodeTo(&shown, TEXT_MEDALS_TITLE);
        for (uint32_t i = 0; i < count; ++i) {
            TextAppendTo(&shown, TEXT_LINE_BREAK);
            AppendMedalText(&shown, TEXT_MEDAL_LINE, rewards[i]);
            if (toChat) {
                TArray<wchar_t> line;
                CommCliPrint(CHANNEL_QUESTS, AppendMedalText(&line, TEXT_MEDAL_CHAT, rewards[i]));
            }
        }
    }
    ShowText(panel, GM_QUEST_COMPLETE_CHILD_REWARDS, REWARDS_STYLE, shown.Ptr(), TIMER_REWARDS);
}

// --- The messages ---

void CompletionFlagsToChat(uint32_t gained) {
    // The flags are tested separately, so gaining both writes two lines, the primary's first.
    // Other bits write nothing.
    if (gained & COMPLETION_FLAG_PRIMARY)
        CommCliPrint(CHANNEL_QUESTS, TextEncode(TEXT_PRIMARY_GAINED));
    if (gained & COMPLETION_FLAG_SECONDARY)
        CommCliPrint(CHANNEL_QUESTS, TextEncode(TEXT_SECONDARY_GAINED));
}

void OnCompletion(QuestComplete* panel, uint32_t msgId, const GmQuestCompleteMsg& msg) {
    Trophy trophy = TROPHY_QUEST;
    // Applies to the rewards only: SetNotes writes valid notes to the chat for every message,
    // including UI_MSG_QUEST_COMPLETE.
    bool toChat = true;
    switch (msgId) {
    case UI_MSG_QUEST_COMPLETE: toChat = false; break;
    case UI_MSG_QUEST_COMPLETE_MISSION: trophy = TROPHY_QUEST_LOGGED; break;
    case UI_MSG_QUEST_COMPLETE_MISSION_MEDAL: trophy = MedalTrophy(msg.medalOrFlagsHeld); break;
    case UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL:
        trophy = NonMedalTrophy(msg.medalOrFlagsHeld, msg.flagsGained);
        break;
    // Of the messages GmQuestCompleteProc passes on, only UI_MSG_LOCATION_BIT_SET gets here.
    default: trophy = TROPHY_MISSION_BITS; break;
    }
    SetModel(panel, trophy);
    SetNotes(panel, msg.notes);
    SetRewards(panel, msg.rewards, msg.rewardCount, toChat);
    // flagsGained has a meaning only in this message. The lines are written even if no trophy was
    // found for the flags.
    if (msgId == UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL)
        CompletionFlagsToChat(msg.flagsGained);
}

void FadeOutChild(uint32_t frameId, uint32_t code) {
    if (uint32_t child = FrameGetChild(frameId, code))
        FrameFadeOpacity(child, 1, 0, QUEST_FADE_SECONDS, FADE_OUT);
}

void QuestOnTimer(QuestComplete* panel, uint32_t code) {
    // Every timer is stopped when it fires, so each works as a single shot; the housekeeping sets
    // itself again below.
    FrameKillTimer(panel->frameId, code);
    switch (code) {
    case TIMER_ANIMATION: ReleaseModel(panel); break;
    case TIMER_NOTES: FadeOutChild(panel->frameId, GM_QUEST_COMPLETE_CHILD_NOTES); break;
    case TIMER_REWARDS: FadeOutChild(panel->frameId, GM_QUEST_COMPLETE_CHILD_REWARDS); break;
    case TIMER_HOUSEKEEPING:
        // A text that is fading out still exists as a child, so the panel waits for the fade to
        // end. A completion that leaves neither trophy nor text lets the panel go at the next
        // check.
        if (!panel->m_model && !FrameGetChild(panel->frameId, GM_QUEST_COMPLETE_CHILD_NOTES) &&
            !FrameGetChild(panel->frameId, GM_QUEST_COMPLETE_CHILD_REWARDS)) {
            FrameDestroy(panel->frameId);
            // The frame is destroyed at this point, so its timer must not be set again.
            return;
        }
        FrameSetTimer(panel->frameId, TIMER_HOUSEKEEPING, HOUSEKEEPING_SECONDS);
        break;
    default: break;
    }
}

void QuestOnLayout(const QuestComplete* panel, const FrameMsgLayout& layout) {
    float bars[4];
    GmCinematicGetBars(bars);
    const float bar = bars[1];
    // The client's width limits the texts, and the 0 leaves their height open.
    const Vec2 unlimited = {layout.clientWidth, 0};
    if (uint32_t notes = FrameGetChild(panel->frameId, GM_QUEST_COMPLETE_CHILD_NOTES)) {
        Vec2 size;
        FrameMeasure(&size, notes, unlimited);
        // y grows upwards, so the upper bar is subtracted from the client height. With a client of
        // 1000 by 800, a bar of 50 and notes of 300 by 40, the top edge is at 680 and the position
        // is 350, 640; the rewards start at y 110.
        const float top = layout.clientHeight - bar - NOTES_BELOW_BAR;
        FrameSetRect(notes, Vec2{(layout.clientWidth - size.x) / 2, top - size.y}, size);
    }
    if (uint32_t rewards = FrameGetChild(panel->frameId, GM_QUEST_COMPLETE_CHILD_REWARDS)) {
        Vec2 size;
        FrameMeasure(&size, rewards, unlimited);
        FrameSetRect(rewards, Vec2{(layout.clientWidth - size.x) / 2, bar + REWARDS_ABOVE_BAR}, size);
    }
}

void QuestOnCreate(const FrameMsgHdr* hdr) {
    QuestComplete* panel = GmPanelRecordCreate<QuestComplete>(hdr);
    FrameSetMouseFlags(panel->frameId, 0, ~0u);
    // Subscribes to every id from the first to the last, which relies on the completion messages
    // having consecutive ids with UI_MSG_LOCATION_BIT_SET at the end.
    for (uint32_t msgId = UI_MSG_QUEST_COMPLETE; msgId <= UI_MSG_LOCATION_BIT_SET; ++msgId)
        FrameSubscribe(panel->frameId, msgId);
    FrameSetTimer(panel->frameId, TIMER_HOUSEKEEPING, HOUSEKEEPING_SECONDS);
}

}  // namespace

uint32_t GmQuestCompleteProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        *static_cast<FrameBaseQuery*>(data)->style |= FRAME_STYLE_UNIT_COORDS;
        return FrameDefProc(hdr, data, result);
    }
    if (hdr->msgId == FRAME_MSG_CREATE) {
        // Creation comes before the record lookup below because QuestOnCreate is what makes the
        // record.
        QuestOnCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    QuestComplete* panel = GmPanelRecordGet<QuestComplete>(hdr);
    if (!panel)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The handles live in the record, so they have to be closed before it is destroyed.
        ReleaseModel(panel);
        GmPanelRecordDestroy<QuestComplete>(hdr);
        break;
    case FRAME_MSG_VIEWPORT_RENDER:
        QuestDraw(panel, static_cast<const FrameMsgViewportRender*>(data)->seconds);
        return 0;
    case FRAME_MSG_LAYOUT:
        QuestOnLayout(panel, *static_cast<const FrameMsgLayout*>(data));
        return 0;
    case FRAME_MSG_TIMER:
        QuestOnTimer(panel, static_cast<const FrameMsgTimer*>(data)->code);
        return 0;
    case UI_MSG_QUEST_COMPLETE:
    case UI_MSG_QUEST_COMPLETE_MISSION:
    case UI_MSG_QUEST_COMPLETE_MISSION_MEDAL:
    case UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL:
    case UI_MSG_LOCATION_BIT_SET:
        // A completion message without a payload is taken as handled and changes nothing on the
        // panel.
        if (data)
            OnCompletion(panel, hdr->msgId, *static_cast<const GmQuestCompleteMsg*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
