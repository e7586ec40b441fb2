// A simulated PC of the 9x or NT family: its OS profile and language, clock, handle table,
// the flash disks attached to it, and the carriers that bring SCSI commands to them.
// Everything in platform/win32 forwards to the current machine.
#pragma once

#include "platform/machine/AddressTokens.h"
#include "platform/machine/AspiBus.h"
#include "platform/machine/Clock.h"
#include "platform/machine/DeviceViews.h"
#include "platform/machine/Drives.h"
#include "platform/machine/FaultRules.h"
#include "platform/machine/FlashDisk.h"
#include "platform/machine/KernelObjects.h"
#include "platform/machine/NamedMutexes.h"
#include "platform/machine/OsProfile.h"
#include "platform/machine/Process.h"
#include "platform/machine/Registry.h"
#include "platform/machine/Transcript.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace machine {

// A unit of a plugged disk opened through its device interface. The handle holds for the
// plug-in it was opened in: once the disk is pulled, it stays stale even if the disk comes
// back.
class DeviceObject : public KernelObject {
public:
    DeviceObject(FlashDisk& disk, int unit, std::unique_ptr<UnitHold> hold)
        : m_pDisk(&disk), m_nUnit(unit), m_generation(disk.Generation()),
          m_pHold(std::move(hold)) {}
    const char* Kind() const override { return "device"; }

    FlashDisk& Disk() const { return *m_pDisk; }
    int Unit() const { return m_nUnit; }
    // The disk is plugged in still, in the same plug-in.
    bool IsLive() const { return m_pDisk->IsPlugged() && m_pDisk->Generation() == m_generation; }

private:
    FlashDisk* m_pDisk;
    int m_nUnit;
    std::uint32_t m_generation;
    // What a real disk's backend keeps open while the handle is open.
    std::unique_ptr<UnitHold> m_pHold;
};

// The program asked to end its process (ExitProcess): the front end catches it.
struct ProcessExit {
    int code;
};

struct MachineOptions {
    OsVersion os = OsVersion::Win2000;
    Language language = Language::En;
    Clock::Mode clock = Clock::Mode::Virtual;
    // The ASPI manager of 98 and Me can be taken away to test its absence.
    bool aspiLibraryInstalled = true;
    // How the ASPI manager completes data commands: at once (the call returns non-zero),
    // or later, signalling the request's event.
    bool aspiCompletesAtOnce = false;
    // Host folder behind the drives; empty: a temporary folder removed with the machine.
    std::filesystem::path hostRoot;
    // REGEDIT4 file that keeps HKEY_CURRENT_USER; empty: the hive lives in memory only.
    std::filesystem::path userHiveFile;
    // Host folder for the lock files of named mutexes, so that they hold across the real
    // processes of this host (the interactive program); empty: within this machine only.
    std::filesystem::path hostLockFolder;
};

class Machine {
public:
    explicit Machine(MachineOptions options = {});
    // A machine over a real host derives from this one.
    virtual ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineOptions& Options() const { return m_options; }
    const OsProfile& Os() const { return ProfileFor(m_options.os); }
    const LanguageProfile& Lang() const { return LanguageFor(m_options.language); }

    Clock& GetClock() { return m_clock; }
    std::uint64_t NowMs() const { return m_clock.NowMs(); }
    Transcript& Log() { return m_transcript; }
    void Record(std::string text) { m_transcript.Add(m_clock.NowMs(), std::move(text)); }
    // State the layers above keep per machine (the window system's desktop): made on first
    // use and destroyed with the machine, before its other parts.
    template <typename T> T& Extension() {
        auto& slot = m_extensions[std::type_index(typeid(T))];
        if (!slot) {
            slot = std::make_shared<T>();
        }
        return *static_cast<T*>(slot.get());
    }
    KernelObjects& Objects() { return m_objects; }
    // The program's process (one per machine).
    Process& Program() { return m_process; }
    NamedMutexes& Mutexes() { return m_mutexes; }
    AddressTokens& Tokens() { return m_tokens; }

    // Disks.
    FlashDisk& AddDisk(DiskDescription description);
    FlashDisk* FindDisk(std::string_view name);
    const std::vector<std::unique_ptr<FlashDisk>>& Disks() const { return m_disks; }
    void Plug(std::string_view name);
    void Unplug(std::string_view name);
    void Replug(std::string_view name);
    // Called after every plug or unplug (device views, broadcasts).
    void AddPlugListener(std::function<void(FlashDisk&, bool plugged)> listener) {
        m_plugListeners.push_back(std::move(listener));
    }

    // The registry, the drives and the views Windows keeps of the plugged disks.
    Registry& Reg() { return m_registry; }
    Drives& GetDrives() { return m_drives; }
    DeviceViews& Views() { return *m_views; }
    // The drive letter a plugged disk's unit got (upper case), 0 when none.
    char DriveLetterOf(const FlashDisk& disk, int unit) const {
        return m_views->LetterOf(disk, unit);
    }
    // A one-line message for the person at the machine (stderr and the transcript).
    void Notice(const std::string& text);

    // Called when a disk's protected area opens or closes: to the system that is the
    // protected unit's medium going away and a new one arriving.
    void AddMediaChangeListener(std::function<void(FlashDisk&, int unit)> listener) {
        m_mediaListeners.push_back(std::move(listener));
    }
    // A unit's medium went away and a new one came (or none): told to the listeners.
    void AnnounceMediaChange(FlashDisk& disk, int unit);

    // The program flushed a volume or asked the shell to re-read a drive: a real disk
    // behind the letter syncs its file system and reads its partitions again.
    void SyncVolume(char letter);
    // The program flushed a unit's device; false when the disk's backend found its file
    // system in use.
    bool FlushUnit(FlashDisk& disk, int unit);
    // The shell opens a folder of a drive. A machine over a real host shows folders of its
    // real disks with the host's own file manager (true: it did); the simulated one leaves
    // it to the simulated desktop.
    virtual bool OpenFolderOnHost(char letter, const std::filesystem::path& hostFolder);

    // Device changes that come from outside (a real host's device manager): descriptors
    // the front ends wait on beside their own input (poll() `events` on `fd`), and the call
    // that takes what has come and turns it into plugs, unplugs and media changes;
    // `bSignalled` says a descriptor signalled during the wait (whose signal the wait may
    // have taken). The longest a front end may sleep before calling it, when the machine
    // has nothing to wait on but looks for changes all the same (0: never needed).
    struct WaitDescriptor {
        int fd = -1;
        short events = 0;
    };
    virtual std::vector<WaitDescriptor> DeviceEventDescriptors() const { return {}; }
    virtual void PollDeviceEvents(bool bSignalled) { (void)bSignalled; }
    virtual std::uint64_t DeviceEventPollMs() const { return 0; }

    // Modules that LoadLibraryA can find on this machine.
    bool HasModule(std::string_view name) const;

    // Opens a unit by its interface path; nullopt when no plugged unit has that path.
    std::optional<KernelObjects::Handle> OpenUnit(std::string_view interfacePath);
    // The disk and unit behind a device handle, or null when the handle is not a device
    // or its disk was pulled since it was opened.
    DeviceObject* LiveDevice(KernelObjects::Handle handle);

    // The ASPI bus of the 9x family, which follows the plugs.
    const AspiBus& Aspi() const { return m_aspi; }

    // Every command from either carrier to a disk passes here, and is written to the
    // transcript (never its data). The fault rules are applied here and nowhere else.
    // `timeoutSeconds` is the carrier's limit for the command (0: none given), for the
    // disk's backend.
    ScsiResult ExecuteScsi(FlashDisk& disk, int unit, std::span<const std::uint8_t> cdb,
                           DataDirection direction, std::span<std::uint8_t> data,
                           std::uint32_t timeoutSeconds = 0);

    // Faults that commands to the disks will meet.
    FaultRules& Faults() { return m_faults; }

    // Sees every request block as a carrier receives it, before it runs: lets tests check
    // the bytes a program sends. `carrier` is "sptd" or "aspi".
    using RequestObserver =
        std::function<void(const char* carrier, std::span<const std::uint8_t> block)>;
    void SetRequestObserver(RequestObserver observer) { m_requestObserver = std::move(observer); }
    void ObserveRequest(const char* carrier, std::span<const std::uint8_t> block) {
        if (m_requestObserver) {
            m_requestObserver(carrier, block);
        }
    }

    // Work that completes later (ASPI requests): run when the program waits.
    void Defer(std::uint64_t delayMs, std::function<void()> work);
    // Runs the earliest deferred work if it is due by `deadlineMs`, moving the clock to its
    // time. False when nothing was due.
    bool RunNextDeferred(std::uint64_t deadlineMs);
    bool HasDeferred() const { return !m_deferred.empty(); }
    // When the earliest deferred work is due; nullopt when there is none.
    std::optional<std::uint64_t> NextDeferredDueMs() const;

    [[noreturn]] void ExitProcess(int code);

private:
    // The answer of the fault rule a command meets, or nullopt when it meets none.
    std::optional<ScsiResult> InjectFault(FlashDisk& disk, std::span<const std::uint8_t> cdb,
                                          DataDirection direction, std::span<std::uint8_t> data);

    struct Deferred {
        std::uint64_t dueMs;
        std::uint64_t order;
        std::function<void()> work;
    };

    MachineOptions m_options;
    Clock m_clock;
    Transcript m_transcript;
    KernelObjects m_objects;
    Process m_process;
    NamedMutexes m_mutexes{m_options.hostLockFolder};
    AddressTokens m_tokens;
    std::vector<std::unique_ptr<FlashDisk>> m_disks;
    AspiBus m_aspi;
    std::vector<std::function<void(FlashDisk&, bool)>> m_plugListeners;
    std::vector<std::function<void(FlashDisk&, int)>> m_mediaListeners;
    std::vector<Deferred> m_deferred;
    std::uint64_t m_deferredOrder = 0;
    RequestObserver m_requestObserver;
    FaultRules m_faults;
    Registry m_registry;
    Drives m_drives;
    std::unique_ptr<DeviceViews> m_views;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_extensions;
};

// The one machine that platform/win32 talks to.
Machine& Current();
bool HasCurrent();
void SetCurrent(Machine* machine);

class ScopedCurrent {
public:
    explicit ScopedCurrent(Machine& machine);
    ~ScopedCurrent();
    ScopedCurrent(const ScopedCurrent&) = delete;
    ScopedCurrent& operator=(const ScopedCurrent&) = delete;

private:
    Machine* m_previous;
};

std::string HexBytes(std::span<const std::uint8_t> bytes);

} // namespace machine
