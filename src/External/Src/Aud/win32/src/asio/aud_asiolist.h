// The list of installed ASIO drivers, read from the registry, and the loading of one of them: the
// ASIO output's view of what drivers exist. A list with drivers keeps COM initialised on the thread
// that built it until it is destroyed.
#pragma once

#include <cstdint>

#include "External/Src/Aud/win32/src/asio/aud_asio.h"

const int32_t AUD_ASIOLIST_INVALID_PARAM = -5001;
const int32_t AUD_ASIOLIST_ALREADY_OPEN = -5002;
const int32_t AUD_ASIOLIST_NOT_FOUND = -5003;

struct AudAsioDriverRecord {
    int32_t index;
    CLSID clsid;
    char path[512];
    char name[128];
    IAsio* driver;  // null until opened
    AudAsioDriverRecord* next;
};

struct AudAsioDriverList {
    AudAsioDriverRecord* head;
    int32_t count;
    int32_t loaded;  // the index of the loaded driver, -1 when none
};

// Builds the list from the subkeys of HKEY_LOCAL_MACHINE\software\asio, keeping the drivers whose
// class is registered with a server file that exists. Null when memory ran out.
AudAsioDriverList* AudAsioDriverListCreate();
// Releases every opened driver and frees the list; null is ignored.
void AudAsioDriverListDestroy(AudAsioDriverList* list);

int32_t AudAsioDriverListCount(const AudAsioDriverList* list);
// The name of driver `index` into `name` of `length` bytes: whole when shorter than `length`,
// else cut to length - 4 bytes followed by "...". 0, or a list code.
int32_t AudAsioDriverListName(const AudAsioDriverList* list, int32_t index, char* name, int32_t length);
// Creates driver `index`'s object into `*driver`: the HRESULT of its creation, or a list code.
int32_t AudAsioDriverListOpen(AudAsioDriverList* list, int32_t index, IAsio** driver);
// Releases driver `index`'s object.
void AudAsioDriverListClose(AudAsioDriverList* list, int32_t index);
