// The compass content of compasscontent.h.
#include "ui/game/compass/compasscontent.h"

#include "engine/frame/frcontent.h"

void CompassContentAdd(const CompassContent& content, uint32_t count, const HGrModel* models, uint32_t layer) {
    if (count && content.invalidLayers & (1u << layer))
        FrameContentSetModels(content.frameId, count, models, layer);
}
