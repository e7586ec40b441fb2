// The firmware of a flash disk of the supported kind: answers the standard and vendor SCSI
// commands of its logical units and guards the protected area with a password. It knows
// nothing of pass-through or ASPI request blocks; the carriers bring it bare commands.
#pragma once

#include "platform/machine/Scsi.h"

#include <array>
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
    };

    struct Secrets {
        std::string password; // empty: no password
        std::string hint;
        int failedAttempts = 0;
        bool locked = true; // only meaningful with a password
    };

    // The vendor signature every password block must carry, masked.
    static constexpr const char* kVendorSignature = "VLT-FD-807";
    static constexpr int kMaxWrongPasswords = 3;

    FlashController(Settings settings, Secrets secrets);

    ScsiResult Execute(int unit, std::span<const std::uint8_t> cdb, DataDirection direction,
                       std::span<std::uint8_t> data);

    // Power follows the USB plug. Losing power closes the protected area and ends a
    // lockout.
    void PowerOn();
    void PowerOff();

    ControllerLock Lock() const;
    const std::string& Password() const { return m_secrets.password; }
    const std::string& Hint() const { return m_secrets.hint; }
    int FailedAttempts() const { return m_secrets.failedAttempts; }
    const Settings& GetSettings() const { return m_settings; }
    // The protected unit: unit 1 of a two-unit disk, the only unit otherwise.
    int ProtectedUnit() const { return m_settings.unitCount > 1 ? 1 : 0; }

    // Told when a login or set changes whether the protected area is open; the machine
    // turns it into a media change of the protected unit.
    void SetLockChangeListener(std::function<void(bool nowOpen)> listener) {
        m_lockChanged = std::move(listener);
    }

private:
    ScsiResult TestUnitReady();
    ScsiResult Inquiry(std::span<std::uint8_t> data);
    ScsiResult ReadCapacity(int unit, std::span<std::uint8_t> data);
    ScsiResult ReadStatus(std::span<std::uint8_t> data);
    ScsiResult ReadGeometry(std::span<std::uint8_t> data);
    ScsiResult ReadSerial(std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data);
    ScsiResult PostLogin(std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data);
    ScsiResult Login(std::span<const std::uint8_t> block);
    ScsiResult SetPassword(std::span<const std::uint8_t> block);
    void SetOpen(bool open);

    Settings m_settings;
    Secrets m_secrets;
    int m_notReadyLeft = 0;
    std::function<void(bool)> m_lockChanged;
};

// The fields of a well-formed password block, unmasked. Empty when the block breaks any
// rule of the format (markers, seed copies, signature, lengths, padding).
struct PasswordBlockFields {
    std::string password; // up to the first zero byte
    std::string signature;
    std::string hint;
};
std::optional<PasswordBlockFields> ParsePasswordBlock(std::span<const std::uint8_t> block);

} // namespace machine
