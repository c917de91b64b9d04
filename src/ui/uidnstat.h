// The connection and download status icon: a 16 x 16 icon coloured by the game connection's
// latency, a download activity image shown while content arrives and for 3 seconds after, and a
// tooltip with the frame rate, the latency and the amount downloaded.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t UiDnStatProc(const FrameMsgHdr* hdr, void* data, void* result);

// Turns the download indicator on or off (on at start); off ends a running progress tracking.
void UiDnStatSetEnabled(bool enabled);

// Latency levels: the image drawn for a connection, none before the first latency sample.
const uint32_t UI_DNSTAT_LEVEL_NONE = 3;
uint32_t UiDnStatLatencyLevel(uint32_t lastMs, uint32_t averageMs);

// The tooltip's text: frame rate, latency, the game server's address (`server`, null when none is
// known) and the bytes downloaded, each when known.
const wchar_t* UiDnStatTooltipText(uint32_t framesPerSecond, uint32_t lastMs, uint32_t averageMs, const wchar_t* server,
                                   uint32_t downloaded);
