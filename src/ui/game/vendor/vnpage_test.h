// For the vendor pages' tests: the requests the pages send, each written as one line
// "kind gold [given] gold [received]" with every item as "id" or, with its quantity, "id:quantity".
#pragma once

#include <string>
#include <vector>

#include "ui/game/vendor/vnpage.h"

inline std::vector<std::string>& VnTestRequests() {
    static std::vector<std::string> s_requests;
    return s_requests;
}

inline std::string VnTestItems(uint32_t count, const uint32_t* items, const uint8_t* quantities) {
    std::string text;
    for (uint32_t i = 0; i < count; ++i) {
        text += (i ? " " : "") + std::to_string(items[i]);
        if (quantities)
            text += ":" + std::to_string(quantities[i]);
    }
    return text;
}

inline void VnTestRecordRequest(const VnTransactRequest& r) {
    VnTestRequests().push_back(std::to_string(r.kind) + " " + std::to_string(r.goldGiven) + " [" +
                               VnTestItems(r.givenCount, r.given, r.givenQuantities) + "] " +
                               std::to_string(r.goldReceived) + " [" +
                               VnTestItems(r.receivedCount, r.received, r.receivedQuantities) + "]");
}

// A quote request as "quote ..." (a price list: "prices ...") followed by the request's line, a
// withdrawal as "withdraw kind".
inline void VnTestRecordQuote(uint32_t kind, const VnTransactRequest* r, bool priceList) {
    if (!r) {
        VnTestRequests().push_back("withdraw " + std::to_string(kind));
        return;
    }
    VnTestRecordRequest(*r);
    VnTestRequests().back() = (priceList ? "prices " : "quote ") + VnTestRequests().back();
}

// The completion sounds the pages played, by file id.
inline std::vector<uint32_t>& VnTestDoneSounds() {
    static std::vector<uint32_t> s_sounds;
    return s_sounds;
}

inline void VnTestRecordDoneSound(uint32_t fileId) {
    VnTestDoneSounds().push_back(fileId);
}

// Records the pages' requests and completion sounds while it lives.
class CVnTestRequestRecorder {
public:
    CVnTestRequestRecorder() {
        VnTestRequests().clear();
        VnTestDoneSounds().clear();
        VnTestSetTransactRecorder(VnTestRecordRequest);
        VnTestSetQuoteRecorder(VnTestRecordQuote);
        VnTestSetDoneSoundRecorder(VnTestRecordDoneSound);
    }
    ~CVnTestRequestRecorder() {
        VnTestSetTransactRecorder(nullptr);
        VnTestSetQuoteRecorder(nullptr);
        VnTestSetDoneSoundRecorder(nullptr);
    }
};
