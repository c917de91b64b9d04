// The cut-scene script: the byte stream the game server sends, parsed into timed records grouped
// into scenes, position and character tokens and a pool of coded texts; at run time its clock, the
// timed events of the started scenes (fades, texts, sounds, animations, screen effects) and the
// three camera tracks that give the game camera its position, look-at point and field of view.
// The cinematic client (cinematiccli.h) creates, starts, advances, skips and destroys scripts, all
// on the thread that pumps the main event context.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "sound/sound.h"

// --- UI messages the script publishes ---

const uint32_t UI_MSG_CINEMATIC_GET_CAMERA = 0x1000006E;  // CineGameCamera, filled by the game camera
const uint32_t UI_MSG_CAMERA_SET = 0x10000070;            // {f32 value, f32 seconds}
const uint32_t UI_MSG_CINEMATIC_CAMERA_TRIPLE = 0x10000071;  // {f32, f32, f32 seconds}
const uint32_t UI_MSG_CINEMATIC_TEXT = 0x10000076;        // CineText
const uint32_t UI_MSG_CINEMATIC_TITLE = 0x10000077;       // CineTitle
const uint32_t UI_MSG_CINEMATIC_FADE_IN = 0x1000007B;     // {f32 seconds}
const uint32_t UI_MSG_CINEMATIC_FADE_OUT = 0x1000007C;    // CineFadeOut

struct CineGameCamera {
    Vec3* position;
    Vec3* lookAt;
    float* fov;
};

struct CineText {
    const wchar_t* text;  // coded
    uint32_t ms;
};

struct CineTitle {
    const wchar_t* first;  // coded
    const wchar_t* second;
    uint32_t ms;
};

struct CineFadeOut {
    float seconds;
    uint32_t color;  // A << 24 | R << 16 | G << 8 | B
    uint32_t mode;
};

// --- The statement table ---

const uint32_t CINE_STATEMENTS = 95;
const uint32_t CINE_DEF_FIELDS_MAX = 4;

enum CineValueType : uint8_t { CINE_BYTE, CINE_U16, CINE_U32, CINE_TEXT };
// How a field's value is stored: as read, as a float of its signed value, or as degrees (signed by
// the field's width) turned into radians in (-pi, pi].
enum CineConversion : uint8_t { CINE_RAW, CINE_FLOAT, CINE_ANGLE };

struct CineField {
    uint8_t slot;  // argument 0 to 3
    CineValueType type;
    CineConversion conversion;
};

struct CineStatementDef {
    bool timed;  // starts with group, scene and time; the position tokens (8, 9) do not
    uint32_t fieldCount;
    CineField fields[CINE_DEF_FIELDS_MAX];
};

// The definition of `statement` (below CINE_STATEMENTS), null when it has none.
const CineStatementDef* CineStatementGetDef(uint32_t statement);

// The angle conversion of `degrees`: radians reduced into (-pi, pi].
float CineDegreesToRadians(int32_t degrees);

// --- The script ---

struct CineRecord {
    uint32_t statement;
    uint32_t group;
    uint32_t scene;
    float time;      // seconds from the start of the scene
    uint32_t a[4];   // raw values, or float bits for the converted ones
};

struct CineScene {
    uint32_t first;
    uint32_t count;
};

struct CinePositionToken {
    bool defined;
    Vec3 point;
};

struct CineCharToken {
    uint32_t token;
    uint32_t agent;
    uint32_t name;  // offset in the string pool
};

// The angle the camera looks from: distance, yaw, pitch and the statement's flag byte.
struct CineAngle {
    float distance;
    float yaw;
    float pitch;
    uint32_t flags;
};

struct CineAngleEvent {
    float time;
    uint32_t statement;  // 23 or 24
    uint32_t eventFlags;
    CineAngle angle;
};

struct CineFovEvent {
    float time;
    uint32_t statement;  // 25 or 26
    uint32_t eventFlags;
    float fov;
    uint32_t flags;
};

struct CineLookAtEvent {
    float time;
    uint32_t statement;  // 29 to 33
    uint32_t eventFlags;
    uint32_t token;
    uint32_t flags;
    uint32_t relativeToken;
    Vec3 point;
};

struct CineTimedEvent {
    float due;
    uint32_t statement;
    uint32_t group;
    uint32_t a[3];
};

// Script flags.
const uint32_t CINE_SCRIPT_FIRST_SCENE = 0x1;
const uint32_t CINE_SCRIPT_LOOK_AT_MOVING = 0x2;
const uint32_t CINE_SCRIPT_SOUND_SCALED = 0x4;
const uint32_t CINE_SCRIPT_STARTED = 0x8;
const uint32_t CINE_SCRIPT_ENDED = 0x10;

// Camera event flags.
const uint32_t CINE_EVENT_PREPARED = 0x80;
const uint32_t CINE_EVENT_FOLLOW = 0x40;
const uint32_t CINE_EVENT_BLEND = 0x20;
const uint32_t CINE_EVENT_HOLD = 0x10;
const uint32_t CINE_EVENT_EASE_CUBE_ROOT = 0x08;
const uint32_t CINE_EVENT_YAW_UP = 0x04;
const uint32_t CINE_EVENT_YAW_DOWN = 0x02;
const uint32_t CINE_EVENT_EASE_CUBIC = 0x01;

// Flags CineCameraGet adds to the caller's.
const uint32_t CINE_CAMERA_LOOK_AT_MOVING = 0x2;

const float CINE_DEFAULT_FOV = 1.308997f;  // 75 degrees
const uint32_t CINE_SOUND_TYPES = 5;

struct CineScript {
    float heightOffset;
    CineAngle angle;
    CineAngle startAngle;
    float fov;
    float startFov;
    Vec3 lookAt;
    Vec3 startLookAt;
    Vec3 lastPosition;  // the camera's last position, kept while the distance is 0
    TArray<CineScene> scenes;
    TArray<uint32_t> charTokenNumbers;
    TArray<CineRecord> records;
    // The tracks in time order; the first event of each is the current one.
    TArray<CineAngleEvent> angleEvents;
    TArray<CineFovEvent> fovEvents;
    TArray<CineTimedEvent> timedEvents;
    TArray<CineLookAtEvent> lookAtEvents;
    uint32_t flags;
    TArray<uint32_t> lipSyncAgents;
    TArray<HSound> sounds;
    float savedVolumes[CINE_SOUND_TYPES];
    TArray<wchar_t> pool;
    float clock;
    TArray<CineCharToken> charTokens;
    CinePositionToken positionTokens[256];
};

// --- Building (cinescriptparse.cpp) ---

// A new script parsed from `bytes` bytes at `data` (either may be empty): what parses before a
// malformed statement is kept and the rest logged and dropped. The sound hooks are set.
CineScript* CineScriptCreate(uint32_t bytes, const uint8_t* data);
// Registers character token `token` for `agent` named `name`, replacing one of the same number.
void CineScriptAddCharToken(CineScript* script, uint32_t token, uint32_t agent, const wchar_t* name);
// The character token `token`, null when none.
const CineCharToken* CineScriptFindCharToken(const CineScript* script, uint32_t token);
// The pool text at `offset`, an empty text past the pool.
const wchar_t* CineScriptGetText(const CineScript* script, uint32_t offset);

// --- Running (cineplayer.cpp) ---

void CineScriptStart(CineScript* script);
// Schedules the records of scene `scene`; nothing past the scene table.
void CineScriptStartScene(CineScript* script, uint32_t scene);
// Moves the clock by `dt` seconds, the camera tracks with it, and runs the timed events now due.
void CineScriptAdvance(CineScript* script, float dt);
// Ends at once: events dropped, camera back where it started.
void CineScriptSkip(CineScript* script);
// Ends once the timed events have run.
void CineScriptFinish(CineScript* script);
bool CineScriptIsDone(const CineScript* script);
void CineScriptRestoreSound(CineScript* script);
// Stops what the script started (sounds, lip movement, opacity, screen effect) and frees it.
void CineScriptDestroy(CineScript* script);

// --- The camera (cinecamera.cpp) ---

// The game camera's angle, field of view and look-at point.
void CineCameraRead(CineAngle* angle, float* fov, Vec3* lookAt);
// A camera event of a record at `time`.
void CineCameraAddRecord(CineScript* script, float time, const CineRecord& record);
void CineCameraAddAngle(CineScript* script, float time, uint32_t statement, uint32_t eventFlags, const CineAngle& angle);
void CineCameraAddFov(CineScript* script, float time, uint32_t statement, uint32_t eventFlags, float fov,
                      uint32_t flags);
void CineCameraAddLookAt(CineScript* script, float time, uint32_t statement, uint32_t eventFlags, uint32_t token,
                         uint32_t flags, uint32_t relativeToken, const Vec3& point);
// Brings the three tracks to the script's clock.
void CineCameraUpdate(CineScript* script);
// The camera of the script; adds CINE_CAMERA_LOOK_AT_MOVING to `*flags` while the look-at moves.
void CineCameraGet(CineScript* script, Vec3* position, Vec3* lookAt, float* fov, uint32_t* flags);

// --- Limits on what a server's script can make the client hold ---

const uint32_t CINE_EVENTS_MAX = 4096;
const uint32_t CINE_CHAR_TOKENS_MAX = 1024;
