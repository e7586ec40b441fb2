// The SG_IO carrier: a request built from any command, direction and data length, and any
// answer a driver could leave in it (call result, adapter, driver and SCSI status, sense
// bytes in either format, a written sense length larger than the buffer) mapped to one
// result. Only the sense buffer's own bytes are read, a refused call is "not sent", and a
// good result is a good SCSI status that reached the disk.
#include "fuzz/FuzzCheck.h"
#include "platform/host/SgIoCommand.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The input, byte by byte; zero once it is used up.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::vector<std::uint8_t> Take(std::size_t count) {
        std::vector<std::uint8_t> out;
        while (out.size() < count) {
            out.push_back(Next());
        }
        return out;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

constexpr int kCallResults[] = {0, -EPERM, -EACCES, -ENODEV, -EIO, -ENOMEM, -EINVAL};
constexpr std::uint8_t kStatusReserved = 0xC1;
constexpr std::uint8_t kSenseKeyMax = 0x0F;
constexpr std::size_t kMaxCdb = 16;
constexpr std::size_t kMaxData = 600;

void CheckRequest(Bytes& in) {
    const std::vector<std::uint8_t> cdb = in.Take(1 + in.Next() % kMaxCdb);
    const auto direction = static_cast<machine::DataDirection>(in.Next() % 3);
    std::vector<std::uint8_t> data((in.Next() * 256u + in.Next()) % kMaxData);
    std::array<std::uint8_t, host::kSenseBufferSize> sense{};
    const std::uint32_t timeout = in.Next();
    const sg_io_hdr_t request = host::BuildSgIoRequest(cdb, direction, data, timeout, sense);
    FUZZ_REQUIRE(request.interface_id == 'S' && request.cmd_len == cdb.size());
    FUZZ_REQUIRE(request.cmdp == cdb.data() && request.sbp == sense.data());
    FUZZ_REQUIRE(request.mx_sb_len == sense.size());
    FUZZ_REQUIRE(request.timeout ==
                 (timeout != 0 ? timeout : host::kDefaultTimeoutSeconds) * 1000u);
    if (data.empty() || direction == machine::DataDirection::None) {
        FUZZ_REQUIRE(request.dxfer_direction == SG_DXFER_NONE && request.dxfer_len == 0);
    } else {
        FUZZ_REQUIRE(request.dxfer_len == data.size() && request.dxferp == data.data());
        FUZZ_REQUIRE(
            request.dxfer_direction ==
            (direction == machine::DataDirection::Out ? SG_DXFER_TO_DEV : SG_DXFER_FROM_DEV));
    }
}

void CheckAnswer(Bytes& in) {
    const int call = kCallResults[in.Next() % std::size(kCallResults)];
    sg_io_hdr_t answered;
    std::memset(&answered, 0, sizeof answered);
    answered.status = in.Next();
    answered.masked_status = in.Next();
    answered.host_status = in.Next() % 4 == 0 ? in.Next() : 0;
    answered.driver_status = in.Next();
    // A buffer of exactly the size the request gave, so that a read past it is caught.
    answered.mx_sb_len = static_cast<unsigned char>(in.Next() % (host::kSenseBufferSize + 1));
    answered.sb_len_wr = in.Next();
    std::vector<std::uint8_t> sense = in.Take(answered.mx_sb_len);
    answered.sbp = sense.empty() ? nullptr : sense.data();

    const machine::ScsiResult result = host::MapSgIoResult(call, answered);
    FUZZ_REQUIRE(result.sent == (call != -EPERM && call != -EACCES));
    if (!result.sent) {
        FUZZ_REQUIRE(!result.Good());
        return;
    }
    if (call < 0 || answered.host_status != 0) {
        FUZZ_REQUIRE(!result.answered);
    }
    if (!result.answered) {
        return;
    }
    FUZZ_REQUIRE((result.status & kStatusReserved) == 0);
    FUZZ_REQUIRE(result.Good() == ((answered.status & 0x3E) == 0));
    FUZZ_REQUIRE(result.sense.key <= kSenseKeyMax);
    if (result.Good()) {
        FUZZ_REQUIRE(result.sense.key == 0 && result.sense.asc == 0 && result.sense.ascq == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    CheckRequest(in);
    CheckAnswer(in);
    return 0;
}
