// The game's own controls, called before they are built. Each is interim: it does the least its
// caller needs.
#pragma once

// The skill lists' open and closed groups: forgotten, respectively brought in step with the
// controlled character's and the heroes' attributes. Interim: the lists keep none.
void SkillListContextReset();
void SkillListContextUpdateAgents();
