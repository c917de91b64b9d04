// The guild pages' requests of vnguildrequest.h.
#include "ui/game/vendor/vnguildrequest.h"

#include "client/char/cli/chcliapi.h"

namespace {

void (*s_recorder)(const VnGuildRequestSent&);

void Record(const VnGuildRequestSent& request) {
    if (s_recorder)
        s_recorder(request);
}

}  // namespace

// The price goes in the request's second field, which the game server reads as one byte: every
// hall service costs more than a byte holds, so only the price's low byte arrives. The wire is the
// server's to set.
void VnGuildRequestService(uint32_t service, uint32_t price) {
    Record({50, 2, {service, price}, nullptr, nullptr});
    CharCliGuildBuyService(service, price, 0, nullptr);
}

void VnGuildRequestFaction(uint32_t faction, uint32_t points) {
    Record({51, 3, {0, faction, points}, nullptr, nullptr});
    CharCliGuildAdjustFaction(0, faction, points);
}

void VnGuildRequestRegister(uint32_t price, const wchar_t* name, const wchar_t* tag) {
    Record({52, 1, {price}, name, tag});
    CharCliGuildRegister(price, name, tag);
}

void VnGuildRequestTabard(uint32_t price, const uint32_t (&tabard)[VN_GUILD_TABARD_WORDS]) {
    VnGuildRequestSent request = {54, 1 + VN_GUILD_TABARD_WORDS, {price}, nullptr, nullptr};
    for (uint32_t i = 0; i < VN_GUILD_TABARD_WORDS; ++i)
        request.words[1 + i] = tabard[i];
    Record(request);
    CharCliGuildSetTabard(price, tabard);
}

void VnGuildTestSetRequestRecorder(void (*recorder)(const VnGuildRequestSent& request)) {
    s_recorder = recorder;
}
