// The in-game view's inside: its state, which outlives each view (the creation resets what it
// names), and the parts of its procedure that live in files of their own.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "ui/game/gmview.h"

struct CharCliHeroActive;

// View flags.
const uint32_t GM_VIEW_MOUSE_MOVED = 0x1;             // the hover test may set the hover agent
const uint32_t GM_VIEW_PANEL_HOVER = 0x2;             // a panel hovers an agent
const uint32_t GM_VIEW_SKILL_USE_LOG = 0x4;           // skill uses go to the chat log
const uint32_t GM_VIEW_EXAMINE = 0x8;                 // a game master examines every new target
const uint32_t GM_VIEW_MATCH_OFFERED = 0x10;          // the match introduction had its chance
const uint32_t GM_VIEW_MAP_NAME_AFTER_CINEMATIC = 0x20;
const uint32_t GM_VIEW_WAIT_GUILD = 0x40;             // the map-name label waits for the guild data
const uint32_t GM_VIEW_DOUBLE_CLICK_NO_INTERACT = 0x80;
const uint32_t GM_VIEW_MOUSE_OVER = 0x100;            // the mouse is over the view, not a child
const uint32_t GM_VIEW_DRAG_OVER = 0x200;
const uint32_t GM_VIEW_NO_CLICK_TO_MOVE = 0x400;
const uint32_t GM_VIEW_AGENTS_IN_MAP_MODELS = 0x800;  // the map's reflections take the agents
const uint32_t GM_VIEW_CLEAR = 0x1000;                // the world's render clears first
const uint32_t GM_VIEW_LABELS_FIRST = 0x4000;
const uint32_t GM_VIEW_LABELS_SECOND = 0x8000;
const uint32_t GM_VIEW_ACTIONS_SUPPRESSED = 0x10000;
const uint32_t GM_VIEW_CONCISE_TOGGLE = 0x20000;      // concise skill texts flipped while "D" is held
const uint32_t GM_VIEW_WAIT_CINEMATIC = 0x40000;      // waiting for the opening cut-scene
const uint32_t GM_VIEW_WORLD_MAP_OPEN = 0x80000;

// The preferences behind GM_VIEW_LABELS_FIRST and GM_VIEW_LABELS_SECOND.
const uint32_t GM_VIEW_PREF_LABELS_FIRST = 89;
const uint32_t GM_VIEW_PREF_LABELS_SECOND = 90;

// The world's up is negative z.
const Vec3 GM_VIEW_WORLD_UP = {0, 0, -1};

// Control codes the view's own steps name.
const uint32_t GM_VIEW_CHILD_CINEMATIC = 1;
const uint32_t GM_VIEW_CHILD_ERROR = 4;
const uint32_t GM_VIEW_CHILD_PARTY_MESSAGE = 6;
const uint32_t GM_VIEW_CHILD_CHAT = 12;
const uint32_t GM_VIEW_CHILD_COMPASS = 13;
const uint32_t GM_VIEW_CHILD_LEVEL_PROGRESS = 79;
const uint32_t GM_VIEW_CHILD_MISSION_STATUS = 85;
const uint32_t GM_VIEW_CHILD_PARTY = 89;
const uint32_t GM_VIEW_CHILD_REDIRECT = 90;
const uint32_t GM_VIEW_CHILD_ITEM_DROP_CONFIRM = 91;
const uint32_t GM_VIEW_CHILD_HINTS = 95;
const uint32_t GM_VIEW_CHILD_NOTICES = 96;
// The notices' queue's notification that ends the program.
const uint32_t GM_VIEW_NOTICES_NOTIFY_QUIT = 11;
const uint32_t GM_VIEW_CHILD_SCORE_SUMMARY = 100;
const uint32_t GM_VIEW_CHILD_GOLD_DROP = 105;
const uint32_t GM_VIEW_CHILD_ITEM_DROP_SPLIT = 106;
const uint32_t GM_VIEW_CHILD_TRADE_BUTTON = 112;
const uint32_t GM_VIEW_CHILD_WORLD_MAP = 133;
const uint32_t CONTROL_PARTY_SPAWNED = 134;

struct GmViewState {
    uint32_t flags;
    // One byte per control code: bit n set = hidden by show type n.
    uint8_t hideMasks[CONTROL_DIRECTLY_MAPPED_TERM];
    // The camera of the last frame; its field of view is the last one a camera could take.
    Vec3 eye;
    Vec3 target;
    float fov;
    Vec2 mousePoint;  // in the view's projection space
    Vec2 size;
    uint32_t lastHoverKind;
    uint32_t renderTick;
    // Interactions refused on maps that explain them; decays by a second a second.
    float selectFails;
    // An observer's further party windows (CONTROL_PARTY_SPAWNED) open now.
    uint32_t partyCopies;
    // When the last trade ended (game clock, ms): an item dropped soon after asks first.
    uint32_t lastTradeMs;
    // The agent whose interaction windows are open (a vendor, a non-player character); 0 for none.
    uint32_t vendorAgent;
    // The screen-effect preset a game master's key showed last; 0 when the effect is off.
    uint32_t devScreenPreset;
    // The start of the map's first start list a game master's key walked to last.
    uint32_t devMapStart;
};

GmViewState* IGmViewGet();

// The map entered, as the view's steps read it.
struct GmViewMap {
    uint32_t id;
    uint32_t kind;
    const ConstMissionClientData* record;  // null without a map
    bool observer;

    bool Game() const { return kind == MISSION_MAP_GAME; }
    bool Outpost() const { return kind == MISSION_MAP_OUTPOST; }
    uint32_t World() const { return record ? record->world : WORLDS; }
    uint32_t Flags() const { return record ? record->flags : 0; }
    // Word 3 of the record: the map's type, which is also its icon's.
    uint32_t Type() const { return record ? record->kind : 0; }
    // Guild halls have their own type, or word 10 of the record set.
    bool GuildHall() const { return record && (record->kind == MAP_TYPE_GUILD_HALL || record->small[2]); }

    static const uint32_t MAP_TYPE_GUILD_HALL = 4;
};
GmViewMap IGmViewGetMap();
// Whether the player switched the child of `controlCode` off in the customization.
bool IGmViewSwitchedOff(uint32_t controlCode);
// Raises (`on`) or clears the view flags of `flag`.
void IGmViewSetFlag(uint32_t flag, bool on);
// The mouse, or a drag, is at `point` of the view: a new point lets the hover test pick again.
void IGmViewNoteMousePoint(Vec2 point);

// Shows the name labels the view flags ask for.
void IGmViewApplyNameLabels();
// Shows the labels of nearby agents that the preferences ask for on this map.
void IGmViewApplyNearLabels();
// Offers the match introduction, once per map: the first call after the opening cut-scene, or at
// creation without one.
void IGmViewOfferMatch(uint32_t view);

// The creation and destruction sequences (message 9, with the create parameter, and 11).
void IGmViewCreate(uint32_t view, uint32_t connectFlags);
void IGmViewDestroy(uint32_t view);
// Shows the coded `text` in the error popup, which replaces the one shown, then fades and goes.
void IGmViewShowError(uint32_t view, const wchar_t* text);

// Destroys every child of `view` with control code `code`.
void IGmViewDestroyChildren(uint32_t view, uint32_t code);

// --- World map ---

// The view's timer that ends the world map's opening.
const uint32_t GM_VIEW_TIMER_WORLD_MAP = 1;
// The world map has faded in: the heads-up panels hide and the view takes no more commands.
void IGmViewWorldMapOpened(uint32_t view);
// The world map asked to close: it fades out. Whether `notify` was the map's.
bool IGmViewWorldMapNotify(uint32_t view, const FrameNotifyRecord& notify);

// --- Party windows ---

// A notification of a party window (child 89 or CONTROL_PARTY_SPAWNED): an observer's close, a
// further window asked for, the mission selection asked for; or the closing of the party's
// message dialog. Whether it was taken.
bool IGmViewPartyNotify(uint32_t view, FrameNotifyRecord* notify);
// Adds `player`'s character to the friend client's local list `kind` (3 party members, 4 trade
// partners), so that the friends window offers the players met.
void GmViewAddRecentPlayer(uint32_t player, uint32_t kind);
// An observer's parties were replaced: the party window is made anew, hidden unless the observer
// keeps the party windows shown, and the map window opens.
void IGmViewRebuildObserverParty(uint32_t view);
// The own party became engaged or no longer is: the party windows and the battle guide follow.
void IGmViewPartyEngaged(uint32_t view, bool engaged);
// The server offers the party a redirect: the redirect popup is made anew.
void IGmViewOpenRedirect(uint32_t view);

// --- Party tags and hero reminders ---

// In the outposts that show them, tags every other group's leader among the players in view;
// elsewhere nothing.
void IGmViewCreatePartyTags(uint32_t view, const GmViewMap& map);
// Renews the party tag over `player`'s agent: it goes, and comes back while the player leads a
// group of its own and the map shows party tags.
void IGmViewTagPlayer(uint32_t view, const GmViewMap& map, uint32_t player);
// Prints the chat reminders of every hero of the account: unspent attribute points, and in
// game maps an empty skill bar and no weapon.
void IGmViewRemindHeroes(const GmViewMap& map);
// Prints the reminders of a hero just activated.
void IGmViewRemindHero(const GmViewMap& map, const CharCliHeroActive& hero);
// Tells in the chat what a hero does after the player changed its behaviour.
void IGmViewReportHeroBehaviour(const CharCliHeroActive& hero);

// --- Camera and world ---

// Makes the camera (eye, target, field of view in radians) the view's 3D view and checks the
// frustum; a field of view a camera cannot take keeps the last one.
void GmViewApplyCamera(uint32_t view, const Vec3& eye, const Vec3& target, float fov);
// The view's render message: the world's models for this frame, the hover and the cursor.
void GmViewRender(uint32_t view, float dt);
// The view's viewport: the world through post-processing, from the lists GmViewRender left.
void GmViewComposeWorld();
// Forgets the lists GmViewRender left: their models belong to the agents and the map, which can go
// with the view, and a later view composes before its first render.
void GmViewRenderForget();
