#include "vnEncryption/voCryptHash.h"

#include "vnEncryption/voSha0.h"

#include "CoreLib/crByteOrder.h"
#include "CoreLib/crWipe.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Appends text as UTF-16 with its last character replaced by a zero unit.
// "Character" means code point: dropping a single byte of a multi-byte
// character would leave text that cannot be converted, and for ASCII (all
// that the server has ever seen) both readings agree.
void AppendTerminated(std::u16string& out, const ST::string& text, bool lowerAscii) {
    if (text.empty())
        return;
    std::u16string units = text.to_utf16();
    if (lowerAscii) {
        for (char16_t& unit : units) {
            if (unit >= u'A' && unit <= u'Z')
                unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
    }
    size_t drop = 1;
    if (units.size() >= 2 && units.back() >= 0xDC00 && units.back() <= 0xDFFF &&
        units[units.size() - 2] >= 0xD800 && units[units.size() - 2] <= 0xDBFF)
        drop = 2;
    out.append(units, 0, units.size() - drop);
    out += char16_t(0);
    // The text may be a password.
    crWipe(units);
}

} // namespace

void CryptHashPassword(const ST::string& username, const ST::string& password, ShaDigest dest) {
    // Room for both at once (a UTF-8 text never has fewer bytes than UTF-16
    // units), so that no copy of the password is left in a grown-out
    // buffer; the text is wiped once hashed.
    std::u16string text;
    text.reserve(password.size() + username.size() + 2);
    AppendTerminated(text, password, false);
    AppendTerminated(text, username, true);

    voSha0 sha;
    for (char16_t unit : text) {
        uint8_t bytes[2];
        crByteOrder::PutLE16(bytes, unit);
        sha.AddTo(2, bytes);
    }
    sha.Finish(dest);
    crWipe(text);
}

void CryptHashPasswordChallenge(uint32_t clientChallenge, uint32_t serverChallenge,
                                const ShaDigest namePassHash, ShaDigest challengeHash) {
    uint8_t challenges[8];
    crByteOrder::PutLE32(challenges, clientChallenge);
    crByteOrder::PutLE32(challenges + 4, serverChallenge);

    voSha0 sha;
    sha.AddTo(sizeof(challenges), challenges);
    sha.AddTo(sizeof(ShaDigest), namePassHash);
    sha.Finish(challengeHash);
}

void CryptCreateRandomSeed(size_t length, uint8_t* data) {
    // A challenge or key-exchange secret made from weak bytes would be
    // guessable, so there is no fallback: without a working system generator
    // the process cannot log in safely.
    while (length > 0) {
        const size_t piece = length < (1u << 30) ? length : (1u << 30);
        if (RAND_bytes(data, static_cast<int>(piece)) != 1) {
            std::fputs("CryptCreateRandomSeed: the system random generator failed\n", stderr);
            std::abort();
        }
        data += piece;
        length -= piece;
    }
}
