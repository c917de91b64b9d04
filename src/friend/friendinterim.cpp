// The interim operations of the friend client (friendinterim.h).
#include "friend/friendinterim.h"

uint32_t FriendCliIsIgnored(const wchar_t*) {
    return 0;
}
