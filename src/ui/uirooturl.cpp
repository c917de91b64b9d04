// Opening web pages from the root frame (uiroot.h).
#include <cstring>
#include <vector>

#include "base/os/win32/osweb.h"
#include "base/os/win32/oswindow.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/pref/pref.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/text/text.h"
#include "ui/uiapi.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uiint.h"
#include "ui/uiroot.h"

namespace {

const uint32_t UI_PREF_FLAG_WARN_URL_GENERIC = 67;
const uint32_t UI_PREF_FLAG_WARN_URL_WIKI = 68;

// The warning: a message box with a check box, OK and Cancel.
const uint32_t UI_URL_WARNING_STYLE = 0x2B000;
const uint32_t UI_TEXT_URL_WARNING = 68604;
const uint32_t UI_TEXT_URL_WARNING_WIKI_JOIN = 7;
const uint32_t UI_TEXT_URL_WARNING_WIKI = 69099;
const uint32_t UI_TEXT_URL_DONT_ASK = 68605;

// Every page is opened through this pointer, so a test can put a recorder in place of the system
// browser.
UiRootBrowserFunc s_browser = OsOpenWebAddress;

// Wiki pages and other pages have separate warning flags, so switching off the warning for one
// kind leaves the other in force.
uint32_t WarningPref(const char* url) {
    return UiUrlIsWiki(url) ? UI_PREF_FLAG_WARN_URL_WIKI : UI_PREF_FLAG_WARN_URL_GENERIC;
}

}  // namespace

// Tests the address itself, although UiRootOnOpenUrl has done so already, because it can also be
// called directly. A null or non-web address is logged and goes no further.
void UiRootLaunchUrl(const char* url) {
    if (!UiUrlIsWeb(url)) {
        LogMsg(1, "Ui: not a web address, not opened: \"%s\"", url ? url : "");
        return;
    }
    // A full-screen game would cover the browser, so the window is minimised before the page
    // opens.
    if (GrDeviceHasDefault() && GrDeviceGetMode(nullptr) == GR_MODE_FULLSCREEN)
        OsWindowMinimize(static_cast<HWND>(GrDeviceGetWindow(nullptr)));
    // One wide character per UTF-8 byte plus the terminator is enough: a two-byte sequence becomes
    // one UTF-16 unit and a four-byte sequence becomes two.
    std::vector<wchar_t> wide(std::strlen(url) + 1);
    StrFromUtf8(wide.data(), url, wide.size());
    s_browser(wide.data());
    FrameBroadcast(UI_MSG_URL_OPENED, const_cast<char*>(url), 0);
}

void UiRootOnOpenUrl(uint32_t rootId, const char* url) {
    if (!UiUrlIsWeb(url)) {
        LogMsg(1, "Ui: not a web address, not opened: \"%s\"", url ? url : "");
        return;
    }
    if (!PrefGetFlag(WarningPref(url))) {
        UiRootLaunchUrl(url);
        return;
    }
    // Only one warning stands at a time, and a new request replaces the unanswered one. Destroying
    // the old box sends the notification on which its address is freed.
    if (uint32_t old = FrameGetChild(rootId, UI_ROOT_CHILD_URL_WARNING))
        FrameDestroy(old);
    const wchar_t* text = TextEncode(UI_TEXT_URL_WARNING);
    if (UiUrlIsWiki(url)) {
        text = TextConcat(text, UI_TEXT_URL_WARNING_WIKI_JOIN);
        text = TextConcat(text, UI_TEXT_URL_WARNING_WIKI);
    }
    DlgMsgCreate create = {text};
    uint32_t box = FrameCreate(rootId, UI_URL_WARNING_STYLE, UI_ROOT_CHILD_URL_WARNING, UiCtlMsgBoxProc, &create,
                               nullptr);
    FramePushClass(box, UiCtlDlgProc, 0);
    // The box owns a copy of the address, because the answer comes long after this call returns
    // and the caller's string may be gone by then. UiRootOnUrlWarningNotify frees the copy when
    // the box is destroyed.
    FrameSetUserData(box, reinterpret_cast<uintptr_t>(StrDupA(url)));
    IUiSendText(box, DLGMSG_MSG_SET_CHECK_TEXT, UI_TEXT_URL_DONT_ASK);
    IUiSendText(box, DLGMSG_MSG_SET_BUTTON_5, UI_TEXT_OK);
    IUiSendText(box, DLGMSG_MSG_SET_BUTTON_2, UI_TEXT_CANCEL);
}

// The address lives in the box's user data until the destroying notification, which clears the
// user data before freeing the string so that no later notification finds a dangling pointer.
void UiRootOnUrlWarningNotify(uint32_t, const FrameNotifyRecord& notify) {
    const char* url = reinterpret_cast<const char*>(FrameGetUserData(notify.childId));
    if (notify.notifyId == FRAME_NOTIFY_DESTROYING) {
        FrameSetUserData(notify.childId, 0);
        MemFree(const_cast<char*>(url));
        return;
    }
    if (!url)
        return;
    if (notify.notifyId == DLGMSG_NOTIFY_BUTTON_2) {
        FrameBroadcast(UI_MSG_URL_DECLINED, const_cast<char*>(url), 0);
    } else if (notify.notifyId == DLGMSG_NOTIFY_BUTTON_5) {
        // The check box counts only together with OK; ticking it and then cancelling leaves the
        // warning on. The flag cleared is the one that caused this box, since it is chosen from
        // the same address.
        uint32_t checked = 0;
        FrameSendMessage(notify.childId, DLGMSG_MSG_IS_CHECKED, nullptr, &checked);
        if (checked)
            PrefSetFlag(WarningPref(url), 0);
        UiRootLaunchUrl(url);
    }
}

void UiRootTestSetBrowser(UiRootBrowserFunc browser) {
    s_browser = browser ? browser : OsOpenWebAddress;
}
