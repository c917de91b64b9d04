// Implements aud_asio_host.h: the loaded driver and the forwarding of its operations.
#include "External/Src/Aud/win32/src/asio/aud_asio_host.h"

#include <cstring>

namespace {

// Borrowed from the list, which opens and closes the driver by index; null makes the forwarding
// calls answer ASIO_NOT_PRESENT.
IAsio* s_driver;
// Kept so that AudAsioHostExit, which takes no list, can close the driver.
AudAsioDriverList* s_list;

}  // namespace

void AudAsioHostRemoveDriver(AudAsioDriverList* list) {
    // Closing goes through the list's own index, so `loaded` must be reset only afterwards.
    if (list && list->loaded >= 0)
        AudAsioDriverListClose(list, list->loaded);
    if (list)
        list->loaded = -1;
    s_driver = nullptr;
}

bool AudAsioHostLoadDriver(AudAsioDriverList* list, int32_t index) {
    // Bad arguments are refused before the current driver is touched.
    if (!list || index < 0 || index >= list->count)
        return false;
    // Drivers are loaded by their place in the list: names come back from drivers and from the
    // list's own reads cut to different lengths, and a long one would never match itself.
    int32_t previous = list->loaded;
    // The old driver is closed before the new one is opened, so asking for the loaded index
    // reloads it.
    AudAsioHostRemoveDriver(list);
    s_list = list;
    IAsio* driver = nullptr;
    if (AudAsioDriverListOpen(list, index, &driver) >= 0 && driver) {
        s_driver = driver;
        list->loaded = index;
        return true;
    }
    s_driver = nullptr;
    // The nested call cannot recurse further, because `loaded` is already -1. If driver 2 was
    // loaded and 5 fails, 2 is tried once, and should that fail too, none stays loaded. The answer
    // is false even when 2 comes back.
    if (previous >= 0 && previous != index)
        AudAsioHostLoadDriver(list, previous);
    return false;
}

AsioError AudAsioHostInit(AsioDriverInfo* info) {
    // Filled in first so that the caller has a printable name even when no driver is loaded or it
    // refuses.
    info->driverVersion = 0;
    strcpy(info->name, "No ASIO Driver");
    if (!s_driver)
        return ASIO_NOT_PRESENT;
    // `init` answers a boolean, so 0 means failure here, the reverse of the AsioError operations.
    if (!s_driver->init(info->sysRef)) {
        char message[124];
        memset(message, 0, sizeof(message));
        s_driver->getErrorMessage(message);
        message[sizeof(message) - 1] = 0;
        memcpy(info->errorMessage, message, sizeof(message));
        // Later calls now answer ASIO_NOT_PRESENT, but the list still marks the driver loaded;
        // AudAsioHostRemoveDriver or the next load from that list closes it.
        s_driver = nullptr;
        return ASIO_NOT_PRESENT;
    }
    strcpy(info->errorMessage, "No ASIO Driver Error");
    char name[32];
    // Zeroed beforehand and ended by force, so the text is terminated whether the driver writes
    // nothing or fills all 32 bytes.
    memset(name, 0, sizeof(name));
    s_driver->getDriverName(name);
    name[sizeof(name) - 1] = 0;
    memcpy(info->name, name, sizeof(name));
    info->driverVersion = s_driver->getDriverVersion();
    return ASIO_OK;
}

void AudAsioHostExit() {
    if (s_driver && s_list)
        AudAsioHostRemoveDriver(s_list);
    s_driver = nullptr;
}

AsioError AudAsioHostStart() {
    return s_driver ? s_driver->start() : ASIO_NOT_PRESENT;
}

AsioError AudAsioHostStop() {
    return s_driver ? s_driver->stop() : ASIO_NOT_PRESENT;
}

AsioError AudAsioHostGetChannels(int32_t* inputs, int32_t* outputs) {
    if (!s_driver) {
        *inputs = *outputs = 0;
        return ASIO_NOT_PRESENT;
    }
    return s_driver->getChannels(inputs, outputs);
}

AsioError AudAsioHostGetBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferredSize, int32_t* granularity) {
    if (!s_driver) {
        *minSize = *maxSize = *preferredSize = *granularity = 0;
        return ASIO_NOT_PRESENT;
    }
    return s_driver->getBufferSize(minSize, maxSize, preferredSize, granularity);
}

// Without a driver `rate` is left unwritten, so callers must check the result before reading it.
// The same holds for both outputs of AudAsioHostGetSamplePosition.
AsioError AudAsioHostGetSampleRate(double* rate) {
    return s_driver ? s_driver->getSampleRate(rate) : ASIO_NOT_PRESENT;
}

AsioError AudAsioHostGetSamplePosition(AsioSamples* position, AsioSamples* stamp) {
    return s_driver ? s_driver->getSamplePosition(position, stamp) : ASIO_NOT_PRESENT;
}

AsioError AudAsioHostGetChannelInfo(AsioChannelInfo* info) {
    if (!s_driver) {
        info->channelGroup = -1;
        // Type 0 is also a real sample type (ASIO_ST_INT16_MSB), so the returned error, not the
        // type, tells that there is no driver.
        info->type = 0;
        strcpy(info->name, "None");
        return ASIO_NOT_PRESENT;
    }
    return s_driver->getChannelInfo(info);
}

AsioError AudAsioHostCreateBuffers(AsioBufferInfo* infos, int32_t channels, int32_t bufferSize,
                                   AsioCallbacks* callbacks) {
    if (!s_driver) {
        // Cleared so that the caller cannot go on writing through pointers from an earlier driver.
        for (int32_t i = 0; i < channels; i++)
            infos[i].buffers[0] = infos[i].buffers[1] = nullptr;
        return ASIO_NOT_PRESENT;
    }
    return s_driver->createBuffers(infos, channels, bufferSize, callbacks);
}

AsioError AudAsioHostDisposeBuffers() {
    return s_driver ? s_driver->disposeBuffers() : ASIO_NOT_PRESENT;
}

// A driver that does not support this operation may itself answer ASIO_NOT_PRESENT, so that result
// does not prove that none is loaded.
AsioError AudAsioHostOutputReady() {
    return s_driver ? s_driver->outputReady() : ASIO_NOT_PRESENT;
}
