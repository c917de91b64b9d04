// The travel dialog of the world map: a clicked location's name, picture and description, the
// guild that controls it, the district to travel to or, for a map left by ship, the port to sail
// to, and Travel and Cancel. It sends no request itself: Travel notifies the parent (the world map
// frame), which reads the destination with GM_MAP_INFO_MSG_GET_DESTINATION and asks for the travel.
// A translucent wedge behind the dialog points at the clicked location.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

// What the dialog was created for: the clicked map and where it was clicked, in the parent's
// coordinates.
struct GmMapInfoCreate {
    uint32_t mission;
    float anchorX;
    float anchorY;
};

// Where Travel goes; each field has a value meaning none (language 18, map MISSIONS, territory 7).
// District 0 is any district of the territory and language.
struct GmMapTravelDestination {
    uint32_t language;
    int32_t district;
    uint32_t mission;
    uint32_t territory;
};

// Children of the dialog.
enum GmMapInfoChild : uint32_t {
    GM_MAP_INFO_CHILD_BORDER_THUMB = 0,
    GM_MAP_INFO_CHILD_CANCEL = 1,
    GM_MAP_INFO_CHILD_TRAVEL = 2,
    GM_MAP_INFO_CHILD_DISTRICT = 3,
    GM_MAP_INFO_CHILD_GAP_PORTS = 4,
    GM_MAP_INFO_CHILD_PORTS = 5,
    GM_MAP_INFO_CHILD_THUMB = 6,
    GM_MAP_INFO_CHILD_TABARD = 7,
    GM_MAP_INFO_CHILD_DESCRIPTION = 8,
    GM_MAP_INFO_CHILD_PORTS_TITLE = 9,
    GM_MAP_INFO_CHILD_TITLE = 10,
};

// Message 70: result GmMapTravelDestination, the destination chosen now.
const uint32_t GM_MAP_INFO_MSG_GET_DESTINATION = 70;
// Notification to the parent: the player asked to travel.
const uint32_t GM_MAP_INFO_NOTIFY_TRAVEL = 6;

// The dialog's class; its create parameter (required) is a GmMapInfoCreate.
uint32_t GmMapInfoProc(const FrameMsgHdr* hdr, void* data, void* result);

// The tabard of the controlling guild in a frame of its own art; shows what message 70 of the
// tabard control gives it.
uint32_t GmMapTabardProc(const FrameMsgHdr* hdr, void* data, void* result);

// The wedge from the dialog's body `body` to `point` (both in the dialog's coordinates, y up):
// four corners (the point, the near corner, the far one across, the far one above or below) and
// up to two triangles of corner indices; none when the point lies inside the body.
struct GmMapInfoWedge {
    Vec2 vertices[4];
    uint16_t indices[6];
    uint32_t indexCount;
};
GmMapInfoWedge GmMapInfoWedgeBuild(const MathRect& body, Vec2 point);
