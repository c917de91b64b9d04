// The receive entries of the party messages of channel 0; the party tables (partymsg.cpp) name
// them. Each checks what the server chose against the client's records, logs and drops what it
// cannot apply, calls its operation and answers 1: the connection goes on.
#pragma once

// Gives the party message handlers one common signature, so that a table can hold them all as the
// same kind of pointer. The record starts with the message id, and the number after a declaration
// is the id, or ids, it serves. A handler with several ids reads the id from the record to tell
// them apart. Returning 1 means the message is dealt with, even if it was dropped.
int PartyCliOnOwnParty(const void* record, void* param);             // 433
int PartyCliOnHenchmanAdd(const void* record, void* param);          // 446
int PartyCliOnHenchmanRemove(const void* record, void* param);       // 447
int PartyCliOnHenchmenClear(const void* record, void* param);        // 448
int PartyCliOnHeroAdd(const void* record, void* param);              // 449
int PartyCliOnHeroRemove(const void* record, void* param);           // 450
int PartyCliOnInviteAdd(const void* record, void* param);            // 451, 452
// The four ids must stay consecutive, because the handler subtracts the first one to index its
// table of reasons.
int PartyCliOnInviteRemove(const void* record, void* param);         // 453 to 456
int PartyCliOnLeader(const void* record, void* param);               // 457
int PartyCliOnPlayerAdd(const void* record, void* param);            // 458
// 463 is left out of the range because it removes the player instead of changing a flag.
int PartyCliOnPlayerFlag(const void* record, void* param);           // 459 to 462, 464
int PartyCliOnPlayerRemove(const void* record, void* param);         // 463
// Begin and end come in pairs naming the same party; a begin during another build is dropped.
int PartyCliOnBuildBegin(const void* record, void* param);           // 465
int PartyCliOnBuildEnd(const void* record, void* param);             // 466
int PartyCliOnExtraCount(const void* record, void* param);           // 473
// 434 announces the change at once unless the battle belongs to an entered tournament; 436 leaves
// that to 437.
int PartyCliOnBattleAdd(const void* record, void* param);            // 434, 436
int PartyCliOnBattlesCleared(const void* record, void* param);       // 435
int PartyCliOnBattlesChanged(const void* record, void* param);       // 437
int PartyCliOnBattleRemove(const void* record, void* param);         // 438
int PartyCliOnBattleListAnswer(const void* record, void* param);     // 439
int PartyCliOnBattleListOpened(const void* record, void* param);     // 440
int PartyCliOnBattleListClosed(const void* record, void* param);     // 441
int PartyCliOnWaitText(const void* record, void* param);             // 442
int PartyCliOnRefused(const void* record, void* param);              // 443
int PartyCliOnStatus(const void* record, void* param);               // 444
int PartyCliOnModeFlag(const void* record, void* param);             // 445
int PartyCliOnServerDialogText(const void* record, void* param);     // 467
int PartyCliOnObserverShown(const void* record, void* param);        // 468
int PartyCliOnAbortAnswer(const void* record, void* param);          // 469
int PartyCliOnMissionList(const void* record, void* param);          // 470
int PartyCliOnRedirectOffered(const void* record, void* param);      // 471
int PartyCliOnEngagement(const void* record, void* param);           // 472
// This and the next two end the pending request; they differ in whether a code, a text or a notice
// number supplies the wording.
int PartyCliOnRequestAnswer(const void* record, void* param);        // 481
int PartyCliOnRequestAnswerText(const void* record, void* param);    // 482
int PartyCliOnRequestAnswerNotice(const void* record, void* param);  // 483
int PartyCliOnNotice(const void* record, void* param);               // 484
int PartyCliOnSearchRequest(const void* record, void* param);        // 474
int PartyCliOnSearchRequestEnded(const void* record, void* param);   // 475
int PartyCliOnSearchEntry(const void* record, void* param);          // 476
int PartyCliOnSearchOwn(const void* record, void* param);            // 477
int PartyCliOnSearchRemove(const void* record, void* param);         // 478
int PartyCliOnSearchSize(const void* record, void* param);           // 479
int PartyCliOnSearchTypeFlags(const void* record, void* param);      // 480
