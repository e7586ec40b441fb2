#include "frontend/cli/DiskCommands.h"

#include "disk/CDiskChannel.h"
#include "disk/CDiskDiscovery.h"
#include "disk/CDiskUseLock.h"
#include "disk/CPasswordOperations.h"
#include "disk/PasswordLimits.h"
#include "frontend/cli/CommandTexts.h"
#include "frontend/common/JsonText.h"
#include "frontend/common/ProcessGuards.h"
#include "frontend/common/TextCodec.h"
#include "platform/machine/AsciiText.h"
#include "platform/machine/Machine.h"
#include "platform/mfc/CString.h"
#include "res/resource.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace frontend {

namespace {

struct CommandInfo {
    DiskCommand command;
    const char* name;
    const char* usage;
    const char* summary;
};

const CommandInfo kCommands[] = {
    {DiskCommand::Disks, "disks", "ombi [--machine FILE] disks",
     "list the disks of the supported kind: device, serial, drives, lock state, wrong "
     "passwords, hint"},
    {DiskCommand::Unlock, "unlock", "ombi [--machine FILE] unlock DEVICE",
     "open the protected area with the password"},
    {DiskCommand::Lock, "lock", "ombi [--machine FILE] lock DEVICE", "close the protected area"},
    {DiskCommand::Passwd, "passwd", "ombi [--machine FILE] passwd [--clear-hint] DEVICE",
     "change the password and the hint (old password, new twice, hint)"},
};

const CommandInfo& InfoOf(DiskCommand command) {
    return *std::find_if(std::begin(kCommands), std::end(kCommands),
                         [&](const CommandInfo& info) { return info.command == command; });
}

// A disk the scan found, and where the host keeps it.
struct FoundDisk {
    std::string serial;
    std::string letters; // upper case, in the table's order
    DiskPlace place;
};

// Whether DEVICE names the disk: its node, its serial (any case) or one of its drive
// letters ("E", "E:" or "E:\").
bool Names(const FoundDisk& disk, std::string_view device) {
    if (!disk.place.node.empty() && device == disk.place.node) {
        return true;
    }
    for (const std::string& node : disk.place.otherNodes) {
        if (device == node) {
            return true;
        }
    }
    if (machine::EqualsNoCase(device, disk.serial) ||
        (!disk.place.usbSerial.empty() && device == disk.place.usbSerial)) {
        return true;
    }
    const bool bLetterForm =
        device.size() == 1 || (device.size() == 2 && device[1] == ':') ||
        (device.size() == 3 && device[1] == ':' && (device[2] == '\\' || device[2] == '/'));
    if (!bLetterForm) {
        return false;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(device[0])));
    return std::isalpha(static_cast<unsigned char>(letter)) &&
           disk.letters.find(letter) != std::string::npos;
}

// The drive letters as "E: F:".
std::string DriveList(const FoundDisk& disk) {
    std::string text;
    for (char letter : disk.letters) {
        text += text.empty() ? "" : " ";
        text += letter;
        text += ':';
    }
    return text;
}

// How messages name a disk: "/dev/sdb (serial 1a2b3c4d, E: F:)", with the word for a
// serial in the machine's language. What the disk and the host said is escaped: a serial
// is the device's own word.
std::string DiskName(const FoundDisk& disk, const CommandTexts& texts) {
    std::string text = disk.place.node.empty() ? "" : Printable(disk.place.node) + " (";
    text += std::string(texts.serial) + " " + Printable(disk.serial);
    if (!disk.letters.empty()) {
        text += ", " + DriveList(disk);
    }
    return text + (disk.place.node.empty() ? "" : ")");
}

// The disk's nodes: its own first, then its other units'.
std::vector<std::string> Devices(const FoundDisk& disk) {
    std::vector<std::string> nodes;
    if (!disk.place.node.empty()) {
        nodes.push_back(disk.place.node);
    }
    nodes.insert(nodes.end(), disk.place.otherNodes.begin(), disk.place.otherNodes.end());
    return nodes;
}

// The drive letters as ["E:", "F:"], in the order of the listing.
std::vector<std::string> Drives(const FoundDisk& disk) {
    std::vector<std::string> drives;
    for (char letter : disk.letters) {
        drives.push_back(std::string(1, letter) + ":");
    }
    return drives;
}

// What names the disk in a command's --json result.
std::string JsonDiskName(const FoundDisk& disk) {
    return "{\"serial\": " + JsonString(disk.serial) +
           ", \"devices\": " + JsonArray(Devices(disk)) +
           ", \"drives\": " + JsonArray(Drives(disk)) + "}";
}

// The table's message for a disk that could not be opened.
UINT OpenFailureMessage(OpenOutcome outcome) {
    switch (outcome) {
    case OpenOutcome::NoTransport:
        return IDS_INIT_FAILED;
    case OpenOutcome::NoDisk:
        return IDS_NO_DISK;
    case OpenOutcome::NotReady:
    case OpenOutcome::Open:
        break;
    }
    return IDS_NOT_READY;
}

const char* StateWord(const DiskStatus& status) {
    if (!status.hasPassword) {
        return "no password";
    }
    return status.isLocked ? "locked" : "unlocked";
}

// One disk's own discovery and channel, as a password dialog keeps them, selected by serial.
struct DiskSession {
    // Destroyed last: the disk stays this command's until its units are given back.
    CDiskUseLock use;
    CDiskChannel channel;
    CDiskDiscovery discovery;
    CPasswordOperations operations;

    DiskSession(const std::string& serial, DiscoveryRole role)
        : discovery(channel, role), operations(channel, discovery) {
        discovery.SelectSerial(CString(serial.c_str()));
    }
    ~DiskSession() {
        discovery.ReleaseAll();
        channel.ReleaseTransport();
    }
    DiskSession(const DiskSession&) = delete;
    DiskSession& operator=(const DiskSession&) = delete;
    const DiskStatus& Status() const { return channel.Status(); }
};

class CDiskCommandRunner {
public:
    // Notes (the hint shown before a password is asked for) go to `notes`, or nowhere.
    CDiskCommandRunner(machine::Machine& machine, DiskCommandIo& io, bool bJson,
                       std::ostream* notes)
        : m_machine(machine), m_io(io), m_nCodePage(machine.Lang().codePage),
          m_texts(CommandTextsFor(machine.Lang().language)), m_bJson(bJson), m_pNotes(notes) {}

    int Disks();
    int Unlock(std::string_view device);
    int Lock(std::string_view device);
    int Passwd(std::string_view device, bool bClearHint);
    // The disk the command found, for its --json result.
    const std::optional<FoundDisk>& Found() const { return m_found; }

private:
    // A string of the table in the machine's language, as UTF-8.
    std::string Text(UINT id) const;
    std::string Utf8(const CString& text) const { return ToUtf8(text.GetString(), m_nCodePage); }
    // Prints a message of the table to the error stream; returns `status`.
    int Say(UINT id, int status);
    // The disks of the supported kind; false, having said why, when the transport cannot
    // be prepared.
    bool Scan(std::vector<FoundDisk>& disks);
    // The disk DEVICE names; nullopt, having said so, when none.
    std::optional<FoundDisk> Find(std::string_view command, std::string_view device, int& status);
    // What the machine says stands in the way of the disk DEVICE names ("" for any).
    std::string Refusal(const std::vector<FoundDisk>& disks, std::string_view device);
    // Takes the disk from any other program using it (waiting a while), then opens it as
    // the dialogs do; an exit status when either failed.
    std::optional<int> Open(DiskSession& session);
    // What the listing says of a disk besides where it is.
    struct DiskReport {
        const char* state = "unknown";
        bool bKnown = false;
        int failedAttempts = 0;
        std::string hint;    // UTF-8
        std::string problem; // why the state is unknown
    };
    DiskReport ReadReport(const FoundDisk& disk);
    void ListDisk(const FoundDisk& disk, const DiskReport& report);
    void ListDiskJson(const FoundDisk& disk, const DiskReport& report, bool bLast);
    // Asks for a password: the prompt from the table, no echo, converted to the machine's
    // code page. An exit status when none usable came.
    std::optional<int> AskPassword(UINT promptId, CInputLine& password);
    // Asks for the new password and its confirmation; at a terminal, again when they
    // differ. An exit status when none usable came.
    std::optional<int> AskNewPassword(CInputLine& newPassword, CInputLine& confirmPassword);
    // Asks for the new hint; empty keeps the disk's. An exit status when it is unusable.
    std::optional<int> AskHint(const CString& current, CInputLine& hint);
    // "ombi: a password has at most 8 characters", in bytes where the code page says so.
    std::string AtMost(const char* what, int limit) const;
    std::string Prompt(UINT id) const;
    std::string DiskName(const FoundDisk& disk) const { return frontend::DiskName(disk, m_texts); }
    // A table's text with {disk} filled in.
    std::string Named(const char* text, const FoundDisk& disk) const {
        return Filled(text, "disk", DiskName(disk));
    }
    // A table's text with {what} filled in.
    std::string About(const char* text, const char* what) const {
        return Filled(text, "what", what);
    }
    // The listing's word for a state the --json result names in English.
    const char* ListedState(const char* state) const;
    // Says that the disk refused the password (WrongPassword or LockedOut), with the count of
    // wrong ones; the exit status.
    int Refused(PasswordOutcome outcome, const DiskStatus& status);
    // A held signal came during the sequence: says what became of the disk and returns 128
    // plus the signal's number.
    int Interrupted(const char* command, int signal, const std::string& what);
    // Locks a disk that a held signal found open; what became of it, in words.
    std::string RelockAfterSignal(DiskSession& session, const FoundDisk& disk);
    // What became of a disk a held signal found open, in words, once the lock block went
    // through (`bLockSent`) or did not.
    std::string LockedAgain(bool bLockSent, const DiskSession& session, const FoundDisk& disk);
    // What a passwd stopped by a held signal did to the disk, in words.
    std::string AfterStoppedChange(const ChangeOutcome& outcome, const DiskSession& session,
                                   const FoundDisk& disk);
    // Says how a change of password that ran to its end went; the exit status.
    int ReportChange(const ChangeOutcome& outcome, const DiskStatus& status);

    machine::Machine& m_machine;
    DiskCommandIo& m_io;
    std::uint32_t m_nCodePage;
    const CommandTexts& m_texts;
    bool m_bJson;
    std::ostream* m_pNotes;
    std::optional<FoundDisk> m_found;
};

const char* CDiskCommandRunner::ListedState(const char* state) const {
    const std::string_view word = state;
    if (word == "no password") {
        return m_texts.noPassword;
    }
    if (word == "locked") {
        return m_texts.lockedState;
    }
    return word == "unlocked" ? m_texts.unlockedState : state;
}

std::string CDiskCommandRunner::Text(UINT id) const {
    CString text;
    text.LoadString(id);
    return Utf8(text);
}

int CDiskCommandRunner::Say(UINT id, int status) {
    m_io.err << Text(id) << "\n";
    return status;
}

std::string CDiskCommandRunner::Prompt(UINT id) const {
    std::string text = Text(id);
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text + (!text.empty() && text.back() == ':' ? " " : " : ");
}

bool CDiskCommandRunner::Scan(std::vector<FoundDisk>& disks) {
    CDiskChannel channel;
    if (!channel.InitTransport()) {
        Say(IDS_INIT_FAILED, kExitRefused);
        return false;
    }
    // A dialog's scan with no serial finds every disk of the kind, and leaves the
    // selected-disk setting of the tray program alone.
    CDiskDiscovery discovery(channel, DiscoveryRole::LoginDialog);
    discovery.SelectSerial("");
    discovery.ScanForDisks();
    for (int i = 0; i < kDiskTableSize; ++i) {
        const DiskSlot& slot = discovery.Table()[i];
        if (!slot.IsUsed()) {
            continue;
        }
        FoundDisk disk;
        const char* id = slot.unit0Id[0] != '\0' ? slot.unit0Id : slot.unit1Id;
        disk.serial.assign(id, strnlen(id, kSerialLength));
        for (char letter : slot.driveLetters) {
            if (letter != 0) {
                disk.letters += letter;
            }
        }
        disk.place = m_io.places(m_machine, disk.serial);
        disks.push_back(std::move(disk));
    }
    channel.ReleaseTransport();
    return true;
}

std::optional<FoundDisk> CDiskCommandRunner::Find(std::string_view command, std::string_view device,
                                                  int& status) {
    std::vector<FoundDisk> disks;
    if (!Scan(disks)) {
        status = kExitRefused;
        return std::nullopt;
    }
    if (std::string why = Refusal(disks, device); !why.empty()) {
        m_io.err << "ombi " << command << ": " << why << "\n";
        status = kExitRefused;
        return std::nullopt;
    }
    for (FoundDisk& disk : disks) {
        if (Names(disk, device)) {
            m_found = disk;
            return std::move(disk);
        }
    }
    m_io.err << "ombi " << command << ": " << Filled(m_texts.noDiskAt, "device", Printable(device))
             << "\n";
    status = kExitBadUsage;
    return std::nullopt;
}

std::string CDiskCommandRunner::Refusal(const std::vector<FoundDisk>& disks,
                                        std::string_view device) {
    if (!m_io.refusal) {
        return "";
    }
    std::vector<std::string> serials;
    for (const FoundDisk& disk : disks) {
        serials.push_back(disk.serial);
    }
    return m_io.refusal(m_machine, device, serials);
}

std::optional<int> CDiskCommandRunner::Open(DiskSession& session) {
    if (!session.use.Acquire(session.discovery.Serial(), m_io.diskInUseWaitMs)) {
        return Say(IDS_DISK_IN_USE, kExitInUse);
    }
    const OpenOutcome outcome = session.operations.OpenDisk();
    if (outcome == OpenOutcome::Open) {
        return std::nullopt;
    }
    // A disk that went away between the scan and now is gone, not a wrong name.
    return Say(OpenFailureMessage(outcome),
               outcome == OpenOutcome::NoTransport ? kExitRefused : kExitNotReady);
}

// ---- disks ----

int CDiskCommandRunner::Disks() {
    std::vector<FoundDisk> disks;
    if (!Scan(disks)) {
        if (m_bJson) {
            m_io.out << "{\"disks\": [], \"problem\": " << JsonString(Text(IDS_INIT_FAILED))
                     << "}\n";
        }
        return kExitRefused;
    }
    const std::string why = Refusal(disks, "");
    if (m_bJson) {
        m_io.out << "{\"disks\": [";
        for (std::size_t i = 0; i < disks.size(); ++i) {
            ListDiskJson(disks[i], ReadReport(disks[i]), i + 1 == disks.size());
        }
        m_io.out << (disks.empty() ? "" : "\n")
                 << "], \"problem\": " << (why.empty() ? "null" : JsonString(why)) << "}\n";
    } else if (disks.empty()) {
        m_io.out << m_texts.noDiskAttached << "\n";
        return kExitDone;
    }
    for (const FoundDisk& disk : disks) {
        if (!m_bJson) {
            ListDisk(disk, ReadReport(disk));
        }
    }
    if (!why.empty() && m_pNotes) {
        *m_pNotes << "ombi disks: " << why << "\n";
    }
    return kExitDone;
}

CDiskCommandRunner::DiskReport CDiskCommandRunner::ReadReport(const FoundDisk& disk) {
    DiskReport report;
    DiskSession session(disk.serial, DiscoveryRole::LoginDialog);
    const OpenOutcome outcome = session.operations.OpenDisk();
    if (outcome != OpenOutcome::Open) {
        report.problem = Text(OpenFailureMessage(outcome));
        return report;
    }
    const DiskStatus& status = session.Status();
    report.bKnown = true;
    report.state = StateWord(status);
    report.failedAttempts = status.failedAttempts;
    report.hint = Utf8(status.hint);
    return report;
}

void CDiskCommandRunner::ListDiskJson(const FoundDisk& disk, const DiskReport& report, bool bLast) {
    std::string state = report.state;
    std::replace(state.begin(), state.end(), ' ', '_');
    m_io.out << "\n  {\"serial\": " << JsonString(disk.serial)
             << ", \"devices\": " << JsonArray(Devices(disk))
             << ", \"drives\": " << JsonArray(Drives(disk))
             << ", \"mount_points\": " << JsonArray(disk.place.mountPoints)
             << ", \"state\": " << JsonString(state);
    if (report.bKnown) {
        m_io.out << ", \"wrong_passwords\": " << report.failedAttempts << ", \"locked_out\": "
                 << (report.failedAttempts >= kAttemptsExhausted ? "true" : "false")
                 << ", \"hint\": " << JsonString(report.hint) << ", \"problem\": null}";
    } else {
        m_io.out << ", \"wrong_passwords\": null, \"locked_out\": null, \"hint\": null"
                 << ", \"problem\": " << JsonString(report.problem) << "}";
    }
    m_io.out << (bLast ? "" : ",");
}

void CDiskCommandRunner::ListDisk(const FoundDisk& disk, const DiskReport& report) {
    // One field a line, each text escaped: nothing a disk or the host says can end a line
    // or forge one.
    const CommandTexts& t = m_texts;
    m_io.out << t.serial << " " << Printable(disk.serial) << "\n";
    if (!disk.place.node.empty()) {
        m_io.out << "  " << t.device << ": " << Printable(disk.place.node);
        for (const std::string& node : disk.place.otherNodes) {
            m_io.out << " " << Printable(node);
        }
        m_io.out << "\n";
    }
    m_io.out << "  " << t.drives << ": " << DriveList(disk) << "\n";
    // A folder's name may hold blanks: one a line.
    for (const std::string& point : disk.place.mountPoints) {
        m_io.out << "  " << t.mountPoint << ": " << Printable(point) << "\n";
    }
    if (!report.bKnown) {
        m_io.out << "  " << t.state << ": " << t.unknown << ": " << report.problem << "\n";
        return;
    }
    m_io.out << "  " << t.state << ": " << ListedState(report.state) << "\n";
    m_io.out << "  " << t.wrongPasswords << ": " << report.failedAttempts;
    if (report.failedAttempts >= kAttemptsExhausted) {
        m_io.out << t.lockedOutNote;
    }
    m_io.out << "\n  " << t.hint << ": \"" << Printable(report.hint, true) << "\"\n";
}

// ---- passwords ----

std::string CDiskCommandRunner::AtMost(const char* what, int limit) const {
    // The dialog's edit counts bytes of the code page, and so does the check here: where a
    // character may take two, the limit is said in bytes.
    const bool bBytes = IsDoubleByteCodePage(m_nCodePage);
    return Filled(Filled(About(bBytes ? m_texts.atMostBytes : m_texts.atMostChars, what), "limit",
                         std::to_string(limit)),
                  "code", std::to_string(m_nCodePage));
}

std::optional<int> CDiskCommandRunner::AskPassword(UINT promptId, CInputLine& password) {
    CInputLine typed;
    switch (m_io.input.ReadLine(Prompt(promptId), Echo::Hidden, typed)) {
    case LineRead::End:
        m_io.err << m_texts.noPasswordGiven << "\n";
        return kExitBadUsage;
    case LineRead::TooLong:
        m_io.err << AtMost(m_texts.password, kMaxPasswordChars) << "\n";
        return kExitBadUsage;
    case LineRead::NoHiddenEcho:
        m_io.err << m_texts.echoNotOff << "\n";
        return kExitRefused;
    case LineRead::Line:
        break;
    }
    // The disk takes a password as a C string: a NUL would cut it short (or empty it) while
    // the two typed copies still compare equal.
    if (typed.Text().find('\0') != std::string_view::npos) {
        m_io.err << About(m_texts.nulByte, m_texts.password) << "\n";
        return kExitBadUsage;
    }
    std::size_t length = 0;
    if (!FromUtf8Into(typed.Text(), m_nCodePage, password.Buffer(), CInputLine::kCapacity + 1,
                      length)) {
        password.Clear();
        m_io.err << Filled(About(m_texts.notInCodePage, m_texts.password), "code",
                           std::to_string(m_nCodePage))
                 << "\n";
        return kExitBadUsage;
    }
    password.SetLength(length);
    if (length > static_cast<std::size_t>(kMaxPasswordChars)) {
        password.Clear();
        m_io.err << AtMost(m_texts.password, kMaxPasswordChars) << "\n";
        return kExitBadUsage;
    }
    return std::nullopt;
}

std::optional<int> CDiskCommandRunner::AskHint(const CString& current, CInputLine& hint) {
    CInputLine typed;
    const LineRead read = m_io.input.ReadLine(Prompt(IDS_PASSWORD_HINT), Echo::Shown, typed);
    if (read == LineRead::TooLong) {
        m_io.err << AtMost(m_texts.hintWord, kMaxHintChars) << "\n";
        return kExitBadUsage;
    }
    if (typed.Text().find('\0') != std::string_view::npos) {
        m_io.err << About(m_texts.nulByte, m_texts.hintWord) << "\n";
        return kExitBadUsage;
    }
    if (read == LineRead::End || typed.IsEmpty()) {
        // The dialog's hint edit starts with the disk's hint: left alone, it goes back as it
        // came, even when another tool stored one longer than a person may type.
        std::memcpy(hint.Buffer(), current.GetString(),
                    static_cast<std::size_t>(current.GetLength()));
        hint.SetLength(static_cast<std::size_t>(current.GetLength()));
        return std::nullopt;
    }
    std::size_t length = 0;
    if (!FromUtf8Into(typed.Text(), m_nCodePage, hint.Buffer(), CInputLine::kCapacity + 1,
                      length)) {
        m_io.err << Filled(About(m_texts.notInCodePage, m_texts.hintWord), "code",
                           std::to_string(m_nCodePage))
                 << "\n";
        return kExitBadUsage;
    }
    hint.SetLength(length);
    if (length > static_cast<std::size_t>(kMaxHintChars)) {
        m_io.err << AtMost(m_texts.hintWord, kMaxHintChars) << "\n";
        return kExitBadUsage;
    }
    return std::nullopt;
}

int CDiskCommandRunner::Refused(PasswordOutcome outcome, const DiskStatus& status) {
    if (outcome == PasswordOutcome::LockedOut) {
        return Say(IDS_TOO_MANY_ATTEMPTS, kExitLockedOut);
    }
    Say(IDS_INCORRECT_PASSWORD, kExitRefused);
    m_io.err << Filled(Filled(m_texts.wrongCount, "count", std::to_string(status.failedAttempts)),
                       "limit", std::to_string(kAttemptsExhausted))
             << "\n";
    return kExitWrongPassword;
}

// ---- unlock ----

int CDiskCommandRunner::Unlock(std::string_view device) {
    int status = kExitDone;
    const auto disk = Find("unlock", device, status);
    if (!disk) {
        return status;
    }
    DiskSession session(disk->serial, DiscoveryRole::LoginDialog);
    if (auto failed = Open(session)) {
        return *failed;
    }
    if (!session.Status().hasPassword) {
        m_io.out << Filled(m_texts.noPasswordOpen, "disk", DiskName(*disk)) << "\n";
        return kExitDone;
    }
    if (!session.Status().isLocked) {
        m_io.out << Filled(m_texts.unlockedAlready, "disk", DiskName(*disk)) << "\n";
        return kExitDone;
    }
    // The controller takes no password now: asking for one would only waste it.
    if (session.Status().failedAttempts >= kAttemptsExhausted) {
        return Say(IDS_TOO_MANY_ATTEMPTS, kExitLockedOut);
    }
    // The hint is for the person at the prompt, never part of the result.
    if (!session.Status().hint.IsEmpty() && m_pNotes) {
        *m_pNotes << Prompt(IDS_PASSWORD_HINT) << Printable(Utf8(session.Status().hint)) << "\n";
    }
    CInputLine password;
    if (auto failed = AskPassword(IDS_PASSWORD, password)) {
        return *failed;
    }
    CHeldSignals held;
    const PasswordOutcome outcome = session.operations.Login(password.CStr());
    if (const int signal = held.TakeSignal()) {
        // Whoever stopped the command did not wait for its answer: nothing stays open that
        // the command did not report.
        if (outcome == PasswordOutcome::Done) {
            return Interrupted("unlock", signal, RelockAfterSignal(session, *disk));
        }
        return Interrupted("unlock", signal, Named(m_texts.staysLocked, *disk));
    }
    switch (outcome) {
    case PasswordOutcome::Done:
        m_io.out << Filled(m_texts.unlocked, "disk", DiskName(*disk)) << "\n";
        return kExitDone;
    case PasswordOutcome::NotReady:
        return Say(IDS_NOT_READY, kExitNotReady);
    default:
        return Refused(outcome, session.Status());
    }
}

std::string CDiskCommandRunner::RelockAfterSignal(DiskSession& session, const FoundDisk& disk) {
    return LockedAgain(session.operations.LockDisk() == PasswordOutcome::Done, session, disk);
}

std::string CDiskCommandRunner::LockedAgain(bool bLockSent, const DiskSession& session,
                                            const FoundDisk& disk) {
    if (bLockSent && session.Status().isLocked) {
        return Named(m_texts.lockedAgain, disk);
    }
    return Filled(Named(m_texts.notLockedAgain, disk), "why", Text(IDS_NOT_READY));
}

int CDiskCommandRunner::Interrupted(const char* command, int signal, const std::string& what) {
    m_io.err << "ombi " << command << ": "
             << Filled(Filled(Filled(m_texts.stoppedBySignal, "signal", std::to_string(signal)),
                              "name", strsignal(signal)),
                       "what", what)
             << "\n";
    return kSignalExitBase + signal;
}

// ---- lock ----

int CDiskCommandRunner::Lock(std::string_view device) {
    int status = kExitDone;
    const auto disk = Find("lock", device, status);
    if (!disk) {
        return status;
    }
    DiskSession session(disk->serial, DiscoveryRole::ChangePasswordDialog);
    if (auto failed = Open(session)) {
        return *failed;
    }
    if (!session.Status().hasPassword) {
        m_io.err << "ombi lock: " << Named(m_texts.lockNoPassword, *disk) << "\n";
        return kExitRefused;
    }
    if (session.Status().isLocked) {
        m_io.out << Filled(m_texts.lockedAlready, "disk", DiskName(*disk)) << "\n";
        return kExitDone;
    }
    CHeldSignals held;
    const bool bLocked =
        session.operations.LockDisk() == PasswordOutcome::Done && session.Status().isLocked;
    if (const int signal = held.TakeSignal()) {
        return Interrupted(
            "lock", signal,
            bLocked ? Named(m_texts.isLocked, *disk)
                    : Filled(Named(m_texts.notLocked, *disk), "why", Text(IDS_NOT_READY)));
    }
    if (!bLocked) {
        return Say(IDS_NOT_READY, kExitNotReady);
    }
    m_io.out << Filled(m_texts.locked, "disk", DiskName(*disk)) << "\n";
    return kExitDone;
}

// ---- passwd ----

// How often a person at a terminal may type the two new passwords before passwd gives up.
constexpr int kNewPasswordRounds = 3;

std::optional<int> CDiskCommandRunner::AskNewPassword(CInputLine& newPassword,
                                                      CInputLine& confirmPassword) {
    // A person who mistyped one of the new passwords is asked for both again, as the dialog
    // lets one type them again; a script's lines are taken as they came.
    for (int round = 1;; ++round) {
        for (auto [promptId, line] : {std::pair{IDS_NEW_PASSWORD, &newPassword},
                                      std::pair{IDS_CONFIRM_NEW_PASSWORD, &confirmPassword}}) {
            if (auto failed = AskPassword(promptId, *line)) {
                return failed;
            }
        }
        if (newPassword.Text() == confirmPassword.Text() || !m_io.input.IsInteractive() ||
            round == kNewPasswordRounds) {
            return std::nullopt;
        }
        Say(IDS_PASSWORDS_DIFFER, kExitRefused);
    }
}

int CDiskCommandRunner::Passwd(std::string_view device, bool bClearHint) {
    int status = kExitDone;
    const auto disk = Find("passwd", device, status);
    if (!disk) {
        return status;
    }
    DiskSession session(disk->serial, DiscoveryRole::ChangePasswordDialog);
    if (auto failed = Open(session)) {
        return *failed;
    }
    if (session.Status().isLocked && session.Status().failedAttempts >= kAttemptsExhausted) {
        return Say(IDS_TOO_MANY_ATTEMPTS, kExitLockedOut);
    }
    if (!session.Status().hint.IsEmpty() && m_pNotes) {
        *m_pNotes << "current " << Prompt(IDS_PASSWORD_HINT)
                  << Printable(Utf8(session.Status().hint)) << "\n";
    }
    CInputLine oldPassword;
    CInputLine newPassword;
    CInputLine confirmPassword;
    CInputLine hint;
    if (auto failed = AskPassword(IDS_PASSWORD, oldPassword)) {
        return *failed;
    }
    if (auto failed = AskNewPassword(newPassword, confirmPassword)) {
        return *failed;
    }
    if (!bClearHint) {
        if (auto failed = AskHint(session.Status().hint, hint)) {
            return *failed;
        }
    }
    if (newPassword.Text() != confirmPassword.Text()) {
        return Say(IDS_PASSWORDS_DIFFER, kExitRefused);
    }
    if (!CanCarryPassword(newPassword.CStr())) {
        return Say(IDS_PASSWORD_CHARACTERS, kExitRefused);
    }

    // From the old password's check to the lock, the disk is open with the new password
    // perhaps set: no signal cuts that short. One that came during the check stops the
    // change there.
    CHeldSignals held;
    int signal = 0;
    const ChangeOutcome outcome =
        session.operations.ChangePassword(oldPassword.CStr(), newPassword.CStr(), hint.CStr(), [&] {
            signal = held.TakeSignal();
            return signal != 0;
        });
    if (signal == 0 && outcome.check == PasswordOutcome::Done) {
        signal = held.TakeSignal();
    }
    if (signal != 0) {
        return Interrupted("passwd", signal, AfterStoppedChange(outcome, session, *disk));
    }
    return ReportChange(outcome, session.Status());
}

std::string CDiskCommandRunner::AfterStoppedChange(const ChangeOutcome& outcome,
                                                   const DiskSession& session,
                                                   const FoundDisk& disk) {
    if (outcome.check == PasswordOutcome::WrongPassword ||
        outcome.check == PasswordOutcome::LockedOut) {
        return m_texts.oldNotTaken;
    }
    const bool bLockSent = outcome.relock == Relock::Locked;
    if (outcome.check != PasswordOutcome::Done) {
        // A disk that did not answer may still have opened.
        return outcome.bWasLocked ? LockedAgain(bLockSent, session, disk)
                                  : std::string(m_texts.keptOld);
    }
    if (outcome.bStopped) {
        // Stopped before the change: the disk keeps what it had.
        return m_texts.keptOld +
               (outcome.bWasLocked ? "; " + LockedAgain(bLockSent, session, disk) : "");
    }
    std::string what = outcome.bChanged ? m_texts.changed : m_texts.keptOld;
    if (outcome.bWasLocked) {
        what += "; " + (bLockSent ? std::string(m_texts.diskLockedAgain)
                                  : Filled(m_texts.diskNotLockedAgain, "why", Text(IDS_NOT_READY)));
    }
    return what;
}

int CDiskCommandRunner::ReportChange(const ChangeOutcome& outcome, const DiskStatus& status) {
    switch (outcome.check) {
    case PasswordOutcome::Done:
        break;
    case PasswordOutcome::WrongPassword:
    case PasswordOutcome::LockedOut:
        return Refused(outcome.check, status);
    default:
        return Say(IDS_NOT_READY, kExitNotReady);
    }
    const bool bLocked = outcome.relock != Relock::Failed;
    if (!bLocked) {
        Say(IDS_NOT_READY, kExitRefused);
    }
    if (!outcome.bChanged) {
        if (bLocked) {
            Say(IDS_NOT_READY, kExitRefused);
        }
        m_io.err << "ombi passwd: " << m_texts.keptOld << "\n";
        return kExitNotReady;
    }
    m_io.out << Text(IDS_PASSWORD_CHANGED) << "\n";
    return bLocked ? kExitDone : kExitNotReady;
}

// ---- arguments ----

// Where --password-fd or --password-file says the lines come from, as key files are read:
// a file that others may read (or write) is refused, since the password in it is no secret.
class CPasswordSource {
public:
    CPasswordSource() = default;
    ~CPasswordSource() {
        if (m_bOwned && m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CPasswordSource(const CPasswordSource&) = delete;
    CPasswordSource& operator=(const CPasswordSource&) = delete;

    // False, having said why after `prefix`, when the source cannot be used.
    bool Open(int fd, const std::string& file, const std::string& prefix, const CommandTexts& texts,
              std::ostream& err) {
        if (!file.empty()) {
            m_fd = ::open(file.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
            m_bOwned = m_fd >= 0;
            if (m_fd < 0) {
                const std::string why = std::strerror(errno);
                err << prefix
                    << Filled(Filled(texts.cannotOpen, "file", Printable(file)), "why", why)
                    << "\n";
                return false;
            }
        } else if (fd >= 0) {
            if (::fcntl(fd, F_GETFD) < 0) {
                err << prefix << Filled(texts.notOpenFd, "fd", std::to_string(fd)) << "\n";
                return false;
            }
            m_fd = fd;
        } else {
            return true;
        }
        struct stat info {};
        if (::fstat(m_fd, &info) != 0 || S_ISDIR(info.st_mode)) {
            err << prefix << texts.notLines << "\n";
            return false;
        }
        if (!file.empty() && S_ISREG(info.st_mode) &&
            (info.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0) {
            err << prefix << Filled(texts.othersCanRead, "file", Printable(file)) << "\n";
            return false;
        }
        return true;
    }
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
    bool m_bOwned = false;
};

struct Arguments {
    bool bHelp = false;
    bool bClearHint = false;
    bool bJson = false;
    bool bQuiet = false;
    int passwordFd = -1;      // --password-fd
    std::string passwordFile; // --password-file
    std::vector<std::string> words;
};

// A descriptor number as a whole decimal number, nothing else.
std::optional<int> DescriptorNumber(const std::string& text) {
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoi(text);
}

// Nothing a person typed after the command is repeated in a message beyond an option's
// name: a password typed there by mistake must not be shown again.
std::optional<Arguments> ParseArguments(DiskCommand command, const std::vector<std::string>& args,
                                        const CommandTexts& texts, std::ostream& err) {
    const CommandInfo& info = InfoOf(command);
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string name = arg.substr(0, arg.find('='));
        if (command != DiskCommand::Disks && command != DiskCommand::Lock &&
            (name == "--password-fd" || name == "--password-file")) {
            std::string value;
            if (name.size() < arg.size()) {
                value = arg.substr(name.size() + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                err << "ombi " << info.name << ": " << Filled(texts.needsValue, "option", name)
                    << "\n";
                return std::nullopt;
            }
            if (parsed.passwordFd >= 0 || !parsed.passwordFile.empty()) {
                err << "ombi " << info.name << ": " << texts.oneSource << "\n";
                return std::nullopt;
            }
            if (name == "--password-file") {
                if (value.empty()) {
                    err << "ombi " << info.name << ": " << texts.needsFileName << "\n";
                    return std::nullopt;
                }
                parsed.passwordFile = value;
            } else if (const auto fd = DescriptorNumber(value)) {
                parsed.passwordFd = *fd;
            } else {
                err << "ombi " << info.name << ": " << texts.fdNumber << "\n";
                return std::nullopt;
            }
        } else if (arg == "--help" || arg == "-h") {
            parsed.bHelp = true;
        } else if (arg == "--json") {
            parsed.bJson = true;
        } else if (arg == "--quiet" || arg == "-q") {
            parsed.bQuiet = true;
        } else if (command == DiskCommand::Passwd && arg == "--clear-hint") {
            parsed.bClearHint = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            err << "ombi " << info.name << ": "
                << Filled(Filled(texts.unknownOption, "option", name), "command", info.name)
                << "\n";
            return std::nullopt;
        } else {
            parsed.words.push_back(arg);
        }
    }
    if (parsed.bHelp) {
        return parsed;
    }
    const std::size_t wanted = command == DiskCommand::Disks ? 0 : 1;
    if (parsed.words.size() < wanted) {
        err << "ombi " << info.name << ": " << Filled(texts.whichDisk, "usage", info.usage) << "\n";
        return std::nullopt;
    }
    if (parsed.words.size() > wanted) {
        err << "ombi " << info.name << ": " << Filled(texts.tooManyArguments, "usage", info.usage)
            << "\n";
        return std::nullopt;
    }
    return parsed;
}

int RunOnDisk(CDiskCommandRunner& runner, DiskCommand command, const Arguments& parsed) {
    switch (command) {
    case DiskCommand::Unlock:
        return runner.Unlock(parsed.words[0]);
    case DiskCommand::Lock:
        return runner.Lock(parsed.words[0]);
    case DiskCommand::Passwd:
        return runner.Passwd(parsed.words[0], parsed.bClearHint);
    case DiskCommand::Disks:
        break;
    }
    return runner.Disks();
}

// The word of a --json result for an exit status.
const char* ResultWord(int status) {
    switch (status) {
    case kExitDone:
        return "done";
    case kExitBadUsage:
        return "bad_usage";
    case kExitWrongPassword:
        return "wrong_password";
    case kExitLockedOut:
        return "locked_out";
    case kExitNotReady:
        return "not_ready";
    case kExitInUse:
        return "in_use";
    default:
        return status > kSignalExitBase ? "interrupted" : "refused";
    }
}

} // namespace

std::optional<DiskCommand> DiskCommandNamed(std::string_view word) {
    for (const CommandInfo& info : kCommands) {
        if (word == info.name) {
            return info.command;
        }
    }
    return std::nullopt;
}

DiskPlace SimulatedDiskPlace(machine::Machine& machine, const std::string& serial) {
    for (const auto& disk : machine.Disks()) {
        if (disk->IsPlugged() && machine::EqualsNoCase(disk->Serial(), serial)) {
            return {disk->Description().node, {}, {}, {}};
        }
    }
    return {};
}

namespace {

// The statuses a command can end with, and what each means for it.
struct ExitStatusInfo {
    int status;
    const char* meaning;
    std::initializer_list<DiskCommand> commands;
};

constexpr auto kAll = {DiskCommand::Disks, DiskCommand::Unlock, DiskCommand::Lock,
                       DiskCommand::Passwd};
constexpr auto kChanging = {DiskCommand::Unlock, DiskCommand::Lock, DiskCommand::Passwd};
constexpr auto kAsking = {DiskCommand::Unlock, DiskCommand::Passwd};

const ExitStatusInfo kExitStatuses[] = {
    {kExitDone, "done", kAll},
    {kExitRefused,
     "refused otherwise (the disks cannot be reached, two disks answer to\n"
     "     DEVICE, the new passwords differ, a disk without a password to lock,\n"
     "     output that cannot be written)",
     kAll},
    {kExitBadUsage, "bad usage, or no such disk", kAll},
    {kExitWrongPassword, "wrong password", kAsking},
    {kExitLockedOut, "the disk takes no password until it is plugged in again", kAsking},
    {kExitNotReady, "the disk is not ready, did not take the change, or is gone", kChanging},
    {kExitInUse, "another program is using the disk", kChanging},
};

void PrintExitStatuses(DiskCommand command, std::ostream& out) {
    out << "Exit status:\n";
    for (const ExitStatusInfo& info : kExitStatuses) {
        if (std::find(info.commands.begin(), info.commands.end(), command) == info.commands.end()) {
            continue;
        }
        out << "  " << info.status << "  " << info.meaning << "\n";
    }
    if (command != DiskCommand::Disks) {
        out << "  128+N  stopped by signal N (a disk that was locked is locked again first)\n";
    }
}

} // namespace

void PrintDiskCommandUsage(DiskCommand command, std::ostream& out) {
    const CommandInfo& info = InfoOf(command);
    out << "usage: " << info.usage << "\n  " << info.summary << "\n";
    if (command != DiskCommand::Disks) {
        out << "  DEVICE             the disk's device node (/dev/sdb) where the machine has\n"
               "                     one, its serial, or one of its drive letters (E:)\n";
    }
    switch (command) {
    case DiskCommand::Disks:
        out << "  Says so, and succeeds, when no disk of the kind is attached.\n";
        break;
    case DiskCommand::Unlock:
        out << "  The password is read from the terminal without echo, or as one line of\n"
               "  standard input when that is not a terminal.\n";
        break;
    case DiskCommand::Lock:
        out << "  A disk without a password cannot be locked.\n";
        break;
    case DiskCommand::Passwd:
        out << "  Reads four lines: the old password, the new one twice (from the terminal\n"
               "  without echo), then the new hint; an empty hint line keeps the disk's hint.\n"
               "  An empty new password removes the password. At a terminal, two new passwords\n"
               "  that differ are asked for again (3 tries) before anything is sent.\n"
               "  --clear-hint       set an empty hint instead of asking for one\n";
        break;
    }
    out << (command == DiskCommand::Disks
                ? "  --json             the listing as JSON (schema in ombi(1))\n"
                  "  -q, --quiet        no note on standard error of a disk left out\n"
                : "  --json             the result as one JSON object on standard output\n"
                  "                     (schema in ombi(1)); messages still go to standard error\n"
                  "  -q, --quiet        no notes (the hint shown before the password prompt)\n")
        << (command == DiskCommand::Unlock || command == DiskCommand::Passwd
                ? "  --password-fd N    read the lines asked for from file descriptor N\n"
                  "  --password-file FILE\n"
                  "                     read them from FILE, one a line; a file others can\n"
                  "                     read or change is refused (chmod 600 FILE)\n"
                : "")
        << "  -h, --help         this text\n"
           "Only the result goes to standard output; prompts, hints and messages go to\n"
           "standard error.\n";
    PrintExitStatuses(command, out);
}

void PrintDiskCommandsSummary(std::ostream& out) {
    out << "Commands for the disks (each has --help):\n";
    for (const CommandInfo& info : kCommands) {
        out << "  " << info.usage << "\n      " << info.summary << "\n";
    }
}

int RunDiskCommand(machine::Machine& machine, DiskCommand command,
                   const std::vector<std::string>& args, DiskCommandIo& given) {
    const CommandTexts& texts = CommandTextsFor(machine.Lang().language);
    const auto parsed = ParseArguments(command, args, texts, given.err);
    if (!parsed) {
        return kExitBadUsage;
    }
    if (parsed->bHelp) {
        PrintDiskCommandUsage(command, given.out);
        return kExitDone;
    }
    // The lines come from the file or descriptor the command line named, if any.
    const std::string prefix = std::string("ombi ") + InfoOf(command).name + ": ";
    CPasswordSource source;
    if (!source.Open(parsed->passwordFd, parsed->passwordFile, prefix, texts, given.err)) {
        return kExitBadUsage;
    }
    std::optional<CTerminalInput> sourceInput;
    if (source.Fd() >= 0) {
        sourceInput.emplace(source.Fd(), given.err);
    }
    DiskCommandIo io{given.out,
                     given.err,
                     sourceInput ? static_cast<CLineInput&>(*sourceInput) : given.input,
                     given.places,
                     given.refusal,
                     given.diskInUseWaitMs,
                     given.notes};
    machine::ScopedCurrent current(machine);
    std::ostream* notes = parsed->bQuiet ? nullptr : io.notes ? io.notes : &io.err;
    if (command == DiskCommand::Disks) {
        CDiskCommandRunner runner(machine, io, parsed->bJson, notes);
        return runner.Disks();
    }
    if (!parsed->bJson) {
        CDiskCommandRunner runner(machine, io, false, notes);
        return RunOnDisk(runner, command, *parsed);
    }
    // The result as one JSON object on the output; what the command says goes to the
    // error stream as always, and into the object's message.
    std::ostringstream said;
    std::ostringstream errors;
    DiskCommandIo captured{said, errors, io.input, io.places, io.refusal, io.diskInUseWaitMs,
                           notes};
    CDiskCommandRunner runner(machine, captured, true, notes);
    const int status = RunOnDisk(runner, command, *parsed);
    io.err << errors.str();
    std::string message = said.str() + errors.str();
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    io.out << "{\"command\": " << JsonString(InfoOf(command).name) << ", \"status\": " << status
           << ", \"result\": " << JsonString(ResultWord(status))
           << ", \"disk\": " << (runner.Found() ? JsonDiskName(*runner.Found()) : "null")
           << ", \"message\": " << JsonString(message) << "}\n";
    return status;
}

} // namespace frontend
