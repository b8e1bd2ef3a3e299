// The account hashes of the auth log-in and the random bytes of its
// challenge.
//
// The auth server checks exactly these recipes, so they must not change:
// CryptHashPassword is the legacy account hash (SHA-0 over UTF-16 text),
// CryptHashPasswordChallenge proves knowledge of that hash for one log-in.
// CryptCreateRandomSeed draws from OpenSSL's system generator, because a
// challenge or key-exchange secret that could be predicted would let an
// observer replay a log-in.
#pragma once

#include "CoreLib/stString.h"

#include <cstddef>
#include <cstdint>

typedef uint8_t ShaDigest[20];

// The legacy account hash of a user name and password.
void CryptHashPassword(const ST::string& username, const ST::string& password, ShaDigest dest);

// SHA-0 over the client challenge, the server challenge (both 4 bytes,
// little-endian) and the 20-byte account hash.
void CryptHashPasswordChallenge(uint32_t clientChallenge, uint32_t serverChallenge,
                                const ShaDigest namePassHash, ShaDigest challengeHash);

// Fills data with length bytes from the system's cryptographic generator.
void CryptCreateRandomSeed(size_t length, uint8_t* data);
