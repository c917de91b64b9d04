// The Game frame of uigame.h.
#include "ui/uigame.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/agent/agent.h"
#include "client/agentview/avmanager.h"
#include "client/chat/chatcli.h"
#include "client/composite/composite.h"
#include "client/download/dnapi.h"
#include "client/friend/friendcli.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionmanifest.h"
#include "client/party/partycli.h"
#include "client/pref/pref.h"
#include "engine/const/constmission.h"
#include "engine/gr/grfont.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/net/services/gameterritory.h"
#include "engine/text/text.h"
#include "sound/sound.h"
#include "ui/char/uichlist.h"
#include "ui/game/charcreate/charcreate.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/gmview.h"
#include "ui/uiapi.h"
#include "ui/uidistrictcountscontext.h"
#include "ui/uidlgnetcancel.h"
#include "ui/uidnstat.h"
#include "ui/uierror.h"
#include "ui/uigamebox.h"
#include "ui/uiint.h"
#include "ui/uiloading.h"
#include "ui/uipregame.h"
#include "ui/uireconnect.h"
#include "ui/uitravel.h"

namespace {

// s_flags: a character is being prepared for creation or play, a player-versus-player one; the
// pending logout is a full one (back to the login page); a logout is pending.
const uint32_t UI_GAME_PREPARING = 0x1;
const uint32_t UI_GAME_PREPARING_PVP = 0x2;
const uint32_t UI_GAME_FULL_LOGOUT = 0x4;
const uint32_t UI_GAME_LOGOUT_PENDING = 0x8;

// Connect flags of a map: entered without a loading screen to hand over from.
const uint32_t UI_CONNECT_NO_LOADING_SCREEN = 0x1;

const uint32_t UI_GAME_CHAR_CREATE_DEPTH = 1;
// The friend status a created character enters the world with.
const uint32_t UI_CREATED_FRIEND_STATUS = 4;

const uint32_t UI_SCREEN_MSG_CLOSE = 70;

// What the product's dialogs tell their parent.
// The player's online status once out of the world.
const uint32_t UI_FRIEND_STATUS_OFFLINE = 0;
const uint32_t UI_NOTIFY_CONFIRM = 6;
const uint32_t UI_NOTIFY_CANCEL = 7;

// Reasons of leaving the game that need no word to the player.
const uint32_t UI_LEFT_NORMALLY = 1;
// The connection was lost: the game may still be rejoined.
const uint32_t UI_LEFT_CONNECTION_LOST = 7;

// Travel errors that end the connection to the login server, respectively send the player to the
// account page.
const uint32_t UI_TRAVEL_ERROR_LOGIN = 1;
const uint32_t UI_TRAVEL_ERROR_ACCOUNT_A = 106;
const uint32_t UI_TRAVEL_ERROR_ACCOUNT_B = 116;
const uint32_t UI_TEXT_ACCOUNT_NEEDED = 1260;
const uint32_t UI_ACCOUNT_EDIT_STYLE_NEEDED = 0x4000;
// Byte offsets in the record that OnTravelError fills for the error dialog; the error code itself
// goes at offset 0.
const uint32_t UI_TRAVEL_RECORD_FLAG = 12;
const uint32_t UI_TRAVEL_RECORD_ADDRESS = 56;
// Travel errors after which the game last played may still be rejoined.
const uint32_t UI_TRAVEL_ERROR_REJOINABLE_A = 5;
const uint32_t UI_TRAVEL_ERROR_REJOINABLE_B = 187;

const uint32_t UI_GAME_CHILD_RECONNECT_STYLE = 0x20;
const uint32_t UI_TEXT_RECONNECT_AFTER_LEAVING = 47342;
const uint32_t UI_TEXT_RECONNECT_AFTER_ERROR = 47343;

// The last visited districts, outposts only (map types 4 and 19 are not districts).
const uint32_t UI_PREF_VALUE_LAST_NON_INT_LANGUAGE = 5;
const uint32_t UI_PREF_VALUE_LAST_NON_INT_TERRITORY = 6;
const uint32_t UI_MAP_KIND_OUTPOST = 0;
const uint32_t UI_MAP_TYPE_NO_DISTRICT_A = 4;
const uint32_t UI_MAP_TYPE_NO_DISTRICT_B = 19;
const uint32_t UI_DISTRICT_LANGUAGES = 11;

// GameCreate subscribes the frame to each of these, so a new broadcast needs an entry here as well
// as its handling in UiGameProc. The travel requests have no case there and go through the default
// branch to UiTravelFromMessage.
const uint32_t UI_GAME_MESSAGES[] = {
    UI_MSG_CONTROLLED_CHAR_CHANGED, UI_MSG_AGENT_INIT_REPORTING, UI_MSG_CINEMATIC_STARTED,
    UI_MSG_MAP_LOAD,                UI_MSG_LOGOUT,               UI_MSG_GAME_DISCONNECTED,
    UI_MSG_MISSION_TRAVEL_ERROR,    UI_MSG_MAP_TRAVEL_START,     UI_MSG_PARTY_TEXT, UI_MSG_SERVER_DIALOG_TEXT,
    UI_MSG_QUERY_UI_STATE,          UI_MSG_TRAVEL_TO_FIXED_MAP,  UI_MSG_TRAVEL_TO_INSTANCE,
    UI_MSG_TRAVEL_TO_PARTICIPANT_MAP, UI_MSG_TRAVEL_LEAVE_INSTANCE, UI_MSG_TRAVEL_TO_MAP, UI_MSG_CHAR_SUMMARY_REFRESH,
    UI_MSG_GAME_VIEW_CLOSE,         UI_MSG_MANIFEST_SKILLS_READY, UI_MSG_CANCEL_CONNECT,
};

// Counts the living Game frames. The flags and modes below belong to the whole program and not to
// a frame, so a second frame would overwrite the first one's state; creation and destruction
// assert that there is one at most.
uint32_t s_game;
uint32_t s_flags;
// Taken from the last map that loaded successfully. CreateView and the cinematic message read it
// to decide who closes the loading screen.
uint32_t s_missionConnectFlags;
// The mode still waiting to be set, with the count of time messages seen since it was requested. A
// newer request replaces the mode and starts the count again.
uint32_t s_downloadMode;
uint32_t s_downloadModeFrameCount;

// A child on its way out can still be found by its code. Counting it as gone lets GameState report
// the screen that remains.
bool Alive(uint32_t frameId, uint32_t code) {
    uint32_t child = FrameGetChild(frameId, code);
    return child && !FrameIsDestroying(child);
}

// The mode takes effect on the second time message: one frame after the screen change.
void RequestDownloadMode(uint32_t frameId, uint32_t mode) {
    s_downloadMode = mode;
    s_downloadModeFrameCount = 0;
    FrameSubscribe(frameId, FRAME_MSG_TIME);
}

// The first time message raises the count from 0 to 1 and returns; the second raises it to 2, sets
// the mode and ends the subscription. Without that last step a third message would fail the
// assertion.
void OnTime(uint32_t frameId) {
    ASSERT(s_downloadModeFrameCount < 2);
    if (++s_downloadModeFrameCount < 2)
        return;
    DownloadSetMode(s_downloadMode);
    FrameUnsubscribe(frameId, FRAME_MSG_TIME);
}

// The answer starts at 0 and its address travels as the message's value, so a question that no
// frame answers counts as no. The callers rely on this when no creation wizard exists.
uint32_t Query(uint32_t msgId) {
    uint32_t answer = 0;
    FrameBroadcast(msgId, nullptr, reinterpret_cast<uintptr_t>(&answer));
    return answer;
}

void PublishInWorld(uint32_t inWorld) {
    UiMsgInWorld data = {inWorld, 0};
    FrameBroadcast(UI_MSG_IN_WORLD_CHANGED, &data, 0);
}

// A command line that gives account, password and character signs in by itself. The password
// goes from the start record once the login request holds it, so that the login page shown again
// after a logout waits for the player.
void SignInFromStartRecord(uint32_t pregame) {
    ClientStartInfo* start = UiGetStartInfo();
    const wchar_t* account = MissionCliGetAccountName();
    if (!start || !*account || !start->password[0] || !start->securityCharacterName[0])
        return;
    // The login record points into the start record instead of holding a copy, so the password may
    // be wiped only after the message has been sent. Wiping it first would hand over an empty
    // password.
    UiPregameAutoLogin login = {account, start->password, start->securityCharacterName};
    FrameSendMessage(pregame, UI_PREGAME_MSG_AUTO_LOGIN, &login, nullptr);
    MemWipe(start->password, sizeof(start->password));
}

void CreatePregame(uint32_t frameId) {
    s_flags = 0;
    RequestDownloadMode(frameId, DOWNLOAD_MODE_PREGAME);
    // This removes every child, open dialogs included. A caller with something to tell the player
    // must create its dialog after this, as OnReconnectNotify does when a rejoin fails.
    FrameDestroyChildren(frameId);
    uint32_t pregame = FrameCreate(frameId, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc,
                                   const_cast<wchar_t*>(MissionCliGetAccountName()), L"Pregame");
    SignInFromStartRecord(pregame);
    FrameBroadcast(UI_MSG_LOGIN_SHOWN, nullptr, 0);
}

void ReturnToLogin(uint32_t frameId) {
    ChatCliShutdown();
    FriendCliSetStatus(UI_FRIEND_STATUS_OFFLINE);
    GcLogout();
    PublishInWorld(0);
    CreatePregame(frameId);
}

// Goes back to the pre-game screen without ending the chat or the login session, which
// ReturnToLogin does end. The screen gets a null parameter here, where CreatePregame passes the
// account name.
void ReturnToCharSelect(uint32_t frameId) {
    FriendCliSetStatus(UI_FRIEND_STATUS_OFFLINE);
    PublishInWorld(0);
    s_flags = 0;
    RequestDownloadMode(frameId, DOWNLOAD_MODE_PREGAME);
    FrameDestroyChildren(frameId);
    FrameCreate(frameId, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc, nullptr, L"Pregame");
}

// The agent views stand on the current map: they end before it goes, also when a new map takes
// its place.
void EndAgentViews() {
    if (ManagerIsStarted())
        AvShutdown();
}

// The character's summary keeps where it was, unless the character was being made.
void LeaveWorld() {
    // The flag covers creation while it runs. Once the wizard reports a cancel the flag is already
    // cleared, and the wizard's own answer takes its place. The wizard must therefore still exist
    // when this is called, which is why OnLeftGame destroys it only afterwards.
    if (!(s_flags & UI_GAME_PREPARING) && !Query(UI_MSG_QUERY_CHAR_CREATE_CANCELLED))
        UiGameSaveCharSummary(MISSIONS, 0);
    CompositeSetControlledPlayer(nullptr);
    if (MapIsCreated()) {
        EndAgentViews();
        MapDestroy();
    }
    GrFontFlushUnused();
}

void OpenLoadingScreen(uint32_t frameId, MissionTravelStart* start) {
    // The creation map is travelled to behind the pre-game screen. That screen and the wait dialog
    // must survive, because the wizard is later opened over them, so no loading screen replaces
    // them.
    if (s_flags & UI_GAME_PREPARING)
        return;
    s_flags = 0;
    UiDnStatSetEnabled(false);
    FrameDestroyChildren(frameId);
    uint32_t loading =
        FrameCreate(frameId, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_LOADING, LdFrameProc, start, L"Loading");
    FrameSetDepth(loading, 0);
    RequestDownloadMode(frameId, DOWNLOAD_MODE_LOADING);
}

void LoadMap(uint32_t frameId, const MissionMapLoad& load) {
    // A mode requested by the loading screen may still be waiting for its second time message.
    // Without this, OnTime would soon replace the world mode set on the next line with the loading
    // mode.
    FrameUnsubscribe(frameId, FRAME_MSG_TIME);
    DownloadSetMode(DOWNLOAD_MODE_WORLD);
    SndFadeOut(500);
    EndAgentViews();
    bool created = MapCreate(load.fileName, nullptr, 0);
    // The sender may leave this null; otherwise it learns here whether the map could be created.
    // On failure the function stops with the agent views already ended, and the connect flags keep
    // the value of the earlier map.
    if (load.accept)
        *load.accept = created;
    if (!created)
        return;
    s_missionConnectFlags = load.value;
    MapSetId(load.mapId);
    SndSetMusicState(int32_t(load.mapId));
    SndSetMusicParams(load.mapKind == UI_MAP_KIND_OUTPOST, 0);
    // Agents stand anywhere on the map, which the world's bounds must hold.
    MapRect rect;
    MapGetRect(&rect);
    const float bounds[4] = {rect.x0, rect.y0, rect.x1, rect.y1};
    AgentSetWorldBounds(bounds);
    // The views start again only now that the new map and its bounds are in place; EndAgentViews
    // has ended those of the map before.
    AvStartup();
    UiGameWarmUpMap(Vec2{load.x, load.y}, load.rotation);
}

// The district of an outpost is where the player goes back to next time; values a server sent
// outside the tables are not kept.
void RememberDistrict() {
    if (MissionCliGetMap() != UI_MAP_KIND_OUTPOST)
        return;
    uint32_t type = MissionCliGetMapType();
    if (type == UI_MAP_TYPE_NO_DISTRICT_A || type == UI_MAP_TYPE_NO_DISTRICT_B)
        return;
    uint32_t language = MissionCliGetDistrictLanguage();
    int32_t territory = GcGetTerritory();
    bool international = territory == TERRITORY_INTERNATIONAL;
    // Languages 0 to 10 pass, so 11 is refused. The international territory is let through before
    // the range test, and the negative check comes before the cast, which would turn -1 into a
    // huge number.
    if (language >= UI_DISTRICT_LANGUAGES || (!international && (territory < 0 || uint32_t(territory) >= TERRITORIES))) {
        LogMsg(1, "Ui: district language %u, territory %d not remembered", language, territory);
        return;
    }
    PrefSetValue(UI_PREF_VALUE_LAST_DISTRICT_LANGUAGE, language);
    PrefSetValue(UI_PREF_VALUE_LAST_DISTRICT_TERRITORY, uint32_t(territory));
    // The second pair of preferences keeps the last choice that was not international. After a
    // visit to territory 2 and then to the international one, the first pair names the
    // international territory while the second still names 2.
    if (international)
        return;
    PrefSetValue(UI_PREF_VALUE_LAST_NON_INT_LANGUAGE, language);
    PrefSetValue(UI_PREF_VALUE_LAST_NON_INT_TERRITORY, uint32_t(territory));
}

void CreateView(uint32_t frameId) {
    // Both world messages may come for one entry, and the controlled character may change in the
    // world: the view is made once.
    if (FrameGetChild(frameId, UI_GAME_CHILD_GAME_VIEW)) {
        LogMsg(0, "Ui: the world view exists already");
        return;
    }
    // Clears whatever the codes above the loading screen's still hold, such as leftover dialogs.
    // The loading screen itself is outside the range, because it is asked to close further down
    // and not destroyed outright.
    for (uint32_t code = UI_GAME_CHILD_LOADING + 1; code < UI_GAME_CHILDREN; ++code)
        IUiDestroyChild(frameId, code);
    // The connect flags travel as the pointer's value. The view must read the parameter as a
    // number and never follow it as an address.
    uint32_t view = FrameCreate(frameId, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_GAME_VIEW, GmViewProc,
                                reinterpret_cast<void*>(uintptr_t(s_missionConnectFlags)), L"GmView");
    // One below the loading screen's depth of 0, so that the loading screen stays in front of the
    // view until it has closed.
    FrameSetDepth(view, -1);
    // With the flag set, a loading screen that happens to exist is left alone here, and the start
    // of a cinematic closes it. Without the flag one is expected; if it is missing this is only
    // logged, and the view stays usable.
    if (!(s_missionConnectFlags & UI_CONNECT_NO_LOADING_SCREEN)) {
        if (uint32_t loading = FrameGetChild(frameId, UI_GAME_CHILD_LOADING))
            FrameSendMessage(loading, UI_SCREEN_MSG_CLOSE, nullptr, nullptr);
        else
            LogMsg(2,
                   "UI_MSG_AGENT_INIT_REPORTING was received while there was no load screen. (s_flags = %u) "
                   "(s_missionConnectFlags = %u)",
                   s_flags, s_missionConnectFlags);
    }
    UiDnStatSetEnabled(true);
    RememberDistrict();
}

// Only notes what was asked for. The screens change when the disconnect arrives and OnLeftGame
// reads the full-logout flag; until then the pending flag makes GameState report logging out. A
// message without a request changes nothing, and cancelling creation sends just such a one.
void OnLogout(const UiMsgLogout& logout) {
    if (!logout.request)
        return;
    s_flags |= UI_GAME_LOGOUT_PENDING;
    if (logout.complete)
        s_flags &= ~UI_GAME_FULL_LOGOUT;
    else
        s_flags |= UI_GAME_FULL_LOGOUT;
}

bool CanRejoin() {
    return MissionCliReconnectMatches(MissionCliGetCharacter()) != 0;
}

// Takes the world down first and then chooses the next screen. The order of the tests matters: a
// created character about to enter the world leaves the screens alone, a cancelled creation
// returns to the existing pre-game screen, a lost connection may offer a rejoin, and only then do
// the flags decide between login page and character list.
void OnLeftGame(uint32_t frameId, uint32_t reason) {
    IUiDestroyChild(frameId, UI_GAME_CHILD_GAME_VIEW);
    // The icons of the skills just shown stay for the next stay; the rest of the mission's go.
    GmCtlSkImageCacheTrim();
    DistrictCountsTrim();
    LeaveWorld();
    // The wizard says that its new character is about to play. This disconnect belongs to the
    // creation map, so neither a screen change nor an error dialog may follow.
    if (Query(UI_MSG_QUERY_CHAR_CREATE_PLAY_PENDING))
        return;
    // The created character's travel has opened the loading screen, which ended the wizard, before
    // the creation map's connection ended: the world being entered is not left.
    if (MissionCliLeftTransitionalMap())
        return;
    if (Query(UI_MSG_QUERY_CHAR_CREATE_CANCELLED)) {
        // The pre-game screen has stayed beneath the wizard, so removing the wizard uncovers it
        // and no new one is created. The download mode that OpenCharCreate requested has to be
        // turned back by hand, since CreatePregame is not involved.
        IUiDestroyChild(frameId, UI_GAME_CHILD_CHAR_CREATE);
        if (uint32_t pregame = FrameGetChild(frameId, UI_GAME_CHILD_PREGAME))
            FrameSendMessage(pregame, UI_SCREEN_MSG_CLOSE, nullptr, nullptr);
        RequestDownloadMode(frameId, DOWNLOAD_MODE_PREGAME);
    } else if (reason == UI_LEFT_CONNECTION_LOST && CanRejoin()) {
        UiGameOfferRejoin(frameId, UI_GAME_CHILD_RECONNECT, 0, UI_TEXT_RECONNECT_AFTER_LEAVING);
        // Leaves before the error dialog below: the offer already tells the player what happened,
        // and OnReconnectNotify picks the next screen from the answer.
        return;
    } else if (s_flags & (UI_GAME_PREPARING | UI_GAME_FULL_LOGOUT)) {
        s_flags &= ~(UI_GAME_PREPARING | UI_GAME_FULL_LOGOUT);
        ReturnToLogin(frameId);
    } else {
        ReturnToCharSelect(frameId);
    }
    // Reasons 0 and 1 stay silent, while 7 without a game to rejoin is reported. This comes last
    // because both return functions destroy every child, which would take an earlier dialog with
    // them.
    if (reason > UI_LEFT_NORMALLY)
        UiErrorDialogCreate(frameId, UI_GAME_CHILD_LEFT_ERROR, UI_ERROR_CONTEXT_LEAVE, &reason, sizeof(reason));
}

void OnTravelError(uint32_t frameId, const MissionTravelError& error) {
    IUiDestroyChild(frameId, UI_GAME_CHILD_TRAVEL_WAIT);
    // An error of 0 only ends the travel wait. Destroying that dialog also reports back to
    // OnWaitNotify, which enables the screens again.
    if (!error.error)
        return;
    IUiDestroyChild(frameId, UI_GAME_CHILD_PREPARE_WAIT);
    // Has to run before MissionCliReconnectClear below, because CanRejoin depends on the reconnect
    // data that the call drops.
    if ((error.error == UI_TRAVEL_ERROR_REJOINABLE_A || error.error == UI_TRAVEL_ERROR_REJOINABLE_B) && CanRejoin()) {
        UiGameOfferRejoin(frameId, UI_GAME_CHILD_RECONNECT, 1, UI_TEXT_RECONNECT_AFTER_ERROR);
        return;
    }
    MissionCliReconnectClear();
    if (error.error == UI_TRAVEL_ERROR_LOGIN) {
        // During preparation the pre-game screen is still in place with its wait dialog just
        // closed, so there is no need to build the login page anew.
        if (!(s_flags & UI_GAME_PREPARING))
            ReturnToLogin(frameId);
        return;
    }
    if (error.error == UI_TRAVEL_ERROR_ACCOUNT_A || error.error == UI_TRAVEL_ERROR_ACCOUNT_B) {
        UiGameOpenAccountEdit(frameId, UI_ACCOUNT_EDIT_STYLE_NEEDED);
        UiMsgDialogCreate(frameId, UI_GAME_CHILD_MESSAGE, TextEncode(UI_TEXT_ACCOUNT_NEEDED), false, false);
        return;
    }
    // The record starts as zeros, so the bytes between the copied fields have a defined value. The
    // error code goes to offset 0, the extra value to 12 and the address words to 56; memcpy
    // avoids any demand on alignment.
    uint8_t record[UI_TRAVEL_ERROR_RECORD_BYTES] = {};
    std::memcpy(record, &error.error, sizeof(error.error));
    std::memcpy(record + UI_TRAVEL_RECORD_FLAG, &error.extra, sizeof(error.extra));
    std::memcpy(record + UI_TRAVEL_RECORD_ADDRESS, error.words, sizeof(error.words));
    UiErrorDialogCreate(frameId, UI_GAME_CHILD_TRAVEL_ERROR, UI_ERROR_CONTEXT_TRAVEL, record, sizeof(record));
}

// Serves both wait dialogs. The screens are enabled again however the dialog ends, be it by an
// answer, an error or the player. Only the travel wait announces a cancelled travel, since
// preparing a creation character is not a journey others wait for.
void OnWaitNotify(uint32_t frameId, const FrameNotifyRecord& notify) {
    if (notify.notifyId == FRAME_NOTIFY_DESTROYING) {
        UiGameEnableScreens(frameId, true);
    } else if (notify.notifyId == UI_NOTIFY_CANCEL) {
        MissionCliCancelTravel();
        UiGameEnableScreens(frameId, true);
        FrameDestroy(notify.childId);
        if (notify.childCode == UI_GAME_CHILD_TRAVEL_WAIT)
            FrameBroadcast(UI_MSG_TRAVEL_CANCELLED, nullptr, 0);
    }
}

void OnTravelErrorNotify(uint32_t frameId, const FrameNotifyRecord& notify) {
    if (notify.notifyId == UI_NOTIFY_CONFIRM) {
        ReturnToLogin(frameId);
        FrameBroadcast(UI_MSG_TRAVEL_CANCELLED, nullptr, 0);
    } else if (notify.notifyId == UI_NOTIFY_CANCEL) {
        // The dialog is up and the screens are disabled before the request is repeated. If the
        // answer came during the request itself, OnTravelError would already find the dialog to
        // close.
        FrameCreate(frameId, 0, UI_GAME_CHILD_TRAVEL_WAIT, DlgNetCancelProc, nullptr, nullptr);
        UiGameEnableScreens(frameId, false);
        MissionCliRetryRequest();
    }
}

void PrepareCreationCharacter(uint32_t frameId, uint32_t pvp) {
    FrameCreate(frameId, 0, UI_GAME_CHILD_PREPARE_WAIT, DlgNetCancelProc, nullptr, nullptr);
    UiGameEnableScreens(frameId, false);
    // The player-versus-player flag is cleared before it may be set, so that an earlier choice
    // does not carry over. Both flags must be in place before the travel starts, because
    // OpenLoadingScreen looks at the first to leave the screens standing.
    s_flags = (s_flags | UI_GAME_PREPARING) & ~UI_GAME_PREPARING_PVP;
    if (pvp)
        s_flags |= UI_GAME_PREPARING_PVP;
    UiTravelPrepareCreation(pvp);
}

// The player plays a character of the list: the mission client takes it, and the world is entered
// where its summary says, the map no choice of the player's.
void PlayCharacter(uint32_t frameId, const UiCharPlayRecord& record) {
    // The identity is set before the travel begins, as later steps ask the mission client for it;
    // CanRejoin, for one, compares against this character.
    MissionCliSetCharacter(record.id);
    MissionCliSetCharacterName(record.name);
    UiGameEnterWorld(frameId, MISSIONS, nullptr, record.status, record.summaryBytes, record.summary);
}

// The notification decides how its value is read: as a pointer to a login result, as a pointer to
// a play record, or as a plain number telling whether creation is for player versus player. That
// number may be 0, so only the two pointers are tested; with a null pointer they fall through to
// the account handler.
void OnPregameNotify(uint32_t frameId, const FrameNotifyRecord& notify) {
    if (notify.notifyId == UI_PREGAME_NOTIFY_SIGNED_IN && notify.value)
        UiGameOnSignedIn(frameId, reinterpret_cast<const GcLoginResult*>(notify.value));
    else if (notify.notifyId == UI_PREGAME_NOTIFY_PLAY && notify.value)
        PlayCharacter(frameId, *reinterpret_cast<const UiCharPlayRecord*>(notify.value));
    else if (notify.notifyId == UI_PREGAME_NOTIFY_PREPARE_CREATION)
        PrepareCreationCharacter(frameId, uint32_t(notify.value));
    else
        UiGameOnAccountNotify(frameId, notify);
}

// The server's word that the creation character is ready opens creation over the pre-game
// screen's choice; a word that finds no such screen, or creation open already, is dropped.
void OpenCharCreate(uint32_t frameId) {
    DownloadCancelAll();
    RequestDownloadMode(frameId, DOWNLOAD_MODE_CHAR_CREATE);
    uint32_t pregame = FrameGetChild(frameId, UI_GAME_CHILD_PREGAME);
    if (pregame)
        FrameSendMessage(pregame, UI_PREGAME_MSG_PREPARE_CREATION, nullptr, nullptr);
    uint32_t state = UiGetState();
    // The plain lookup also finds a wizard that is still being destroyed, which GameState passes
    // over. Two children with the same code are thereby avoided.
    if (FrameGetChild(frameId, UI_GAME_CHILD_CHAR_CREATE) || state != UI_STATE_CHAR_CREATE_PREPARE) {
        LogMsg(1, "Ui: a creation character ready in UI state %u is ignored", state);
        return;
    }
    CharCreateParam param = {s_flags & UI_GAME_PREPARING_PVP ? 1u : 0u, pregame};
    uint32_t wizard = FrameCreate(frameId, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_CHAR_CREATE, CharCreateProc,
                                  &param, nullptr);
    FrameSetDepth(wizard, UI_GAME_CHAR_CREATE_DEPTH);
}

// The wait dialog closes in any case, but creation opens only while a preparation is under way.
// After a return to the login page the flags are 0, so a late message opens nothing.
void OnCharCreateMapReady(uint32_t frameId) {
    IUiDestroyChild(frameId, UI_GAME_CHILD_PREPARE_WAIT);
    if (s_flags & UI_GAME_PREPARING)
        OpenCharCreate(frameId);
}

void OnCharCreateNotify(uint32_t frameId, const FrameNotifyRecord& notify) {
    switch (notify.notifyId) {
    case CHAR_CREATE_NOTIFY_LEAVE: ReturnToLogin(frameId); break;
    // The wizard is not destroyed here. It stays to answer the cancel question until the
    // disconnect arrives, when OnLeftGame removes it. The broadcast logout carries no request, so
    // OnLogout ignores it and no logout becomes pending.
    case CHAR_CREATE_NOTIFY_CANCELLED: {
        s_flags &= ~UI_GAME_PREPARING;
        UiMsgLogout none = {0, 0};
        FrameBroadcast(UI_MSG_LOGOUT, &none, 0);
        break;
    }
    case CHAR_CREATE_NOTIFY_CREATED: {
        // Must be cleared before entering the world: with the flag still set, OpenLoadingScreen
        // would return at once and the wizard would stay on the screen through the travel.
        s_flags &= ~UI_GAME_PREPARING;
        const CharCreateResult& created = *reinterpret_cast<const CharCreateResult*>(notify.value);
        MissionCliSetCharacter(reinterpret_cast<const uint8_t*>(created.key));
        MissionCliSetCharacterName(created.name);
        UiGameEnterWorld(frameId, created.mapId, nullptr, UI_CREATED_FRIEND_STATUS, created.summaryBytes,
                         created.summary);
        break;
    }
    default: break;
    }
}

void OnReconnectNotify(uint32_t frameId, const FrameNotifyRecord& notify) {
    if (notify.notifyId == UI_NOTIFY_CANCEL) {
        MissionCliReconnectClear();
        ReturnToLogin(frameId);
    } else if (notify.notifyId == UI_NOTIFY_CONFIRM) {
        // The dialog goes first, as the question has been answered. If the reconnect does not
        // start, the login page is shown and the message is created after it, because
        // ReturnToLogin destroys all children.
        FrameDestroy(notify.childId);
        if (MissionCliReconnect())
            return;
        ReturnToLogin(frameId);
        UiMsgDialogCreate(frameId, UI_GAME_CHILD_LEFT_ERROR, TextEncode(UI_TEXT_REJOIN_FAILED), false, false);
    }
}

// The party's question about the journey: ask again, or give it up.
void OnQuestionNotify(uint32_t frameId, const FrameNotifyRecord& notify) {
    if (notify.notifyId == UI_GAME_QUESTION_REPEAT)
        UiGameRepeatTravel(frameId);
    else if (notify.notifyId == UI_GAME_QUESTION_GIVE_UP)
        FrameBroadcast(UI_MSG_TRAVEL_CANCELLED, nullptr, 0);
}

// Notifications are routed by the child's code, not by its type. The same dialog procedure can
// thus serve several purposes, and a child without a case here belongs to the account handler.
void OnChildNotify(uint32_t frameId, const FrameNotifyRecord& notify) {
    switch (notify.childCode) {
    case UI_GAME_CHILD_QUESTION: OnQuestionNotify(frameId, notify); break;
    case UI_GAME_CHILD_PREGAME: OnPregameNotify(frameId, notify); break;
    case UI_GAME_CHILD_CHAR_CREATE: OnCharCreateNotify(frameId, notify); break;
    case UI_GAME_CHILD_PREPARE_WAIT:
    case UI_GAME_CHILD_TRAVEL_WAIT: OnWaitNotify(frameId, notify); break;
    case UI_GAME_CHILD_TRAVEL_ERROR: OnTravelErrorNotify(frameId, notify); break;
    case UI_GAME_CHILD_RECONNECT: OnReconnectNotify(frameId, notify); break;
    case UI_GAME_CHILD_REJOIN_AT_SIGN_IN: UiGameOnSignInRejoinNotify(frameId, notify); break;
    default: UiGameOnAccountNotify(frameId, notify); break;
    }
}

// The order settles which screen counts when several are alive. The wizard lies over the pre-game
// screen, and the new view exists while the loading screen is still closing, so the first of each
// pair wins. The pre-game screen is asked for its own state last, and none is returned if it gives
// no answer.
uint32_t GameState(uint32_t frameId) {
    if (Alive(frameId, UI_GAME_CHILD_CHAR_CREATE))
        return UI_STATE_CHAR_CREATE;
    if (Alive(frameId, UI_GAME_CHILD_GAME_VIEW))
        return s_flags & UI_GAME_LOGOUT_PENDING ? UI_STATE_LOGGING_OUT : UI_STATE_IN_WORLD;
    if (Alive(frameId, UI_GAME_CHILD_LOADING))
        return UI_STATE_LOADING;
    if (Alive(frameId, UI_GAME_CHILD_ACCOUNT_EDIT))
        return UI_STATE_ACCOUNT_EDIT;
    if (!Alive(frameId, UI_GAME_CHILD_PREGAME))
        return UI_STATE_NONE;
    uint32_t state = UI_STATE_NONE;
    FrameSendMessage(FrameGetChild(frameId, UI_GAME_CHILD_PREGAME), UI_PREGAME_MSG_QUERY_STATE, nullptr, &state);
    return state;
}

void GameCreate(uint32_t frameId) {
    ASSERT(!s_game++);
    ASSERT(!MapIsCreated());
    for (uint32_t msgId : UI_GAME_MESSAGES)
        FrameSubscribe(frameId, msgId);
    if (const ClientStartInfo* start = UiGetStartInfo()) {
        // Comes before CreatePregame, which reads the account name back from the mission client
        // for the login page and the automatic sign-in.
        MissionCliSetAccountName(start->email);
        ErrMailSetSender(start->email);
    }
    // The frame holds this reference for its whole life and gives it back when destroyed, so the
    // skill images outlast single missions.
    GmCtlSkImageCacheAddRef();
    CreatePregame(frameId);
}

}  // namespace

// A missing child is no error, so callers may clear a dialog without first knowing whether it is
// open.
void IUiDestroyChild(uint32_t frameId, uint32_t code) {
    if (uint32_t child = FrameGetChild(frameId, code))
        FrameDestroy(child);
}

// The code given for the dialog also chooses who handles the answer: the reconnect code leads to
// OnReconnectNotify, the sign-in code to UiGameOnSignInRejoinNotify.
void UiGameOfferRejoin(uint32_t frameId, uint32_t code, uint32_t countdown, uint32_t text) {
    UiReconnectParam param = {countdown, TextEncode(text)};
    FrameCreate(frameId, UI_GAME_CHILD_RECONNECT_STYLE, code, UiReconnectProc, &param, nullptr);
}

// Used around the wait dialogs so that the screens beneath take no input meanwhile. Each call that
// disables needs a later one that enables; OnWaitNotify makes it when the dialog is destroyed.
void UiGameEnableScreens(uint32_t frameId, bool enable) {
    for (uint32_t code : {UI_GAME_CHILD_CHAR_CREATE, UI_GAME_CHILD_PREGAME, UI_GAME_CHILD_GAME_VIEW}) {
        if (uint32_t child = FrameGetChild(frameId, code))
            FrameEnable(child, enable);
    }
}

uint32_t UiGameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        GameCreate(frameId);
        break;
    case FRAME_MSG_DESTROY:
        ASSERT(!--s_game);
        // Closing the program in the middle of a mission takes this path too, so the summary is
        // saved and the views end before the map does. LeaveWorld copes with there being no map.
        LeaveWorld();
        GmCtlSkImageCacheRelease();
        break;
    case FRAME_MSG_NOTIFY: OnChildNotify(frameId, *static_cast<const FrameNotifyRecord*>(data)); break;
    case FRAME_MSG_TIME: OnTime(frameId); break;
    case UI_MSG_CONTROLLED_CHAR_CHANGED:
    case UI_MSG_AGENT_INIT_REPORTING: CreateView(frameId); break;
    case UI_MSG_CANCEL_CONNECT: MissionCliCancelConnect(); break;
    case UI_MSG_CINEMATIC_STARTED:
        // The other half of the test in CreateView: with this flag the loading screen was not told
        // to close when the view appeared, so it is told now.
        if ((s_missionConnectFlags & UI_CONNECT_NO_LOADING_SCREEN) && FrameGetChild(frameId, UI_GAME_CHILD_LOADING))
            FrameSendMessage(FrameGetChild(frameId, UI_GAME_CHILD_LOADING), UI_SCREEN_MSG_CLOSE, nullptr, nullptr);
        break;
    // The game server closes the game view once the creation character it prepared is ready.
    case UI_MSG_GAME_VIEW_CLOSE: OnCharCreateMapReady(frameId); break;
    case UI_MSG_MANIFEST_SKILLS_READY: {
        const auto* skills = static_cast<const MissionManifestSkills*>(data);
        // The result is not used; the call is made for its effect on the image cache, before the
        // view needs the icons.
        if (skills)
            GmCtlSkImageCacheGet(skills->count, skills->fileIds);
        break;
    }
    case UI_MSG_MAP_LOAD: LoadMap(frameId, *static_cast<const MissionMapLoad*>(data)); break;
    case UI_MSG_LOGOUT: OnLogout(*static_cast<const UiMsgLogout*>(data)); break;
    case UI_MSG_CHAR_SUMMARY_REFRESH: {
        // {map, a word not used here, value}
        const uint32_t* save = static_cast<const uint32_t*>(data);
        // The message must carry at least three words, as the first and the third are read without
        // a check.
        UiGameSaveCharSummary(save[0], save[2]);
        break;
    }
    // A disconnect without data counts as reason 0, which OnLeftGame treats as needing no error
    // dialog.
    case UI_MSG_GAME_DISCONNECTED: OnLeftGame(frameId, data ? *static_cast<const uint32_t*>(data) : 0); break;
    case UI_MSG_MAP_TRAVEL_START: OpenLoadingScreen(frameId, static_cast<MissionTravelStart*>(data)); break;
    case UI_MSG_MISSION_TRAVEL_ERROR: OnTravelError(frameId, *static_cast<const MissionTravelError*>(data)); break;
    case UI_MSG_SERVER_DIALOG_TEXT:
        if (data)
            FrameCreate(frameId, 0, UI_GAME_CHILD_NOTICE, UiGameNoticeProc, data, nullptr);
        break;
    case UI_MSG_PARTY_TEXT: {
        const auto* question = static_cast<const PartyCliUiText*>(data);
        if (question && question->text)
            FrameCreate(frameId, 0, UI_GAME_CHILD_QUESTION, UiGameQuestionProc, const_cast<wchar_t*>(question->text),
                        nullptr);
        break;
    }
    case UI_MSG_QUERY_UI_STATE:
        ASSERT_MSG(result, "state");
        *static_cast<uint32_t*>(result) = GameState(frameId);
        break;
    default: {
        UiTravelRequest request;
        uint32_t flag = 0;
        // The request is left uninitialised until this call recognises the message and fills it,
        // so it may be used only when the result is true. Messages that are not travel requests
        // end here without effect.
        if (UiTravelFromMessage(hdr->msgId, data, &request, &flag))
            UiGameRequestTravel(frameId, request, flag);
        break;
    }
    }
    return 0;
}
