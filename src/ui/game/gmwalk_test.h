// The walking controller's requests as the tests that watch it record them.
#pragma once

#include <vector>

#include "ui/game/gmwalk.h"

// Every request the controller gives between Start and Stop.
class GmWalkRequestLog {
public:
    static void Start() {
        Requests().clear();
        GmWalkTestObserve(Record);
    }
    static void Stop() { GmWalkTestObserve(nullptr); }
    static std::vector<GmWalkRequest>& Requests() {
        static std::vector<GmWalkRequest> s_requests;
        return s_requests;
    }
    // The requests of `kind` recorded since the last take; every request recorded is forgotten.
    static std::vector<GmWalkRequest> Take(GmWalkRequestKind kind) {
        std::vector<GmWalkRequest> taken;
        for (const GmWalkRequest& request : Requests()) {
            if (request.kind == kind)
                taken.push_back(request);
        }
        Requests().clear();
        return taken;
    }

private:
    static void Record(const GmWalkRequest& request) { Requests().push_back(request); }
};
