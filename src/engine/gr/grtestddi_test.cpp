// The recording back end of grtestddi_test.h.
#include "engine/gr/grtestddi_test.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/file.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grmaterialint.h"
#include "testkit/child.h"

namespace {

// Plays the part of a graphics back end: a registered static function receives the device's
// command buffers, stores a copy of their words and returns a chosen answer. That function gets no
// object argument, so it finds the living recorder through s_current. It walks a buffer record by
// record, runs the hook for the command code and then looks up the answer, while the taking
// methods hand the copies to the test and empty the store. The free functions prepare textures and
// archive files or look into a device.
CGrTestDdi* s_current;

}  // namespace

CGrTestDdi::CGrTestDdi(uint32_t interfaceId) : m_interfaceId(interfaceId) {
    EXPECT_EQ(nullptr, s_current);
    // Set before the registration, because Process needs the object from its first call.
    s_current = this;
    GrDeviceTestSetDdi(interfaceId, Process);
}

CGrTestDdi::~CGrTestDdi() {
    // Process must be out of reach before s_current becomes null.
    GrDeviceTestSetDdi(m_interfaceId, nullptr);
    s_current = nullptr;
}

HGrDevice CGrTestDdi::CreateDevice() {
    HGrDevice device = GrDeviceCreate(m_interfaceId, 0, nullptr);
    // Clears the whole store, so buffers of earlier devices go too; m_callbacks, caught during
    // creation, stays.
    m_buffers.clear();
    return device;
}

std::vector<GrTestBuffer> CGrTestDdi::Take() {
    std::vector<GrTestBuffer> buffers;
    buffers.swap(m_buffers);
    return buffers;
}

std::vector<std::vector<uint32_t>> CGrTestDdi::TakeRecords() {
    std::vector<std::vector<uint32_t>> records;
    for (const GrTestBuffer& buffer : Take()) {
        size_t at = 0;
        while (at < buffer.words.size()) {
            uint32_t bytes = buffer.words[at];
            // Word 0 holds a record's size in bytes, but a batch has its whole size in word 3:
            // with 64 there, 16 words are copied and skipped as one record.
            if (buffer.words[at + 1] == DDI_CMD_DRAW_BATCH)
                bytes = buffer.words[at + 3];
            records.emplace_back(buffer.words.begin() + at, buffer.words.begin() + at + bytes / 4);
            at += bytes / 4;
        }
    }
    return records;
}

int32_t CGrTestDdi::Process(uint32_t deviceId, uint32_t byteCount, const void* buffer) {
    CGrTestDdi* self = s_current;
    GrTestBuffer recorded = {deviceId, std::vector<uint32_t>(byteCount / 4)};
    std::memcpy(recorded.words.data(), buffer, byteCount);
    // Stored before the hooks run, so a flush started inside a hook is recorded after this buffer.
    self->m_buffers.push_back(recorded);
    int32_t answer = DDI_RESULT_OK;
    const uint32_t* words = static_cast<const uint32_t*>(buffer);
    uint32_t at = 0;
    while (at < byteCount / 4) {
        const uint32_t* record = words + at;
        uint32_t code = record[1];
        if (code == DDI_CMD_CREATE_DEVICE) {
            const DdiCmdCreateDevice* create = reinterpret_cast<const DdiCmdCreateDevice*>(record);
            self->m_callbacks = create->callbacks;
        }
        auto hook = self->m_hooks.find(code);
        // The hook runs before the answer is looked up, so it can set the answer to its own
        // record, as RefuseProgramPasses does.
        if (hook != self->m_hooks.end())
            hook->second(deviceId, record);
        auto found = self->m_answers.find(code);
        answer = found == self->m_answers.end() ? DDI_RESULT_OK : found->second;
        at += (code == DDI_CMD_DRAW_BATCH ? record[3] : record[0]) / 4;
    }
    return answer;
}

void CGrTestDdi::RefuseProgramPasses() {
    m_hooks[DDI_CMD_VALIDATE_MATERIAL] = [this](uint32_t, const uint32_t* record) {
        uint32_t shaderId = reinterpret_cast<const DdiCmdValidateMaterial*>(record)->shaderId;
        m_answers[DDI_CMD_VALIDATE_MATERIAL] = GrTestShaderRunsPrograms(shaderId) ? DDI_RESULT_UNSUPPORTED : DDI_RESULT_OK;
    };
}

// Except for binary shaders, this needs a living CGrTestDdi that has seen a create-device record,
// which is where m_callbacks comes from.
bool GrTestShaderRunsPrograms(uint32_t shaderId) {
    if (DdiShaderIsBinary(shaderId))
        return false;
    const uint32_t passes = 8, room = 8;
    uint32_t counts[passes] = {};
    for (uint32_t pass = 0; pass < passes; ++pass) {
        // Tells the callback how many stages fit; the loop below reads the entry back as the
        // pass's count.
        counts[pass] = room;
        DdiStageDef stages[room];
        uint32_t flags = 0, isLast = 1;
        if (!s_current->m_callbacks->shaderGetStageDefs(shaderId, pass, counts, stages, &flags, &isLast))
            return false;
        for (uint32_t i = 0; i < counts[pass] && i < room; ++i) {
            if (stages[i].pixelProgram != -1 || stages[i].vertexProgram != -1)
                return true;
        }
        if (isLast)
            return false;
    }
    return false;
}

std::vector<uint32_t> GrTestPeekQueue(HGrDevice device, uint32_t queue) {
    CIGrDevice* ptr = IGrDeviceGet(device);
    const TArray<uint8_t>& bytes = ptr->m_queues[queue];
    // The queue must hold whole words: the vector is sized by the count divided by 4, but all
    // bytes are copied.
    std::vector<uint32_t> words(bytes.Count() / 4);
    if (bytes.Count())
        std::memcpy(words.data(), bytes.Ptr(), bytes.Count());
    return words;
}

uint32_t GrTestFloatWord(float value) {
    uint32_t word;
    // Copies the bits unchanged: 1.0f gives 0x3F800000.
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

void CGrTestClock::StepBack(uint64_t ticks) {
    static_cast<TimeContext*>(PropGet(PROP_SLOT_TIME))->realTime -= ticks;
}

HGrTexture GrTestSolidTexture(uint32_t argb) {
    ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, {4, 4}, 1, nullptr);
    for (uint32_t i = 0; i < 16; ++i)
        std::memcpy(image[0] + 4 * i, &argb, 4);
    HGrTexture texture = GrTextureCreate(image, GR_FORMAT_ARGB8888, {4, 4}, 1, 0);
    MemFree(image);
    return texture;
}

std::wstring GrTestPutArchiveFile(uint32_t fileId, const std::string& bytes) {
    // One archive for the whole program, made the default as the client always has one.
    static HArchive s_archive = [] {
        std::wstring path = TestScratchFolder() + L"grtest.dat";
        HArchive archive = ArchiveOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        // The FileOpen below names no archive, so the default must be set by then.
        ArchiveSetDefault(archive);
        return archive;
    }();
    (void)s_archive;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
    EXPECT_NE(nullptr, file);
    EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
    HandleClose(file);
    return name;
}
