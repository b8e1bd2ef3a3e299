/*
 * Drives a raw listener with real loopback clients and checks both sides: what the clients get
 * back, and what the listener recorded. Clients can finish connecting before the listener's thread
 * has accepted them, so the tests wait for accepted, open or received counts before they use
 * connection ids or look at the record. The cases cover echoing, slowed or paused reading, orderly
 * ends and resets, and shutting down.
 */
#include "support/servers/RawListener.h"
#include "LoopbackClient.h"
#include "ThreadCount.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace test {
namespace {

using namespace std::chrono_literals;

TEST(RawListener, EchoesEachConnectionAndRecordsItsBytes) {
    RawListener listener;
    ASSERT_NE(listener.Port(), 0);
    LoopbackClient a, b;
    ASSERT_EQ(a.Connect(listener.Port()), 0);
    ASSERT_EQ(b.Connect(listener.Port()), 0);
    ASSERT_TRUE(a.Send("hello"));
    // Waiting for the echo before the second client sends fixes the order of the combined record.
    EXPECT_EQ(a.Read(5), "hello");
    ASSERT_TRUE(b.Send("world!"));
    EXPECT_EQ(b.Read(6), "world!");
    ASSERT_TRUE(listener.WaitForAccepted(2));
    EXPECT_EQ(listener.Received(), "helloworld!");
    const auto ids = listener.Connections();
    ASSERT_EQ(ids.size(), 2u);
    // The per-connection records join to the same text only if the ids come in the order of
    // connecting.
    EXPECT_EQ(listener.Received(ids[0]) + listener.Received(ids[1]), "helloworld!");
}

TEST(RawListener, WithoutEchoOnlyRecordsAndSendsWhatTheTestSends) {
    RawListener listener;
    listener.SetEcho(false);
    LoopbackClient client;
    ASSERT_EQ(client.Connect(listener.Port()), 0);
    ASSERT_TRUE(client.Send("abc"));
    ASSERT_TRUE(listener.WaitForReceived(3));
    ASSERT_EQ(listener.Connections().size(), 1u);
    listener.Send(listener.Connections()[0], "xyz");
    // An echo would have put "abc" ahead of this, so the read also shows that echoing is off.
    EXPECT_EQ(client.Read(3), "xyz");
    EXPECT_EQ(client.Read(1, 50ms), "");
}

TEST(RawListener, PausedReadingBacksUpTheClientUntilResumed) {
    RawListener listener(4096);
    listener.SetEcho(false);
    // Paused before the client connects, so that nothing is read ahead of the pause.
    listener.PauseReading(true);
    LoopbackClient client;
    ASSERT_EQ(client.Connect(listener.Port()), 0);
    ASSERT_TRUE(listener.WaitForAccepted(1));
    const std::string block(65536, 'x');
    size_t sent = 0;
    for (int i = 0; i < 1000; ++i) {
        // A non-blocking write fails with EAGAIN once the socket buffers are full. The loop offers
        // at most 1000 * 65536 = 65,536,000 bytes; a partial write counts only for what was taken.
        const long n = client.SendSome(block);
        if (n < 0) {
            ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
            break;
        }
        sent += static_cast<size_t>(n);
    }
    ASSERT_GT(sent, 0u);
    ASSERT_LT(sent, 1000 * block.size()) << "the socket never backed up";
    EXPECT_TRUE(listener.Received().empty());
    listener.PauseReading(false);
    EXPECT_TRUE(listener.WaitForReceived(sent));
    EXPECT_EQ(listener.Received().size(), sent);
}

TEST(RawListener, PacedReadingStillDeliversEveryByteInOrder) {
    RawListener listener;
    listener.SetReadPace(3, 1ms);
    LoopbackClient client;
    ASSERT_EQ(client.Connect(listener.Port()), 0);
    // These 19 characters are no multiple of the pace's 3, so a shorter last piece has to arrive
    // too.
    const std::string text = "the quick brown fox";
    ASSERT_TRUE(client.Send(text));
    EXPECT_EQ(client.Read(text.size()), text);
    EXPECT_EQ(listener.Received(), text);
}

TEST(RawListener, EndsNewConnectionsInOrderOrWithAReset) {
    RawListener listener;
    listener.SetAcceptAction(LoopbackServer::AcceptAction::kClose);
    LoopbackClient closed;
    // Connecting succeeds even here: the system completes the handshake before the server acts on
    // the connection.
    ASSERT_EQ(closed.Connect(listener.Port()), 0);
    EXPECT_EQ(closed.WaitForEnd(), 0);

    listener.SetAcceptAction(LoopbackServer::AcceptAction::kReset);
    LoopbackClient reset;
    ASSERT_EQ(reset.Connect(listener.Port()), 0);
    EXPECT_EQ(reset.WaitForEnd(), ECONNRESET);
    EXPECT_EQ(listener.OpenCount(), 0u);
    // The number is 2 because the connection closed above was counted as well.
    EXPECT_TRUE(listener.RecordHas("reset 2 on accept"));
}

TEST(RawListener, ClosesAndResetsAnOpenConnectionOnDemand) {
    RawListener listener;
    LoopbackClient first, second;
    ASSERT_EQ(first.Connect(listener.Port()), 0);
    ASSERT_EQ(second.Connect(listener.Port()), 0);
    ASSERT_TRUE(listener.WaitForOpen(2));
    auto ids = listener.Connections();
    listener.Send(ids[0], "bye");
    listener.Close(ids[0]);
    // Relies on the ids being in connection order: the first client gets the orderly close, the
    // second the reset.
    listener.Reset(ids[1]);
    // The bytes queued before an orderly close still arrive.
    EXPECT_EQ(first.Read(3), "bye");
    EXPECT_EQ(first.WaitForEnd(), 0);
    EXPECT_EQ(second.WaitForEnd(), ECONNRESET);
    EXPECT_TRUE(listener.WaitForOpen(0));
}

TEST(RawListener, NoticesAClientThatLeaves) {
    RawListener listener;
    LoopbackClient client;
    ASSERT_EQ(client.Connect(listener.Port()), 0);
    ASSERT_TRUE(listener.WaitForOpen(1));
    client.Close();
    EXPECT_TRUE(listener.WaitForOpen(0));
    EXPECT_TRUE(listener.RecordHas("closed by client 1"));
}

TEST(RawListener, RefusesConnectionsOnceItStopsListening) {
    RawListener listener;
    LoopbackClient open;
    ASSERT_EQ(open.Connect(listener.Port()), 0);
    // The connection must be accepted by now; one still queued would be lost with the listening
    // socket.
    ASSERT_TRUE(listener.WaitForOpen(1));
    listener.StopListening();
    LoopbackClient refused;
    EXPECT_EQ(refused.Connect(listener.Port()), ECONNREFUSED);
    // The connection made before still echoes.
    ASSERT_TRUE(open.Send("still"));
    EXPECT_EQ(open.Read(5), "still");

    LoopbackClient nobody;
    EXPECT_EQ(nobody.Connect(LoopbackServer::UnusedPort()), ECONNREFUSED);
}

TEST(RawListener, StopsWithClientsConnectedAndLeavesNoThread) {
    const size_t before = ThreadCount();
    // Declared outside the block so that they outlive the listener and can see their connections
    // end.
    LoopbackClient a, b;
    {
        RawListener listener;
        listener.SetEcho(false);
        ASSERT_EQ(a.Connect(listener.Port()), 0);
        ASSERT_EQ(b.Connect(listener.Port()), 0);
        ASSERT_TRUE(b.Send("pending"));
        ASSERT_TRUE(listener.WaitForOpen(2));
        // One thread serves the listener, however many clients are connected.
        EXPECT_EQ(ThreadCount(), before + 1);
        listener.Stop();
        EXPECT_FALSE(listener.Running());
        EXPECT_EQ(ThreadCountSettledAt(before), before);
    }
    // Either an orderly end or a reset will do, as closing a socket with unread bytes can reset
    // it; -1 would mean the connection had not ended in time.
    EXPECT_NE(a.WaitForEnd(), -1);
    EXPECT_NE(b.WaitForEnd(), -1);
    EXPECT_EQ(ThreadCountSettledAt(before), before);
}

} // namespace
} // namespace test
