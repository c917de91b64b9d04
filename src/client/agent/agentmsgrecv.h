// The handlers of the game server's agent messages 30 to 47, named by the agent table
// (agentmsg.cpp). Each takes the unpacked record, checks what the server chose (ids, floats,
// points, times) where it enters, logs and ignores what is out of range, and answers 1.
#pragma once

int AgentOnTime(const void* record, void* param);
int AgentOnClockReset(const void* record, void* param);
int AgentOnCreate(const void* record, void* param);
int AgentOnRemove(const void* record, void* param);
int AgentOnNotice(const void* record, void* param);
int AgentOnPositionCheck(const void* record, void* param);
int AgentOnOwnerKey(const void* record, void* param);
int AgentOnFacing(const void* record, void* param);
int AgentOnFlags(const void* record, void* param);
int AgentOnMaxSpeed(const void* record, void* param);
int AgentOnStop(const void* record, void* param);
int AgentOnMoveToPoint(const void* record, void* param);
int AgentOnMoveToAgent(const void* record, void* param);
int AgentOnMoveSpeed(const void* record, void* param);
int AgentOnTeleport(const void* record, void* param);
int AgentOnStopRotation(const void* record, void* param);
int AgentOnRotate(const void* record, void* param);
int AgentOnTeamToken(const void* record, void* param);
