// The command panels' shared button pieces of gmcommanderint.h.
#include <string>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avview.h"
#include "client/char/cli/chcliapi.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmcommanderint.h"
#include "ui/uictltip.h"

namespace {

// Both the size of one image in a list and the size of the square it is drawn in, so a change here
// moves slicing and drawing together.
const Coord2u COMMANDER_BUTTON_SIZE = {32, 32};
const uint32_t HIGHLIGHT_ART = 0x0103F0A4;
const uint32_t BUTTON_LAYER = 0;
const uint32_t HIGHLIGHT_LAYER = 5;
// The relations of the animals' team and of another team.
const uint8_t RELATION_ANIMALS = 2;
const uint8_t RELATION_ENEMY = 3;
const uint32_t TEXT_TARGET_LOCKED = 56286;
const uint32_t TEXT_TARGET_ATTACK = 56285;
const uint32_t TEXT_TARGET_PICK = 56287;
const uint32_t TEXT_SOMETHING = 704;

HFrameImageList OpenList(uint32_t artId, Coord2u artSize, uint32_t images) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(artId, name);
    return FrameImageListCreate(3, 7, 0, COMMANDER_BUTTON_SIZE, artSize, name, images);
}

// What a tooltip calls the target: a character by its name, anything else by the general word.
const wchar_t* TargetName(AgentId target) {
    // Validity is tested first, so the kind is read only for an agent the view knows. A character
    // whose name is not available falls through to the general word too.
    if (AvValidate(target) && AvAgentGetKind(target) == AV_KIND_CHAR) {
        if (const wchar_t* name = CharCliAgentGetName(target))
            return name;
    }
    return TextEncode(TEXT_SOMETHING);
}

}  // namespace

void GmCommanderArtOpen(GmCommanderArt* art) {
    // The art's id, size and image count must be filled in beforehand. Handles already held are
    // overwritten without being closed, so an open art must go through GmCommanderArtClose before
    // it is opened again.
    art->buttons = OpenList(art->buttonArt, art->artSize, art->buttonImages);
    art->highlight = OpenList(HIGHLIGHT_ART, COMMANDER_BUTTON_SIZE, 1);
}

void GmCommanderArtClose(GmCommanderArt* art) {
    // Each handle is cleared after closing, so a repeated close does nothing and a later draw
    // skips the missing pictures.
    for (HFrameImageList* list : {&art->buttons, &art->highlight}) {
        if (*list)
            HandleClose(*list);
        *list = nullptr;
    }
}

void GmCommanderArtDraw(uint32_t frameId, const GmCommanderArt& art, uint32_t image, const void* data) {
    const auto& draw = *static_cast<const FrameMsgDraw*>(data);
    // Half the space left over goes on each side: a client area 40 wide puts the picture at x = 4,
    // one 32 wide at x = 0.
    const float x = (draw.client.x2 - draw.client.x1 - COMMANDER_BUTTON_SIZE.x) / 2;
    const float y = (draw.client.y2 - draw.client.y1 - COMMANDER_BUTTON_SIZE.y) / 2;
    const MathRect rect = {x, y, x + COMMANDER_BUTTON_SIZE.x, y + COMMANDER_BUTTON_SIZE.y};
    // A picture is added only when its own layer's bit is set, 1 for layer 0 and 0x20 for layer 5,
    // so a redraw of the highlight alone leaves the button picture as it is.
    if ((draw.invalidLayers & (1u << BUTTON_LAYER)) && art.buttons)
        FrameContentAddImageListImage(frameId, rect, art.buttons, image, BUTTON_LAYER, nullptr);
    if ((draw.invalidLayers & (1u << HIGHLIGHT_LAYER)) && art.highlight && FrameIsMouseOver(frameId))
        FrameContentAddImageListImage(frameId, rect, art.highlight, 0, HIGHLIGHT_LAYER, nullptr);
}

bool GmCommanderIsHostile(AgentId agent) {
    // The relation is read only for a valid character; items, gadgets and agents that have gone
    // count as not hostile.
    if (!AvValidate(agent) || AvAgentGetKind(agent) != AV_KIND_CHAR)
        return false;
    const uint8_t relation = AvCharGetRelation(agent);
    return relation == RELATION_ANIMALS || relation == RELATION_ENEMY;
}

AgentId GmCommanderHostileTarget() {
    const AgentId target = AvSelectGetTarget();
    // The selection can be empty or name an agent that is gone, so the target must pass both the
    // agent check here and the agent view's check in GmCommanderIsHostile. Callers need only
    // compare the answer with 0.
    return target && AgentValidate(target) && GmCommanderIsHostile(target) ? target : 0;
}

const wchar_t* GmCommanderNamedTipText(uint32_t text, AgentId commanded, const wchar_t* second) {
    const wchar_t* name = CharCliAgentGetName(commanded);
    // The names are coded texts of their own, and one encoding's buffer must not hold both.
    std::wstring first = name ? name : TextEncode(TEXT_SOMETHING);
    std::wstring other = second ? second : TextEncode(TEXT_SOMETHING);
    return TextEncodeArgs(text, TEXT_PARAM_SEG1, first.c_str(), TEXT_PARAM_SEG2, other.c_str(), TEXT_PARAM_END);
}

const wchar_t* GmCommanderNamedTip(uint32_t text, AgentId commanded, AgentId target) {
    return GmCommanderNamedTipText(text, commanded, TargetName(target));
}

const wchar_t* GmCommanderTargetTip(AgentId commanded, AgentId lockedTarget) {
    // A locked target wins over the current selection and is named without a hostility test; the
    // selection counts only when nothing is locked, and only if hostile.
    if (lockedTarget)
        return GmCommanderNamedTip(TEXT_TARGET_LOCKED, commanded, lockedTarget);
    if (const AgentId target = GmCommanderHostileTarget())
        return GmCommanderNamedTip(TEXT_TARGET_ATTACK, commanded, target);
    return GmCommanderNamedTip(TEXT_TARGET_PICK, commanded, 0);
}

void GmCommanderSetTip(uint32_t frameId, const wchar_t* tip) {
    // Only a null pointer removes the tooltip; an empty string would still be set as one.
    if (!tip) {
        FrameClearTooltip(frameId);
        return;
    }
    // The size is in bytes and includes the terminating 0: a tip of 10 characters is passed as 11
    // * sizeof(wchar_t).
    FrameSetTooltip(frameId, 0, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
}
