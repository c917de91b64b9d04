// For the friends window's tests: the login server's friend reports as the friend client takes
// them, and the window's parts as the player reaches them.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "client/friend/friendcli.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/net/gamelib/gc.h"
#include "ui/game/dialog/gmfriends.h"
#include "ui/game/gmcharaction.h"

// A report's data, field by field, as the login server sends it.
class CFriendReport {
public:
    CFriendReport& U32(uint32_t value) { return Raw(&value, sizeof(value)); }
    CFriendReport& Guid(uint8_t seed) {
        uint8_t guid[FRIEND_GUID_BYTES] = {};
        for (uint32_t i = 0; i < FRIEND_GUID_BYTES && seed; ++i)
            guid[i] = uint8_t(seed + i);
        return Raw(guid, sizeof(guid));
    }
    CFriendReport& Name(const std::wstring& name) {
        wchar_t field[FRIEND_NAME_CHARS] = {};
        std::memcpy(field, name.data(), std::min<size_t>(name.size(), FRIEND_NAME_CHARS) * sizeof(wchar_t));
        return Raw(field, sizeof(field));
    }
    void Send(uint32_t code) const { FriendCliTestReport(code, m_bytes.data(), uint32_t(m_bytes.size())); }

private:
    CFriendReport& Raw(const void* data, size_t bytes) {
        m_bytes.append(static_cast<const char*>(data), bytes);
        return *this;
    }
    std::string m_bytes;
};

// The login server's report of `name` in `category`; its GUID grows from `seed`.
inline void FriendsTestReport(const std::wstring& name, uint32_t category, uint8_t seed,
                              const std::wstring& character = L"") {
    CFriendReport().U32(0).U32(category).Guid(seed).Name(character).Name(name).Send(GC_EVENT_FRIEND);
}

// The frame list of the window's list panel: the status header and the groups.
inline uint32_t FriendsTestPage(uint32_t window) {
    const uint32_t list = FrameGetChild(window, GM_FRIENDS_CHILD_LIST);
    return CtlViewGetPageFrame(FrameGetChild(list, GM_FRIENDS_LIST_CHILD_VIEW));
}
inline uint32_t FriendsTestGroup(uint32_t window, uint32_t group) {
    return CtlFrameListGetItemFrameId(FriendsTestPage(window), GM_FRIENDS_ITEM_GROUP_FIRST + group);
}
inline uint32_t FriendsTestGroupItem(uint32_t window, uint32_t group, uint32_t code) {
    return CtlFrameListGetItemFrameId(FrameGetChild(FriendsTestGroup(window, group), GM_FRIENDS_GROUP_CHILD_ITEMS),
                                      code);
}
inline uint32_t FriendsTestEntry(uint32_t window, uint32_t group, uint32_t id) {
    return CtlFrameListGetItemFrameId(FriendsTestGroupItem(window, group, GM_FRIENDS_GROUP_ITEM_ENTRIES), id);
}

// Types `text` into the box and presses Enter.
inline void FriendsTestEnter(uint32_t box, const wchar_t* text) {
    CtlEditSetText(box, text);
    FrameNotify(box, CTLEDIT_NOTIFY_ENTER, 0, nullptr);
}
// Chooses entry action `action` from the entry's action button.
inline void FriendsTestChoose(uint32_t entry, uint32_t action) {
    FrameNotify(FrameGetChild(entry, GM_FRIENDS_ENTRY_CHILD_ACTIONS), CHAR_ACTION_NOTIFY_CHOSEN, action, nullptr);
}
