#include "platform/machine/NamedMutexes.h"

#include "platform/machine/RegistryFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace machine {

namespace {

constexpr const char kLockFilePrefix[] = "ombi-mutex-";
constexpr const char kLockFileSuffix[] = ".lock";
constexpr mode_t kLockFileMode = 0600;

bool IsPlainNameChar(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '.' || ch == '-' || ch == '_';
}

int OpenLockFile(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kLockFileMode);
}

} // namespace

HostLock::Outcome HostLock::TryAcquire(const std::filesystem::path& file,
                                       std::unique_ptr<HostLock>& lock) {
    lock.reset();
    const int fd = OpenLockFile(file);
    if (fd < 0) {
        return Outcome::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Outcome::HeldElsewhere : Outcome::Unavailable;
    }
    lock.reset(new HostLock(fd));
    return Outcome::Acquired;
}

bool HostLock::IsHeldElsewhere(const std::filesystem::path& file) {
    const int fd = OpenLockFile(file);
    if (fd < 0) {
        return false;
    }
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // Closing the file lets go of a lock this test may have taken.
    ::close(fd);
    return held;
}

HostLock::~HostLock() {
    ::close(m_fd);
}

std::filesystem::path MutexLockFile(const std::filesystem::path& folder, std::string_view name) {
    std::string file = kLockFilePrefix;
    for (char ch : name) {
        file += IsPlainNameChar(ch) ? ch : '_';
    }
    file += kLockFileSuffix;
    return folder / file;
}

std::filesystem::path DefaultHostLockFolder(const std::filesystem::path& profile) {
    return DefaultUserHivePath(profile).parent_path();
}

std::shared_ptr<MutexState> NamedMutexes::Open(const std::string& name) {
    if (auto it = m_byName.find(name); it != m_byName.end()) {
        if (auto state = it->second.lock()) {
            return state;
        }
    }
    if (!m_hostLockFolder.empty() &&
        HostLock::IsHeldElsewhere(MutexLockFile(m_hostLockFolder, name))) {
        // Another process's mutex: this machine only names it and holds no lock.
        auto state = std::make_shared<MutexState>();
        state->name = name;
        state->bHeldElsewhere = true;
        return state;
    }
    return nullptr;
}

std::shared_ptr<MutexState> NamedMutexes::Create(const std::string& name, bool* existed) {
    if (auto state = Open(name)) {
        *existed = true;
        return state;
    }
    auto state = std::make_shared<MutexState>();
    state->name = name;
    // A lock file that cannot be used leaves the mutex to this machine alone.
    if (TakeHostLock(*state) == HostLock::Outcome::HeldElsewhere) {
        // Another process took it between the look and the lock.
        state->bHeldElsewhere = true;
        *existed = true;
        return state;
    }
    *existed = false;
    m_byName[name] = state;
    return state;
}

HostLock::Outcome NamedMutexes::TakeHostLock(MutexState& state) {
    if (m_hostLockFolder.empty()) {
        return HostLock::Outcome::Unavailable;
    }
    // A folder that cannot be made leaves each program its own mutexes; such a program
    // cannot save its settings either.
    std::error_code error;
    std::filesystem::create_directories(m_hostLockFolder, error);
    return HostLock::TryAcquire(MutexLockFile(m_hostLockFolder, state.name), state.lock);
}

bool NamedMutexes::TryOwn(const std::shared_ptr<MutexState>& state) {
    if (state->bHeldElsewhere) {
        if (TakeHostLock(*state) == HostLock::Outcome::HeldElsewhere) {
            return false;
        }
        // Let go by the other process: from now on this machine's own.
        state->bHeldElsewhere = false;
        if (auto it = m_byName.find(state->name); it == m_byName.end() || it->second.expired()) {
            m_byName[state->name] = state;
        }
    }
    ++state->ownerCount;
    return true;
}

} // namespace machine
