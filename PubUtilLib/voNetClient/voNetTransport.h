// The session's voice lists: the members whose voice this client plays.
#pragma once

// The members whose voice this client plays.
class voNetListenList {
public:
    // Tunables of the rebuild that the console sets and scripts read: the
    // most members listened to (-1: no limit) and the largest squared
    // distance listened to (75 units).
    inline static int kMaxListenListSize = -1;
    inline static float kMaxListenDistSq = 5625.0f;
};
