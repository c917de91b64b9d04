// A stand-in ASIO driver, for tests only: an in-process COM server whose driver object runs the
// buffer switches a test asks for, on a thread of its own, and appends every output buffer it is
// handed to a file. Wine has no ASIO driver.
//
// The driver is set up by the environment variable KV_ASIO_STANDIN, read at init:
//   "<inputs> <outputs> <buffer size> <rate> <output file> <type of each channel, inputs first>"
// Input channel c of switch s holds the 16-bit ramp (s x buffer size + frame) x 8 + c, converted to
// its type where that is 16-bit; other input types hold zeros.
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "External/Src/Aud/win32/src/asio/aud_asio.h"

#define STANDIN_EXPORT extern "C" __declspec(dllexport)

namespace {

// {6B7A5E10-3C2D-4F1E-9A8B-00C0FFEE0A00}; the last byte is the variant.
const GUID BASE_CLSID = {0x6B7A5E10, 0x3C2D, 0x4F1E, {0x9A, 0x8B, 0x00, 0xC0, 0xFF, 0xEE, 0x0A, 0x00}};
// The variant is the last byte of the class id. It travels from DllGetClassObject through the
// factory into the driver, so a test picks the behaviour by the id it creates.
const uint8_t VARIANT_WORKS = 0;
const uint8_t VARIANT_REFUSES_INIT = 1;
const int MAX_CHANNELS = 32;

// Until init has read the variable, both channel counts are 0 and the driver reports no channels.
// The types of the inputs come first, then those of the outputs.
struct Config {
    int32_t inputs = 0;
    int32_t outputs = 0;
    int32_t buffer = 0;
    double rate = 0.0;
    char file[MAX_PATH] = "";
    int32_t types[MAX_CHANNELS] = {};
};

// Bytes of one sample of a channel type. A type not listed counts as 4 bytes, so 512 frames of
// type 17 take 1536 bytes and 512 of an unlisted one 2048.
uint32_t TypeBytes(int32_t type) {
    switch (type) {
    case 0:
    case 16:
        return 2;
    case 1:
    case 17:
        return 3;
    case 4:
    case 20:
        return 8;
    default:
        return 4;
    }
}

// Reads the fields from left to right, `at` moving past each. "1 2 512 48000 out.raw 16 17 17"
// gives one input of type 16 and two outputs of type 17. The file name ends at the first space, so
// it cannot contain one, and that space must be there even if no types follow.
bool ReadConfig(Config* config) {
    char text[1024];
    DWORD chars = GetEnvironmentVariableA("KV_ASIO_STANDIN", text, sizeof(text));
    // Zero means unset or empty; a value too long for the buffer returns the size it needs, which
    // is not below the buffer's.
    if (!chars || chars >= sizeof(text))
        return false;
    char* at = text;
    config->inputs = int32_t(strtol(at, &at, 10));
    config->outputs = int32_t(strtol(at, &at, 10));
    config->buffer = int32_t(strtol(at, &at, 10));
    config->rate = strtod(at, &at);
    // strtol and strtod skip leading spaces by themselves, but the file name is copied as it
    // stands.
    while (*at == ' ')
        at++;
    char* end = strchr(at, ' ');
    if (!end || end - at >= MAX_PATH)
        return false;
    memcpy(config->file, at, size_t(end - at));
    config->file[end - at] = 0;
    at = end;
    int32_t total = config->inputs + config->outputs;
    // `types` has room for MAX_CHANNELS entries, inputs and outputs together, so the total is
    // checked before the loop fills them.
    if (config->inputs < 0 || config->outputs < 0 || total > MAX_CHANNELS || config->buffer <= 0)
        return false;
    // When the text runs out, strtol gives 0 and stays where it is, so channels without a type get
    // type 0.
    for (int32_t i = 0; i < total; i++)
        config->types[i] = int32_t(strtol(at, &at, 10));
    return true;
}

class Driver;
// The driver KvAsioStandinRun works on. The pointer holds no reference; the destructor clears it.
Driver* s_running;
// Counts the living Driver objects, not factories, and decides the answer of DllCanUnloadNow.
LONG s_objects;
LONG s_outputReadyCalls;

// The host calls init, then createBuffers and start; no switch happens until the test calls Run,
// which plays a given number of them and returns when they are done. Sample position and switch
// index carry on from one Run to the next.
class Driver : public IAsio {
public:
    explicit Driver(uint8_t variant) : m_variant(variant) { InterlockedIncrement(&s_objects); }
    virtual ~Driver() {
        disposeBuffers();
        // A newer driver may have taken the place since; destroying an older one must leave that
        // one running.
        if (s_running == this)
            s_running = nullptr;
        InterlockedDecrement(&s_objects);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // ASIO hosts ask for the driver's interface by its class id, so the accepted id is rebuilt
        // with this object's variant in the last byte.
        GUID wanted = BASE_CLSID;
        wanted.Data4[7] = m_variant;
        if (iid == IID_IUnknown || iid == wanted) {
            *out = static_cast<IAsio*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member is gone once the object is deleted.
        LONG left = InterlockedDecrement(&m_references);
        if (!left)
            delete this;
        return ULONG(left);
    }

    AsioBool init(void*) override {
        if (m_variant == VARIANT_REFUSES_INIT || !ReadConfig(&m_config))
            return 0;
        // Reached only on success, so a refused init leaves an earlier driver in place.
        s_running = this;
        return 1;
    }
    void getDriverName(char* name) override { strcpy(name, "Kv Stand-in ASIO"); }
    int32_t getDriverVersion() override { return 7; }
    void getErrorMessage(char* text) override { strcpy(text, "The stand-in refuses"); }
    AsioError start() override {
        m_started = true;
        return ASIO_OK;
    }
    // Affects the next Run, which then returns false. Switches does not look at the flag, so a
    // batch under way plays to its end.
    AsioError stop() override {
        m_started = false;
        return ASIO_OK;
    }
    AsioError getChannels(int32_t* inputs, int32_t* outputs) override {
        *inputs = m_config.inputs;
        *outputs = m_config.outputs;
        return ASIO_OK;
    }
    AsioError getLatencies(int32_t* input, int32_t* output) override {
        *input = *output = m_config.buffer;
        return ASIO_OK;
    }
    // Minimum, maximum and preferred size are the same: createBuffers accepts no other.
    AsioError getBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferredSize, int32_t* granularity) override {
        *minSize = *maxSize = *preferredSize = m_config.buffer;
        *granularity = 0;
        return ASIO_OK;
    }
    AsioError canSampleRate(double rate) override { return rate == m_config.rate ? ASIO_OK : -995; }
    AsioError getSampleRate(double* rate) override {
        *rate = m_config.rate;
        return ASIO_OK;
    }
    // Changes nothing: the configured rate is accepted and any other refused.
    AsioError setSampleRate(double rate) override { return canSampleRate(rate); }
    AsioError getClockSources(void*, int32_t* count) override {
        *count = 0;
        return ASIO_OK;
    }
    AsioError setClockSource(int32_t) override { return ASIO_OK; }
    // The count grows after each switch, so inside a callback it is the position of that buffer's
    // first frame: with 512 frames, the first three switches see 0, 512 and 1024.
    AsioError getSamplePosition(AsioSamples* position, AsioSamples* stamp) override {
        position->hi = 0;
        position->lo = m_samples;
        stamp->hi = stamp->lo = 0;
        return ASIO_OK;
    }
    AsioError getChannelInfo(AsioChannelInfo* info) override {
        int32_t count = info->isInput ? m_config.inputs : m_config.outputs;
        if (info->channel < 0 || info->channel >= count)
            return -998;
        // createBuffers takes all channels or none, so one answer holds for every channel.
        info->isActive = m_buffers.empty() ? 0 : 1;
        info->channelGroup = 0;
        // Outputs follow the inputs in `types`: with 2 inputs, output 1 is entry 3.
        info->type = m_config.types[(info->isInput ? 0 : m_config.inputs) + info->channel];
        snprintf(info->name, sizeof(info->name), "%s %d", info->isInput ? "In" : "Out", int(info->channel));
        return ASIO_OK;
    }
    // Gives each channel two halves of `bufferSize` samples and writes their addresses into the
    // host's `infos`. The channels must be exactly the configured number and the size the
    // configured one.
    AsioError createBuffers(AsioBufferInfo* infos, int32_t channels, int32_t bufferSize,
                            AsioCallbacks* callbacks) override {
        if (channels != m_config.inputs + m_config.outputs || bufferSize != m_config.buffer)
            return -998;
        m_infos.assign(infos, infos + channels);
        for (int32_t i = 0; i < channels; i++) {
            int32_t type = Type(infos[i]);
            for (int half = 0; half < 2; half++) {
                // Filled with a pattern no converted sample makes, so that a buffer the host
                // leaves alone shows in the file.
                m_buffers.emplace_back(size_t(TypeBytes(type)) * size_t(bufferSize), uint8_t(0xA5));
                // The address stays good while m_buffers grows, because moving a vector keeps its
                // storage.
                infos[i].buffers[half] = m_buffers.back().data();
            }
        }
        // Taken after the loop so that the copy holds the buffer addresses, which Switches reads
        // from it.
        m_infos.assign(infos, infos + channels);
        m_callbacks = *callbacks;
        return ASIO_OK;
    }
    // The addresses handed to the host end here, and with no infos left Run returns false.
    AsioError disposeBuffers() override {
        m_buffers.clear();
        m_infos.clear();
        return ASIO_OK;
    }
    AsioError controlPanel() override { return ASIO_OK; }
    AsioError future(int32_t, void*) override { return -998; }
    // Only counted; Switches writes the outputs when bufferSwitch returns, whether or not this was
    // called.
    AsioError outputReady() override {
        InterlockedIncrement(&s_outputReadyCalls);
        return ASIO_OK;
    }

    // Runs `switches` buffer switches on a thread of the driver's own and waits for them.
    bool Run(int32_t switches) {
        if (!m_started || m_infos.empty())
            return false;
        // Set before the thread exists, so the thread sees it without a lock.
        m_switches = switches;
        HANDLE thread = CreateThread(nullptr, 0, SwitchThread, this, 0, nullptr);
        if (!thread)
            return false;
        // The caller is blocked while the callbacks run on the other thread, so a callback must
        // not wait for the caller.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        return true;
    }

private:
    int32_t Type(const AsioBufferInfo& info) const {
        return m_config.types[(info.isInput ? 0 : m_config.inputs) + info.channelNum];
    }

    static DWORD WINAPI SwitchThread(void* self) {
        static_cast<Driver*>(self)->Switches();
        return 0;
    }

    // Each switch fills the inputs, lets the host work, then saves the outputs; the order matters
    // because the host may derive its output from the input just written. The file is opened for
    // appending, so successive runs add up in it.
    void Switches() {
        FILE* out = fopen(m_config.file, "ab");
        if (!out)
            return;
        for (int32_t s = 0; s < m_switches; s++) {
            // The halves alternate across runs too: after a run of 3 switches (halves 0, 1, 0) the
            // next starts with half 1.
            int half = int(m_index & 1);
            for (const AsioBufferInfo& info : m_infos) {
                if (!info.isInput)
                    continue;
                uint32_t bytes = TypeBytes(Type(info));
                uint8_t* data = static_cast<uint8_t*>(info.buffers[half]);
                // Clears what the last use of this half left, and is all that inputs of other
                // sample sizes get.
                memset(data, 0, size_t(bytes) * size_t(m_config.buffer));
                if (bytes != 2)
                    continue;
                for (int32_t f = 0; f < m_config.buffer; f++) {
                    // With 512 frames, switch 2, frame 5 of channel 1 holds (2 x 512 + 5) x 8 + 1
                    // = 8233. The mask keeps the value from going negative, so the ramp starts
                    // over every 4096 frames.
                    int16_t value = int16_t(((m_index * m_config.buffer + f) * 8 + info.channelNum) & 0x7FFF);
                    memcpy(data + size_t(f) * 2, &value, 2);
                }
            }
            m_callbacks.bufferSwitch(half, 1);
            // The file is not interleaved: each switch adds one whole buffer per output, in the
            // order the host listed them. Two 16-bit outputs of 512 frames give 1024 bytes of one,
            // then 1024 of the other.
            for (const AsioBufferInfo& info : m_infos) {
                if (!info.isInput)
                    fwrite(info.buffers[half], TypeBytes(Type(info)), size_t(m_config.buffer), out);
            }
            m_index++;
            m_samples += uint32_t(m_config.buffer);
        }
        // Closing flushes the file, so a test can read it as soon as Run returns.
        fclose(out);
    }

    // The creator owns the first reference and gives it up with Release.
    LONG m_references = 1;
    uint8_t m_variant;
    Config m_config;
    bool m_started = false;
    std::vector<AsioBufferInfo> m_infos;
    std::vector<std::vector<uint8_t>> m_buffers;
    AsioCallbacks m_callbacks = {};
    int32_t m_switches = 0;
    int32_t m_index = 0;
    uint32_t m_samples = 0;
};

// Makes drivers of the one variant it was asked for.
class Factory : public IClassFactory {
public:
    explicit Factory(uint8_t variant) : m_variant(variant) {}
    virtual ~Factory() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&m_references);
        if (!left)
            delete this;
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // QueryInterface adds the caller's reference and Release drops the creator's. If the
        // interface is refused, that Release deletes the driver and `out` stays null.
        Driver* driver = new Driver(m_variant);
        HRESULT hr = driver->QueryInterface(iid, out);
        driver->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    LONG m_references = 1;
    uint8_t m_variant;
};

}  // namespace

STANDIN_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    *out = nullptr;
    // Compares all but the last byte, which is the variant and is checked next.
    if (memcmp(&clsid, &BASE_CLSID, 15) != 0)
        return CLASS_E_CLASSNOTAVAILABLE;
    // Any other variant is registered but cannot be created.
    uint8_t variant = clsid.Data4[7];
    if (variant != VARIANT_WORKS && variant != VARIANT_REFUSES_INIT)
        return CLASS_E_CLASSNOTAVAILABLE;
    // The same handover of references as in CreateInstance: a refused interface deletes the
    // factory here.
    Factory* factory = new Factory(variant);
    HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

STANDIN_EXPORT HRESULT WINAPI DllCanUnloadNow() {
    return s_objects ? S_FALSE : S_OK;
}

// Runs `switches` buffer switches of the driver that was last initialised; false when none is
// started with buffers.
STANDIN_EXPORT BOOL WINAPI KvAsioStandinRun(int32_t switches) {
    return s_running && s_running->Run(switches) ? TRUE : FALSE;
}

// The outputReady calls of every driver object so far.
STANDIN_EXPORT LONG WINAPI KvAsioStandinOutputReadyCalls() {
    return s_outputReadyCalls;
}
