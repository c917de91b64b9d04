// The world map frame's location tags of gmmapworldint.h: which places get a tag, where each
// stands, and the look, input and opacity the zoom gives them.
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "client/guild/guildcli.h"
#include "engine/const/constmission.h"
#include "engine/frame/frcontent.h"
#include "ui/game/map/gmmapctllocationtag.h"
#include "ui/game/map/gmmapworldint.h"

namespace {

// Decides which places of a world get a location tag and keeps one child frame for each. A tag's
// child code holds its map id, so the frame's children are themselves the list of tags and no
// other record is kept. An update works out the wanted places, destroys tags outside that set and
// creates the missing ones, fully set up. Tags that survive an update keep their position, look
// and input, so a camera move has to be followed by placing, and a change of state or phase by
// styling and enabling.
const uint32_t TAG_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const int32_t TAG_DEPTH = 0;
// Tags a little beyond the visible rectangle are kept, so that a pan shows them at once.
const float TAG_PAD_X = 200, TAG_PAD_Y = 100;

// The world whose places a traveller without a port reaches only through the own guild hall.
const uint32_t WORLD_PORTS_ONLY = 3;

bool IsTag(uint32_t child) {
    const uint32_t code = FrameGetChildCode(child);
    return code >= GM_MAP_WORLD_CHILD_TAG_FIRST && code < GM_MAP_WORLD_CHILD_TAG_FIRST + MISSIONS;
}

template <typename F>
void ForEachTag(const GmMapWorld* world, F f) {
    uint32_t child = FrameGetRelative(world->frameId, FRAME_REL_FIRST_CHILD, 0);
    while (child) {
        // The next sibling is fetched before the call because `f` may destroy the child, as the
        // tag update does.
        const uint32_t next = FrameGetRelative(world->frameId, FRAME_REL_NEXT_SIBLING, child);
        if (IsTag(child))
            f(child);
        child = next;
    }
}

// A location of (0, 0) counts as unset; one nonzero coordinate is enough. Failing that, a nonzero
// word in the compass areas gives the map a place.
bool HasPlace(const ConstMissionClientData& record) {
    if (record.x || record.y)
        return true;
    for (const auto& area : record.compass) {
        for (uint32_t word : area) {
            if (word)
                return true;
        }
    }
    return false;
}

// Whether map `mission` gets a tag: it has a place, a port map needs a port to sail from, guild
// halls show only the own one, and its travel flags show it.
bool IsShown(uint32_t mission, bool portsEmpty, bool restricted) {
    // The record is used without a null test, so callers check the id against MISSIONS first.
    const ConstMissionClientData& record = *ConstMissionGetClientData(mission);
    if (!HasPlace(record))
        return false;
    if ((record.flags & GM_MAP_FLAG_PORT) && portsEmpty)
        return false;
    // With `restricted` set only guild halls pass this test, and the next one leaves just the own
    // guild's.
    if (restricted && record.kind != GM_MAP_TYPE_GUILD_HALL)
        return false;
    if (record.kind == GM_MAP_TYPE_GUILD_HALL && GuildCliGetHallMap() != mission)
        return false;
    return (GmMapGetMissionTravelFlags(mission) & (GM_MAP_PLACE | GM_MAP_TAG)) != 0;
}

void PlaceTag(GmMapWorld* world, uint32_t tag) {
    // Starting from MISSIONS means that a tag which gives no answer is left where it stands
    // instead of being moved to some map's point.
    uint32_t mission = MISSIONS;
    FrameSendMessage(tag, GM_MAP_LOCATION_MSG_GET_MISSION, nullptr, &mission);
    if (mission >= MISSIONS)
        return;
    const Vec2 pixels = GmMapWorldMapToPixels(world, GmMapWorldGetMissionPoint(mission));
    Vec2 size;
    FrameMeasure(&size, tag, Vec2{0, 0});
    // The tag is centred on its point: a 40 by 20 tag at pixel (500, 300) gets its corner at (480,
    // 290).
    FrameSetRect(tag, Vec2{pixels.x - size.x / 2, pixels.y - size.y / 2}, size);
}

}  // namespace

Vec2 GmMapWorldGetMissionPoint(uint32_t mission) {
    const ConstMissionClientData& record = *ConstMissionGetClientData(mission);
    if (record.x || record.y)
        return {float(record.x), float(record.y)};
    const GmMapArea area = GmMapGetMissionArea(mission);
    return {(float(area.x0) + float(area.x1)) / 2, (float(area.y0) + float(area.y1)) / 2};
}

void GmMapWorldUpdateTags(GmMapWorld* world, bool cull) {
    Vec2 size = {};
    // Before the frame has a size, or for a world id out of range, the tags already there are left
    // untouched.
    FrameGetRects(world->frameId, nullptr, &size, nullptr, nullptr);
    if (size.x <= 0 || size.y <= 0 || world->worldId >= CONST_MAP_WORLDS)
        return;
    MathRect r = GmMapWorldCameraGetRect(&world->camera);
    // The padding is given in pixels and turned into map units at the current scale: with 4096
    // units across 1024 pixels, 200 pixels become 800 units.
    const float padX = TAG_PAD_X * (r.x2 - r.x1) / world->camera.viewport.x;
    const float padY = TAG_PAD_Y * (r.y2 - r.y1) / world->camera.viewport.y;
    r = {r.x1 - padX, r.y1 - padY, r.x2 + padX, r.y2 + padY};
    TArray<uint32_t> ports;
    GmMapBuildPortList(world->worldId, &ports);
    const bool restricted = world->worldId == WORLD_PORTS_ONLY && !CharCliLocalPlayerIsPvp() && !ports.Count();
    std::vector<bool> shown(MISSIONS, false);
    uint32_t count = 0;
    const uint32_t* missions = ConstMissionGetWorldMissions(world->worldId, &count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t mission = missions[i];
        // The range test comes first, since the id then indexes both the mission records and
        // `shown`.
        if (mission >= MISSIONS || !IsShown(mission, !ports.Count(), restricted))
            continue;
        if (cull) {
            const Vec2 p = GmMapWorldGetMissionPoint(mission);
            if (!(p.x >= r.x1 && p.x < r.x2 && p.y >= r.y1 && p.y < r.y2))
                continue;
        }
        shown[mission] = true;
    }
    // Surviving tags are marked here so that the creating loop does not make a second child with
    // the same code.
    std::vector<bool> tagged(MISSIONS, false);
    ForEachTag(world, [&](uint32_t tag) {
        const uint32_t mission = FrameGetChildCode(tag) - GM_MAP_WORLD_CHILD_TAG_FIRST;
        if (shown[mission])
            tagged[mission] = true;
        else
            FrameDestroy(tag);
    });
    for (uint32_t mission = 0; mission < MISSIONS; ++mission) {
        if (!shown[mission] || tagged[mission])
            continue;
        // The new tag is handed the address of this local, which lasts only for this pass of the
        // loop.
        uint32_t param = mission;
        const uint32_t tag =
            FrameCreate(world->frameId, TAG_STYLE, GM_MAP_WORLD_CHILD_TAG_FIRST + mission, GmMapLocationTagProc, &param,
                        nullptr);
        if (!FrameIsValid(tag))
            continue;
        FrameSetDepth(tag, TAG_DEPTH);
        // A tag can be created in the middle of a zoom, so it takes the look and input that the
        // existing tags have for this state and phase.
        const uintptr_t look = GmMapWorldTagsZoomedOut(world) ? GM_MAP_LOCATION_LOOK_ZOOMED_OUT : GM_MAP_LOCATION_LOOK_NORMAL;
        FrameSendMessage(tag, GM_MAP_LOCATION_MSG_SET_LOOK, reinterpret_cast<void*>(look), nullptr);
        FrameEnable(tag, GmMapWorldTagsEnabled(world));
        PlaceTag(world, tag);
    }
}

void GmMapWorldPlaceTags(GmMapWorld* world) {
    ForEachTag(world, [&](uint32_t tag) { PlaceTag(world, tag); });
}

bool GmMapWorldTagsZoomedOut(const GmMapWorld* world) {
    // While zooming, the phase picks the look: zooming in at phase 2 still shows the zoomed-out
    // look, and other phases the normal one. The remaining states use the normal look.
    switch (world->state) {
    case GM_MAP_WORLD_WHOLE: return true;
    case GM_MAP_WORLD_ZOOMING_IN: return world->phase == 2;
    case GM_MAP_WORLD_ZOOMING_OUT: return world->phase == 1 || world->phase == 2;
    default: return false;
    }
}

bool GmMapWorldTagsEnabled(const GmMapWorld* world) {
    // Tags take input only at the two resting scales, not while the map pans or zooms.
    return world->state == GM_MAP_WORLD_ZOOMED_IN || world->state == GM_MAP_WORLD_WHOLE;
}

void GmMapWorldStyleTags(GmMapWorld* world) {
    // The look is read from the state and phase once, before the loop, so both must be set before
    // this call.
    const uintptr_t look = GmMapWorldTagsZoomedOut(world) ? GM_MAP_LOCATION_LOOK_ZOOMED_OUT : GM_MAP_LOCATION_LOOK_NORMAL;
    ForEachTag(world, [&](uint32_t tag) {
        FrameSendMessage(tag, GM_MAP_LOCATION_MSG_SET_LOOK, reinterpret_cast<void*>(look), nullptr);
    });
}

void GmMapWorldEnableTags(GmMapWorld* world) {
    const bool enabled = GmMapWorldTagsEnabled(world);
    ForEachTag(world, [&](uint32_t tag) { FrameEnable(tag, enabled); });
}

void GmMapWorldFadeTags(GmMapWorld* world, float from, float to, float seconds) {
    ForEachTag(world, [&](uint32_t tag) { FrameFadeOpacity(tag, from, to, seconds, 0); });
}
