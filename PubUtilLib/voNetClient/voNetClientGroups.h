// voNetClientGroups: the net groups the game server told this client about,
// and whether the client owns each.
//
// An ordered table by the group's sequence number; one entry per group (two
// ids are the same group when their locations are the same page). The
// network client manager owns it, enters the four constant player and
// physicals groups at start-up and answers ownership questions from it.
#pragma once

#include "vnMessage/voNetGroupId.h"

#include <vector>

class voNetClientGroups {
public:
    struct OwnedGroup {
        voNetGroupId fGroup;
        bool fOwnIt = false;
    };

    // Replaces the entry of an equal group (keeping the given id's
    // description), or enters the group with its description set: the
    // constants' names, else the name of the page at its location.
    void SetGroup(const voNetGroupId& group, bool ownIt);
    void Reset() { fGroups.clear(); }

    // The entry of the group at this location, or null.
    const OwnedGroup* Find(const voLocation& room) const;
    const std::vector<OwnedGroup>& Groups() const { return fGroups; }

private:
    std::vector<OwnedGroup> fGroups; // by sequence number
};
