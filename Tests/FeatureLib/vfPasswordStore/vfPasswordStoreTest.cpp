#include "vfPasswordStore/vfPasswordStore.h"
#include "vfPasswordStore/vfUnixPasswordSchema.h"
#include "vfPasswordStore/vfUnixPasswordStore.h"

#include "support/TempDir.h"
#include "support/secretservice/SecretSession.h"
#include "vnNetProtocol/voNetServerSettings.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets or clears one environment variable until the object goes.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : fName(name) {
        if (const char* old = std::getenv(name))
            fOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (fOld)
            setenv(fName, fOld->c_str(), 1);
        else
            unsetenv(fName);
    }

private:
    const char* fName;
    std::optional<std::string> fOld;
};

// The items saved for (username, server) under any schema name, with their
// labels: the store's own items are found by attributes alone here.
std::vector<std::string> SavedLabels(const char* username, const char* server) {
    static const SecretSchema anySchema = {
        "any",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    GHashTable* attributes =
        secret_attributes_build(&anySchema, "username", username, "server", server, nullptr);
    GList* items = secret_service_search_sync(nullptr, &anySchema, attributes, SECRET_SEARCH_ALL,
                                              nullptr, nullptr);
    g_hash_table_unref(attributes);
    std::vector<std::string> labels;
    for (GList* at = items; at; at = at->next) {
        gchar* label = secret_item_get_label(SECRET_ITEM(at->data));
        labels.emplace_back(label ? label : "");
        g_free(label);
    }
    g_list_free_full(items, g_object_unref);
    return labels;
}

// The server settings a password is kept under, set for a while.
struct Server {
    const char* display;
    const char* auth;
    const char* gateKeeper = "";
    uint32_t port = kDefaultClientPort;
};

void Use(const Server& server) {
    SetServerDisplayName(server.display);
    SetAuthSrvHostname(server.auth);
    SetGateKeeperSrvHostname(server.gateKeeper);
    SetClientPort(server.port);
}

class PasswordStoreInKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fSession.Running()) << "the private bus and gnome-keyring did not start";
        if (!fSession.Export())
            GTEST_SKIP() << "an earlier session's bus connection is still held: run each test "
                            "in its own process, as ctest does";
        // Items are kept under the auth server's address as well.
        SetAuthSrvHostname("auth.tarn.test");
    }
    void TearDown() override { Use({"", ""}); }

    test::SecretSession fSession;
    vfUnixPasswordStore fStore;
};

TEST_F(PasswordStoreInKeyring, StoresAndReplacesOneItemPerAccountAndServer) {
    SetServerDisplayName("Tarn");
    EXPECT_EQ(fStore.GetPassword("alice"), "");

    ASSERT_TRUE(fStore.SetPassword("alice", "first secret"));
    EXPECT_EQ(fStore.GetPassword("alice"), "first secret");

    ASSERT_TRUE(fStore.SetPassword("alice", "second secret"));
    EXPECT_EQ(fStore.GetPassword("alice"), "second secret");
    // Replaced, not added beside the old one.
    EXPECT_EQ(SavedLabels("alice", "Tarn"),
              std::vector<std::string>{"Tarn Online Password for Tarn"});

    // Another account of the same server is its own item.
    EXPECT_EQ(fStore.GetPassword("bob"), "");
    ASSERT_TRUE(fStore.SetPassword("bob", "bob's"));
    EXPECT_EQ(fStore.GetPassword("bob"), "bob's");
    EXPECT_EQ(fStore.GetPassword("alice"), "second secret");
}

TEST_F(PasswordStoreInKeyring, KeepsServersApartByDisplayName) {
    struct Case {
        const char* server;
        const char* password;
        const char* label;
    };
    const Case cases[] = {
        {"Tarn", "tarn password", "Tarn Online Password for Tarn"},
        {"Other Shard", "other password", "Tarn Online Password for Other Shard"},
        {"", "nameless password", "Tarn Online Password for "},
    };
    for (const Case& c : cases) {
        SetServerDisplayName(c.server);
        ASSERT_TRUE(fStore.SetPassword("alice", c.password)) << c.server;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        SetServerDisplayName(c.server);
        EXPECT_EQ(fStore.GetPassword("alice"), c.password);
        EXPECT_EQ(SavedLabels("alice", c.server), std::vector<std::string>{c.label});
    }
    SetServerDisplayName("Never Saved");
    EXPECT_EQ(fStore.GetPassword("alice"), "");
}

// A password goes only to the server it was saved for: the same display
// name on another address, and the same address under another display
// name, never get it.
TEST_F(PasswordStoreInKeyring, KeepsServersApartByAddress) {
    const Server saved = {"Tarn", "auth.tarn.test"};
    struct Case {
        const char* what;
        Server lookup;
        bool found;
    };
    const Case cases[] = {
        {"the same server", saved, true},
        {"the same display name on another auth server", {"Tarn", "auth.other.test"}, false},
        {"the same auth server under another display name", {"Other", "auth.tarn.test"}, false},
        {"the client port written out", {"Tarn", "auth.tarn.test:14617"}, true},
        {"another port", {"Tarn", "auth.tarn.test:14618"}, false},
        {"another client port", {"Tarn", "auth.tarn.test", "", 14618}, false},
        {"a gatekeeper beside the auth server", {"Tarn", "auth.tarn.test", "gk.other.test"}, true},
        {"only a gatekeeper, at the auth server's address", {"Tarn", "", "auth.tarn.test"}, false},
    };
    Use(saved);
    ASSERT_TRUE(fStore.SetPassword("alice", "tarn's own"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(c.lookup);
        EXPECT_EQ(fStore.GetPassword("alice"), c.found ? "tarn's own" : "");
    }

    // Without an auth server the gatekeeper that names it keys the item.
    const Server viaGate = {"Tarn", "", "gk.tarn.test"};
    Use(viaGate);
    ASSERT_TRUE(fStore.SetPassword("alice", "through the gatekeeper"));
    EXPECT_EQ(fStore.GetPassword("alice"), "through the gatekeeper");
    Use({"Tarn", "", "gk.other.test"});
    EXPECT_EQ(fStore.GetPassword("alice"), "");
    Use(saved);
    EXPECT_EQ(fStore.GetPassword("alice"), "tarn's own");

    // With no address at all there is nowhere a password could be meant for.
    Use({"Tarn", ""});
    EXPECT_FALSE(fStore.SetPassword("alice", "for nobody"));
    EXPECT_EQ(fStore.GetPassword("alice"), "");
    EXPECT_EQ(SavedLabels("alice", "Tarn").size(), 2u);
}

// An item saved before the address was kept names only the account and the
// display name: it is never offered, and stays as it is.
TEST_F(PasswordStoreInKeyring, AnItemWithoutAnAddressIsNeverOffered) {
    // Items already saved are found by this name alone.
    ASSERT_STREQ(vfUnixPasswordSchema()->name, "org.tarnonline.Password");
    // The store's own schema, the attribute "address" left out.
    ASSERT_TRUE(secret_password_store_sync(
        vfUnixPasswordSchema(), SECRET_COLLECTION_DEFAULT, "Tarn Online Password for Tarn",
        "saved long ago", nullptr, nullptr, "username", "alice", "server", "Tarn", nullptr));
    Use({"Tarn", "auth.tarn.test"});
    EXPECT_EQ(fStore.GetPassword("alice"), "");
    ASSERT_TRUE(fStore.SetPassword("alice", "typed again"));
    EXPECT_EQ(fStore.GetPassword("alice"), "typed again");
    EXPECT_EQ(SavedLabels("alice", "Tarn").size(), 2u) << "the old item is left alone";
}

TEST_F(PasswordStoreInKeyring, KeepsTextOutsideAsciiIntact) {
    SetServerDisplayName("Tärn Ωmega");
    const ST::string user = "jörg-ß";
    const ST::string password = "pässwörd ✓ 密码 🔑";
    ASSERT_TRUE(fStore.SetPassword(user, password));
    const ST::string back = fStore.GetPassword(user);
    EXPECT_EQ(back, password);
    EXPECT_EQ(std::string(back.c_str(), back.size()),
              std::string(password.c_str(), password.size())); // byte for byte
    EXPECT_EQ(fStore.GetPassword("jorg-ss"), "");
}

TEST_F(PasswordStoreInKeyring, TheProcessStoreIsOneObjectOnTheSameService) {
    vfPasswordStore* store = vfPasswordStore::Instance();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store, vfPasswordStore::Instance());
    SetServerDisplayName("Tarn");
    ASSERT_TRUE(store->SetPassword("carol", "through the instance"));
    EXPECT_EQ(fStore.GetPassword("carol"), "through the instance");
}

// Without a reachable secret service both calls answer at once, and nothing
// is started to find one. A stand-in dbus-launch first on PATH leaves a mark
// when GLib tries to autolaunch a bus.
class PasswordStoreWithoutService : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(fDir.Path() / "bin");
        std::filesystem::create_directories(fDir.Path() / "run");
        const std::string launcher = fDir.WriteFile(
            "bin/dbus-launch", "#!/bin/sh\ntouch '" + fDir / "launched" + "'\nexit 1\n");
        chmod(launcher.c_str(), 0755);
        const char* path = std::getenv("PATH");
        fPath.emplace("PATH", (fDir / "bin" + ":" + (path ? path : "/usr/bin:/bin")).c_str());
        fRuntime.emplace("XDG_RUNTIME_DIR", (fDir / "run").c_str());
        Use({"Tarn", "auth.tarn.test"});
    }
    void TearDown() override { Use({"", ""}); }

    // Both calls fail, quickly (a waited-out D-Bus call takes 25 s), and no
    // bus was launched.
    void ExpectNoService(const char* address) {
        SCOPED_TRACE(address ? address : "(no address)");
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address);
        vfUnixPasswordStore store;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(store.GetPassword("alice"), "");
        EXPECT_FALSE(store.SetPassword("alice", "never kept"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_FALSE(std::filesystem::exists(fDir / "launched"));
        secret_service_disconnect();
    }

    test::TempDir fDir;
    std::optional<ScopedEnv> fPath;
    std::optional<ScopedEnv> fRuntime;
};

TEST_F(PasswordStoreWithoutService, NoBusAnywhere) {
    ExpectNoService(nullptr);
    ExpectNoService("");
}

TEST_F(PasswordStoreWithoutService, AnAutolaunchAddressIsNotFollowed) {
    ExpectNoService("autolaunch:");
    ExpectNoService(("unix:path=" + fDir / "none;autolaunch:").c_str());
}

TEST_F(PasswordStoreWithoutService, ABusThatIsGone) {
    ExpectNoService(("unix:path=" + fDir / "run/bus-gone").c_str());
}

TEST_F(PasswordStoreWithoutService, ABusWithoutSecretService) {
    test::SecretSession busOnly(false);
    ASSERT_TRUE(busOnly.Running());
    if (!busOnly.Export())
        GTEST_SKIP() << "an earlier session's bus connection is still held: run each test in "
                        "its own process, as ctest does";
    ExpectNoService(busOnly.BusAddress().c_str());
}

} // namespace
