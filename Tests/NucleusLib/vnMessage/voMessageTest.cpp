// Message records, the string form inside them, sending and keeping, and the
// refusal of records whose counts cannot be right.
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crStream.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voMessage.h"
#include "vnMessage/voMessageWithCallbacks.h"
#include "vnMessage/voSelfDestructMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voNetApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace test;

namespace {

// Status logs go under a temporary user data directory, set before anything
// logs (the path is worked out once per process).
[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

// gtest builds a new fixture object for each test, so a test starts with no keys and an empty log.
// Messages and keys are locals of the test body, which ends before the fixture's members are
// destroyed. TestMsg::sAlive is static and outlives the fixture, so tests that compare it with 0
// depend on earlier tests having released their messages.
class voMessageTest : public testing::Test {
protected:
    TestResMgrScope fMgr; // first: every key below goes before it
    // Members are destroyed in reverse order, so the log goes before the manager. A receiver that
    // was given this log must have had its last message by then.
    ReceiveLog fLog;
};

TEST_F(voMessageTest, DefaultMessageWritesTheEmptyBaseRecord) {
    // crStealRef takes over the reference that new hands out. Without it the crRef would add a
    // second one and the message would never be released.
    crRef<TestMsg> msg(new TestMsg("m"), crStealRef);
    crRAMStream stream;
    msg->Write(&stream, &*fMgr);
    // The record is 1 + 4 + 8 + 4 = 17 bytes. Words are little-endian, so 00 08 00 00 is 0x800.
    const std::vector<uint8_t> expected = {0x00,                               // no sender
                                           0x00, 0x00, 0x00, 0x00,             // no receivers
                                           0,    0,    0,    0,    0, 0, 0, 0, // time 0.0
                                           0x00, 0x08, 0x00, 0x00};            // kLocalPropagate
    EXPECT_EQ(StreamBytes(stream), expected);
}

TEST_F(voMessageTest, BaseRecordRoundTripsKeysTimeAndFlags) {
    voKey a = fMgr->MakeKey("a");
    voKey b = fMgr->MakeKey("b");
    voKey sender = fMgr->MakeKey("sender");
    crRef<TestMsg> out(new TestMsg("out"), crStealRef);
    out->SetSender(sender);
    // The empty key in the middle must keep its slot. If it were dropped on writing or reading, b
    // would come back at index 1 and the count would be 2.
    out->AddReceivers({a, voKey(), b});
    out->SetTimeStamp(12.5);
    out->SetAllBCastFlags(voMessage::kLocalPropagate | voMessage::kNetPropagate);

    crRAMStream stream;
    out->Write(&stream, &*fMgr);
    stream.Rewind();

    // Reading replaces everything, including receivers already there.
    crRef<TestMsg> in(new TestMsg("in"), crStealRef);
    // Four receivers are more than the three in the record. Appending would give 7 and overwriting
    // without shrinking would give 4, so the count of 3 below rules out both.
    in->AddReceivers({b, b, b, b});
    in->Read(&stream, &*fMgr);
    EXPECT_EQ(in->GetSender(), sender);
    ASSERT_EQ(in->GetNumReceivers(), 3u);
    EXPECT_EQ(in->GetReceiver(0), a);
    EXPECT_FALSE(in->GetReceiver(1));
    EXPECT_EQ(in->GetReceiver(2), b);
    // 12.5 has an exact binary form, so plain equality is enough after the trip through the
    // stream.
    EXPECT_EQ(in->GetTimeStamp(), 12.5);
    EXPECT_EQ(in->GetAllBCastFlags(), voMessage::kLocalPropagate | voMessage::kNetPropagate);
    // Reading has to consume exactly what writing produced, because in a nested record any bytes
    // left over would be taken for the next field.
    EXPECT_TRUE(stream.AtEnd());
}

TEST_F(voMessageTest, ConstructorsAndReceiverList) {
    voKey a = fMgr->MakeKey("a");
    voKey b = fMgr->MakeKey("b");
    const double stamp = 3.25;
    crRef<voSelfDestructMsg> sd(new voSelfDestructMsg(a), crStealRef);
    // The single key given to this constructor is the receiver; the sender stays empty.
    EXPECT_FALSE(sd->GetSender());
    ASSERT_EQ(sd->GetNumReceivers(), 1u);
    EXPECT_EQ(sd->GetAllBCastFlags(), uint32_t(voMessage::kLocalPropagate));

    // The time stamp is handed over by address. Here the first key is the sender and the second
    // the receiver.
    crRef<voEventCallbackMsg> cb(new voEventCallbackMsg(a, voKey(), &stamp), crStealRef);
    EXPECT_EQ(cb->GetSender(), a);
    EXPECT_EQ(cb->GetNumReceivers(), 0u); // a null receiver is not added
    EXPECT_EQ(cb->GetTimeStamp(), 3.25);
    cb->AddReceiver(a);
    cb->AddReceiver(b);
    cb->AddReceiver(a);
    // Removal goes by position, not by key. The list [a, b, a] becomes [b, a]: the duplicate a at
    // the end stays.
    cb->RemoveReceiver(0);
    ASSERT_EQ(cb->GetNumReceivers(), 2u);
    EXPECT_EQ(cb->GetReceiver(0), b);
    cb->ClearReceivers();
    EXPECT_EQ(cb->GetNumReceivers(), 0u);

    // The network receiver list exists only once something is added.
    EXPECT_EQ(cb->GetNetReceivers(), nullptr);
    // Adding an empty list must not create the list either, so a null pointer still means that no
    // network receiver was named.
    cb->AddNetReceivers({});
    EXPECT_EQ(cb->GetNetReceivers(), nullptr);
    cb->AddNetReceiver(7);
    cb->AddNetReceivers({8, 9});
    ASSERT_NE(cb->GetNetReceivers(), nullptr);
    EXPECT_EQ(*cb->GetNetReceivers(), (std::vector<uint32_t>{7, 8, 9}));
}

TEST_F(voMessageTest, SendHandsTheReferenceOverAndSendAndKeepKeepsOne) {
    auto* rcv = new RecordingReceiver("r", fLog);
    voKey key = fMgr->MakeKey("r", rcv);

    // A bare pointer, because Send takes over the reference that new gave. The pointer must not be
    // used after the call.
    auto* sent = new TestMsg("sent");
    EXPECT_TRUE(sent->Send(key));
    // The log can be read at once: with buffering off, the message is delivered before Send
    // returns.
    EXPECT_EQ(fLog.Take(), std::vector<std::string>{"r:sent"});
    EXPECT_EQ(TestMsg::sAlive.load(), 0); // released after its last receiver

    auto* kept = new TestMsg("kept");
    EXPECT_TRUE(kept->SendAndKeep(key));
    EXPECT_EQ(kept->RefCnt(), 1); // only the caller's reference is left
    // No key is passed this time. The receiver added by the first call is still in the message, so
    // the same object gets it again and the log holds two entries.
    EXPECT_TRUE(kept->SendAndKeep());
    EXPECT_EQ(fLog.Take(), (std::vector<std::string>{"r:kept", "r:kept"}));
    // SendAndKeep left this reference with the caller, so the caller has to drop it by hand.
    kept->UnRef();
    EXPECT_EQ(TestMsg::sAlive.load(), 0);
}

TEST_F(voMessageTest, SendAndKeepThenCallerReleaseLeavesTheDispatcherReference) {
    auto* rcv = new RecordingReceiver("r", fLog);
    voKey key = fMgr->MakeKey("r", rcv);
    auto* msg = new TestMsg("buffered");
    // Buffering keeps the message queued instead of delivering it, which makes the dispatcher's
    // own reference visible between the send and the delivery.
    ASSERT_TRUE(fMgr->GetDispatch()->SetMsgBuffering(true));
    msg->SendAndKeep(key);
    // This gives up the caller's reference. From here on msg is valid only while the dispatcher
    // holds the message.
    msg->UnRef();
    EXPECT_EQ(msg->RefCnt(), 1); // the dispatcher's own
    // Switching buffering off delivers what was queued and releases it, so msg dangles after this
    // line and the test looks only at the log and the counter.
    fMgr->GetDispatch()->SetMsgBuffering(false);
    EXPECT_EQ(fLog.Take(), std::vector<std::string>{"r:buffered"});
    EXPECT_EQ(TestMsg::sAlive.load(), 0);
}

TEST_F(voMessageTest, VersionedRecordReadsOnlyTheFieldsItsBitsName) {
    voKey a = fMgr->MakeKey("a");
    crRef<TestMsg> full(new TestMsg("full"), crStealRef);
    full->SetSender(a);
    full->AddReceiver(a);
    full->SetTimeStamp(4.0);
    // 0x41 differs from the flags a new message starts with, so a flags field that was skipped on
    // reading would be noticed.
    full->SetAllBCastFlags(0x41);
    crRAMStream stream;
    full->IMsgWriteVersion(&stream, &*fMgr);
    // One word, bits 0 to 3.
    EXPECT_EQ(StreamBytes(stream)[0], 1u);
    // Bytes 0 to 3 hold the number of words, so byte 4 is the low byte of the first content word.
    // Four fields give 1 + 2 + 4 + 8 = 0x0F.
    EXPECT_EQ(StreamBytes(stream)[4], 0x0Fu);
    stream.Rewind();
    crRef<TestMsg> back(new TestMsg("back"), crStealRef);
    EXPECT_TRUE(back->IMsgReadVersion(&stream, &*fMgr));
    EXPECT_EQ(back->GetSender(), a);
    EXPECT_EQ(back->GetNumReceivers(), 1u);
    EXPECT_EQ(back->GetTimeStamp(), 4.0);
    EXPECT_EQ(back->GetAllBCastFlags(), 0x41u);

    // Only bit 2: the time stamp changes, nothing else.
    crRAMStream partial;
    // Builds the partial record by hand: the content bits with just the time stamp's bit set, then
    // the one field that this bit announces.
    crBitVector bits;
    bits.SetBit(voMessage::kMsgTimeStamp);
    bits.Write(&partial);
    partial.WriteLEDouble(9.75);
    partial.Rewind();
    // The same object is read into again on purpose. Its sender, receiver and flags from the full
    // record show that fields with a clear bit are left as they were.
    EXPECT_TRUE(back->IMsgReadVersion(&partial, &*fMgr));
    EXPECT_EQ(back->GetSender(), a);
    EXPECT_EQ(back->GetNumReceivers(), 1u);
    EXPECT_EQ(back->GetTimeStamp(), 9.75);
    EXPECT_EQ(back->GetAllBCastFlags(), 0x41u);
}

// The string form: u16 length, then Latin-1 bytes.
TEST_F(voMessageTest, StringHelperPokeAndPeek) {
    crRAMStream stream;
    // The text is 5 bytes of UTF-8, but its last character takes one byte in Latin-1. That gives 4
    // bytes of text plus the 2-byte length word, and the returned 6 counts both.
    EXPECT_EQ(voMsgStringHelper::Poke(ST::string("caf\xC3\xA9"), &stream), 6u);
    EXPECT_EQ(StreamBytes(stream), (std::vector<uint8_t>{4, 0, 'c', 'a', 'f', 0xE9}));
    stream.Rewind();
    ST::string text;
    EXPECT_EQ(voMsgStringHelper::Peek(text, &stream), 6u);
    EXPECT_EQ(text, ST::string("caf\xC3\xA9"));

    // The byte form keeps the bytes as they are.
    stream.Rewind();
    std::string raw;
    voMsgStringHelper::Peek(raw, &stream);
    EXPECT_EQ(raw, std::string("caf\xE9"));

    // Length 5 with 3 bytes left: empty, and the 3 bytes stay unread.
    crRAMStream shortStream;
    shortStream.WriteLE16(5);
    shortStream.Write(3, "abc");
    shortStream.Rewind();
    // An old value is put in first, so that the check for an empty string shows that the failed
    // read cleared it.
    text = "old";
    // Just the length word is consumed, hence 2.
    EXPECT_EQ(voMsgStringHelper::Peek(text, &shortStream), 2u);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(shortStream.GetSizeLeft(), 3u);

    // More than the length word can count is cut to 0xFFFF bytes, so the
    // record stays readable.
    crRAMStream big;
    std::string longText(70000, 'x');
    // 70000 does not fit in 16 bits. Cut off by the word alone it would be stored as 70000 - 65536
    // = 4464, and a reader would then take the rest of the text for the fields that follow.
    voMsgStringHelper::Poke(longText.data(), static_cast<uint32_t>(longText.size()), &big);
    EXPECT_EQ(big.GetEOF(), 2u + 0xFFFFu);
}

TEST_F(voMessageTest, EventCallbackRecordAndDefaults) {
    crRef<voEventCallbackMsg> def(new voEventCallbackMsg, crStealRef);
    EXPECT_EQ(def->GetEvent(), voEventCallbackMsg::kStart);
    EXPECT_EQ(def->GetRepeats(), -1);
    EXPECT_EQ(def->GetTimeStamp(), 0.0);

    voKey a = fMgr->MakeKey("a");
    // The arguments after the event are the index 3, the event time 1.5, the repeats -1 and the
    // user value 7. The record stores them in another order, with the time first.
    crRef<voEventCallbackMsg> out(
        new voEventCallbackMsg(a, voEventCallbackMsg::kLoop, 3, 1.5f, -1, 7), crStealRef);
    crRAMStream stream;
    out->Write(&stream, &*fMgr);
    const std::vector<uint8_t> bytes = StreamBytes(stream);
    // After the base record: f32 1.5, u16 4, i16 3, i16 -1, i16 7.
    const std::vector<uint8_t> tail(bytes.end() - 12, bytes.end());
    // 1.5f is 0x3FC00000, stored low byte first as 00 00 C0 3F. The four 16-bit values after it
    // bring the tail to 4 + 8 = 12 bytes.
    EXPECT_EQ(tail, (std::vector<uint8_t>{0x00, 0x00, 0xC0, 0x3F, 4, 0, 3, 0, 0xFF, 0xFF, 7, 0}));

    // An event value beyond the enumeration is kept, zero-extended.
    crRAMStream odd;
    // The top bit of the 16-bit value is set on purpose: sign extension on reading would turn
    // 0xFFFE into 0xFFFFFFFE.
    out->SetEvent(static_cast<voEventCallbackMsg::CallbackEvent>(0xFFFE));
    out->Write(&odd, &*fMgr);
    odd.Rewind();
    crRef<voEventCallbackMsg> in(new voEventCallbackMsg, crStealRef);
    in->Read(&odd, &*fMgr);
    EXPECT_EQ(static_cast<uint32_t>(in->GetEvent()), 0xFFFEu);
    EXPECT_EQ(in->GetIndex(), 3);
    EXPECT_EQ(in->GetUser(), 7);
    EXPECT_EQ(in->GetEventTime(), 1.5f);
}

TEST_F(voMessageTest, InterceptHoldsItsMessageUntilDestroyed) {
    auto* carried = new TestMsg("carried");
    {
        crRef<voEventCallbackInterceptMsg> intercept(new voEventCallbackInterceptMsg, crStealRef);
        // The intercept adds a reference of its own, so the count goes from 1 to 2 here and back
        // to 1 when the test drops its reference.
        intercept->SetMessage(carried);
        carried->UnRef(); // the intercept's reference keeps it
        EXPECT_EQ(TestMsg::sAlive.load(), 1);
        EXPECT_EQ(intercept->GetMessage(), carried);
    }
    EXPECT_EQ(TestMsg::sAlive.load(), 0);
}

TEST_F(voMessageTest, TimeMessagesTakeTheClockAndSendByExactType) {
    const double seconds = 5.5;
    const float step = 0.25f;
    // The clock time and the frame step are passed by address, and the time also becomes the
    // message's time stamp.
    crRef<voEvalMsg> eval(new voEvalMsg(voKey(), voKey(), &seconds, &step), crStealRef);
    EXPECT_EQ(eval->DSeconds(), 5.5);
    EXPECT_EQ(eval->DelSeconds(), 0.25f);
    EXPECT_EQ(eval->GetTimeStamp(), 5.5);
    EXPECT_TRUE(eval->HasBCastFlag(voMessage::kBCastByExactType));
    EXPECT_TRUE(voTimeMsg::ConvertNoRef(eval.Get()));

    crRef<voDelayedTransformMsg> plain(new voDelayedTransformMsg, crStealRef);
    EXPECT_FALSE(plain->HasBCastFlag(voMessage::kBCastByExactType));
    EXPECT_EQ(plain->DSeconds(), 0.0);
    // ConvertNoRef returns null unless the object is of that class or derived from it, and it adds
    // no reference, so the results need no release.
    EXPECT_TRUE(voTransformMsg::ConvertNoRef(plain.Get()));
    EXPECT_FALSE(voEvalMsg::ConvertNoRef(plain.Get()));

    crRAMStream stream;
    eval->Write(&stream, &*fMgr);
    // 17 bytes of base record without sender or receivers, then an 8-byte double and a 4-byte
    // float.
    EXPECT_EQ(stream.GetEOF(), 17u + 12u);
    stream.Rewind();
    // Another class reads the record. This works because both store the same fields: the base
    // record, the seconds and the step.
    crRef<voDelayedTransformMsg> in(new voDelayedTransformMsg, crStealRef);
    in->Read(&stream, &*fMgr);
    EXPECT_EQ(in->DSeconds(), 5.5);
    EXPECT_EQ(in->DelSeconds(), 0.25f);
}

TEST_F(voMessageTest, CallbacksFollowNetPropagationAndRoundTrip) {
    voKey a = fMgr->MakeKey("a");
    crRef<voMessageWithCallbacks> msg(new voMessageWithCallbacks, crStealRef);
    // The order of the next steps matters. AddCallback gives the callback the net-propagate flag
    // as the message has it at that moment, so cb is added while the flag is set and other after
    // it was cleared.
    msg->SetBCastFlag(voMessage::kNetPropagate);
    auto* cb = new voEventCallbackMsg(a, voEventCallbackMsg::kStop, 2);
    auto* other = new voTimeMsg;
    other->SetBCastFlag(voMessage::kNetPropagate);
    msg->AddCallback(cb);
    msg->SetBCastFlag(voMessage::kNetPropagate, false);
    msg->AddCallback(other);
    // The message holds its own references, so the test can drop these. The bare pointers stay
    // usable for as long as msg keeps the callbacks.
    cb->UnRef();
    other->UnRef();
    EXPECT_TRUE(cb->HasBCastFlag(voMessage::kNetPropagate));
    EXPECT_FALSE(other->HasBCastFlag(voMessage::kNetPropagate));
    EXPECT_EQ(msg->GetEventCallback(0), cb);
    // The second callback is a plain time message, so asking for it as an event callback gives
    // null, although GetCallback(1) would return it.
    EXPECT_EQ(msg->GetEventCallback(1), nullptr);

    for (bool versioned : {false, true}) {
        SCOPED_TRACE(versioned ? "versioned" : "plain");
        crRAMStream stream;
        versioned ? msg->WriteVersion(&stream, &*fMgr) : msg->Write(&stream, &*fMgr);
        stream.Rewind();
        crRef<voMessageWithCallbacks> in(new voMessageWithCallbacks, crStealRef);
        // This callback is now shared by both messages. Reading must drop just in's reference to
        // it and end with 2 callbacks, not 3.
        in->AddCallback(msg->GetCallback(0)); // replaced by reading
        versioned ? in->ReadVersion(&stream, &*fMgr) : in->Read(&stream, &*fMgr);
        ASSERT_EQ(in->GetNumCallbacks(), 2u);
        ASSERT_NE(in->GetEventCallback(0), nullptr);
        EXPECT_TRUE(voTimeMsg::ConvertNoRef(in->GetCallback(1)));
        if (versioned)
            continue; // an event callback's versioned record is empty: only its class travels
        EXPECT_EQ(in->GetEventCallback(0)->GetEvent(), voEventCallbackMsg::kStop);
        ASSERT_EQ(in->GetEventCallback(0)->GetNumReceivers(), 1u);
        EXPECT_EQ(in->GetEventCallback(0)->GetReceiver(0), a);
    }

    // A stored creatable that is not a message reads as a null entry.
    crRAMStream stream;
    crRef<TestMsg> base(new TestMsg("base"), crStealRef);
    // A plain message's record serves as the base part, because a message with callbacks starts
    // with the same fields before its callback count.
    base->Write(&stream, &*fMgr);
    stream.WriteLE32(1);
    stream.WriteLE16(0x8000);
    stream.Rewind();
    crRef<voMessageWithCallbacks> in(new voMessageWithCallbacks, crStealRef);
    in->Read(&stream, &*fMgr);
    // The null entry keeps its slot, so code that walks the callbacks has to expect null.
    ASSERT_EQ(in->GetNumCallbacks(), 1u);
    EXPECT_EQ(in->GetCallback(0), nullptr);
}

// Counts in records from outside are checked against the bytes left before
// anything is allocated; the refused record leaves an inert message and a
// line in the log.
TEST_F(voMessageTest, RecordsWithImpossibleCountsAreRefused) {
    struct Case {
        const char* name;
        std::function<void(crStream&)> write; // the bad record
        // A function rather than an object, so that each row makes a new message. The crRef in the
        // loop takes over its first reference.
        std::function<voMessage*()> make;
        bool versioned;
        const char* logged;
    };
    // The record stops after the time stamp and has no flags. Reading has to give up at the
    // receiver count, before it gets that far.
    auto baseHead = [](crStream& s) {
        s.WriteByte(0);          // no sender
        s.WriteLE32(0xFFFFFFFF); // receivers
        s.WriteLEDouble(1.0);
    };
    const Case cases[] = {
        {"receiver count", baseHead, [] { return new TestMsg("bad"); }, false,
         "receiver count 4294967295 exceeds"},
        {"callback count",
         [](crStream& s) {
             s.WriteByte(0);
             s.WriteLE32(0);
             s.WriteLEDouble(0.0);
             s.WriteLE32(voMessage::kLocalPropagate);
             s.WriteLE32(100000); // callbacks, with 4 bytes left
             s.WriteLE32(0);
         },
         [] { return new voMessageWithCallbacks; }, false, "callback count 100000 exceeds"},
        {"versioned receiver count",
         [](crStream& s) {
             s.WriteLE32(1);
             s.WriteLE32(0x2); // receivers only
             // 0x40000000 is 1073741824. Multiplied by 4 bytes it is 2^32, which wraps to 0 in 32
             // bits, so a size check done in 32 bits would let it pass.
             s.WriteLE32(0x40000000);
         },
         [] { return new voMessageWithCallbacks; }, true, "receiver count 1073741824 exceeds"},
        {"versioned bit vector",
         [](crStream& s) {
             // 0x10000000 words would need 2^30 bytes, while a single word follows.
             s.WriteLE32(0x10000000); // words
             s.WriteLE32(0xF);
         },
         [] { return new voMessageWithCallbacks; }, true, "content bit vector"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crRAMStream stream;
        c.write(stream);
        stream.Rewind();
        crRef<voMessage> msg(c.make(), crStealRef);
        // A receiver from before the read must go as well; otherwise a refused record would still
        // be delivered to it.
        msg->AddReceiver(fMgr->MakeKey("stale"));
        c.versioned ? msg->ReadVersion(&stream, &*fMgr) : msg->Read(&stream, &*fMgr);
        EXPECT_EQ(msg->GetNumReceivers(), 0u);
        EXPECT_EQ(msg->GetAllBCastFlags(), 0u);
        EXPECT_NE(ResourcesLog().find(c.logged), std::string::npos) << ResourcesLog();
        // Sent anyway, it reaches nobody and is simply released.
        EXPECT_TRUE(msg->SendAndKeep());
    }
}

// No fixture is needed: the function is called without an instance and works on the flags of two
// messages, with no key or stream involved.
TEST(voNetClientAppInheritTest, TakesOverSentAndNonLocalUnlessStartingACascade) {
    struct Case {
        const char* name;
        // When false, a null parent is passed and the row's parent flags play no part.
        bool hasParent;
        uint32_t parent;
        uint32_t child;
        bool startCascade;
        uint32_t expected;
    };
    using M = voMessage;
    // Two bits, sent and non-local, follow the parent, whether that sets or clears them. In the
    // first row the parent has just the sent bit, so the child gains it, loses non-local and keeps
    // its own 0x1.
    const Case cases[] = {
        {"sent but local parent", true, M::kNetSent, M::kNetNonLocal | 0x1, false,
         M::kNetSent | 0x1},
        {"no parent clears both", false, 0, M::kNetSent | M::kNetNonLocal | 0x800, false, 0x800},
        {"child starting a cascade is untouched", true, M::kNetSent | M::kNetNonLocal,
         M::kNetStartCascade, false, M::kNetStartCascade},
        {"start cascade is set", true, M::kNetNonLocal, 0x40, true,
         M::kNetNonLocal | 0x40 | M::kNetStartCascade},
        {"other parent bits stay out", true, 0xFFFFFFFF & ~M::kNetStartCascade, 0, false,
         M::kNetSent | M::kNetNonLocal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crRef<TestMsg> parent(new TestMsg("p"), crStealRef);
        crRef<TestMsg> child(new TestMsg("c"), crStealRef);
        parent->SetAllBCastFlags(c.parent);
        child->SetAllBCastFlags(c.child);
        // A child that already starts a cascade is left alone even when the parent has both bits
        // set. The last argument adds the cascade bit on top of the inherited ones.
        voNetClientApp::InheritNetMsgFlags(c.hasParent ? parent.Get() : nullptr, child.Get(),
                                           c.startCascade);
        EXPECT_EQ(child->GetAllBCastFlags(), c.expected);
    }
}

} // namespace
