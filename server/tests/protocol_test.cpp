// The request parser, reply framing and decipherment: bytes in, no I/O.
#include "protocol/cipher.h"
#include "protocol/reply.h"
#include "protocol/request.h"
#include "support/wire_client.h"

#include <gtest/gtest.h>

using namespace tolvane::server;
using namespace tolvane::server::testing;
using Status = ParseResult::Status;

namespace {

// Holds the request parser, the reply framing and the cipher to exact bytes. Messages are spelled
// out in the tests or built by the support client, then given to parseRequest in one go or fed in
// chunks to a RequestReader, whose next() is called until it has no further message. Results are
// compared by status, kind, name and parameters, with NeedMore kept strictly apart from Malformed.
// The last test repeats the round trip with the client library's builders, so the parser is not
// measured against the support client alone.
std::string bytes(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto p : parts) {
        out += p;
    }
    return out;
}

TEST(RequestParser, ParsesTheWorkedExample) {
    // Version and name are each led by a length byte, then 5 opens the parameters. In 000242f the
    // type is 0, the length 002, the value 42, and f closes it. The list, type 2, gives every key
    // and value its own length: 001 1 001 A, then t before the next entry, 001 2 002 BC, then f.
    // Byte 4 ends the message.
    const std::string message =
        bytes({"[QZK]11302", std::string(1, '\x01'), "0", std::string(1, '\x09'), "DEMO CALL", "5",
               "000242f", "2001100", "1A", "t0012002BC", "f", "\x04"});
    const ParseResult r = parseRequest(message);
    ASSERT_EQ(r.status, Status::Complete) << r.error;
    EXPECT_EQ(r.consumed, message.size());
    EXPECT_EQ(r.request.kind, MessageKind::Call);
    EXPECT_EQ(r.request.name, "DEMO CALL");
    EXPECT_EQ(r.request.version, "0");
    ASSERT_EQ(r.request.params.size(), 2u);
    EXPECT_EQ(r.request.params[0].type, ParamType::Literal);
    EXPECT_EQ(r.request.params[0].value, "42");
    EXPECT_EQ(r.request.params[1].type, ParamType::List);
    const std::vector<std::pair<std::string, std::string>> entries = {{"1", "A"}, {"2", "BC"}};
    EXPECT_EQ(r.request.params[1].mult, entries);
}

TEST(RequestParser, ParsesWhatTheClientSends) {
    struct Case {
        const char* what;
        std::string message;
        std::string name;
        std::size_t params;
    };
    // The section 54f, a single parameter of type 4, is read as no parameters at all. The same
    // type after others does count, which gives the last case below its 3.
    const std::string keepAlive =
        bytes({"[QZK]11302", "\x05", "1.106", "\x0b", "QZK IM HERE", "54f", "\x04"});
    // The third digit after [QZK] sets the width of the lengths. With 3 digits the longest value
    // is 999 bytes, which one case uses in full.
    const std::vector<Case> cases = {
        {"keep-alive without parameters", keepAlive, "QZK IM HERE", 0},
        {"empty literal", callMessage("TOLV PATIENT", {""}), "TOLV PATIENT", 1},
        {"literal of 999 bytes", callMessage("X", {std::string(999, 'a')}), "X", 1},
        {"empty list", callMessage("TOLV1 LOG", {ListParam{}}), "TOLV1 LOG", 1},
        {"list and literal", callMessage("TOLV1 LOG", {ListParam{{{"0", "10"}, {"1", ""}}}, "0"}),
         "TOLV1 LOG", 2},
        {"reference", bytes({"[QZK]11302", "\x01", "0", "\x01", "R", "51003abcf", "\x04"}), "R", 1},
        {"global, stream and empty types",
         bytes(
             {"[QZK]11302", "\x01", "0", "\x01", "G", "5", "3001a001bf", "5002xyf", "4f", "\x04"}),
         "G", 3},
    };
    for (const Case& c : cases) {
        const ParseResult r = parseRequest(c.message);
        ASSERT_EQ(r.status, Status::Complete) << c.what << ": " << r.error;
        EXPECT_EQ(r.request.name, c.name) << c.what;
        EXPECT_EQ(r.request.params.size(), c.params) << c.what;
    }
    // An empty list value travels as byte 1 and is read back as the empty text.
    const ParseResult r = parseRequest(callMessage("L", {ListParam{{{"0", "x"}, {"1", ""}}}}));
    EXPECT_EQ(r.request.params[0].mult[1].second, "");
}

TEST(RequestParser, ParsesTheCommands) {
    const ParseResult connect = parseRequest(connectMessage());
    ASSERT_EQ(connect.status, Status::Complete) << connect.error;
    EXPECT_EQ(connect.request.kind, MessageKind::Connect);
    EXPECT_EQ(connect.request.clientAddress, "127.0.0.1");
    EXPECT_EQ(connect.request.clientHost, "testhost");

    const ParseResult bye = parseRequest(byeMessage());
    ASSERT_EQ(bye.status, Status::Complete);
    EXPECT_EQ(bye.request.kind, MessageKind::Disconnect);
    EXPECT_EQ(byeMessage(), bytes({"[QZK]10304", "\x05", "#BYE#", "\x04"}));
}

TEST(RequestParser, ParsesTheCallbackProtocol) {
    const ParseResult connect = parseRequest(callbackConnectMessage(40123));
    ASSERT_EQ(connect.status, Status::Complete) << connect.error;
    EXPECT_EQ(connect.request.protocol, Protocol::Callback);
    EXPECT_EQ(connect.request.kind, MessageKind::Connect);
    EXPECT_EQ(connect.request.callbackPort, 40123);

    const std::string call =
        callbackCall("TOLV1 LOG", {"10", ListParam{{{"0", "a"}, {"1", ""}}}, "x"});
    const ParseResult r = parseRequest(call);
    ASSERT_EQ(r.status, Status::Complete) << r.error;
    EXPECT_EQ(r.consumed, call.size());
    EXPECT_EQ(r.request.name, "TOLV1 LOG");
    ASSERT_EQ(r.request.params.size(), 3u);
    EXPECT_EQ(r.request.params[0].value, "10");
    EXPECT_EQ(r.request.params[1].mult.size(), 2u);
    EXPECT_EQ(r.request.params[1].mult[1].second, "");
    EXPECT_EQ(r.request.params[2].value, "x");

    // The first five digits count all that follows: 00010 is the 5 digits 00005 plus the 5 bytes
    // of #BYE#. There is no end byte, so the counts alone mark the end.
    EXPECT_EQ(callbackBye(), "{QZK}0001000005#BYE#");
    EXPECT_EQ(parseRequest(callbackBye()).request.kind, MessageKind::Disconnect);
}

// Cuts each message at every length from 0 to one byte short. Complete would mean acting on half a
// message, and Malformed would condemn one whose bytes are merely late.
TEST(RequestParser, WaitsForTheRestOfEveryPrefix) {
    for (const std::string& message :
         {callMessage("TOLV1 LOG", {"1", ListParam{{{"0", "a"}}}}), connectMessage(),
          callbackCall("X", {"1", ListParam{{{"s", "v"}}}}), callbackConnectMessage(1234)}) {
        for (std::size_t n = 0; n < message.size(); ++n) {
            const ParseResult r = parseRequest(std::string_view(message).substr(0, n));
            EXPECT_EQ(r.status, Status::NeedMore) << "prefix of " << n << " bytes: " << r.error;
        }
    }
}

TEST(RequestParser, RejectsMalformedMessages) {
    // The empty name needs a string_view of length 1, since a plain literal would end at its NUL
    // and the length byte 0 would be lost. For the header that lies, substr(10) drops {QZK}00010,
    // so the new header claims 5 bytes while 10 follow.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not a broker message", "GET / HTTP/1.1\r\n\r\n"},
        {"unknown kind", bytes({"[QZK]13302", "\x01", "0", "\x01", "X", "54f", "\x04"})},
        {"bad count width", bytes({"[QZK]11x02", "\x01", "0", "\x01", "X", "54f", "\x04"})},
        {"empty procedure name",
         bytes({"[QZK]11302", "\x01", "0", std::string_view("\0", 1), "54f", "\x04"})},
        {"no parameter section", bytes({"[QZK]11302", "\x01", "0", "\x01", "X", "\x04"})},
        {"unknown parameter type", bytes({"[QZK]11302", "\x01", "0", "\x01", "X", "59f", "\x04"})},
        {"length digits not digits",
         bytes({"[QZK]11302", "\x01", "0", "\x01", "X", "00x2abf", "\x04"})},
        {"literal without f", bytes({"[QZK]11302", "\x01", "0", "\x01", "X", "5000ab", "\x04"})},
        {"list without separator",
         bytes({"[QZK]11302", "\x01", "0", "\x01", "X", "5200110011x", "\x04"})},
        {"unknown command", bytes({"[QZK]10304", "\x04", "HALT", "\x04"})},
        {"trailing bytes before the end byte",
         callMessage("X", {"1"}).insert(callMessage("X", {"1"}).size() - 1, "zz")},
        {"callback header that lies", "{QZK}00005" + callbackBye().substr(10)},
        {"callback port not a number",
         [] {
             // The replacement is five bytes long like 12345, so the length fields still hold and
             // the port's digits are the only fault.
             std::string m = callbackConnectMessage(12345);
             return m.replace(m.find("12345"), 5, "port!");
         }()},
    };
    for (const auto& [what, message] : cases) {
        const ParseResult r = parseRequest(message);
        EXPECT_EQ(r.status, Status::Malformed) << what << ": " << static_cast<int>(r.status);
    }
}

// Three ways past a limit: too many parameters, a message that grows too long, and one that only
// announces its size. The last has 9 as its length width, so its literal claims 999999999 bytes.
TEST(RequestParser, EnforcesTheLimits) {
    std::vector<WireParam> many(kMaxParams + 1, WireParam("x"));
    EXPECT_EQ(parseRequest(callMessage("X", many)).status, Status::Malformed);

    // A list that keeps growing is refused once it reaches the message limit, not later.
    RequestReader reader;
    // The literal is split after \x01 because the 0 that follows is a hex digit and would join the
    // escape. The closing 52 opens the parameters and a list.
    reader.feed("[QZK]11302\x01"
                "0\x01X52");
    // One entry is 1007 bytes: 001 and the key 1, 999 and as many letters, then t, which promises
    // another entry. The list therefore never ends by itself.
    const std::string entry = "0011999" + std::string(999, 'a') + "t";
    ParseResult r;
    std::size_t sent = 0;
    // Entering the loop needs a fresh ParseResult to start as NeedMore. The cap of twice the limit
    // makes the test fail, not run on, if the reader never refuses.
    while (r.status == Status::NeedMore && sent <= 2 * kMaxMessageBytes) {
        reader.feed(entry);
        sent += entry.size();
        r = reader.next();
    }
    EXPECT_EQ(r.status, Status::Malformed);
    EXPECT_NE(r.error.find("exceeds the limit"), std::string::npos) << r.error;
    EXPECT_LE(sent, kMaxMessageBytes + entry.size());

    // A length that would carry the message past the limit is refused when its digits arrive.
    EXPECT_EQ(parseRequest("[QZK]11902\x01"
                           "0\x01X50999999999")
                  .status,
              Status::Malformed);
}

TEST(RequestParser, FindsAFaultAsSoonAsItsByteArrives) {
    // Bytes that cannot begin or continue a message are refused at once, not at the limit.
    for (const std::string& prefix :
         {std::string("[QZK]11302\x01"
                      "0\x01X5z"),
          std::string("[QZK]11302\x01"
                      "0\x01X50003abc!"),
          std::string("[QZK]10304\x04HALT"), std::string("{QZK}0001x")}) {
        // No prefix is a whole message, so the refusal must rest on its last bytes: z is no type,
        // ! stands where f must close abc, HALT is no command, and x is no digit of the callback
        // length.
        EXPECT_EQ(parseRequest(prefix).status, Status::Malformed) << prefix;
    }
}

TEST(RequestReader, SplitsAStreamIntoMessagesWhateverTheChunks) {
    // The list value in B holds a byte 4, the same byte that ends a message. Only the length in
    // front of the value tells them apart; cutting at the first byte 4 would split B in two.
    const std::string stream = connectMessage() + callMessage("A", {"1"}) +
                               callMessage("B", {ListParam{{{"1", "x\x04y"}}}}) + byeMessage();
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, stream.size()}) {
        RequestReader reader;
        std::vector<std::string> names;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            reader.feed(std::string_view(stream).substr(at, chunk));
            // One feed may complete several messages, all four when the chunk is the whole stream,
            // so next() is called until it stops returning Complete.
            for (ParseResult r = reader.next(); r.status == Status::Complete; r = reader.next()) {
                names.push_back(r.request.name);
            }
        }
        EXPECT_EQ(names, (std::vector<std::string>{"TCPConnect", "A", "B", "#BYE#"}))
            << "chunks of " << chunk;
        EXPECT_TRUE(reader.empty());
    }
}

TEST(RequestReader, ReadsEachByteOnceHoweverTheBytesArrive) {
    // A byte 4 inside values, and 4-character names whose length byte is 4, once made every
    // read parse the whole buffer again. Both protocols, a byte at a time and in odd chunks.
    const ListParam list{{{"1", "a\x04"}, {"2", std::string(900, '\x04')}, {"3", "LOCK"}}};
    const std::vector<std::string> messages = {
        callMessage("LOCK", {"\x04\x04", list, "x"}),
        callMessage("TOLV1 LOG", {list, "0"}),
        callbackCall("ABCD", {"\x04", list}),
    };
    // The connect message goes first, so messages[i] arrives as got[i + 1]. Both protocols pass
    // through one reader, which has to tell them apart message by message.
    std::string stream = connectMessage();
    for (const std::string& m : messages) {
        stream += m;
    }
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
        RequestReader reader;
        std::vector<Request> got;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            reader.feed(std::string_view(stream).substr(at, chunk));
            // This loop also runs on a Malformed result, so that the assertion reports its error
            // text and leaves the test.
            for (ParseResult r = reader.next(); r.status != Status::NeedMore; r = reader.next()) {
                ASSERT_EQ(r.status, Status::Complete) << r.error;
                got.push_back(std::move(r.request));
            }
        }
        ASSERT_EQ(got.size(), 4u) << "chunks of " << chunk;
        EXPECT_EQ(got[1].name, "LOCK");
        EXPECT_EQ(got[1].params[0].value, "\x04\x04");
        EXPECT_EQ(got[1].params[1].mult, list.entries);
        EXPECT_EQ(got[3].name, "ABCD");
        EXPECT_EQ(got[3].params[1].mult, list.entries);
        EXPECT_TRUE(reader.empty());
    }
}

TEST(ReplyFraming, FramesSegmentsAndData) {
    // A reply is two segments, each led by one length byte, then the data and byte 4. The second
    // case adds up to 10: 1 + 2 for no, 1 + 4 for U411, 1 for a and 1 for the end byte.
    EXPECT_EQ(frameReply({}, {}, "OK"), std::string("\0\0OK\x04", 5));
    EXPECT_EQ(frameReply("no", "U411", "a"), std::string("\x02no\x04U411a\x04", 10));
    EXPECT_EQ(frameServerError("bad"), std::string("\0\0\x18"
                                                   "bad\x04",
                                                   7));
    // Bytes that would end the data early never travel inside it.
    EXPECT_EQ(frameReply({}, {},
                         std::string("a\x04"
                                     "b\0c",
                                     5)),
              std::string("\0\0a b c\x04", 8));
    // A length byte holds at most 255, so only 255 of the 300 bytes are kept. The empty second
    // segment and the end byte add 1 each.
    EXPECT_EQ(frameReply(std::string(300, 's'), {}, {}).size(), 1u + 255 + 1 + 1);

    EXPECT_EQ(answerData(Answer::value("1")), "1");
    // Each list entry ends in CR LF, the last one too, so an empty entry keeps its place as a
    // blank line.
    EXPECT_EQ(answerData(Answer::list({"a", "", "b"})), "a\r\n\r\nb\r\n");
    EXPECT_EQ(answerData(Answer::list({})), "");
}

TEST(Decipher, UndoesTheClientsEncipherment) {
    for (const std::string text :
         {"", "NOVAK1234;ANTICOAG#1", "a^b", "TOLV ANTICOAGULATION CONTEXT",
          "\x01\x7f"
          "caf\xe9"}) {
        // Tries the row pairs 0 and 3, 7 and 10, 14 and 17. The two must differ, as a code with
        // the same row twice is refused.
        for (int a = 0; a < 20; a += 7) {
            const int b = (a + 3) % 20;
            const std::string enciphered = encipherCode(text, a, b);
            // The cipher adds one byte at each end to name its rows. In the last check below, the
            // space in front is row 0 and the ! at the end is row 1.
            EXPECT_EQ(enciphered.size(), text.size() + 2);
            EXPECT_EQ(decipherCode(enciphered), text);
        }
    }
    EXPECT_EQ(decipherCode("a"), std::nullopt);             // too short
    EXPECT_EQ(decipherCode("!x!"), std::nullopt);           // same row twice
    EXPECT_EQ(decipherCode("\x7fxy"), std::nullopt);        // row out of range
    EXPECT_EQ(encipherCode("^", 0, 1), std::string(" ^!")); // the caret stays
}

} // namespace

// The client library's own message builders, so both sides are held to the same bytes.
#include "broker/encipher.h"
#include "broker/wire_messages.h"

namespace {

TEST(RequestParser, ReadsEveryMessageTheClientLibraryBuilds) {
    using tolvane::broker::WireParam;
    using tolvane::broker::WireParamType;
    std::vector<WireParam> params = {
        {WireParamType::literal, "101^1", {}},
        {WireParamType::list, "", {{"0", "101"}, {"1", ""}, {"2", std::string(999, 'x')}}},
        {WireParamType::list, "", {}},
    };
    // Drops the empty list, so the callback call carries two parameters where the direct one
    // carries three.
    std::vector<WireParam> callbackParams = params;
    callbackParams.pop_back();

    const ParseResult call =
        parseRequest(tolvane::broker::BuildCall("0", "TOLV1 LOG", params, true));
    ASSERT_EQ(call.status, Status::Complete) << call.error;
    ASSERT_EQ(call.request.params.size(), 3u);
    EXPECT_EQ(call.request.params[0].value, "101^1");
    EXPECT_EQ(call.request.params[1].mult[1].second, "");
    EXPECT_EQ(call.request.params[1].mult[2].second.size(), 999u);
    EXPECT_TRUE(call.request.params[2].mult.empty());

    const ParseResult callback =
        parseRequest(tolvane::broker::BuildCallbackCall("0", "TOLV1 LOG", callbackParams));
    ASSERT_EQ(callback.status, Status::Complete) << callback.error;
    EXPECT_EQ(callback.request.name, "TOLV1 LOG");
    ASSERT_EQ(callback.request.params.size(), 2u);
    EXPECT_EQ(callback.request.params[1].mult.size(), 3u);

    std::vector<WireParam> none;
    EXPECT_EQ(parseRequest(tolvane::broker::BuildCall("1.106", "QZK IM HERE", none, true))
                  .request.params.size(),
              0u);
    const ParseResult connect =
        parseRequest(tolvane::broker::BuildConnectCommand("10.0.0.7", "ws7.example.org"));
    EXPECT_EQ(connect.request.kind, MessageKind::Connect);
    EXPECT_EQ(connect.request.clientHost, "ws7.example.org");
    EXPECT_EQ(parseRequest(tolvane::broker::BuildDisconnectCommand()).request.kind,
              MessageKind::Disconnect);
    const ParseResult back =
        parseRequest(tolvane::broker::BuildCallbackConnect("10.0.0.7", 51234, "ws7"));
    ASSERT_EQ(back.status, Status::Complete) << back.error;
    EXPECT_EQ(back.request.callbackPort, 51234);
    EXPECT_EQ(parseRequest(tolvane::broker::BuildCallbackDisconnect()).request.kind,
              MessageKind::Disconnect);

    // EncipherCode is given no rows, so the pair it used must be recovered from the outer bytes of
    // its result.
    for (const char* text : {"", "NOVAK1234;ANTICOAG#1", "TOLV ANTICOAGULATION CONTEXT"}) {
        EXPECT_EQ(decipherCode(tolvane::broker::EncipherCode(text)), text);
    }
}

} // namespace
