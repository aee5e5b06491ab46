// SFTP version 3 packets: pure encoding and decoding, without any channel. Every incoming
// message passes through SftpFrameReader, which refuses a length above the cap before it
// allocates anything.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vaxel {

namespace sftp {
inline constexpr std::uint32_t k_version = 3;

enum class Packet : std::uint8_t {
    Init = 1,
    Version = 2,
    Open = 3,
    Close = 4,
    Read = 5,
    Write = 6,
    Lstat = 7,
    Fstat = 8,
    Setstat = 9,
    Fsetstat = 10,
    Opendir = 11,
    Readdir = 12,
    Remove = 13,
    Mkdir = 14,
    Rmdir = 15,
    Realpath = 16,
    Stat = 17,
    Rename = 18,
    Readlink = 19,
    Symlink = 20,
    Status = 101,
    Handle = 102,
    Data = 103,
    Name = 104,
    Attrs = 105,
    Extended = 200,
    ExtendedReply = 201,
};

// Open flags.
inline constexpr std::uint32_t k_open_read = 0x01;
inline constexpr std::uint32_t k_open_write = 0x02;
inline constexpr std::uint32_t k_open_append = 0x04;
inline constexpr std::uint32_t k_open_create = 0x08;
inline constexpr std::uint32_t k_open_truncate = 0x10;
inline constexpr std::uint32_t k_open_exclusive = 0x20;

// Status codes.
inline constexpr std::uint32_t k_status_ok = 0;
inline constexpr std::uint32_t k_status_eof = 1;
inline constexpr std::uint32_t k_status_no_such_file = 2;
inline constexpr std::uint32_t k_status_permission_denied = 3;
inline constexpr std::uint32_t k_status_failure = 4;

// Attribute flags.
inline constexpr std::uint32_t k_attr_size = 0x01;
inline constexpr std::uint32_t k_attr_uidgid = 0x02;
inline constexpr std::uint32_t k_attr_permissions = 0x04;
inline constexpr std::uint32_t k_attr_acmodtime = 0x08;
inline constexpr std::uint32_t k_attr_extended = 0x80000000u;

// File types in the permission bits, as in stat(2).
inline constexpr std::uint32_t k_type_mask = 0170000;
inline constexpr std::uint32_t k_type_dir = 0040000;
inline constexpr std::uint32_t k_type_regular = 0100000;
inline constexpr std::uint32_t k_type_link = 0120000;

// Whether the permission bits are given and name that type.
inline bool has_file_type(const std::optional<std::uint32_t> &permissions, std::uint32_t type) {
    return permissions && (*permissions & k_type_mask) == type;
}

// The largest message accepted from the server: a full 256 KiB data reply and its header,
// well above what OpenSSH's sftp-server sends.
inline constexpr std::uint32_t k_max_message_length = 256 * 1024 + 1024;
} // namespace sftp

struct SftpAttributes {
    std::optional<std::uint64_t> size;
    std::optional<std::uint32_t> uid;
    std::optional<std::uint32_t> gid;
    std::optional<std::uint32_t> permissions;
    std::optional<std::uint32_t> atime;
    std::optional<std::uint32_t> mtime;
    std::vector<std::pair<std::string, std::string>> extended;
};

struct SftpStatus {
    std::uint32_t code = 0;
    std::string message;
};

struct SftpNameEntry {
    std::string filename;
    std::string longname;
    SftpAttributes attributes;
};

// One message from the server, its length prefix removed. `id` is 0 for VERSION.
struct SftpMessage {
    std::uint8_t type = 0;
    std::uint32_t id = 0;
    std::string body; // what follows the type (and the id, for replies)
};

// Builds the body of one packet; `finish` prefixes the length.
class SftpWriter {
public:
    explicit SftpWriter(sftp::Packet type);
    SftpWriter &u8(std::uint8_t value);
    SftpWriter &u32(std::uint32_t value);
    SftpWriter &u64(std::uint64_t value);
    SftpWriter &string(std::string_view value);
    SftpWriter &attributes(const SftpAttributes &attributes);
    std::string finish();

private:
    std::string m_bytes;
};

// Reads the fields of a body; every read fails once the body is exhausted.
class SftpReader {
public:
    explicit SftpReader(std::string_view bytes) : m_bytes(bytes) {}
    Result<std::uint8_t> u8();
    Result<std::uint32_t> u32();
    Result<std::uint64_t> u64();
    Result<std::string> string();
    Result<SftpAttributes> attributes();
    bool at_end() const { return m_pos == m_bytes.size(); }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

struct SftpVersionInfo {
    std::uint32_t version = 0;
    // Extension names and their data, as announced.
    std::vector<std::pair<std::string, std::string>> extensions;
};

// The server's limits@openssh.com answer; 0 means "no limit given".
struct SftpLimits {
    std::uint64_t packet_length = 0;
    std::uint64_t read_length = 0;
    std::uint64_t write_length = 0;
    std::uint64_t open_handles = 0;
};

std::string encode_init(std::uint32_t version = sftp::k_version);
// Requests whose only argument is a path: OPENDIR, REMOVE, RMDIR, REALPATH, STAT, LSTAT.
std::string encode_path_request(sftp::Packet type, std::uint32_t id, std::string_view path);
// Requests whose only argument is a handle: CLOSE, READDIR, FSTAT.
std::string encode_handle_request(sftp::Packet type, std::uint32_t id, std::string_view handle);
std::string encode_read(std::uint32_t id, std::string_view handle, std::uint64_t offset,
                        std::uint32_t length);
std::string encode_mkdir(std::uint32_t id, std::string_view path,
                         const SftpAttributes &attributes = {});
std::string encode_setstat(std::uint32_t id, std::string_view path,
                           const SftpAttributes &attributes);
std::string encode_rename(std::uint32_t id, std::string_view from, std::string_view to);
// An EXTENDED request: its name, then each argument as a string.
std::string encode_extended(std::uint32_t id, std::string_view name,
                            std::initializer_list<std::string_view> arguments = {});
std::string encode_realpath(std::uint32_t id, std::string_view path);
std::string encode_open(std::uint32_t id, std::string_view path, std::uint32_t flags,
                        const SftpAttributes &attributes = {});
std::string encode_write(std::uint32_t id, std::string_view handle, std::uint64_t offset,
                         std::string_view data);
std::string encode_close(std::uint32_t id, std::string_view handle);
std::string encode_fsetstat(std::uint32_t id, std::string_view handle,
                            const SftpAttributes &attributes);

Result<std::uint32_t> decode_version(const SftpMessage &message);
Result<SftpVersionInfo> decode_version_info(const SftpMessage &message);
Result<std::string> decode_data(const SftpMessage &message);
Result<SftpAttributes> decode_attrs(const SftpMessage &message);
Result<SftpLimits> decode_limits(const SftpMessage &message);
Result<SftpStatus> decode_status(const SftpMessage &message);
Result<std::string> decode_handle(const SftpMessage &message);
Result<std::vector<SftpNameEntry>> decode_name(const SftpMessage &message);

// Cuts the incoming byte stream into messages.
class SftpFrameReader {
public:
    void feed(std::string_view bytes) { m_buffer.append(bytes); }
    // A whole message, nothing yet (more bytes needed), or an error for a length outside
    // 1..k_max_message_length or a reply too short for its id. After an error the stream is
    // unusable.
    Result<std::optional<SftpMessage>> next();
    std::size_t buffered() const { return m_buffer.size() - m_pos; }

private:
    std::string m_buffer;
    std::size_t m_pos = 0;
};

} // namespace vaxel
