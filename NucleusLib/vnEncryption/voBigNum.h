// voBigNum: an unsigned big integer for the connection key exchange.
//
// A thin owner of one OpenSSL BIGNUM (made by every constructor) and of a
// BN_CTX scratch context made the first time an operation needs one; the
// destructor frees both. One object belongs to one thread at a time.
//
// Random numbers always come from OpenSSL's system generator. Bytes handed to
// Rand (which may have come from a peer) are only mixed into that generator
// as additional input and never decide its output.
#pragma once

#include <cstdint>
#include <memory>

struct bignum_st;
struct bignum_ctx;

class voBigNum {
public:
    voBigNum();
    explicit voBigNum(uint32_t value);
    voBigNum(const voBigNum& other);
    voBigNum& operator=(const voBigNum& other);
    ~voBigNum();

    // Setting.
    void Set(uint32_t value);
    void SetZero();
    void SetOne();
    bool isZero() const;

    // Byte forms of the unsigned magnitude.
    void FromData_BE(uint32_t bytes, const void* data);
    void FromData_LE(uint32_t bytes, const void* data);
    // The magnitude in ceil(bits / 8) bytes (none for zero); the length goes
    // to *bytes.
    std::unique_ptr<uint8_t[]> GetData_LE(uint32_t* bytes) const;
    std::unique_ptr<uint8_t[]> GetData_BE(uint32_t* bytes) const;

    // Random numbers and the key-exchange power.
    // A number of exactly bits bits (top bit set); seed, when given, is mixed
    // into the generator.
    void Rand(uint32_t bits, voBigNum* seed);
    // this = base ^ exponent mod modulus.
    void PowMod(const voBigNum& base, const voBigNum& exponent, const voBigNum& modulus);

    // Arithmetic (this = the result).
    void Add(const voBigNum& a, const voBigNum& b);
    void Sub(const voBigNum& a, const voBigNum& b);
    void Mul(const voBigNum& a, const voBigNum& b);
    // this = a / b and remainder = a mod b; false when b is zero.
    bool Div(const voBigNum& a, const voBigNum& b, voBigNum* remainder);
    bool Mod(const voBigNum& a, const voBigNum& b);
    void Lshift(const voBigNum& a, uint32_t bits);
    void Rshift(const voBigNum& a, uint32_t bits);
    // -1, 0 or 1 as this is below, equal to or above other.
    int Compare(const voBigNum& other) const;
    bool operator==(const voBigNum& other) const { return Compare(other) == 0; }
    bool operator<(const voBigNum& other) const { return Compare(other) < 0; }

    // Primes.
    bool IsPrime() const;
    void RandPrime(uint32_t bits);

private:
    bignum_ctx* GetContext() const;

    bignum_st* m_number;
    mutable bignum_ctx* m_context = nullptr;
};
