// The view manager's state, shared by its files (avmanager.cpp, avframe.cpp, avpick.cpp).
#pragma once

#include "base/rtl/priqueue.h"
#include "client/agentview/avmanager.h"

struct AvManager {
    TArray<CAgentView*> table;  // by AgentId; null slots
    TList<CAgentView> charViews{PriqLinkOffset(&CAgentView::m_managerLink)};
    TList<CAgentView> otherViews{PriqLinkOffset(&CAgentView::m_managerLink)};
    TArray<CAgentView*> hovered;
    TArray<HHandle> releaseLater;
    TArray<HGrModel> renderModels;
    TArray<CAgentView*> reusable;
    CPartition partition;
    bool started = false;
    AgentId controlled = 0;
    uint32_t focusMarker = 0;
    Vec3 focusPoint = {0, 0, 0};
    uint32_t alwaysTagMask = 0;
    uint32_t nearTagMask = 0;
    uint32_t modes = 0;
    int32_t suspendCount = 0;
    int32_t alertCount = 0;
    uint32_t skillNoticeMode = 0;
    Vec3 eye = {0, 0, 0};
    Vec3 target = {0, 0, 0};
    Vec3 eyeDirection = {0, 0, 1};
    Vec2 forward2d = {1, 0};
};

AvManager& IAvManager();

// Starts the manager over the current map's rectangle; frees everything it holds.
void IManagerStartup();
void IManagerShutdown();

// Whether the view was found visible by the last render collection.
bool IManagerIsVisible(const CAgentView* view);
