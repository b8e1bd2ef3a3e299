// How the loopback game server keeps a state record whole: the variables a
// client sends (only those that changed) are merged into the record kept,
// with the engine's own state records and the state descriptions of the
// age, as a game server that holds the age's description files does.
//
// The state descriptions live in the process's state-description manager,
// which has no lock and which a client's engine fills for itself: only a
// process without a client of its own (the run's servers, the end-to-end
// tests, the servers' own tests) loads them here and hands the merge to a
// server thread, and it loads them before any server runs.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test {

// Parses the ".sdl" texts (file name, text) as the process's state
// descriptions, dropping those parsed before; no record of the old ones may
// be left. A file name given again keeps the text it was first given. False
// when a text described nothing.
bool LoadServerStateDescriptions(const std::vector<std::pair<std::string, std::string>>& files);

// The merge a game server installs (GamePeer::SetStateMerger): the record
// of the kept stream with the used variables of the incoming one merged in,
// as a stream (header and body, every used variable); nullopt when either
// stream does not read as one record of a known description.
std::optional<std::string> MergeStateStreams(const std::string& kept, const std::string& incoming);

} // namespace test
