// For tests that look at or click a dialog's close button where the dialog draws it.
#pragma once

#include "base/rtl/math.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frameint.h"

// The rectangle in root coordinates where dialog `dialog` drew its close button in the last
// content pass; an empty rectangle when it drew none.
inline MathRect UiCtlDlgTestCloseRect(uint32_t dialog) {
    const uint32_t CLOSE_LAYER = 2;
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(dialog), CLOSE_LAYER, &models);
    if (models.Count() != 1)
        return {0, 0, 0, 0};
    // The quad's corners are in client coordinates.
    const MathRect& client = IFrameGet(dialog)->rect.client;
    const float* lowerLeft = FrameTestVertex(models[0], 0);
    const float* upperRight = FrameTestVertex(models[0], 3);
    return {client.x1 + lowerLeft[0], client.y1 + lowerLeft[1], client.x1 + upperRight[0], client.y1 + upperRight[1]};
}
