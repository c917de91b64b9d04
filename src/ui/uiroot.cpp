// The root frame of uiapi.h: the one frame under the toolkit's root, holding the Game frame, the
// window buttons, the exit menu and the options dialog; it runs the per-frame services while no
// world shows.
#include "ui/uiapi.h"

#include "base/os/win32/osapp.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "client/chat/chatcli.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/frame/frame.h"
#include "engine/frame/frform.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "ui/uidnstat.h"
#include "ui/uiforms.h"
#include "ui/uigame.h"
#include "ui/uipregame.h"
#include "ui/uiroot.h"

namespace {

// What the window shows while no screen draws over it.
const uint32_t UI_CLEAR_COLOR = 0xFF1E2A3A;
const uint32_t UI_CLEAR_TARGET_AND_DEPTH = 0x3;

// The pointer shown on the gamepad's focus: its art, size and the pixel that points.
const uint32_t UI_POINTER_FILE = 134682;
const Vec2 UI_POINTER_SIZE = {32, 32};
const Vec2 UI_POINTER_HOTSPOT = {8, 0};

// The message-box icons: four 64 x 64 images.
const uint32_t UI_MSG_BOX_ICONS_ART = 144535;
const uint32_t UI_MSG_BOX_ICONS = 4;
const uint32_t UI_MSG_BOX_ICONS_FORMAT = 3;
const uint32_t UI_MSG_BOX_ICONS_TEX_OP = 7;

// The system cursors' art and the pixel that points: the arrow, the pointer, and the four sizing
// cursors, which point with their centre.
struct CursorArt {
    uint32_t file;
    FrameCursorHotspot hotspot;
};
const CursorArt UI_CURSOR_ART[FRAME_CURSORS] = {{8957, {0, 0}},     {134682, {8, 0}},   {134688, {16, 16}},
                                                {134690, {16, 16}}, {134692, {16, 16}}, {134694, {16, 16}}};

// The application's flags word tells whether the archive holds file 4.
const uint32_t UI_FULL_CONTENT_FILE = 4;

// Character select shows the rating notice after a second, the login page hides it.
const float UI_RATING_FIRST_SECONDS = 1;

uint32_t s_rootCount;

void SetMessageBoxIcons() {
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(UI_MSG_BOX_ICONS_ART, art);
    HFrameImageList icons = FrameImageListCreate(UI_MSG_BOX_ICONS_FORMAT, UI_MSG_BOX_ICONS_TEX_OP, 0, Coord2u(64, 64),
                                                 Coord2u(256, 64), art, UI_MSG_BOX_ICONS);
    if (!icons)
        return;
    DlgMsgSetImageList(icons);
    HandleClose(icons);
}

void SetCursorArt() {
    for (uint32_t cursor = 0; cursor < FRAME_CURSORS; ++cursor) {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(UI_CURSOR_ART[cursor].file, art);
        FrameSetSystemCursorArt(cursor, art, UI_CURSOR_ART[cursor].hotspot);
    }
}

void CreateRoot(uint32_t rootId) {
    OsSetAppInfo("Kestravel", FileExistsId(nullptr, UI_FULL_CONTENT_FILE, 0) ? 1 : 0);
    SetMessageBoxIcons();
    SetCursorArt();
    UiRootRegisterKeys(rootId);
    for (uint32_t message : {UI_MSG_IN_WORLD_CHANGED, UI_MSG_LOGOUT, UI_MSG_CHAR_SELECT_SHOWN, UI_MSG_LOGIN_SHOWN,
                             FRAME_MSG_RENDER, UI_MSG_OPEN_URL, FRAME_MSG_SCREEN_SIZE})
        FrameSubscribe(rootId, message);
    UiRootSubscribeChat(rootId);
    UiDnStatSetEnabled(true);
    UiRootCreateWindowButtons(rootId);
    FrameSetDepth(FrameCreate(rootId, 0, UI_ROOT_CHILD_GAME, UiGameProc, nullptr, L"Game"), -1);
    FramePushClass(rootId, UiRootHotkeyProc, 0);
    FrameLoadForm(rootId, UI_FORM_UI_ROOT);
}

void DestroyRoot() {
    ChatCliShutdown();
    UiRootDestroyNetGraph();
    UiRootDestroyWindowButtons();
}

void OnNotify(uint32_t rootId, const FrameNotifyRecord& notify) {
    if (notify.childCode == UI_ROOT_CHILD_URL_WARNING)
        UiRootOnUrlWarningNotify(rootId, notify);
    else
        UiRootOnWindowButtonNotify(notify);
}

void OnTimer(uint32_t rootId, uint32_t code) {
    if (code == UI_ROOT_TIMER_REMINDER)
        UiRootOnReminderTimer(rootId);
    else if (code == UI_ROOT_TIMER_RATING)
        UiRootOnRatingTimer(rootId);
}

uint32_t RootProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t rootId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        ASSERT(!s_rootCount++);
        CreateRoot(rootId);
        break;
    case FRAME_MSG_DESTROY:
        ASSERT(!--s_rootCount);
        DestroyRoot();
        break;
    case FRAME_MSG_KEY_DOWN:
        UiRootOnKeyDown(rootId, *static_cast<const FrameMsgKey*>(data));
        break;
    case FRAME_MSG_KEY_UP:
        UiRootOnKeyUp(*static_cast<const FrameMsgKey*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        OnNotify(rootId, *static_cast<const FrameNotifyRecord*>(data));
        break;
    case FRAME_MSG_SCREEN_SIZE:
        UiRootApplyUiScale();
        break;
    case FRAME_MSG_RENDERED:
        UiRootOnRendered(rootId);
        break;
    case FRAME_MSG_UPDATE:
        UiRootOnFrame(static_cast<const FrameMsgUpdate*>(data)->raw);
        break;
    case FRAME_MSG_LAYOUT:
        UiRootStoreWindowState();
        UiRootShowWindowButtons(rootId);
        break;
    case FRAME_MSG_TIMER:
        OnTimer(rootId, static_cast<const FrameMsgTimer*>(data)->code);
        return 0;
    case UI_MSG_CHAR_SELECT_SHOWN:
        FrameKillTimer(rootId, UI_ROOT_TIMER_RATING);
        FrameSetTimer(rootId, UI_ROOT_TIMER_RATING, UI_RATING_FIRST_SECONDS);
        return 0;
    case UI_MSG_LOGIN_SHOWN:
        FrameKillTimer(rootId, UI_ROOT_TIMER_RATING);
        return 0;
    case UI_MSG_OPEN_URL:
        UiRootOnOpenUrl(rootId, static_cast<const char*>(data));
        return 0;
    case FRAME_MSG_RENDER: {
        uint32_t color = UI_CLEAR_COLOR;
        GrDeviceClear(nullptr, UI_CLEAR_TARGET_AND_DEPTH, &color);
        // The frame's later renderers validate materials and set the cursor, which an open
        // sub-frame refuses: the clear is sent and its sub-frame closed.
        GrDeviceValidate(nullptr);
        break;
    }
    default:
        if (UiRootOnChatMessage(rootId, hdr->msgId, data))
            return 0;
        break;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

void UiCreateRoot() {
    wchar_t pointer[FILE_ID_NAME_CHARS];
    FileMakeIdName(UI_POINTER_FILE, pointer);
    FrameSetGamepadHighlight(pointer, UI_POINTER_SIZE, UI_POINTER_HOTSPOT);
    FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, RootProc, nullptr, L"Root");
    FrameLoadForm(0, UI_FORM_SCREEN);
    LogMsg(0, "Ui: root created");
}
