// The person notifications of gmperson.h.
#include "ui/game/dialog/gmperson.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/str.h"
#include "engine/text/text.h"

namespace {

const int PERSON_WARNING = 2;

// The last entry is the bound for the type asserts. Dispatch words every type other than online as
// going offline, so a further type needs its own line there.
enum NotificationType : uint32_t { NOTIFICATION_ONLINE, NOTIFICATION_OFFLINE, NOTIFICATION_TYPES };

// Events about one character within this time become one line.
const float DISPATCH_DELAY_SECONDS = 2.0f;
const uint32_t PERSON_NAME_GROWTH = 32;

// Who the person is: by character name alone, with the friend name, with both other names, with
// the guild member's name; then the line that the person came online or went offline.
const uint32_t TEXT_PERSON = 70167;
const uint32_t TEXT_PERSON_FRIEND = 70168;
const uint32_t TEXT_PERSON_FRIEND_AND_MEMBER = 70169;
const uint32_t TEXT_PERSON_MEMBER = 70170;
const uint32_t TEXT_CAME_ONLINE = 70171;
const uint32_t TEXT_WENT_OFFLINE = 70172;

// A name as the notification keeps it: terminated, empty while unknown.
class CName {
public:
    // The terminator is stored at once, so Get and IsEmpty work on a name that was never set.
    CName() {
        m_chars.SetChunk(PERSON_NAME_GROWTH);
        m_chars.Add(0);
    }
    // The count includes the terminator, so "Aster" is stored as six characters. Setting an empty
    // name leaves just the terminator, which reads as unknown again.
    void Set(const wchar_t* name) { m_chars.Set(name, uint32_t(StrLen(name)) + 1); }
    const wchar_t* Get() const { return m_chars.Ptr(); }
    bool IsEmpty() const { return !m_chars[0]; }
    bool Equals(const wchar_t* name) const { return !StrCmp(Get(), name); }

private:
    TArray<wchar_t> m_chars;
};

// One pending line, identified by type and character name together. The friend name and the guild
// member name are filled in by separate events, and either may stay empty.
struct Notification {
    uint32_t type;
    // Lowered by PersonUpdate alone, and it may end below zero: 0.5 left and a frame of 0.75 gives
    // -0.25, which counts as due.
    float secondsUntilDispatch = DISPATCH_DELAY_SECONDS;
    CName characterName;
    CName friendName;
    CName guildMemberName;
    TLink<Notification> link;
};

struct PersonContext {
    // Kept in order of creation, which is the order of dispatch. The list holds the notifications
    // through their own link, and they are freed one by one with MemDeleteObject.
    TList<Notification> notifications{PriqLinkOffset(&Notification::link)};
};

// Null outside the span between PersonContextCreate and PersonContextDestroy.
PersonContext* s_context;
// Separate from the context, so it survives a reset and a destroy, and may be set before the
// context exists.
PersonDispatchHook s_dispatchHook;

PersonContext* Context() {
    ASSERT_MSG(s_context, "Person::s_context");
    return s_context;
}

// Relies on a deleted notification leaving the list: each pass deletes the head and then finds the
// next one there, until the list is empty.
void FreeAll(PersonContext* context) {
    while (Notification* notification = context->notifications.Head())
        MemDeleteObject(notification);
}

// The names come from the friend list and the guild's member list as the servers sent them.
bool NamesFit(const wchar_t* name, const wchar_t* characterName) {
    // An empty character name must not get past this point, because FindOrCreate and Dispatch
    // assert that each pending notification has one.
    if (!characterName[0]) {
        LogMsg(PERSON_WARNING, "Person: a notification without a character name is ignored");
        return false;
    }
    // Both names later go into the coded line as literal parameters, so a control character such
    // as the one in "Kes\x3trel" rejects the whole event.
    if (TextLiteralUnfit(name) || TextLiteralUnfit(characterName)) {
        LogMsg(PERSON_WARNING, "Person: a name that a chat line cannot carry is ignored");
        return false;
    }
    return true;
}

// The type is part of the match, so a character who comes online and goes offline again within the
// delay gets two notifications, each with its own countdown.
Notification* FindOrCreate(uint32_t type, const wchar_t* characterName) {
    ASSERT(type < NOTIFICATION_TYPES);
    TList<Notification>& list = Context()->notifications;
    for (Notification* notification = list.Head(); notification; notification = list.Next(notification)) {
        ASSERT(notification->type < NOTIFICATION_TYPES);
        ASSERT(!notification->characterName.IsEmpty());
        if (notification->type == type && notification->characterName.Equals(characterName))
            return notification;
    }
    Notification* notification = MemNewObject<Notification>(__FILE__, __LINE__);
    notification->type = type;
    notification->characterName.Set(characterName);
    // Linked once type and name are set, since the search above asserts both on each entry it
    // passes.
    list.Link(notification);
    return notification;
}

void NotifyFriend(uint32_t type, const wchar_t* friendName, const wchar_t* characterName) {
    ASSERT_MSG(friendName, "friendName");
    ASSERT_MSG(characterName, "characterName");
    // Called just for its assert, so that an event without a context is fatal even when its names
    // would be rejected.
    Context();
    if (NamesFit(friendName, characterName))
        FindOrCreate(type, characterName)->friendName.Set(friendName);
}

// Writes the guild member name and leaves the friend name alone, so a friend event and a guild
// event about one character complete the same notification in either order.
void NotifyGuildMember(uint32_t type, const wchar_t* guildMemberName, const wchar_t* characterName) {
    ASSERT_MSG(guildMemberName, "guildMemberName");
    ASSERT_MSG(characterName, "characterName");
    Context();
    if (NamesFit(guildMemberName, characterName))
        FindOrCreate(type, characterName)->guildMemberName.Set(guildMemberName);
}

// Who the person is, naming only what differs from the character name.
const wchar_t* PersonText(const Notification& notification) {
    const wchar_t* character = notification.characterName.Get();
    const CName& friendName = notification.friendName;
    const CName& member = notification.guildMemberName;
    const bool otherFriendName = !friendName.IsEmpty() && !friendName.Equals(character);
    // A member name equal to the friend name is not repeated: character Aster, known as Kestrel in
    // both lists, is worded with TEXT_PERSON_FRIEND and one Kestrel.
    if (otherFriendName && (member.IsEmpty() || member.Equals(friendName.Get())))
        return TextEncodeArgs(TEXT_PERSON_FRIEND, TEXT_PARAM_STR1, character, TEXT_PARAM_STR2, friendName.Get(),
                              TEXT_PARAM_END);
    // The member name is known here and differs from the friend name, so all three names are
    // given.
    if (otherFriendName)
        return TextEncodeArgs(TEXT_PERSON_FRIEND_AND_MEMBER, TEXT_PARAM_STR1, character, TEXT_PARAM_STR2,
                              friendName.Get(), TEXT_PARAM_STR3, member.Get(), TEXT_PARAM_END);
    // The friend name is unknown or equals the character name here, so the member name alone can
    // add something.
    if (!member.IsEmpty() && !member.Equals(character))
        return TextEncodeArgs(TEXT_PERSON_MEMBER, TEXT_PARAM_STR1, character, TEXT_PARAM_STR2, member.Get(),
                              TEXT_PARAM_END);
    return TextEncodeArgs(TEXT_PERSON, TEXT_PARAM_STR1, character, TEXT_PARAM_END);
}

void Dispatch(const Notification& notification) {
    ASSERT(notification.type < NOTIFICATION_TYPES);
    ASSERT(notification.secondsUntilDispatch <= 0);
    ASSERT(!notification.characterName.IsEmpty());
    const uint32_t line = notification.type == NOTIFICATION_ONLINE ? TEXT_CAME_ONLINE : TEXT_WENT_OFFLINE;
    // The person text is already coded, so it goes in as a segment and not as a literal string.
    // Without a hook no text is built, and PersonUpdate still frees the notification.
    if (s_dispatchHook)
        s_dispatchHook(TextEncodeArgs(line, TEXT_PARAM_SEG1, PersonText(notification), TEXT_PARAM_END));
}

}  // namespace

void PersonContextCreate() {
    ASSERT_MSG(!s_context, "!Person::s_context");
    s_context = MemNewObject<PersonContext>(__FILE__, __LINE__);
}

void PersonContextDestroy() {
    FreeAll(Context());
    MemDeleteObject(s_context);
    // Lets a later PersonContextCreate pass its assert.
    s_context = nullptr;
}

void PersonContextReset() {
    FreeAll(Context());
}

void PersonNotifyFriendOnline(const wchar_t* friendName, const wchar_t* characterName) {
    NotifyFriend(NOTIFICATION_ONLINE, friendName, characterName);
}

void PersonNotifyFriendOffline(const wchar_t* friendName, const wchar_t* characterName) {
    NotifyFriend(NOTIFICATION_OFFLINE, friendName, characterName);
}

void PersonNotifyGuildMemberOnline(const wchar_t* guildMemberName, const wchar_t* characterName) {
    NotifyGuildMember(NOTIFICATION_ONLINE, guildMemberName, characterName);
}

void PersonNotifyGuildMemberOffline(const wchar_t* guildMemberName, const wchar_t* characterName) {
    NotifyGuildMember(NOTIFICATION_OFFLINE, guildMemberName, characterName);
}

void PersonUpdate(float elapsedSeconds) {
    TList<Notification>& list = Context()->notifications;
    Notification* next = nullptr;
    for (Notification* notification = list.Head(); notification; notification = next) {
        // Read before the current notification may be deleted, as its link goes with it.
        next = list.Next(notification);
        notification->secondsUntilDispatch -= elapsedSeconds;
        // Exactly zero is due: 2.0 less frames of 1.5, 0.25 and 0.25 dispatches on the third
        // frame.
        if (notification->secondsUntilDispatch > 0)
            continue;
        // The hook runs in the middle of the walk, with this notification still linked and the
        // next one already read, so it must not reset or destroy the context.
        Dispatch(*notification);
        MemDeleteObject(notification);
    }
}

void PersonSetDispatchHook(PersonDispatchHook hook) {
    s_dispatchHook = hook;
}
