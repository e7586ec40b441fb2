/*
 * Answers SCSI commands for a flash disk whose units are image files. A command first meets the
 * fault rules, then REQUEST SENSE, then the commands the drive handles itself; what remains goes
 * to the controller model. Reads and writes go straight to the image at the sector's offset. Each
 * unit keeps the sense of its last command until REQUEST SENSE collects it. There is no locking
 * here, so callers on several threads must serialize their calls.
 */
#include "tools/usbdisk/DiskDrive.h"

#include "platform/machine/ByteOrder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace usbdisk {

namespace {

constexpr std::uint32_t kSectorSize = 512;

// Commands a host's disk driver sends that the controller model leaves to the drive.
constexpr std::uint8_t kOpRequestSense = 0x03;
constexpr std::uint8_t kOpModeSense6 = 0x1A;
constexpr std::uint8_t kOpStartStop = 0x1B;
constexpr std::uint8_t kOpPreventAllow = 0x1E;
constexpr std::uint8_t kOpRead10 = 0x28;
constexpr std::uint8_t kOpWrite10 = 0x2A;
constexpr std::uint8_t kOpSynchronizeCache = 0x35;
constexpr std::uint8_t kOpModeSense10 = 0x5A;

// READ(10) / WRITE(10): the first block and the count, most significant byte first.
constexpr std::size_t kRwLbaOffset = 2;
constexpr std::size_t kRwCountOffset = 7;
constexpr std::size_t kTenByteCdb = 10;
constexpr std::size_t kSixByteCdb = 6;

// REQUEST SENSE: the allocation length.
constexpr std::size_t kRequestSenseAllocationByte = 4;

// MODE SENSE: only the header, which says the medium is writable and has no block
// descriptors; its length byte counts what follows it.
constexpr std::size_t kModeHeader6Size = 4;
constexpr std::size_t kModeHeader10Size = 8;
// The ten-byte form has a two-byte length, high byte first; this is the low byte, enough for so
// small a header.
constexpr std::size_t kModeHeader10LengthOffset = 1;

// Also the answer to an unknown unit or a command block that is too short.
constexpr std::uint8_t kAscInvalidOpcode = 0x20;
constexpr std::uint8_t kAscLbaOutOfRange = 0x21;
constexpr std::uint8_t kAscMediumNotPresent = 0x3A;
constexpr std::uint8_t kAscReadError = 0x11;
constexpr std::uint8_t kAscWriteError = 0x0C;
constexpr std::uint8_t kSenseMediumError = 0x3;

// Commands that reach the medium; the others are answered without one.
bool NeedsMedium(std::uint8_t opcode) {
    return opcode == machine::scsi::kOpTestUnitReady || opcode == machine::scsi::kOpReadCapacity ||
           opcode == kOpRead10 || opcode == kOpWrite10 || opcode == kOpSynchronizeCache;
}

// Takes open descriptors, not paths. The count is checked before the loop because it bounds the
// index into unitSectors.
machine::FlashController::Settings WithImageSizes(machine::FlashController::Settings settings,
                                                  const std::vector<int>& images) {
    if (images.empty() || images.size() > settings.unitSectors.size()) {
        throw std::invalid_argument("a flash disk has one or two units");
    }
    settings.unitCount = static_cast<int>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        struct stat info {};
        ::fstat(images[i], &info);
        // A partial last sector is cut off: an image of 1300 bytes gives 2 sectors.
        settings.unitSectors[i] = static_cast<std::uint32_t>(info.st_size / kSectorSize);
    }
    return settings;
}

// The order of the paths becomes the unit numbers. When one fails, those already open are closed
// here, since the destructor does not run for a constructor that throws.
std::vector<int> OpenImages(const std::vector<std::string>& paths) {
    std::vector<int> fds;
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            for (int open : fds) {
                ::close(open);
            }
            throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
        }
        fds.push_back(fd);
    }
    return fds;
}

} // namespace

// Relies on the members' declaration order: the images must be open before the controller's
// settings can take their sizes, and before the sense list gets one entry per image.
DiskDrive::DiskDrive(std::string name, machine::FlashController::Settings settings,
                     machine::FlashController::Secrets secrets,
                     const std::vector<std::string>& images, machine::FaultRules faults)
    : m_strName(std::move(name)), m_images(OpenImages(images)),
      m_controller(WithImageSizes(std::move(settings), m_images), std::move(secrets)),
      m_faults(std::move(faults)), m_sense(m_images.size()) {
}

DiskDrive::~DiskDrive() {
    for (int fd : m_images) {
        ::close(fd);
    }
}

// Just the protected unit can lack a medium, and only in the Locked state. It is asked anew for
// each command, so unlocking makes the medium appear without any further step.
bool DiskDrive::HasMedium(int unit) const {
    return unit != m_controller.ProtectedUnit() ||
           m_controller.Lock() != machine::ControllerLock::Locked;
}

DiskDrive::Answer DiskDrive::Execute(int lun, std::span<const std::uint8_t> cdb,
                                     machine::DataDirection direction,
                                     std::span<std::uint8_t> data) {
    // Must come before anything indexes by unit. This refusal is not kept as sense, as there may
    // be no unit to keep it for.
    if (cdb.empty() || lun < 0 || lun >= UnitCount()) {
        return {machine::ScsiResult::Check(machine::scsi::kSenseIllegalRequest, kAscInvalidOpcode),
                0, false};
    }
    Answer answer;
    // Asked before REQUEST SENSE is singled out, so a rule can hit that command as well.
    if (auto fault = m_faults.Take(m_strName, cdb[0])) {
        if (*fault == machine::FaultKind::Unplug) {
            // Leaves at once and keeps the unit's stored sense as it was: the host gets no answer
            // to ask about.
            answer.bUnplug = true;
            answer.result = machine::ScsiResult::NoAnswer();
            return answer;
        }
        answer.result = m_faults.Answer(*fault, direction, data);
        answer.length =
            answer.result.Good() && direction == machine::DataDirection::In ? data.size() : 0;
    } else if (cdb[0] == kOpRequestSense) {
        // Returns past the assignment below, because it has already handed over and cleared the
        // stored sense.
        return RequestSense(lun, cdb, data);
    } else {
        answer = Run(lun, cdb, direction, data);
    }
    // Stored after success as well as failure, so an older error does not outlive the next
    // command.
    m_sense[static_cast<std::size_t>(lun)] = answer.result.sense;
    return answer;
}

DiskDrive::Answer DiskDrive::Run(int unit, std::span<const std::uint8_t> cdb,
                                 machine::DataDirection direction, std::span<std::uint8_t> data) {
    const std::uint8_t opcode = cdb[0];
    // Tested ahead of the switch so that a closed unit refuses reads, writes and cache flushes
    // alike.
    if (NeedsMedium(opcode) && !HasMedium(unit)) {
        return {machine::ScsiResult::Check(machine::scsi::kSenseNotReady, kAscMediumNotPresent), 0,
                false};
    }
    switch (opcode) {
    case kOpRead10:
    case kOpWrite10:
        return Transfer(unit, cdb, opcode == kOpWrite10, data);
    case kOpModeSense6:
    case kOpModeSense10:
        return ModeSense(cdb, data);
    case kOpStartStop:
    case kOpPreventAllow:
    case kOpSynchronizeCache:
        // Nothing to do for these: there is no motor or door, and writes go to the image without a
        // cache of the drive's own.
        return {machine::ScsiResult::Ok(), 0, false};
    default:
        break;
    }
    Answer answer;
    answer.result = m_controller.Execute(unit, cdb, direction, data);
    // The controller's result carries no byte count here, so a good inward command counts as
    // filling the whole transfer.
    answer.length =
        answer.result.Good() && direction == machine::DataDirection::In ? data.size() : 0;
    return answer;
}

DiskDrive::Answer DiskDrive::RequestSense(int unit, std::span<const std::uint8_t> cdb,
                                          std::span<std::uint8_t> data) {
    machine::SenseData& pending = m_sense[static_cast<std::size_t>(unit)];
    // Built before the reset, since `pending` refers to the stored entry. A second REQUEST SENSE
    // in a row then finds an empty one.
    const machine::FixedSense sense = machine::BuildFixedSense(pending);
    pending = {};
    const std::size_t allocation =
        cdb.size() > kRequestSenseAllocationByte ? cdb[kRequestSenseAllocationByte] : 0;
    // The smallest of the three wins: a host that allows 8 bytes gets no more than 8, even with a
    // larger buffer.
    const std::size_t length = std::min({allocation, sense.size(), data.size()});
    std::copy_n(sense.begin(), length, data.begin());
    return {machine::ScsiResult::Ok(), length, false};
}

DiskDrive::Answer DiskDrive::Transfer(int unit, std::span<const std::uint8_t> cdb, bool bWrite,
                                      std::span<std::uint8_t> data) {
    if (cdb.size() < kTenByteCdb) {
        return {machine::ScsiResult::Check(machine::scsi::kSenseIllegalRequest, kAscInvalidOpcode),
                0, false};
    }
    // Held in 64 bits so the sum below cannot wrap: block 0xFFFFFFFF plus 1 would be 0 in 32 bits
    // and pass the check.
    const std::uint64_t lba = machine::GetBe32(cdb.data() + kRwLbaOffset);
    const std::uint64_t count = machine::GetBe16(cdb.data() + kRwCountOffset);
    const std::uint64_t sectors =
        m_controller.GetSettings().unitSectors[static_cast<std::size_t>(unit)];
    const std::size_t bytes = static_cast<std::size_t>(count * kSectorSize);
    // With 2048 sectors, block 2047 and count 1 reach 2048 and fit; count 2 reaches 2049 and
    // fails. A count beyond the announced transfer gets the same answer. A count of zero passes
    // and moves nothing.
    if (lba + count > sectors || bytes > data.size()) {
        return {machine::ScsiResult::Check(machine::scsi::kSenseIllegalRequest, kAscLbaOutOfRange),
                0, false};
    }
    const int fd = m_images[static_cast<std::size_t>(unit)];
    const off_t offset = static_cast<off_t>(lba * kSectorSize);
    const ssize_t done =
        bWrite ? ::pwrite(fd, data.data(), bytes, offset) : ::pread(fd, data.data(), bytes, offset);
    // A short transfer counts as a medium error just like -1, so the host never takes part of a
    // block for the whole.
    if (done != static_cast<ssize_t>(bytes)) {
        return {
            machine::ScsiResult::Check(kSenseMediumError, bWrite ? kAscWriteError : kAscReadError),
            0, false};
    }
    // A write reports 0 because the length describes data for the host; the caller judges outward
    // data by the result alone.
    return {machine::ScsiResult::Ok(), bWrite ? 0 : bytes, false};
}

DiskDrive::Answer DiskDrive::ModeSense(std::span<const std::uint8_t> cdb,
                                       std::span<std::uint8_t> data) {
    const bool ten = cdb[0] == kOpModeSense10;
    if (cdb.size() < (ten ? kTenByteCdb : kSixByteCdb)) {
        return {machine::ScsiResult::Check(machine::scsi::kSenseIllegalRequest, kAscInvalidOpcode),
                0, false};
    }
    const std::size_t size = ten ? kModeHeader10Size : kModeHeader6Size;
    // A shorter buffer gets the front of the header, while the length byte still tells the full
    // size.
    const std::size_t length = std::min(size, data.size());
    std::fill_n(data.begin(), length, 0);
    if (ten && length > kModeHeader10LengthOffset) {
        // The length does not count its own field: 8 - 2 = 6 here, and 4 - 1 = 3 in the six-byte
        // form.
        data[kModeHeader10LengthOffset] = static_cast<std::uint8_t>(size - 2);
    } else if (!ten && length > 0) {
        data[0] = static_cast<std::uint8_t>(size - 1);
    }
    return {machine::ScsiResult::Ok(), length, false};
}

} // namespace usbdisk
