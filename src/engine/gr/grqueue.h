// The graphics devices' command queues, as far as the transform, view and id code needs them.
// Interim: the device front end and its queues come with the graphics core's device work; until
// then a device is only a queue set registered by id (tests register them), and its metrics are
// unknown.
#pragma once

#include <cstdint>

const uint32_t GR_QUEUES = 3;  // 0 releases, 1 texture traffic, 2 state and drawing

// Reserves `bytes` at the end of queue `queue` of device `deviceId`, writes the size into the
// first word and answers the command's memory, valid until the queue grows again. Interim: an
// unknown device is a fatal assertion.
void* IGrDeviceAllocCommandById(uint32_t deviceId, uint32_t queue, uint32_t bytes);
// The number of existing devices. Interim: the number of registered queue sets.
uint32_t IGrDeviceGetCount();
// `metric` of the current mode of `device` (null: the default device), 0 when never set.
// Interim: no device keeps metrics yet, so every metric is 0.
uint32_t GrDeviceGetMetric(void* device, uint32_t metric);

// For tests: registers (or drops) a queue set for `deviceId`; its queues start empty.
void GrQueueTestOpen(uint32_t deviceId);
void GrQueueTestClose(uint32_t deviceId);
// For tests: the bytes queued in `queue` of `deviceId` and their count; the queue is emptied.
const uint8_t* GrQueueTestTake(uint32_t deviceId, uint32_t queue, uint32_t* bytes);
