// The chat filter (chatcli.h): the protocol's built-in filter, then the player's "ChatFilter.ini",
// then the server's word list from the login server's profile; each censors words or suppresses
// the whole line.
#include <cwctype>

#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/profile.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/chat/chatint.h"
#include "client/chat/chatwords.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/services/gamechat.h"

namespace {

const wchar_t FILTER_SECTION[] = L"ChatFilter";
const uint32_t USER_FILE_LOOK_MS = 1000;
// An unreadable server list is tried again after this long.
const uint32_t SERVER_RETRY_MS = 60000;
// The login server's profile, which carries the server's words.
const uint32_t SERVER_PROFILE_FILE = 10;

struct FilterState {
    CChatWordList userCensor, userSuppress, serverCensor, serverSuppress;
    bool userLoaded = false;
    uint32_t userLookMs = 0;
    uint64_t userStamp = 0;
    bool serverLoaded = false;
    bool serverTried = false;
    uint32_t serverTryMs = 0;
};

FilterState& Filters() {
    static FilterState s_state;
    return s_state;
}

void Apply(CChatWordList& suppress, CChatWordList& censor, wchar_t* text) {
    suppress.Apply(text, true);
    if (text[0])
        censor.Apply(text, false);
}

// Reads the section of the profile file `path` into the two lists; false when the file cannot
// be read.
bool Load(const wchar_t* path, CChatWordList* censor, CChatWordList* suppress) {
    HProfile profile = ProfileCreate();
    bool read = ProfileAddFile(profile, path);
    if (read) {
        HProfKeyEnum keys = ProfileKeyEnumCreate(profile, FILTER_SECTION);
        while (const wchar_t* key = ProfileKeyEnumNext(keys)) {
            const wchar_t* action = ProfileGetString(profile, FILTER_SECTION, key, L"Censor", 0);
            const wchar_t* scope = ProfileGetString(profile, FILTER_SECTION, key, L"", 1);
            wchar_t mode = !StrCmpI(scope, L"Word") ? CHAT_WORD_WHOLE : CHAT_WORD_ANYWHERE;
            if (!StrCmpI(action, L"Censor"))
                censor->Add(mode, key);
            else if (!StrCmpI(action, L"Suppress"))
                suppress->Add(mode, key);
        }
        HandleClose(keys);
    }
    HandleClose(profile);
    return read;
}

void LookAtUserFile(FilterState& state) {
    uint32_t now = TimeGetMs();
    if (state.userLoaded && now - state.userLookMs < USER_FILE_LOOK_MS)
        return;
    state.userLookMs = now;
    wchar_t path[MAX_PATH];
    IChatUserPath(L"ChatFilter.ini", path, MAX_PATH);
    HFile file = FileOpen(path, FILE_OPEN_READ, nullptr);
    if (!file)
        return;
    uint64_t stamp = FileGetTime(file);
    HandleClose(file);
    if (state.userLoaded && stamp <= state.userStamp)
        return;
    state.userStamp = stamp;
    state.userCensor.Reset();
    state.userSuppress.Reset();
    Load(path, &state.userCensor, &state.userSuppress);
    state.userCensor.Terminate();
    state.userSuppress.Terminate();
    state.userLoaded = true;
}

// The server's list, once the login server's profile is current. A profile that cannot be read
// is tried again a minute later, rather than never.
bool ServerListReady(FilterState& state) {
    if (state.serverLoaded)
        return true;
    if (GcProfileChanged() < 0)
        return false;
    uint32_t now = TimeGetMs();
    if (state.serverTried && now - state.serverTryMs < SERVER_RETRY_MS)
        return false;
    state.serverTried = true;
    state.serverTryMs = now;
    wchar_t path[FILE_ID_NAME_CHARS];
    FileMakeIdName(SERVER_PROFILE_FILE, path);
    state.serverCensor.Reset();
    state.serverSuppress.Reset();
    if (!Load(path, &state.serverCensor, &state.serverSuppress)) {
        LogMsg(1, "Failed to load message of the day file.");
        return false;
    }
    state.serverCensor.Terminate();
    state.serverSuppress.Terminate();
    state.serverLoaded = true;
    return true;
}

}  // namespace

void IChatFilterForgetUserFile() {
    FilterState& state = Filters();
    state.userLoaded = false;
    state.userStamp = 0;
    state.userCensor.Reset();
    state.userSuppress.Reset();
}

void ChatCliFilterText(wchar_t* text, uint32_t level) {
    ASSERT(text);
    ConstFilterChat(text, level);
    FilterState& state = Filters();
    LookAtUserFile(state);
    if (state.userLoaded)
        Apply(state.userSuppress, state.userCensor, text);
    if (!level || !text[0] || !ServerListReady(state))
        return;
    Apply(state.serverSuppress, state.serverCensor, text);
}
