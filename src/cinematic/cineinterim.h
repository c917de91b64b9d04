// Screen-effect operations that the cut-scene player calls before that module has them. Each is
// interim: it does the least the caller needs and logs its call at debug level.
#pragma once

// The screen effect's first value and its levels pass. Interim: nothing changes.
void PostProcEffectSetValue(float value);
void PostProcEffectSetLevels(float amount, float scale);
