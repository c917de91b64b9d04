// The in-game view's announcements of what the client modules received: a guild invitation told
// in the chat, a quest added or updated shown as a notice. Called by the view's routing.
#pragma once

#include <cstdint>

// UI message 0x100000D3 {GuildCliInvite}: prints the invitation on the notices channel.
bool GmViewGuildInviteAnnounce(uint32_t view, uint32_t msgId, void* data);
// UI message 0x10000149 {challenge, ...}: a held challenge with a name becomes a notice.
bool GmViewChallengeAnnounce(uint32_t view, uint32_t msgId, void* data);
