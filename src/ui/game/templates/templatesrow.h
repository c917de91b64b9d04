// The order of a template list's rows: folders before templates, the parent folder first, the
// templates the target can take before those it cannot, and otherwise by name in natural order
// (digit runs by value), as the controls library orders selectable texts.
#pragma once

struct TemplatesRowKey {
    bool isTemplate;
    bool isParent;  // the ".." row
    bool refused;   // a template the target cannot take
    const wchar_t* name;
};

// Whether row `a` belongs after row `b`.
bool TemplatesRowGoesAfter(const TemplatesRowKey& a, const TemplatesRowKey& b);
