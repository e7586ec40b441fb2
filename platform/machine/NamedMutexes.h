// Named mutexes of the machine. Within one machine a name is held while any handle names
// it. A machine may also be given a host folder for lock files: then a name is held across
// the real processes of this host too (flock on one file per name), so two interactive
// programs on one desktop exclude each other, and a wait on a mutex that another process
// holds lasts until that process closes its last handle on it (or the wait times out).
// Scenarios and tests leave the folder empty and keep their names to their own machine.
#pragma once

#include "platform/machine/KernelObjects.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace machine {

// An exclusive lock on a file of the host, held for the object's life.
class HostLock {
public:
    enum class Outcome { Acquired, HeldElsewhere, Unavailable };
    // Takes the lock without waiting. `lock` is set only when the outcome is Acquired;
    // Unavailable: the file cannot be opened or locked for another reason.
    static Outcome TryAcquire(const std::filesystem::path& file, std::unique_ptr<HostLock>& lock);
    // Whether another open file of the host holds the lock now.
    static bool IsHeldElsewhere(const std::filesystem::path& file);
    ~HostLock();
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;

private:
    explicit HostLock(int fd) : m_fd(fd) {}
    int m_fd;
};

// The lock file of a mutex name in a folder: every character other than letters, digits,
// '.', '-' and '_' becomes '_'.
std::filesystem::path MutexLockFile(const std::filesystem::path& folder, std::string_view name);
// The folder an interactive program keeps its lock files in: the folder of its settings
// file, made when a lock is first taken (a program that takes none makes nothing). The
// single-instance lock guards the file the program writes, so two programs that would
// write the same settings exclude each other whatever session (su, ssh, cron) they run in.
std::filesystem::path DefaultHostLockFolder(const std::filesystem::path& profile = {});

struct MutexState {
    std::string name;               // empty for an unnamed mutex
    std::unique_ptr<HostLock> lock; // held while this machine's mutex lives
    bool bHeldElsewhere = false;    // another process of the host holds the name's lock
    int ownerCount = 0;             // the one thread's recursive ownership
};

// A handle on a mutex; the mutex goes when its last handle is closed.
class MutexObject : public KernelObject {
public:
    explicit MutexObject(std::shared_ptr<MutexState> state) : m_state(std::move(state)) {}
    const char* Kind() const override { return "mutex"; }
    MutexState& State() { return *m_state; }
    const std::shared_ptr<MutexState>& SharedState() const { return m_state; }

private:
    std::shared_ptr<MutexState> m_state;
};

class NamedMutexes {
public:
    explicit NamedMutexes(std::filesystem::path hostLockFolder)
        : m_hostLockFolder(std::move(hostLockFolder)) {}

    // The mutex of that name, when this machine or (with a lock folder) another process of
    // the host holds it; null otherwise.
    std::shared_ptr<MutexState> Open(const std::string& name);
    // The existing mutex of that name (*existed = true), else a new one.
    std::shared_ptr<MutexState> Create(const std::string& name, bool* existed);
    // Takes the mutex for the program's one thread (again, when it owns it already); false
    // while another process of the host holds it.
    bool TryOwn(const std::shared_ptr<MutexState>& state);

private:
    // Creates the folder when missing; Unavailable without a folder.
    HostLock::Outcome TakeHostLock(MutexState& state);

    std::filesystem::path m_hostLockFolder;
    std::map<std::string, std::weak_ptr<MutexState>> m_byName;
};

} // namespace machine
