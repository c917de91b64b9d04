// The receive entries of the party messages of channel 0; the party tables (partymsg.cpp) name
// them. Each checks what the server chose against the client's records, logs and drops what it
// cannot apply, calls its operation and answers 1: the connection goes on.
#pragma once

int PartyCliOnOwnParty(const void* record, void* param);         // 433
int PartyCliOnHenchmanAdd(const void* record, void* param);      // 446
int PartyCliOnHenchmanRemove(const void* record, void* param);   // 447
int PartyCliOnHenchmenClear(const void* record, void* param);    // 448
int PartyCliOnHeroAdd(const void* record, void* param);          // 449
int PartyCliOnHeroRemove(const void* record, void* param);       // 450
int PartyCliOnInviteAdd(const void* record, void* param);        // 451, 452
int PartyCliOnInviteRemove(const void* record, void* param);     // 453 to 456
int PartyCliOnLeader(const void* record, void* param);           // 457
int PartyCliOnPlayerAdd(const void* record, void* param);        // 458
int PartyCliOnPlayerFlag(const void* record, void* param);       // 459 to 462, 464
int PartyCliOnPlayerRemove(const void* record, void* param);     // 463
int PartyCliOnBuildBegin(const void* record, void* param);       // 465
int PartyCliOnBuildEnd(const void* record, void* param);         // 466
int PartyCliOnExtraCount(const void* record, void* param);       // 473
// Messages whose operations are not built yet: logged. Interim.
int PartyCliOnNotBuilt(const void* record, void* param);
