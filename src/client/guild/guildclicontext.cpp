// The guild client's record, the guild registry with its records, the own guild's accessors and
// the clearing operations (guildcliint.h, guildcli.h).
#include <cstring>
#include <new>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "client/guild/guildcliint.h"
#include "engine/const/constmission.h"
#include "engine/frame/frame.h"

using GuildClient::Guild;

namespace {

// The pool is tagged with the record's type name, as the heap's reports show it.
const char GUILD_POOL_TAG[] = "GuildClient::Guild";

void* ContextCreate() {
    return MemNewObject<GuildCliContext>(__FILE__, __LINE__);
}

void ContextDestroy(void* value) {
    MemDeleteObject(static_cast<GuildCliContext*>(value));
}

// The constant exists for its initializer: both callbacks are registered during static
// initialization, so that a prop context created later finds them.
const bool s_registered = [] {
    PropRegisterCreate(PROP_SLOT_GUILD, ContextCreate);
    PropRegisterDestroy(PROP_SLOT_GUILD, ContextDestroy);
    return true;
}();

// Everything the full clear and destruction empty.
void ClearAll(GuildCliContext* context) {
    // Several of these steps fetch the context through IGuildCliGetContext and not from the
    // parameter, so the prop slot must still yield this same context while the destructor runs.
    IGuildClearOwn(context);
    context->localName[0] = 0;
    context->ready = 0;
    context->travelValue = 0;
    IGuildEmptyRegistry();
    IGuildInvitesEmpty();
}

}  // namespace

// Folds in the same GUILD_GUID_BYTES bytes that Equals compares, so equal guids get equal hashes.
// IGuildStore and IGuildAllianceSet both file their objects under this value.
uint32_t GuildGuidKey::Hash(const uint8_t* guid) {
    uint32_t hash = HASH_SEED;
    for (uint32_t i = 0; i < GUILD_GUID_BYTES; ++i)
        hash = HashStep(hash, guid[i]);
    return hash;
}

bool GuildGuidKey::Equals(const uint8_t* guid) const {
    return !std::memcmp(m_bytes, guid, GUILD_GUID_BYTES);
}

// The tables and lists link objects through fields inside the objects, so each gets the offset of
// its own link field; an alliance entry needs two, since it sits in a list and a table at once.
// The pool has to be ready before IGuildStore first allocates.
GuildCliContext::GuildCliContext()
    : allianceHash(PriqLinkOffset(&GuildCliAllianceEntry::hashLink)),
      guildHash(PriqLinkOffset(&Guild::hashLink)),
      memberHash(PriqLinkOffset(&GuildCliMember::hashLink)) {
    alliance.SetLinkOffset(PriqLinkOffset(&GuildCliAllianceEntry::listLink));
    eventList.SetLinkOffset(PriqLinkOffset(&GuildCliEvent::link));
    MemPoolInit(&pool);
}

GuildCliContext::~GuildCliContext() {
    ClearAll(this);
}

GuildCliContext* IGuildCliGetContext() {
    GuildCliContext* context = static_cast<GuildCliContext*>(PropGet(PROP_SLOT_GUILD));
    ASSERT(context);
    return context;
}

void IGuildBroadcast(uint32_t msgId, const void* payload) {
    FrameBroadcast(msgId, const_cast<void*>(payload), 0);
}

void IGuildPost(uint32_t msgId, std::initializer_list<uint32_t> words) {
    // Payload-less messages still pass a readable word.
    static const uint32_t s_none = 0;
    // The words belong to the caller's initializer list and vanish when its statement ends, so a
    // receiver has to copy what it wants to keep.
    IGuildBroadcast(msgId, words.size() ? words.begin() : &s_none);
}

// --- Registry ---

Guild* IGuildFind(uint32_t guild) {
    GuildCliContext* context = IGuildCliGetContext();
    // Index 0 means the own guild: with ownGuild 5, a lookup of 0 returns guilds[5]. Without an
    // own guild it stays 0 and gives null, as do indexes beyond the array and empty slots.
    if (!guild)
        guild = context->ownGuild;
    return guild && guild < context->guilds.Count() ? context->guilds[guild] : nullptr;
}

Guild* IGuildStore(const GuildRecordFields& fields) {
    GuildCliContext* context = IGuildCliGetContext();
    ASSERT(fields.guildIndex < GUILD_INDEX_LIMIT);
    TArray<Guild*>& guilds = context->guilds;
    if (fields.guildIndex >= guilds.Count()) {
        uint32_t old = guilds.Count();
        guilds.SetCount(fields.guildIndex + 1);
        // New slots must read as null, which means no record. Growing from a count of 6 for index
        // 9 sets the count to 10 and zeroes slots 6 to 9.
        guilds.ZeroRange(old, fields.guildIndex + 1 - old);
    }
    Guild* guild = guilds[fields.guildIndex];
    bool hashed = guild != nullptr;
    if (!guild) {
        guild = new (MemPoolAlloc(&context->pool, sizeof(Guild), GUILD_POOL_TAG)) Guild();
        guild->territory = GUILD_TERRITORY_NONE;
        guilds[fields.guildIndex] = guild;
    } else if (!guild->guildGuid.Equals(fields.guid)) {
        // A full record overwrites these four fields further down, so only a short one has to drop
        // what the former guild left.
        if (!fields.full) {
            // Another guild takes over the record.
            guild->flags = 0;
            guild->statusA = 0;
            guild->statusB = 0;
            guild->territory = GUILD_TERRITORY_NONE;
        }
        // Its key changes: it goes into the hash table again under the new one.
        context->guildHash.Remove(guild);
        hashed = false;
    }
    std::memcpy(guild->guildGuid.m_bytes, fields.guid, GUILD_GUID_BYTES);
    guild->level = fields.level;
    guild->guildIndex = fields.guildIndex;
    StrCopy(guild->name, fields.name, GUILD_NAME_CHARS);
    StrCopy(guild->tag, fields.tag, GUILD_TAG_CHARS - 1);
    guild->emblem = fields.emblem;
    guild->faction = fields.faction;
    guild->factionPoints = fields.points;
    guild->statusC = fields.statusC;
    if (fields.full) {
        guild->territory = fields.territory;
        guild->statusB = fields.statusB;
        guild->statusA = fields.statusA;
        // Assigning drops the earlier flags, GUILD_FLAG_ALLIANCE included; IGuildAllianceAttach
        // sets that one again when the guid matches an entry.
        guild->flags = GUILD_FLAG_FULL_RECORD;
    }
    if (fields.flagsByte & 1)
        guild->flags |= GUILD_FLAG_4;
    if (fields.flagsByte & 2)
        guild->flags |= GUILD_FLAG_HALL;
    // A record already in the table under its key stays there: linking it again would loop its slot.
    if (!hashed)
        context->guildHash.Add(guild, GuildGuidKey::Hash(fields.guid));
    if (guild->flags & GUILD_FLAG_HALL)
        context->hallGuild = fields.guildIndex;
    return guild;
}

void IGuildEmptyRegistry() {
    GuildCliContext* context = IGuildCliGetContext();
    for (Guild* guild : context->guilds) {
        if (!guild)
            continue;
        // Unlinking comes before the destructor and the pool's release, while the record's link is
        // still intact. Guild pointers handed out earlier are dead after this.
        context->guildHash.Remove(guild);
        guild->~Guild();
    }
    context->guilds.Clear();
    // The records were built in pool memory with placement new, so the loop above has to run their
    // destructors by hand before the pool goes. The new init lets IGuildStore allocate again.
    MemPoolFreeAll(&context->pool);
    MemPoolInit(&context->pool);
}

void IGuildClearOwn(GuildCliContext* context) {
    std::memset(context->playerGuildData, 0, sizeof(context->playerGuildData));
    // Zeroed before IGuildAllianceEmpty posts its message, so a receiver that asks for the own
    // guild already finds none. The guild records stay in the registry.
    context->ownGuild = 0;
    context->rank = 0;
    context->hallMap = MISSIONS;
    context->motd[0] = 0;
    context->motdAuthor[0] = 0;
    IGuildAllianceEmpty();
    IGuildEventsEmpty();
    IGuildMembersEmpty();
}

void GuildCliClearOwnGuild() {
    GuildCliContext* context = IGuildCliGetContext();
    context->ownGuild = 0;
    context->rank = 0;
}

// Gives up the guild records but keeps the alliance entries with their guids. Detaching comes
// before the registry is emptied, so no entry keeps an index whose record is gone.
void GuildCliReleaseGuilds() {
    GuildCliClearOwnGuild();
    IGuildAllianceDetachAll();
    IGuildEmptyRegistry();
}

void GuildCliReset() {
    ClearAll(IGuildCliGetContext());
    // Posted last, so that receivers read the emptied state.
    IGuildPost(UI_MSG_GUILD_CHANGED, {});
}

// --- Accessors of the own guild ---

uint32_t GuildCliGetPlayerGuild() {
    return IGuildCliGetContext()->ownGuild;
}

uint32_t GuildCliGetPlayerRank() {
    return IGuildCliGetContext()->rank;
}

const wchar_t* GuildCliGetMemberName() {
    const GuildCliContext* context = IGuildCliGetContext();
    return context->localName[0] ? context->localName : nullptr;
}

const uint8_t* GuildCliGetPlayerGuildData() {
    return IGuildCliGetContext()->playerGuildData;
}

uint32_t GuildCliIsReady() {
    return IGuildCliGetContext()->ready;
}

uint32_t GuildCliGetHallMap() {
    const Guild* own = IGuildFind(0);
    // The stored hallMap counts only once the own guild has reached GUILD_LEVEL_HALL; below that,
    // or without a guild, MISSIONS stands for no map.
    return own && own->level >= GUILD_LEVEL_HALL ? IGuildCliGetContext()->hallMap : MISSIONS;
}

uint32_t GuildCliGetHallGuild() {
    return IGuildCliGetContext()->hallGuild;
}

uint32_t GuildCliGetTravelValue() {
    return IGuildCliGetContext()->travelValue;
}

const wchar_t* GuildCliGetMotd() {
    return IGuildCliGetContext()->motd;
}

const wchar_t* GuildCliGetMotdAuthor() {
    const GuildCliContext* context = IGuildCliGetContext();
    // Without a message the empty motd buffer itself is returned, so callers get an empty string
    // and not null, whatever author is stored.
    return context->motd[0] ? context->motdAuthor : context->motd;
}

// --- Accessors of guild records ---

const wchar_t* GuildCliGuildGetName(uint32_t guild) {
    // Index 0 reads the own guild here and in the record accessors below, through IGuildFind. The
    // returned pointer leads into the record and dies with IGuildEmptyRegistry.
    const Guild* found = IGuildFind(guild);
    return found ? found->name : nullptr;
}

const wchar_t* GuildCliGuildGetTag(uint32_t guild) {
    const Guild* found = IGuildFind(guild);
    return found ? found->tag : nullptr;
}

uint32_t GuildCliGuildGetLevel(uint32_t guild) {
    const Guild* found = IGuildFind(guild);
    return found ? found->level : 0;
}

const GuildCliEmblem* GuildCliGuildGetEmblem(uint32_t guild) {
    const Guild* found = IGuildFind(guild);
    return found && found->level >= GUILD_LEVEL_EMBLEM ? &found->emblem : nullptr;
}

uint32_t GuildCliGuildGetStatusA(uint32_t guild) {
    const Guild* found = IGuildFind(guild);
    return found ? found->statusA : 0;
}

uint32_t GuildCliGuildGetStatusB(uint32_t guild) {
    const Guild* found = IGuildFind(guild);
    return found ? found->statusB : 0;
}

uint32_t GuildCliGuildGetStatusC(uint32_t guild) {
    const Guild* found = IGuildFind(guild);
    return found ? found->statusC : 0;
}

void GuildCliGuildGetFaction(uint32_t guild, uint32_t* faction, uint32_t* points) {
    const Guild* found = IGuildFind(guild);
    *faction = found ? found->faction : GUILD_FACTION_NONE;
    *points = found ? found->factionPoints : 0;
}

uint32_t GuildCliGuildGetTerritory(uint32_t guild) {
    const Guild* found = IGuildFind(guild);
    return found ? found->territory : GUILD_TERRITORY_NONE;
}

uint32_t GuildCliGuildIsAllianceMember(uint32_t guild) {
    const Guild* found = IGuildFind(guild);
    // Returns the masked bit itself, so compare it with zero; GuildCliGuildTestFlag4 gives exactly
    // 1 or 0 instead.
    return found ? found->flags & GUILD_FLAG_ALLIANCE : 0;
}

uint32_t GuildCliGuildTestFlag4(uint32_t guild) {
    const Guild* found = IGuildFind(guild);
    return found && (found->flags & GUILD_FLAG_4) ? 1 : 0;
}

const Guild* GuildCliFindGuildByGuid(const uint8_t* guid) {
    return IGuildCliGetContext()->guildHash.Find(guid);
}
