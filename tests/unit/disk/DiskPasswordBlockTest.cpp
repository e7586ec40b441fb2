// The password block against hand-written bytes. Signature "VLT-FD-807" is
// 56 4C 54 2D 46 44 2D 38 30 37; masked with seed FF (bit i%8 of byte i flipped) it is
// 57 4E 50 25 56 64 6D B8 31 35, with seed A5 (bits 0, 2, 5, 7) 57 4C 50 2D 46 64 2D B8 31 37.
#include "DiskTestSupport.h"

#include "disk/PasswordBlock.h"
#include "disk/VendorSecrets.h"

#include <cstring>
#include <new>

namespace {

const char* const kSignature = "VLT-FD-807";

// A run of expected bytes starting at offset; offset plus length must stay within 512, the size of
// the buffer it is copied into.
struct Piece {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
};

// Every byte of the block is zero except the pieces.
void ExpectOnly(const PasswordBlock& block, const std::vector<Piece>& pieces) {
    std::vector<std::uint8_t> expected(512, 0);
    for (const auto& piece : pieces) {
        std::copy(piece.bytes.begin(), piece.bytes.end(), expected.begin() + piece.offset);
    }
    // The gaps between the pieces are compared too, so bytes left from an earlier build in the
    // same block show up here.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(block.bytes[i], expected[i]) << "byte " << i;
    }
}

std::vector<std::uint8_t> Text(const char* text) {
    return std::vector<std::uint8_t>(text, text + std::strlen(text));
}

class DiskPasswordBlock : public ::testing::Test {
protected:
    machine::Machine m; // English, code page 1252
    // Building a block counts characters by the current machine's code page, so a machine has to
    // be current. Declared after m, this goes before m does.
    machine::ScopedCurrent current{m};
};

} // namespace

TEST_F(DiskPasswordBlock, EmptyPasswordSeedFFEmptyHint) {
    PasswordBlock block;
    ASSERT_TRUE(BuildPasswordBlock(block, 0xFF, "", kSignature, ""));
    // With n password bytes the block holds the seed at 128, n at 129, the masked password from
    // 130, AA 55 0A at 130 + n, the masked signature at 133 + n, AA 55 at 143 + n and the seed
    // again at 145 + n. Here n is 0. The signature's mask starts at bit 0 whatever n is, and wraps
    // after eight bytes: its ninth byte is 30 ^ 01 = 31.
    ExpectOnly(block, {{128, {0xFF, 0x00, 0xAA, 0x55, 0x0A}},
                       {133, {0x57, 0x4E, 0x50, 0x25, 0x56, 0x64, 0x6D, 0xB8, 0x31, 0x35}},
                       {143, {0xAA, 0x55, 0xFF}}});
}

TEST_F(DiskPasswordBlock, OneCharacterTakesItsTerminatingZeroAlong) {
    PasswordBlock block;
    // 'k' 6B ^ 01 = 6A; the zero ^ 02 = 02.
    ASSERT_TRUE(BuildPasswordBlock(block, 0xFF, "k", kSignature, ""));
    // The length byte is 2, not 1, so the signature moves to 133 + 2 = 135.
    ExpectOnly(block, {{128, {0xFF, 0x02, 0x6A, 0x02, 0xAA, 0x55, 0x0A}},
                       {135, {0x57, 0x4E, 0x50, 0x25, 0x56, 0x64, 0x6D, 0xB8, 0x31, 0x35}},
                       {145, {0xAA, 0x55, 0xFF}}});
}

TEST_F(DiskPasswordBlock, EightCharactersMixedSeed) {
    PasswordBlock block;
    // "Pass1234" = 50 61 73 73 31 32 33 34, masks 01 00 04 00 00 20 00 80.
    ASSERT_TRUE(BuildPasswordBlock(block, 0xA5, "Pass1234", kSignature, ""));
    // A mask is the seed's own bit i % 8, so only bytes 0, 2, 5 and 7 change: 50 ^ 01 = 51, 73 ^
    // 04 = 77, 32 ^ 20 = 12, 34 ^ 80 = B4.
    ExpectOnly(block, {{128, {0xA5, 0x08, 0x51, 0x61, 0x77, 0x73, 0x31, 0x12, 0x33, 0xB4}},
                       {138, {0xAA, 0x55, 0x0A}},
                       {141, {0x57, 0x4C, 0x50, 0x2D, 0x46, 0x64, 0x2D, 0xB8, 0x31, 0x37}},
                       {151, {0xAA, 0x55, 0xA5}}});
}

TEST_F(DiskPasswordBlock, DummyPasswordSeedZeroLeavesEverythingPlain) {
    PasswordBlock block;
    ASSERT_TRUE(BuildPasswordBlock(block, 0x00, "ZzLockAreaNow!16", kSignature, ""));
    // The seed at 128 is zero and so needs no piece. Sixteen characters put the signature at 133 +
    // 16 = 149.
    ExpectOnly(block, {{129, {0x10}},
                       {130, Text("ZzLockAreaNow!16")},
                       {146, {0xAA, 0x55, 0x0A}},
                       {149, Text("VLT-FD-807")},
                       {159, {0xAA, 0x55, 0x00}}});
}

TEST_F(DiskPasswordBlock, HintGoesPlainBehindByte256) {
    PasswordBlock block;
    ASSERT_TRUE(BuildPasswordBlock(block, 0xFF, "", kSignature, "abcdefghijklmnopqrst"));
    // The hint has its length at 256 (0x14 = 20) and its text from 257, unmasked although the seed
    // is FF.
    ExpectOnly(block, {{128, {0xFF, 0x00, 0xAA, 0x55, 0x0A}},
                       {133, {0x57, 0x4E, 0x50, 0x25, 0x56, 0x64, 0x6D, 0xB8, 0x31, 0x35}},
                       {143, {0xAA, 0x55, 0xFF}},
                       {256, {0x14}},
                       {257, Text("abcdefghijklmnopqrst")}});
}

TEST_F(DiskPasswordBlock, LimitsOfTheFormat) {
    PasswordBlock block;
    // 110 characters: the seed copy lands on byte 255, the last before the hint area.
    const std::string longest(110, 'p');
    ASSERT_TRUE(BuildPasswordBlock(block, 0x00, longest.c_str(), kSignature, ""));
    EXPECT_EQ(block.bytes[129], 110);
    EXPECT_EQ(block.bytes[240], 0xAA);
    EXPECT_EQ(block.bytes[241], 0x55);
    EXPECT_EQ(block.bytes[242], 0x0A);
    EXPECT_EQ(block.bytes[253], 0xAA);
    EXPECT_EQ(block.bytes[254], 0x55);
    EXPECT_EQ(block.bytes[255], 0x00);

    const std::string hint255(255, 'h');
    // 257 + 255 = 512: the longest hint ends on the last byte of the block.
    ASSERT_TRUE(BuildPasswordBlock(block, 0x01, "", kSignature, hint255.c_str()));
    EXPECT_EQ(block.bytes[256], 0xFF);
    EXPECT_EQ(block.bytes[257], 'h');
    EXPECT_EQ(block.bytes[511], 'h');

    // One more character would put the seed copy at 145 + 111 = 256, on the hint's length byte; a
    // hint of 256 does not fit a one-byte length.
    const std::string tooLong(111, 'p');
    const std::string hint256(256, 'h');
    // The block still holds the full hint of the last build, so the zeros checked below show that
    // a refusal clears it.
    EXPECT_FALSE(BuildPasswordBlock(block, 0x01, tooLong.c_str(), kSignature, ""));
    EXPECT_FALSE(BuildPasswordBlock(block, 0x01, "", kSignature, hint256.c_str()));
    ExpectOnly(block, {}); // nothing of a refused block is left
}

TEST_F(DiskPasswordBlock, BlockIsWipedWhenItGoes) {
    // Placement new into a local array keeps the memory readable after the destructor has run;
    // alignas is needed because a char array alone need not be aligned for the type.
    alignas(PasswordBlock) unsigned char storage[sizeof(PasswordBlock)];
    auto* block = new (storage) PasswordBlock;
    ASSERT_TRUE(BuildPasswordBlock(*block, 0x00, "secret1", kSignature, "hint"));
    block->~PasswordBlock();
    for (unsigned char byte : storage) {
        ASSERT_EQ(byte, 0);
    }
}

TEST(DiskPasswordBlockDbcs, DoubleByteCharactersCountOnceFromTheStart) {
    machine::MachineOptions options;
    options.language = machine::Language::ZhTw; // code page 950
    machine::Machine m(options);
    machine::ScopedCurrent current(m);
    PasswordBlock block;
    // Big5 "密碼" is B1 4B BD 58: two characters, so its first two bytes go, masked with
    // seed FF (01, 02): B0 49.
    ASSERT_TRUE(BuildPasswordBlock(block, 0xFF, "\xB1\x4B\xBD\x58", kSignature, ""));
    // Two characters counted, two bytes taken: BD 58 does not enter the block, and the signature
    // follows at 135.
    ExpectOnly(block, {{128, {0xFF, 0x02, 0xB0, 0x49, 0xAA, 0x55, 0x0A}},
                       {135, {0x57, 0x4E, 0x50, 0x25, 0x56, 0x64, 0x6D, 0xB8, 0x31, 0x35}},
                       {145, {0xAA, 0x55, 0xFF}}});
    // One double-byte character is one character, raised to two bytes: both of its own.
    ASSERT_TRUE(BuildPasswordBlock(block, 0x00, "\xB1\x4B", kSignature, ""));
    EXPECT_EQ(block.bytes[129], 2);
    EXPECT_EQ(block.bytes[130], 0xB1);
    EXPECT_EQ(block.bytes[131], 0x4B);
}

// ---- through the channel ----

TEST(DiskPasswordBlockSend, SeedComesFromTheTimeAndTheBlockGoesToTheCurrentUnit) {
    for (auto os : {machine::OsVersion::Win2000, machine::OsVersion::Win98}) {
        machine::MachineOptions options;
        options.os = os;
        disktest::DiskRig rig(options);
        // At 0 seconds the generator's first value is (2531011 >> 16) & 0x7FFF = 0x26.
        rig.m.GetClock().SetWallClockAtBoot(0);
        ASSERT_TRUE(rig.channel.InitTransport());
        rig.channel.SetCurrentUnit(rig.Unit(0));
        EXPECT_EQ(rig.channel.SendPasswordBlock("secret1", kSignature, "", 0x74), 1);
        auto r = rig.TakeOnly();
        ASSERT_EQ(r.data.size(), 512u);
        EXPECT_EQ(r.data[128], 0x26);
        EXPECT_EQ(r.data[129], 7);
        // "secret1" = 73 65 63 72 65 74 31, masks of seed 26: 00 02 04 00 00 20 00.
        const std::vector<std::uint8_t> masked{0x73, 0x67, 0x67, 0x72, 0x65, 0x54, 0x31};
        EXPECT_EQ(std::vector<std::uint8_t>(r.data.begin() + 130, r.data.begin() + 137), masked);
        EXPECT_EQ(r.data[152], 0x26); // 135 + 7 + 10
        // An unlocked controller shows that the receiving side undid the mask and found the right
        // password.
        EXPECT_EQ(rig.disk->Controller().Lock(), machine::ControllerLock::Unlocked);
    }
}

TEST(DiskPasswordBlockSend, OverlongPasswordOrHintSendsNothing) {
    machine::MachineOptions options;
    disktest::DiskRig rig(options);
    ASSERT_TRUE(rig.channel.InitTransport());
    // With the transport up and a unit chosen, the limits of the block are what is left to stop
    // the send.
    rig.channel.SetCurrentUnit(rig.Unit(0));
    const std::string tooLong(111, 'p');
    const std::string hint256(256, 'h');
    EXPECT_EQ(rig.channel.SendPasswordBlock(tooLong.c_str(), kSignature, "", 0x74), 0);
    EXPECT_EQ(rig.channel.SendPasswordBlock("", kSignature, hint256.c_str(), 0x71), 0);
    EXPECT_TRUE(rig.sent.empty());
}

TEST(DiskVendorSecrets, DefaultsAreTheControllersSignatureAndALongDummy) {
    // The secrets are settings: read on a machine without them, they are the defaults.
    machine::Machine m;
    // The settings are looked up on the current machine, so it has to be set before the load.
    machine::ScopedCurrent current(m);
    VendorSecrets secrets = LoadVendorSecrets();
    EXPECT_EQ(secrets.strSignature, "VLT-FD-807");
    EXPECT_EQ(secrets.strLockPassword.GetLength(), 16);
}
