// Operations of the mission client's manifests and reconnect record, called before they are built.
// Each is interim: it does the least the caller needs and logs its call at debug level.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// Mission manifests: the next manifest step on arrival, and the end of the manifest download when
// the connection ends. Interim: do nothing.
void MissionCliManifestNextStep();
void MissionCliManifestEnd();

// The id of party `index` of `team`, 0 past the last. Interim: answers 0.
uint32_t MissionCliTeamGetPartyId(uint32_t team, uint32_t index);

// The login server's join request: its cancel, sent once while a join is pending, and the four
// remembered travel values set back to none. Interim: logged; joins are not built.
void MissionCliSendJoinCancel();
void MissionCliResetTravelChoice();

// The character summary codec: the 28-word record below, read from and written to the byte block
// the login server keeps per character. Interim: no block is read (the answer is 0) and nothing is
// written.
const uint32_t MISSION_CHAR_SUMMARY_WORDS = 28;
uint32_t MissionCliCharSummaryDecode(uint32_t bytes, const uint8_t* block, uint32_t* record, uint32_t* converted);
void MissionCliCharSummaryEncode(const uint32_t* record, TArray<uint8_t>* block);
