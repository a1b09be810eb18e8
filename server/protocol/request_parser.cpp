#include "protocol/request.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace tolvane::server {

namespace {

constexpr std::string_view kSingleMarker = "[QZK]";
constexpr std::string_view kCallbackMarker = "{QZK}";
constexpr char kEndByte = '\x04';
constexpr char kEmptyValue = '\x01';
constexpr std::size_t kCallbackHeaderDigits = 5;

struct NeedMoreBytes {};
struct Malformed {
    std::string why;
};

// Reads a message front to back; running past the end means the message is not complete yet.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : m_bytes(bytes) {}

    std::size_t pos() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

    char peek() const {
        if (atEnd()) {
            throw NeedMoreBytes{};
        }
        return m_bytes[m_pos];
    }
    char take() {
        const char c = peek();
        ++m_pos;
        return c;
    }
    std::string_view take(std::size_t n) {
        if (m_bytes.size() - m_pos < n) {
            throw NeedMoreBytes{};
        }
        const std::string_view out = m_bytes.substr(m_pos, n);
        m_pos += n;
        return out;
    }
    void expect(char c, const char* what) {
        if (take() != c) {
            throw Malformed{std::string("expected ") + what};
        }
    }
    void expect(std::string_view text, const char* what) {
        for (const char c : text) {
            expect(c, what);
        }
    }
    std::size_t number(std::size_t digits, const char* what) {
        const std::string_view text = take(digits);
        std::size_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc{} || end != text.data() + text.size()) {
            throw Malformed{std::string("bad length digits in ") + what};
        }
        return value;
    }
    // A counted text: `digits` decimal digits of length, then that many bytes.
    std::string counted(std::size_t digits, const char* what) {
        const std::size_t n = number(digits, what);
        if (n > kMaxMessageBytes) {
            throw Malformed{std::string("length too large in ") + what};
        }
        return std::string(take(n));
    }
    // One count byte, then that many bytes.
    std::string shortCounted() {
        const auto n = static_cast<unsigned char>(take());
        return std::string(take(n));
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

std::string listValue(std::string value) {
    // The client sends an empty list value as the single byte 1.
    if (value.size() == 1 && value[0] == kEmptyValue) {
        value.clear();
    }
    return value;
}

void addParam(Request& request, Param param) {
    if (request.params.size() >= kMaxParams) {
        throw Malformed{"too many parameters (limit " + std::to_string(kMaxParams) + ")"};
    }
    request.params.push_back(std::move(param));
}

void parseListGroup(Cursor& in, std::size_t width, Param& param) {
    std::size_t entries = 0;
    for (;;) {
        std::string subscript = in.counted(width, "list subscript");
        if (entries == 0 && subscript.empty() && in.peek() == 'f') {
            in.take(); // an empty list: LPack of the empty text, then "f"
            return;
        }
        std::string value = listValue(in.counted(width, "list value"));
        if (++entries > kMaxListEntries) {
            throw Malformed{"list too long (limit " + std::to_string(kMaxListEntries) +
                            " entries)"};
        }
        param.mult.emplace_back(std::move(subscript), std::move(value));
        const char next = in.take();
        if (next == 'f') {
            return;
        }
        if (next != 't') {
            throw Malformed{"expected \"t\" or \"f\" after a list entry"};
        }
    }
}

void parseParamSection(Cursor& in, std::size_t width, Request& request) {
    in.expect('5', "the parameter section \"5\"");
    while (in.peek() != kEndByte) {
        Param param;
        const char type = in.take();
        switch (type) {
        case '0':
        case '1':
        case '5':
            param.type = type == '0'   ? ParamType::Literal
                         : type == '1' ? ParamType::Reference
                                       : ParamType::Stream;
            param.value = in.counted(width, "parameter value");
            in.expect('f', "\"f\" after a parameter");
            break;
        case '2':
        case '3':
            param.type = type == '2' ? ParamType::List : ParamType::Global;
            parseListGroup(in, width, param);
            break;
        case '4':
            param.type = ParamType::Empty;
            in.expect('f', "\"f\" after an empty parameter");
            break;
        default:
            throw Malformed{"unknown parameter type"};
        }
        addParam(request, std::move(param));
    }
    // "54f" is how a call without parameters is written.
    if (request.params.size() == 1 && request.params[0].type == ParamType::Empty) {
        request.params.clear();
    }
}

Request parseSingle(Cursor& in) {
    Request request;
    request.protocol = Protocol::Single;
    in.expect('1', "message header");
    const char kind = in.take();
    if (kind != '1' && kind != '0') {
        throw Malformed{"unknown message kind"};
    }
    const char widthDigit = in.take();
    if (widthDigit < '1' || widthDigit > '9') {
        throw Malformed{"bad count width"};
    }
    const auto width = static_cast<std::size_t>(widthDigit - '0');
    in.expect('0', "message header");
    if (kind == '1') {
        in.expect('2', "call header");
        request.kind = MessageKind::Call;
        request.version = in.shortCounted();
        request.name = in.shortCounted();
        if (request.name.empty()) {
            throw Malformed{"empty remote procedure name"};
        }
        parseParamSection(in, width, request);
    } else {
        in.expect('4', "command header");
        request.name = in.shortCounted();
        if (request.name == "#BYE#") {
            request.kind = MessageKind::Disconnect;
        } else if (request.name == "TCPConnect") {
            request.kind = MessageKind::Connect;
            if (in.peek() == '5') {
                parseParamSection(in, width, request);
            }
            if (!request.params.empty()) {
                request.clientAddress = request.params[0].value;
            }
            if (request.params.size() >= 3) {
                request.clientHost = request.params[2].value;
            }
        } else {
            throw Malformed{"unknown command"};
        }
    }
    in.expect(kEndByte, "the end byte");
    return request;
}

std::vector<std::string> splitCaret(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find('^', start);
        out.emplace_back(text.substr(start, at == std::string_view::npos ? text.npos : at - start));
        if (at == std::string_view::npos) {
            return out;
        }
        start = at + 1;
    }
}

void parseCallbackConnect(const std::string& body, Request& request) {
    const auto parts = splitCaret(body);
    // TCPconnect ^ address ^ port ^ host ^ (trailing empty piece)
    if (parts.size() < 4) {
        throw Malformed{"incomplete callback connect"};
    }
    request.kind = MessageKind::Connect;
    request.name = "TCPconnect";
    request.clientAddress = parts[1];
    request.clientHost = parts[3];
    int port = 0;
    const auto [end, ec] =
        std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), port);
    if (ec != std::errc{} || end != parts[2].data() + parts[2].size() || port <= 0 ||
        port > 65535) {
        throw Malformed{"bad callback port"};
    }
    request.callbackPort = port;
}

void parseCallbackCall(const std::string& body, Cursor& in, Request& request) {
    request.kind = MessageKind::Call;
    Cursor ab(body);
    ab.counted(3, "namespace"); // "QZK;;;;": the namespace is not used
    const std::string b = ab.counted(5, "procedure block");
    if (!ab.atEnd()) {
        throw Malformed{"trailing bytes after the procedure block"};
    }
    if (b.empty() || (b[0] != '0' && b[0] != '1')) {
        throw Malformed{"bad list flag"};
    }
    const std::size_t caret = b.find('^', 1);
    if (caret == std::string::npos) {
        throw Malformed{"procedure name not ended by \"^\""};
    }
    request.name = b.substr(1, caret - 1);
    if (request.name.empty()) {
        throw Malformed{"empty remote procedure name"};
    }
    Cursor tail(std::string_view(b).substr(caret + 1));
    const std::string p = tail.counted(5, "parameter block");
    if (!tail.atEnd()) {
        throw Malformed{"trailing bytes after the parameter block"};
    }
    Cursor params(p);
    std::size_t lists = 0;
    while (!params.atEnd()) {
        std::string entry = params.counted(3, "parameter");
        if (entry.empty()) {
            throw Malformed{"empty parameter entry"};
        }
        Param param;
        switch (entry[0]) {
        case '0':
            param.type = ParamType::Literal;
            break;
        case '1':
            param.type = ParamType::Reference;
            break;
        case '2':
            param.type = ParamType::List;
            ++lists;
            break;
        default:
            throw Malformed{"unknown parameter type"};
        }
        if (param.type != ParamType::List) {
            param.value = entry.substr(1);
        }
        addParam(request, std::move(param));
    }
    if ((b[0] == '1') != (lists > 0)) {
        throw Malformed{"list flag does not match the parameters"};
    }
    // The list entries follow the procedure block, each list ended by an empty subscript.
    for (Param& param : request.params) {
        if (param.type != ParamType::List) {
            continue;
        }
        for (;;) {
            std::string subscript = in.counted(3, "list subscript");
            if (subscript.empty()) {
                break;
            }
            if (param.mult.size() >= kMaxListEntries) {
                throw Malformed{"list too long"};
            }
            param.mult.emplace_back(std::move(subscript), listValue(in.counted(3, "list value")));
        }
    }
}

Request parseCallback(Cursor& in, std::size_t available) {
    Request request;
    request.protocol = Protocol::Callback;
    const std::size_t header = in.number(kCallbackHeaderDigits, "message header");
    const std::size_t bodyStart = in.pos();
    // A call's header is the byte count divided by ten, so wait until that much has come.
    if (available - bodyStart < header) {
        throw NeedMoreBytes{};
    }
    if (in.peek() != '|') {
        const std::string bye = in.counted(5, "command");
        if (bye != "#BYE#" || header != in.pos() - bodyStart) {
            throw Malformed{"unknown command"};
        }
        request.kind = MessageKind::Disconnect;
        request.name = bye;
        return request;
    }
    in.take();
    request.version = in.shortCounted();
    const std::string body = in.counted(5, "message body");
    if (body.rfind("TCPconnect^", 0) == 0) {
        parseCallbackConnect(body, request);
        if (header != in.pos() - bodyStart) {
            throw Malformed{"connect length does not match its header"};
        }
        return request;
    }
    parseCallbackCall(body, in, request);
    if ((in.pos() - bodyStart) / 10 != header) {
        throw Malformed{"call length does not match its header"};
    }
    return request;
}

} // namespace

ParseResult parseRequest(std::string_view bytes) {
    ParseResult result;
    const std::size_t probe = std::min(bytes.size(), kSingleMarker.size());
    const bool single = bytes.substr(0, probe) == kSingleMarker.substr(0, probe);
    const bool callback = bytes.substr(0, probe) == kCallbackMarker.substr(0, probe);
    if (!single && !callback) {
        result.status = ParseResult::Status::Malformed;
        result.error = "not a broker message";
        return result;
    }
    if (bytes.size() < kSingleMarker.size()) {
        return result;
    }
    try {
        Cursor in(bytes);
        in.take(kSingleMarker.size());
        result.request = single ? parseSingle(in) : parseCallback(in, bytes.size());
        result.consumed = in.pos();
        result.status = ParseResult::Status::Complete;
    } catch (const NeedMoreBytes&) {
        result.status = ParseResult::Status::NeedMore;
    } catch (const Malformed& bad) {
        result.status = ParseResult::Status::Malformed;
        result.error = bad.why;
    }
    if (result.status == ParseResult::Status::NeedMore && bytes.size() >= kMaxMessageBytes) {
        result.status = ParseResult::Status::Malformed;
        result.error =
            "message exceeds the limit of " + std::to_string(kMaxMessageBytes) + " bytes";
    }
    return result;
}

void RequestReader::feed(std::string_view bytes) {
    if (!m_failed) {
        m_buffer.append(bytes);
    }
}

ParseResult RequestReader::next() {
    ParseResult result;
    if (m_failed) {
        result.status = ParseResult::Status::Malformed;
        result.error = "connection already failed";
        return result;
    }
    if (m_buffer.empty()) {
        return result;
    }
    // A single-connection message can only be complete once an end byte has arrived;
    // skipping the parse until then keeps byte-by-byte senders linear.
    const bool single = m_buffer[0] == '[';
    if (single && m_buffer.find(kEndByte) == std::string::npos &&
        m_buffer.size() < kMaxMessageBytes) {
        return result;
    }
    result = parseRequest(m_buffer);
    if (result.status != ParseResult::Status::Complete && m_buffer.size() >= kMaxMessageBytes) {
        result.status = ParseResult::Status::Malformed;
        result.error =
            "message exceeds the limit of " + std::to_string(kMaxMessageBytes) + " bytes";
    }
    if (result.status == ParseResult::Status::Complete) {
        m_buffer.erase(0, result.consumed);
    } else if (result.status == ParseResult::Status::Malformed) {
        m_failed = true;
        m_buffer.clear();
    }
    return result;
}

} // namespace tolvane::server
