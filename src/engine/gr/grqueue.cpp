// The devices' command queues, their flush to the back end and the commands sent past them
// (grdeviceint.h), with the choice of the back end and the enumeration of adapters and modes.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grtextureint.h"

namespace {

// The back end that interface 0 stands for; 0 until chosen.
uint32_t s_chosenInterface;
// Test substitutes of the entries of interfaces 1 and 2.
DdiProcessProc s_testDdi[GR_INTERFACE_NONE];

// An adapter whose device is the reference (software) rasterizer.
const uint32_t GR_ADAPTER_REFERENCE = 0x40000;

// The one place where a command buffer leaves for a back end. A test substitute, when set, takes
// the place of the real entry, and an id other than the two back ends asserts, so the choice (0)
// must be resolved before the call.
int32_t Process(uint32_t interfaceId, uint32_t deviceId, uint32_t bytes, const void* buffer) {
    switch (interfaceId) {
        case GR_INTERFACE_DX9:
            return (s_testDdi[interfaceId] ? s_testDdi[interfaceId] : Dx9DdiProcess)(deviceId, bytes, buffer);
        case GR_INTERFACE_NULL:
            return (s_testDdi[interfaceId] ? s_testDdi[interfaceId] : NullDdiProcess)(deviceId, bytes, buffer);
        default:
            ASSERT_NO_SWITCH_CASE(interfaceId);
    }
}

// The command carries the caller's pointers for the back end to write its answers through, so they
// must stay valid during the call. It is sent at once under device id 0, since adapters are
// enumerated before any device is needed.
int32_t EnumAdapter(uint32_t interfaceId, uint32_t adapter, uint32_t nameChars, wchar_t* name, uint32_t* flags,
                    uint32_t* value) {
    DdiCmdEnumAdapters cmd = {};
    cmd.hdr = {sizeof(cmd), DDI_CMD_ENUM_ADAPTERS};
    cmd.adapter = adapter;
    cmd.capacity = nameChars;
    cmd.name = name;
    cmd.caps = flags;
    cmd.videoMemory = value;
    return IGrDeviceProcessDirect(interfaceId, 0, &cmd);
}

uint32_t InterfaceOrChoice(uint32_t interfaceId) {
    return interfaceId ? interfaceId : GrDeviceGetDdiInterface();
}

}  // namespace

void* IGrDeviceAllocCommand(CIGrDevice* device, uint32_t queue, uint32_t bytes) {
    ASSERT_MSG(queue < GR_QUEUES, "type < GR_QUEUES");
    // The size is stored in the command and leads a reader to the next one, so it must cover the
    // header and keep the queue in whole 4-byte words.
    ASSERT(bytes >= DDI_CMD_HEADER_BYTES && !(bytes & 3));
    // The queue the back end is reading must neither grow nor move.
    if (queue == device->m_queueFlushing)
        queue = (queue + 1) % GR_QUEUES;
    TArray<uint8_t>& array = device->m_queues[queue];
    uint32_t offset = array.Count();
    // Growing may move the buffer, so the pointer is taken afterwards, and an earlier command's
    // pointer must not be used past this line. Only the size is written here; the type and the
    // body are the caller's to fill in.
    array.SetCount(offset + bytes);
    uint8_t* command = array.Ptr() + offset;
    MemCopy(command, &bytes, sizeof(bytes));
    return command;
}

void* IGrDeviceAllocCommandById(uint32_t deviceId, uint32_t queue, uint32_t bytes) {
    ASSERT_MSG(queue < GR_QUEUES, "type < GR_QUEUES");
    CIGrDevice* device = static_cast<CIGrDevice*>(IGrIdDeref(DDI_TYPE_DEVICE, deviceId));
    return IGrDeviceAllocCommand(device, queue, bytes);
}

bool IGrDeviceFlush(CIGrDevice* device) {
    ASSERT_MSG(device->m_queueFlushing == GR_QUEUES, "m_queueFlushing == GR_QUEUES");
    uint32_t deviceId = device->GetId();
    // Both steps run before a queue is marked as being flushed, so a command queued during them
    // keeps the queue it asks for and goes out below.
    IGrDeviceSendUsedIds(deviceId);
    IGrTextureFlushDirty();
    bool result = true;
    for (uint32_t queue = 0; queue < GR_QUEUES; ++queue) {
        device->m_queueFlushing = queue;
        TArray<uint8_t>& array = device->m_queues[queue];
        if (!array.Count())
            continue;
        int32_t answer = Process(device->m_interfaceId, deviceId, array.Count(), array.Ptr());
        array.SetCount(0);
        // Each queue sent overwrites the answer: a refusal of queue 0 followed by an accepted
        // queue 2 gives true. Empty queues are skipped and leave the answer alone.
        result = answer == DDI_RESULT_OK;
    }
    // GR_QUEUES matches no real queue, so it stands for no flush running, both for the redirection
    // in IGrDeviceAllocCommand and for the assertion above.
    device->m_queueFlushing = GR_QUEUES;
    IGrDeviceClearUsedIds(deviceId);
    return result;
}

// The command overtakes whatever is still queued. Its header must already hold the full size,
// which is the only length the back end is given.
int32_t IGrDeviceProcessDirect(uint32_t interfaceId, uint32_t deviceId, const void* command) {
    const DdiCmdHeader* header = static_cast<const DdiCmdHeader*>(command);
    return Process(interfaceId, deviceId, header->size, command);
}

uint32_t GrDeviceGetDdiInterface() {
    if (s_chosenInterface)
        return s_chosenInterface;
    // The null back end refuses everything, so Direct3D 9 wins unless its device is a reference
    // rasterizer; then it is taken all the same, there being nothing better.
    const uint32_t candidates[] = {GR_INTERFACE_NULL, GR_INTERFACE_DX9};
    // This is the fallback when the loop accepts no candidate. The result is kept, so adapters are
    // asked once until GrDeviceTestSetDdi clears it.
    s_chosenInterface = GR_INTERFACE_DX9;
    for (uint32_t candidate : candidates) {
        uint32_t flags = 0;
        if (EnumAdapter(candidate, 0, 0, nullptr, &flags, nullptr) == DDI_RESULT_OK &&
            !(flags & GR_ADAPTER_REFERENCE)) {
            s_chosenInterface = candidate;
            break;
        }
    }
    return s_chosenInterface;
}

bool GrDeviceEnumAdapter(uint32_t interfaceId, uint32_t adapter, uint32_t nameChars, wchar_t* name,
                         uint32_t* flags, uint32_t* value) {
    // The outputs are cleared before the back end is asked, so a refusal leaves an empty name and
    // zeros. Each of the three may be null here, while GrDeviceEnumMode demands all of its four.
    if (nameChars && name)
        MemZero(name, nameChars * sizeof(wchar_t));
    if (flags)
        *flags = 0;
    if (value)
        *value = 0;
    return EnumAdapter(InterfaceOrChoice(interfaceId), adapter, nameChars, name, flags, value) == DDI_RESULT_OK;
}

bool GrDeviceEnumMode(uint32_t interfaceId, uint32_t adapter, uint32_t mode, uint32_t* width, uint32_t* height,
                      uint32_t* colorBits, uint32_t* refreshRate) {
    ASSERT(width);
    ASSERT(height);
    ASSERT(colorBits);
    ASSERT(refreshRate);
    *width = 0;
    *height = 0;
    *colorBits = 0;
    *refreshRate = 0;
    DdiCmdEnumModes cmd = {};
    cmd.hdr = {sizeof(cmd), DDI_CMD_ENUM_MODES};
    cmd.adapter = adapter;
    cmd.mode = mode;
    cmd.width = width;
    cmd.height = height;
    cmd.colorBits = colorBits;
    cmd.refreshRate = refreshRate;
    return IGrDeviceProcessDirect(InterfaceOrChoice(interfaceId), 0, &cmd) == DDI_RESULT_OK;
}

void GrDeviceTestSetDdi(uint32_t interfaceId, DdiProcessProc proc) {
    ASSERT(interfaceId == GR_INTERFACE_DX9 || interfaceId == GR_INTERFACE_NULL);
    s_testDdi[interfaceId] = proc;
    // A choice made with the former entry may no longer hold, so the next query enumerates again.
    // A null `proc` brings the real entry back.
    s_chosenInterface = 0;
}
