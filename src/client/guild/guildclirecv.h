// The receive entries of the guild messages of channel 0; the guild tables (guildmsg.cpp) name
// them. Each checks what the server chose against the client's records, logs and drops what it
// cannot apply, calls its operation and answers 1: the connection goes on.
#pragma once

int GuildCliOnAllianceSet(const void* record, void* param);        // 277
int GuildCliOnAllianceRemove(const void* record, void* param);     // 278
int GuildCliOnOwnGuildSet(const void* record, void* param);        // 279
int GuildCliOnOwnGuildCleared(const void* record, void* param);    // 280
int GuildCliOnTerritoryAdd(const void* record, void* param);       // 281
int GuildCliOnTerritoryEnd(const void* record, void* param);       // 282
int GuildCliOnReady(const void* record, void* param);              // 283
int GuildCliOnRank(const void* record, void* param);               // 284
int GuildCliOnGuildValue(const void* record, void* param);         // 285, 289, 292, 293, 303
int GuildCliOnEvent(const void* record, void* param);              // 286
int GuildCliOnRecord(const void* record, void* param);             // 287
int GuildCliOnFullRecord(const void* record, void* param);         // 288
int GuildCliOnInviteAdd(const void* record, void* param);          // 290
int GuildCliOnInviteRemove(const void* record, void* param);       // 291
int GuildCliOnMemberAdd(const void* record, void* param);          // 294
int GuildCliOnMemberRemove(const void* record, void* param);       // 295
int GuildCliOnMemberPart(const void* record, void* param);         // 296, 298, 299, 300
int GuildCliOnMemberApply(const void* record, void* param);        // 297
int GuildCliOnHallMap(const void* record, void* param);            // 301
int GuildCliOnMotd(const void* record, void* param);               // 302
int GuildCliOnAllCleared(const void* record, void* param);         // 304
int GuildCliOnTransactionResult(const void* record, void* param);  // 305
int GuildCliOnTravelValue(const void* record, void* param);        // 306
int GuildCliOnRefresh(const void* record, void* param);            // 307
