// The host layer over the one loaded ASIO driver: which driver of the list is loaded, and its
// operations. The loaded driver and the list it came from are process-wide, so one ASIO output
// runs at a time. Every call answers ASIO_NOT_PRESENT (-1000) when no driver is loaded.
#pragma once

#include <cstdint>

#include "External/Src/Aud/win32/src/asio/aud_asio.h"
#include "External/Src/Aud/win32/src/asio/aud_asiolist.h"

// Loads driver `index` of `list` in place of the loaded one. When it cannot be created, the one
// loaded before (if another) is loaded again; false then.
bool AudAsioHostLoadDriver(AudAsioDriverList* list, int32_t index);
// Releases the loaded driver of `list` and marks none loaded.
void AudAsioHostRemoveDriver(AudAsioDriverList* list);

// Initialises the loaded driver with `info->sysRef` and reads its name and version into `info`.
// 0, or ASIO_NOT_PRESENT (the driver's message read, the driver dropped) when it refuses.
AsioError AudAsioHostInit(AsioDriverInfo* info);
// Releases the loaded driver when there is one and a list.
void AudAsioHostExit();

AsioError AudAsioHostStart();
AsioError AudAsioHostStop();
// Without a driver the counts are zeroed.
AsioError AudAsioHostGetChannels(int32_t* inputs, int32_t* outputs);
// Without a driver the sizes are zeroed.
AsioError AudAsioHostGetBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferredSize, int32_t* granularity);
AsioError AudAsioHostGetSampleRate(double* rate);
AsioError AudAsioHostGetSamplePosition(AsioSamples* position, AsioSamples* stamp);
// Without a driver the info says group -1, type 0 and name "None".
AsioError AudAsioHostGetChannelInfo(AsioChannelInfo* info);
// Without a driver every info's buffers are cleared.
AsioError AudAsioHostCreateBuffers(AsioBufferInfo* infos, int32_t channels, int32_t bufferSize,
                                   AsioCallbacks* callbacks);
AsioError AudAsioHostDisposeBuffers();
AsioError AudAsioHostOutputReady();
