/*
 * Wraps OpenSSL's BIGNUM arithmetic so that an operation leaves its result in the object it is
 * called on and reads its operands from the arguments. Products, quotients, modular powers and
 * prime tests use the object's own scratch context, which GetContext makes on first use. Bytes
 * come in through the FromData calls and go out through the GetData calls as new arrays that the
 * caller owns.
 */
#include "vnEncryption/voBigNum.h"

#include <openssl/bn.h>
#include <openssl/rand.h>

#include <algorithm>
#include <new>

namespace {

BIGNUM* NewNumber() {
    BIGNUM* number = BN_new();
    if (!number)
        throw std::bad_alloc();
    return number;
}

} // namespace

voBigNum::voBigNum() : m_number(NewNumber()) {}

voBigNum::voBigNum(uint32_t value) : m_number(NewNumber()) {
    Set(value);
}

voBigNum::voBigNum(const voBigNum& other) : m_number(NewNumber()) {
    BN_copy(m_number, other.m_number);
}

voBigNum& voBigNum::operator=(const voBigNum& other) {
    if (this != &other)
        BN_copy(m_number, other.m_number);
    return *this;
}

voBigNum::~voBigNum() {
    // BN_CTX_free accepts null, so an object that never needed scratch space takes no special
    // case. BN_clear_free wipes the digits before freeing them.
    BN_CTX_free(m_context);
    BN_clear_free(m_number);
}

BN_CTX* voBigNum::GetContext() const {
    if (!m_context) {
        m_context = BN_CTX_new();
        if (!m_context)
            throw std::bad_alloc();
    }
    return m_context;
}

void voBigNum::Set(uint32_t value) {
    BN_set_word(m_number, value);
}

void voBigNum::SetZero() {
    BN_zero(m_number);
}

void voBigNum::SetOne() {
    BN_one(m_number);
}

bool voBigNum::isZero() const {
    return BN_is_zero(m_number);
}

void voBigNum::FromData_BE(uint32_t bytes, const void* data) {
    BN_bin2bn(static_cast<const unsigned char*>(data), static_cast<int>(bytes), m_number);
}

void voBigNum::FromData_LE(uint32_t bytes, const void* data) {
    BN_lebin2bn(static_cast<const unsigned char*>(data), static_cast<int>(bytes), m_number);
}

// BN_num_bytes counts no leading zero bytes: 258 (0x0102) gives 02 01 here and 01 02 from
// GetData_BE, so a caller that needs a fixed width must pad. Zero gives length 0 but still a
// one-byte buffer.
std::unique_ptr<uint8_t[]> voBigNum::GetData_LE(uint32_t* bytes) const {
    const int size = BN_num_bytes(m_number);
    auto data = std::make_unique<uint8_t[]>(std::max(size, 1));
    BN_bn2lebinpad(m_number, data.get(), size);
    *bytes = static_cast<uint32_t>(size);
    return data;
}

std::unique_ptr<uint8_t[]> voBigNum::GetData_BE(uint32_t* bytes) const {
    const int size = BN_num_bytes(m_number);
    auto data = std::make_unique<uint8_t[]>(std::max(size, 1));
    BN_bn2bin(m_number, data.get());
    *bytes = static_cast<uint32_t>(size);
    return data;
}

void voBigNum::Rand(uint32_t bits, voBigNum* seed) {
    if (seed) {
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = seed->GetData_BE(&size);
        // Entropy 0: the seed is extra input to the system generator, never a
        // replacement for it, so a peer that knows it learns nothing.
        if (size > 0)
            RAND_add(bytes.get(), static_cast<int>(size), 0.0);
    }
    // BN_RAND_TOP_ONE forces the top bit, so 8 bits gives 128 to 255; the lowest bit stays random.
    BN_rand(m_number, static_cast<int>(bits), BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
}

void voBigNum::PowMod(const voBigNum& base, const voBigNum& exponent, const voBigNum& modulus) {
    BN_mod_exp(m_number, base.m_number, exponent.m_number, modulus.m_number, GetContext());
}

void voBigNum::Add(const voBigNum& a, const voBigNum& b) {
    BN_add(m_number, a.m_number, b.m_number);
}

// The result keeps a sign: 3 - 5 is -2, which Compare puts below zero, while the byte forms give
// only the magnitude, 02.
void voBigNum::Sub(const voBigNum& a, const voBigNum& b) {
    BN_sub(m_number, a.m_number, b.m_number);
}

void voBigNum::Mul(const voBigNum& a, const voBigNum& b) {
    BN_mul(m_number, a.m_number, b.m_number, GetContext());
}

// The quotient is truncated: 7 / 2 leaves 3 here and 1 in remainder, which may be null when only
// the quotient matters.
bool voBigNum::Div(const voBigNum& a, const voBigNum& b, voBigNum* remainder) {
    return BN_div(m_number, remainder ? remainder->m_number : nullptr, a.m_number, b.m_number,
                  GetContext()) == 1;
}

bool voBigNum::Mod(const voBigNum& a, const voBigNum& b) {
    return BN_mod(m_number, a.m_number, b.m_number, GetContext()) == 1;
}

void voBigNum::Lshift(const voBigNum& a, uint32_t bits) {
    BN_lshift(m_number, a.m_number, static_cast<int>(bits));
}

void voBigNum::Rshift(const voBigNum& a, uint32_t bits) {
    BN_rshift(m_number, a.m_number, static_cast<int>(bits));
}

int voBigNum::Compare(const voBigNum& other) const {
    return BN_cmp(m_number, other.m_number);
}

bool voBigNum::IsPrime() const {
    // The test is probabilistic. Comparing with 1 makes a library error (-1) count as not prime.
    return BN_check_prime(m_number, GetContext(), nullptr) == 1;
}

void voBigNum::RandPrime(uint32_t bits) {
    BN_generate_prime_ex2(m_number, static_cast<int>(bits), 0, nullptr, nullptr, nullptr,
                          GetContext());
}
