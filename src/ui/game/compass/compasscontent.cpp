// The compass content of compasscontent.h.
#include "ui/game/compass/compasscontent.h"

#include "engine/frame/frcontent.h"

// Filters what the compass parts add by invalidLayers, where bit n stands for layer n: a mask of 5
// lets layers 0 and 2 through. An empty model batch is skipped even then.
void CompassContentAdd(const CompassContent& content, uint32_t count, const HGrModel* models, uint32_t layer) {
    if (count && content.invalidLayers & (1u << layer))
        FrameContentSetModels(content.frameId, count, models, layer);
}

void CompassContentAddImage(const CompassContent& content, const MathRect& rect, HFrameImageList list,
                            uint32_t index, uint32_t layer) {
    if (content.invalidLayers & (1u << layer))
        FrameContentAddImageListImage(content.frameId, rect, list, index, layer, nullptr);
}
