// Implements the banner colours of avgadget.h: a gadget's banner texture restored from its model
// file and recoloured in a team colour, or in the colour of a team's first party with that
// party's emblem on the banner.
#include "agentview/avgadget.h"

#include "base/rtl/log.h"
#include "const/constcolor.h"
#include "engine/gr/grtexture.h"
#include "gadget/gadgetinterim.h"
#include "mission/missionscore.h"

namespace {

// The model's blit textures a banner takes: the emblem banner, else the plain one.
const uint32_t BANNER_EMBLEM_TEXTURE = 2;
const uint32_t BANNER_PLAIN_TEXTURE = 1;

HGrTexture BlitTexture(HModel model, uint32_t blitTexture) {
    HGrTexture texture = nullptr;
    ModelGetTexture(model, blitTexture, &texture, nullptr);
    return texture;
}

void Recolor(HGrTexture texture, uint32_t color) {
    if (!color)
        return;
    const ConstColorInfo* info = ConstColorGetInfo(color);
    GrTextureAdjustColor(texture, info->brightness, info->contrast, info->hue, info->saturation, info->value);
}

}  // namespace

void CGadgetView::SetTeamColor(uint32_t color) {
    if (!m_model)
        return;
    uint32_t blitTexture = BANNER_EMBLEM_TEXTURE;
    HGrTexture texture = BlitTexture(m_model, blitTexture);
    if (!texture) {
        blitTexture = BANNER_PLAIN_TEXTURE;
        texture = BlitTexture(m_model, blitTexture);
    }
    if (!texture)
        return;
    ModelBlitTexture(m_model, blitTexture);
    Recolor(texture, color);
    HandleClose(texture);
}

void CGadgetView::SetParty(uint32_t team) {
    // The team comes from the server: one without a party leaves the banner as it is.
    uint32_t party = MissionCliTeamGetPartyId(team, 0);
    if (!party) {
        LogMsg(2, "Gadget banner of team %u without a party left as it is", team);
        return;
    }
    uint32_t color = MissionCliPartyGetTeamColor(party);
    HGrTexture texture = m_model ? BlitTexture(m_model, BANNER_EMBLEM_TEXTURE) : nullptr;
    if (!texture) {
        SetTeamColor(color);
        return;
    }
    ModelBlitTexture(m_model, BANNER_EMBLEM_TEXTURE);
    if (const uint32_t* emblem = MissionCliPartyGetEmblem(party))
        CompositePaintEmblem(texture, 0, emblem, color);
    else
        Recolor(texture, color);
    HandleClose(texture);
}
