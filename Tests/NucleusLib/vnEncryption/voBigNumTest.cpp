/*
 * Checks big numbers against small values that can be worked by hand: byte conversion, modular
 * powers, random numbers and basic arithmetic. The LE and BE helpers turn a number into a byte
 * vector, so that length and content are compared together. A calculation stores its result in the
 * object it is called on and takes its operands as arguments, which is why one result object can
 * serve several checks in a row.
 */
#include "vnEncryption/voBigNum.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> LE(const voBigNum& number) {
    uint32_t size = 0;
    // The call fills in size and hands over the buffer; the vector copies the bytes before the
    // buffer is freed on return.
    std::unique_ptr<uint8_t[]> data = number.GetData_LE(&size);
    return std::vector<uint8_t>(data.get(), data.get() + size);
}

std::vector<uint8_t> BE(const voBigNum& number) {
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> data = number.GetData_BE(&size);
    return std::vector<uint8_t>(data.get(), data.get() + size);
}

} // namespace

TEST(voBigNumTest, ByteForms) {
    EXPECT_EQ(LE(voBigNum(0x0102)), (std::vector<uint8_t>{0x02, 0x01}));
    EXPECT_EQ(BE(voBigNum(0x0102)), (std::vector<uint8_t>{0x01, 0x02}));
    EXPECT_TRUE(LE(voBigNum()).empty());
    EXPECT_TRUE(voBigNum().isZero());

    const uint8_t bytes[] = {0x00, 0x12, 0x34, 0x56};
    voBigNum be;
    // Read big-endian, the leading 0x00 adds nothing and the value is 0x123456. Read
    // little-endian, the same 0x00 is the lowest byte, which gives 0x56341200.
    be.FromData_BE(sizeof(bytes), bytes);
    EXPECT_TRUE(be == voBigNum(0x123456));
    voBigNum le;
    le.FromData_LE(sizeof(bytes), bytes);
    EXPECT_TRUE(le == voBigNum(0x56341200));

    voBigNum n(7);
    n.SetOne();
    EXPECT_TRUE(n == voBigNum(1));
    n.SetZero();
    EXPECT_TRUE(n.isZero());
}

// The key exchange: both sides reach the same shared value.
TEST(voBigNumTest, PowModAgreesBothWays) {
    voBigNum p(2147483647); // a prime
    voBigNum g(7);
    voBigNum a(123456789), b(987654321);
    voBigNum ga, gb, gab, gba;
    ga.PowMod(g, a, p);
    gb.PowMod(g, b, p);
    gab.PowMod(gb, a, p);
    gba.PowMod(ga, b, p);
    // Both are g to the power a*b modulo p, reached in opposite orders.
    EXPECT_TRUE(gab == gba);
    EXPECT_FALSE(gab.isZero());

    voBigNum small;
    // 4^13 is 67108864, which is 497 * 135027 + 445.
    small.PowMod(voBigNum(4), voBigNum(13), voBigNum(497));
    EXPECT_TRUE(small == voBigNum(445));
}

TEST(voBigNumTest, RandHasExactlyTheBitsAsked) {
    voBigNum seed;
    const uint8_t seedBytes[7] = {1, 2, 3, 4, 5, 6, 7};
    seed.FromData_BE(sizeof(seedBytes), seedBytes);
    voBigNum first, second;
    first.Rand(512, &seed);
    second.Rand(512, &seed);
    // 512 bits fill exactly 64 bytes, and the first big-endian byte holds the top bit.
    EXPECT_EQ(BE(first).size(), 64u);
    EXPECT_GE(BE(first)[0], 0x80); // top bit set
    // The same seed does not give the same number: it only adds to the
    // system generator.
    EXPECT_FALSE(first == second);
}

TEST(voBigNumTest, Arithmetic) {
    voBigNum r;
    r.Add(voBigNum(40), voBigNum(2));
    EXPECT_TRUE(r == voBigNum(42));
    r.Sub(voBigNum(50), voBigNum(8));
    EXPECT_TRUE(r == voBigNum(42));
    r.Mul(voBigNum(6), voBigNum(7));
    EXPECT_TRUE(r == voBigNum(42));
    voBigNum rem;
    EXPECT_TRUE(r.Div(voBigNum(89), voBigNum(2), &rem));
    EXPECT_TRUE(r == voBigNum(44) && rem == voBigNum(1));
    // A zero divisor is reported through the return value, not by an exception.
    EXPECT_FALSE(r.Div(voBigNum(89), voBigNum(0), &rem));
    EXPECT_TRUE(r.Mod(voBigNum(89), voBigNum(47)));
    EXPECT_TRUE(r == voBigNum(42));
    r.Lshift(voBigNum(21), 1);
    EXPECT_TRUE(r == voBigNum(42));
    r.Rshift(voBigNum(84), 1);
    EXPECT_TRUE(r == voBigNum(42));
    EXPECT_TRUE(voBigNum(41) < voBigNum(42));
    EXPECT_TRUE(voBigNum(2147483647).IsPrime());
    // 2147483649 is 3 * 715827883. It needs the u suffix because it does not fit a signed 32-bit
    // int.
    EXPECT_FALSE(voBigNum(2147483649u).IsPrime());
    voBigNum prime;
    prime.RandPrime(64);
    EXPECT_TRUE(prime.IsPrime());
    EXPECT_EQ(BE(prime).size(), 8u);
}
