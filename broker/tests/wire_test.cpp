/*
 * Checks the bytes that the broker code sends and how it takes replies apart. The pack functions
 * make counted pieces, BuildCall and the callback builders join such pieces into whole messages,
 * and ParseReply, ReplyParser and ReplyBuffer read replies from complete or partial input.
 * Expected messages are written out byte for byte, so a change in the format shows up as a failed
 * comparison. The builders can write into the parameters they are given, which is why tests pass
 * named vectors or copies. The last tests cover error names and the row cipher.
 */
#include "broker/broker_error.h"
#include "broker/code_table.h"
#include "broker/encipher.h"
#include "broker/wire_messages.h"
#include "broker/wire_pack.h"
#include "broker/wire_reply.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <span>
#include <stdexcept>

using namespace tolvane::broker;
using namespace std::string_literals;

namespace {

WireParam Literal(std::string value) {
    return {WireParamType::literal, std::move(value), {}};
}

// The pairs are subscript and value. The text in the middle stays empty here, and
// BuildCallbackCall fills it in.
WireParam List(std::vector<std::pair<std::string, std::string>> mult) {
    return {WireParamType::list, "", std::move(mult)};
}

// Only std::length_error is caught, so another exception type fails the test by itself. The
// fallback text matches no expected message, so a call that does not throw fails the comparison.
std::string ThrownMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::length_error& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

} // namespace

TEST(WirePack, EncodesLengthsAsTheServerReadsThem) {
    struct Case {
        std::string got, want;
    };
    // 999 and 255 are the largest lengths that fit three digits and one byte. 1234 does not fit
    // three digits, and CountPack then keeps the last three, giving "234", where LPack would
    // throw.
    const std::string t999(999, 'x'), t1234(1234, 'y'), t255(255, 'z');
    // Literals are split after some hex escapes because the escape would otherwise take in
    // following hex digits, such as the D of DEMO after \x09. The s suffix keeps a byte 0 that a
    // plain C string would end at.
    const Case cases[] = {
        {LPack("42", 3), "00242"},
        {LPack("", 3), "000"},
        {LPack(t999, 3), "999" + t999},
        {LPack("abc", 5), "00003abc"},
        {SPack(""), "\x00"s},
        {SPack("DEMO CALL"), "\x09"
                             "DEMO CALL"},
        {SPack(t255), "\xFF" + t255},
        {CountPack("abcd", 3), "004abcd"},
        {CountPack(t1234, 3), "234" + t1234},
        {CountPack("", 5), "00000"},
        {BarPack(""), "|\x01"
                      "0"},
        {BarPack("1.108"), "|\x05"
                           "1.108"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(WirePack, OverflowsRaiseTheStandardException) {
    // The 4 in the message is the number of digits in 1000, not the length of the text; it is
    // compared with the 3 digits allowed.
    EXPECT_EQ(ThrownMessage([] { LPack(std::string(1000, 'x'), 3); }),
              "In generation of message to server, call to LPack where Length of string of 4 "
              "chars exceeds number of chars for output length (3)");
    EXPECT_EQ(ThrownMessage([] { SPack(std::string(256, 'x')); }),
              "In generation of message to server, call to SPack with Length of string of 256 "
              "chars which exceeds max of 255 chars");
}

TEST(WireMessages, WorkedExampleComesOutByteForByte) {
    // After the 5 that opens the parameters, the literal is type 0, length 002, "42" and a closing
    // f. The list is type 2 with 001 "1" 001 "A", then a t between entries, then 001 "2" 002 "BC"
    // and its f. Byte 4 ends the message.
    std::vector<WireParam> params{Literal("42"), List({{"1", "A"}, {"2", "BC"}})};
    EXPECT_EQ(BuildCall("0", "DEMO CALL", params, true), "[QZK]11302\x01"
                                                         "0\x09"
                                                         "DEMO CALL5"
                                                         "000242f"
                                                         "20011001At0012002BCf"
                                                         "\x04");
}

TEST(WireMessages, ParameterGroups) {
    struct Case {
        const char* what;
        std::vector<WireParam> params;
        std::string section; // between the name and the end byte
    };
    // Undefined slots are passed over, even the one that carries a text, so four of them give the
    // same "54f" as no parameters at all.
    std::vector<WireParam> unusedSlots(3);
    unusedSlots.push_back({WireParamType::undefined, "ignored", {}});
    // The digit after the 5 gives the type: 0 literal, 1 reference, 2 list, 3 global, 4 empty, 5
    // stream. An empty list still writes one length of 000, and an empty list value goes out as a
    // single byte 1.
    const Case cases[] = {
        {"no parameters", {}, "54f"},
        {"only undefined slots", unusedSlots, "54f"},
        {"empty list", {List({})}, "52000f"},
        {"empty list value",
         {List({{"1", ""}})},
         "520011001\x01"
         "f"},
        {"reference", {{WireParamType::reference, "@X", {}}}, "51002@Xf"},
        {"literal of 999 bytes",
         {Literal(std::string(999, 'a'))},
         "50999" + std::string(999, 'a') + "f"},
        {"global without backward compatibility",
         {{WireParamType::global, "", {{"a", "b"}}}},
         "53001a001bf"},
        {"empty without backward compatibility", {{WireParamType::empty, "", {}}}, "54f"},
        {"stream without backward compatibility",
         {{WireParamType::stream, "abc", {}}},
         "55003abcf"},
    };
    // Each case is copied because BuildCall takes the parameters by a reference it may write
    // through, and the table is const.
    for (auto c : cases) {
        EXPECT_EQ(BuildCall("0", "X", c.params, false), "[QZK]11302\x01"
                                                        "0\x01X" +
                                                            c.section + "\x04")
            << c.what;
    }
}

// The byte 1 that stands for an empty list value also stays in the caller's vector after the call.
// Values that are not empty are left as they were.
TEST(WireMessages, EmptyListValueIsWrittenBackIntoTheParameter) {
    std::vector<WireParam> params{List({{"1", ""}, {"2", "kept"}})};
    BuildCall("0", "X", params, true);
    EXPECT_EQ(params[0].mult[0].second, "\x01");
    EXPECT_EQ(params[0].mult[1].second, "kept");
}

TEST(WireMessages, BackwardCompatibleLinkRefusesTheNewParameterTypes) {
    const std::pair<WireParamType, std::string> cases[] = {
        {WireParamType::global, "global"},
        {WireParamType::empty, "empty"},
        {WireParamType::stream, "stream"},
    };
    for (const auto& [type, word] : cases) {
        // The literal in front shows that a refused type is found behind an accepted parameter as
        // well.
        std::vector<WireParam> params{Literal("1"), {type, "v", {}}};
        try {
            BuildCall("0", "X", params, true);
            // Reached only when BuildCall returns normally, which would mean that the type was
            // accepted.
            ADD_FAILURE() << word;
        } catch (const EBrokerError& e) {
            EXPECT_EQ(std::string(e.what()), "Use of " + word +
                                                 " parameter type requires setting the TQZKBroker "
                                                 "IsBackwardsCompatible property to FALSE");
        }
    }
}

TEST(WireMessages, OverflowInAListValueRaises) {
    // A list value has a three-digit length, so 1000 bytes are one too many, and the exception
    // reaches the caller of BuildCall.
    std::vector<WireParam> params{List({{"1", std::string(1000, 'v')}})};
    EXPECT_THROW(BuildCall("0", "X", params, true), std::length_error);
}

TEST(WireMessages, CommandsAndKeepAlive) {
    // The name has 10 characters, hence the \x0a before it. Three literals follow: the address
    // with length 008, "0" with 001 and the workstation name with 003.
    EXPECT_EQ(BuildConnectCommand("10.1.2.3", "ws1"), "[QZK]10304\x0a"
                                                      "TCPConnect5"
                                                      "000810.1.2.3f"
                                                      "00010f"
                                                      "0003ws1f"
                                                      "\x04");
    EXPECT_EQ(BuildDisconnectCommand(), "[QZK]10304\x05#BYE#\x04");
    std::vector<WireParam> none;
    EXPECT_EQ(BuildCall("1.106", "QZK IM HERE", none, true), "[QZK]11302\x05"
                                                             "1.106\x0b"
                                                             "QZK IM HERE54f\x04");
}

TEST(WireMessages, CallbackProtocol) {
    // The first count covers all that follows it: 7 bytes for the bar, length byte and "1.108", 5
    // for the second count and 29 for the text, 41 in all.
    EXPECT_EQ(BuildCallbackConnect("127.0.0.1", 5000, "vm"), "{QZK}00041|\x05"
                                                             "1.108"
                                                             "00029TCPconnect^127.0.0.1^5000^vm^");
    // The outer count of 10 is the five digits of the inner count plus the five characters of the
    // text.
    EXPECT_EQ(BuildCallbackDisconnect(), "{QZK}0001000005#BYE#");

    // The counts are nested: 12 covers "003042" and "0032.x"; 28 covers the 11 bytes of "1DEMO
    // CALL^", the five count digits and those 12; 43 covers "007QZK;;;;", five more digits and
    // those 28. The list entries come after all of these and are closed by 000.
    std::vector<WireParam> params{Literal("42"), List({{"1", "A"}, {"2", "BC"}})};
    // 71 bytes follow the header; the callback servers read "00007" from "0000071".
    EXPECT_EQ(BuildCallbackCall("0", "DEMO CALL", params), "{QZK}00007|\x01"
                                                           "0"
                                                           "00043"
                                                           "007QZK;;;;"
                                                           "00028"
                                                           "1DEMO CALL^"
                                                           "00012"
                                                           "003042"
                                                           "0032.x"
                                                           "0011001A"
                                                           "0012002BC"
                                                           "000");
    // The list travels under this name in the parameter section, and the builder leaves it in the
    // caller's parameter.
    EXPECT_EQ(params[1].value, ".x");

    // An empty literal packs as "0010", since its length of 001 counts the type digit. Without a
    // list, the digit before the name is 0 and no entries follow. The message has 35 bytes after
    // the header, which therefore shows 00003.
    std::vector<WireParam> literalOnly{Literal("")};
    EXPECT_EQ(BuildCallbackCall("0", "X", literalOnly), "{QZK}00003|\x01"
                                                        "0"
                                                        "00027"
                                                        "007QZK;;;;"
                                                        "00012"
                                                        "0X^00004"
                                                        "0010");
}

TEST(WireReply, ParsesSegmentsAndData) {
    struct Case {
        std::string bytes;
        Reply want;
        size_t consumed;
    };
    // A reply is a security segment and an error segment, each led by a length byte, and then data
    // up to byte 4. For the second case that makes 1+3, 1+4, 4 and the end byte, so 14. In the
    // fourth, "next" is not counted because it belongs to whatever comes after the reply.
    const Case cases[] = {
        {"\0\0OK\x04"s, {"", "", "OK"}, 5},
        {"\x03"
         "abc\x04U411data\x04"s,
         {"abc", "U411", "data"},
         14},
        {"\x01\x04\0\x04"s, {"\x04", "", ""}, 4}, // byte 4 inside a counted segment
        {"\0\0line1\r\nline2\x04"
         "next"s,
         {"", "", "line1\r\nline2"},
         15},
        {"\0\0ab\0cd\x04"s, {"", "", "ab"}, 8}, // the data is text: byte 0 ends it
        {"\0\0\x18"
         "boom\x04"s,
         {"", "",
          "\x18"
          "boom"},
         8},
    };
    for (const auto& c : cases) {
        size_t consumed = 0;
        const auto reply = ParseReply(c.bytes, &consumed);
        ASSERT_TRUE(reply) << c.bytes;
        EXPECT_EQ(reply->security, c.want.security);
        EXPECT_EQ(reply->error, c.want.error);
        EXPECT_EQ(reply->data, c.want.data);
        EXPECT_EQ(consumed, c.consumed);

        // The same bytes one at a time give the same reply.
        ReplyParser parser;
        size_t used = 0;
        // The loop stops once the reply is complete, so bytes behind the end byte are never fed
        // and the sum matches the consumed count.
        for (size_t i = 0; i < c.bytes.size() && !parser.complete(); ++i) {
            used += parser.feed(std::string_view(c.bytes).substr(i, 1));
        }
        ASSERT_TRUE(parser.complete());
        EXPECT_EQ(used, c.consumed);
        EXPECT_EQ(parser.take().data, c.want.data);
    }
}

TEST(WireReply, IncompleteRepliesWaitForMore) {
    // In turn: no bytes at all, a segment of 5 with only 2 bytes present, data without its end
    // byte, and a full error segment with no data or end byte yet.
    for (const std::string& bytes : {""s,
                                     "\x05"
                                     "ab"s,
                                     "\0\0no end"s,
                                     "\x00\x02"
                                     "U4"s}) {
        EXPECT_FALSE(ParseReply(bytes));
    }
    ReplyParser parser;
    EXPECT_FALSE(parser.started());
    // One length byte of 0 is enough to count as started, although it only announces an empty
    // segment.
    parser.feed("\0"s);
    EXPECT_TRUE(parser.started());
    EXPECT_FALSE(parser.complete());
}

// Reads bytes into the buffer as a socket would, at most `piece` per read, and takes every reply
// that completes.
std::vector<Reply> ReadAll(ReplyBuffer& buffer, std::string_view stream, size_t piece) {
    std::vector<Reply> replies;
    // The last part may be shorter than piece, as substr stops at the end of the stream.
    for (size_t pos = 0; pos < stream.size(); pos += piece) {
        const std::string_view part = stream.substr(pos, piece);
        // room() gives the space to write into, and received() then tells the buffer how much of
        // it was filled; the bytes do not count before that.
        const std::span<char> room = buffer.room(part.size());
        std::copy(part.begin(), part.end(), room.begin());
        buffer.received(part.size());
        // One read can complete several replies, so all of them are taken before the next read.
        while (buffer.complete()) {
            const ReplyView r = buffer.front();
            // The fields are copied into strings before pop() gives up the reply they were read
            // from.
            replies.push_back(
                {std::string(r.security), std::string(r.error), std::string(r.data), r.tooLarge});
            buffer.pop();
        }
    }
    return replies;
}

TEST(WireReply, BufferFindsEveryReplyOfAStreamWhateverTheReads) {
    const std::vector<std::string> replies = {
        "\0\0OK\x04"s,
        "\x03"
        "abc\x04U411data\x04"s,
        "\x01\x04\0\x04"s,
        "\0\0ab\0cd\0\x04"s,
        "\0\0" + std::string(100000, 'x') + "\x04",
        "\0\0\x04"s,
        "\x02no\x00" + std::string(70000, 'y') + "\0" + std::string(5000, 'z') + "\x04",
    };
    std::string stream;
    for (const std::string& r : replies) {
        stream += r;
    }
    // Single bytes split the input at every possible place, while the last size delivers all seven
    // replies in one read.
    for (const size_t piece :
         {size_t{1}, size_t{3}, size_t{7}, size_t{4096}, size_t{32767}, stream.size()}) {
        ReplyBuffer buffer;
        const std::vector<Reply> got = ReadAll(buffer, stream, piece);
        ASSERT_EQ(got.size(), replies.size()) << piece;
        for (size_t i = 0; i < replies.size(); ++i) {
            // ParseReply on the single reply sets the expectation, so both ways of reading have to
            // agree.
            const auto want = ParseReply(replies[i]);
            ASSERT_TRUE(want);
            EXPECT_EQ(got[i].security, want->security) << piece << " " << i;
            EXPECT_EQ(got[i].error, want->error) << piece << " " << i;
            EXPECT_EQ(got[i].data, want->data) << piece << " " << i;
            EXPECT_FALSE(got[i].tooLarge);
        }
        // Once the last reply is popped, nothing of the stream may remain.
        EXPECT_TRUE(buffer.bytes().empty());
    }
}

TEST(WireReply, BufferKeepsNothingPastAByteZeroOrTheLimit) {
    ReplyBuffer buffer(16);
    // Past a byte 0 the data is only looked through for the end byte.
    buffer.append("\0\0short\0"s);
    for (int i = 0; i < 100; ++i) {
        buffer.append(std::string(1000, 'j'));
        ASSERT_FALSE(buffer.complete());
        // 8 is what has arrived up to the byte 0: two length bytes, the five letters of "short"
        // and the 0 itself. The later bytes must not add to it.
        EXPECT_LE(buffer.bytes().size(), 8u);
    }
    // The end byte closes the first reply and the rest is already a whole second one, which has to
    // become complete by pop() alone, without another append.
    buffer.append("\x04\0\0next\x04"s);
    ASSERT_TRUE(buffer.complete());
    EXPECT_EQ(buffer.front().data, "short");
    // The 100000 skipped bytes do not count towards the limit of 16, because the text had ended
    // before them.
    EXPECT_FALSE(buffer.front().tooLarge);
    buffer.pop();
    ASSERT_TRUE(buffer.complete());
    EXPECT_EQ(buffer.front().data, "next");
    buffer.pop();

    // Data longer than the limit keeps its start, and the reply behind it is read in step.
    buffer.append("\0\0"s);
    for (int i = 0; i < 100; ++i) {
        buffer.append(std::string(1000, 'x'));
        ASSERT_FALSE(buffer.complete());
        // The limit applies to the data alone, so the two length bytes come on top: 18 in all.
        EXPECT_LE(buffer.bytes().size(), 2u + 16u);
    }
    buffer.append("\x04\0\0after\x04"s);
    ASSERT_TRUE(buffer.complete());
    EXPECT_EQ(buffer.front().data, std::string(16, 'x'));
    // The flag is the only sign that the data was cut, and the next reply must not inherit it.
    EXPECT_TRUE(buffer.front().tooLarge);
    buffer.pop();
    ASSERT_TRUE(buffer.complete());
    EXPECT_EQ(buffer.front().data, "after");
    EXPECT_FALSE(buffer.front().tooLarge);

    // Exactly the limit is not too large.
    ReplyBuffer exact(4);
    exact.append("\0\0abcd\x04"s);
    ASSERT_TRUE(exact.complete());
    EXPECT_EQ(exact.front().data, "abcd");
    EXPECT_FALSE(exact.front().tooLarge);
}

TEST(BrokerError, NamesAndMessage) {
    // Codes without a name, such as 10009, 10072 and 0 here, come back as their decimal digits.
    const std::pair<int, std::string> names[] = {
        {10004, "WSAEINTR"},
        {10014, "WSAEFAULT"},
        {10022, "WSAEINVAL"},
        {10024, "WSAEMFILE"},
        {10035, "WSAEWOULDBLOCK"},
        {10054, "WSAECONNRESET"},
        {10060, "WSAETIMEDOUT"},
        {10061, "WSAECONNREFUSED"},
        {10071, "WSAEREMOTE"},
        {10091, "WSASYSNOTREADY"},
        {10093, "WSANOTINITIALISED"},
        {11001, "WSAHOST_NOT_FOUND"},
        {11004, "WSANO_DATA"},
        {20002, "M Error - Use ^ZTER"},
        {20004, "Sign-on was not completed."},
        {20005, "BrokerConnections list could not be created"},
        {20008, "Server unable to read input data correctly."},
        {10009, "10009"},
        {10072, "10072"},
        {0, "0"},
    };
    for (const auto& [code, name] : names) {
        EXPECT_EQ(ErrorNameOf(code), name) << code;
    }
    const EBrokerError e = MakeLinkError("recv", 10060);
    EXPECT_STREQ(e.what(), "Error encountered.\r\nFunction was: recv\r\nError was: WSAETIMEDOUT");
    EXPECT_EQ(e.Action(), "recv");
    EXPECT_EQ(e.Code(), 10060);
    EXPECT_EQ(e.ErrorName(), "WSAETIMEDOUT");
}

// With no text, the result is just the two row marks. They lie from ' ' to '3', which is 20
// characters, and are never equal.
TEST(Encipher, EmptyTextGivesTwoDifferentRowMarks) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string out = EncipherCode("");
        ASSERT_EQ(out.size(), 2u);
        EXPECT_GE(out[0], ' ');
        EXPECT_LE(out[0], '3');
        EXPECT_GE(out[1], ' ');
        EXPECT_LE(out[1], '3');
        EXPECT_NE(out[0], out[1]);
        seen.insert(out);
    }
    // If the first mark decided the second, there could be at most 20 pairs. Two free but
    // different marks allow 20 * 19 = 380.
    EXPECT_GT(seen.size(), 20u); // the rows are drawn, not fixed
}

TEST(Encipher, SubstitutesByPositionAndKeepsOtherCharacters) {
    const std::string plain = "AB^c\x01\xE9;1 ~";
    for (int i = 0; i < 50; ++i) {
        const std::string out = EncipherCode(plain);
        // One mark goes in front and one behind, so plain[i] ends up at out[i + 1]: the '^' at
        // index 2 is looked for at index 3.
        ASSERT_EQ(out.size(), plain.size() + 2);
        EXPECT_EQ(out[3], '^');
        EXPECT_EQ(out[5], '\x01');
        EXPECT_EQ(out[6], '\xE9');
        // The rows are drawn anew in each round, and deciphering needs only the marks inside the
        // text to find them.
        EXPECT_EQ(DecipherCode(out), plain);
    }
    const std::string_view row3 = kCodeTable[3], row7 = kCodeTable[7];
    const std::string text{row3[0], row3[93]};
    // A mark is the space character plus the row number, so row 3 gives '#' and row 7 gives '\''.
    // Each character is looked up in row 3 and replaced by the one at the same place in row 7.
    const std::string want{'#', row7[0], row7[93], '\''};
    EXPECT_EQ(EncipherWithRows(text, 3, 7), want);
}

TEST(Encipher, DecipherRejectsWhatEncipherCannotMake) {
    // The first two are too short to hold two marks, "  " has equal marks, \x1f lies just below
    // the lowest mark, and Z lies above the highest. Each gives an empty text, not an exception.
    for (const std::string& bad : {""s, "a"s, "  "s,
                                   "\x1f"
                                   "x!"s,
                                   "!xZ"s}) {
        EXPECT_EQ(DecipherCode(bad), "") << bad;
    }
}
