// Decoding of the status answer, both forms, against hand-built answers.
#include "disk/DiskStatus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// An answer whose unread bytes are all 5A, so a decoder that reads past its fields shows.
std::vector<BYTE> Answer(BYTE count, BYTE statusByte, BYTE hintLength, const std::string& hint) {
    // Layout used here: count at 0, status at 128, hint length at 256, hint text from 257. That
    // leaves 512 - 257 = 255 bytes, just enough for the longest hint a one-byte length can
    // announce; a longer one would make the memcpy write past the vector.
    std::vector<BYTE> answer(512, 0x5A);
    answer[0] = count;
    answer[128] = statusByte;
    answer[256] = hintLength;
    std::memcpy(answer.data() + 257, hint.data(), hint.size());
    return answer;
}

// Both flags start true so that clearing them shows, and the count 1 and hint "old" differ from
// the 2 and "pet" that the first test decodes.
DiskStatus Previous() {
    DiskStatus status;
    status.isLocked = true;
    status.hasPassword = true;
    status.failedAttempts = 1;
    status.hint = "old";
    return status;
}

struct Case {
    BYTE statusByte;
    bool ok;
    bool isLocked;
    bool hasPassword;
};

} // namespace

TEST(DiskStatusDecode, LockStatesAndOtherBytes) {
    // 0xC0 means no password, 0xB0 a password and locked, 0xA0 a password but open. The two
    // remaining values stand for bytes the decoder must reject.
    const Case cases[] = {
        {0xC0, true, false, false},  {0xB0, true, true, true},    {0xA0, true, false, true},
        {0x00, false, false, false}, {0xFF, false, false, false},
    };
    for (const auto& c : cases) {
        // The cast makes the trace print a number; a BYTE would come out as a raw character.
        SCOPED_TRACE(static_cast<int>(c.statusByte));
        auto answer = Answer(2, c.statusByte, 3, "pet");

        // Each form decodes into its own copy of the old status, so a field written by one cannot
        // hide what the other left alone.
        DiskStatus full = Previous();
        EXPECT_EQ(DecodeStatusAnswer(answer.data(), full, StatusForm::Full), c.ok);
        DiskStatus shortForm = Previous();
        EXPECT_EQ(DecodeStatusAnswer(answer.data(), shortForm, StatusForm::Short), c.ok);

        if (c.ok) {
            EXPECT_EQ(full.isLocked, c.isLocked);
            EXPECT_EQ(full.hasPassword, c.hasPassword);
            EXPECT_EQ(full.failedAttempts, 2);
            EXPECT_EQ(full.hint, "pet");
            EXPECT_EQ(shortForm.isLocked, c.isLocked);
            EXPECT_EQ(shortForm.hasPassword, c.hasPassword);
            EXPECT_EQ(shortForm.failedAttempts, 2);
            EXPECT_EQ(shortForm.hint, "old"); // the short form never reads the hint
        } else {
            // Full: nothing changes. Short: flags cleared, count and hint kept.
            EXPECT_TRUE(full.isLocked);
            EXPECT_TRUE(full.hasPassword);
            EXPECT_EQ(full.failedAttempts, 1);
            EXPECT_EQ(full.hint, "old");
            EXPECT_FALSE(shortForm.isLocked);
            EXPECT_FALSE(shortForm.hasPassword);
            EXPECT_EQ(shortForm.failedAttempts, 1);
            EXPECT_EQ(shortForm.hint, "old");
        }
    }
}

TEST(DiskStatusDecode, CountIsAnUnsignedByte) {
    // 0x80 and 0xFF tell signed from unsigned: they must come out as 128 and 255, not as -128 and
    // -1.
    for (BYTE count : {0x00, 0x03, 0x80, 0xFF}) {
        DiskStatus status;
        auto answer = Answer(count, 0xB0, 0, "");
        ASSERT_TRUE(DecodeStatusAnswer(answer.data(), status, StatusForm::Short));
        EXPECT_EQ(status.failedAttempts, static_cast<int>(count));
    }
}

TEST(DiskStatusDecode, HintLengths) {
    const std::string full255(255, 'h');
    // The length is what the answer claims and the bytes are what really follows it, so the two
    // may disagree. Bytes holding a zero need the explicit size, since a plain literal would end
    // at the zero.
    struct HintCase {
        BYTE length;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {0, "zz", ""},                       // length 0: empty whatever follows
        {5, std::string("ab\0cd", 5), "ab"}, // cut at a zero byte
        {3, "abcdef", "abc"},                // only the given length
        {255, full255, full255},             // the longest hint, whole
        {4, std::string("\xB1\x4B\xBD\x58", 4), "\xB1\x4B\xBD\x58"}, // bytes as they are
    };
    for (const auto& c : cases) {
        DiskStatus status = Previous();
        // Status 0xA0 is one the decoder accepts, so the hint is reached. Because the status
        // starts with "old", the zero-length row proves that the hint is replaced and not merely
        // skipped.
        auto answer = Answer(0, 0xA0, c.length, c.bytes);
        ASSERT_TRUE(DecodeStatusAnswer(answer.data(), status, StatusForm::Full));
        EXPECT_EQ(status.hint.Std(), c.expected);
    }
}

TEST(DiskStatusDecode, FailedReadClearsFlagsOnlyInTheShortForm) {
    // A failed read leaves the same result as an unknown status byte: the full form keeps the old
    // flags, the short form drops them.
    DiskStatus full = Previous();
    ApplyFailedStatusRead(full, StatusForm::Full);
    EXPECT_TRUE(full.isLocked);
    EXPECT_TRUE(full.hasPassword);

    DiskStatus shortForm = Previous();
    ApplyFailedStatusRead(shortForm, StatusForm::Short);
    EXPECT_FALSE(shortForm.isLocked);
    EXPECT_FALSE(shortForm.hasPassword);
    EXPECT_EQ(shortForm.failedAttempts, 1);
    EXPECT_EQ(shortForm.hint, "old");
}
