// An entry of the friends window (gmfriendsint.h): the action button, the name with the character
// and the map, and the online status.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmfriends.h"
#include "ui/game/dialog/gmfriendsint.h"
#include "ui/game/gmcharaction.h"

namespace {

const uint32_t ENTRY_NAME_STYLE = 0xA0000;
// Used where the group's flags lack GM_FRIENDS_FLAG_WHISPER, the same groups in which a double
// click does nothing.
const uint32_t ENTRY_NAME_STYLE_NO_WHISPER = 0xA0002;
const uint32_t ENTRY_STATUS_STYLE = 0xA0000;
const uint32_t ENTRY_TEXT_STYLE = 16;

const uint32_t TEXT_ENTRY_NAME = 8;
const uint32_t TEXT_ENTRY_NAME_AND_CHARACTER = 489;
const uint32_t TEXT_AT_MAP = 2067;

const uint32_t ENTRY_COLOR_ONLINE = 0xFFFFEAB8;
const uint32_t ENTRY_COLOR_OFFLINE = 0xFFA0A0A0;
const uint32_t ENTRY_COLOR_OTHER = 0xFFF0F0F0;
const uint32_t ENTRY_COLOR_HOVER = 0xFFFFF5DF;

const uint32_t ENTRY_MAIN_BUTTON = 0;
// One unit above and one below, so the children are 2 shorter than the entry.
const MathRect ENTRY_MARGINS = {0, 1, 0, 1};

// The status texts of the statuses that show one.
struct StatusText {
    uint32_t status;
    uint32_t text;
};
// A status with no row here gets no status frame at all, and the name takes the width it would
// have used.
const StatusText ENTRY_STATUS_TEXTS[] = {{2, 496}, {3, 495}};

// One row of a group's list, built once from the friend's record. The texts and the status are
// fixed at creation, and no message handled here rereads the record; only the name's colour and
// the layout are worked out again later. Choosing an action, or double-clicking the row, is passed
// to the parent as a notification, since the row carries nothing out itself.
class FriendsEntry : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const GmFriendsEntryCreate& create = *static_cast<const GmFriendsEntryCreate*>(createParam);
        const FriendEntry& entry = *create.entry;
        m_group = create.group;
        // The frame's user data points at this copy, not into the record, so the pointer holds for
        // as long as this instance does, whatever becomes of the record.
        StrCopy(m_friendName, entry.friendName, FRIEND_NAME_CHARS);
        FrameSetUserData(m_frameId, reinterpret_cast<uintptr_t>(m_friendName));
        const uint32_t flags = GmFriendsGroupGetDef(m_group).flags;
        // A record without a character name hands the friend name to the action button instead.
        GmCharActionCreate actions = {flags & GM_FRIENDS_FLAG_ACTIONS,
                                      entry.characterName[0] ? entry.characterName : entry.friendName};
        FrameCreate(m_frameId, 0, GM_FRIENDS_ENTRY_CHILD_ACTIONS, GmCharActionProc, &actions, nullptr);
        const uint32_t name = FrameCreate(m_frameId, flags & GM_FRIENDS_FLAG_WHISPER ? ENTRY_NAME_STYLE : ENTRY_NAME_STYLE_NO_WHISPER,
                                          GM_FRIENDS_ENTRY_CHILD_NAME, CtlTextProc, nullptr, nullptr);
        CtlTextSetTextStyle(name, ENTRY_TEXT_STYLE);
        CtlTextSetCodedText(name, NameText(entry));
        UpdateNameColor();
        // The statuses in the table are distinct, so at most one status frame is made: status 2
        // creates one with text 496, status 1 creates none.
        for (const StatusText& status : ENTRY_STATUS_TEXTS) {
            if (status.status != entry.status)
                continue;
            const uint32_t text = FrameCreate(m_frameId, ENTRY_STATUS_STYLE, GM_FRIENDS_ENTRY_CHILD_STATUS, CtlTextProc,
                                              nullptr, nullptr);
            CtlTextSetCodedText(text, TextEncode(status.text));
            CtlTextSetColor(text, ENTRY_COLOR_OTHER);
        }
    }

    // Returns true only for the margins and the measurement, where it has filled in the answer
    // itself.
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NC_MARGINS:
            *static_cast<MathRect*>(result) = ENTRY_MARGINS;
            *answer = 0;
            return true;
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); return false;
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Measured(GM_FRIENDS_ENTRY_CHILD_ACTIONS);
            measure.result->x = measure.availWidth;
            *answer = 0;
            return true;
        }
        case FRAME_MSG_MOUSE_OVER:
            UpdateNameColor();
            return false;
        case FRAME_MSG_MOUSE_DOWN: {
            const FrameMsgMouse& mouse = *static_cast<const FrameMsgMouse*>(data);
            // The group's flags are checked here too, so a double click cannot ask for a whisper
            // that the group doesn't offer.
            if (mouse.doubleClick && mouse.button == ENTRY_MAIN_BUTTON &&
                (GmFriendsGroupGetDef(m_group).flags & GM_FRIENDS_FLAG_WHISPER))
                return Act(GM_FRIENDS_ACTION_WHISPER);
            return false;
        }
        case FRAME_MSG_NOTIFY: {
            const FrameNotifyRecord& note = *static_cast<const FrameNotifyRecord*>(data);
            if (note.childCode == GM_FRIENDS_ENTRY_CHILD_ACTIONS && note.notifyId == CHAR_ACTION_NOTIFY_CHOSEN)
                return Act(uint32_t(note.value));
            return false;
        }
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // The group may remove this entry while it carries the action out: nothing is touched after.
    bool Act(uint32_t action) const {
        // The notification carries the action number as its value, whether it came from the button
        // or from a double click.
        FrameNotify(m_frameId, GM_FRIENDS_ENTRY_NOTIFY_ACTION, action, nullptr);
        return false;
    }

    // Despite the name, this decides about the map as well: offline and ignored entries show the
    // friend name alone.
    bool ShowsCharacter() const { return m_group != GM_FRIENDS_GROUP_OFFLINE && m_group != GM_FRIENDS_GROUP_IGNORED; }

    // Builds the coded text in two steps, name first, then map. Friend Kest playing Aster in the
    // online group gives text 489 with both names; if the two names are equal, or the character
    // name is empty, text 8 with the friend name is used.
    const wchar_t* NameText(const FriendEntry& entry) const {
        const bool otherCharacter = entry.characterName[0] && StrCmp(entry.characterName, entry.friendName);
        const wchar_t* text = ShowsCharacter() && otherCharacter
                                  ? TextEncodeArgs(TEXT_ENTRY_NAME_AND_CHARACTER, TEXT_PARAM_STR1, entry.friendName,
                                                   TEXT_PARAM_STR2, entry.characterName, TEXT_PARAM_END)
                                  : TextEncodeArgs(TEXT_ENTRY_NAME, TEXT_PARAM_STR1, entry.friendName, TEXT_PARAM_END);
        // Map 0 means there is no map to show.
        if (!ShowsCharacter() || !entry.mapId)
            return text;
        // The id comes from a report and is used to look up the mission record, so it must be
        // checked before the lookup. An id out of range costs only the map part; the name is still
        // shown.
        if (entry.mapId >= MISSIONS) {
            LogMsg(GM_FRIENDS_WARNING, "GmFriends: map %u of a friend has no name", entry.mapId);
            return text;
        }
        return TextConcatArgs(text, TEXT_AT_MAP, TEXT_PARAM_STR1, L"", TEXT_PARAM_SEG2,
                              TextEncode(ConstMissionGetClientData(entry.mapId)->name), TEXT_PARAM_END);
    }

    // Needs the name frame to exist, so OnCreate calls it only after creating that frame. The
    // hover colour replaces the group's colour only while the name is enabled.
    void UpdateNameColor() const {
        const uint32_t name = Child(GM_FRIENDS_ENTRY_CHILD_NAME);
        uint32_t color = m_group == GM_FRIENDS_GROUP_ONLINE    ? ENTRY_COLOR_ONLINE
                         : m_group == GM_FRIENDS_GROUP_OFFLINE ? ENTRY_COLOR_OFFLINE
                                                               : ENTRY_COLOR_OTHER;
        if (FrameIsMouseOver(m_frameId) && FrameIsEnabled(name))
            color = ENTRY_COLOR_HOVER;
        CtlTextSetColor(name, color);
    }

    // A child that doesn't exist measures zero, which lets Layout treat a row without a status
    // like the others.
    Vec2 Measured(uint32_t code) const {
        Vec2 size = {0, 0};
        if (const uint32_t child = Child(code))
            FrameMeasure(&size, child, Vec2{0, 0});
        return size;
    }

    void Layout(const FrameMsgLayout& layout) const {
        const float height = layout.clientHeight;
        const float actionsWidth = Measured(GM_FRIENDS_ENTRY_CHILD_ACTIONS).x;
        const float statusWidth = Measured(GM_FRIENDS_ENTRY_CHILD_STATUS).x;
        FrameSetRect(Child(GM_FRIENDS_ENTRY_CHILD_ACTIONS), Vec2{0, 0}, Vec2{actionsWidth, height});
        if (const uint32_t status = Child(GM_FRIENDS_ENTRY_CHILD_STATUS))
            FrameSetRect(status, Vec2{layout.clientWidth - statusWidth, 0}, Vec2{statusWidth, height});
        // The name gets what the two sides leave. With a width of 200, actions 20 and status 50,
        // it starts at 20 and is 130 wide, ending where the status begins at 150. With a width of
        // 60 the remainder would be -10, so it is held at 0.
        const float nameWidth = std::max(0.0f, layout.clientWidth - statusWidth - actionsWidth);
        FrameSetRect(Child(GM_FRIENDS_ENTRY_CHILD_NAME), Vec2{actionsWidth, 0}, Vec2{nameWidth, height});
    }

    wchar_t m_friendName[FRIEND_NAME_CHARS] = {};
    uint32_t m_group = 0;
};

}  // namespace

uint32_t GmFriendsEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<FriendsEntry>(hdr, data, result);
}
