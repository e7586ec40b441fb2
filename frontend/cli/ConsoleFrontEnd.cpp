#include "frontend/cli/ConsoleFrontEnd.h"

#include "disk/CDiskChannel.h"
#include "disk/CDiskDiscovery.h"
#include "frontend/common/TextCodec.h"
#include "platform/machine/Machine.h"
#include "platform/mfc/CString.h"
#include "res/resource.h"

namespace frontend {

namespace {

const char* LockText(const DiskStatus& status) {
    if (!status.hasPassword) {
        return "no password";
    }
    return status.isLocked ? "locked" : "unlocked";
}

void ListControllerView(machine::Machine& m, std::ostream& out) {
    out << "machine: " << m.Os().productName << ", language " << m.Lang().name << "\n";
    for (const auto& disk : m.Disks()) {
        out << "disk " << Printable(disk->Name()) << ": serial " << Printable(disk->Serial())
            << ", " << disk->UnitCount() << " unit(s), "
            << (disk->IsPlugged() ? "plugged" : "unplugged") << "\n";
    }
}

// The program's texts (names, hints, its messages) are in the machine's code page; the
// listing is UTF-8.
void ListProgramView(std::uint32_t codePage, std::ostream& out) {
    CDiskChannel channel;
    if (!channel.InitTransport()) {
        // The message the program itself shows, in the machine's language.
        CString text;
        text.LoadString(IDS_INIT_FAILED);
        out << ToUtf8(text.GetString(), codePage) << "\n";
        return;
    }
    CDiskDiscovery discovery(channel, DiscoveryRole::MainWindow);
    const int disks = discovery.ScanForDisks();
    out << "disks found: " << disks << "\n";
    for (int i = 0; i < kDiskTableSize; ++i) {
        const DiskSlot& slot = discovery.Table()[i];
        if (!slot.IsUsed()) {
            continue;
        }
        out << "  " << slot.driveLetters[0] << ":";
        if (slot.driveLetters[1] != 0) {
            out << " " << slot.driveLetters[1] << ":";
        }
        // What a disk says is escaped: it cannot end the line or move the cursor.
        out << " \"" << Printable(ToUtf8(slot.displayName.GetString(), codePage), true)
            << "\" serial " << Printable(CString(slot.unit0Id).Left(kSerialLength).GetString());
        // Another disk: the units located for the previous one no longer apply.
        discovery.ForgetOpenedUnits();
        discovery.ForgetAspiAddresses();
        discovery.SelectSerial(CString(slot.unit0Id).Left(kSerialLength));
        if (discovery.ReadStatus(StatusForm::Full)) {
            const DiskStatus& status = channel.Status();
            out << ": " << LockText(status) << ", wrong passwords " << status.failedAttempts
                << ", hint \"" << Printable(ToUtf8(status.hint.GetString(), codePage), true)
                << "\"";
        } else {
            discovery.ReleaseDisk();
            out << ": status unreadable";
        }
        out << "\n";
    }
    channel.ReleaseTransport();
}

} // namespace

void ListDisks(machine::Machine& m, std::ostream& out) {
    machine::ScopedCurrent current(m);
    ListControllerView(m, out);
    ListProgramView(m.Lang().codePage, out);
}

} // namespace frontend
