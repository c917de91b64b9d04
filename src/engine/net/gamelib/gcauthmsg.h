// The login server's message catalogue (channel 3): client-to-server ids 0 to 56 (4, 18, 19 and
// 47 undefined) and server-to-client ids 0 to 38 (5, 15, 25 and 37 undefined). The login link
// (gcauth.cpp) owns the handlers; for the game-server client's own files and tests.
#pragma once

#include <cstdint>

#include "engine/net/msg/msg.h"

// Receive ids run below this.
const uint32_t GC_AUTH_RECV_IDS = 39;

// Registers both tables on channel 3 with `handlers` indexed by receive id; every defined id must
// have one.
void GcAuthTablesRegister(const MsgRecvHandler handlers[GC_AUTH_RECV_IDS]);
void GcAuthTablesUnregister();

// For tests: the send table, and the receive definition of `id` (null and 0 when undefined).
const MsgSendDef* GcAuthTestSendDefs(uint32_t* count);
const uint32_t* GcAuthTestRecvFields(uint32_t id, uint32_t* count);

// --- Message records of the server's messages that the client reads ---

struct GcAuthGreeting {  // 1
    uint32_t id;
    uint32_t challenge;
    uint32_t value;
    uint32_t serverValue;
    uint32_t last;
};

struct GcAuthReply {  // 3
    uint32_t id;
    uint32_t serial;
    uint32_t error;
};

struct GcAuthText {  // 4
    uint32_t id;
    uint32_t serial;
    wchar_t text[2048];
};

struct GcAuthCharacter {  // 7
    uint32_t id;
    uint32_t serial;
    uint8_t characterId[16];
    uint32_t value;
    wchar_t name[20];
    uint32_t summaryBytes;
    uint8_t summary[64];
};

struct GcAuthAddress {  // 8
    uint32_t id;
    uint32_t serial;
    uint32_t value;
    uint8_t address[24];
    uint32_t error;
};

struct GcAuthTravel {  // 9
    uint32_t id;
    uint32_t serial;
    uint32_t values[2];
    uint8_t address[24];
    uint32_t value;
};

struct GcAuthFriend {  // 10
    uint32_t id;
    uint32_t serial;
    uint32_t value;
    uint8_t friendId[16];
    wchar_t name[20];
};

struct GcAuthContactNames {  // 11
    uint32_t id;
    uint32_t value;
    uint8_t contactId[16];
    wchar_t names[2][20];
};

struct GcAuthContactText {  // 12
    uint32_t id;
    uint32_t value;
    wchar_t name[20];
    wchar_t text[256];
};

struct GcAuthServerText {  // 13
    uint32_t id;
    uint32_t values[2];
    wchar_t texts[2][256];
};

struct GcAuthContact {  // 16 and 18
    uint32_t id;
    uint32_t value;
    uint32_t time;  // seconds since 2001-01-01
    uint8_t contactId[16];
    wchar_t names[2][20];
    wchar_t text[256];
};

struct GcAuthAccepted {  // 17
    uint32_t id;
    uint32_t serial;
    int32_t territory;
    uint32_t value1;
    uint8_t blocks[16];
    uint8_t accountId[16];
    uint8_t characterId[16];
    uint32_t value2;
    uint32_t listBytes;
    uint8_t list[200];
    uint32_t byteValue;
    uint32_t last;
};

struct GcAuthValue {  // 0, 19 and 20 after its serial
    uint32_t id;
    uint32_t value;
};

struct GcAuthStatusMsg {  // 20
    uint32_t id;
    uint32_t serial;
    uint32_t status;
};

struct GcAuthData {  // 22
    uint32_t id;
    uint32_t serial;
    uint32_t bytes;
    uint8_t data[2048];
};

struct GcAuthProfile {  // 23
    uint32_t id;
    uint32_t bytes;
    uint8_t data[4096];
};

struct GcAuthDistricts {  // 26
    uint32_t id;
    uint32_t serial;
    uint32_t count;
    struct {
        uint32_t index;
        uint32_t population;
    } entries[11];
};

struct GcAuthFinal {  // 27
    uint32_t id;
    uint32_t serial;
    uint32_t values[2];
    uint32_t error;
};

struct GcAuthNotice {  // 32 and 33
    uint32_t id;
    uint32_t value;
    uint32_t shortValue;
    uint32_t bytes[2];
    wchar_t name[20];
};

struct GcAuthExtra {  // 34
    uint32_t id;
    uint32_t serial;
    uint8_t extra[12];
};

static_assert(sizeof(GcAuthGreeting) == 20 && sizeof(GcAuthText) == 4104 && sizeof(GcAuthCharacter) == 136 &&
                  sizeof(GcAuthAddress) == 40 && sizeof(GcAuthTravel) == 44 && sizeof(GcAuthFriend) == 68 &&
                  sizeof(GcAuthContactNames) == 104 && sizeof(GcAuthContactText) == 560 &&
                  sizeof(GcAuthServerText) == 1036 && sizeof(GcAuthContact) == 620 && sizeof(GcAuthAccepted) == 280 &&
                  sizeof(GcAuthData) == 2060 && sizeof(GcAuthProfile) == 4104 && sizeof(GcAuthDistricts) == 100 &&
                  sizeof(GcAuthFinal) == 20 && sizeof(GcAuthNotice) == 60 && sizeof(GcAuthExtra) == 20,
              "login message records have the catalogue's sizes");
