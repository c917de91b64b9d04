// A stand-in for OpenAL's openal32.dll, for tests only: devices, sources and buffer queues that
// play nothing, a log of every block of data a buffer is given, and buffers that count as played
// when the test says so. Wine has no OpenAL.
//
// Set up by environment variables, read when the device list is asked for:
//   KV_OPENAL_DEVICES     device names separated by '|'; a name starting with '!' is OpenAL 1.0
//   KV_OPENAL_EXTENSIONS  extension names separated by spaces ("EAX2.0 EAX-RAM")
//   KV_OPENAL_SOURCES     how many sources can be made (default 256)
//   KV_OPENAL_EAX_LOG     file that gets a line for each EAXSet and EAXGet
//   KV_OPENAL_SOURCE_FLAGS  the word EAXGet gives for property 22 (a source's EAX 5 flags), read
//                         at each call (default 0)
//   KV_OPENAL_EAX_DATA    file that gets, for each EAXSet, the set's first word, property, source
//                         and bytes (32-bit each) and then the bytes
//   KV_OPENAL_CALL_LOG    file that gets a line for each listener vector, rolloff factor, doppler
//                         factor and speed of sound set
//   KV_OPENAL_SOURCE_LOG  file that gets a line for each source property set, buffer queued and
//                         source played or paused together
//   KV_OPENAL_LOG         file that gets, for each alBufferData, the buffer, format, bytes and rate
//                         (32-bit each) and then the bytes
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

// Keeps a small model of OpenAL's source queues and answers the caller from it, while the calls a
// test wants to check are appended to log files. Listing the devices fills the table that opening
// a device searches, so the listing must come first. Sources live in a map from name to queue,
// played count and state; no time passes in it, so a playing source moves on only when
// KvOpenALStandinPlay is called. The caller then sees the played count, unqueues that many buffers
// and queues more. One lock guards the source map, the name counters and the pending error.
#define AL_EXPORT extern "C" __declspec(dllexport)

namespace {

// OpenAL's own numbers, written out because no OpenAL header is included. They must match what the
// caller was built with.
const int32_t INVALID_VALUE = 0xA003;
const int32_t INVALID_NAME = 0xA001;
const int32_t SOURCE_STATE = 0x1010;
const int32_t PLAYING = 0x1012;
const int32_t STOPPED = 0x1014;
const int32_t BUFFERS_PROCESSED = 0x1016;
const int32_t BUFFER = 0x1009;
const int32_t DEVICE_SPECIFIER = 0x1005;
const int32_t MAJOR_VERSION = 0x1000;
const int32_t MINOR_VERSION = 0x1001;

struct Device {
    std::string name;
    // Set by a leading '!' in the device's name; alcGetIntegerv then reports version 1.0 instead
    // of 1.1.
    bool old;
};

// The queue holds buffer names, oldest first, and `processed` counts from its front, so the first
// `processed` entries are played and the rest are waiting. The count never exceeds the queue's
// length, and alSourceUnqueueBuffers relies on that when it pops.
struct SourceState {
    std::deque<uint32_t> queue;
    size_t processed = 0;
    int32_t state = 0x1011;  // initial
};

// The lock is made on first use, inside the function, so it does not depend on the order in which
// the library's globals are set up.
CRITICAL_SECTION* Lock() {
    static CRITICAL_SECTION s_lock = [] {
        CRITICAL_SECTION section;
        InitializeCriticalSection(&section);
        return section;
    }();
    return &s_lock;
}

// Holds the lock until the end of the scope, early returns included. A critical section can be
// entered again by the thread that owns it, so a function holding it may call another that takes
// it.
struct Hold {
    Hold() { EnterCriticalSection(Lock()); }
    ~Hold() { LeaveCriticalSection(Lock()); }
};

std::string s_deviceList;  // names, each ended by a zero, and a zero
// alcOpenDevice hands out pointers into this vector, and ReadDevices clears and refills it, so a
// device pointer is good only until the list is next read.
std::vector<Device> s_devices;
// One pending error for the whole library. A newer error replaces one that has not been read yet.
int32_t s_error;
std::map<uint32_t, SourceState> s_sources;
// Names count up from 1 and are not given out again after a delete, so a stale source name is
// found unknown rather than taken for a newer source.
uint32_t s_nextSource = 1;
uint32_t s_nextBuffer = 1;
// Only the address matters: it is the one context handle given out, and the value is not read.
int32_t s_context = 1;

std::string Environment(const char* name) {
    char text[2048];
    DWORD chars = GetEnvironmentVariableA(name, text, sizeof(text));
    // On success the call returns the length without the ending zero; when the buffer is too small
    // it returns the size needed, which is at least 2048 here. So a value of up to 2047 characters
    // is returned whole, and a longer or unset one reads as empty.
    return chars && chars < sizeof(text) ? std::string(text, chars) : std::string();
}

// Rebuilds both the device table and the zero-separated list from the variable. "A|!B" gives the
// devices A (1.1) and B (1.0) and the list "A\0B\0\0"; the '!' is stripped, so the caller opens
// the second one as "B".
void ReadDevices() {
    s_devices.clear();
    s_deviceList.clear();
    std::string names = Environment("KV_OPENAL_DEVICES");
    size_t at = 0;
    while (at < names.size()) {
        size_t end = names.find('|', at);
        std::string name = names.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // A separator at the very end moves `at` to the end of the text and stops the loop, so
        // "A|" gives one device, not a second one without a name.
        at = end == std::string::npos ? names.size() : end + 1;
        bool old = !name.empty() && name[0] == '!';
        s_devices.push_back({old ? name.substr(1) : name, old});
        s_deviceList += s_devices.back().name;
        s_deviceList += '\0';
    }
    s_deviceList += '\0';
}

bool HasExtension(const char* name) {
    // Spaces around both the list and the name make only whole words match: "EAX" is not found in
    // "EAX2.0 EAX-RAM", while "EAX2.0" is, even as the first word.
    std::string list = " " + Environment("KV_OPENAL_EXTENSIONS") + " ";
    return name && list.find(" " + std::string(name) + " ") != std::string::npos;
}

// One line of the EAX log: the call, the property set's first word, property, source, bytes and
// the first word of the value.
void LogEax(const char* call, const GUID* set, uint32_t property, uint32_t source, const void* value, uint32_t bytes) {
    std::string path = Environment("KV_OPENAL_EAX_LOG");
    // The file is opened for appending and closed again for each line, so a test can read it while
    // the library is still loaded. Binary mode keeps line ends as a bare newline.
    FILE* log = path.empty() ? nullptr : fopen(path.c_str(), "ab");
    if (!log)
        return;
    // Stays 0 when there is no value or it is shorter than four bytes. EaxGet passes no value, so
    // its lines end in 0.
    int32_t first = 0;
    if (value && bytes >= 4)
        memcpy(&first, value, 4);
    fprintf(log, "%s %08lX %u %u %u %d\n", call, set ? static_cast<unsigned long>(set->Data1) : 0ul, property, source,
            bytes, int(first));
    fclose(log);
}

// One line of the call log.
void LogCall(const char* format, ...) {
    std::string path = Environment("KV_OPENAL_CALL_LOG");
    FILE* log = path.empty() ? nullptr : fopen(path.c_str(), "ab");
    if (!log)
        return;
    va_list arguments;
    va_start(arguments, format);
    vfprintf(log, format, arguments);
    va_end(arguments);
    fclose(log);
}

// One line of the source log.
void LogSource(const char* format, ...) {
    std::string path = Environment("KV_OPENAL_SOURCE_LOG");
    FILE* log = path.empty() ? nullptr : fopen(path.c_str(), "ab");
    if (!log)
        return;
    va_list arguments;
    va_start(arguments, format);
    vfprintf(log, format, arguments);
    va_end(arguments);
    fclose(log);
}

void LogSources(const char* call, int32_t count, const uint32_t* names) {
    std::string line = call;
    for (int32_t i = 0; i < count; i++)
        line += " " + std::to_string(names[i]);
    // The line goes through "%s" rather than serving as the format itself. Sources 3 and 7 played
    // together give "playv 3 7".
    LogSource("%s\n", line.c_str());
}

void DumpEax(const GUID* set, uint32_t property, uint32_t source, const void* value, uint32_t bytes) {
    std::string path = Environment("KV_OPENAL_EAX_DATA");
    FILE* log = path.empty() ? nullptr : fopen(path.c_str(), "ab");
    if (!log)
        return;
    // The fourth word is the number of bytes that follow, 0 when there is no value, so a reader
    // can step from one 16-byte header to the next.
    uint32_t header[4] = {set ? uint32_t(set->Data1) : 0u, property, source, value ? bytes : 0u};
    fwrite(header, sizeof(header), 1, log);
    if (value && bytes)
        fwrite(value, 1, bytes, log);
    fclose(log);
}

int32_t EaxSet(const GUID* set, uint32_t property, uint32_t source, void* value, uint32_t bytes) {
    LogEax("set", set, property, source, value, bytes);
    DumpEax(set, property, source, value, bytes);
    return 0;
}

// A slot answers KV_OPENAL_SLOT_LOADED (0 when unset) to whether it holds an effect, and an effect
// of zeros; everything else reads as zeros.
int32_t EaxGet(const GUID* set, uint32_t property, uint32_t source, void* value, uint32_t bytes) {
    // The whole value is cleared first, so that a property not handled below, or a value too short
    // for its answer, still reads as zeros.
    if (value)
        memset(value, 0, bytes);
    if (value && bytes >= 4 && property == 0x10004) {
        int32_t loaded = atoi(Environment("KV_OPENAL_SLOT_LOADED").c_str());
        memcpy(value, &loaded, 4);
    }
    if (value && bytes >= 4 && property == 22) {
        // Base 0 lets the variable be written in decimal or, with a leading 0x, in hexadecimal.
        uint32_t flags = uint32_t(strtoul(Environment("KV_OPENAL_SOURCE_FLAGS").c_str(), nullptr, 0));
        memcpy(value, &flags, 4);
    }
    LogEax("get", set, property, source, nullptr, bytes);
    return 0;
}

}  // namespace

// Marks up to `count` more queued buffers of every playing source as played; a source with all its
// buffers played stops.
AL_EXPORT void KvOpenALStandinPlay(int32_t count) {
    Hold hold;
    for (auto& entry : s_sources) {
        SourceState& source = entry.second;
        if (source.state != PLAYING)
            continue;
        // With four buffers queued and one played, a count of 2 leaves three played and the source
        // playing; another 2 would make five, so the count is held at four and the source stops. A
        // playing source with an empty queue stops at the first call.
        source.processed += size_t(count);
        if (source.processed >= source.queue.size()) {
            source.processed = source.queue.size();
            source.state = STOPPED;
        }
    }
}

// The number of sources playing.
AL_EXPORT int32_t KvOpenALStandinPlaying() {
    Hold hold;
    int32_t playing = 0;
    for (const auto& entry : s_sources)
        playing += entry.second.state == PLAYING ? 1 : 0;
    return playing;
}

// --- ALC ---

AL_EXPORT const char* alcGetString(void* device, int32_t what) {
    if (what != DEVICE_SPECIFIER)
        return "";
    // Without a device this is the request for the list, and the variable is read afresh each
    // time. The returned text belongs to the library and lasts until the next such request.
    if (!device) {
        ReadDevices();
        return s_deviceList.c_str();
    }
    return static_cast<Device*>(device)->name.c_str();
}
AL_EXPORT void* alcOpenDevice(const char* name) {
    for (Device& device : s_devices) {
        // The name must match a listed one exactly, without its '!'. A null name opens nothing:
        // there is no default device.
        if (name && device.name == name)
            return &device;
    }
    return nullptr;
}
AL_EXPORT char alcCloseDevice(void*) {
    return 1;
}
AL_EXPORT void* alcCreateContext(void* device, const int32_t*) {
    return device ? &s_context : nullptr;
}
AL_EXPORT char alcMakeContextCurrent(void*) {
    return 1;
}
AL_EXPORT void alcProcessContext(void*) {}
AL_EXPORT void* alcGetCurrentContext() {
    return &s_context;
}
AL_EXPORT void* alcGetContextsDevice(void*) {
    return nullptr;
}
AL_EXPORT void alcSuspendContext(void*) {}
AL_EXPORT void alcDestroyContext(void*) {}
AL_EXPORT int32_t alcGetError(void*) {
    return 0;
}
AL_EXPORT char alcIsExtensionPresent(void*, const char* name) {
    return HasExtension(name);
}
AL_EXPORT void* alcGetProcAddress(void*, const char*) {
    return nullptr;
}
AL_EXPORT int32_t alcGetEnumValue(void*, const char*) {
    return 0;
}
AL_EXPORT void alcGetIntegerv(void* device, int32_t what, int32_t size, int32_t* out) {
    if (!device || size < 1 || !out)
        return;
    // Other queries leave `out` untouched, so the caller's own starting value stands.
    if (what == MAJOR_VERSION)
        *out = 1;
    else if (what == MINOR_VERSION)
        *out = static_cast<Device*>(device)->old ? 0 : 1;
}

// --- AL state ---

AL_EXPORT void alEnable(int32_t) {}
AL_EXPORT void alDisable(int32_t) {}
AL_EXPORT char alIsEnabled(int32_t) {
    return 0;
}
AL_EXPORT char alGetBoolean(int32_t) {
    return 0;
}
AL_EXPORT int32_t alGetInteger(int32_t) {
    return 0;
}
AL_EXPORT float alGetFloat(int32_t) {
    return 0.0f;
}
AL_EXPORT double alGetDouble(int32_t) {
    return 0.0;
}
AL_EXPORT void alGetBooleanv(int32_t, char*) {}
AL_EXPORT void alGetIntegerv(int32_t, int32_t*) {}
AL_EXPORT void alGetFloatv(int32_t, float*) {}
AL_EXPORT void alGetDoublev(int32_t, double*) {}
AL_EXPORT const char* alGetString(int32_t) {
    return "";
}
AL_EXPORT int32_t alGetError() {
    Hold hold;
    int32_t error = s_error;
    // Reading the error clears it, so a second call in a row answers 0.
    s_error = 0;
    return error;
}
AL_EXPORT char alIsExtensionPresent(const char* name) {
    return HasExtension(name);
}
AL_EXPORT void* alGetProcAddress(const char* name) {
    // The two EAX functions are not exported; a caller reaches them only by asking for them here
    // by name.
    if (name && strcmp(name, "EAXSet") == 0)
        return reinterpret_cast<void*>(EaxSet);
    if (name && strcmp(name, "EAXGet") == 0)
        return reinterpret_cast<void*>(EaxGet);
    return nullptr;
}
AL_EXPORT int32_t alGetEnumValue(const char* name) {
    static const struct {
        const char* name;
        int32_t value;
    } VALUES[] = {{"AL_FORMAT_MONO16", 0x1101},      {"AL_FORMAT_STEREO16", 0x1103}, {"AL_FORMAT_QUAD16", 0x1205},
                  {"AL_FORMAT_51CHN16", 0x120B},     {"AL_FORMAT_61CHN16", 0x120E},  {"AL_FORMAT_71CHN16", 0x1211},
                  {"AL_STORAGE_ACCESSIBLE", 0x20003}};
    for (const auto& v : VALUES) {
        if (name && strcmp(name, v.name) == 0)
            return v.value;
    }
    return 0;
}
AL_EXPORT void alDistanceModel(int32_t) {}
AL_EXPORT void alDopplerFactor(float value) {
    LogCall("doppler %g\n", value);
}
AL_EXPORT void alDopplerVelocity(float) {}
AL_EXPORT void alSpeedOfSound(float value) {
    LogCall("speed %g\n", value);
}

// --- Listener ---

AL_EXPORT void alListeneri(int32_t, int32_t) {}
AL_EXPORT void alListenerf(int32_t, float) {}
AL_EXPORT void alListener3f(int32_t, float, float, float) {}
AL_EXPORT void alListenerfv(int32_t what, const float* values) {
    // This property is read as six floats and any other as three, so the caller's array must be at
    // least that long.
    if (what == 0x100F)
        LogCall("listener %d %g %g %g %g %g %g\n", int(what), values[0], values[1], values[2], values[3], values[4],
                values[5]);
    else
        LogCall("listener %d %g %g %g\n", int(what), values[0], values[1], values[2]);
}
AL_EXPORT void alGetListeneri(int32_t, int32_t*) {}
AL_EXPORT void alGetListenerf(int32_t, float*) {}
AL_EXPORT void alGetListener3f(int32_t, float*, float*, float*) {}
AL_EXPORT void alGetListenerfv(int32_t, float*) {}

// --- Sources ---

AL_EXPORT void alGenSources(int32_t count, uint32_t* names) {
    Hold hold;
    int32_t limit = 256;
    std::string text = Environment("KV_OPENAL_SOURCES");
    if (!text.empty())
        limit = atoi(text.c_str());
    // All or nothing: with a limit of 256 and 250 sources alive, asking for 6 succeeds, while
    // asking for 7 sets the error and writes no names. Deleting sources makes room again, since
    // the living ones are counted.
    if (count < 0 || s_sources.size() + size_t(count) > size_t(limit)) {
        s_error = INVALID_VALUE;
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        names[i] = s_nextSource++;
        s_sources[names[i]] = SourceState();
    }
}
AL_EXPORT void alDeleteSources(int32_t count, const uint32_t* names) {
    Hold hold;
    for (int32_t i = 0; i < count; i++)
        s_sources.erase(names[i]);
}
AL_EXPORT char alIsSource(uint32_t name) {
    Hold hold;
    return s_sources.count(name) ? 1 : 0;
}
AL_EXPORT void alSourcei(uint32_t name, int32_t what, int32_t value) {
    Hold hold;
    auto found = s_sources.find(name);
    if (found == s_sources.end()) {
        s_error = INVALID_NAME;
        return;
    }
    LogSource("i %u %d %d\n", name, int(what), int(value));
    // Setting buffer 0 empties the queue, played or not, and leaves the state as it was. Any other
    // buffer is logged but not put in the queue.
    if (what == BUFFER && value == 0) {
        found->second.queue.clear();
        found->second.processed = 0;
    }
}
AL_EXPORT void alSourcef(uint32_t source, int32_t what, float value) {
    // The rolloff factor goes to the call log, beside the doppler and speed lines, and not to the
    // source log. The source's name is not checked here.
    if (what == 0x1021)
        LogCall("rolloff %u %g\n", source, value);
    else
        LogSource("f %u %d %g\n", source, int(what), value);
}
AL_EXPORT void alSource3f(uint32_t source, int32_t what, float x, float y, float z) {
    LogSource("v %u %d %g %g %g\n", source, int(what), x, y, z);
}
AL_EXPORT void alSourcefv(uint32_t source, int32_t what, const float* values) {
    LogSource("v %u %d %g %g %g\n", source, int(what), values[0], values[1], values[2]);
}
AL_EXPORT void alGetSourcei(uint32_t name, int32_t what, int32_t* value) {
    Hold hold;
    auto found = s_sources.find(name);
    // An unknown source and a null pointer are answered with the same error.
    if (found == s_sources.end() || !value) {
        s_error = INVALID_NAME;
        return;
    }
    if (what == BUFFERS_PROCESSED)
        *value = int32_t(found->second.processed);
    else if (what == SOURCE_STATE)
        *value = found->second.state;
}
AL_EXPORT void alGetSourcef(uint32_t, int32_t, float*) {}
AL_EXPORT void alGetSourcefv(uint32_t, int32_t, float*) {}
AL_EXPORT void alSourcePlay(uint32_t name) {
    Hold hold;
    auto found = s_sources.find(name);
    if (found == s_sources.end())
        return;
    // A stopped source plays its whole queue again.
    if (found->second.state == STOPPED)
        found->second.processed = 0;
    // Playing a source that is already playing changes nothing: its played count is kept.
    found->second.state = PLAYING;
}
AL_EXPORT void alSourcePause(uint32_t) {}
AL_EXPORT void alSourceStop(uint32_t name) {
    Hold hold;
    auto found = s_sources.find(name);
    if (found != s_sources.end()) {
        found->second.state = STOPPED;
        // Stopping counts the whole queue as played, so the caller can unqueue all of it at once.
        found->second.processed = found->second.queue.size();
    }
}
AL_EXPORT void alSourcePlayv(int32_t count, const uint32_t* names) {
    // One line for the whole group lets a test tell sources started together from those started
    // singly, as alSourcePlay writes no line. The lock is taken per source, not for the group.
    LogSources("playv", count, names);
    for (int32_t i = 0; i < count; i++)
        alSourcePlay(names[i]);
}
AL_EXPORT void alSourcePausev(int32_t count, const uint32_t* names) {
    LogSources("pausev", count, names);
}
AL_EXPORT void alSourceStopv(int32_t count, const uint32_t* names) {
    for (int32_t i = 0; i < count; i++)
        alSourceStop(names[i]);
}
AL_EXPORT void alSourceQueueBuffers(uint32_t name, int32_t count, const uint32_t* buffers) {
    Hold hold;
    auto found = s_sources.find(name);
    if (found == s_sources.end()) {
        s_error = INVALID_NAME;
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        // New buffers go behind the played ones and leave state and count alone. A stopped source
        // stays stopped until it is played, and then starts from the front of the queue, so played
        // buffers still in it count as waiting again.
        found->second.queue.push_back(buffers[i]);
        LogSource("queue %u %u\n", name, buffers[i]);
    }
}
AL_EXPORT void alSourceUnqueueBuffers(uint32_t name, int32_t count, uint32_t* buffers) {
    Hold hold;
    auto found = s_sources.find(name);
    // A request for more than have been played is refused whole: with two played, asking for three
    // sets the error and removes none.
    if (found == s_sources.end() || count < 0 || size_t(count) > found->second.processed) {
        s_error = INVALID_VALUE;
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        buffers[i] = found->second.queue.front();
        found->second.queue.pop_front();
        // The count drops with each buffer popped, so it goes on marking the same place in the
        // queue: five queued with three played becomes three queued with one played after two are
        // taken.
        found->second.processed--;
    }
}

// --- Buffers ---

AL_EXPORT void alGenBuffers(int32_t count, uint32_t* names) {
    Hold hold;
    // Starts at 1, because 0 means "no buffer" to alSourcei.
    for (int32_t i = 0; i < count; i++)
        names[i] = s_nextBuffer++;
}
AL_EXPORT void alDeleteBuffers(int32_t, const uint32_t*) {}
AL_EXPORT char alIsBuffer(uint32_t) {
    return 1;
}
AL_EXPORT void alBufferData(uint32_t buffer, int32_t format, const void* data, int32_t bytes, int32_t rate) {
    // Held while writing, so the header and the data of one buffer are not split by another
    // thread's. The samples go only to the log; none are kept.
    Hold hold;
    std::string path = Environment("KV_OPENAL_LOG");
    FILE* log = path.empty() ? nullptr : fopen(path.c_str(), "ab");
    if (!log)
        return;
    int32_t header[4] = {int32_t(buffer), format, bytes, rate};
    fwrite(header, sizeof(header), 1, log);
    if (data && bytes > 0)
        fwrite(data, 1, size_t(bytes), log);
    fclose(log);
}
AL_EXPORT void alGetBufferi(uint32_t, int32_t, int32_t*) {}
AL_EXPORT void alGetBufferf(uint32_t, int32_t, float*) {}
