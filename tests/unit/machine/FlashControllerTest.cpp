// The flash-disk firmware driven with bare CDBs. Password blocks and answers are written out
// byte by byte here, never produced by the code under test.
#include "platform/machine/FlashController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using machine::ControllerLock;
using machine::DataDirection;
using machine::FlashController;
using machine::ScsiResult;
using Bytes = std::vector<std::uint8_t>;

// Gives the characters alone, with no length byte and no terminator. Where the format wants a
// length, the caller writes it in front, as in {0x03} before "cat".
Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct Piece {
    std::size_t offset;
    Bytes bytes;
};

// A 512-byte block, zero except for the pieces.
Bytes Block(std::initializer_list<Piece> pieces) {
    Bytes block(512, 0);
    for (const auto& piece : pieces) {
        // Nothing checks the range: offset plus the piece's size must stay within 512. Where
        // pieces overlap, the later one wins.
        std::copy(piece.bytes.begin(), piece.bytes.end(), block.begin() + piece.offset);
    }
    return block;
}

// "VLT-FD-807" unmasked, then masked with seeds 0xFF and 0xA5.
const Bytes kSignature = {0x56, 0x4C, 0x54, 0x2D, 0x46, 0x44, 0x2D, 0x38, 0x30, 0x37};
// Byte i differs from the plain text by bit i mod 8 of the seed. Seed 0xFF has every bit set, so
// the differences run 0x01, 0x02, 0x04 up to 0x80 and start again at the ninth byte: 0x56 becomes
// 0x57, 0x4C becomes 0x4E, and 0x30 becomes 0x31.
const Bytes kSignatureFF = {0x57, 0x4E, 0x50, 0x25, 0x56, 0x64, 0x6D, 0xB8, 0x31, 0x35};
// Seed 0xA5 has bits 0, 2, 5 and 7 set, so 0x56 becomes 0x57 while 0x4C stays as it is. The bit
// count starts afresh for each field: "secret12" in kSecret12 also begins with bit 0, turning 0x73
// into 0x72.
const Bytes kSignatureA5 = {0x57, 0x4C, 0x50, 0x2D, 0x46, 0x64, 0x2D, 0xB8, 0x31, 0x37};

// Seed 0, password "abcd", no hint.
const Bytes kAbcd = Block(
    {{128, Cat({{0x00, 0x04}, Text("abcd"), {0xAA, 0x55, 0x0A}, kSignature, {0xAA, 0x55, 0x00}})}});
// Seed 0xFF, the one-character password "x" with its masked terminator, hint "cat".
const Bytes kX = Block(
    {{128, Cat({{0xFF, 0x02, 0x79, 0x02, 0xAA, 0x55, 0x0A}, kSignatureFF, {0xAA, 0x55, 0xFF}})},
     {256, Cat({{0x03}, Text("cat")})}});
// Seed 0xA5, password "secret12", hint "my pet".
const Bytes kSecret12 = Block(
    {{128, Cat({{0xA5, 0x08, 0x72, 0x65, 0x67, 0x72, 0x65, 0x54, 0x31, 0xB2, 0xAA, 0x55, 0x0A},
                kSignatureA5,
                {0xAA, 0x55, 0xA5}})},
     {256, Cat({{0x06}, Text("my pet")})}});
// Seed 0, a 16-character lock password, no hint.
const Bytes kDummy = Block({{128, Cat({{0x00, 0x10},
                                       Text("0123456789abcdef"),
                                       {0xAA, 0x55, 0x0A},
                                       kSignature,
                                       {0xAA, 0x55, 0x00}})}});
// Seed 0x03, empty password, hint "gone".
const Bytes kEmpty = Block({{128, Cat({{0x03, 0x00, 0xAA, 0x55, 0x0A},
                                       {0x57, 0x4E, 0x54, 0x2D, 0x46, 0x44, 0x2D, 0x38, 0x31, 0x35},
                                       {0xAA, 0x55, 0x03}})},
                            {256, Cat({{0x04}, Text("gone")})}});

// Seed 0, a password of n letters "a": 110 is the longest the format has room for.
Bytes LongPasswordBlock(std::size_t n) {
    // The seed sits at 128, the length at 129 and the password from 130. For n = 110 the letters
    // end at 239, the first marker takes 240 and 241, the signature with its length 242 to 252,
    // the second marker 253 and 254, and the seed copy 255. One more letter moves that copy to
    // 256, where the hint begins.
    return Block({{128, Cat({{0x00, static_cast<std::uint8_t>(n)},
                             Bytes(n, 'a'),
                             {0xAA, 0x55, 0x0A},
                             kSignature,
                             {0xAA, 0x55, 0x00}})}});
}

// Takes the block by value, so the shared constants stay intact and each caller gets its own
// changed copy. The offset is not checked.
Bytes Mutated(Bytes block, std::size_t offset, std::uint8_t value) {
    block[offset] = value;
    return block;
}

// Ten bytes with the tail zero. The head must not be longer than that, as the copy has no limit of
// its own.
Bytes Cdb(std::initializer_list<std::uint8_t> head) {
    Bytes cdb(10, 0);
    std::copy(head.begin(), head.end(), cdb.begin());
    return cdb;
}

// A refusal is still an answer: the command arrived, and status 0x02, CHECK CONDITION in SCSI,
// comes with sense data giving the reason. A controller without power is told apart by answered
// being false.
void ExpectCheck(const ScsiResult& r, std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.status, 0x02);
    EXPECT_EQ(r.sense.key, key);
    EXPECT_EQ(r.sense.asc, asc);
    EXPECT_EQ(r.sense.ascq, ascq);
}

// The defaults describe a closed area with no wrong attempts, whose password and hint are the ones
// kSecret12 carries. That block therefore opens it.
FlashController::Secrets Protected(std::string password = "secret12", bool locked = true,
                                   int failed = 0) {
    return {std::move(password), "my pet", failed, locked};
}

class FlashControllerTest : public ::testing::Test {
protected:
    // Several tests call this more than once. Each call replaces the controller, but m_changes is
    // kept, so events recorded earlier in the same test stay in the list. The listener is set
    // before power comes on, so a change reported by PowerOn would be recorded too.
    void Start(FlashController::Secrets secrets, FlashController::Settings settings = {}) {
        m_pController = std::make_unique<FlashController>(settings, std::move(secrets));
        m_pController->SetLockChangeListener([this](bool open) { m_changes.push_back(open); });
        m_pController->PowerOn();
    }

    // Valid only after Start, as the pointer is null until then.
    FlashController& C() { return *m_pController; }

    ScsiResult Send(const Bytes& cdb, DataDirection direction, Bytes& data, int unit = 0) {
        return C().Execute(unit, cdb, direction, data);
    }

    // A 512-byte read; the buffer starts full of 0xEE so untouched bytes show.
    Bytes Read(std::initializer_list<std::uint8_t> head, int unit = 0) {
        Bytes data(512, 0xEE);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros need a function that returns
        // void. After a failure the buffer is still returned and the caller's comparison goes on.
        EXPECT_TRUE(Send(Cdb(head), DataDirection::In, data, unit).Good());
        return data;
    }

    // The block is a copy because Execute takes a buffer it may write to, and the constants passed
    // in must not change.
    ScsiResult Write(std::uint8_t opcode, Bytes block) {
        return Send(Cdb({opcode}), DataDirection::Out, block);
    }
    // A good status means only that the block was well formed and accepted, not that the password
    // was right. Tests have to follow it with ExpectState.
    ScsiResult Login(const Bytes& block) { return Write(0x74, block); }
    ScsiResult Set(const Bytes& block) { return Write(0x71, block); }

    void ExpectState(ControllerLock lock, int failed) {
        EXPECT_EQ(C().Lock(), lock);
        EXPECT_EQ(C().FailedAttempts(), failed);
    }

    std::unique_ptr<FlashController> m_pController;
    // One entry per reported change, in order: true when the area opens, false when it closes.
    std::vector<bool> m_changes;
};

// --- the password block format ---------------------------------------------------------------

TEST(FlashControllerBlock, WellFormedBlocksUnmask) {
    struct Case {
        const char* name;
        const Bytes& block;
        std::string password;
        std::string hint;
    };
    const Case cases[] = {
        {"seed 0", kAbcd, "abcd", ""},
        {"seed 0xFF, one character", kX, "x", "cat"},
        {"mixed seed", kSecret12, "secret12", "my pet"},
        {"empty password", kEmpty, "", "gone"},
        {"16 characters", kDummy, "0123456789abcdef", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The password comes back unmasked and without its terminator: kX has length 2 on the wire
        // and yields the single character "x".
        auto fields = machine::ParsePasswordBlock(c.block);
        ASSERT_TRUE(fields.has_value());
        EXPECT_EQ(fields->password, c.password);
        EXPECT_EQ(fields->signature, "VLT-FD-807");
        EXPECT_EQ(fields->hint, c.hint);
    }
}

TEST(FlashControllerBlock, LongestPasswordFitsAndOneMoreDoesNot) {
    auto fields = machine::ParsePasswordBlock(LongPasswordBlock(110));
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->password, std::string(110, 'a'));
    // With seed 0 the seed copy lands on the hint length byte and still reads as an empty
    // hint; only the length limit refuses it.
    EXPECT_FALSE(machine::ParsePasswordBlock(LongPasswordBlock(111)).has_value());
}

TEST(FlashControllerBlock, EveryBrokenRuleIsRefused) {
    // The untouched block has to parse first. Otherwise the refusals below could all come from
    // some other flaw and would prove nothing about the byte changed.
    ASSERT_TRUE(machine::ParsePasswordBlock(kSecret12).has_value());
    struct Mutation {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    };
    // The offsets follow kSecret12: seed 128, length 129, password 130 to 137, first marker 138
    // and 139, signature length 140, signature 141 to 150, second marker 151 and 152, seed copy
    // 153, hint length 256, hint 257 to 262. With length 7 the first marker is looked for at 137,
    // where the password's last byte 0xB2 stands. With hint length 5 the final "t" at 262 falls
    // into the padding, which must be zero.
    const Mutation mutations[] = {
        {"leading area not zero (first byte)", 0, 0x01},
        {"leading area not zero (last byte)", 127, 0x01},
        {"seed at 128 differs from its copy", 128, 0xA4},
        {"password length points past the markers", 129, 0x07},
        {"first marker 0xAA", 138, 0xAB},
        {"first marker 0x55", 139, 0x54},
        {"signature length 9", 140, 0x09},
        {"signature sent unmasked", 141, 0x56},
        {"last signature byte", 150, 0x36},
        {"second marker 0xAA", 151, 0x00},
        {"second marker 0x55", 152, 0x56},
        {"seed copy differs", 153, 0xA4},
        {"padding after the seed copy", 154, 0x01},
        {"padding before the hint length", 255, 0x01},
        {"hint length too short for padding", 256, 0x05},
        {"padding after the hint", 263, 0x01},
        {"last byte", 511, 0x01},
    };
    for (const auto& m : mutations) {
        SCOPED_TRACE(m.name);
        EXPECT_FALSE(machine::ParsePasswordBlock(Mutated(kSecret12, m.offset, m.value)));
    }
    // The dropped byte is a padding zero, so only the size is wrong: a block of 511 bytes is
    // refused even though all its fields are complete.
    EXPECT_FALSE(machine::ParsePasswordBlock(Bytes(kSecret12.begin(), kSecret12.end() - 1)));
}

// --- answers -----------------------------------------------------------------------------------

TEST_F(FlashControllerTest, InquiryAnswerAndAllocationLength) {
    Start({});
    // Eight header bytes, then fields of 8, 16 and 4 bytes, 36 in all. Short texts are filled up
    // with zero bytes, not blanks: "Velta" takes three and "Flash Disk" six. The 0x1F in the
    // header is 31, the number of bytes that follow the fifth.
    const Bytes expected = Cat({{0x00, 0x80, 0x02, 0x02, 0x1F, 0x00, 0x00, 0x00},
                                Text("Velta"),
                                Bytes(3, 0),
                                Text("Flash Disk"),
                                Bytes(6, 0),
                                Text("8.07")});
    ASSERT_EQ(expected.size(), 36u);

    Bytes data(36, 0xEE);
    // Byte 4 of the CDB is the allocation length: 0x24 is 36, the whole answer.
    ASSERT_TRUE(Send(Cdb({0x12, 0, 0, 0, 0x24}), DataDirection::In, data).Good());
    EXPECT_EQ(data, expected);
    // What the 9x bus walk matches after turning zero bytes into "$" and folding case.
    std::string text;
    for (auto b : data) {
        text += b == 0 ? '$' : static_cast<char>(std::tolower(b));
    }
    EXPECT_NE(text.find("flash disk"), std::string::npos) << text;
    EXPECT_NE(text.find("8.07"), std::string::npos) << text;

    // Allocation length 0 (the NT form, 512 bytes offered): good status, no data.
    Bytes big(512, 0xEE);
    ASSERT_TRUE(Send(Cdb({0x12}), DataDirection::In, big).Good());
    EXPECT_EQ(big, Bytes(512, 0xEE));
    // A short allocation is honoured.
    ASSERT_TRUE(Send(Cdb({0x12, 0, 0, 0, 0x08}), DataDirection::In, big).Good());
    // The ninth byte is compared as well. It is still 0xEE although the buffer has 512 bytes, so
    // the length in the CDB set the limit and not the room offered.
    EXPECT_EQ(Bytes(big.begin(), big.begin() + 9),
              (Bytes{0x00, 0x80, 0x02, 0x02, 0x1F, 0x00, 0x00, 0x00, 0xEE}));
    // Vital product data pages are not offered.
    ExpectCheck(Send(Cdb({0x12, 0x01, 0, 0, 0x24}), DataDirection::In, data), 0x05, 0x24, 0x00);
}

TEST_F(FlashControllerTest, InquiryCarriesTheIdentificationOfTheSettings) {
    FlashController::Settings settings;
    settings.vendor = "Acme  "; // blanks are the firmware's own, kept
    // The literal is split because a hex escape takes in every hex digit after it: written in one
    // piece, the "D" of "Drive" would become part of the escape.
    settings.product = "Pen\x01"
                       "Drive";  // any byte goes
    settings.revision = "1.234"; // cut to the field
    Start({}, settings);
    const Bytes expected = {0x00, 0x80, 0x02, 0x02, 0x1F, 0x00, 0x00, 0x00, // header
                            0x41, 0x63, 0x6D, 0x65, 0x20, 0x20, 0x00, 0x00, // "Acme  "
                            0x50, 0x65, 0x6E, 0x01, 0x44, 0x72, 0x69, 0x76, // "Pen\1Driv"
                            0x65, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // "e"
                            0x31, 0x2E, 0x32, 0x33};                        // "1.23"
    Bytes data(36, 0xEE);
    ASSERT_TRUE(Send(Cdb({0x12, 0, 0, 0, 0x24}), DataDirection::In, data).Good());
    EXPECT_EQ(data, expected);
    // The same 36 bytes can be had without sending a command, and the two ways must agree.
    const auto standard = C().StandardInquiry();
    EXPECT_EQ(Bytes(standard.begin(), standard.end()), expected);
}

TEST(InquiryIdentity, ReadsTheWholeFieldsOfAnAnswer) {
    machine::controller::InquiryAnswer answer{};
    // Built from its pieces so the zero bytes inside stay.
    const std::string fields = std::string("VENDOR") + '\0' + '\0' + "PRODUCT TEXT    REV1";
    // The fields start after the eight header bytes: 8 + 16 + 4 = 28 bytes fill positions 8 to 35
    // exactly. The reader must cut them at these fixed widths and keep zero bytes and trailing
    // blanks, not stop at the first zero.
    std::copy(fields.begin(), fields.end(), answer.begin() + 8);
    const machine::InquiryIdentity id = machine::ReadInquiryIdentity(answer);
    EXPECT_EQ(id.vendor, std::string("VENDOR") + '\0' + '\0');
    EXPECT_EQ(id.product, "PRODUCT TEXT    ");
    EXPECT_EQ(id.revision, "REV1");
}

TEST_F(FlashControllerTest, CapacityGeometryAndSerialAnswers) {
    Start({});
    Bytes unit0 = Read({0x25, 0, 0, 0, 0, 0, 0, 0, 0x01}, 0);
    Bytes unit1 = Read({0x25, 0, 0, 0, 0, 0, 0, 0, 0x01}, 1);
    // 0x3C000 and 0x14000 sectors of 512 bytes.
    EXPECT_EQ(Bytes(unit0.begin(), unit0.begin() + 8),
              (Bytes{0x00, 0x03, 0xBF, 0xFF, 0x00, 0x00, 0x02, 0x00}));
    // The first four bytes are the number of the last sector, high byte first, so one less than
    // the count: 0x14000 - 1 = 0x13FFF here and 0x3C000 - 1 = 0x3BFFF for unit 0. The other four
    // give the sector size, 0x200 = 512.
    EXPECT_EQ(Bytes(unit1.begin(), unit1.begin() + 8),
              (Bytes{0x00, 0x01, 0x3F, 0xFF, 0x00, 0x00, 0x02, 0x00}));

    for (int unit : {0, 1}) {
        SCOPED_TRACE(unit);
        Bytes geometry = Read({0x9A}, unit);
        // Read with the low byte first, the four bytes from offset 7 are 0x0003C000, the sector
        // count of unit 0. Unit 1 gives the same answer although its capacity is smaller.
        EXPECT_EQ(geometry, Block({{7, {0x00, 0xC0, 0x03, 0x00}}}));
        Bytes serial = Read({0x9C, 0x09, 0, 0, 0x01}, unit);
        // Each character of the serial takes two bytes, the second one zero, starting at offset
        // 130. Comparing the whole block also checks that everything around it is written as zero.
        EXPECT_EQ(serial,
                  Block({{130, {'1', 0, 'a', 0, '2', 0, 'b', 0, '3', 0, 'c', 0, '4', 0, 'd', 0}}}));
    }
}

TEST_F(FlashControllerTest, StatusAnswerForEachState) {
    struct Case {
        const char* name;
        FlashController::Secrets secrets;
        std::optional<std::uint8_t> override;
        Bytes expected;
    };
    // Byte 0 is the number of wrong attempts, byte 128 the state, byte 256 the hint length with
    // the hint behind it. The length byte cannot exceed 255, so a hint of 300 is cut there: 256 +
    // 1 + 255 = 512 fills the block to its last byte.
    const Case cases[] = {
        {"no password", {}, std::nullopt, Block({{128, {0xC0}}})},
        {"locked, two wrong", Protected("secret12", true, 2), std::nullopt,
         Block({{0, {0x02}}, {128, {0xB0}}, {256, Cat({{0x06}, Text("my pet")})}})},
        {"unlocked", Protected("secret12", false), std::nullopt,
         Block({{128, {0xA0}}, {256, Cat({{0x06}, Text("my pet")})}})},
        {"faulty firmware", {}, std::uint8_t{0x00}, Block({})},
        {"hint of 255 bytes kept whole, longer cut",
         {"pw", std::string(300, 'h'), 0, true},
         std::nullopt,
         Block({{128, {0xB0}}, {256, Cat({{0xFF}, Bytes(255, 'h')})}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlashController::Settings settings;
        // With a value set, the status byte no longer follows the lock state: the case with 0x00
        // has no password and would otherwise show 0xC0.
        settings.statusByteOverride = c.override;
        Start(c.secrets, settings);
        EXPECT_EQ(Read({0x75}), c.expected);
    }
}

TEST_F(FlashControllerTest, PostLoginRequestAnswersZeros) {
    Start(Protected());
    EXPECT_EQ(Read({0xF8, 0x51, 0xFF}), Bytes(512, 0));
}

TEST_F(FlashControllerTest, RefusesWhatItDoesNotKnow) {
    FlashController::Settings oneUnit;
    oneUnit.unitCount = 1;
    Start(Protected());
    struct Case {
        const char* name;
        Bytes cdb;
        DataDirection direction;
        std::size_t size;
        int unit;
        std::uint8_t key, asc;
    };
    const Case cases[] = {
        {"READ(10)", Cdb({0x28}), DataDirection::In, 512, 0, 0x05, 0x20},
        {"REQUEST SENSE", Cdb({0x03}), DataDirection::In, 512, 0, 0x05, 0x20},
        {"empty CDB", {}, DataDirection::None, 0, 0, 0x05, 0x20},
        {"third unit", Cdb({0x00}), DataDirection::None, 0, 2, 0x05, 0x25},
        {"negative unit", Cdb({0x75}), DataDirection::In, 512, -1, 0x05, 0x25},
        {"serial without subcommand", Cdb({0x9C}), DataDirection::In, 512, 0, 0x05, 0x24},
        {"post-login with other bytes", Cdb({0xF8, 0x51}), DataDirection::In, 512, 0, 0x05, 0x24},
        {"status into a short buffer", Cdb({0x75}), DataDirection::In, 511, 0, 0x05, 0x24},
        {"status as data out", Cdb({0x75}), DataDirection::Out, 512, 0, 0x05, 0x24},
        {"capacity into 4 bytes", Cdb({0x25}), DataDirection::In, 4, 0, 0x05, 0x24},
        {"capacity from a 6-byte CDB", Bytes(6, 0x25), DataDirection::In, 8, 0, 0x05, 0x24},
        {"test unit ready with data", Cdb({0x00}), DataDirection::In, 512, 0, 0x05, 0x24},
        {"login as data in", Cdb({0x74}), DataDirection::In, 512, 0, 0x05, 0x24},
        {"login of 511 bytes", Cdb({0x74}), DataDirection::Out, 511, 0, 0x05, 0x1A},
        {"set of 1024 bytes", Cdb({0x71}), DataDirection::Out, 1024, 0, 0x05, 0x1A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data(c.size, 0xEE);
        // Outgoing buffers of 512 bytes or more start with a valid block holding the right
        // password. The set of 1024 bytes is thus refused for its size and not for its contents.
        if (c.size >= 512 && c.direction == DataDirection::Out) {
            std::copy(kSecret12.begin(), kSecret12.end(), data.begin());
        }
        ExpectCheck(Send(c.cdb, c.direction, data, c.unit), c.key, c.asc, 0x00);
        if (c.direction == DataDirection::In) {
            EXPECT_EQ(data, Bytes(c.size, 0xEE)) << "nothing written";
        }
    }
    // None of the refused commands may count as a wrong password or move the lock, the login ones
    // included.
    ExpectState(ControllerLock::Locked, 0);

    // With one unit, number 1 is refused just as number 2 was before, while unit 0 still answers.
    // A unit count the firmware does not support is stopped in the constructor.
    Start(Protected(), oneUnit);
    Bytes none;
    ExpectCheck(Send(Cdb({0x00}), DataDirection::None, none, 1), 0x05, 0x25, 0x00);
    EXPECT_TRUE(Send(Cdb({0x00}), DataDirection::None, none, 0).Good());
    FlashController::Settings threeUnits;
    threeUnits.unitCount = 3;
    EXPECT_THROW(FlashController(threeUnits, {}), std::invalid_argument);
}

TEST_F(FlashControllerTest, NotReadyAfterEachPowerOnAndSilentWithoutPower) {
    FlashController::Settings settings;
    settings.notReadyAfterPowerOn = 2;
    Start({}, settings);
    Bytes none;
    // The second round shows that the count of not-ready answers starts again with each power-on
    // and is not spent once for good.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ExpectCheck(Send(Cdb({0x00}), DataDirection::None, none), 0x02, 0x04, 0x01);
        // The empty buffer matters: this command accepts data in with nothing to transfer, but is
        // refused with 512 bytes. Both forms use up the same count of two.
        ExpectCheck(Send(Cdb({0x00}), DataDirection::In, none), 0x02, 0x04, 0x01);
        EXPECT_TRUE(Send(Cdb({0x00}), DataDirection::In, none).Good());
        EXPECT_TRUE(Send(Cdb({0x00}), DataDirection::None, none).Good());
        C().PowerOff();
        EXPECT_FALSE(Send(Cdb({0x00}), DataDirection::None, none).answered);
        C().PowerOn();
    }
}

// --- passwords ---------------------------------------------------------------------------------

TEST_F(FlashControllerTest, LoginOpensWithTheRightPasswordOnly) {
    Start(Protected());
    // A wrong password gets good status as well. The raised count and the unchanged lock are the
    // only signs that it failed.
    EXPECT_TRUE(Login(kAbcd).Good());
    ExpectState(ControllerLock::Locked, 1);
    EXPECT_TRUE(m_changes.empty());

    EXPECT_TRUE(Login(kSecret12).Good());
    ExpectState(ControllerLock::Unlocked, 0);
    EXPECT_EQ(m_changes, (std::vector<bool>{true}));

    EXPECT_TRUE(Login(kSecret12).Good()); // already open: no news
    // The lock password closes an open area and counts as a wrong one.
    EXPECT_TRUE(Login(kDummy).Good());
    ExpectState(ControllerLock::Locked, 1);
    // Exactly two entries, so the repeated login on an open area reported nothing.
    EXPECT_EQ(m_changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(Read({0x75})[0], 0x01);
    EXPECT_EQ(Read({0x75})[128], 0xB0);
}

TEST_F(FlashControllerTest, OneCharacterPasswordTravelsWithItsTerminator) {
    // The block says length 2, covering "x" and a zero byte, while the stored password is just
    // "x". The login works only if the terminator is dropped before comparing.
    Start(Protected("x"));
    EXPECT_TRUE(Login(kX).Good());
    ExpectState(ControllerLock::Unlocked, 0);
}

TEST_F(FlashControllerTest, MalformedLoginIsRefusedAndNotCounted) {
    Start(Protected());
    ExpectCheck(Login(Mutated(kSecret12, 153, 0xA4)), 0x05, 0x26, 0x00); // seed copies differ
    ExpectCheck(Login(LongPasswordBlock(111)), 0x05, 0x26, 0x00);
    // Both refusals above come before any password is compared, so they do not bring the lockout
    // nearer.
    ExpectState(ControllerLock::Locked, 0);
}

TEST_F(FlashControllerTest, ThreeWrongPasswordsLockOutUntilPowerIsLost) {
    Start(Protected());
    // Three is the limit. The third wrong password is still accepted with good status; the
    // refusals start with the login after it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Login(kAbcd).Good());
    }
    ExpectState(ControllerLock::Locked, 3);
    // Nothing is taken now, the right password neither, and nothing is counted.
    ExpectCheck(Login(kSecret12), 0x07, 0x74, 0x71);
    ExpectCheck(Login(kAbcd), 0x07, 0x74, 0x71);
    ExpectState(ControllerLock::Locked, 3);
    EXPECT_EQ(Read({0x75})[0], 0x03);
    EXPECT_TRUE(m_changes.empty());

    C().PowerOff();
    C().PowerOn();
    // Losing power clears the count but not the password, so the area is closed and the right
    // password works again.
    ExpectState(ControllerLock::Locked, 0);
    EXPECT_TRUE(Login(kSecret12).Good());
    ExpectState(ControllerLock::Unlocked, 0);
}

TEST_F(FlashControllerTest, CountFromSecretsHoldsUntilFirstPowerOff) {
    // Starting at two, a single wrong login reaches the limit. This also shows that the power-on
    // inside Start leaves the given count alone.
    Start(Protected("secret12", true, 2));
    EXPECT_TRUE(Login(kAbcd).Good());
    ExpectCheck(Login(kSecret12), 0x07, 0x74, 0x71);
    C().PowerOn(); // a second power-on without power loss changes nothing
    ExpectCheck(Login(kSecret12), 0x07, 0x74, 0x71);
    C().PowerOff();
    C().PowerOn();
    EXPECT_TRUE(Login(kSecret12).Good());
}

TEST_F(FlashControllerTest, PowerLossClosesAnOpenArea) {
    Start(Protected("secret12", false));
    C().PowerOff();
    ExpectState(ControllerLock::Locked, 0);
    // The area closes without a report: the listener hears of changes made by logins, not of this
    // one.
    EXPECT_TRUE(m_changes.empty());

    // Without a password there is nothing to lock, so the state after power loss stays NoPassword
    // instead of becoming Locked.
    Start({});
    C().PowerOff();
    ExpectState(ControllerLock::NoPassword, 0);
}

TEST_F(FlashControllerTest, LoginWithoutPasswordChangesNothing) {
    Start({});
    // With no password set, a login is neither right nor wrong: even the block with an empty
    // password opens nothing, counts nothing and reports nothing.
    EXPECT_TRUE(Login(kAbcd).Good());
    EXPECT_TRUE(Login(kEmpty).Good());
    ExpectState(ControllerLock::NoPassword, 0);
    EXPECT_TRUE(m_changes.empty());
}

TEST_F(FlashControllerTest, SetPasswordThenReadItBack) {
    Start({});
    // Setting a first password needs no login before it and leaves the area open. It closes at the
    // next wrong password or power loss.
    EXPECT_TRUE(Set(kSecret12).Good());
    ExpectState(ControllerLock::Unlocked, 0);
    EXPECT_EQ(Read({0x75}), Block({{128, {0xA0}}, {256, Cat({{0x06}, Text("my pet")})}}));
    EXPECT_TRUE(m_changes.empty()); // open before and after

    // The new password is the one that counts from now on.
    EXPECT_TRUE(Set(kX).Good());
    EXPECT_EQ(C().Password(), "x");
    EXPECT_EQ(C().Hint(), "cat");
    // The old password now counts as a wrong one and closes the area, so the login with kX that
    // follows has to open it again.
    EXPECT_TRUE(Login(kSecret12).Good());
    ExpectState(ControllerLock::Locked, 1);
    EXPECT_TRUE(Login(kX).Good());
    ExpectState(ControllerLock::Unlocked, 0);

    // An empty password removes it.
    EXPECT_TRUE(Set(kEmpty).Good());
    // State 0xC0 is the one for no password. The hint sent along is stored and shown all the same.
    EXPECT_EQ(Read({0x75}), Block({{128, {0xC0}}, {256, Cat({{0x04}, Text("gone")})}}));
}

TEST_F(FlashControllerTest, SetIsRefusedWhileClosedLockedOutOrMalformed) {
    struct Case {
        const char* name;
        FlashController::Secrets secrets;
        Bytes block;
        std::uint8_t key, asc, ascq;
    };
    // The middle case is built from secrets, because logins cannot lead to it: a wrong password
    // closes an open area, so three of them would leave it locked. It shows that the attempt limit
    // blocks a change even while the area is open.
    const Case cases[] = {
        {"locked", Protected(), kAbcd, 0x07, 0x74, 0x71},
        {"locked out while open", Protected("secret12", false, 3), kAbcd, 0x07, 0x74, 0x71},
        {"signature sent unmasked", Protected("secret12", false), Mutated(kSecret12, 141, 0x56),
         0x05, 0x26, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.secrets);
        ExpectCheck(Set(c.block), c.key, c.asc, c.ascq);
        // A refused set must change neither value; a new hint beside the old password would
        // mislead the owner.
        EXPECT_EQ(C().Password(), "secret12");
        EXPECT_EQ(C().Hint(), "my pet");
    }
}

} // namespace
