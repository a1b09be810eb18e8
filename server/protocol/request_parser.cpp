/*
 * Turns a byte stream that may arrive in arbitrary pieces into whole Request values for two wire
 * protocols, told apart by a five-byte marker. feed() only appends to a buffer; next() runs a
 * phase machine that remembers its phase and position when the bytes run out, so a later call
 * resumes there. The machine fills the request held in State, which next() moves out once the
 * message is complete before resetting for the following one. Faults travel as a thrown Malformed
 * that next() turns into a result, after which the reader stays failed.
 */
#include "protocol/request.h"

#include "protocol/secret.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace tolvane::server {

namespace {

constexpr std::string_view kSingleMarker = "[QZK]";
constexpr std::string_view kCallbackMarker = "{QZK}";
constexpr std::size_t kMarkerSize = 5;
constexpr char kEndByte = '\x04';
constexpr char kEmptyValue = '\x01';
constexpr std::size_t kCallbackHeaderDigits = 5;
// Three digits cap a callback list subscript or value at 999 bytes.
constexpr std::size_t kCallbackCountDigits = 3;
constexpr std::size_t kSingleHeaderSize = 5; // "1", kind, count width, "0", "2" or "4"

// Thrown by the token and phase code and caught in next(), which copies the text into
// ParseResult::error.
struct Malformed {
    std::string why;
};

std::string tooLarge() {
    return "message exceeds the limit of " + std::to_string(kMaxMessageBytes) + " bytes";
}

// The bytes of one message from its first byte; a token is taken whole, or not at all while
// part of it has yet to arrive, so nothing is read twice but a few length digits.
class Tokens {
public:
    Tokens(std::string_view bytes, std::size_t pos) : m_bytes(bytes), m_pos(pos) {}

    std::size_t pos() const { return m_pos; }
    // The subtraction is unsigned, so it relies on m_pos never passing the end. peek() and take()
    // do no check of their own; callers ask have() first.
    bool have(std::size_t n) const { return m_bytes.size() - m_pos >= n; }
    char peek() const { return m_bytes[m_pos]; }
    char take() { return m_bytes[m_pos++]; }

    // A number of `digits` decimal digits; false until they have all arrived.
    bool number(std::size_t digits, const char* what, std::size_t& out) const {
        if (!have(digits)) {
            return false;
        }
        const char* first = m_bytes.data() + m_pos;
        const auto [end, ec] = std::from_chars(first, first + digits, out);
        if (ec != std::errc{} || end != first + digits) {
            throw Malformed{std::string("bad length digits in ") + what};
        }
        return true;
    }
    // A counted text: `digits` decimal digits of length, then that many bytes.
    bool counted(std::size_t digits, const char* what, std::string& out) {
        std::size_t n = 0;
        if (!number(digits, what, n)) {
            return false;
        }
        // The announced length is judged as soon as its digits are in, so a nine-digit length such
        // as 999999999 is refused at once instead of being waited for.
        if (n > kMaxMessageBytes || m_pos + digits + n > kMaxMessageBytes) {
            throw Malformed{tooLarge()};
        }
        // Returning before m_pos moves is what makes the token repeatable: the next attempt reads
        // the same digits again. With three digits, "005hello" moves the position by 8, while
        // "005hel" moves it by nothing.
        if (!have(digits + n)) {
            return false;
        }
        out.assign(m_bytes.substr(m_pos + digits, n));
        m_pos += digits + n;
        return true;
    }
    // One count byte, then that many bytes.
    bool shortCounted(std::string& out) {
        if (!have(1)) {
            return false;
        }
        // The cast keeps counts of 128 and above positive where char is signed, giving a range of
        // 0 to 255.
        const auto n = static_cast<unsigned char>(peek());
        if (!have(1 + std::size_t{n})) {
            return false;
        }
        out.assign(m_bytes.substr(m_pos + 1, n));
        m_pos += 1 + std::size_t{n};
        return true;
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos;
};

// A text already whole in memory (the callback protocol's body), read front to back.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : m_bytes(bytes) {}
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    std::string counted(std::size_t digits, const char* what) {
        Tokens t(m_bytes, m_pos);
        std::string out;
        if (!t.counted(digits, what, out)) {
            throw Malformed{std::string("incomplete ") + what};
        }
        m_pos = t.pos();
        return out;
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
    // Checked before the push, so the 65th parameter is the one refused.
    if (request.params.size() >= kMaxParams) {
        throw Malformed{"too many parameters (limit " + std::to_string(kMaxParams) + ")"};
    }
    request.params.push_back(std::move(param));
}

// Entries are appended in wire order and subscripts are not compared, so a repeated subscript
// yields two entries.
void addEntry(Param& param, std::string subscript, std::string value) {
    if (param.mult.size() >= kMaxListEntries) {
        throw Malformed{"list too long (limit " + std::to_string(kMaxListEntries) + " entries)"};
    }
    param.mult.emplace_back(std::move(subscript), listValue(std::move(value)));
}

void expect(Tokens& in, char c, const char* what) {
    // Takes the byte before comparing it, so the caller must already know that one has arrived.
    if (in.take() != c) {
        throw Malformed{std::string("expected ") + what};
    }
}

// Empty pieces are kept: "a^^b" gives "a", "" and "b", and an empty text gives one empty piece.
// Positions in the result therefore stay fixed even when a field is blank.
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
    // The whole piece must be a number from 1 to 65535; "80x" fails on the end check and an empty
    // piece fails on the error code.
    if (ec != std::errc{} || end != parts[2].data() + parts[2].size() || port <= 0 ||
        port > 65535) {
        throw Malformed{"bad callback port"};
    }
    request.callbackPort = port;
}

// The procedure block of a callback call: the name and the parameters; list entries follow
// the block on the wire.
void parseCallbackBlock(const std::string& body, Request& request) {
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
    // The search starts at 1 because position 0 holds the list flag.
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
        // A list parameter is added without entries here; advanceCallback() fills its mult from
        // the bytes after the body.
        if (param.type != ParamType::List) {
            param.value = entry.substr(1);
        }
        addParam(request, std::move(param));
    }
    // The flag must be '1' exactly when at least one list was declared. Checking it here catches
    // the mismatch before the entry phases start.
    if ((b[0] == '1') != (lists > 0)) {
        throw Malformed{"list flag does not match the parameters"};
    }
}

} // namespace

// Where the message being read stands. Each phase takes one whole token.
struct RequestReader::State {
    enum class Phase {
        Marker,
        // the single-connection protocol
        Header,
        Version,
        Name,
        AfterCommandName,
        Section,
        ParamType,
        ParamValue,
        ParamEnd,
        ListSubscript,
        ListEmptyOrValue,
        ListValue,
        ListNext,
        EndByte,
        // the callback protocol
        CallbackHeader,
        CallbackKind,
        CallbackVersion,
        CallbackBody,
        CallbackListSubscript,
        CallbackListValue,
    };

    std::string buffer;    // received bytes; the current message starts at `start`
    std::size_t start = 0; // bytes before it belong to messages already taken
    // Counted from `start`, not from the front of the buffer, so feed() can shift the buffer
    // without adjusting it.
    std::size_t pos = 0;   // how far into the current message the tokens have been taken
    Phase phase = Phase::Marker;
    // Set when next() reports a malformed message. reset() leaves it set, since the start of a
    // following message can no longer be found.
    bool failed = false;

    Request request;
    bool call = false;        // a call, not a command
    std::size_t width = 0;    // count width of a single-connection message
    Param param;              // the parameter being read
    std::string subscript;    // the list entry being read
    std::size_t header = 0;   // a callback message's header number
    // An index into request.params. It stays on one list until that list's empty subscript
    // arrives.
    std::size_t listAt = 0;   // the callback list parameter whose entries are being read

    // Runs the phases as far as the bytes go: true when the message is complete.
    bool advance();
    bool advanceSingle(Tokens& in);
    bool advanceCallback(Tokens& in);
    void startParam(Tokens& in);
    void finishSingle();
    bool nextCallbackList();
    void reset();
};

// Prepares for the next message but leaves buffer, start and failed to the caller. Values are
// wiped before fresh objects replace them, because assignment alone would drop the old strings
// with their contents.
void RequestReader::State::reset() {
    wipeRequest(request);
    request = Request{};
    wipe(param.value);
    param = Param{};
    wipe(subscript);
    pos = 0;
    call = false;
    width = 0;
    header = 0;
    listAt = 0;
    phase = Phase::Marker;
}

bool RequestReader::State::advance() {
    Tokens in(std::string_view(buffer).substr(start), pos);
    // Each phase stores how far it got, so a throw leaves the position of the fault.
    struct Keep {
        State& s;
        Tokens& in;
        ~Keep() { s.pos = in.pos(); }
    } keep{*this, in};

    if (phase == Phase::Marker) {
        // Compares only as many marker bytes as have arrived: "[QZ" is a valid start and waits for
        // more, while a wrong first byte fails without waiting for five.
        const std::size_t probe = std::min(buffer.size() - start, kMarkerSize);
        const std::string_view head = std::string_view(buffer).substr(start, probe);
        const bool single = head == kSingleMarker.substr(0, probe);
        if (!single && head != kCallbackMarker.substr(0, probe)) {
            throw Malformed{"not a broker message"};
        }
        if (!in.have(kMarkerSize)) {
            return false;
        }
        for (std::size_t i = 0; i < kMarkerSize; ++i) {
            in.take();
        }
        request.protocol = single ? Protocol::Single : Protocol::Callback;
        phase = single ? Phase::Header : Phase::CallbackHeader;
    }
    return request.protocol == Protocol::Single ? advanceSingle(in) : advanceCallback(in);
}

// The caller has made sure that the type byte is there. The type decides the next phase: a counted
// value, list entries, or for '4' nothing but the closing "f".
void RequestReader::State::startParam(Tokens& in) {
    // The previous parameter was moved into the request, so a new one is needed to start from
    // known contents.
    param = Param{};
    const char type = in.take();
    switch (type) {
    case '0':
    case '1':
    case '5':
        param.type = type == '0'   ? ParamType::Literal
                     : type == '1' ? ParamType::Reference
                                   : ParamType::Stream;
        phase = Phase::ParamValue;
        return;
    case '2':
    case '3':
        param.type = type == '2' ? ParamType::List : ParamType::Global;
        phase = Phase::ListSubscript;
        return;
    case '4':
        param.type = ParamType::Empty;
        phase = Phase::ParamEnd;
        return;
    default:
        throw Malformed{"unknown parameter type"};
    }
}

// Each phase either returns false with its token untaken or takes it and names the next phase.
// After the marker, "11302" opens a call with three-digit counts; a literal "hello" is then
// written "0005hellof", that is type '0', length "005", the text and "f".
bool RequestReader::State::advanceSingle(Tokens& in) {
    for (;;) {
        switch (phase) {
        case Phase::Header: {
            // All five header bytes are awaited together, since the takes below are unchecked and
            // a partly read header could not be resumed.
            if (!in.have(kSingleHeaderSize)) {
                return false;
            }
            expect(in, '1', "message header");
            const char kind = in.take();
            if (kind != '1' && kind != '0') {
                throw Malformed{"unknown message kind"};
            }
            const char widthDigit = in.take();
            if (widthDigit < '1' || widthDigit > '9') {
                throw Malformed{"bad count width"};
            }
            // From here on this width sets the number of length digits for parameter values, list
            // subscripts and list values; the version and name keep their one-byte counts.
            width = static_cast<std::size_t>(widthDigit - '0');
            expect(in, '0', "message header");
            call = kind == '1';
            if (call) {
                expect(in, '2', "call header");
                request.kind = MessageKind::Call;
                phase = Phase::Version;
            } else {
                expect(in, '4', "command header");
                phase = Phase::Name;
            }
            break;
        }
        case Phase::Version:
            if (!in.shortCounted(request.version)) {
                return false;
            }
            phase = Phase::Name;
            break;
        case Phase::Name:
            if (!in.shortCounted(request.name)) {
                return false;
            }
            if (call) {
                if (request.name.empty()) {
                    throw Malformed{"empty remote procedure name"};
                }
                phase = Phase::Section;
            } else if (request.name == "#BYE#") {
                request.kind = MessageKind::Disconnect;
                phase = Phase::EndByte;
            } else if (request.name == "TCPConnect") {
                request.kind = MessageKind::Connect;
                phase = Phase::AfterCommandName;
            } else {
                throw Malformed{"unknown command"};
            }
            break;
        case Phase::AfterCommandName:
            // The connect command may carry a parameter section.
            if (!in.have(1)) {
                return false;
            }
            // Only peeks, so the chosen phase takes and checks the byte itself. Anything other
            // than '5' or the end byte is then refused by the EndByte phase.
            phase = in.peek() == '5' ? Phase::Section : Phase::EndByte;
            break;
        case Phase::Section:
            if (!in.have(1)) {
                return false;
            }
            expect(in, '5', "the parameter section \"5\"");
            phase = Phase::ParamType;
            break;
        case Phase::ParamType:
            if (!in.have(1)) {
                return false;
            }
            // The end byte is left in place for the EndByte phase, which takes it and finishes the
            // request. A section holding no parameters at all is therefore accepted.
            if (in.peek() == kEndByte) {
                phase = Phase::EndByte;
            } else {
                startParam(in);
            }
            break;
        case Phase::ParamValue:
            if (!in.counted(width, "parameter value", param.value)) {
                return false;
            }
            phase = Phase::ParamEnd;
            break;
        case Phase::ParamEnd:
            if (!in.have(1)) {
                return false;
            }
            expect(in, 'f', "\"f\" after a parameter");
            addParam(request, std::move(param));
            phase = Phase::ParamType;
            break;
        case Phase::ListSubscript:
            if (!in.counted(width, "list subscript", subscript)) {
                return false;
            }
            // Only an empty first subscript is ambiguous: it is either an empty list or an entry
            // whose subscript is empty. The next byte settles it, since a value must begin with a
            // length digit. With width 3, "2000f" is an empty list, while "2000003abcf" holds one
            // entry with an empty subscript and the value "abc".
            phase = param.mult.empty() && subscript.empty() ? Phase::ListEmptyOrValue
                                                            : Phase::ListValue;
            break;
        case Phase::ListEmptyOrValue:
            // An empty list is LPack of the empty text, then "f".
            if (!in.have(1)) {
                return false;
            }
            if (in.peek() == 'f') {
                in.take();
                addParam(request, std::move(param));
                phase = Phase::ParamType;
            } else {
                phase = Phase::ListValue;
            }
            break;
        case Phase::ListValue: {
            std::string value;
            if (!in.counted(width, "list value", value)) {
                return false;
            }
            addEntry(param, std::move(subscript), std::move(value));
            // A moved-from string has unspecified contents, so it is emptied explicitly.
            subscript.clear();
            phase = Phase::ListNext;
            break;
        }
        case Phase::ListNext: {
            if (!in.have(1)) {
                return false;
            }
            // "t" announces another entry and "f" closes the list, so a list has no count in front
            // and its length is bounded by addEntry().
            const char next = in.take();
            if (next == 'f') {
                addParam(request, std::move(param));
                phase = Phase::ParamType;
            } else if (next == 't') {
                phase = Phase::ListSubscript;
            } else {
                throw Malformed{"expected \"t\" or \"f\" after a list entry"};
            }
            break;
        }
        case Phase::EndByte:
            if (!in.have(1)) {
                return false;
            }
            expect(in, kEndByte, "the end byte");
            finishSingle();
            return true;
        // Reached only if phase belongs to the marker or the other protocol.
        default:
            throw Malformed{"the parser lost its place"};
        }
    }
}

// Runs once the end byte is taken. For a connect, the first parameter is the address and the third
// the host; the second is not read, and callbackPort keeps its 0. Missing parameters leave the
// fields empty.
void RequestReader::State::finishSingle() {
    // "54f" is how a call without parameters is written.
    if (request.params.size() == 1 && request.params[0].type == ParamType::Empty) {
        request.params.clear();
    }
    if (request.kind == MessageKind::Connect) {
        if (!request.params.empty()) {
            request.clientAddress = request.params[0].value;
        }
        if (request.params.size() >= 3) {
            request.clientHost = request.params[2].value;
        }
    }
}

// Moves to the next list parameter whose entries follow; false when there is none.
bool RequestReader::State::nextCallbackList() {
    while (listAt < request.params.size() && request.params[listAt].type != ParamType::List) {
        ++listAt;
    }
    return listAt < request.params.size();
}

// This protocol has no end byte: a message is complete when its last expected token has been
// taken, and the header number is then compared with the bytes read since bodyStart.
bool RequestReader::State::advanceCallback(Tokens& in) {
    // The header counts the bytes after it: exactly for the commands, in tens for a call.
    const std::size_t bodyStart = kMarkerSize + kCallbackHeaderDigits;
    for (;;) {
        switch (phase) {
        case Phase::CallbackHeader:
            if (!in.number(kCallbackHeaderDigits, "message header", header)) {
                return false;
            }
            // number() only looked at the digits, so they are skipped here.
            for (std::size_t i = 0; i < kCallbackHeaderDigits; ++i) {
                in.take();
            }
            phase = Phase::CallbackKind;
            break;
        case Phase::CallbackKind: {
            if (!in.have(1)) {
                return false;
            }
            // A "|" leads to a version and a body. Any other byte is left untaken, because it must
            // be the first length digit of a command.
            if (in.peek() == '|') {
                in.take();
                phase = Phase::CallbackVersion;
                break;
            }
            std::string bye;
            if (!in.counted(5, "command", bye)) {
                return false;
            }
            // The command "00005#BYE#" is 10 bytes long, so its header has to read "00010".
            if (bye != "#BYE#" || header != in.pos() - bodyStart) {
                throw Malformed{"unknown command"};
            }
            request.kind = MessageKind::Disconnect;
            request.name = bye;
            return true;
        }
        case Phase::CallbackVersion:
            if (!in.shortCounted(request.version)) {
                return false;
            }
            phase = Phase::CallbackBody;
            break;
        case Phase::CallbackBody: {
            std::string body;
            if (!in.counted(5, "message body", body)) {
                return false;
            }
            // Both connects and calls arrive as one counted body, and this prefix tells them
            // apart. A call's body starts with three length digits, so it cannot match.
            if (body.rfind("TCPconnect^", 0) == 0) {
                parseCallbackConnect(body, request);
                if (header != in.pos() - bodyStart) {
                    throw Malformed{"connect length does not match its header"};
                }
                return true;
            }
            parseCallbackBlock(body, request);
            wipe(body);
            phase = Phase::CallbackListSubscript;
            break;
        }
        case Phase::CallbackListSubscript:
            // The list entries follow the procedure block, each list ended by an empty
            // subscript.
            if (!nextCallbackList()) {
                // Integer division drops the remainder: a call with 57 bytes after the header
                // needs the number 5, as does any length from 50 to 59. A call without lists gets
                // here straight after its body and completes without further bytes.
                if ((in.pos() - bodyStart) / 10 != header) {
                    throw Malformed{"call length does not match its header"};
                }
                return true;
            }
            if (!in.counted(kCallbackCountDigits, "list subscript", subscript)) {
                return false;
            }
            // The bytes "001a002xy000" give one entry, "a" with the value "xy", and then end the
            // list. An empty list is just "000", and an entry with an empty subscript cannot be
            // expressed.
            if (subscript.empty()) {
                ++listAt;
            } else {
                phase = Phase::CallbackListValue;
            }
            break;
        case Phase::CallbackListValue: {
            std::string value;
            if (!in.counted(kCallbackCountDigits, "list value", value)) {
                return false;
            }
            addEntry(request.params[listAt], std::move(subscript), std::move(value));
            subscript.clear();
            phase = Phase::CallbackListSubscript;
            break;
        }
        default:
            throw Malformed{"the parser lost its place"};
        }
    }
}

RequestReader::RequestReader() : m_state(std::make_unique<State>()) {}
RequestReader::~RequestReader() {
    // m_state is null after the reader has been moved from. Such a reader may only be destroyed or
    // assigned to, since feed(), next() and empty() use the pointer unchecked.
    if (m_state) {
        m_state->reset();
        wipe(m_state->buffer);
    }
}
// Defined here and not in the header because unique_ptr needs the complete State to delete it.
RequestReader::RequestReader(RequestReader&&) noexcept = default;
RequestReader& RequestReader::operator=(RequestReader&&) noexcept = default;

void RequestReader::feed(std::string_view bytes) {
    State& s = *m_state;
    if (s.failed) {
        return;
    }
    // Bytes of messages already taken are dropped once they are the larger part, so a stream
    // of small messages costs no more than its bytes.
    if (s.start > 0 && s.start >= s.buffer.size() - s.start) {
        const std::size_t keep = s.buffer.size() - s.start;
        std::copy(s.buffer.begin() + static_cast<std::ptrdiff_t>(s.start), s.buffer.end(),
                  s.buffer.begin());
        s.buffer.resize(keep);
        s.start = 0;
        // What lay beyond is overwritten, since it may have held codes.
        const std::size_t size = s.buffer.size();
        // Growing to the present capacity does not reallocate, so the fill reaches the same
        // storage the old bytes were in.
        s.buffer.resize(s.buffer.capacity());
        std::fill(s.buffer.begin() + static_cast<std::ptrdiff_t>(size), s.buffer.end(), '\0');
        s.buffer.resize(size);
    }
    s.buffer.append(bytes);
}

ParseResult RequestReader::next() {
    State& s = *m_state;
    ParseResult result;
    if (s.failed) {
        result.status = ParseResult::Status::Malformed;
        result.error = "connection already failed";
        return result;
    }
    // Nothing is held, so the default status NeedMore goes back without entering the phase
    // machine.
    if (s.start == s.buffer.size()) {
        return result;
    }
    try {
        if (s.advance()) {
            result.status = ParseResult::Status::Complete;
            // The order matters: reset() sets pos to 0 and wipes the request, so the length, the
            // request and the overwriting of the bytes must all be dealt with before it.
            result.consumed = s.pos;
            result.request = std::move(s.request);
            // The message's bytes are not needed again, and may hold codes.
            std::fill_n(s.buffer.begin() + static_cast<std::ptrdiff_t>(s.start), s.pos, '\0');
            s.start += s.pos;
            s.reset();
            return result;
        }
        // The message is still unfinished, so it needs at least one byte more than the limit
        // allows.
        if (s.buffer.size() - s.start >= kMaxMessageBytes) {
            throw Malformed{tooLarge()};
        }
    } catch (const Malformed& bad) {
        result.status = ParseResult::Status::Malformed;
        result.error = bad.why;
        // The rest of the stream is given up: the buffer is wiped, later feeds are ignored and
        // each further next() reports the failure again.
        s.failed = true;
        s.reset();
        wipe(s.buffer);
        s.start = 0;
    }
    return result;
}

// Also false while complete messages are waiting, so it tells something about an unfinished one
// only after next() has answered NeedMore.
bool RequestReader::empty() const {
    return m_state->start == m_state->buffer.size();
}

// The reader lives only for this call, so nothing is remembered after NeedMore: the caller must
// pass the message again from its first byte. Bytes after a complete message are ignored, and
// `consumed` tells where they begin.
ParseResult parseRequest(std::string_view bytes) {
    RequestReader reader;
    reader.feed(bytes);
    return reader.next();
}

void wipeParams(std::vector<Param>& params) {
    for (Param& p : params) {
        wipe(p.value);
        for (auto& [subscript, value] : p.mult) {
            wipe(subscript);
            wipe(value);
        }
    }
    // Clearing comes last, because it releases the strings that the loop has to overwrite.
    params.clear();
}

// Touches the parameters alone; the name, version and client fields keep their values.
void wipeRequest(Request& request) {
    wipeParams(request.params);
}

} // namespace tolvane::server
