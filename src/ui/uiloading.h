// The loading screen: it covers the game area while the player moves to another map, with a
// still of the map being left or the art of the region being entered, the name of the map, a
// progress bar and two status lines fed by the download tracker, the game server's address once
// known, and an art band along the bottom. The Game frame creates it as its child 0 with the map
// connection's record (MissionTravelStart: the map, whether a still is wanted, whether the
// tracker holds its progress) and tells it to close (message 70) when the world view is ready; it
// then fades out and destroys itself. At most one exists.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "client/download/dntrack.h"
#include "engine/frame/frame.h"
#include "engine/gr/img/imgmem.h"

const uint32_t UI_LOADING_MSG_CLOSE = 70;

// Children.
const uint32_t UI_LOADING_CHILD_TOP_BAND = 0;
const uint32_t UI_LOADING_CHILD_SERVER = 1;
const uint32_t UI_LOADING_CHILD_BAR = 2;
const uint32_t UI_LOADING_CHILD_MAP_NAME = 3;
const uint32_t UI_LOADING_CHILD_STATUS = 4;
const uint32_t UI_LOADING_CHILD_FILES = 5;
const uint32_t UI_LOADING_CHILD_BACKGROUND = 6;
const uint32_t UI_LOADING_CHILD_BOTTOM_BAND = 8;

uint32_t LdFrameProc(const FrameMsgHdr* hdr, void* data, void* result);
// The bottom art band (child 8); it takes no input.
uint32_t LdFrameArtBandProc(const FrameMsgHdr* hdr, void* data, void* result);

// The region art shown for `mapId`: the first region's for a map outside the table.
uint32_t LdFrameRegionArt(uint32_t mapId);

// The status line and the file-count line of a tracker answer, as coded texts.
const wchar_t* LdFrameStatusText(const TrackAnswer& answer);
const wchar_t* LdFrameFilesText(const TrackAnswer& answer);

// The still of a screen of `dims` (ARGB 8888) scaled to powers of two of at most 1024 a side, into
// `*scaledDims`; the caller frees it (GrImageFree).
ImgLevels LdFrameScaleStill(const ImgLevels screen, const Coord2u& dims, Coord2u* scaledDims);
