// Disk discovery for one window: finds the attached disks of the supported kind and their
// drive letters (device tree on the NT family, registry on the 9x family), keeps the
// window's selection, opens and closes the selected disk's units for the window's
// CDiskChannel, names the disks for the main window and reads the lock status.
//
// Each of the three windows that work on a disk owns one CDiskDiscovery next to its own
// CDiskChannel; nothing here is shared between windows. The only thing that passes from
// the main window to the dialogs is the serial string in the "SerialKey" setting
// (SelectedSerial.h).
#pragma once

#include "disk/CDiskChannel.h"
#include "disk/DiskTable.h"
#include "platform/mfc/CString.h"
#include "platform/win32/windows.h"

#include <functional>

// Which window owns the state: it decides what a scan looks for and what it sets.
enum class DiscoveryRole {
    MainWindow,           // every disk of the kind; names; writes the setting
    LoginDialog,          // only the disk of m_strSerial
    ChangePasswordDialog, // only the disk of m_strSerial
};

// How an ASPI bus walk ended. Both errors stop the walk at once; units identified before
// stay filed, and the window goes on as if no disk had been found.
enum class AspiWalkResult {
    Done,
    ResourceError, // the support information reported neither success nor "no adapters"
    ReaderError,   // a host adapter inquiry failed
};

// The text of a walk error, as the walk has always called it; empty for Done.
LPCSTR AspiWalkErrorText(AspiWalkResult result);

class CDiskDiscovery {
public:
    // Takes the OS version record now (extended record, size 156). The channel must live
    // as long as this object; its transport is initialised by the window.
    CDiskDiscovery(CDiskChannel& channel, DiscoveryRole role);
    // Closes whatever units are still open, even while m_bClosing is set.
    ~CDiskDiscovery();
    CDiskDiscovery(const CDiskDiscovery&) = delete;
    CDiskDiscovery& operator=(const CDiskDiscovery&) = delete;

    // ---- units of the selected disk (m_strSerial) ----

    // Finds the selected disk's units and makes the first one the channel's current unit:
    // NT by opening the disk interfaces whose path holds the serial, 9x by walking the ASPI
    // bus (a second locate after a successful one sends nothing).
    AspiWalkResult LocateDisk();
    // Closes what LocateDisk opened (NT only; nothing while m_bClosing is set).
    void ReleaseDisk();
    // Makes the shell re-read every removable drive.
    void RefreshDrives(LONG shellEvent);

    // Locates the selected disk, has the channel read its status (CDiskChannel::ReadStatus)
    // and releases the disk after a good read. The full form (dialogs) also reads the hint;
    // the short form (main window) leaves the status alone when no unit of the disk opens.
    // On failure the units stay open for the caller to release.
    bool ReadStatus(StatusForm form);

    // ---- the scan ----

    // Rebuilds the table, names the main window's disks and selects the first disk found.
    // Returns the number of disks.
    int ScanForDisks();

    // ---- the steps, for the windows' own use and for tests ----

    AspiWalkResult ScanAspiBus(LPCSTR model, LPCSTR revision, LPCSTR serial);
    void OpenDiskUnits(const GUID& interfaceClass, LPCSTR bus, LPCSTR revision, LPCSTR serial);
    // `serial` is null in the main window (every disk of the kind).
    int ScanDeviceTree(LPCSTR bus, LPCSTR revision, LPCSTR serial);
    DWORD GetDriveLetterMask(DEVINST node);
    int ScanConfigManager(LPCSTR model, LPCSTR revision, LPCSTR serial);
    void LookUpDisplayName(CString& displayName, LPCSTR busOrModel, LPCSTR revision,
                           const DiskSlot& slot);

    // Called when the main window's scan meets a disk record without a FriendlyName: the
    // window shows "Your USB Flash Disk is not ready ! Please re-plug it." (61245) with its
    // caption and MB_ICONHAND, and posts WM_CLOSE to itself. m_bClosing is set afterwards.
    void SetNotReadyHandler(std::function<void()> handler) { m_onNotReady = std::move(handler); }

    // Puts another ASPI manager in front of the channel's for the walk's own requests
    // (support information, adapter inquiry, device type query), so the walk's failures
    // can be reached; null for either restores the channel's.
    void SetAspiManager(GETASPI32SUPPORTINFO supportInfo, SENDASPI32COMMAND sendCommand) {
        m_pfnSupportInfo = supportInfo;
        m_pfnSendCommand = sendCommand;
    }

    const DiskUnits& Units() const { return m_channel.Units(); }
    bool IsMainWindow() const { return m_role == DiscoveryRole::MainWindow; }
    // The last walk error of LocateDisk on the 9x family, Done otherwise.
    AspiWalkResult LastWalkResult() const { return m_lastWalk; }

    // ---- the window's selection ----

    // The dialogs work on the disk that the selected-disk setting names.
    void ReadSelectedDisk();
    // Works on the disk of this serial string from now on.
    void SelectSerial(const CString& serial) { m_strSerial = serial; }
    // Makes slot `index` of the table the selected disk: its drive letters and their count,
    // its unit-order flag (not in the change-password dialog), its serial string (main
    // window; change-password dialog after the registry lookup) and, in the main window,
    // the setting. The scan selects slot 0 this way, the main window's disk list any slot.
    void SelectSlot(int index);
    // A volume went away: no drive letter is known until the next scan.
    void ForgetDriveLetters() { m_nLetters = 0; }
    // Forgets the units the last locate found, closing them first on the NT family.
    void ForgetOpenedUnits();
    // 9x family: the units' places on the ASPI bus are unknown until the next bus walk.
    void ForgetAspiAddresses();
    // The window closes itself after a failure: ReleaseDisk leaves the units open from now
    // on, for the window's end to close.
    void BeginClosing() { m_bClosing = true; }
    // The window's end: closes every unit still open, even while closing.
    void ReleaseAll();

    const CString& Serial() const { return m_strSerial; }
    // The selected disk's drive letter at position 0 or 1, lower case; 0 where none.
    char Letter(int position) const { return m_chLetters[position]; }
    int LetterCount() const { return m_nLetters; }
    bool IsUnit1LetterFirst() const { return m_bUnit1LetterFirst; }
    bool IsClosing() const { return m_bClosing; }
    // Disks found by the last scan.
    int DiskCount() const { return m_nDisks; }
    const DiskTable& Table() const { return m_table; }
    DWORD OsMajorVersion() const { return m_osvi.dwMajorVersion; }

private:
    bool Is9x() const { return m_channel.Is9x(); }
    DiskUnits& MutableUnits() { return m_channel.MutableUnits(); }
    LPCSTR SerialFilter() const; // null in the main window
    struct DeviceNameList;
    // Gives every used slot its name, reading the system's device list once for all.
    void NameUsedSlots(LPCSTR busOrModel, LPCSTR revision);
    void LookUpNtName(CString& displayName, LPCSTR bus, LPCSTR revision, const DiskSlot& slot,
                      const DeviceNameList& devices);
    void LookUp9xName(CString& displayName, LPCSTR model, LPCSTR revision, const DiskSlot& slot,
                      const DeviceNameList& devices);

    CDiskChannel& m_channel;
    DiscoveryRole m_role;
    std::function<void()> m_onNotReady;
    AspiWalkResult m_lastWalk = AspiWalkResult::Done;
    const DeviceNameList* m_pNames = nullptr; // while NameUsedSlots runs
    GETASPI32SUPPORTINFO m_pfnSupportInfo = nullptr;
    SENDASPI32COMMAND m_pfnSendCommand = nullptr;

    // The window's selection and scan results.
    CString m_strSerial;              // serial string of the selected disk
    char m_chLetters[2] = {0, 0};     // its drive letters, lower case, 0 where none
    int m_nLetters = 0;               // 0, 1 or 2
    bool m_bUnit1LetterFirst = false; // the first of the two letters is unit 1's
    bool m_bClosing = false;          // the window is closing itself after a failure
    int m_nDisks = 0;                 // disks found by the last scan
    OSVERSIONINFOEXA m_osvi = {};     // taken at construction
    DiskTable m_table;
    MatchStrings m_match;
};
