// The ASIO driver interface as the engine's ASIO output calls it: the driver object's operations
// in the order of its table, the records it exchanges with a host, and the sample types of its
// channels. Drivers are in-process COM servers; their operations use the compiler's member-function
// convention, as the drivers are built with it.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <cstdint>

typedef int32_t AsioError;  // 0 (ASE_OK) is success
typedef int32_t AsioBool;

const AsioError ASIO_OK = 0;
const AsioError ASIO_NOT_PRESENT = -1000;

// Drivers are built with the records packed to 4 bytes.
#pragma pack(push, 4)

// The 64-bit sample counts and nanosecond stamps come as two 32-bit halves, high first.
struct AsioSamples {
    uint32_t hi;
    uint32_t lo;
};

// The record `init` takes: the window as `sysRef`, and the driver's name and message read back.
struct AsioDriverInfo {
    int32_t asioVersion;
    int32_t driverVersion;
    char name[32];
    char errorMessage[124];
    void* sysRef;
};

// One channel's pair of buffers, inputs first; the driver fills `buffers` in createBuffers.
struct AsioBufferInfo {
    AsioBool isInput;
    int32_t channelNum;
    void* buffers[2];
};

struct AsioChannelInfo {
    int32_t channel;
    AsioBool isInput;
    AsioBool isActive;
    int32_t channelGroup;
    int32_t type;  // ASIO_ST_
    char name[32];
};
static_assert(sizeof(AsioChannelInfo) == 52, "a channel info is 52 bytes");

struct AsioTimeInfo {
    double speed;
    AsioSamples systemTime;
    AsioSamples samplePosition;
    double sampleRate;
    uint32_t flags;  // 1 system time valid, 2 sample position valid
    char reserved[12];
};

struct AsioTimeCode {
    double speed;
    AsioSamples timeCodeSamples;
    uint32_t flags;
    char future[64];
};

struct AsioTime {
    int32_t reserved[4];
    AsioTimeInfo timeInfo;
    AsioTimeCode timeCode;
};
static_assert(sizeof(AsioTime) == 148, "a time record is 148 bytes");

// The host's callbacks; the driver calls them on its own thread.
struct AsioCallbacks {
    void (*bufferSwitch)(int32_t doubleBufferIndex, AsioBool directProcess);
    void (*sampleRateDidChange)(double sampleRate);
    int32_t (*asioMessage)(int32_t selector, int32_t value, void* message, double* opt);
    AsioTime* (*bufferSwitchTimeInfo)(AsioTime* params, int32_t doubleBufferIndex, AsioBool directProcess);
};

#pragma pack(pop)

// Sample types: 0..4 big-endian, 16..20 little-endian; 8..11 and 24..27 are 32-bit containers with
// 16, 18, 20 or 24 valid bits.
enum AsioSampleType : int32_t {
    ASIO_ST_INT16_MSB = 0,
    ASIO_ST_INT24_MSB = 1,
    ASIO_ST_INT32_MSB = 2,
    ASIO_ST_FLOAT32_MSB = 3,
    ASIO_ST_FLOAT64_MSB = 4,
    ASIO_ST_INT32_MSB16 = 8,
    ASIO_ST_INT32_MSB24 = 11,
    ASIO_ST_INT16_LSB = 16,
    ASIO_ST_INT24_LSB = 17,
    ASIO_ST_INT32_LSB = 18,
    ASIO_ST_FLOAT32_LSB = 19,
    ASIO_ST_FLOAT64_LSB = 20,
    ASIO_ST_INT32_LSB16 = 24,
    ASIO_ST_INT32_LSB24 = 27,
};

// The driver object; its class identifier also serves as its interface identifier.
struct IAsio : public IUnknown {
    virtual AsioBool init(void* sysHandle) = 0;
    virtual void getDriverName(char* name) = 0;
    virtual int32_t getDriverVersion() = 0;
    virtual void getErrorMessage(char* text) = 0;
    virtual AsioError start() = 0;
    virtual AsioError stop() = 0;
    virtual AsioError getChannels(int32_t* inputs, int32_t* outputs) = 0;
    virtual AsioError getLatencies(int32_t* input, int32_t* output) = 0;
    virtual AsioError getBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferredSize,
                                    int32_t* granularity) = 0;
    virtual AsioError canSampleRate(double rate) = 0;
    virtual AsioError getSampleRate(double* rate) = 0;
    virtual AsioError setSampleRate(double rate) = 0;
    virtual AsioError getClockSources(void* clocks, int32_t* count) = 0;
    virtual AsioError setClockSource(int32_t reference) = 0;
    virtual AsioError getSamplePosition(AsioSamples* position, AsioSamples* stamp) = 0;
    virtual AsioError getChannelInfo(AsioChannelInfo* info) = 0;
    virtual AsioError createBuffers(AsioBufferInfo* infos, int32_t channels, int32_t bufferSize,
                                    AsioCallbacks* callbacks) = 0;
    virtual AsioError disposeBuffers() = 0;
    virtual AsioError controlPanel() = 0;
    virtual AsioError future(int32_t selector, void* argument) = 0;
    virtual AsioError outputReady() = 0;
};
