/*
 * Turns SFTP requests into bytes and the server's bytes back into messages and values, without
 * touching the channel itself. The encode functions chain SftpWriter calls and end with finish(),
 * which fills in the length, so the order of the calls is the order on the wire. In the other
 * direction SftpFrameReader cuts the incoming stream into messages, and a decode function checks
 * the message type and reads the body front to back through SftpReader. The frame reader and
 * SftpReader each advance a position only after checking that enough bytes are there, so short
 * input ends in an error or a wait for more, never a read past the end.
 */
#include "sftp/sftp_codec.h"

#include "base/format.h"
#include "sftp/sftp_messages.h"

namespace vaxel {

namespace {

// Most significant byte first, as SFTP wants it whatever the machine's own order: 0x01020304 goes
// out as 01 02 03 04.
void put_u32(std::string &out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xff));
}

// The caller must have checked that four bytes exist at `pos`; nothing is checked here.
std::uint32_t get_u32(std::string_view bytes, std::size_t pos) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[pos + i]);
    return value;
}

CommandError truncated() {
    return error(std::string(sftp_text::k_truncated));
}

// A STATUS reply is an error here too, reported by its type number only. Callers that want the
// server's own text test for Status first, as SftpClient::open does.
Result<SftpReader> body_of(const SftpMessage &message, sftp::Packet expected) {
    if (message.type != static_cast<std::uint8_t>(expected))
        return error(vaxel::fill(sftp_text::k_unexpected_reply, std::to_string(message.type)));
    return SftpReader(message.body);
}

} // namespace

SftpWriter::SftpWriter(sftp::Packet type) {
    m_bytes.assign(4, '\0'); // the length, filled in by finish()
    m_bytes.push_back(char(type));
}

SftpWriter &SftpWriter::u8(std::uint8_t value) {
    m_bytes.push_back(char(value));
    return *this;
}

SftpWriter &SftpWriter::u32(std::uint32_t value) {
    put_u32(m_bytes, value);
    return *this;
}

SftpWriter &SftpWriter::u64(std::uint64_t value) {
    put_u32(m_bytes, std::uint32_t(value >> 32));
    put_u32(m_bytes, std::uint32_t(value));
    return *this;
}

SftpWriter &SftpWriter::string(std::string_view value) {
    put_u32(m_bytes, std::uint32_t(value.size()));
    m_bytes.append(value);
    return *this;
}

// Owner and group share one flag, as do the two times, so one of a pair without the other is
// silently not sent.
SftpWriter &SftpWriter::attributes(const SftpAttributes &a) {
    std::uint32_t flags = 0;
    if (a.size)
        flags |= sftp::k_attr_size;
    if (a.uid && a.gid)
        flags |= sftp::k_attr_uidgid;
    if (a.permissions)
        flags |= sftp::k_attr_permissions;
    if (a.atime && a.mtime)
        flags |= sftp::k_attr_acmodtime;
    if (!a.extended.empty())
        flags |= sftp::k_attr_extended;
    // Written even when nothing is set, since the reader expects the word before any field. With
    // only a size set, the block is 12 bytes: 4 of flags and 8 of size. The fields below must keep
    // the order that SftpReader::attributes reads.
    u32(flags);
    if (flags & sftp::k_attr_size)
        u64(*a.size);
    if (flags & sftp::k_attr_uidgid)
        u32(*a.uid).u32(*a.gid);
    if (flags & sftp::k_attr_permissions)
        u32(*a.permissions);
    if (flags & sftp::k_attr_acmodtime)
        u32(*a.atime).u32(*a.mtime);
    if (flags & sftp::k_attr_extended) {
        u32(std::uint32_t(a.extended.size()));
        for (const auto &[type, data] : a.extended)
            string(type).string(data);
    }
    return *this;
}

// The length counts the type byte and the body but not its own four bytes: an INIT is 9 bytes long
// and says 5. The buffer is moved out, so a writer is good for one packet.
std::string SftpWriter::finish() {
    std::uint32_t length = std::uint32_t(m_bytes.size() - 4);
    for (int i = 0; i < 4; ++i)
        m_bytes[i] = char((length >> (24 - 8 * i)) & 0xff);
    return std::move(m_bytes);
}

// The position never passes the end, so the unsigned subtraction in these checks cannot wrap.
Result<std::uint8_t> SftpReader::u8() {
    if (m_bytes.size() - m_pos < 1)
        return truncated();
    return static_cast<std::uint8_t>(m_bytes[m_pos++]);
}

Result<std::uint32_t> SftpReader::u32() {
    if (m_bytes.size() - m_pos < 4)
        return truncated();
    std::uint32_t value = get_u32(m_bytes, m_pos);
    m_pos += 4;
    return value;
}

Result<std::uint64_t> SftpReader::u64() {
    // Held in 64 bits before the shift, because shifting a 32-bit value by 32 is undefined.
    std::uint64_t high = TRY(u32());
    std::uint64_t low = TRY(u32());
    return (high << 32) | low;
}

Result<std::string> SftpReader::string() {
    std::uint32_t length = TRY(u32());
    // Compared against what is left, so a hostile length never turns into an allocation.
    if (m_bytes.size() - m_pos < length)
        return truncated();
    std::string value(m_bytes.substr(m_pos, length));
    m_pos += length;
    return value;
}

Result<SftpAttributes> SftpReader::attributes() {
    SftpAttributes a;
    std::uint32_t flags = TRY(u32());
    if (flags & sftp::k_attr_size)
        a.size = TRY(u64());
    if (flags & sftp::k_attr_uidgid) {
        a.uid = TRY(u32());
        a.gid = TRY(u32());
    }
    if (flags & sftp::k_attr_permissions)
        a.permissions = TRY(u32());
    if (flags & sftp::k_attr_acmodtime) {
        a.atime = TRY(u32());
        a.mtime = TRY(u32());
    }
    if (flags & sftp::k_attr_extended) {
        std::uint32_t count = TRY(u32());
        // The count comes from the server and reserves nothing. Each pair takes at least 8 bytes,
        // so a count too large for the body soon ends as truncated.
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string type = TRY(string());
            std::string data = TRY(string());
            a.extended.emplace_back(std::move(type), std::move(data));
        }
    }
    return a;
}

// INIT carries no request id, unlike the other requests here; the version stands in its place.
std::string encode_init(std::uint32_t version) {
    return SftpWriter(sftp::Packet::Init).u32(version).finish();
}

std::string encode_realpath(std::uint32_t id, std::string_view path) {
    return SftpWriter(sftp::Packet::Realpath).u32(id).string(path).finish();
}

std::string encode_open(std::uint32_t id, std::string_view path, std::uint32_t flags,
                        const SftpAttributes &attributes) {
    return SftpWriter(sftp::Packet::Open)
        .u32(id)
        .string(path)
        .u32(flags)
        .attributes(attributes)
        .finish();
}

// Around the data go 25 bytes plus the handle: length 4, type 1, id 4, handle length 4, offset 8
// and data length 4. SftpClient::query_limits sets 1024 bytes aside for this when the server
// states a packet limit.
std::string encode_write(std::uint32_t id, std::string_view handle, std::uint64_t offset,
                         std::string_view data) {
    return SftpWriter(sftp::Packet::Write).u32(id).string(handle).u64(offset).string(data).finish();
}

std::string encode_close(std::uint32_t id, std::string_view handle) {
    return SftpWriter(sftp::Packet::Close).u32(id).string(handle).finish();
}

std::string encode_path_request(sftp::Packet type, std::uint32_t id, std::string_view path) {
    return SftpWriter(type).u32(id).string(path).finish();
}

std::string encode_handle_request(sftp::Packet type, std::uint32_t id, std::string_view handle) {
    return SftpWriter(type).u32(id).string(handle).finish();
}

std::string encode_read(std::uint32_t id, std::string_view handle, std::uint64_t offset,
                        std::uint32_t length) {
    return SftpWriter(sftp::Packet::Read).u32(id).string(handle).u64(offset).u32(length).finish();
}

std::string encode_mkdir(std::uint32_t id, std::string_view path,
                         const SftpAttributes &attributes) {
    return SftpWriter(sftp::Packet::Mkdir).u32(id).string(path).attributes(attributes).finish();
}

std::string encode_setstat(std::uint32_t id, std::string_view path,
                           const SftpAttributes &attributes) {
    return SftpWriter(sftp::Packet::Setstat).u32(id).string(path).attributes(attributes).finish();
}

std::string encode_rename(std::uint32_t id, std::string_view from, std::string_view to) {
    return SftpWriter(sftp::Packet::Rename).u32(id).string(from).string(to).finish();
}

// Arguments can only be strings, written in the order given: posix_rename passes the old path,
// then the new one. An extension without arguments ends after its name.
std::string encode_extended(std::uint32_t id, std::string_view name,
                            std::initializer_list<std::string_view> arguments) {
    SftpWriter writer(sftp::Packet::Extended);
    writer.u32(id).string(name);
    for (std::string_view argument : arguments)
        writer.string(argument);
    return writer.finish();
}

std::string encode_fsetstat(std::uint32_t id, std::string_view handle,
                            const SftpAttributes &attributes) {
    return SftpWriter(sftp::Packet::Fsetstat)
        .u32(id)
        .string(handle)
        .attributes(attributes)
        .finish();
}

Result<std::uint32_t> decode_version(const SftpMessage &message) {
    SftpReader reader = TRY(body_of(message, sftp::Packet::Version));
    return reader.u32(); // extension pairs after the version are not used
}

// A server that offers no extensions gives an empty list, while a name without its data fails the
// whole reply.
Result<SftpVersionInfo> decode_version_info(const SftpMessage &message) {
    SftpReader reader = TRY(body_of(message, sftp::Packet::Version));
    SftpVersionInfo info;
    info.version = TRY(reader.u32());
    while (!reader.at_end()) {
        std::string name = TRY(reader.string());
        std::string data = TRY(reader.string());
        info.extensions.emplace_back(std::move(name), std::move(data));
    }
    return info;
}

Result<std::string> decode_data(const SftpMessage &message) {
    SftpReader reader = TRY(body_of(message, sftp::Packet::Data));
    return reader.string();
}

Result<SftpAttributes> decode_attrs(const SftpMessage &message) {
    SftpReader reader = TRY(body_of(message, sftp::Packet::Attrs));
    return reader.attributes();
}

// The reply does not name its extension, so only the request id ties it to the limits request. The
// four values are told apart by position alone.
Result<SftpLimits> decode_limits(const SftpMessage &message) {
    SftpReader reader = TRY(body_of(message, sftp::Packet::ExtendedReply));
    SftpLimits limits;
    limits.packet_length = TRY(reader.u64());
    limits.read_length = TRY(reader.u64());
    limits.write_length = TRY(reader.u64());
    limits.open_handles = TRY(reader.u64());
    return limits;
}

Result<SftpStatus> decode_status(const SftpMessage &message) {
    SftpReader reader = TRY(body_of(message, sftp::Packet::Status));
    SftpStatus status;
    status.code = TRY(reader.u32());
    // Version 3 servers send a message and a language tag; a bare code is accepted too.
    if (!reader.at_end())
        status.message = TRY(reader.string());
    return status;
}

Result<std::string> decode_handle(const SftpMessage &message) {
    SftpReader reader = TRY(body_of(message, sftp::Packet::Handle));
    return reader.string();
}

// Nothing is reserved from the server's count. An entry takes at least 12 bytes, two string
// lengths and a flags word, so an inflated count fails as truncated.
Result<std::vector<SftpNameEntry>> decode_name(const SftpMessage &message) {
    SftpReader reader = TRY(body_of(message, sftp::Packet::Name));
    std::uint32_t count = TRY(reader.u32());
    std::vector<SftpNameEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        SftpNameEntry entry;
        entry.filename = TRY(reader.string());
        entry.longname = TRY(reader.string());
        entry.attributes = TRY(reader.attributes());
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Gives one message per call, and nullopt when the rest is not complete yet, so the caller repeats
// it until then, as SftpClient::read_in does. On an error the position stays put, and the stream
// cannot be picked up again after the bad frame.
Result<std::optional<SftpMessage>> SftpFrameReader::next() {
    if (buffered() < 4)
        return std::optional<SftpMessage>{};
    std::uint32_t length = get_u32(m_buffer, m_pos);
    // Checked before waiting for the body, or a huge length would have the buffer grow towards it.
    // Zero is refused because frame[0] below needs a type byte.
    if (length == 0 || length > sftp::k_max_message_length)
        return error(vaxel::fill(sftp_text::k_bad_length, std::to_string(length)));
    if (buffered() - 4 < length)
        return std::optional<SftpMessage>{};
    // A view into the buffer: the body must be copied out before the buffer is cleared or erased
    // below.
    std::string_view frame = std::string_view(m_buffer).substr(m_pos + 4, length);
    SftpMessage message;
    message.type = static_cast<std::uint8_t>(frame[0]);
    std::size_t header = 1;
    // VERSION answers INIT and has no id, so its body starts right after the type. For other types
    // a length of 9 means type 1, id 4 and body 4, and the position moves on by 13.
    if (message.type != static_cast<std::uint8_t>(sftp::Packet::Version)) {
        if (frame.size() < 5)
            return truncated();
        message.id = get_u32(frame, 1);
        header = 5;
    }
    message.body.assign(frame.substr(header));
    m_pos += 4 + length;
    // Keep the buffer from growing with consumed bytes.
    if (m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    } else if (m_pos > 64 * 1024) {
        // Erasing shifts the remaining bytes down, so it waits until more than 64 KiB are consumed
        // instead of running for each small reply.
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    return std::optional<SftpMessage>(std::move(message));
}

} // namespace vaxel
