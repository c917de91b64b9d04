// The chat log's lines and state at the root frame (uiroot.h): the chat messages written to the
// log, the log enabled in the world and queued outside it, and the name completions refreshed.
#include "client/char/cli/chcliapi.h"
#include "client/chat/chatcli.h"
#include "client/comm/commcli.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frtimer.h"
#include "ui/uichatline.h"
#include "ui/uigame.h"
#include "ui/uiroot.h"

namespace {

// The chat messages: a printed line, a server message with a name, a server text with its sender
// and a tag, a player's line.
const uint32_t UI_CHAT_MESSAGES[] = {UI_MSG_CHAT_PRINT, UI_MSG_CHAT_SERVER_MESSAGE, UI_MSG_CHAT_SERVER_TEXT,
                                     UI_MSG_CHAT_PLAYER_TEXT};

// Messages after which the names a chat line may complete have changed.
const uint32_t UI_NAME_MESSAGES[] = {0x100000C9, 0x100000CA, 0x100000D6, 0x100000D7,
                                     0x100000D8, 0x10000112, 0x10000121, 0x10000126};

// What the root hears only while no world shows: the world's arrival, from which on the log is
// written, and the frame message of the per-frame services, which the in-game view runs itself.
const uint32_t UI_WORLD_MESSAGES[] = {UI_MSG_CONTROLLED_CHAR_CHANGED, UI_MSG_AGENT_INIT_REPORTING, FRAME_MSG_UPDATE};

void SubscribeAll(uint32_t rootId, const uint32_t* messages, size_t count) {
    for (size_t i = 0; i < count; ++i)
        FrameSubscribe(rootId, messages[i]);
}

}  // namespace

void UiRootSubscribeChat(uint32_t rootId) {
    SubscribeAll(rootId, UI_WORLD_MESSAGES, std::size(UI_WORLD_MESSAGES));
    SubscribeAll(rootId, UI_NAME_MESSAGES, std::size(UI_NAME_MESSAGES));
}

bool UiRootOnChatMessage(uint32_t rootId, uint32_t msgId, const void* data) {
    switch (msgId) {
    case UI_MSG_CONTROLLED_CHAR_CHANGED:
    case UI_MSG_AGENT_INIT_REPORTING:
        for (uint32_t message : UI_WORLD_MESSAGES)
            FrameUnsubscribe(rootId, message);
        ChatCliReleaseWhispers();
        return true;
    case UI_MSG_LOGOUT:
        ChatCliHoldWhispers();
        MissionCliCancelConnect();
        SubscribeAll(rootId, UI_WORLD_MESSAGES, std::size(UI_WORLD_MESSAGES));
        return true;
    case UI_MSG_IN_WORLD_CHANGED: {
        const UiMsgInWorld& change = *static_cast<const UiMsgInWorld*>(data);
        CommCliFreeSentLines();
        FrameKillTimer(rootId, UI_ROOT_TIMER_REMINDER);
        if (!change.inWorld && !change.word)
            return true;
        ChatCliStartup();
        SubscribeAll(rootId, UI_CHAT_MESSAGES, std::size(UI_CHAT_MESSAGES));
        FrameSetTimer(rootId, UI_ROOT_TIMER_REMINDER, UI_ROOT_REMINDER_SECONDS);
        return true;
    }
    case UI_MSG_CHAT_PRINT:
    case UI_MSG_CHAT_SERVER_MESSAGE:
    case UI_MSG_CHAT_SERVER_TEXT:
    case UI_MSG_CHAT_PLAYER_TEXT: {
        UiChatLine line;
        if (UiChatLineCompose(msgId, data, 0, &line))
            ChatCliLogAddLine(line.text, line.channel);
        return true;
    }
    default:
        break;
    }
    for (uint32_t message : UI_NAME_MESSAGES) {
        if (msgId == message) {
            ChatCliRebuildNames();
            return true;
        }
    }
    return false;
}
