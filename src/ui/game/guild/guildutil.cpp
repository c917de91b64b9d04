// The guild pages' shared answers of guildutil.h.
#include "ui/game/guild/guildutil.h"

#include "base/os/win32/ostime.h"
#include "base/rtl/math.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/const/consttime.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/guild/guildinvite.h"
#include "ui/uictlgroupheader.h"

namespace {

// Answers what several guild pages ask: which world counts for hall travel, whether the hall
// around the player is a foreign one, how a collapsible category opens and is laid out, and how a
// date reads. Category work rests on two helpers: one shows or hides the children below the
// header, the other stacks whichever children are shown. The open state lives with the caller as a
// word of closed bits, so a page has to pass the same bit when restoring a category and when its
// header is clicked.
const uint32_t WORLD_WITHOUT_HALL_TRAVEL = 1;
const uint32_t MAP_TYPE_GUILD_HALL = 4;
const uint32_t DATE_LONG_FORM = 1;

const uint32_t CATEGORY_CHILD_HEADER = 0;
const uint32_t CATEGORY_CHILD_EDITOR = 1;
const uint32_t CATEGORY_CHILD_ROWS = 2;
const uint32_t CATEGORY_CHILD_INFO = 3;
const float CATEGORY_INDENT = 16;

// The header is left out, so a closed category keeps the part that opens it again.
void CategoryShowOpen(uint32_t frameId, bool open) {
    for (uint32_t code : {CATEGORY_CHILD_EDITOR, CATEGORY_CHILD_ROWS, CATEGORY_CHILD_INFO}) {
        if (uint32_t child = FrameGetChild(frameId, code))
            FrameShow(child, open);
    }
    FrameInvalidateLayout(frameId);
}

// The category's child `code` when it exists and is shown, else 0.
uint32_t ShownChild(uint32_t frameId, uint32_t code) {
    uint32_t child = FrameGetChild(frameId, code);
    return child && FrameIsShown(child) ? child : 0;
}

// The category's children stacked down from `top` within `width` (user-interface y grows upward),
// placed when `place`; answers the height they take.
float CategoryStack(uint32_t frameId, float width, float top, bool place) {
    const float font = FrameGetFontHeight(frameId);
    float y = top;
    auto stack = [&](uint32_t child, float indent) {
        // Below the indent the width stops at 0: 10 less an indent of 16 would otherwise measure
        // with -6.
        const float childWidth = MathMaxF(width - indent, 0.0f);
        Vec2 size;
        FrameMeasure(&size, child, Vec2{childWidth, 0});
        y -= size.y;
        if (place)
            FrameSetRect(child, Vec2{indent, y}, Vec2{childWidth, size.y});
    };
    if (uint32_t header = ShownChild(frameId, CATEGORY_CHILD_HEADER))
        stack(header, 0);
    const uint32_t info = ShownChild(frameId, CATEGORY_CHILD_INFO);
    const uint32_t editor = ShownChild(frameId, CATEGORY_CHILD_EDITOR);
    const uint32_t rows = ShownChild(frameId, CATEGORY_CHILD_ROWS);
    // A header alone takes no gap, so a closed category is exactly as tall as its header.
    if (!info && !editor && !rows)
        return top - y;
    y -= font / 2;
    if (info) {
        stack(info, CATEGORY_INDENT);
        y -= editor ? font / 2 : font;
    }
    if (editor) {
        stack(editor, CATEGORY_INDENT);
        y -= font;
    }
    if (rows)
        stack(rows, CATEGORY_INDENT);
    // With a font height of 12, a header of 20, a text of 30, an editor of 24 and rows of 100 this
    // gives 20 + 6 + 30 + 6 + 24 + 12 + 100 = 198.
    return top - y;
}

}  // namespace

uint32_t GuildGetPlayerWorld() {
    if (!MissionCliIsObserver())
        return MissionCliGetWorldMap();
    uint32_t map = MissionCliGetParticipantMapId();
    // The id is checked first because it may lie outside the mission table.
    return map < MISSIONS ? ConstMissionGetClientData(map)->world : WORLDS;
}

bool GuildCanTravelFromHere() {
    return GuildGetPlayerWorld() != WORLD_WITHOUT_HALL_TRAVEL;
}

bool GuildIsOnHallOfAnotherGuild() {
    // Being in a guild hall is not enough: flag 4 tells the own hall from the others.
    return MissionCliGetMapType() == MAP_TYPE_GUILD_HALL && !GuildCliGuildTestFlag4(0);
}

void GuildCategoryRestoreOpen(uint32_t frameId, uint32_t closedBits, uint32_t bit) {
    // A set bit means closed, so a word of 0 opens every category; word 4 closes the one with bit
    // 2.
    bool open = !(closedBits & (1u << bit));
    FrameSendMessage(FrameGetChild(frameId, CATEGORY_CHILD_HEADER), UI_CTL_GROUP_HEADER_MSG_SET_OPEN,
                     reinterpret_cast<void*>(uintptr_t(open)), nullptr);
    CategoryShowOpen(frameId, open);
}

void GuildCategoryOnHeader(uint32_t frameId, bool open, uint32_t* closedBits, uint32_t bit) {
    *closedBits = open ? *closedBits & ~(1u << bit) : *closedBits | (1u << bit);
    CategoryShowOpen(frameId, open);
    // The category's height changed: the list places the categories below it again.
    FrameUpdateLayout(frameId);
}

void GuildCategorySetEditor(uint32_t frameId, bool exists, uint32_t kind) {
    // An editor that already exists is kept as it is, so a different `kind` takes effect only
    // after it was ended.
    uint32_t editor = FrameGetChild(frameId, CATEGORY_CHILD_EDITOR);
    if (exists && !editor) {
        editor = FrameCreate(frameId, 0, CATEGORY_CHILD_EDITOR, GuildInviteEditProc, reinterpret_cast<void*>(uintptr_t(kind)),
                             nullptr);
        // The rows stand for the open state here; without this an editor made in a closed category
        // would show below its header.
        FrameShow(editor, FrameIsShown(FrameGetChild(frameId, CATEGORY_CHILD_ROWS)));
    } else if (!exists && editor) {
        FrameDestroy(editor);
    }
    FrameInvalidateLayout(frameId);
}

bool GuildCategoryAnswerLayout(uint32_t frameId, uint32_t msgId, void* data) {
    if (msgId == FRAME_MSG_LAYOUT) {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        CategoryStack(frameId, layout.clientWidth, layout.clientHeight, true);
        return true;
    }
    if (msgId != FRAME_MSG_MEASURE)
        return false;
    // Measuring starts at 0 and runs into negative y; only the distance covered is answered, so it
    // equals the height used in the layout.
    const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
    *measure.result = Vec2{measure.availWidth, CategoryStack(frameId, measure.availWidth, 0, false)};
    return true;
}

uint32_t GuildListSelectFirst(uint32_t list) {
    uint32_t item = 0, code = 0;
    CtlFrameListGetShownItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code);
    if (item)
        CtlFrameListSelect(list, code);
    return code;
}

const wchar_t* GuildGetDateText(uint32_t packedDate) {
    return ConstTimeGetDateText(OsTimeFromPackedDate(packedDate), DATE_LONG_FORM);
}
