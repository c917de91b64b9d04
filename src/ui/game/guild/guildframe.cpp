// The guild window of guildwindow.h.
#include "client/guild/guildcli.h"
#include "engine/controls/ctl.h"
#include "ui/game/guild/guildinvite.h"
#include "ui/game/guild/guildtrans.h"
#include "ui/game/guild/guildwindow.h"

namespace {

const uint32_t FRAME_MESSAGES[] = {UI_MSG_GUILD_PLAYER_GUILD, UI_MSG_GUILD_CHANGED, UI_MSG_GUILD_READY,
                                   UI_MSG_GUILD_TRANSACTION_RESULT};

class GuildFrame : public CtlInstance {
public:
    // Transactions still pending end with the window, without a word to the player.
    ~GuildFrame() override { GuildTransMgrDestroy(); }
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    void BuildContent() const;
};

void GuildFrame::OnCreate(void*) {
    // Before anything else: the pages issue their requests through it from their creation on.
    GuildTransMgrCreate();
    for (uint32_t msgId : FRAME_MESSAGES)
        FrameSubscribe(m_frameId, msgId);
    BuildContent();
}

// Empty until the guild client has its first data from the server.
void GuildFrame::BuildContent() const {
    if (uint32_t old = FrameGetChild(m_frameId, GUILD_FRAME_CHILD_CONTENT))
        FrameDestroy(old);
    if (!GuildCliIsReady())
        return;
    FrameProc proc = GuildCliGetPlayerGuild() ? GuildNavProc : GuildInvitePageProc;
    FrameCreate(m_frameId, FRAME_STYLE_FILL_PARENT, GUILD_FRAME_CHILD_CONTENT, proc, nullptr, nullptr);
}

bool GuildFrame::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case UI_MSG_GUILD_PLAYER_GUILD:
    case UI_MSG_GUILD_CHANGED:
    case UI_MSG_GUILD_READY:
        BuildContent();
        break;
    case UI_MSG_GUILD_TRANSACTION_RESULT: {
        const uint32_t* words = static_cast<const uint32_t*>(data);
        GuildTransMgrComplete(words[0], words[1]);
        break;
    }
    default:
        break;
    }
    return false;
}

}  // namespace

uint32_t GuildFrameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildFrame>(hdr, data, result);
}
