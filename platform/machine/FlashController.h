// The firmware of a flash disk of the supported kind: answers the standard and vendor SCSI
// commands of its logical units and guards the protected area with a password. It knows
// nothing of pass-through or ASPI request blocks; the carriers bring it bare commands.
#pragma once

#include "platform/machine/ControllerFormat.h"
#include "platform/machine/Scsi.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace machine {

enum class ControllerLock { NoPassword, Locked, Unlocked };

class FlashController {
public:
    struct Settings {
        std::string serial = "1a2b3c4d"; // 8 characters
        int unitCount = 2;               // 1 or 2
        // Sectors of 512 bytes; the units differ in size, which is how a host tells them
        // apart (the geometry answer gives unit 0's count).
        std::array<std::uint32_t, 2> unitSectors{0x0003C000, 0x00014000};
        // TEST UNIT READY fails this many times after each power-on.
        int notReadyAfterPowerOn = 0;
        // Answer this status byte instead of the real one (a firmware fault).
        std::optional<std::uint8_t> statusByteOverride;
        // The identification fields of the INQUIRY answer, as bytes; a shorter text is
        // padded with zero bytes, a longer one cut to the field.
        std::string vendor = "Velta";
        std::string product = "Flash Disk";
        std::string revision = "8.07";
    };

    struct Secrets {
        std::string password; // empty: no password
        std::string hint;
        // Wrong passwords so far; kept until the first power-off.
        int failedAttempts = 0;
        bool locked = true; // only meaningful with a password
    };

    static constexpr int kMaxWrongPasswords = 3;

    // Throws std::invalid_argument when the unit count is not 1 or 2.
    FlashController(Settings settings, Secrets secrets);

    // Runs one command on a unit. An unpowered controller does not answer at all.
    ScsiResult Execute(int unit, std::span<const std::uint8_t> cdb, DataDirection direction,
                       std::span<std::uint8_t> data);

    // Power follows the USB plug. Losing power closes the protected area and ends a
    // lockout.
    void PowerOn();
    void PowerOff();

    // What INQUIRY answers on any unit.
    controller::InquiryAnswer StandardInquiry() const;

    ControllerLock Lock() const;
    // No password is taken until power is lost.
    bool IsLockedOut() const { return m_secrets.failedAttempts >= kMaxWrongPasswords; }
    const std::string& Password() const { return m_secrets.password; }
    const std::string& Hint() const { return m_secrets.hint; }
    int FailedAttempts() const { return m_secrets.failedAttempts; }
    const Settings& GetSettings() const { return m_settings; }
    // The protected unit: unit 1 of a two-unit disk, the only unit otherwise.
    int ProtectedUnit() const { return m_settings.unitCount > 1 ? 1 : 0; }

    // Told when a login or set changes whether the protected area is open; the machine
    // turns it into a media change of the protected unit. Power loss does not call it:
    // the unplug itself is the news.
    void SetLockChangeListener(std::function<void(bool nowOpen)> listener) {
        m_lockChanged = std::move(listener);
    }

private:
    using Handler = ScsiResult (FlashController::*)(int unit, std::span<const std::uint8_t> cdb,
                                                    std::span<std::uint8_t> data);
    enum class Transfer { None, In, Out };
    // One supported command: how long its CDB is at least, what data it moves (In: at
    // least `length` bytes offered; Out: exactly `length` bytes), and who answers it.
    struct Command {
        std::uint8_t opcode;
        std::size_t minCdbLength;
        Transfer transfer;
        std::size_t length;
        Handler handler;
    };
    static const Command* FindCommand(std::uint8_t opcode);
    static std::optional<ScsiResult> CheckTransfer(const Command& command, DataDirection direction,
                                                   std::size_t size);

    ScsiResult TestUnitReady(int unit, std::span<const std::uint8_t> cdb,
                             std::span<std::uint8_t> data);
    ScsiResult Inquiry(int unit, std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data);
    ScsiResult ReadCapacity(int unit, std::span<const std::uint8_t> cdb,
                            std::span<std::uint8_t> data);
    ScsiResult ReadStatus(int unit, std::span<const std::uint8_t> cdb,
                          std::span<std::uint8_t> data);
    ScsiResult ReadGeometry(int unit, std::span<const std::uint8_t> cdb,
                            std::span<std::uint8_t> data);
    ScsiResult ReadSerial(int unit, std::span<const std::uint8_t> cdb,
                          std::span<std::uint8_t> data);
    ScsiResult PostLogin(int unit, std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data);
    ScsiResult Login(int unit, std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data);
    ScsiResult SetPassword(int unit, std::span<const std::uint8_t> cdb,
                           std::span<std::uint8_t> data);

    bool HasPassword() const { return !m_secrets.password.empty(); }
    bool IsOpen() const { return Lock() != ControllerLock::Locked; }
    void SetOpen(bool open);

    Settings m_settings;
    Secrets m_secrets;
    bool m_bPowered = false;
    int m_notReadyLeft = 0;
    std::function<void(bool)> m_lockChanged;
};

// The identification fields of a standard INQUIRY answer, each its whole field of bytes.
struct InquiryIdentity {
    std::string vendor;
    std::string product;
    std::string revision;
};
InquiryIdentity ReadInquiryIdentity(const controller::InquiryAnswer& answer);

// The fields of a well-formed password block, unmasked. Empty when the block breaks any
// rule of the format (size, zero areas, markers, seed copies, signature, lengths,
// padding).
struct PasswordBlockFields {
    std::string password; // up to the first zero byte
    std::string signature;
    std::string hint;
};
std::optional<PasswordBlockFields> ParsePasswordBlock(std::span<const std::uint8_t> block);

} // namespace machine
