// Constants shared by the session layer and the messages that carry its
// records: the linking rules of an age link and the argument ids of the
// vault operations' notifications.
#pragma once

#include <cstdint>

namespace voNetCommon {

// How a link reaches its age. The linking manager gives each rule its
// meaning; the age-link record stores the value in one signed byte and
// checks nothing, so values outside this list travel as they are.
namespace LinkingRules {
enum Rules : int8_t {
    kBasicLink = 0,    // a public or otherwise unowned age
    kOriginalBook = 1, // the player's first book to the age
    kSubAgeBook = 2,   // an age inside the current one
    kOwnedBook = 3,    // an age the player owns
    kVisitBook = 4,    // an age the player may visit
    kChildAgeBook = 5, // an age owned by the current age's owner
};
} // namespace LinkingRules

// Ids under which vault operations put their results into the argument
// list of a vault notification (and linking commands their arguments).
enum VaultTaskArgs : uint16_t {
    kInvalidLow = 0,
    kHoodTitle = 1,
    kHoodDesc = 2,
    kAgePublic = 3,
    kIntArg1 = 4,
    kIntArg2 = 5,
    kAgeInfoNodeID = 6,
    kAgeLinkNodeID = 7,
    kMTStationName = 8,
    kSpawnPointName = 9,
    kAgeInfoStruct = 10,
    kAgeLinkStruct = 11,
    kAgeFilename = 12,
    kAgeInstanceGuid = 13,
    kNodeID = 14,
    kFriendName = 15,
    kInviteKey = 16,
    kAgeLinkNode = 17,
};

} // namespace voNetCommon
