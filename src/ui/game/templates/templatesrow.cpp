// The order of template rows (templatesrow.h).
#include "ui/game/templates/templatesrow.h"

#include "engine/controls/ctltextsel.h"

// Tests the keys from the weightiest down, the first that differs deciding; equal rows give false
// both ways, as a sort needs.
bool TemplatesRowGoesAfter(const TemplatesRowKey& a, const TemplatesRowKey& b) {
    if (a.isTemplate != b.isTemplate)
        return a.isTemplate;
    if (!a.isTemplate && a.isParent != b.isParent)
        return b.isParent;
    if (a.isTemplate && a.refused != b.refused)
        return a.refused;
    return CtlTextSelectableCompare(a.name, b.name) > 0;
}
