// ombi_usbdisk: a USB flash disk made in software for a Linux kernel's own USB storage
// stack. It serves one FunctionFS function (a mass-storage interface with two bulk
// endpoints) whose gadget the caller binds to a device controller through configfs, speaks
// the Bulk-Only Transport and answers every command with Ombi's flash-disk controller
// model. Binding the gadget is the plug-in (the controller powers on), unbinding it the
// pull (power off: the area closes, a lockout ends). Every command received is logged as
// "LUN OPCODE" in hex, one to a line, so a test can see what reached the disk.
//
// Faults come from the command line or, while it runs, as lines of the same form written
// to the control pipe (--control FIFO).
//
// usage: ombi_usbdisk --ffs DIR --name NAME --log FILE [--gadget DIR] [--control FIFO]
//                     [identity...] [--fault OPCODE:KIND[:COUNT[:AFTER]]]... IMAGE [IMAGE]
#include "tools/usbdisk/BulkOnly.h"
#include "tools/usbdisk/DiskDrive.h"

#include <endian.h>
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using usbdisk::DiskDrive;

// The mass-storage interface: SCSI transparent command set over Bulk-Only.
constexpr std::uint8_t kClassMassStorage = 0x08;
constexpr std::uint8_t kSubclassScsi = 0x06;
constexpr std::uint8_t kProtocolBulkOnly = 0x50;
// Number and direction together make the address: 0x81 in, 0x02 out. The numbers here are the
// function's own; the files are named by descriptor order.
constexpr std::uint8_t kEndpointIn = 1 | USB_DIR_IN;
constexpr std::uint8_t kEndpointOut = 2 | USB_DIR_OUT;
// The packet sizes of bulk endpoints at the two speeds; each speed gets its own set of
// descriptors.
constexpr std::uint16_t kFullSpeedPacket = 64;
constexpr std::uint16_t kHighSpeedPacket = 512;
constexpr std::uint16_t kLanguageEnUs = 0x0409;
constexpr const char kInterfaceName[] = "Mass Storage";
// The bRequestType bytes of the class requests, 0xA1 in and 0x21 out, compared whole in Setup.
constexpr std::uint8_t kClassInterfaceIn = USB_DIR_IN | USB_TYPE_CLASS | USB_RECIP_INTERFACE;
constexpr std::uint8_t kClassInterfaceOut = USB_DIR_OUT | USB_TYPE_CLASS | USB_RECIP_INTERFACE;
// The largest transfer the kernel's usb-storage asks for at once (max_sectors 240 * 512
// by default), with room to spare.
constexpr std::size_t kMaxTransfer = 1u << 20;

// Goes to the kernel byte for byte, hence packed. The no_audio endpoint type is the 7-byte one;
// the ordinary struct has two more bytes for audio, which would shift what follows. The whole is 9
// + 7 + 7 = 23 bytes.
struct InterfaceDescriptors {
    usb_interface_descriptor interface;
    usb_endpoint_descriptor_no_audio in;
    usb_endpoint_descriptor_no_audio out;
} __attribute__((packed));

// The layout FunctionFS reads from ep0: the header, one count for each speed flagged in it, then
// the descriptors in the same order of speeds. A speed added here needs its flag and its count
// too.
struct Descriptors {
    usb_functionfs_descs_head_v2 header;
    __le32 fullSpeedCount;
    __le32 highSpeedCount;
    InterfaceDescriptors fullSpeed;
    InterfaceDescriptors highSpeed;
} __attribute__((packed));

// One language with one string. The name's size includes its terminating zero, which FunctionFS
// needs to find the end of the string.
struct Strings {
    usb_functionfs_strings_head header;
    __le16 language;
    char name[sizeof kInterfaceName];
} __attribute__((packed));

InterfaceDescriptors MakeInterface(std::uint16_t packet) {
    InterfaceDescriptors d{};
    d.interface.bLength = sizeof d.interface;
    d.interface.bDescriptorType = USB_DT_INTERFACE;
    d.interface.bNumEndpoints = 2;
    d.interface.bInterfaceClass = kClassMassStorage;
    d.interface.bInterfaceSubClass = kSubclassScsi;
    d.interface.bInterfaceProtocol = kProtocolBulkOnly;
    // Index of the first string in the Strings block, the interface name.
    d.interface.iInterface = 1;
    // Both endpoints differ only in their address, set after the loop. Fields wider than a byte
    // are little-endian on the bus.
    for (auto* ep : {&d.in, &d.out}) {
        ep->bLength = sizeof *ep;
        ep->bDescriptorType = USB_DT_ENDPOINT;
        ep->bmAttributes = USB_ENDPOINT_XFER_BULK;
        ep->wMaxPacketSize = htole16(packet);
    }
    d.in.bEndpointAddress = kEndpointIn;
    d.out.bEndpointAddress = kEndpointOut;
    return d;
}

// The command line in parsed form. The fault rules are filled last, as they carry the disk's final
// name.
struct Options {
    std::string ffs;
    std::string gadget;  // configfs folder of the gadget, for the unplug fault
    std::string control; // a named pipe that brings faults while the disk runs
    std::string name = "disk";
    std::string log;
    machine::FlashController::Settings settings;
    machine::FlashController::Secrets secrets;
    machine::FaultRules faults;
    std::vector<std::string> images;
};

[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "ombi_usbdisk: " << problem << "\n"
              << "usage: ombi_usbdisk --ffs DIR --log FILE [--name NAME] [--gadget DIR]\n"
                 "  [--control FIFO]"
                 "  [--serial S] [--vendor V] [--product P] [--revision R] [--password P]\n"
                 "  [--hint H] [--failed N] [--unlocked] [--fault OPCODE:KIND[:COUNT[:AFTER]]]\n"
                 "  IMAGE [IMAGE]\n";
    // Status 2 marks a wrong command line; failures while starting give 1 from main.
    std::exit(2);
}

// "OPCODE:KIND[:COUNT[:AFTER]]"; false when it is no fault.
bool AddFault(machine::FaultRules& faults, const std::string& name, const std::string& text) {
    // "28:KIND:2:5" splits into four parts: opcode 0x28, count 2, after 5. "28:KIND" leaves the
    // defaults, count 1 and after 0.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t colon; (colon = text.find(':', start)) != std::string::npos;
         start = colon + 1) {
        parts.push_back(text.substr(start, colon - start));
    }
    // The piece behind the last colon, or the whole text when there is none. There is thus at
    // least one part, and parts[0] exists.
    parts.push_back(text.substr(start));
    // The size is checked before parts[1] is touched; too few parts end up as no kind and are
    // refused.
    const auto kind = parts.size() >= 2 ? machine::FaultKindFromName(parts[1]) : std::nullopt;
    if (!kind || parts.size() > 4) {
        return false;
    }
    const auto opcode = static_cast<std::uint8_t>(std::strtoul(parts[0].c_str(), nullptr, 16));
    const int count = parts.size() > 2 ? std::atoi(parts[2].c_str()) : 1;
    const int after = parts.size() > 3 ? std::atoi(parts[3].c_str()) : 0;
    // Turned into false because a line from the control pipe arrives on its own thread, where an
    // exception that escapes would end the process.
    try {
        faults.Add(name, opcode, count, *kind, after);
    } catch (const std::invalid_argument&) {
        return false;
    }
    return true;
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    // Kept as text until all options are read: a rule is filed under the disk's name, and --name
    // may come after --fault.
    std::vector<std::string> faults;
    // Options that merely store text, each with the field it fills. The pointers lead into `o`, so
    // the table must not outlive this function.
    const std::map<std::string, std::string*> texts{
        {"--ffs", &o.ffs},
        {"--gadget", &o.gadget},
        {"--control", &o.control},
        {"--name", &o.name},
        {"--log", &o.log},
        {"--serial", &o.settings.serial},
        {"--vendor", &o.settings.vendor},
        {"--product", &o.settings.product},
        {"--revision", &o.settings.revision},
        {"--password", &o.secrets.password},
        {"--hint", &o.secrets.hint},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--unlocked") {
            o.secrets.locked = false;
            continue;
        }
        const bool takesValue = texts.count(arg) != 0 || arg == "--failed" || arg == "--fault";
        if (!takesValue) {
            if (arg.rfind("--", 0) == 0) {
                Usage("unknown option " + arg);
            }
            // Order matters: the first image becomes unit 0, the second unit 1.
            o.images.push_back(arg);
            continue;
        }
        if (i + 1 >= argc) {
            Usage(arg + " needs a value");
        }
        // The next argument is taken whatever it looks like, so a value may begin with "--".
        const std::string value = argv[++i];
        if (arg == "--failed") {
            o.secrets.failedAttempts = std::atoi(value.c_str());
        } else if (arg == "--fault") {
            faults.push_back(value);
        } else {
            *texts.at(arg) = value;
        }
    }
    if (o.ffs.empty() || o.log.empty() || o.images.empty() || o.images.size() > 2) {
        Usage("--ffs, --log and one or two images are needed");
    }
    for (const std::string& fault : faults) {
        if (!AddFault(o.faults, o.name, fault)) {
            Usage("bad fault: " + fault);
        }
    }
    return o;
}

// One write, no retry for the rest: the FunctionFS descriptor and string blocks must each arrive
// whole in a single call, so a short write is a failure.
bool WriteAll(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size) == static_cast<ssize_t>(size);
}

// Best effort: a file that cannot be opened is passed over in silence, and a missing one is not
// created.
void WriteFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        WriteAll(fd, text.data(), text.size());
        ::close(fd);
    }
}

// Runs the disk on up to three threads: the caller's handles control events, one serves the bulk
// endpoints, and one reads the control pipe if there is one. m_mutex keeps commands, power changes
// and new faults from meeting inside the drive. Start must come before ServeControl, which needs
// the endpoint files it opens.
class Device {
public:
    Device(Options options)
        : m_options(std::move(options)),
          m_drive(m_options.name, m_options.settings, m_options.secrets, m_options.images,
                  m_options.faults),
          m_log(std::fopen(m_options.log.c_str(), "a")) {
        if (m_log == nullptr) {
            throw std::runtime_error("cannot open the log " + m_options.log);
        }
    }

    // The order is FunctionFS's own: descriptors, then strings, and only then do the other
    // endpoint files exist to be opened.
    void Start() {
        m_ep0 = Open("ep0");
        Descriptors descriptors{};
        descriptors.header.magic = htole32(FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
        descriptors.header.flags = htole32(FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC);
        descriptors.header.length = htole32(sizeof descriptors);
        // Three descriptors per speed: the interface and its two endpoints.
        descriptors.fullSpeedCount = htole32(3);
        descriptors.highSpeedCount = htole32(3);
        descriptors.fullSpeed = MakeInterface(kFullSpeedPacket);
        descriptors.highSpeed = MakeInterface(kHighSpeedPacket);
        Strings strings{};
        strings.header.magic = htole32(FUNCTIONFS_STRINGS_MAGIC);
        strings.header.length = htole32(sizeof strings);
        strings.header.str_count = htole32(1);
        strings.header.lang_count = htole32(1);
        strings.language = htole16(kLanguageEnUs);
        std::memcpy(strings.name, kInterfaceName, sizeof kInterfaceName);
        if (!WriteAll(m_ep0, &descriptors, sizeof descriptors) ||
            !WriteAll(m_ep0, &strings, sizeof strings)) {
            throw std::runtime_error(std::string("FunctionFS refused the descriptors: ") +
                                     std::strerror(errno));
        }
        // Endpoint files are numbered in the order of the descriptors.
        m_in = Open("ep1");
        m_out = Open("ep2");
        // Logged last, so a reader of the log knows from this line that the function is set up and
        // the gadget can be bound.
        Log("ready");
    }

    // The control endpoint's events, until the function goes away.
    void ServeControl() {
        // Started before the loop below, since reading ep0 blocks until an event comes.
        std::thread bulk([this] { ServeBulk(); });
        bulk.detach();
        if (!m_options.control.empty()) {
            std::thread control([this] { ServeFaults(); });
            control.detach();
        }
        usb_functionfs_event events[4];
        for (;;) {
            // One read may bring several events; the byte count divided by the event size says how
            // many to handle, in order.
            const ssize_t got = ::read(m_ep0, events, sizeof events);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                Log("control endpoint closed");
                return;
            }
            for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof events[0]; ++i) {
                Handle(events[i]);
            }
        }
    }

private:
    int Open(const std::string& file) {
        const std::string path = m_options.ffs + "/" + file;
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
        }
        return fd;
    }

    void Log(const std::string& line) {
        std::fprintf(m_log, "%s\n", line.c_str());
        // Flushed per line so that a test watching the file sees each command at once.
        std::fflush(m_log);
    }

    // Each writer of the pipe brings lines of faults; the pipe is opened again after it.
    void ServeFaults() {
        for (;;) {
            // Opening a FIFO for reading waits until someone opens it for writing. If it fails,
            // only this thread ends and the disk goes on without new faults.
            std::FILE* pipe = std::fopen(m_options.control.c_str(), "r");
            if (pipe == nullptr) {
                Log("cannot open the control pipe " + m_options.control);
                return;
            }
            char line[128];
            while (std::fgets(line, sizeof line, pipe) != nullptr) {
                std::string text(line);
                // fgets keeps the newline, which would otherwise stick to the last field and spoil
                // a kind name.
                while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
                    text.pop_back();
                }
                // Taken per line and not around fgets, so waiting for a writer does not hold up
                // the commands.
                std::lock_guard lock(m_mutex);
                const bool added = AddFault(m_drive.Faults(), m_options.name, text);
                Log((added ? "fault " : "bad fault ") + text);
            }
            std::fclose(pipe);
        }
    }

    // Bind and unbind stand for plugging in and pulling out. They take the lock so that power
    // never changes in the middle of a command.
    void Handle(const usb_functionfs_event& event) {
        switch (event.type) {
        case FUNCTIONFS_BIND: {
            std::lock_guard lock(m_mutex);
            m_drive.Controller().PowerOn();
            Log("power on");
            break;
        }
        case FUNCTIONFS_UNBIND: {
            std::lock_guard lock(m_mutex);
            m_drive.Controller().PowerOff();
            Log("power off");
            break;
        }
        case FUNCTIONFS_SETUP:
            Setup(event.u.setup);
            break;
        // Enabling and disabling need no action: the bulk thread notices through its failing reads
        // and tries again.
        default:
            break;
        }
    }

    void Setup(const usb_ctrlrequest& request) {
        if (request.bRequestType == kClassInterfaceIn &&
            request.bRequest == usbdisk::kRequestGetMaxLun && le16toh(request.wLength) >= 1) {
            // The request wants the highest unit number, not the count: a disk with two units
            // answers 1. No lock is needed, as the number of images is fixed from construction on.
            const std::uint8_t maxLun = static_cast<std::uint8_t>(m_drive.UnitCount() - 1);
            WriteAll(m_ep0, &maxLun, 1);
        } else if (request.bRequestType == kClassInterfaceOut &&
                   request.bRequest == usbdisk::kRequestReset) {
            Log("reset");
            // An empty read completes this outward request, which carries no data.
            [[maybe_unused]] auto acked = ::read(m_ep0, nullptr, 0);
        } else if ((request.bRequestType & USB_DIR_IN) != 0) {
            // A transfer against the request's direction stalls it.
            [[maybe_unused]] auto stalled = ::read(m_ep0, nullptr, 0);
        } else {
            [[maybe_unused]] auto stalled = ::write(m_ep0, nullptr, 0);
        }
    }

    void ServeBulk() {
        // Allocated once and used again for each command, so it holds old bytes between them.
        std::vector<std::uint8_t> data(kMaxTransfer);
        // Read with room for a whole packet: the host's wrapper is one short packet.
        std::uint8_t cbw[kHighSpeedPacket];
        for (;;) {
            const ssize_t got = ::read(m_out, cbw, sizeof cbw);
            if (got < 0) {
                // Not configured yet, or the function was just disabled.
                if (errno != EINTR) {
                    // Keeps the loop from spinning while the host has not configured the disk. An
                    // interrupted read is repeated at once instead.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                continue;
            }
            auto block = usbdisk::ParseCommandBlock(std::span(cbw, static_cast<std::size_t>(got)));
            if (!block) {
                Log("bad command block of " + std::to_string(got) + " bytes");
                // Dropped without a status, because there is no valid tag to answer to.
                continue;
            }
            Serve(*block, data);
        }
    }

    // Takes one command through its phases in the order the transport fixes: data from the host,
    // execution, data to the host, status. Each early return leaves the host without a status.
    void Serve(const usbdisk::CommandBlock& block, std::vector<std::uint8_t>& buffer) {
        const std::size_t length = std::min<std::size_t>(block.dataLength, buffer.size());
        std::span<std::uint8_t> data(buffer.data(), length);
        // With no data the wrapper's direction flag means nothing, so the length decides first.
        const auto direction = length == 0     ? machine::DataDirection::None
                               : block.bDataIn ? machine::DataDirection::In
                                               : machine::DataDirection::Out;
        // Outward data has to be here before the drive runs, since a write takes it from this
        // buffer.
        if (direction == machine::DataDirection::Out &&
            ::read(m_out, data.data(), data.size()) < 0) {
            return;
        }
        if (direction == machine::DataDirection::In) {
            // The full length is sent even if the drive fills less, so without this the host would
            // see bytes of an earlier command.
            std::fill(data.begin(), data.end(), 0);
        }
        DiskDrive::Answer answer;
        {
            // Covers logging and execution together, so the log's order is the order in which
            // commands took effect. cdb[0] exists because the parser refuses an empty command.
            std::lock_guard lock(m_mutex);
            char line[32];
            std::snprintf(line, sizeof line, "%d %02x", block.lun, block.cdb[0]);
            Log(line);
            answer = m_drive.Execute(block.lun, block.cdb, direction, data);
        }
        if (answer.bUnplug) {
            Log("unplug");
            if (!m_options.gadget.empty()) {
                // Writing an empty line to UDC unbinds the gadget. The lock is already released,
                // so the control thread can take it for the power-off that follows.
                WriteFile(m_options.gadget + "/UDC", "\n");
            }
            return;
        }
        if (!answer.result.answered) {
            Log("no answer");
            // With neither data nor status, the host is left to run into its own timeout.
            return;
        }
        // Data in goes whole (the rest zero); the residue says how much of it counts.
        if (direction == machine::DataDirection::In && !WriteAll(m_in, data.data(), data.size())) {
            return;
        }
        // What was announced less what counts: 4096 asked for and 512 delivered leaves 3584. A
        // good write counts in full and leaves 0 if it fitted the buffer; a failed one leaves
        // everything.
        const std::uint32_t residue =
            block.dataLength -
            static_cast<std::uint32_t>(direction == machine::DataDirection::Out
                                           ? (answer.result.Good() ? length : 0)
                                           : std::min<std::size_t>(answer.length, length));
        const auto status =
            answer.result.Good() ? usbdisk::CswStatus::Passed : usbdisk::CswStatus::Failed;
        // The tag goes back unchanged, since the host uses it to match the status to its command.
        const auto csw = usbdisk::BuildStatus(block.tag, residue, status);
        WriteAll(m_in, csw.data(), csw.size());
    }

    // Declared before the drive and the log, which are both built from it.
    Options m_options;
    DiskDrive m_drive;
    std::FILE* m_log;
    // Guards m_drive among the threads.
    std::mutex m_mutex;
    // The endpoint files stay at -1 until Start opens them.
    int m_ep0 = -1;
    int m_in = -1;
    int m_out = -1;
};

} // namespace

int main(int argc, char** argv) {
    try {
        Device device(ParseOptions(argc, argv));
        device.Start();
        // Returns once the control endpoint closes, which counts as a normal end with status 0.
        device.ServeControl();
    } catch (const std::exception& e) {
        std::cerr << "ombi_usbdisk: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
