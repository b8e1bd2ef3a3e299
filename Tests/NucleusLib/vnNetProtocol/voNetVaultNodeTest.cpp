/*
 * Exercises NetVaultNode through its public calls, with the byte format spelled out by hand so
 * that a change of layout fails even when Write and Read still agree. A record is an eight-byte
 * little-endian mask, then the named fields in rising bit order. Numbers take four bytes; texts
 * and blobs start with a four-byte byte count, and texts are UTF-16 with a closing zero unit.
 * Later tests cover refused buffers, the dirty mask that limits what a save writes, template
 * matching and copying.
 */
#include "vnNetProtocol/voNetVaultNode.h"

#include "CoreLib/stFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The node is not const because Write may change it: kClearDirty resets its dirty mask. With the
// default flags of 0, set fields are written whether dirty or not.
Bytes WriteOf(NetVaultNode& node, uint32_t flags = 0) {
    Bytes out;
    node.Write(out, flags);
    return out;
}

const voUUID kUuid("2e9a4c1b-7f3d-4a55-9c0e-1b2d3f4a5b6c");

TEST(NetVaultNodeTest, WritesTheWireVectors) {
    NetVaultNode idOnly;
    idOnly.SetNodeId(5);
    EXPECT_EQ(WriteOf(idOnly), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}));

    NetVaultNode text;
    // Sets bit 20, hence 0x10 in the third mask byte. The count 8 is in bytes: three letters and
    // the zero unit, two bytes each.
    text.SetString64(1, "abc");
    EXPECT_EQ(WriteOf(text),
              (Bytes{0, 0, 0x10, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0, 0, 0}));

    // Read leaves nothing dirty, so a dirty-only write is just the mask, eight zero bytes.
    NetVaultNode clean;
    ASSERT_TRUE(clean.Read(WriteOf(text).data(), WriteOf(text).size()));
    EXPECT_EQ(WriteOf(clean, NetVaultNode::kDirtyOnly), Bytes(8, 0));

    NetVaultNode emptyText;
    emptyText.SetText(2, "");
    const Bytes empty = WriteOf(emptyText);
    // Skips the mask. An empty text still counts as set and carries its zero unit, hence a count
    // of 2.
    EXPECT_EQ(Bytes(empty.begin() + 8, empty.end()), (Bytes{2, 0, 0, 0, 0, 0}));
}

TEST(NetVaultNodeTest, EveryFieldRoundTripsAndHighMaskBitsStay) {
    NetVaultNode node;
    for (unsigned i = 0; i < NetVaultNode::kNumFields; ++i) {
        const uint64_t field = uint64_t{1} << i;
        switch (NetVaultNode::GetFieldKind(i)) {
        case NetVaultNode::kFieldUInt32:
        case NetVaultNode::kFieldInt32:
            // The top bit is set so that signed fields are tried with negative values; adding i
            // gives each field its own value, such as 0x80000008 for bit 8.
            node.SetUInt32Field(field, 0x80000000u + i);
            break;
        case NetVaultNode::kFieldUuid:
            node.SetUuidField(field, kUuid);
            break;
        case NetVaultNode::kFieldBlob: {
            // The zero in the middle shows that the count, not a terminator, ends a blob.
            const uint8_t bytes[] = {9, 0, static_cast<uint8_t>(i)};
            node.ISetVaultBlob(field, bytes, sizeof(bytes));
            break;
        }
        default:
            // The last character lies beyond the 16-bit range, so it needs a surrogate pair in the
            // record and four bytes in UTF-8.
            node.SetStringField(field, ST::format("f{} \xC3\xA9\xF0\x9F\x98\x80", i));
            break;
        }
    }
    Bytes bytes = WriteOf(node);
    bytes[7] = 0x80; // mask bit 63: no field, no bytes
    NetVaultNode back;
    ASSERT_TRUE(back.Read(bytes.data(), bytes.size()));
    // The unknown bit is kept in the field mask, so writing the node again below gives the same
    // bytes.
    EXPECT_EQ(back.GetFieldFlags(), NetVaultNode::kValidFields | (uint64_t{1} << 63));
    EXPECT_EQ(back.GetDirtyFlags(), 0u);
    EXPECT_TRUE(back.Matches(node));
    EXPECT_EQ(back.GetInt32(1), static_cast<int32_t>(0x80000008u));
    EXPECT_EQ(back.GetUuid(4), kUuid);
    EXPECT_EQ(back.GetText(2), ST::string("f29 \xC3\xA9\xF0\x9F\x98\x80"));
    EXPECT_EQ(back.GetBlob(2), (Bytes{9, 0, 31}));
    EXPECT_EQ(WriteOf(back), bytes);
}

TEST(NetVaultNodeTest, ReadRefusesMalformedBuffers) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each buffer breaks one rule. In "text count past the end", for example, the count claims 6
    // bytes and only 4 follow.
    const Case cases[] = {
        {"shorter than the mask", {1, 0, 0, 0, 0, 0, 0}},
        {"blob named, buffer ends after the mask", {0, 0, 0, 0x40, 0, 0, 0, 0}},
        {"blob count past the end", {0, 0, 0, 0x40, 0, 0, 0, 0, 3, 0, 0, 0, 1, 2}},
        {"one byte too many", {1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0}},
        {"number cut short", {1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0}},
        {"uuid cut short", {0x10, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"text count odd", {0, 0, 0x10, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0x61, 0, 0}},
        {"text count 0", {0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"text without its zero", {0, 0, 0x10, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x61, 0, 0x62, 0}},
        {"text count past the end", {0, 0, 0x10, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0x61, 0, 0, 0}},
        {"text count cut short", {0, 0, 0x10, 0, 0, 0, 0, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        NetVaultNode node;
        // Makes the node dirty first, so the check below shows that a refused read clears the
        // dirty mask too.
        node.SetNodeType(9);
        EXPECT_FALSE(node.Read(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(node.GetDirtyFlags(), 0u) << c.what;
    }
    NetVaultNode node;
    EXPECT_FALSE(node.Read(nullptr, 0));
}

TEST(NetVaultNodeTest, ReadKeepsFieldsBeforeAFaultAndClearsTheRest) {
    NetVaultNode source;
    source.SetNodeId(7);
    source.SetBlob(1, reinterpret_cast<const uint8_t*>("xyz"), 3);
    Bytes bytes = WriteOf(source);
    // Leaves two of the blob's three bytes. The node id has a lower bit and is read before the
    // fault.
    bytes.pop_back();
    NetVaultNode node;
    node.SetString64(3, "old");
    EXPECT_FALSE(node.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(node.GetNodeId(), 7u);
    EXPECT_TRUE(node.GetString64(3).empty());
}

TEST(NetVaultNodeTest, TextThatIsNotUtf16ReadsWithReplacementCharacters) {
    // "a", a high surrogate without its low half, "b", the zero unit.
    const Bytes bytes{0, 0, 0x10, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0x61, 0, 0x00, 0xD8, 0x62, 0, 0, 0};
    NetVaultNode node;
    ASSERT_TRUE(node.Read(bytes.data(), bytes.size()));
    // The literal is split because a hex escape takes in all hex digits that follow: an unsplit
    // "b" would become part of \xBD.
    EXPECT_EQ(node.GetString64(1), ST::string("a\xEF\xBF\xBD"
                                              "b"));
}

TEST(NetVaultNodeTest, SettersMarkFieldsDirtyAndSavesWriteWhatChanged) {
    NetVaultNode node;
    node.SetNodeId_NoDirty(3);
    EXPECT_EQ(node.GetFieldFlags(), NetVaultNode::kNodeId);
    EXPECT_EQ(node.GetDirtyFlags(), 0u);

    node.SetNodeType(27);
    node.SetString64(1, "AgeSDL");
    node.SetDirtyFlags(0);
    // The only dirty field at the save. Type and name are written because their kDirty flags ask
    // for them, while the node id, set but clean, stays out.
    node.SetInt32(1, -2);
    // A save of a state-record node: the dirty field plus type and name.
    const Bytes saved =
        WriteOf(node, NetVaultNode::kDirtyOnly | NetVaultNode::kClearDirty |
                          NetVaultNode::kDirtyNodeType | NetVaultNode::kDirtyString64_1);
    EXPECT_EQ(node.GetDirtyFlags(), 0u);
    NetVaultNode back;
    ASSERT_TRUE(back.Read(saved.data(), saved.size()));
    EXPECT_EQ(back.GetFieldFlags(),
              NetVaultNode::kNodeType | NetVaultNode::kInt32_1 | NetVaultNode::kString64_1);
    EXPECT_EQ(back.GetInt32(1), -2);
    EXPECT_EQ(back.GetString64(1), ST::string("AgeSDL"));
}

TEST(NetVaultNodeTest, MatchesComparesByEachFieldsRule) {
    struct Case {
        const char* what;
        uint64_t field;
        ST::string templ, value;
        bool matches;
    };
    const Case cases[] = {
        {"IString64 folds case", NetVaultNode::kIString64_1, "Node", "nODE", true},
        {"IString64 keeps length", NetVaultNode::kIString64_1, "Node", "Node ", false},
        {"CreateAgeName folds case", NetVaultNode::kCreateAgeName, "Node", "nODE", true},
        {"String64 is exact", NetVaultNode::kString64_1, "Abc", "abc", false},
        {"Text is exact", NetVaultNode::kText_1, "Abc", "Abc", true},
        {"only ASCII folds", NetVaultNode::kIString64_2, "\xC3\x89", "\xC3\xA9", false},
    };
    for (const Case& c : cases) {
        NetVaultNode templ, node;
        templ.SetStringField(c.field, c.templ);
        node.SetStringField(c.field, c.value);
        // The template has no node id, so this extra field must not affect the result.
        node.SetNodeId(4);
        EXPECT_EQ(node.Matches(templ), c.matches) << c.what;
    }

    NetVaultNode node;
    node.SetNodeType(22);
    EXPECT_TRUE(node.Matches(NetVaultNode()));
    // An empty string set in the template is still a condition, unlike a field that was never set.
    NetVaultNode emptyName;
    emptyName.SetString64(1, "");
    EXPECT_FALSE(node.Matches(emptyName)) << "a field unset in the node never matches";
    NetVaultNode sameType;
    sameType.SetNodeType(22);
    EXPECT_TRUE(node.Matches(sameType));
    sameType.SetUuid(1, kUuid);
    EXPECT_FALSE(node.Matches(sameType));
}

TEST(NetVaultNodeTest, CopyFromTakesMasksRevisionAndClearsMissingFields) {
    NetVaultNode from;
    from.SetNodeId(8);
    from.SetRevision(kUuid);
    from.SetDirtyFlags(NetVaultNode::kNodeId);
    NetVaultNode to;
    to.SetText(1, "stale");
    to.SetUInt32(2, 6);
    // The target's own masks are replaced, not merged: its text and number vanish and only the
    // node id stays dirty. The revision is copied although no mask bit stands for it.
    to.CopyFrom(from);
    EXPECT_EQ(to.GetFieldFlags(), NetVaultNode::kNodeId);
    EXPECT_EQ(to.GetDirtyFlags(), NetVaultNode::kNodeId);
    EXPECT_EQ(to.GetRevision(), kUuid);
    EXPECT_TRUE(to.GetText(1).empty());
    EXPECT_EQ(to.GetUInt32(2), 0u);
    EXPECT_EQ(to.GetNodeId(), 8u);
}

} // namespace
