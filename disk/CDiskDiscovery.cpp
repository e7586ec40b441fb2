#include "disk/CDiskDiscovery.h"

#include "disk/DiscoveryText.h"
#include "disk/DiskInterfaces.h"
#include "disk/DrivePaths.h"
#include "disk/SelectedSerial.h"
#include "disk/VendorCommands.h"

#include <cstring>

namespace {

constexpr DWORD kNtMajorVersion = 5;

constexpr int kFirstRefreshedDrive = 'C' - 'A';
constexpr int kDriveCount = 26;

} // namespace

LPCSTR AspiWalkErrorText(AspiWalkResult result) {
    switch (result) {
    case AspiWalkResult::ResourceError:
        return "Windows resource error";
    case AspiWalkResult::ReaderError:
        return "Can't access the reader";
    case AspiWalkResult::Done:
        break;
    }
    return "";
}

CDiskDiscovery::CDiskDiscovery(CDiskChannel& channel, DiscoveryRole role)
    : m_channel(channel), m_role(role) {
    m_osvi.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&m_osvi));
}

CDiskDiscovery::~CDiskDiscovery() {
    // A window that closed itself after a failure left its handles to this.
    ReleaseAll();
}

LPCSTR CDiskDiscovery::SerialFilter() const {
    return IsMainWindow() ? nullptr : m_strSerial.GetString();
}

// ---- units ----

AspiWalkResult CDiskDiscovery::LocateDisk() {
    DiskUnits& u = MutableUnits();
    if (!Is9x()) {
        if (IsUnitAddress(u.currentUnit, AddressKind::Handle)) {
            ReleaseDisk();
        }
        OpenDiskUnits(GUID_DEVINTERFACE_DISK, m_match.strBus, m_match.strRevision, m_strSerial);
        u.currentUnit = u.unitCount > 0 ? u.units[0] : NoUnitAddress(AddressKind::Handle);
        return AspiWalkResult::Done;
    }
    // The addresses found before stay valid until the window resets them.
    if (u.unitCount > 0 && IsUnitAddress(u.currentUnit, AddressKind::AspiPlace)) {
        return AspiWalkResult::Done;
    }
    if (IsMainWindow()) {
        u.kindUnitCount = 0;
    }
    m_lastWalk = ScanAspiBus(kAspiModelText, m_match.strRevision, m_strSerial);
    // A walk that failed counts as no disk found.
    u.currentUnit =
        m_lastWalk == AspiWalkResult::Done ? u.units[0] : NoUnitAddress(AddressKind::AspiPlace);
    return m_lastWalk;
}

void CDiskDiscovery::ReleaseDisk() {
    if (Is9x() || m_bClosing) {
        return;
    }
    DiskUnits& u = MutableUnits();
    const int opened = u.unitCount < kMaxDiskUnits ? u.unitCount : kMaxDiskUnits;
    for (int i = 0; i < opened; ++i) {
        if (IsUnitAddress(u.units[i], AddressKind::Handle)) {
            CloseHandle(HandleFromAddress(u.units[i]));
            u.units[i] = NoUnitAddress(AddressKind::Handle);
        }
    }
    u.currentUnit = NoUnitAddress(AddressKind::Handle);
    u.unitCount = 0;
}

void CDiskDiscovery::ReleaseAll() {
    const bool closing = m_bClosing;
    m_bClosing = false;
    ReleaseDisk();
    m_bClosing = closing;
}

void CDiskDiscovery::ForgetOpenedUnits() {
    // On the NT family the count names open handles: close them before forgetting them.
    ReleaseDisk();
    MutableUnits().unitCount = 0;
}

void CDiskDiscovery::ForgetAspiAddresses() {
    // Decided by the OS record, so it also serves before the transport is initialised.
    if (m_osvi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        ResetDiskUnits(MutableUnits(), AddressKind::AspiPlace);
    }
}

void CDiskDiscovery::OpenDiskUnits(const GUID& interfaceClass, LPCSTR bus, LPCSTR revision,
                                   LPCSTR serial) {
    DiskUnits& u = MutableUnits();
    u.unitCount = 0;
    if (IsMainWindow()) {
        u.kindUnitCount = 0;
    }
    WalkDeviceInterfaces(interfaceClass, UnreadableInterface::Skip, [&](LPCSTR path, DEVINST) {
        if (!Contains(path, bus) || !Contains(path, revision)) {
            return;
        }
        if (IsMainWindow()) {
            ++u.kindUnitCount;
        }
        char id[kUnitIdSize];
        CutUnitId(path, revision, id);
        if (IsUnitOfSerial(id, serial) && u.unitCount < kMaxDiskUnits) {
            // A unit that cannot be opened still counts, with the invalid handle.
            u.units[u.unitCount++] = AddressFromHandle(OpenForReadWrite(path));
        }
    });
}

void CDiskDiscovery::RefreshDrives(LONG shellEvent) {
    const DWORD present = GetLogicalDrives();
    for (int drive = kFirstRefreshedDrive; drive < kDriveCount; ++drive) {
        if ((present & (1u << drive)) == 0) {
            continue;
        }
        const char letter = static_cast<char>('a' + drive);
        char root[kDriveRootSize];
        MakeDriveRoot(letter, root);
        if (GetDriveTypeA(root) != DRIVE_REMOVABLE) {
            continue;
        }
        HANDLE handle = OpenVolume(letter);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
        SHChangeNotify(shellEvent, SHCNF_PATHA, root, nullptr);
    }
}

// ---- status ----

bool CDiskDiscovery::ReadStatus(StatusForm form) {
    LocateDisk();
    // The short form leaves the status alone when no unit of the disk opens.
    if (form == StatusForm::Short && !IsUnitAddress(Units().currentUnit, m_channel.Addresses())) {
        return false;
    }
    if (!m_channel.ReadStatus(form)) {
        return false;
    }
    ReleaseDisk();
    return true;
}

// ---- the scan ----

int CDiskDiscovery::ScanForDisks() {
    for (DiskSlot& slot : m_table.slots) {
        slot.Clear();
        if (IsMainWindow()) {
            slot.displayName.Empty();
        }
    }
    const bool deviceTree = m_osvi.dwMajorVersion == kNtMajorVersion;
    LPCSTR match = deviceTree ? m_match.strBus : m_match.strModel;
    const int found = deviceTree ? ScanDeviceTree(match, m_match.strRevision, SerialFilter())
                                 : ScanConfigManager(match, m_match.strRevision, SerialFilter());
    if (IsMainWindow()) {
        NameUsedSlots(match, m_match.strRevision);
    }
    m_nDisks = found;
    if (found > 0) {
        SelectSlot(0);
    } else if (IsMainWindow()) {
        WriteSelectedSerial("");
    }
    return found;
}

void CDiskDiscovery::ReadSelectedDisk() {
    ReadSelectedSerial(m_strSerial);
}

void CDiskDiscovery::SelectSlot(int index) {
    const DiskSlot& slot = m_table[index];
    for (int i = 0; i < 2; ++i) {
        m_chLetters[i] = LowerAscii(slot.driveLetters[i]);
    }
    if (slot.driveLetters[0] != 0) {
        m_nLetters = 1;
    }
    if (slot.driveLetters[1] != 0) {
        m_nLetters = 2;
    }
    if (m_role != DiscoveryRole::ChangePasswordDialog) {
        m_bUnit1LetterFirst = slot.unit1LetterFirst != 0;
    }
    const bool registryPath = m_osvi.dwMajorVersion != kNtMajorVersion;
    if (IsMainWindow() || (m_role == DiscoveryRole::ChangePasswordDialog && registryPath)) {
        m_strSerial = CString(slot.unit0Id, static_cast<int>(strnlen(slot.unit0Id, kSerialLength)));
    }
    if (IsMainWindow()) {
        WriteSelectedSerial(m_strSerial);
    }
}
