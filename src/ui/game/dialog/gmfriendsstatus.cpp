// The status header of the friends window (gmfriendsint.h): the player's name and the choice of
// the player's own online status.
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmfriends.h"
#include "ui/game/dialog/gmfriendsint.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace {

const uint32_t PLAYER_NAME_STYLE = 0xA0000;
const uint32_t PLAYER_NAME_COLOR = 0xFFFFEAB8;
const uint32_t PLAYER_NAME_TEXT_FLAGS = 16;
const int32_t PLAYER_NAME_TEXT_STYLE = 8;
const uint32_t TEXT_STATUS_LABEL = 490;

// The choices in list order: their texts and the statuses they stand for.
struct StatusChoice {
    uint32_t text;
    uint32_t status;
};
// The list works in positions and the friend client in statuses, and this table turns one into the
// other: positions 0 to 3 stand for statuses 1, 3, 2 and 0. Reordering the rows reorders the list,
// and both directions follow because both read this table.
const StatusChoice STATUS_CHOICES[FRIEND_STATUSES] = {{494, 1}, {491, 3}, {492, 2}, {493, 0}};

// Shows the name and the status once, at creation, and afterwards only passes the player's choices
// on to the friend client. A status changed elsewhere does not move the selection here.
class FriendsStatus : public CtlInstance {
public:
    void OnCreate(void*) override {
        const uint32_t name = FrameCreate(m_frameId, PLAYER_NAME_STYLE, GM_FRIENDS_STATUS_CHILD_NAME, CtlTextProc, nullptr,
                                          L"CharName");
        // Without a name the text control is still made and styled but gets no text.
        if (const wchar_t* player = CharCliPlayerGetName(MissionCliGetPlayerId()))
            CtlTextSetCodedText(name, player);
        CtlTextSetColor(name, PLAYER_NAME_COLOR);
        CtlTextSetTextStyle(name, PLAYER_NAME_TEXT_FLAGS);
        FrameSetTextStyle(name, PLAYER_NAME_TEXT_STYLE);
        const uint32_t label = FrameCreate(m_frameId, 0, GM_FRIENDS_STATUS_CHILD_LABEL, CtlTextProc, nullptr,
                                           L"StatusLabel");
        CtlTextSetCodedText(label, TextEncode(TEXT_STATUS_LABEL));
        const uint32_t list = FrameCreate(m_frameId, 0, GM_FRIENDS_STATUS_CHILD_LIST, UiCtlDropListProc, nullptr,
                                          L"StatusList");
        for (const StatusChoice& choice : STATUS_CHOICES)
            CtlDropListAddItem(list, TextEncode(choice.text), choice.status);
        const uint32_t status = FriendCliGetStatus();
        // The reverse lookup, from status to position: status 3 is found at position 1. A status
        // that is not in the table leaves the selection as the list made it.
        for (uint32_t position = 0; position < FRIEND_STATUSES; ++position) {
            if (STATUS_CHOICES[position].status == status)
                CtlDropListSetSelection(list, position);
        }
        FrameLoadForm(m_frameId, UI_FORM_FRIENDS_LIST_STATUS);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        if (hdr->msgId != FRAME_MSG_NOTIFY)
            return false;
        const FrameNotifyRecord& note = *static_cast<const FrameNotifyRecord*>(data);
        // The value is the position chosen, not the status, so it is checked against the table's
        // size before it is used as an index; a value outside the table is dropped.
        if (note.childCode == GM_FRIENDS_STATUS_CHILD_LIST && note.notifyId == CTL_DROPLIST_NOTIFY_SELECTED &&
            note.value < FRIEND_STATUSES)
            FriendCliSetStatus(STATUS_CHOICES[note.value].status);
        return false;
    }
};

}  // namespace

uint32_t GmFriendsStatusProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<FriendsStatus>(hdr, data, result);
}
