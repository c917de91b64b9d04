// The pre-game screen of uipregame.h: its pages and the messages that drive its scene.
#include "ui/uipregame.h"
#include "ui/uiforms.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "client/chat/chatcli.h"
#include "client/download/dnapi.h"
#include "engine/frame/frcache.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/net/gamelib/gcrequest.h"
#include "sound/sound.h"
#include "ui/account/actlogin.h"
#include "ui/char/uichselect.h"
#include "ui/uiapi.h"
#include "ui/uidnstat.h"
#include "ui/uiint.h"
#include "ui/uipregamescene.h"
#include "ui/uipvppvm.h"

namespace {

const uint32_t PREGAME_TIMER_MUSIC = 2;
const float PREGAME_MUSIC_POLL_SECONDS = 1;
const uint32_t PREGAME_MUSIC_FILE = 134812;
const uint32_t PREGAME_START_SOUND = 96693;
const uint32_t PREGAME_START_SOUND_FLAGS = 0x41;
const uint32_t PREGAME_MUSIC_FLAGS = 0x43;
const uint32_t PREGAME_MUSIC_DOWNLOAD_FLAGS = 0x11;
const uint32_t PREGAME_SOUND_FADE_MS = 500;
const uint32_t PREGAME_MOUSE_FLAGS = FRAME_MOUSE_MIDDLE | FRAME_MOUSE_RIGHT | FRAME_MOUSE_WHEEL;
const uint32_t PREGAME_BUTTON_MIDDLE = 1;
const uint32_t PREGAME_BUTTON_RIGHT = 2;
const float PREGAME_LOGIN_FADE_SECONDS = 0.25f;
// The arrow keys Down, Left, Right and Up, heard whatever the modifiers while character select is up.
const uint32_t PREGAME_ARROW_KEYS[] = {28, 29, 30, 31};

// Notifications of the pages.
const uint32_t LOGIN_NOTIFY_SIGNED_IN = 6;
const uint32_t LOGIN_NOTIFY_CREATE_ACCOUNT = 7;
const uint32_t LOGIN_NOTIFY_ACCOUNT_EDIT = 8;
const uint32_t SELECT_NOTIFY_EDIT_ACCOUNT = 6;
const uint32_t SELECT_NOTIFY_ADD_SLOT = 7;
const uint32_t SELECT_NOTIFY_CREATE = 8;
const uint32_t SELECT_NOTIFY_DROP_SLOTS = 9;
const uint32_t SELECT_NOTIFY_REMOVE_SLOT = 10;
const uint32_t SELECT_NOTIFY_LOGOUT = 11;
const uint32_t SELECT_NOTIFY_RENAME = 13;
const uint32_t SELECT_NOTIFY_PLAY = 14;
const uint32_t SELECT_NOTIFY_SELECT = 15;
const uint32_t CHOICE_NOTIFY_BACK = 6;
const uint32_t CHOICE_NOTIFY_CHOSEN = 7;

// There is one scene per process: PregameCreate asserts that this is null before filling it, and
// FRAME_MSG_DESTROY clears it. The handlers in between use it without a check, so none of them may
// run outside that span.
CPregameScene* s_scene;

// Id 0 means there is no such child. A page that is being destroyed can still have an id, so it
// has to be ruled out separately.
bool Counts(uint32_t child) {
    return child && !FrameIsDestroying(child);
}

// The order of the tests is the rule here, because pages overlap. The choice opens above a
// character select that is merely hidden, and character select opens while the login page may
// still be fading. With login and character select both alive after signing in, the answer is
// UI_STATE_CHAR_SELECT. When no page counts it is UI_STATE_PREGAME.
uint32_t Page(uint32_t frameId) {
    if (Counts(FrameGetChild(frameId, UI_PREGAME_CHILD_PVP_CHOICE)))
        return UI_STATE_CHAR_CREATE_PREPARE;
    if (Counts(FrameGetChild(frameId, UI_PREGAME_CHILD_CHAR_SELECT)))
        return UI_STATE_CHAR_SELECT;
    uint32_t login = FrameGetChild(frameId, UI_PREGAME_CHILD_LOGIN);
    return login && !FrameIsDestroying(login) ? UI_STATE_LOGIN : UI_STATE_PREGAME;
}

// BackToLogin drops the keys with FrameUnregisterKeys, so every way into character select has to
// call this again.
void RegisterArrows(uint32_t frameId) {
    for (uint32_t key : PREGAME_ARROW_KEYS)
        FrameRegisterKey(frameId, key, FRAME_KEY_ANY_MODIFIERS);
}

// The parameter is the account name to prefill, or null when BackToLogin reopens the page.
void CreateLogin(uint32_t frameId, void* param) {
    FrameCreate(frameId, FRAME_STYLE_FILL_PARENT, UI_PREGAME_CHILD_LOGIN, ActFrLoginProc, param, nullptr);
}

void ToCharacterPreset() {
    PregameSceneSetPreset(s_scene, UI_PREGAME_VIEW_CHARACTER);
}

// Character select opens: the login page is gone or fading out.
void OpenCharSelect(uint32_t frameId) {
    // Listeners run before the new page exists, so they must not look for the child from inside
    // this broadcast.
    FrameBroadcast(UI_MSG_CHAR_SELECT_SHOWN, nullptr, 0);
    RegisterArrows(frameId);
    FrameCreate(frameId, FRAME_STYLE_FILL_PARENT, UI_PREGAME_CHILD_CHAR_SELECT, UiCharSelectProc, nullptr, nullptr);
    ToCharacterPreset();
}

void ToCharSelect(uint32_t frameId) {
    // A character select left from before goes first, otherwise two children would carry the same
    // code.
    IUiDestroyChild(frameId, UI_PREGAME_CHILD_CHAR_SELECT);
    if (uint32_t login = FrameGetChild(frameId, UI_PREGAME_CHILD_LOGIN)) {
        // The page is disabled at once so that it takes no more input, and the fade destroys it
        // after a quarter of a second. Until then Page passes over it because character select is
        // tested first.
        FrameEnable(login, false);
        FrameFadeOpacity(login, 1, 0, PREGAME_LOGIN_FADE_SECONDS, FRAME_FADE_DESTROY);
    }
    OpenCharSelect(frameId);
}

// Closes the choice and brings back the hidden character select with the selection it had. When
// that page is gone the function stops after closing the choice, which is what PregameOnLogout
// relies on.
void BackToCharSelect(uint32_t frameId) {
    IUiDestroyChild(frameId, UI_PREGAME_CHILD_PVP_CHOICE);
    RegisterArrows(frameId);
    uint32_t select = FrameGetChild(frameId, UI_PREGAME_CHILD_CHAR_SELECT);
    if (!select)
        return;
    // CreateInSlot set the scene's selection to -1 while the page kept its own, so the page is
    // asked for it. The starting value of -1 means none if the page leaves the result untouched.
    int32_t selection = -1;
    FrameSendMessage(select, UI_CHAR_SELECT_MSG_GET_SELECTION, nullptr, &selection);
    s_scene->m_selectedSlot = selection;
    if (UiCharModel* model = PregameSceneShownModel(s_scene))
        UiCharModelMakeActive(model);
    FrameShow(select, true);
    FrameEnable(select, true);
    ToCharacterPreset();
}

// Tears down what belongs to the signed-in account before the login page appears: pending
// equipment work, keys, the page, the selection, the slots, and then the chat and game sessions.
// The scene itself stays and returns to the landscape.
void BackToLogin(uint32_t frameId) {
    FrameKillTimer(frameId, UI_PREGAME_TIMER_EQUIPMENT);
    // The loop reads the head afresh on each pass because a removal shifts the entries, and it
    // relies on every call taking an entry off the list.
    while (s_scene->m_listDeferred.Count())
        PregameSceneRemoveDeferred(s_scene, s_scene->m_listDeferred[0]->slot);
    FrameUnregisterKeys(frameId);
    IUiDestroyChild(frameId, UI_PREGAME_CHILD_CHAR_SELECT);
    // Reframing is needed just when a selection is really dropped; with -1 there already, nothing
    // changed.
    if (s_scene->m_selectedSlot >= 0) {
        s_scene->m_selectedSlot = -1;
        PregameSceneFrame(s_scene, false);
    }
    // Cleared along with the selection before the slots are emptied, so that neither index refers
    // to a slot that is gone.
    s_scene->m_charCreation = -1;
    PregameSceneEmptySlots(s_scene);
    ChatCliShutdown();
    GcLogout();
    CreateLogin(frameId, nullptr);
    PregameSceneSetPreset(s_scene, UI_PREGAME_VIEW_LANDSCAPE);
    // Unlike the broadcast in OpenCharSelect, this one goes out after its page has been created.
    FrameBroadcast(UI_MSG_LOGIN_SHOWN, nullptr, 0);
}

// Opens the choice for a new character in the given slot. The slot is just remembered in
// m_createSlot here; PrepareCreation acts on it later, once the Game frame asks for it.
void CreateInSlot(uint32_t frameId, uint32_t select, int32_t slot) {
    FrameEnable(select, false);
    // The slot comes straight from a notification value. With three slots 0 to 2 pass, while 3 or
    // -1 is fatal.
    ASSERT_MSG(slot >= 0 && uint32_t(slot) < s_scene->m_charSlots.Count(), "slot < m_charSlots.Count()");
    s_scene->m_createSlot = slot;
    // Hidden and not destroyed, because BackToCharSelect later asks this page for its selection.
    FrameShow(select, false);
    FrameCreate(frameId, FRAME_STYLE_FILL_PARENT, UI_PREGAME_CHILD_PVP_CHOICE, UiPvpPvmProc, nullptr, UI_PVP_PVM_NAME);
    PregameSceneSetPreset(s_scene, UI_PREGAME_VIEW_LANDSCAPE);
    s_scene->m_selectedSlot = -1;
}

// PrepareCreation hid the pages without destroying them, so when the choice still lives it is
// enough to show and enable it again. Without a choice the way back leads to character select.
void CreationClosed(uint32_t frameId) {
    if (uint32_t choice = FrameGetChild(frameId, UI_PREGAME_CHILD_PVP_CHOICE)) {
        FrameShow(choice, true);
        FrameEnable(choice, true);
        PregameSceneCreationClose(s_scene);
    } else {
        BackToCharSelect(frameId);
    }
    s_scene->m_selectedSlot = -1;
}

// Page goes by which children exist and not by whether they are visible, so the call that shows a
// page finds the same one that was hidden.
void ShowPage(uint32_t frameId, bool show) {
    switch (Page(frameId)) {
    case UI_STATE_LOGIN: FrameShow(FrameGetChild(frameId, UI_PREGAME_CHILD_LOGIN), show); break;
    case UI_STATE_CHAR_CREATE_PREPARE: FrameShow(FrameGetChild(frameId, UI_PREGAME_CHILD_PVP_CHOICE), show); break;
    case UI_STATE_CHAR_SELECT:
        FrameShow(FrameGetChild(frameId, UI_PREGAME_CHILD_CHAR_SELECT), show);
        if (show) {
            s_scene->m_selectedSlot = s_scene->m_savedSelection;
        } else {
            // The selection is parked while the page is hidden and put back when it is shown. Hide
            // and show must alternate: a second hide in a row would save the -1 written by the
            // first.
            s_scene->m_savedSelection = s_scene->m_selectedSlot;
            s_scene->m_selectedSlot = -1;
        }
        break;
    default: break;
    }
}

void PrepareCreation(uint32_t frameId) {
    // No slot has been asked for yet, so there is nothing to prepare and the pages stay as they
    // are.
    if (s_scene->m_createSlot < 0)
        return;
    for (uint32_t code : {UI_PREGAME_CHILD_PVP_CHOICE, UI_PREGAME_CHILD_CHAR_SELECT}) {
        if (uint32_t page = FrameGetChild(frameId, code)) {
            FrameEnable(page, false);
            FrameShow(page, false);
        }
    }
    PregameScenePrepareCreation(s_scene);
}

// Translates the page's numbers into this screen's own: 6 leaves as 11, 7 as 6 and 8 as 9. The
// first two carry their value along, the last sends 0.
void OnLoginNotify(uint32_t frameId, const FrameNotifyRecord& note) {
    switch (note.notifyId) {
    case LOGIN_NOTIFY_SIGNED_IN: FrameNotify(frameId, UI_PREGAME_NOTIFY_SIGNED_IN, note.value, nullptr); break;
    case LOGIN_NOTIFY_CREATE_ACCOUNT:
        FrameNotify(frameId, UI_PREGAME_NOTIFY_CREATE_ACCOUNT, note.value, nullptr);
        break;
    case LOGIN_NOTIFY_ACCOUNT_EDIT: FrameNotify(frameId, UI_PREGAME_NOTIFY_LOGIN_ACCOUNT_EDIT, 0, nullptr); break;
    default: break;
    }
}

void OnSelectSlot(uint32_t frameId, const wchar_t* name) {
    // The scene is called first even for a null name, so the null still reaches it; just the echo
    // to the page below is skipped.
    if (!PregameSceneSelectSlot(s_scene, name) || !name)
        return;
    uint32_t select = FrameGetChild(frameId, UI_PREGAME_CHILD_CHAR_SELECT);
    if (!select)
        return;
    int32_t slot = s_scene->m_selectedSlot;
    // The page is told the name held by the slot that the scene ended up with, not the name it
    // sent, so both agree. Null stands for no selection.
    wchar_t* shown = slot >= 0 ? s_scene->m_charSlots[uint32_t(slot)].name : nullptr;
    FrameSendMessage(select, UI_CHAR_SELECT_MSG_SELECT_QUIET, shown, nullptr);
}

void OnSelectNotify(uint32_t frameId, const FrameNotifyRecord& note) {
    switch (note.notifyId) {
    case SELECT_NOTIFY_EDIT_ACCOUNT: FrameNotify(frameId, UI_PREGAME_NOTIFY_EDIT_ACCOUNT, 0, nullptr); break;
    case SELECT_NOTIFY_ADD_SLOT: {
        // The value is the address of two pointers, the character entry and then its model, or 0
        // for an empty slot. The array belongs to the sender and has to stay valid during the
        // call.
        const auto* pair = reinterpret_cast<void* const*>(note.value);
        PregameSceneAddSlot(s_scene, pair ? static_cast<const GcCharacterEntry*>(pair[0]) : nullptr,
                            pair ? static_cast<UiCharModel*>(pair[1]) : nullptr);
        break;
    }
    case SELECT_NOTIFY_CREATE: CreateInSlot(frameId, note.childId, int32_t(note.value)); break;
    case SELECT_NOTIFY_DROP_SLOTS: PregameSceneDropSlots(s_scene); break;
    case SELECT_NOTIFY_REMOVE_SLOT: PregameSceneRemoveSlot(s_scene, reinterpret_cast<const wchar_t*>(note.value)); break;
    case SELECT_NOTIFY_LOGOUT: BackToLogin(frameId); break;
    case SELECT_NOTIFY_RENAME: {
        // Two names share one buffer: the second starts exactly UI_PREGAME_NAME_CHARS characters
        // after the first, however short the first is.
        const auto* names = reinterpret_cast<const wchar_t*>(note.value);
        PregameSceneRenameSlot(s_scene, names, names + UI_PREGAME_NAME_CHARS);
        break;
    }
    case SELECT_NOTIFY_PLAY: FrameNotify(frameId, UI_PREGAME_NOTIFY_PLAY, note.value, nullptr); break;
    case SELECT_NOTIFY_SELECT: OnSelectSlot(frameId, reinterpret_cast<const wchar_t*>(note.value)); break;
    default: break;
    }
}

// A choice made is merely passed up to the parent. Creation starts when
// UI_PREGAME_MSG_PREPARE_CREATION comes back down.
void OnChoiceNotify(uint32_t frameId, const FrameNotifyRecord& note) {
    if (note.notifyId == CHOICE_NOTIFY_BACK)
        BackToCharSelect(frameId);
    else if (note.notifyId == CHOICE_NOTIFY_CHOSEN)
        FrameNotify(frameId, UI_PREGAME_NOTIFY_PREPARE_CREATION, note.value, nullptr);
}

// The code of the child must be looked at before the notification id, because the pages reuse
// numbers: 6 means signed in from login, edit account from character select and back from the
// choice.
void PregameOnNotify(uint32_t frameId, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case UI_PREGAME_CHILD_LOGIN: OnLoginNotify(frameId, note); break;
    case UI_PREGAME_CHILD_CHAR_SELECT: OnSelectNotify(frameId, note); break;
    case UI_PREGAME_CHILD_PVP_CHOICE: OnChoiceNotify(frameId, note); break;
    default: break;
    }
}

// A message without a request is ignored, since UI_MSG_TRAVEL_CANCELLED broadcasts such a one and
// the player must stay signed in then.
void PregameOnLogout(uint32_t frameId, const UiMsgLogout* logout) {
    if (!logout || !logout->request)
        return;
    if (Page(frameId) == UI_STATE_CHAR_CREATE_PREPARE) {
        // With character select destroyed first, BackToCharSelect closes the choice and returns
        // early, without restoring a selection that BackToLogin would drop again.
        IUiDestroyChild(frameId, UI_PREGAME_CHILD_CHAR_SELECT);
        BackToCharSelect(frameId);
    }
    BackToLogin(frameId);
}

// Plays the music if its file has arrived, otherwise looks again a second later. The polling ends
// by itself, as the timer is not set again once the file is there.
void PlayMusicWhenHere(uint32_t frameId) {
    if (FileExistsId(nullptr, PREGAME_MUSIC_FILE, 0)) {
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(PREGAME_MUSIC_FILE, name);
        SndPlay(name, PREGAME_MUSIC_FLAGS);
        return;
    }
    FrameSetTimer(frameId, PREGAME_TIMER_MUSIC, PREGAME_MUSIC_POLL_SECONDS);
}

void PregameCreate(uint32_t frameId, void* param) {
    ASSERT_MSG(!s_scene, "!s_scene");
    s_scene = PregameSceneCreate(frameId);
    SndFadeOut(PREGAME_SOUND_FADE_MS);
    FrameSetHideWithUi(frameId, false);
    FrameSubscribe(frameId, FRAME_MSG_RENDER);
    FrameSetMouseFlags(frameId, PREGAME_MOUSE_FLAGS, 0);
    // The scene has to be ready before a page opens, because OpenCharSelect sets its preset and
    // the notifications of the pages work on s_scene.
    PregameSceneBuild(s_scene);
    // The pointer decides and not the text behind it: any non-null name opens the login page.
    if (param)
        CreateLogin(frameId, param);
    else
        OpenCharSelect(frameId);
    uint32_t status = FrameCreate(frameId, 0, UI_PREGAME_CHILD_STATUS, UiDnStatProc, nullptr, L"DnStat");
    FrameSetDepth(status, 1);
    FrameLoadForm(frameId, UI_FORM_UI_PREGAME);
    DownloadRequestFiles(1, &PREGAME_MUSIC_FILE, PREGAME_MUSIC_DOWNLOAD_FLAGS);
    wchar_t sound[FILE_ID_NAME_CHARS];
    FileMakeIdName(PREGAME_START_SOUND, sound);
    SndPlay(sound, PREGAME_START_SOUND_FLAGS);
    // The first check goes through the timer as well, with no delay, so that starting and retrying
    // share one path.
    FrameSetTimer(frameId, PREGAME_TIMER_MUSIC, 0);
    PregameSceneSetHaze();
    FrameSubscribe(frameId, UI_MSG_TRAVEL_CANCELLED);
    FrameSubscribe(frameId, UI_MSG_LOGOUT);
}

void PregameOnTimer(uint32_t frameId, uint32_t code) {
    // Killing the timer makes it fire once. It has to happen before the handler, because
    // PlayMusicWhenHere may set the same timer again and a later kill would cancel that.
    FrameKillTimer(frameId, code);
    if (code == UI_PREGAME_TIMER_EQUIPMENT)
        PregameSceneRetryEquipment(s_scene);
    else if (code == PREGAME_TIMER_MUSIC)
        PlayMusicWhenHere(frameId);
}

// The middle or the right button drags the camera while the other is not held, the cursor hidden
// until it is let go.
void LookOnPress(const FrameMsgMouse& mouse) {
    if (mouse.button != PREGAME_BUTTON_MIDDLE && mouse.button != PREGAME_BUTTON_RIGHT)
        return;
    const uint32_t other = mouse.button == PREGAME_BUTTON_MIDDLE ? PREGAME_BUTTON_RIGHT : PREGAME_BUTTON_MIDDLE;
    // For a middle press the other button is 2, so a buttonState with bit 4 set prevents the drag.
    // The second test makes sure that the button is still down by the time the press is handled.
    if (!(mouse.buttonState & (1u << other)) && FrameIsButtonDown(mouse.button))
        FrameBeginMouseLook(mouse.button);
}

void OnEnable(uint32_t frameId, bool enable) {
    for (uint32_t child = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(frameId, FRAME_REL_NEXT_SIBLING, child))
        FrameEnable(child, enable);
}

}  // namespace

// Dispatches the frame's messages to the scene and the page functions above. The return value is 0
// throughout; queries answer through the result pointer, which the sender must supply.
uint32_t UiPregameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: *static_cast<FrameBaseQuery*>(data)->style |= FRAME_STYLE_UNIT_COORDS; break;
    case FRAME_MSG_CREATE:
        // The data points at the create parameter, which is itself a pointer, hence the extra
        // dereference.
        PregameCreate(frameId, *static_cast<void* const*>(data));
        break;
    case FRAME_MSG_DESTROY:
        PregameSceneDestroy(s_scene);
        // Cleared so that the next pre-game screen passes the assertion in PregameCreate.
        s_scene = nullptr;
        break;
    case FRAME_MSG_ENABLE: OnEnable(frameId, data != nullptr); break;
    case FRAME_MSG_MOUSE_DOWN:
        LookOnPress(*static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_MOUSE_LOOK: {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        PregameSceneDrag(s_scene, mouse.x, mouse.y, mouse.buttonState);
        break;
    }
    case FRAME_MSG_WHEEL:
        // For the wheel the button field carries the signed turn. The cast restores the sign, so
        // 0xFFFFFF88 becomes -120.
        PregameSceneWheel(s_scene, int32_t(static_cast<const FrameMsgMouse*>(data)->button));
        break;
    case FRAME_MSG_NOTIFY:
        PregameOnNotify(frameId, *static_cast<const FrameNotifyRecord*>(data));
        break;
    case FRAME_MSG_VIEWPORT_RENDER:
        PregameSceneDraw(s_scene, static_cast<const FrameMsgViewportRender*>(data)->seconds);
        break;
    case FRAME_MSG_LAYOUT: PregameSceneFrame(s_scene, false); break;
    case FRAME_MSG_TIMER:
        PregameOnTimer(frameId, static_cast<const FrameMsgTimer*>(data)->code);
        break;
    case FRAME_MSG_RENDER: PregameSceneUpdate(s_scene, *static_cast<const float*>(data)); break;
    case UI_PREGAME_MSG_CREATION_CLOSED: CreationClosed(frameId); break;
    case UI_PREGAME_MSG_PREPARE_CREATION: PrepareCreation(frameId); break;
    case UI_PREGAME_MSG_CREATION_HEIGHT: *static_cast<float*>(result) = PregameSceneCreationHeight(s_scene); break;
    case UI_PREGAME_MSG_CREATION_EXTENT: PregameSceneCreationExtent(s_scene, static_cast<float*>(result)); break;
    case UI_PREGAME_MSG_CREATION_APPEARANCE:
        PregameSceneCreationSetAppearance(s_scene, *static_cast<const uint32_t*>(data));
        break;
    case UI_PREGAME_MSG_CREATION_EQUIP: {
        const auto& equip = *static_cast<const UiPregameEquip*>(data);
        PregameSceneCreationSetEquipment(s_scene, equip.item, equip.slot);
        break;
    }
    case UI_PREGAME_MSG_CREATION_SELECT:
        // Without a character in creation m_charCreation is -1, so both values of the flag then
        // select nothing.
        s_scene->m_selectedSlot = *static_cast<const uint32_t*>(data) ? s_scene->m_charCreation : -1;
        break;
    case UI_PREGAME_MSG_CREATION_SLOT: *static_cast<int32_t*>(result) = s_scene->m_charCreation; break;
    case UI_PREGAME_MSG_QUERY_STATE:
        ASSERT_MSG(result, "state");
        *static_cast<uint32_t*>(result) = Page(frameId);
        break;
    case UI_PREGAME_MSG_AUTO_LOGIN:
        ASSERT_MSG(!FrameGetChild(frameId, UI_PREGAME_CHILD_CHAR_SELECT), "IsStateLogin()");
        // Of the record just the password is used here. A missing login page is passed over
        // silently, while an open character select is fatal.
        if (uint32_t login = FrameGetChild(frameId, UI_PREGAME_CHILD_LOGIN))
            ActFrLoginSubmitPassword(login, static_cast<const UiPregameAutoLogin*>(data)->password);
        break;
    case UI_PREGAME_MSG_SIGNED_IN: ToCharSelect(frameId); break;
    case UI_PREGAME_MSG_VIEW_MODE: PregameSceneSetPreset(s_scene, *static_cast<const uint32_t*>(data)); break;
    case UI_PREGAME_MSG_SHOW_PAGE: ShowPage(frameId, *static_cast<const uint32_t*>(data) != 0); break;
    case UI_MSG_LOGOUT:
        PregameOnLogout(frameId, static_cast<const UiMsgLogout*>(data));
        break;
    case UI_MSG_TRAVEL_CANCELLED: {
        // The broadcast also reaches this frame, which subscribed to UI_MSG_LOGOUT;
        // PregameOnLogout drops it because the request is 0.
        UiMsgLogout none = {0, 0};
        FrameBroadcast(UI_MSG_LOGOUT, &none, 0);
        break;
    }
    default: break;
    }
    return 0;
}
