// The vault peer fixture of the vault tests, on a plain test.
#pragma once

#include "support/VaultPeer.h"

namespace test {

using VaultPeerTest = VaultPeerFixture<testing::Test>;

} // namespace test
