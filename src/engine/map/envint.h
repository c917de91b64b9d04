// The environment's internal layer.
#pragma once

#include "engine/map/env.h"

// Frees the environment, its placed environments, tags and names, leaving the device alone.
void IEnvFree(Environment* env);
