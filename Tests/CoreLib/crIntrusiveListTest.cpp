#include "CoreLib/crIntrusiveList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Node {
    char fName = '?';
    Node* fNext = nullptr;
    Node** fPrevPtr = nullptr;
};
using Chain = crIntrusiveList<Node, &Node::fNext, &Node::fPrevPtr>;

// The chain read from its head, checking on the way that every member's
// back link points at the link that reached it.
std::string Walk(Node* const* head) {
    std::string names;
    for (Node* const* link = head; *link; link = &(*link)->fNext) {
        EXPECT_EQ((*link)->fPrevPtr, link) << "back link of " << (*link)->fName;
        names += (*link)->fName;
    }
    return names;
}

TEST(crIntrusiveList, LinkPutsAheadOfTheLinkTarget) {
    Node a{'a'}, b{'b'}, c{'c'};
    Node* head = nullptr;
    Chain::Link(&c, &head);
    Chain::Link(&a, &head);
    EXPECT_EQ(Walk(&head), "ac");
    // Linking at a member's next pointer puts the new one behind it.
    Chain::Link(&b, &a.fNext);
    EXPECT_EQ(Walk(&head), "abc");
}

TEST(crIntrusiveList, UnlinkFromEveryPlaceKeepsTheRest) {
    struct Case {
        char gone;
        const char* left;
    };
    for (const Case& test : std::vector<Case>{{'a', "bc"}, {'b', "ac"}, {'c', "ab"}}) {
        SCOPED_TRACE(test.gone);
        Node nodes[3] = {{'a'}, {'b'}, {'c'}};
        Node* head = nullptr;
        for (int i = 2; i >= 0; --i)
            Chain::Link(&nodes[i], &head);
        Node& gone = nodes[test.gone - 'a'];
        Chain::Unlink(&gone);
        EXPECT_EQ(Walk(&head), test.left);
        EXPECT_EQ(gone.fNext, nullptr);
        EXPECT_EQ(gone.fPrevPtr, nullptr);
        // Out of the chain already: a second unlink touches nothing.
        Chain::Unlink(&gone);
        EXPECT_EQ(Walk(&head), test.left);
        // And it can come back.
        Chain::Link(&gone, &head);
        EXPECT_EQ(Walk(&head), std::string(1, test.gone) + test.left);
    }
}

TEST(crIntrusiveList, LastMemberLeavingEmptiesTheHead) {
    Node a{'a'};
    Node* head = nullptr;
    Chain::Link(&a, &head);
    Chain::Unlink(&a);
    EXPECT_EQ(head, nullptr);
}

} // namespace
