// Implements the banner of avgadget.h: the gadget model's banner texture (blit texture 2, else 1)
// restored from its model file and recoloured in a team colour, or painted with a party's emblem.
#include "base/rtl/log.h"
#include "client/agentview/avgadget.h"
#include "client/composite/composite.h"
#include "client/mission/missionscore.h"
#include "engine/const/constcolor.h"
#include "engine/gr/grtexture.h"

namespace {

const uint32_t BLIT_EMBLEM = 2;
const uint32_t BLIT_PLAIN = 1;
const uint32_t EMBLEM_RESOLUTION = 0;

// The model's blit texture `blit` restored from the model file, or null when it has none.
HGrTexture RestoredBlit(HModel model, uint32_t blit) {
    HGrTexture texture = nullptr;
    ModelGetTexture(model, blit, &texture, nullptr);
    if (texture)
        ModelBlitTexture(model, blit);
    return texture;
}

void Recolour(HGrTexture texture, uint32_t colorId) {
    if (!colorId)
        return;
    const ConstColorInfo* color = ConstColorGetInfo(colorId);
    GrTextureAdjustColor(texture, color->brightness, color->contrast, color->hue, color->saturation, color->value);
}

}  // namespace

void CGadgetView::SetTeamColor(uint32_t colorId) {
    if (!m_model)
        return;
    HGrTexture texture = RestoredBlit(m_model, BLIT_EMBLEM);
    if (!texture)
        texture = RestoredBlit(m_model, BLIT_PLAIN);
    if (!texture)
        return;
    Recolour(texture, colorId);
    HandleClose(texture);
}

void CGadgetView::SetParty(uint32_t team) {
    // The team comes from the server and may have no party (yet).
    uint32_t party = MissionCliTeamGetPartyId(team, 0);
    if (!party) {
        LogMsg(2, "Gadget view %u: team %u has no party; the banner stays", m_agentId, team);
        return;
    }
    uint32_t colorId = MissionCliPartyGetTeamColor(party);
    if (!m_model)
        return;
    HGrTexture texture = RestoredBlit(m_model, BLIT_EMBLEM);
    if (!texture) {
        SetTeamColor(colorId);
        return;
    }
    const uint32_t* emblem = MissionCliPartyGetEmblem(party);
    if (emblem)
        CompositeBuildTabardWords(texture, EMBLEM_RESOLUTION, emblem, colorId);
    else
        Recolour(texture, colorId);
    HandleClose(texture);
}
