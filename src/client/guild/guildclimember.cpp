// The own guild's members with their update protocol, the invitations and the history
// (guildcliint.h, guildcli.h).
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/guild/guildcliint.h"
#include "client/guild/guildcliui.h"

namespace {

// Takes a member out of the table and both counts, frees it and posts its index. The index and
// rank are read from the member before MemDeleteObject, since nothing in it may be touched
// afterwards. The message goes out last, so whoever handles it finds the counts already lowered,
// and it carries the index because the record is gone.
void RemoveMember(GuildCliContext* context, GuildCliMember* member) {
    uint32_t index = member->view.index;
    context->members.Delete(index);
    --context->memberCount;
    --context->rankCounts[member->view.rank];
    MemDeleteObject(member);
    IGuildPost(UI_MSG_GUILD_MEMBER_REMOVED, {index});
}

// Same order as RemoveMember: the slot is saved first because it is still needed once the
// invitation is freed. With `post` false the invitation goes without a message, and the caller has
// to announce the change if the windows need to know.
void RemoveInvite(GuildCliContext* context, GuildCliInvite* invite, bool post) {
    uint32_t slot = invite->slot;
    context->invites.Delete(slot);
    --context->inviteCounts[invite->kind];
    MemDeleteObject(invite);
    if (post)
        IGuildPost(UI_MSG_GUILD_INVITE_REMOVED, {slot});
}

}  // namespace

// --- Members ---

void IGuildMemberAdd(const GuildCliMemberView& fields) {
    // The rank indexes rankCounts below, so the caller must have checked it; GuildCliOnMemberAdd
    // drops a message with a larger one.
    ASSERT(fields.rank < GUILD_RANKS);
    GuildCliContext* context = IGuildCliGetContext();
    // Names are unique here: a member of the same name is removed first, with its own removal
    // message, and the new one is then added. With 5 members the count goes to 4 and back to 5.
    if (GuildCliMember* old = context->memberHash.Find(fields.name))
        RemoveMember(context, old);
    GuildCliMember* member = MemNewObject<GuildCliMember>(__FILE__, __LINE__);
    member->view = fields;
    // The key must point at the name inside this record, not at fields.name, which belongs to the
    // caller and may be gone after the call. It therefore follows the copy of the view.
    member->key.m_name = member->view.name;
    // A member without a character name shows its member name instead.
    if (!member->view.characterName[0])
        StrCopy(member->view.characterName, member->view.name, GUILD_MEMBER_NAME_CHARS);
    // The time and the index are set after `view = fields`, which would otherwise overwrite them
    // with the caller's values.
    member->view.statusTime = TimeGetMs();
    member->view.index = context->members.New(member);
    context->memberHash.Add(member, GuildMemberKey::Hash(member->view.name));
    ++context->memberCount;
    ++context->rankCounts[member->view.rank];
    IGuildBroadcast(UI_MSG_GUILD_MEMBER_ADDED, &member->view);
}

void IGuildMemberRemove(const wchar_t* name) {
    GuildCliContext* context = IGuildCliGetContext();
    if (GuildCliMember* member = context->memberHash.Find(name))
        RemoveMember(context, member);
}

// Collects the parts of one member update. The first part creates it, later parts get the same
// one, and IGuildMemberApply uses it up. It holds no name, as the member is named only when the
// update is applied.
GuildCliMemberUpdate* IGuildMemberUpdate() {
    GuildCliContext* context = IGuildCliGetContext();
    if (!context->memberUpdate)
        context->memberUpdate = MemNewObject<GuildCliMemberUpdate>(__FILE__, __LINE__);
    return context->memberUpdate;
}

bool IGuildMemberApply(const wchar_t* name) {
    GuildCliContext* context = IGuildCliGetContext();
    GuildCliMember* member = context->memberHash.Find(name);
    if (!member)
        return false;
    GuildCliMemberUpdate* update = context->memberUpdate;
    ASSERT_MSG(update, "context->memberUpdate");
    GuildCliMemberView& view = member->view;
    // Built before the fields change: the payload carries the previous status time and online
    // status, while its view pointer shows the new values. If the status goes from 0 to 1, the
    // payload says 0 and the view says 1.
    const GuildCliUiMemberUpdated payload = {&view, view.statusTime, view.onlineStatus};
    if (update->flags & GUILD_UPDATE_CHARACTER_NAME)
        StrCopy(view.characterName, update->characterName, GUILD_MEMBER_NAME_CHARS);
    if (update->flags & GUILD_UPDATE_TEXT)
        StrCopy(view.text, update->text, GUILD_TEXT_CHARS);
    if (update->flags & GUILD_UPDATE_STATUS) {
        view.offlineMinutes = update->offlineMinutes;
        view.statusTime = TimeGetMs();
        view.onlineStatus = update->onlineStatus;
    }
    // The member moves from one rank's count to the other's, so the counts still add up to
    // memberCount. From rank 2 to 4, rankCounts[2] drops by one and rankCounts[4] rises by one.
    // The old count must be lowered before view.rank is overwritten.
    if (update->flags & GUILD_UPDATE_RANK) {
        ASSERT(update->rank < GUILD_RANKS);
        --context->rankCounts[view.rank];
        view.rank = update->rank;
        ++context->rankCounts[view.rank];
    }
    IGuildBroadcast(UI_MSG_GUILD_MEMBER_UPDATED, &payload);
    // The update is used up, and the null pointer lets the next part start a new one.
    MemDeleteObject(update);
    context->memberUpdate = nullptr;
    return true;
}

// Frees the members without a removal message for each, resetting the table and the counts as a
// whole.
void IGuildMembersEmpty() {
    GuildCliContext* context = IGuildCliGetContext();
    for (uint32_t cursor = 0; GuildCliMember* member = context->members.Next(&cursor);)
        MemDeleteObject(member);
    context->members.Clear();
    context->memberCount = 0;
    std::memset(context->rankCounts, 0, sizeof(context->rankCounts));
    // Parts still waiting go too, so that they can't be applied to a member added after the clear.
    MemDeleteObject(context->memberUpdate);
    context->memberUpdate = nullptr;
}

const GuildCliMemberView* GuildCliGetMember(uint32_t index) {
    const GuildCliMember* member = IGuildSlotGet(IGuildCliGetContext()->members, index);
    return member ? &member->view : nullptr;
}

const GuildCliMemberView* GuildCliNextMember(uint32_t* cursor) {
    const GuildCliMember* member = IGuildCliGetContext()->members.Next(cursor);
    return member ? &member->view : nullptr;
}

uint32_t GuildCliCountRanks3To5() {
    const uint32_t* counts = IGuildCliGetContext()->rankCounts;
    return counts[3] + counts[4] + counts[5];
}

// --- Invitations ---

void IGuildInviteAdd(const GuildCliInvite& fields) {
    // The kind indexes inviteCounts, so it must be checked before the call.
    ASSERT(fields.kind < GUILD_INVITE_KINDS);
    GuildCliContext* context = IGuildCliGetContext();
    GuildCliInvite* invite = MemNewObject<GuildCliInvite>(__FILE__, __LINE__, fields);
    // Arrival time and slot belong to the stored copy; whatever the caller had in these fields is
    // replaced.
    invite->arrivalTime = TimeGetMs();
    invite->slot = context->invites.New(invite);
    ++context->inviteCounts[invite->kind];
    IGuildBroadcast(UI_MSG_GUILD_INVITE_ADDED, invite);
}

void IGuildInviteRemove(const uint8_t* guid, uint32_t kind) {
    GuildCliContext* context = IGuildCliGetContext();
    for (uint32_t cursor = 0; GuildCliInvite* invite = context->invites.Next(&cursor);) {
        // Both must match, since one guild may have sent invitations of different kinds. The
        // return below ends the walk at the first match.
        if (invite->kind == kind && !std::memcmp(invite->guildGuid, guid, GUILD_GUID_BYTES)) {
            RemoveInvite(context, invite, true);
            return;
        }
    }
}

// The walk goes on from the cursor, not from the invitation, which RemoveInvite may just have
// freed.
void IGuildInvitesDrop(uint32_t kind, bool post) {
    GuildCliContext* context = IGuildCliGetContext();
    for (uint32_t cursor = 0; GuildCliInvite* invite = context->invites.Next(&cursor);) {
        if (invite->kind == kind)
            RemoveInvite(context, invite, post);
    }
}

// Posts nothing; GuildCliOnAllCleared follows it with one general message.
void IGuildInvitesEmpty() {
    GuildCliContext* context = IGuildCliGetContext();
    for (uint32_t cursor = 0; GuildCliInvite* invite = context->invites.Next(&cursor);)
        MemDeleteObject(invite);
    context->invites.Clear();
    std::memset(context->inviteCounts, 0, sizeof(context->inviteCounts));
}

const GuildCliInvite* GuildCliGetInvite(uint32_t slot) {
    return IGuildSlotGet(IGuildCliGetContext()->invites, slot);
}

const GuildCliInvite* GuildCliNextInvite(uint32_t* cursor) {
    return IGuildCliGetContext()->invites.Next(cursor);
}

// A kind out of range counts as 0 instead of reading past the array.
uint32_t GuildCliGetInviteCount(uint32_t kind) {
    return kind < GUILD_INVITE_KINDS ? IGuildCliGetContext()->inviteCounts[kind] : 0;
}

// The pointer leads into the invitation and is good only while that invitation exists.
const uint8_t* GuildCliGetInviteGuid(uint32_t slot) {
    const GuildCliInvite* invite = GuildCliGetInvite(slot);
    return invite ? invite->guildGuid : nullptr;
}

// --- History ---

void IGuildEventAdd(uint32_t date, const wchar_t* text) {
    GuildCliContext* context = IGuildCliGetContext();
    GuildCliEvent* event = MemNewObject<GuildCliEvent>(__FILE__, __LINE__);
    event->date = date;
    StrCopy(event->text, text, GUILD_TEXT_CHARS);
    // Taken before the Add, so the index equals the event's place in the array: the first event
    // gets 0, and GuildCliGetEvent(event->index) finds it again.
    event->index = context->events.Count();
    context->eventList.Link(event);
    context->events.Add(event);
    IGuildBroadcast(UI_MSG_GUILD_EVENT_ADDED, event);
}

void IGuildEventsEmpty() {
    GuildCliContext* context = IGuildCliGetContext();
    for (GuildCliEvent* event : context->events)
        MemDeleteObject(event);
    context->events.Clear();
}

const GuildCliEvent* GuildCliGetEvent(uint32_t index) {
    const TArray<GuildCliEvent*>& events = IGuildCliGetContext()->events;
    return index < events.Count() ? events[index] : nullptr;
}
