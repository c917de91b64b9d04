// The cut-scene script at run time: its start, scenes, clock, timed events and end (cinescript.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avview.h"
#include "client/cinematic/cinescript.h"
#include "client/cinematic/cinescriptint.h"
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"
#include "engine/map/mapterrain.h"
#include "engine/model/model.h"
#include "engine/services/postproc/postproc.h"
#include "engine/text/text.h"

namespace {

// The sound system calls the script's hook under this key; the parameter tells it a cut-scene runs.
const uint32_t SOUND_HOOK_KEY = 0x9F04894D;
// The parameter is 1 from CineScriptCreate until CineScriptDestroy sets it back to 0.
const uint32_t SOUND_PARAM_CINEMATIC = 0x302FD00D;
const uint32_t SOUND_STOP_FADE_MS = 500;
const uint32_t SOUND_SCALE_RETURN_MS = 250;
const uint32_t SOUND_FLAG_CHARACTER = 0x10000;
const uint32_t SOUND_FLAG_CINEMATIC = 0x2000;
const uint32_t SOUND_VOLUME_FULL = 100;
// Statement 13's categories select these sound types.
const uint32_t SOUND_CATEGORY_TYPES[] = {0, 1, 3, 4};

const uint32_t TEXT_SPEAKER_LINE = 754;
// In milliseconds. Statements 40 and 41 carry no duration of their own, so both the first and the
// second line use this one.
const uint32_t SPEAKER_TEXT_MS = 10000;
const float HEIGHT_OFFSET_BASE = 80.0f;

// Play flags that RunCharacterEvent hands to ModelSeqPlay: statement 55 uses the first set,
// statement 58 the second.
const uint32_t ANIMATION_PLAY_FLAGS_ONCE = 12;
const uint32_t ANIMATION_PLAY_FLAGS_LOOP = 4;

// One preset of the fade table. Statement 12 uses all five values, while statement 86 takes only
// r, g and b.
struct FadeColor {
    uint8_t r, g, b, a;
    uint32_t mode;
};
const FadeColor FADE_COLORS[] = {
    {0, 0, 0, 255, 7},     {0, 24, 3, 140, 7},   {0, 0, 0, 85, 7},     {40, 140, 255, 35, 4},
    {0, 5, 30, 70, 7},     {255, 85, 0, 20, 4},  {240, 0, 80, 90, 4},  {94, 38, 18, 255, 7},
    {255, 255, 255, 240, 4}, {255, 255, 255, 255, 4},
};
// Derived from the table, so a new row at once becomes a valid index for statements 12 and 86.
// Scripts select rows by number, so existing rows must keep their places.
const uint32_t FADE_COLOR_COUNT = sizeof(FADE_COLORS) / sizeof(FADE_COLORS[0]);
const uint32_t FADE_OPAQUE_BLACK = 0xFF000000;
const uint32_t FADE_MODE_DEFAULT = 7;

// The second line of statement 41, shown when the playing sound's script asks for it.
TArray<wchar_t> s_secondLine;

// Runs when the sound system calls the script hook. It only reads s_secondLine, which statement 41
// fills beforehand; with no line stored, or an empty one, nothing is shown. The line stays stored
// afterwards, so a second call shows it again.
void OnSoundScript(int32_t) {
    if (!s_secondLine.Count() || !s_secondLine[0])
        return;
    CineText text = {s_secondLine.Ptr(), SPEAKER_TEXT_MS};
    FrameBroadcast(UI_MSG_CINEMATIC_TEXT, &text, 0);
}

// Tells which statements CineScriptStartScene puts in the timed queue. Statement 1 is listed
// although RunEvent has no case for it: it does nothing when it falls due, but until then it holds
// a place in the queue and so keeps CineScriptIsDone false. A new case in RunEvent is reached only
// if its number is listed here too.
bool IsTimedStatement(uint32_t statement) {
    static const uint32_t timed[] = {1,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 27, 28, 34, 37, 40,
                                     41, 44, 50, 51, 52, 53, 54, 55, 56, 57, 58, 76, 82, 83, 84, 85, 86, 89, 90};
    return std::find(std::begin(timed), std::end(timed), statement) != std::end(timed);
}

// Covers 23 to 26 and 29 to 33. The gap matters: 27 and 28 change the height offset and go through
// the timed queue, not to the camera tracks.
bool IsCameraStatement(uint32_t statement) {
    return (statement >= 23 && statement <= 26) || (statement >= 29 && statement <= 33);
}

// The statements that Repeat may copy, a subset of the timed ones. Sounds (14 to 19), the screen
// effect (82 to 86) and camera statements are left out, so they run once per scene start even when
// their group repeats. Statement 90 must stay in the list, or a repeat would end after a single
// extra round.
bool IsRepeatedStatement(uint32_t statement) {
    static const uint32_t repeated[] = {1, 10, 11, 12, 34, 40, 41, 50, 51, 54, 55, 56, 57, 58, 76, 89, 90};
    return std::find(std::begin(repeated), std::end(repeated), statement) != std::end(repeated);
}

void Publish(uint32_t msgId, void* data) {
    FrameBroadcast(msgId, data, 0);
}

// Takes the game camera's present state as both the script's starting camera and its current one.
void ReadStartCamera(CineScript* script) {
    CineCameraRead(&script->startAngle, &script->startFov, &script->startLookAt);
    // Replaces the field of view just read, so a script starts from the default whatever the game
    // camera used.
    script->startFov = CINE_DEFAULT_FOV;
    script->fov = CINE_DEFAULT_FOV;
    script->angle = script->startAngle;
    script->lookAt = script->startLookAt;
}

// The character token's agent, 0 when the token is missing.
uint32_t TokenAgent(const CineScript* script, uint32_t token) {
    const CineCharToken* entry = CineScriptFindCharToken(script, token);
    return entry ? entry->agent : 0;
}

HModel AgentModel(uint32_t agent) {
    CAgentView* view = agent ? AvManagerFindChar(agent) : nullptr;
    return view ? view->m_model : nullptr;
}

// Queues an event and returns false when the queue is full. With a null `at` the event is
// appended, which keeps the order of the records. Otherwise it is inserted by due time, searching
// from `*at`, and `*at` moves past it, so a run of copies keeps its own order too.
bool AddTimed(CineScript* script, const CineTimedEvent& event, uint32_t* at) {
    TArray<CineTimedEvent>& events = script->timedEvents;
    // The cap bounds what one script can queue. Repeats make new events from old ones, so the
    // number of records alone would not limit it.
    if (events.Count() >= CINE_EVENTS_MAX) {
        LogMsg(2, "Cinematic event %u dropped: %u events pending", event.statement, CINE_EVENTS_MAX);
        return false;
    }
    if (!at) {
        events.Add(event);
        return true;
    }
    // After the events of an equal time, from where the last copy went.
    uint32_t index = *at;
    // With events due at 4, 5 and 7 and a new one due at 5, the search from 0 stops at index 2,
    // between 5 and 7.
    while (index < events.Count() && events[index].due <= event.due)
        ++index;
    // The append only makes room for one more element; the tail is then shifted up by one and the
    // event written into the gap.
    events.Add(event);
    events.Move(index + 1, index, events.Count() - 1 - index);
    events[index] = event;
    *at = index + 1;
    return true;
}

// Runs statement 90 by queueing the repeatable records of its group again, each at its record time
// after the repeat's own due time. The first argument is the number of rounds left. For a scene
// started at clock 0 with a 90 at time 4 and count 2, copies are queued at 4 with count 1 and at 8
// with count 0, and the 90 due at 12 stops, which makes two extra rounds.
void Repeat(CineScript* script, const CineTimedEvent& event) {
    if (!event.a[0])
        return;
    uint32_t at = 0;
    // Searches the records of all scenes, so the group number alone decides what is repeated.
    for (const CineRecord& record : script->records) {
        if (record.group != event.group || !IsRepeatedStatement(record.statement))
            continue;
        CineTimedEvent copy = {event.due + record.time, record.statement, record.group,
                               {record.a[0], record.a[1], record.a[2]}};
        // The copy counts down from the running event, not from the record, whose count never
        // changes. Copying the record's value would repeat without end.
        if (record.statement == 90)
            copy.a[0] = event.a[0] - 1;
        // A full queue ends the round, since the remaining copies would be dropped as well.
        if (!AddTimed(script, copy, &at))
            return;
    }
}

// Plays an archive file and reports the sound in `*played`, null when nothing plays. A valid agent
// behind the character token gives the position; failing that, a defined position token does; with
// neither, the sound plays without a position. The script keeps the handle in `sounds` until
// CineScriptDestroy stops and closes it, so callers must not close it.
void PlaySound(CineScript* script, uint32_t flags, uint32_t fileId, uint32_t volume, const uint32_t* charToken,
               const uint32_t* positionToken, HSound* played) {
    *played = nullptr;
    if (!fileId)
        return;
    // Ids above this limit are refused before FileMakeIdName writes into its fixed-size buffer.
    if (fileId > FILE_ID_NAME_LAST) {
        LogMsg(2, "Cinematic sound file %u is no archive file", fileId);
        return;
    }
    bool positioned = false;
    Vec3 position = {};
    uint32_t agent = charToken ? TokenAgent(script, *charToken) : 0;
    if (agent && AvValidate(agent)) {
        AvAgentGetPosition(&position, agent);
        positioned = true;
    } else if (positionToken && script->positionTokens[*positionToken & 0xFF].defined) {
        position = script->positionTokens[*positionToken & 0xFF].point;
        positioned = true;
    }
    // Of the two statements that pass a character token, this holds for 19, which passes flag 4,
    // but not for 15, which passes flag 1.
    if (charToken && !(flags & 3))
        flags |= SOUND_FLAG_CHARACTER;
    flags |= SOUND_FLAG_CINEMATIC;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    HSound sound = positioned ? SndPlay3d(name, flags, {position.x, position.y, position.z}, 0.0f)
                              : SndPlay(name, flags);
    if (!sound)
        return;
    // Volume is a percentage: 40 becomes 0.4, while 100 or more leaves the sound at the volume it
    // started with.
    if (volume < SOUND_VOLUME_FULL)
        SndSetVolume(sound, float(volume) * 0.01f);
    script->sounds.Add(sound);
    *played = sound;
}

// Statements 40 and 41: the speaker's name and a pool text in text 754; false when the name or
// the text is no coded text.
bool SpeakerLine(const CineScript* script, uint32_t token, uint32_t text, TArray<wchar_t>* out) {
    const CineCharToken* entry = CineScriptFindCharToken(script, token);
    if (!entry)
        return false;
    const wchar_t* name = CineScriptGetText(script, entry->name);
    const wchar_t* line = CineScriptGetText(script, text);
    // Both texts come from the script's pool, so they are checked before being built into another
    // coded text.
    if (!TextValidateCoded(name) || !TextValidateCoded(line)) {
        LogMsg(2, "Cinematic speaker line of token %u is no coded text", token);
        return false;
    }
    TextEncodeArgsTo(out, TEXT_SPEAKER_LINE, TEXT_PARAM_SEG1, name, TEXT_PARAM_SEG2, line, TEXT_PARAM_END);
    return true;
}

void FadeOut(float seconds, uint32_t color, uint32_t mode) {
    CineFadeOut fade = {seconds, color, mode};
    Publish(UI_MSG_CINEMATIC_FADE_OUT, &fade);
}

// Takes category, volume in percent and a time. The values 2, 150 and 1000 select sound type 3,
// clamp the volume to 100 and so set a scale of 1.0.
void ScaleSoundCategory(CineScript* script, const uint32_t* a) {
    if (a[0] >= std::size(SOUND_CATEGORY_TYPES)) {
        LogMsg(2, "Cinematic sound category %u ignored", a[0]);
        return;
    }
    uint32_t volume = std::min(a[1], SOUND_VOLUME_FULL);
    SndSetTypeScale(SOUND_CATEGORY_TYPES[a[0]], float(volume) * 0.01f, a[2]);
    // Without this flag CineScriptRestoreSound does nothing.
    script->flags |= CINE_SCRIPT_SOUND_SCALED;
}

// Statements about a character: 27, 37, 44 and 50 to 58.
void RunCharacterEvent(CineScript* script, const CineTimedEvent& event) {
    const uint32_t* a = event.a;
    uint32_t agent = TokenAgent(script, a[0]);
    // TokenAgent gives 0 both for a missing token and for one whose agent is 0, so a second lookup
    // tells them apart.
    if (!CineScriptFindCharToken(script, a[0]))
        return;
    switch (event.statement) {
    case 27:
        if (!AvValidate(agent)) {
            LogMsg(2, "Character token %d invalid agent", int(a[0]));
            return;
        }
        // The offset is relative to the base height: an agent 100 high gives 20, one 80 high gives
        // 0. It stays in force until another 27 replaces it or a 28 sets it to 0.
        script->heightOffset = AvAgentGetHeight(agent) - HEIGHT_OFFSET_BASE;
        return;
    case 37:
        AvCharFadeTo(agent, float(a[1]) / 100.0f, a[2]);
        return;
    case 44:
        AvCharRestoreEquipment(agent, a[1]);
        return;
    case 50:
    case 51:
        AvCharPlayScriptedAnimation(agent, a[1], event.statement == 51, 0);
        return;
    case 52:
    case 53:
        // Only a warning: the animation is still started with the offset of 0.
        if (!a[2]) {
            LogMsg(2, event.statement == 52
                          ? "CharacterAnimateOffset will choose a random animation if offset is 0!"
                          : "CharacterAnimateLoopBeginOffset will choose a random animation if offset is 0!");
        }
        AvCharPlayScriptedAnimation(agent, a[1], event.statement == 53, a[2]);
        return;
    case 54:
        AvCharEndScriptedAnimation(agent);
        return;
    default:
        break;
    }
    // Statements 55 to 58 act on the agent's model directly, so they need a view that has one; the
    // cases above work through the agent id.
    HModel model = AgentModel(agent);
    if (!model)
        return;
    if (event.statement == 55 || event.statement == 58)
        ModelSeqPlay(model, a[1], 1.0f, event.statement == 55 ? ANIMATION_PLAY_FLAGS_ONCE : ANIMATION_PLAY_FLAGS_LOOP);
    else if (event.statement == 56)
        ModelSeqStop(model, a[1]);
    else if (event.statement == 57)
        ModelSeqSetPhase(model, a[1], float(a[2]) / 100.0f);
}

// Maps each sound statement's arguments to PlaySound. Statements 15, 17 and 19 carry a token
// first, which moves the file and volume one place along. Only 19 goes on past the switch, because
// it also needs the played sound for lip movement.
void RunSoundEvent(CineScript* script, const CineTimedEvent& event) {
    const uint32_t* a = event.a;
    HSound sound = nullptr;
    switch (event.statement) {
    case 14:
        PlaySound(script, 1, a[0], a[1], nullptr, nullptr, &sound);
        return;
    case 15:
        PlaySound(script, 1, a[1], a[2], &a[0], nullptr, &sound);
        return;
    case 16:
        PlaySound(script, 3, a[0], a[1], nullptr, nullptr, &sound);
        return;
    case 17:
        PlaySound(script, 1, a[1], a[2], nullptr, &a[0], &sound);
        return;
    case 18:
        PlaySound(script, 4, a[0], a[1], nullptr, nullptr, &sound);
        return;
    default:
        break;
    }
    PlaySound(script, 4, a[1], a[2], &a[0], nullptr, &sound);
    const CineCharToken* token = CineScriptFindCharToken(script, a[0]);
    // No sound means nothing to move the lips to. The agent is recorded below so that
    // CineScriptDestroy can stop the movement.
    if (!sound || !token)
        return;
    AvCharStartLipSync(token->agent, sound);
    script->lipSyncAgents.Add(token->agent);
}

// Runs one due event. Times mostly arrive in milliseconds and levels in percent, and are converted
// here to the seconds and fractions that the receivers take.
void RunEvent(CineScript* script, const CineTimedEvent& event) {
    const uint32_t* a = event.a;
    switch (event.statement) {
    case 10: {
        float seconds = float(a[0]) / 1000.0f;
        Publish(UI_MSG_CINEMATIC_FADE_IN, &seconds);
        break;
    }
    case 11:
        FadeOut(float(a[0]) * 0.001f, FADE_OPAQUE_BLACK, FADE_MODE_DEFAULT);
        break;
    case 12: {
        // A colour index past the table still fades, to opaque black, so the picture does not stay
        // visible where the script wanted it covered.
        if (a[1] >= FADE_COLOR_COUNT) {
            FadeOut(float(a[0]) * 0.001f, FADE_OPAQUE_BLACK, FADE_MODE_DEFAULT);
            break;
        }
        const FadeColor& c = FADE_COLORS[a[1]];
        // Packs the colour as A, R, G, B from the top byte down: row 3 (40, 140, 255, 35) becomes
        // 0x23288CFF.
        FadeOut(float(a[0]) * 0.001f, uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b, c.mode);
        break;
    }
    case 13:
        ScaleSoundCategory(script, a);
        break;
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
        RunSoundEvent(script, event);
        break;
    case 20:
        MapEnvFade(a[0], a[1], float(a[2]) / 1000.0f);
        break;
    case 21: {
        // With arguments 250 and 1500 this sends 2.5 * 32 = 80 and 1.5 seconds.
        float values[2] = {float(a[0]) * 0.01f * 32.0f, float(a[1]) / 1000.0f};
        Publish(UI_MSG_CAMERA_SET, values);
        break;
    }
    case 22: {
        float values[3] = {float(a[0]), float(a[1]) * 0.01f, float(a[2]) / 1000.0f};
        Publish(UI_MSG_CINEMATIC_CAMERA_TRIPLE, values);
        break;
    }
    case 28:
        script->heightOffset = 0.0f;
        break;
    case 34: {
        // This duration arrives in seconds and is turned into milliseconds; the title of statement
        // 76 already carries milliseconds.
        CineText text = {CineScriptGetText(script, a[0]), a[1] * 1000};
        Publish(UI_MSG_CINEMATIC_TEXT, &text);
        break;
    }
    case 40:
    case 41: {
        TArray<wchar_t> line;
        if (!SpeakerLine(script, a[0], a[1], &line))
            break;
        // The text points into `line`, which is freed at the end of this case, so the pointer is
        // good only during the broadcast.
        CineText text = {line.Ptr(), SPEAKER_TEXT_MS};
        Publish(UI_MSG_CINEMATIC_TEXT, &text);
        // SpeakerLine leaves its output untouched on several failures, so the stored line is
        // cleared; otherwise the sound hook could show the second line of an earlier statement.
        if (event.statement == 41 && !SpeakerLine(script, a[0], a[2], &s_secondLine))
            s_secondLine.Clear();
        break;
    }
    case 27:
    case 37:
    case 44:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
        RunCharacterEvent(script, event);
        break;
    case 76: {
        CineTitle title = {CineScriptGetText(script, a[0]), CineScriptGetText(script, a[1]), a[2]};
        Publish(UI_MSG_CINEMATIC_TITLE, &title);
        break;
    }
    case 82:
        PostProcEffectBlendIn(float(a[0]) / 1000.0f);
        break;
    // The screen effect's first value is its bloom, and its levels are the zoom trail's amount and
    // zoom.
    case 83:
        PostProcEffectSetBloom(float(a[0]) / 100.0f);
        break;
    case 84:
        PostProcEffectSetMotionBlur(float(a[0]) / 100.0f, float(a[1]) / 100.0f);
        break;
    case 85:
        PostProcEffectBlendOut(float(a[0]) / 1000.0f);
        break;
    case 86: {
        // Stays black when the index in the third argument is past the table. The table's alpha
        // and mode are not used here; the two levels come from the arguments.
        uint32_t color = 0;
        if (a[2] < FADE_COLOR_COUNT) {
            const FadeColor& c = FADE_COLORS[a[2]];
            color = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        }
        PostProcEffectSetColor(float(a[0]) / 100.0f, color, float(a[1]) / 100.0f);
        break;
    }
    case 89:
        // A script may run before its map has loaded; the terrain switch needs one.
        if (MapIsCreated())
            MapEnableTerrainUpdates(a[0] != 0);
        else
            LogMsg(2, "Cinematic terrain switch without a map ignored");
        break;
    case 90:
        Repeat(script, event);
        break;
    default:
        break;
    }
}

}  // namespace

// Copies the bits instead of converting the number: 0x3F800000 gives 1.0f. Record arguments are
// uint32_t, so converted values are kept in them as float bits. ICineBits is the inverse.
float ICineFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

uint32_t ICineBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

CineScript* CineScriptCreate(uint32_t bytes, const uint8_t* data) {
    CineScript* script = MemNewObject<CineScript>(__FILE__, __LINE__);
    script->startFov = CINE_DEFAULT_FOV;
    ICineScriptParse(script, bytes, data);
    SndRegisterScriptFunc(OnSoundScript, SOUND_HOOK_KEY, 0);
    SndSetParam(SOUND_PARAM_CINEMATIC, 1);
    return script;
}

// Saves the sound volumes and the starting camera. It has to run before statement 13 can change a
// scale, because CineScriptRestoreSound writes these saved volumes back.
void CineScriptStart(CineScript* script) {
    ASSERT(script);
    script->flags |= CINE_SCRIPT_STARTED;
    for (uint32_t type = 0; type < CINE_SOUND_TYPES; ++type) {
        script->savedVolumes[type] = SndGetTypeVolume(type);
        SndSetTypeScale(type, 1.0f, 0);
    }
    ReadStartCamera(script);
}

// Queues a scene's records at the current clock, sending each to the timed queue or the camera
// tracks and ignoring other statements. Scene 0 is queued without touching the clock or camera;
// scene 1 restarts the clock at 0 and reads the camera again.
void CineScriptStartScene(CineScript* script, uint32_t scene) {
    ASSERT(script);
    if (scene >= script->scenes.Count())
        return;
    if (scene == 1) {
        script->clock = 0.0f;
        ReadStartCamera(script);
        script->flags |= CINE_SCRIPT_FIRST_SCENE;
    }
    // These three events hold the current angle, field of view and look-at point at the scene's
    // start time. They go in before the scene's own camera records, which then have a state to
    // start from.
    if (scene >= 1) {
        // The camera blends from where it stands.
        CineCameraAddAngle(script, script->clock, 23, 0, script->angle);
        CineCameraAddFov(script, script->clock, 25, 0, script->fov, 0);
        CineCameraAddLookAt(script, script->clock, 30, CINE_EVENT_PREPARED, 0, 0, 0, script->lookAt);
    }
    const CineScene range = script->scenes[scene];
    for (uint32_t i = range.first; i < range.first + range.count; ++i) {
        const CineRecord& record = script->records[i];
        // Record times count from the start of the scene: at clock 12.5, a record at 2.0 is due at
        // 14.5.
        float due = script->clock + record.time;
        if (IsTimedStatement(record.statement))
            AddTimed(script, {due, record.statement, record.group, {record.a[0], record.a[1], record.a[2]}}, nullptr);
        else if (IsCameraStatement(record.statement))
            CineCameraAddRecord(script, due, record);
    }
}

// Moves the clock first and brings the camera to it, then runs due events in queue order.
void CineScriptAdvance(CineScript* script, float dt) {
    ASSERT(script);
    script->clock += dt;
    CineCameraUpdate(script);
    // Only the events due when the advance began run now: a repeat whose copies fall due at once
    // runs them in the next advance, never in a loop within this one.
    TArray<CineTimedEvent>& events = script->timedEvents;
    uint32_t due = 0;
    // Only the front of the queue is taken, up to the first event still in the future.
    while (due < events.Count() && events[due].due <= script->clock)
        ++due;
    if (!due)
        return;
    // The due events are copied out and removed before any of them runs, because Repeat inserts
    // into the queue and may move its storage. With 2 of 5 events due, the other 3 move to the
    // front and the count becomes 3.
    TArray<CineTimedEvent> running;
    running.AddRange(events.Ptr(), due);
    events.Move(0, due, events.Count() - due);
    events.SetCount(events.Count() - due);
    for (const CineTimedEvent& event : running)
        RunEvent(script, event);
}

// Clearing the queue along with setting the flag makes CineScriptIsDone true at once, whereas
// CineScriptFinish lets pending events run first.
void CineScriptSkip(CineScript* script) {
    ASSERT(script);
    script->flags |= CINE_SCRIPT_ENDED;
    script->timedEvents.SetCount(0);
    ICineCameraReset(script);
}

void CineScriptFinish(CineScript* script) {
    ASSERT(script);
    script->flags |= CINE_SCRIPT_ENDED;
}

// Both conditions are needed: an empty queue alone may just be a pause between scenes. After
// CineScriptFinish, a pending repeat keeps the script unfinished until its rounds are used up.
bool CineScriptIsDone(const CineScript* script) {
    return (script->flags & CINE_SCRIPT_ENDED) && !script->timedEvents.Count();
}

void CineScriptRestoreSound(CineScript* script) {
    ASSERT(script);
    if (!(script->flags & CINE_SCRIPT_SOUND_SCALED))
        return;
    for (uint32_t type = 0; type < CINE_SOUND_TYPES; ++type) {
        SndSetTypeVolume(type, script->savedVolumes[type]);
        SndSetTypeScale(type, 1.0f, 0);
    }
}

// Undoes the script's effects on characters, sound and screen, then frees it. Null is accepted.
void CineScriptDestroy(CineScript* script) {
    if (!script)
        return;
    // Lip movement is stopped before the sounds that drive it are stopped and their handles
    // closed.
    for (uint32_t agent : script->lipSyncAgents)
        AvCharStopLipSync(agent);
    for (HSound sound : script->sounds) {
        SndStop(sound, SOUND_STOP_FADE_MS);
        HandleClose(sound);
    }
    SndSetParam(SOUND_PARAM_CINEMATIC, 0);
    SndUnregisterScriptFunc(SOUND_HOOK_KEY);
    // Every registered character goes back to full opacity, whether or not statement 37 faded it.
    // This reads the script's tokens, so it must come before the script is deleted.
    for (uint32_t token : script->charTokenNumbers) {
        uint32_t agent = TokenAgent(script, token);
        if (agent)
            AvCharFadeTo(agent, 1.0f, 0);
    }
    MemDeleteObject(script);
    // The stored line lives outside the script, so it is cleared separately, after the hook that
    // reads it has been unregistered.
    s_secondLine.Clear();
    PostProcEffectBlendOut(0.0f);
    for (uint32_t type = 0; type < CINE_SOUND_TYPES; ++type)
        SndSetTypeScale(type, 1.0f, SOUND_SCALE_RETURN_MS);
}
