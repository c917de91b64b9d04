// The graphics devices' command queues: three byte queues per device that the device front end and
// the transform, view and id code fill with DDI commands (ddi.h), and the flush that hands them to
// the device's back end.
// Interim: the queues come with the graphics core's device work; until then a queue set is
// registered by device id (by the interim device front end, grdevice.h, or by tests), and only the
// flush's hand-over of the queues is built: no used or changed textures travel with it.
#pragma once

#include <cstdint>

#include "engine/gr/ddi.h"

const uint32_t GR_QUEUES = 3;  // 0 releases, 1 texture traffic, 2 state and drawing

// Reserves `bytes` at the end of queue `queue` of device `deviceId`, writes the size into the
// first word and answers the command's memory, valid until the queue grows again. A command for
// the queue being flushed goes into the next one, so the buffer the back end reads never moves.
// Interim: an unknown device is a fatal assertion.
void* IGrDeviceAllocCommandById(uint32_t deviceId, uint32_t queue, uint32_t bytes);
// The number of existing devices. Interim: the number of registered queue sets.
uint32_t IGrDeviceGetCount();

// Registers empty queues for device `deviceId`, whose flushes go to the back end's `process`;
// registering a device twice changes nothing.
void IGrDeviceOpenQueues(uint32_t deviceId, DdiProcessProc process);
// Drops the queues of `deviceId` with whatever they still hold; an unknown device is ignored.
void IGrDeviceCloseQueues(uint32_t deviceId);
// Hands queues 0, 1 and 2 of `deviceId`, in that order and each only when it holds commands, to the
// back end and empties them. True when the back end accepted the last queue sent, or none was sent;
// a refusal empties the queues all the same. A flush from inside a flush is a fatal assertion.
bool IGrDeviceFlush(uint32_t deviceId);

// For tests: registers (or drops) a queue set for `deviceId` that is never flushed; its queues
// start empty.
void GrQueueTestOpen(uint32_t deviceId);
void GrQueueTestClose(uint32_t deviceId);
// For tests: the bytes queued in `queue` of `deviceId` and their count; the queue is emptied.
const uint8_t* GrQueueTestTake(uint32_t deviceId, uint32_t queue, uint32_t* bytes);
