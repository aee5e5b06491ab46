// The SFTP packet codec, byte by byte.
#include "sftp/sftp_codec.h"

#include <gtest/gtest.h>

namespace vaxel {
namespace {

using namespace std::string_literals;

// Takes ints so that values above 127 can be listed without a cast each, and builds a std::string
// so that zero bytes are kept.
std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list)
        out.push_back(char(b));
    return out;
}

TEST(SftpCodec, RequestsEncodeByteForByte) {
    struct Case {
        const char *name;
        std::string encoded;
        std::string expected;
    };
    // Each packet starts with a big-endian count of the bytes after it, then the type and, except
    // for INIT, the request id. Strings carry their own four-byte length. For realpath that is 1 +
    // 4 + 4 + 1 = 10. The open flags 0x1a are write 0x02, create 0x08 and truncate 0x10, followed
    // by an empty attribute word.
    std::vector<Case> cases = {
        {"init", encode_init(), bytes({0, 0, 0, 5, 1, 0, 0, 0, 3})},
        {"realpath", encode_realpath(7, "."),
         bytes({0, 0, 0, 10, 16, 0, 0, 0, 7, 0, 0, 0, 1}) + "."},
        {"open",
         encode_open(1, "/a", sftp::k_open_write | sftp::k_open_create | sftp::k_open_truncate),
         bytes({0, 0, 0, 19, 3, 0, 0, 0, 1, 0, 0, 0, 2}) + "/a" +
             bytes({0, 0, 0, 0x1a, 0, 0, 0, 0})},
        {"write", encode_write(2, "h", 0x0102030405060708ull, "xy"),
         bytes({0, 0, 0, 24, 6, 0, 0, 0, 2, 0, 0, 0, 1}) + "h" +
             bytes({1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 2}) + "xy"},
        {"close", encode_close(0xfffffffe, "hd"),
         bytes({0, 0, 0, 11, 4, 0xff, 0xff, 0xff, 0xfe, 0, 0, 0, 2}) + "hd"},
        {"stat", encode_path_request(sftp::Packet::Stat, 3, "/x"),
         bytes({0, 0, 0, 11, 17, 0, 0, 0, 3, 0, 0, 0, 2}) + "/x"},
        {"readdir", encode_handle_request(sftp::Packet::Readdir, 4, "h"),
         bytes({0, 0, 0, 10, 12, 0, 0, 0, 4, 0, 0, 0, 1}) + "h"},
        {"read", encode_read(5, "h", 0x10000, 32768),
         bytes({0, 0, 0, 22, 5, 0, 0, 0, 5, 0, 0, 0, 1}) + "h" +
             bytes({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x80, 0})},
        {"mkdir without attributes", encode_mkdir(6, "d"),
         bytes({0, 0, 0, 14, 14, 0, 0, 0, 6, 0, 0, 0, 1}) + "d" + bytes({0, 0, 0, 0})},
        {"setstat permissions only",
         encode_setstat(7, "f",
                        [] {
                            // A field that is set turns on its bit in the flag word, and unset
                            // fields take no bytes. Permissions alone give flag 4 and one 32-bit
                            // value, where 040755 is 0x41ed.
                            SftpAttributes a;
                            a.permissions = 040755;
                            return a;
                        }()),
         bytes({0, 0, 0, 18, 9, 0, 0, 0, 7, 0, 0, 0, 1}) + "f" +
             bytes({0, 0, 0, 4, 0, 0, 0x41, 0xed})},
        {"rename", encode_rename(8, "a", "b"),
         bytes({0, 0, 0, 15, 18, 0, 0, 0, 8, 0, 0, 0, 1}) + "a" + bytes({0, 0, 0, 1}) + "b"},
        {"fsetstat size only",
         encode_fsetstat(10, "h",
                         [] {
                             // Size alone gives flag 1 and an eight-byte value, so the packet
                             // counts 1 + 4 + 5 + 4 + 8 = 22 bytes.
                             SftpAttributes a;
                             a.size = 5;
                             return a;
                         }()),
         bytes({0, 0, 0, 22, 10, 0, 0, 0, 10, 0, 0, 0, 1}) + "h" +
             bytes({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5})},
        {"extended", encode_extended(9, "x@y", {"p"}),
         bytes({0, 0, 0, 17, 200, 0, 0, 0, 9, 0, 0, 0, 3}) + "x@y" + bytes({0, 0, 0, 1}) + "p"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.encoded, c.expected);
    }
}

TEST(SftpCodec, AttributesRoundTrip) {
    SftpAttributes a;
    // Larger than 32 bits can hold, so the value survives only if both halves are written and
    // read.
    a.size = 1234567890123ull;
    a.uid = 1000;
    a.gid = 100;
    a.permissions = 0100644;
    // Version 3 puts both times under one flag, so they are set together. Their values differ so
    // that a swap would show in mtime.
    a.atime = 11;
    a.mtime = 22;
    a.extended = {{"k", "v"}};
    std::string packet = SftpWriter(sftp::Packet::Attrs).u32(9).attributes(a).finish();
    SftpFrameReader frames;
    frames.feed(packet);
    auto message = frames.next();
    // The result has two layers: the outer one fails on a broken stream, the inner one is empty
    // while a frame is still incomplete. Both must hold before the message is used.
    ASSERT_TRUE(message.has_value() && message.value().has_value());
    EXPECT_EQ(message.value()->id, 9u);
    SftpReader reader(message.value()->body);
    auto back = reader.attributes();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back.value().size, a.size);
    EXPECT_EQ(back.value().uid, a.uid);
    EXPECT_EQ(back.value().gid, a.gid);
    EXPECT_EQ(back.value().permissions, a.permissions);
    EXPECT_EQ(back.value().mtime, a.mtime);
    EXPECT_EQ(back.value().extended, a.extended);
    // Nothing may be left over, or a field was read with the wrong width.
    EXPECT_TRUE(reader.at_end());
}

TEST(SftpCodec, FramesArriveInPiecesAndTogether) {
    std::string status = bytes({0, 0, 0, 13, 101, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0}) +
                         bytes({0, 0, 0, 0}).substr(0, 0);
    // Status without message is 13 bytes of body; add a message and a language tag.
    std::string full =
        SftpWriter(sftp::Packet::Status).u32(5).u32(2).string("nope").string("").finish();
    std::string handle = SftpWriter(sftp::Packet::Handle).u32(6).string("H1").finish();
    std::string stream = full + handle;
    SftpFrameReader frames;
    std::vector<SftpMessage> got;
    // The view points at the loop variable, whose value changes with the next round, so the frame
    // reader has to keep the bytes itself.
    for (char c : stream) { // one byte at a time
        frames.feed(std::string_view(&c, 1));
        // Drains the reader after each byte until it reports no complete frame. An empty result is
        // the normal case here, an error is not.
        for (;;) {
            auto next = frames.next();
            ASSERT_TRUE(next.has_value());
            if (!next.value())
                break;
            got.push_back(*next.value());
        }
    }
    ASSERT_EQ(got.size(), 2u);
    auto s = decode_status(got[0]);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(got[0].id, 5u);
    EXPECT_EQ(s.value().code, 2u);
    EXPECT_EQ(s.value().message, "nope");
    auto h = decode_handle(got[1]);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h.value(), "H1");
    // Both frames were taken out whole, with no byte left behind.
    EXPECT_EQ(frames.buffered(), 0u);
    (void)status;
}

TEST(SftpCodec, TruncatedPacketWaitsAndTruncatedBodyFails) {
    SftpFrameReader frames;
    // The header promises 9 bytes and 3 have come: the type and half of the id. That means waiting
    // for 6 more, not an error.
    frames.feed(bytes({0, 0, 0, 9, 102, 0, 0})); // a handle reply, cut short
    auto next = frames.next();
    ASSERT_TRUE(next.has_value());
    EXPECT_FALSE(next.value().has_value());

    // A whole frame whose string claims more than the frame holds.
    SftpFrameReader lying;
    // The frame length is right: type 1, id 4 and string length 4 make 9. Framing therefore
    // succeeds, and the claim of 50 bytes is caught by the decoder.
    lying.feed(bytes({0, 0, 0, 9, 102, 0, 0, 0, 1, 0, 0, 0, 50}));
    auto message = lying.next();
    ASSERT_TRUE(message.has_value() && message.value().has_value());
    EXPECT_FALSE(decode_handle(*message.value()).has_value());

    // A reply too short to hold its id.
    SftpFrameReader tiny;
    // Both promised bytes are there, but a type and an id need 5, so more input could not help and
    // the reader reports an error.
    tiny.feed(bytes({0, 0, 0, 2, 101, 0}));
    EXPECT_FALSE(tiny.next().has_value());
}

TEST(SftpCodec, HostileLengthsAreRefusedBeforeAllocation) {
    for (std::string header :
         {bytes({0xff, 0xff, 0xff, 0xff}), bytes({0, 0, 0, 0}), bytes({0, 0x04, 0x04, 0x01})}) {
        // The lengths are the 32-bit maximum, zero, and 0x00040401, which is 263169 or one byte
        // over 257 KiB. With a single byte after the header, the refusal has to come from the
        // length itself; a reader that accepted it would just wait.
        SftpFrameReader frames;
        frames.feed(header + "x");
        auto next = frames.next();
        EXPECT_FALSE(next.has_value());
    }
    // A NAME reply claiming four billion entries fails on the first missing one.
    SftpMessage name{static_cast<std::uint8_t>(sftp::Packet::Name), 1,
                     bytes({0xff, 0xff, 0xff, 0xff})};
    EXPECT_FALSE(decode_name(name).has_value());
    // A string length beyond the body. The reader only views its bytes: they must outlive it.
    const std::string body = bytes({0x7f, 0xff, 0xff, 0xff, 'a'});
    SftpReader reader(body);
    EXPECT_FALSE(reader.string().has_value());
}

TEST(SftpCodec, RepliesOfTheWrongTypeAreRefused) {
    // The body is a valid empty string, so the type byte is what makes decode_status refuse it.
    SftpMessage handle{static_cast<std::uint8_t>(sftp::Packet::Handle), 1, bytes({0, 0, 0, 0})};
    EXPECT_FALSE(decode_status(handle).has_value());
    EXPECT_TRUE(decode_handle(handle).has_value());
    SftpFrameReader frames;
    // VERSION is framed without an id: the length 5 covers the type and the four-byte version
    // number.
    frames.feed(bytes({0, 0, 0, 5, 2, 0, 0, 0, 3}));
    auto version = frames.next();
    ASSERT_TRUE(version.has_value() && version.value().has_value());
    auto v = decode_version(*version.value());
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v.value(), 3u);
}

TEST(SftpCodec, VersionExtensionsLimitsDataAndAttrs) {
    std::string version = SftpWriter(sftp::Packet::Version)
                              .u32(3)
                              .string("limits@openssh.com")
                              .string("1")
                              .string("posix-rename@openssh.com")
                              .string("1")
                              .finish();
    // VERSION carries no id: its first field is the version.
    SftpMessage v{static_cast<std::uint8_t>(sftp::Packet::Version), 0, version.substr(5)};
    auto info = decode_version_info(v);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info.value().version, 3u);
    ASSERT_EQ(info.value().extensions.size(), 2u);
    EXPECT_EQ(info.value().extensions[1].first, "posix-rename@openssh.com");

    // Four 64-bit values in a fixed order: packet, read, write, open handles. The first differs
    // from the second, so reading read_length from the wrong place would show.
    SftpMessage limits{static_cast<std::uint8_t>(sftp::Packet::ExtendedReply), 1,
                       SftpWriter(sftp::Packet::ExtendedReply)
                           .u64(262144)
                           .u64(261120)
                           .u64(261120)
                           .u64(1024)
                           .finish()
                           .substr(5)};
    auto l = decode_limits(limits);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l.value().read_length, 261120u);
    EXPECT_EQ(l.value().open_handles, 1024u);
    // A server without the extension answers with a status, here code 8, and that must not turn
    // into limits of zero.
    SftpMessage refused{static_cast<std::uint8_t>(sftp::Packet::Status), 1, bytes({0, 0, 0, 8})};
    EXPECT_FALSE(decode_limits(refused).has_value());

    SftpMessage data{static_cast<std::uint8_t>(sftp::Packet::Data), 2, bytes({0, 0, 0, 2}) + "ab"};
    EXPECT_EQ(decode_data(data).value(), "ab");
    // A flag word of 0 means that no field was sent, so each one is absent, which differs from
    // being zero.
    SftpMessage bare{static_cast<std::uint8_t>(sftp::Packet::Attrs), 3, bytes({0, 0, 0, 0})};
    auto a = decode_attrs(bare);
    ASSERT_TRUE(a.has_value());
    EXPECT_FALSE(a.value().size || a.value().permissions || a.value().mtime);
}

} // namespace
} // namespace vaxel
