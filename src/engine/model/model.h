// Models: model files loaded into model instances, their detail levels and impostors. Start-up
// sets how models are kept and drawn; the shutdown handler releases them.
//
// Interim: the model system is not built yet; each function logs its call at debug level.
#pragma once

#include <cstdint>

// Keeps models whose last user released them (nonzero) instead of freeing them at once.
void ModelSetKeepUnused(uint32_t flag);

// 1 pushes, 0 pops a count; while it is above 0 models never draw as impostors.
void ModelSuppressImpostors(uint32_t flag);

// 1 pushes, 0 pops a count; while it is above 0 every model draws at full detail.
void ModelForceFullDetail(uint32_t flag);

// Releases every model object and the model texture state.
void ModelShutdown();
