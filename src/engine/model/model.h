// Models: model files loaded into model instances, their detail levels and impostors. Start-up
// sets how models are kept and drawn; the shutdown handler releases them.
#pragma once

#include <cstdint>

// Keeps records whose last user released them (nonzero) until ModelFlushUnused or ModelShutdown
// frees them, instead of freeing them when the last live instance goes.
void ModelSetKeepUnused(uint32_t flag);

// Frees the loaded records that nobody has used for a second; the model tick calls it.
void ModelFlushUnused();

// Interim (the model instances are not built yet): each logs its call at debug level.
// 1 pushes, 0 pops a count; while it is above 0 models never draw as impostors.
void ModelSuppressImpostors(uint32_t flag);

// 1 pushes, 0 pops a count; while it is above 0 every model draws at full detail.
void ModelForceFullDetail(uint32_t flag);

// Releases every model object and the model texture state.
void ModelShutdown();
