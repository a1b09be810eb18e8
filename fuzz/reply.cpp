// Fuzzes the reply parser (whole, byte by byte, and in uneven pieces must agree) and checks that
// call messages built from the same input decode back to their parameters.
#include "broker/broker_error.h"
#include "broker/wire_messages.h"
#include "broker/wire_reply.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace tolvane::broker;

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// ParseReply over the whole input sets the expected result. The same bytes then go through a
// ReplyParser piece by piece, which must reach the same state, the same reply and the same count
// of bytes used.
void CheckReplyParser(std::string_view bytes) {
    size_t consumed = 0;
    const auto whole = ParseReply(bytes, &consumed);
    Check(consumed <= bytes.size());

    ReplyParser pieces;
    size_t used = 0;
    size_t step = 1;
    while (used < bytes.size() && !pieces.complete()) {
        const size_t n = std::min(step, bytes.size() - used);
        const size_t took = pieces.feed(bytes.substr(used, n));
        Check(took <= n);
        used += took;
        // A short take means the reply ended inside this piece; what is left belongs to whatever
        // follows and must not be fed to this parser.
        if (took < n) {
            break;
        }
        // The piece length runs 1, 2 and so on to 7, then back to 1 (7 % 7 + 1), so the cuts
        // between pieces fall at shifting places in the reply.
        step = step % 7 + 1;
    }
    Check(pieces.complete() == whole.has_value());
    if (!whole) {
        // Without a complete reply there is no end to point at, so the entire input must be
        // reported as used.
        Check(consumed == bytes.size());
        return;
    }
    Check(used == consumed);
    const Reply other = pieces.take();
    Check(other.security == whole->security && other.error == whole->error &&
          other.data == whole->data);
    Check(whole->security.size() <= 255 && whole->error.size() <= 255);
    // The end byte counts as consumed but is kept out of the data.
    Check(whole->data.find('\x04') == std::string::npos);
    Check(whole->data.find('\0') == std::string::npos);
    Check(bytes[consumed - 1] == '\x04');
}

// Reads back what BuildCall wrote; returns false on any byte out of place.
struct Decoder {
    // pos stays within in, since the readers compare lengths before moving past a text; the substr
    // calls rely on this.
    std::string_view in;
    size_t pos = 0;

    // A mismatch leaves pos where it was, which lets DecodeCall probe for a marker such as "000f"
    // and then read the same bytes another way.
    bool Take(std::string_view expect) {
        if (in.substr(pos, expect.size()) != expect) {
            return false;
        }
        pos += expect.size();
        return true;
    }
    // Three decimal digits give the length of the text behind them: "005hello" yields "hello" and
    // moves pos by 8.
    bool Counted(std::string& out) {
        if (pos + 3 > in.size()) {
            return false;
        }
        const std::string digits(in.substr(pos, 3));
        for (char c : digits) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        const size_t n = std::stoul(digits);
        pos += 3;
        if (pos + n > in.size()) {
            return false;
        }
        out.assign(in.substr(pos, n));
        pos += n;
        return true;
    }
    bool Short(std::string& out) {
        if (pos >= in.size()) {
            return false;
        }
        const size_t n = static_cast<unsigned char>(in[pos++]);
        if (pos + n > in.size()) {
            return false;
        }
        out.assign(in.substr(pos, n));
        pos += n;
        return true;
    }
};

bool DecodeCall(std::string_view message, std::string& version, std::string& name,
                std::vector<WireParam>& params) {
    Decoder d{message};
    if (!d.Take("[QZK]11302") || !d.Short(version) || !d.Short(name) || !d.Take("5")) {
        return false;
    }
    // A call without parameters carries this one marker and the end byte in place of a parameter
    // list.
    if (d.Take("4f\x04")) {
        return d.pos == message.size();
    }
    while (d.pos < message.size() && message[d.pos] != '\x04') {
        WireParam p;
        const char kind = message[d.pos++];
        if (kind == '0' || kind == '1') {
            p.type = kind == '0' ? WireParamType::literal : WireParamType::reference;
            if (!d.Counted(p.value) || !d.Take("f")) {
                return false;
            }
        } else if (kind == '2') {
            p.type = WireParamType::list;
            // This is a list without entries. A list whose first subscript is empty also starts
            // with "000" but goes on with a digit, so the two cannot be confused.
            if (d.Take("000f")) {
                params.push_back(p);
                continue;
            }
            do {
                std::string sub, value;
                if (!d.Counted(sub) || !d.Counted(value)) {
                    return false;
                }
                p.mult.emplace_back(sub, value);
            } while (d.Take("t"));
            if (!d.Take("f")) {
                return false;
            }
        } else {
            return false;
        }
        params.push_back(p);
    }
    return d.Take("\x04") && d.pos == message.size();
}

// Parameters drawn from the input: literals, references and lists of short texts.
std::vector<WireParam> ParamsFrom(std::string_view bytes) {
    std::vector<WireParam> params;
    size_t pos = 0;
    auto next = [&](size_t max) {
        // The length byte is taken modulo max, so a text has at most max - 1 bytes; pos then moves
        // by what substr really gave, which is less when the input runs out.
        const size_t n = pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) % max : 0;
        const std::string_view text = bytes.substr(std::min(pos, bytes.size()), n);
        pos += text.size();
        return std::string(text);
    };
    while (pos < bytes.size() && params.size() < 8) {
        const unsigned char kind = static_cast<unsigned char>(bytes[pos++]) % 4;
        WireParam p;
        if (kind == 3) {
            params.emplace_back(); // a slot never given a type
            continue;
        }
        p.type = kind == 0   ? WireParamType::literal
                 : kind == 1 ? WireParamType::reference
                             : WireParamType::list;
        if (p.type == WireParamType::list) {
            const size_t entries =
                pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) % 4 : 0;
            for (size_t i = 0; i < entries; ++i) {
                std::string sub = next(12);
                std::string value = next(40);
                p.mult.emplace_back(std::move(sub), std::move(value));
            }
        } else {
            p.value = next(64);
        }
        params.push_back(std::move(p));
    }
    return params;
}

void CheckCallRoundTrip(std::string_view bytes) {
    // Not const, because BuildCall puts byte 1 in place of empty list values in this very vector;
    // the comparisons below use it as it stands after the call.
    std::vector<WireParam> params = ParamsFrom(bytes);
    const std::string name(bytes.substr(0, std::min<size_t>(bytes.size(), 30)));
    std::string message;
    try {
        message = BuildCall("0", name, params, true);
    } catch (const std::length_error&) {
        return;
    }
    std::string version, decodedName;
    std::vector<WireParam> decoded;
    Check(DecodeCall(message, version, decodedName, decoded));
    Check(version == "0" && decodedName == name);
    // i walks the decoded parameters separately, since a slot without a type is not sent: for
    // literal, undefined, list, the list is compared with decoded[1].
    size_t i = 0;
    for (const WireParam& p : params) {
        if (p.type == WireParamType::undefined) {
            continue;
        }
        Check(i < decoded.size());
        const WireParam& q = decoded[i++];
        Check(p.type == q.type && p.mult == q.mult);
        Check(p.type == WireParamType::list || p.value == q.value);
        for (const auto& entry : p.mult) {
            Check(!entry.second.empty()); // empty values go out as byte 1
        }
    }
    Check(i == decoded.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckReplyParser(bytes);
    CheckCallRoundTrip(bytes);
    return 0;
}
