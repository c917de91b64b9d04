// The message-of-the-day window of actmotd.h.
#include "ui/account/actmotd.h"

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/time.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frtext.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "ui/account/actint.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace {

// These codes are how the window finds its children again: MotdCreate makes the frames with them,
// and Rebuild looks the list up by MOTD_CHILD_LIST.
enum MotdChild : uint32_t {
    MOTD_CHILD_ANNOUNCE = 0,
    MOTD_CHILD_LIST = 1,
};

const uint32_t ANNOUNCE_TEXT = 33250;
const uint32_t ANNOUNCE_TEXT_STYLE = 8;
const uint32_t MOTD_LIST_STYLE = 0x20000;
const uint32_t PROFILE_FILE = 10;
const uint32_t BORDER_TEX_OP = 7;
const float MARGIN = 16;
const float FADE_SECONDS = 0.25f;
const int32_t NO_TERRITORY = -1;
const int64_t FILE_TIME_TICKS_PER_SECOND = 10000000;
const int64_t FILE_TIME_SECONDS_TO_1970 = 11644473600;

int64_t SystemNow() {
    // File time counts 100-nanosecond ticks from 1601, so the division gives whole seconds and the
    // subtraction moves the start to 1970. A tick count of 116444736010000000 gives 11644473601 -
    // 11644473600 = 1.
    return int64_t(TimeGetFileTime() / FILE_TIME_TICKS_PER_SECOND) - FILE_TIME_SECONDS_TO_1970;
}

// Rebuild reads the clock through this pointer, so a test can fix the time that decides the
// seasonal entries.
int64_t (*s_now)() = SystemNow;

// The profile lives while the entries made from it do.
struct MotdWindow {
    // Null until the first Rebuild that knows a territory, and null again when the profile file
    // could not be added.
    HProfile m_profile = nullptr;
};

MotdWindow* Window(const FrameMsgHdr* hdr) {
    return static_cast<MotdWindow*>(*hdr->param);
}

// Returns an open handle that the caller must close, or null after closing the handle itself when
// the file cannot be added.
HProfile OpenProfile() {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(PROFILE_FILE, name);
    HProfile profile = ProfileCreate();
    if (!ProfileAddFile(profile, name)) {
        HandleClose(profile);
        return nullptr;
    }
    return profile;
}

// Runs at creation and again on every change of language, territory or profile. It fades the
// window out first, so each way out that shows nothing leaves it faded.
void Rebuild(uint32_t window, MotdWindow* motd) {
    FrameFadeOpacity(window, 1, 0, FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
    int32_t territory = GcGetTerritory();
    if (territory == NO_TERRITORY)
        return;
    uint32_t view = FrameGetChild(window, MOTD_CHILD_LIST);
    CtlViewChild page = {0, CtlFrameListProc, nullptr};
    // The new page is made before the old profile is closed, because the entries of the earlier
    // page were made from that profile.
    CtlViewCreatePage(view, page);
    uint32_t list = CtlViewGetPageFrame(view);
    HandleCloseSafe(motd->m_profile);
    motd->m_profile = OpenProfile();
    TArray<MotdEntry> entries;
    // The three collectors fill one array in turn, and the array's order becomes the order of the
    // list.
    ActMotdCollectProfile(motd->m_profile, ActMotdMask(territory, TextGetLanguage()), &entries);
    ActMotdCollectSeasons(s_now(), &entries);
    ActMotdCollectWeekly(ConstWeeklyValueA(), ConstWeeklyValueB(), &entries);
    for (uint32_t i = 0; i < entries.Count(); ++i) {
        // Only the entry at index 0 starts open, whichever collector supplied it.
        entries[i].expanded = i == 0;
        CtlFrameListAddItem(list, 0, i, ActMotdEntryProc, &entries[i]);
    }
    if (entries.Count())
        FrameFadeOpacity(window, 0, 1, FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
}

void MotdCreate(uint32_t window, MotdWindow* motd) {
    uint32_t announce = FrameCreate(window, 0, MOTD_CHILD_ANNOUNCE, CtlTextProc, nullptr, L"Announce");
    CtlTextSetCodedText(announce, TextEncode(ANNOUNCE_TEXT));
    CtlTextSetTextStyle(announce, ANNOUNCE_TEXT_STYLE);
    FrameCreate(window, MOTD_LIST_STYLE, MOTD_CHILD_LIST, UiCtlViewProc, nullptr, L"List");
    // Set before Rebuild, which fades the window in only when there are entries.
    FrameSetOpacity(window, 0);
    FrameSubscribe(window, FRAME_MSG_TEXT_LANGUAGE);
    FrameSubscribe(window, FRAME_MSG_APP);
    Rebuild(window, motd);
    FrameLoadForm(window, UI_FORM_MOTD);
}

}  // namespace

uint32_t ActMotdProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t window = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        *hdr->param = MemNewObject<MotdWindow>(__FILE__, __LINE__);
        // The window object has to be in the parameter slot by now, since Window reads it from
        // there.
        MotdCreate(window, Window(hdr));
        break;
    case FRAME_MSG_DESTROY:
        // The handle is a field of the object, so it is closed before the object is deleted.
        HandleCloseSafe(Window(hdr)->m_profile);
        MemDeleteObject(Window(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_TEXT_LANGUAGE: Rebuild(window, Window(hdr)); break;
    case FRAME_MSG_APP: {
        uint32_t code = static_cast<const FrameMsgApp*>(data)->code;
        // Other game events leave the list as it is.
        if (code == GC_EVENT_LOGIN_VALUE || code == GC_EVENT_PROFILE_CHANGED)
            Rebuild(window, Window(hdr));
        return 0;
    }
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = MathRect{MARGIN, MARGIN, MARGIN, MARGIN}; return 0;
    case FRAME_MSG_DRAWN: {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        // The border is added again only when bit 0 says its layer is invalid; the default
        // procedure runs either way.
        if (draw.invalidLayers & 0x1) {
            wchar_t art[FILE_ID_NAME_CHARS];
            FileMakeIdName(ACT_BORDER_ART, art);
            FrameContentAddArtBorder(window, draw.window, art, FrameArtDims{128, 128}, BORDER_TEX_OP, 0, 0, nullptr);
        }
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

void ActMotdTestSetClock(int64_t (*now)()) {
    // Null brings the system clock back. A window already open keeps its entries until its next
    // Rebuild.
    s_now = now ? now : SystemNow;
}
