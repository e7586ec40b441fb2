/*
 * Models the firmware of a password-guarded flash disk that answers SCSI commands. Execute looks
 * the opcode up in a table, checks the command's length and data phase against the entry found,
 * and only then calls the handler, so handlers can index the command bytes and the buffer. Login
 * and SetPassword both read their input through ParsePasswordBlock and change the stored secrets
 * that ReadStatus reports. Execute gives no answer until PowerOn has been called, and PowerOff
 * resets the lock state for the next plug-in.
 */
#include "platform/machine/FlashController.h"

#include "platform/machine/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace machine {

using namespace controller;

namespace {

// Additional sense codes this firmware reports.
constexpr std::uint8_t kAscParameterListLength = 0x1A;
constexpr std::uint8_t kAscInvalidOpcode = 0x20;
constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;
constexpr std::uint8_t kAscLunNotSupported = 0x25;
constexpr std::uint8_t kAscInvalidFieldInParameters = 0x26;
constexpr std::uint8_t kAscNotReady = 0x04;
constexpr std::uint8_t kAscqBecomingReady = 0x01;
constexpr std::uint8_t kAscAccessNotAuthorized = 0x74;
constexpr std::uint8_t kAscqAccessNotAuthorized = 0x71;

constexpr std::size_t kSixByteCdb = 6;
constexpr std::size_t kTenByteCdb = 10;

// READ CAPACITY answer.
constexpr std::size_t kCapacitySize = 8;
constexpr std::size_t kCapacityLastLbaOffset = 0;
constexpr std::size_t kCapacityBlockLengthOffset = 4;
constexpr std::uint32_t kSectorSize = 512;

ScsiResult IllegalRequest(std::uint8_t asc) {
    return ScsiResult::Check(scsi::kSenseIllegalRequest, asc);
}

ScsiResult AccessRefused() {
    return ScsiResult::Check(scsi::kSenseDataProtect, kAscAccessNotAuthorized,
                             kAscqAccessNotAuthorized);
}

// Copies a text into a field, zero-padded, cut to the field's size.
void PutField(std::span<std::uint8_t> data, std::size_t offset, std::size_t size,
              std::string_view text) {
    // The whole field is zeroed first, so a short text leaves no old bytes behind it: "Velta" in
    // an 8-byte field ends in three zeros. A text that fills the field has no terminating zero.
    std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(offset), size, 0);
    std::copy_n(text.begin(), std::min(size, text.size()),
                data.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Every answer is the controller's whole block: nothing of the host's buffer shows through.
std::span<std::uint8_t> ClearBlock(std::span<std::uint8_t> data) {
    // The span must hold at least one block, as first() does not check. CheckTransfer has made
    // sure of that for the commands whose handlers call this.
    auto block = data.first(kBlockSize);
    std::fill(block.begin(), block.end(), 0);
    return block;
}

// Picks the one seed bit that belongs to position i, left in its own place, so the mask is either
// zero or a single bit and repeats every eight bytes. Seed 0x05 gives 0x01, 0x00, 0x04, then five
// zeros, and 0x01 again at position 8.
std::uint8_t BitMask(std::uint8_t seed, std::size_t i) {
    return static_cast<std::uint8_t>(seed & (1u << (i % 8)));
}

// XOR is its own inverse, so the same step masks and unmasks. With seed 0x05 the bytes 60 62 67
// become 61 62 63, the text "abc". Positions count from the start of the field, not of the block.
std::string Unmask(std::span<const std::uint8_t> field, std::uint8_t seed) {
    std::string text(field.size(), '\0');
    for (std::size_t i = 0; i < field.size(); ++i) {
        text[i] = static_cast<char>(field[i] ^ BitMask(seed, i));
    }
    return text;
}

bool AllZero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Reads two bytes from `at`; the caller keeps both inside the block.
bool HasMarkers(std::span<const std::uint8_t> block, std::size_t at) {
    return block[at] == kMarker1 && block[at + 1] == kMarker2;
}

} // namespace

// Walks the block from front to back. The password and the signature vary in place, so `at` moves
// past each field as it is checked, while the hint and its length sit at fixed offsets. One broken
// rule rejects the whole block, so callers never see half-filled fields.
std::optional<PasswordBlockFields> ParsePasswordBlock(std::span<const std::uint8_t> block) {
    // The size is tested first, since the reads that follow, beginning with first(), rely on a
    // full block.
    if (block.size() != kBlockSize || !AllZero(block.first(kBlockSeedOffset))) {
        return std::nullopt;
    }
    const std::uint8_t seed = block[kBlockSeedOffset];
    const std::size_t passwordLength = block[kBlockPasswordLengthOffset];
    // This limit also caps how far the password can push the markers and signature that follow it.
    if (passwordLength > kMaxPasswordLength) {
        return std::nullopt;
    }
    PasswordBlockFields fields;
    std::size_t at = kBlockPasswordOffset;
    // The terminator is recognisable only after unmasking, so the cut comes second. A two-byte
    // field holding "a" and a zero becomes "a"; with no zero, find returns npos, the largest
    // value, and min keeps the full length.
    fields.password = Unmask(block.subspan(at, passwordLength), seed);
    // A one-character password travels with its terminating zero.
    fields.password.resize(std::min(fields.password.size(), fields.password.find('\0')));
    at += passwordLength;
    if (!HasMarkers(block, at)) {
        return std::nullopt;
    }
    at += kMarkerSize;
    const std::string_view expected = kVendorSignature;
    const std::size_t signatureLength = block[at++];
    // Once the length matches, the read below has the size of the known signature, whatever the
    // host sent.
    if (signatureLength != expected.size()) {
        return std::nullopt;
    }
    fields.signature = Unmask(block.subspan(at, signatureLength), seed);
    if (fields.signature != expected) {
        return std::nullopt;
    }
    at += signatureLength;
    // The seed is repeated in the clear after the second pair of markers and must equal the first
    // copy.
    if (!HasMarkers(block, at) || block[at + kMarkerSize] != seed) {
        return std::nullopt;
    }
    at += kMarkerSize + 1;
    const std::size_t hintLength = block[kBlockHintLengthOffset];
    const auto hint = block.subspan(kBlockHintOffset, hintLength);
    // Here `at` is the first byte after the seed copy. The gap up to the hint length and
    // everything behind the hint must be zero, so stray bytes make the block malformed.
    if (!AllZero(block.subspan(at, kBlockHintLengthOffset - at)) ||
        !AllZero(block.subspan(kBlockHintOffset + hintLength))) {
        return std::nullopt;
    }
    // The hint is taken as it stands; only the password and the signature are masked.
    fields.hint.assign(hint.begin(), hint.end());
    return fields;
}

FlashController::FlashController(Settings settings, Secrets secrets)
    : m_settings(std::move(settings)), m_secrets(std::move(secrets)) {
    // The upper limit is the size of unitSectors, which lets ReadCapacity index that array with
    // any unit Execute accepts. The check reads the member because the parameter has been moved
    // from.
    if (m_settings.unitCount < 1 ||
        m_settings.unitCount > static_cast<int>(m_settings.unitSectors.size())) {
        throw std::invalid_argument("a flash disk has one or two units");
    }
}

// The table is static, so the returned pointer stays valid after the call; an unknown opcode gives
// null. INQUIRY has length 0 because its handler limits the copy itself and takes a buffer of any
// size.
const FlashController::Command* FlashController::FindCommand(std::uint8_t opcode) {
    static const std::array<Command, 9> kCommands{{
        {scsi::kOpTestUnitReady, kSixByteCdb, Transfer::None, 0, &FlashController::TestUnitReady},
        {scsi::kOpInquiry, kSixByteCdb, Transfer::In, 0, &FlashController::Inquiry},
        {scsi::kOpReadCapacity, kTenByteCdb, Transfer::In, kCapacitySize,
         &FlashController::ReadCapacity},
        {kOpSetPassword, kTenByteCdb, Transfer::Out, kBlockSize, &FlashController::SetPassword},
        {kOpLogin, kTenByteCdb, Transfer::Out, kBlockSize, &FlashController::Login},
        {kOpReadStatus, kTenByteCdb, Transfer::In, kBlockSize, &FlashController::ReadStatus},
        {kOpReadGeometry, kTenByteCdb, Transfer::In, kBlockSize, &FlashController::ReadGeometry},
        {kOpReadSerial, kTenByteCdb, Transfer::In, kBlockSize, &FlashController::ReadSerial},
        {kOpPostLogin, kTenByteCdb, Transfer::In, kBlockSize, &FlashController::PostLogin},
    }};
    auto it = std::find_if(kCommands.begin(), kCommands.end(),
                           [opcode](const Command& c) { return c.opcode == opcode; });
    return it == kCommands.end() ? nullptr : &*it;
}

// The data phase must be the one the command defines; anything else is refused before the
// command runs, so no handler ever touches bytes the host did not offer.
std::optional<ScsiResult>
FlashController::CheckTransfer(const Command& command, DataDirection direction, std::size_t size) {
    // An incoming answer may be offered more room than it needs, but outgoing data must match to
    // the byte: one byte more or less than a block is refused with its own sense code.
    switch (command.transfer) {
    // The direction is ignored here, since without data it has no meaning.
    case Transfer::None:
        if (size != 0) {
            return IllegalRequest(kAscInvalidFieldInCdb);
        }
        break;
    case Transfer::In:
        if (direction != DataDirection::In || size < command.length) {
            return IllegalRequest(kAscInvalidFieldInCdb);
        }
        break;
    case Transfer::Out:
        if (direction != DataDirection::Out) {
            return IllegalRequest(kAscInvalidFieldInCdb);
        }
        if (size != command.length) {
            return IllegalRequest(kAscParameterListLength);
        }
        break;
    }
    return std::nullopt;
}

ScsiResult FlashController::Execute(int unit, std::span<const std::uint8_t> cdb,
                                    DataDirection direction, std::span<std::uint8_t> data) {
    // The checks run from the outside in, and their order decides which error the host sees: an
    // unknown opcode sent to a unit that does not exist reports the unit, not the opcode.
    if (!m_bPowered) {
        return ScsiResult::NoAnswer();
    }
    if (unit < 0 || unit >= m_settings.unitCount) {
        return IllegalRequest(kAscLunNotSupported);
    }
    // The one place where whatever this firmware does not know is refused.
    const Command* command = cdb.empty() ? nullptr : FindCommand(cdb[0]);
    if (command == nullptr) {
        return IllegalRequest(kAscInvalidOpcode);
    }
    // Handlers read CDB bytes by fixed index, so a short command has to stop here.
    if (cdb.size() < command->minCdbLength) {
        return IllegalRequest(kAscInvalidFieldInCdb);
    }
    if (auto refused = CheckTransfer(*command, direction, data.size())) {
        return *refused;
    }
    return (this->*command->handler)(unit, cdb, data);
}

void FlashController::PowerOn() {
    m_bPowered = true;
    // The countdown starts afresh at each power-on, whatever was left of the last one.
    m_notReadyLeft = m_settings.notReadyAfterPowerOn;
}

void FlashController::PowerOff() {
    m_bPowered = false;
    // Without a password the flag has no effect on Lock, so it is left as it is.
    if (HasPassword()) {
        m_secrets.locked = true;
    }
    m_secrets.failedAttempts = 0;
}

// The absence of a password outranks the stored flag, which may still say locked on such a disk.
ControllerLock FlashController::Lock() const {
    if (!HasPassword()) {
        return ControllerLock::NoPassword;
    }
    return m_secrets.locked ? ControllerLock::Locked : ControllerLock::Unlocked;
}

void FlashController::SetOpen(bool open) {
    // The comparison uses IsOpen rather than the flag, because a disk without a password is open
    // whatever the flag says. A second wrong password in a row therefore does not call the
    // listener again. The flag is stored before the call, so a listener that asks for Lock gets
    // the new state.
    const bool wasOpen = IsOpen();
    m_secrets.locked = !open;
    if (IsOpen() != wasOpen && m_lockChanged) {
        m_lockChanged(IsOpen());
    }
}

// Only TEST UNIT READY reports the start-up time; the vendor commands answer at once, as
// the hosts read the status right after a plug-in without waiting for readiness.
ScsiResult FlashController::TestUnitReady(int, std::span<const std::uint8_t>,
                                          std::span<std::uint8_t>) {
    // Each refused call uses up one count: with notReadyAfterPowerOn at 2, the first two calls
    // report not ready and the third succeeds.
    if (m_notReadyLeft > 0) {
        --m_notReadyLeft;
        return ScsiResult::Check(scsi::kSenseNotReady, kAscNotReady, kAscqBecomingReady);
    }
    return ScsiResult::Ok();
}

// The allocation length bounds the answer as the standard says: 0 means no data, with good
// status. The NT host asks that way and only looks at the status; the 9x host asks for 36.
ScsiResult FlashController::Inquiry(int, std::span<const std::uint8_t> cdb,
                                    std::span<std::uint8_t> data) {
    if ((cdb[kInquiryEvpdByte] & kInquiryEvpdBit) != 0 || cdb[kInquiryPageByte] != 0) {
        return IllegalRequest(kAscInvalidFieldInCdb);
    }
    const controller::InquiryAnswer answer = StandardInquiry();
    const std::size_t allocation = GetBe16(cdb.data() + kInquiryAllocationOffset);
    // The smallest of the three sizes wins, so the copy overruns neither the answer nor the
    // buffer. An allocation length of 36 with a 20-byte buffer copies at most 20 bytes.
    std::copy_n(answer.begin(), std::min({allocation, answer.size(), data.size()}), data.begin());
    return ScsiResult::Ok();
}

// This firmware pads its identification (Settings) with zero bytes rather than spaces.
controller::InquiryAnswer FlashController::StandardInquiry() const {
    controller::InquiryAnswer answer{};
    answer[kInquiryRemovableByte] = kInquiryRemovable;
    answer[kInquiryVersionByte] = kInquiryVersionScsi2;
    answer[kInquiryFormatByte] = kInquiryResponseFormat;
    // The field counts the bytes that follow it, so it leaves out itself and everything before it.
    // In a 36-byte answer with the field at byte 4, the value is 31.
    answer[kInquiryAdditionalLengthByte] = kInquirySize - (kInquiryAdditionalLengthByte + 1);
    PutField(answer, kInquiryVendorOffset, kInquiryVendorSize, m_settings.vendor);
    PutField(answer, kInquiryProductOffset, kInquiryProductSize, m_settings.product);
    PutField(answer, kInquiryRevisionOffset, kInquiryRevisionSize, m_settings.revision);
    return answer;
}

// Each string keeps its field's full size, including the padding zeros, so its length is not that
// of the visible text.
InquiryIdentity ReadInquiryIdentity(const controller::InquiryAnswer& answer) {
    auto field = [&](std::size_t offset, std::size_t size) {
        return std::string(answer.begin() + static_cast<std::ptrdiff_t>(offset),
                           answer.begin() + static_cast<std::ptrdiff_t>(offset + size));
    };
    return {field(kInquiryVendorOffset, kInquiryVendorSize),
            field(kInquiryProductOffset, kInquiryProductSize),
            field(kInquiryRevisionOffset, kInquiryRevisionSize)};
}

ScsiResult FlashController::ReadCapacity(int unit, std::span<const std::uint8_t>,
                                         std::span<std::uint8_t> data) {
    const std::uint32_t sectors = m_settings.unitSectors[static_cast<std::size_t>(unit)];
    // The answer holds the last sector's address, not the count: 0x00014000 sectors give
    // 0x00013FFF. An empty unit reports 0, as subtracting one would wrap to 0xFFFFFFFF.
    PutBe32(data.data() + kCapacityLastLbaOffset, sectors == 0 ? 0 : sectors - 1);
    PutBe32(data.data() + kCapacityBlockLengthOffset, kSectorSize);
    return ScsiResult::Ok();
}

ScsiResult FlashController::ReadStatus(int, std::span<const std::uint8_t>,
                                       std::span<std::uint8_t> data) {
    auto block = ClearBlock(data);
    // The count travels in one byte, so a larger starting value given in Secrets reads as 255
    // instead of wrapping.
    block[kStatusCountOffset] =
        static_cast<std::uint8_t>(std::clamp(m_secrets.failedAttempts, 0, 0xFF));
    switch (Lock()) {
    case ControllerLock::NoPassword:
        block[kStatusByteOffset] = kStatusNoPassword;
        break;
    case ControllerLock::Locked:
        block[kStatusByteOffset] = kStatusLocked;
        break;
    case ControllerLock::Unlocked:
        block[kStatusByteOffset] = kStatusUnlocked;
        break;
    }
    // Applied after the real status, so only this byte changes; the count, the hint and the lock
    // itself stay true.
    if (m_settings.statusByteOverride) {
        block[kStatusByteOffset] = *m_settings.statusByteOverride;
    }
    const std::size_t hintLength = std::min(m_secrets.hint.size(), kMaxHintLength);
    block[kStatusHintLengthOffset] = static_cast<std::uint8_t>(hintLength);
    std::copy_n(m_secrets.hint.begin(), hintLength, block.begin() + kStatusHintOffset);
    return ScsiResult::Ok();
}

// Whichever unit is asked, the geometry gives the first unit's size.
ScsiResult FlashController::ReadGeometry(int, std::span<const std::uint8_t>,
                                         std::span<std::uint8_t> data) {
    auto block = ClearBlock(data);
    // This is the sector count itself in little-endian order, unlike READ CAPACITY, which gives
    // the last address in big-endian. For 0x0003C000 sectors the bytes are 00 C0 03 00.
    PutLe32(block.data() + kGeometrySectorsOffset, m_settings.unitSectors[0]);
    return ScsiResult::Ok();
}

ScsiResult FlashController::ReadSerial(int, std::span<const std::uint8_t> cdb,
                                       std::span<std::uint8_t> data) {
    if (cdb[kSerialSubcommandByte] != kSerialSubcommand) {
        return IllegalRequest(kAscInvalidFieldInCdb);
    }
    auto block = ClearBlock(data);
    const std::size_t count = std::min(m_settings.serial.size(), kSerialCharacters);
    // Characters go to every second byte and the cleared block supplies the zeros between them, so
    // "1a" is sent as 31 00 61 00. A serial longer than the field is cut.
    for (std::size_t i = 0; i < count; ++i) {
        block[kSerialTextOffset + 2 * i] = static_cast<std::uint8_t>(m_settings.serial[i]);
    }
    return ScsiResult::Ok();
}

ScsiResult FlashController::PostLogin(int, std::span<const std::uint8_t> cdb,
                                      std::span<std::uint8_t> data) {
    // The two bytes are checked before the buffer is cleared, so a refused command leaves it
    // untouched. The command neither looks at the lock nor changes it.
    if (cdb[kPostLoginByte1] != kPostLoginValue1 || cdb[kPostLoginByte2] != kPostLoginValue2) {
        return IllegalRequest(kAscInvalidFieldInCdb);
    }
    ClearBlock(data);
    return ScsiResult::Ok();
}

// A malformed block is refused and is no attempt: only a well-formed block with the wrong
// password counts. A disk without a password has nothing to open; the block is taken and
// changes nothing. During a lockout even the right password is refused and not counted.
ScsiResult FlashController::Login(int, std::span<const std::uint8_t>,
                                  std::span<std::uint8_t> data) {
    const auto fields = ParsePasswordBlock(data);
    if (!fields) {
        return IllegalRequest(kAscInvalidFieldInParameters);
    }
    if (!HasPassword()) {
        return ScsiResult::Ok();
    }
    if (IsLockedOut()) {
        return AccessRefused();
    }
    if (fields->password == m_secrets.password) {
        // The count is cleared before SetOpen, so the listener already sees zero failed attempts.
        m_secrets.failedAttempts = 0;
        SetOpen(true);
    } else {
        // A wrong password also closes an area that was open. The command still ends with good
        // status, so a host learns the outcome only by reading the status block. The third wrong
        // password is counted here, and the next attempt meets the lockout above.
        ++m_secrets.failedAttempts;
        SetOpen(false);
    }
    return ScsiResult::Ok();
}

// A new password is taken only while the area is open, so only a host that knows the old
// one (or a disk without one) can set it. The area is open before and after, so the lock
// listener hears nothing; the count is left alone.
ScsiResult FlashController::SetPassword(int, std::span<const std::uint8_t>,
                                        std::span<std::uint8_t> data) {
    const auto fields = ParsePasswordBlock(data);
    if (!fields) {
        return IllegalRequest(kAscInvalidFieldInParameters);
    }
    // Both tests come before any change, so a refused command keeps the old password and hint
    // together.
    if (Lock() == ControllerLock::Locked || IsLockedOut()) {
        return AccessRefused();
    }
    m_secrets.hint = fields->hint;
    // An empty password is accepted and removes the protection, since HasPassword then turns
    // false.
    m_secrets.password = fields->password;
    m_secrets.locked = false;
    return ScsiResult::Ok();
}

} // namespace machine
