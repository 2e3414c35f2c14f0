/*
 * Converts between JSON text, Json trees and simdjson documents. Parsing is done by simdjson:
 * parse copies the result into an independent tree through convert, while DomDocument keeps the
 * parsed form inside its own parser. The field getters wrap a tree in a JsonRef and hand the
 * checks to the fields functions. Writer works the other way and appends compact text piece by
 * piece, with one flag deciding where commas go. SharedJson holds a value as a tree or as text and
 * makes the other form on first use.
 */
#include "data/json.h"
#include "data/json_dom.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>

#include <limits>
#include <mutex>

namespace velmo {

// Either side may be missing at first; each is made once, on demand, from the other.
struct SharedJson::State
{
    // The flags let several threads ask for a form at once: one makes it and the others wait. The
    // members are mutable because they are filled in from const methods.
    mutable std::once_flag parsedOnce;
    mutable Json parsed;
    mutable std::once_flag textOnce;
    mutable std::string text;
    // Records which side was given, so isNull can answer without parsing.
    bool fromText = false;
};

SharedJson::SharedJson(Json value)
{
    auto state = std::make_shared<State>();
    state->parsed = std::move(value);
    // Uses up the flag with an empty call, so get() does not parse the empty text over the value
    // just stored.
    std::call_once(state->parsedOnce, [] {});
    m_state = std::move(state);
}

// Does not check the text. Malformed input is noticed at the first get(), which throws
// DecodeError, while text() gives it back exactly as it was passed.
SharedJson SharedJson::fromText(std::string text)
{
    auto state = std::make_shared<State>();
    state->text = std::move(text);
    state->fromText = true;
    // Marks the text as present, so text() does not overwrite it with a dump of the still empty
    // tree.
    std::call_once(state->textOnce, [] {});
    SharedJson shared;
    shared.m_state = std::move(state);
    return shared;
}

const Json &SharedJson::get() const
{
    static const Json null;
    if (!m_state)
        return null;
    // If parsing throws, the flag stays unset, so a later call parses again and throws again.
    std::call_once(m_state->parsedOnce, [this] { m_state->parsed = json::parse(std::string_view(m_state->text)); });
    return m_state->parsed;
}

const std::string &SharedJson::text() const
{
    static const std::string null = "null";
    if (!m_state)
        return null;
    std::call_once(m_state->textOnce, [this] {
        // The replace handler writes U+FFFD for invalid UTF-8, where the default would throw.
        m_state->text = m_state->parsed.dump(-1, ' ', false, Json::error_handler_t::replace);
    });
    return m_state->text;
}

bool SharedJson::isNull() const
{
    if (!m_state)
        return true;
    // An exact comparison that does not parse, so malformed text gives false here and no
    // exception.
    if (m_state->fromText)
        return m_state->text == "null";
    return get().is_null();
}

bool operator==(const SharedJson &a, const SharedJson &b)
{
    // Covers copies that share one state and two empty values. Otherwise both trees are compared,
    // so differences in spacing do not matter, but text that was not parsed yet can throw here.
    if (a.m_state == b.m_state)
        return true;
    return a.get() == b.get();
}

namespace json {
namespace {

// Copies everything out of the parser's memory, so the tree stays valid after the parser is gone.
// It calls itself for nested values, to a depth limited by the parser's own maximum.
Json convert(simdjson::dom::element element)
{
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::OBJECT: {
        Json object = Json::object();
        for (auto field : simdjson::dom::object(element)) {
            // A repeated key overwrites the earlier one: {"a":1,"a":2} becomes {"a":2}.
            object[std::string(field.key)] = convert(field.value);
        }
        return object;
    }
    case element_type::ARRAY: {
        Json array = Json::array();
        simdjson::dom::array items(element);
        array.get_ref<Json::array_t &>().reserve(items.size());
        for (auto item : items)
            array.push_back(convert(item));
        return array;
    }
    case element_type::INT64:
        return Json(int64_t(element));
    // simdjson reports this type for integers too large for int64, such as 9223372036854775808.
    case element_type::UINT64:
        return Json(uint64_t(element));
    case element_type::DOUBLE:
        return Json(double(element));
    case element_type::STRING:
        return Json(std::string(std::string_view(element)));
    case element_type::BOOL:
        return Json(bool(element));
    case element_type::NULL_VALUE:
        return Json(nullptr);
    }
    return Json(nullptr);
}

} // namespace

// Hands back its own argument and not a copy, so the result lives no longer than the value passed
// in.
const Json &requireObject(const Json &value, std::string_view what)
{
    if (!value.is_object())
        throw DecodeError(std::string(what) + " must be a JSON object");
    return value;
}

// Returns nullptr for a missing key but a valid pointer for an explicit null; present() treats
// both as missing. The pointer refers into the object, so it must not be kept after the object
// changes.
const Json *member(const Json &object, std::string_view key)
{
    if (!object.is_object())
        throw DecodeError("expected a JSON object");
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json *present(const Json &object, std::string_view key)
{
    const Json *value = member(object, key);
    return value && !value->is_null() ? value : nullptr;
}

bool isInteger(const Json &value)
{
    // Unsigned values are tested first because is_number_integer is true for them as well.
    // 9223372036854775807 passes and 9223372036854775808 does not, since it would not fit a
    // qint64.
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max());
    return value.is_number_integer();
}

// This and the getters below only wrap the tree in a JsonRef; the type checks and their errors
// belong to the fields functions.
qint64 asInteger(const Json &value, std::string_view key)
{
    return fields::asInteger(fields::JsonRef(value), key);
}

QString asString(const Json &value, std::string_view key)
{
    return fields::asString(fields::JsonRef(value), key);
}

QString requiredString(const Json &object, std::string_view key)
{
    return fields::requiredString(fields::JsonRef(object), key);
}

qint64 requiredInteger(const Json &object, std::string_view key)
{
    return fields::requiredInteger(fields::JsonRef(object), key);
}

double requiredNumber(const Json &object, std::string_view key)
{
    return fields::requiredNumber(fields::JsonRef(object), key);
}

const Json &requiredObject(const Json &object, std::string_view key)
{
    return fields::requiredObject(fields::JsonRef(object), key).json();
}

std::optional<QString> optionalString(const Json &object, std::string_view key)
{
    return fields::optionalString(fields::JsonRef(object), key);
}

std::optional<qint64> optionalInteger(const Json &object, std::string_view key)
{
    return fields::optionalInteger(fields::JsonRef(object), key);
}

bool optionalBool(const Json &object, std::string_view key, bool fallback)
{
    return fields::optionalBool(fields::JsonRef(object), key, fallback);
}

QString optionalText(const Json &object, std::string_view key)
{
    return fields::optionalText(fields::JsonRef(object), key);
}

QStringList optionalStringList(const Json &object, std::string_view key)
{
    return fields::optionalStringList(fields::JsonRef(object), key);
}

SharedJson optionalObject(const Json &object, std::string_view key)
{
    return fields::optionalObject(fields::JsonRef(object), key);
}

// Starting from an explicit array makes an empty list come out as [] and not null.
Json fromStringList(const QStringList &list)
{
    Json array = Json::array();
    for (const QString &s : list)
        array.push_back(toStd(s));
    return array;
}

Json parse(std::string_view text)
{
    simdjson::dom::parser parser;
    // simdjson reads a little past the end of its input, so the text is copied into a buffer with
    // the padding it needs.
    simdjson::padded_string padded(text);
    simdjson::dom::element root;
    if (auto error = parser.parse(padded).get(root))
        throw DecodeError(std::string("invalid JSON: ") + simdjson::error_message(error));
    // The root refers to the local parser, so the conversion has to finish before this function
    // returns.
    return convert(root);
}

DomDocument::DomDocument(std::string_view text)
{
    // The size-based parse call makes its own padded copy where needed. Elements refer to
    // m_parser's memory, so they are valid only while this document exists.
    if (auto error = m_parser.parse(text.data(), text.size()).get(m_root))
        throw DecodeError(std::string("invalid JSON: ") + simdjson::error_message(error));
}

DomDocument::DomDocument(const QByteArray &text)
{
    // Spare capacity behind the bytes can serve as padding. When there is enough, the last
    // argument below turns off the copy; a QByteArray from readPadded normally meets this test.
    const bool padded = text.capacity() - text.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
    const auto parsed = m_parser.parse(text.constData(), size_t(text.size()), !padded);
    if (const auto error = parsed.get(m_root))
        throw DecodeError(std::string("invalid JSON: ") + simdjson::error_message(error));
}

QByteArray readPadded(QFileDevice &file)
{
    // Counts from the current position: a file of 1000 bytes at position 200 gives 800. A position
    // past the end is clamped to 0.
    const qint64 expected = std::max<qint64>(0, file.size() - file.pos());
    QByteArray bytes;
    // Reserving before resizing puts the padding behind the data in one allocation, and the later
    // resizes fit within it.
    bytes.reserve(qsizetype(expected) + qsizetype(simdjson::SIMDJSON_PADDING));
    bytes.resize(qsizetype(expected));
    qint64 got = 0;
    while (got < expected) {
        const qint64 n = file.read(bytes.data() + got, expected - got);
        // Both the end of the file and a read error stop the loop. The caller gets the bytes read
        // so far and no sign of the error, so a short result has to be noticed elsewhere.
        if (n <= 0)
            break;
        got += n;
    }
    bytes.resize(qsizetype(got));
    return bytes;
}

Json parse(const QByteArray &text)
{
    return parse(std::string_view(text.constData(), size_t(text.size())));
}

QByteArray dump(const Json &value)
{
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// --- Writer

void Writer::separate()
{
    // For [1,2], the opening bracket clears the flag, 1 goes out without a comma and sets it, and
    // 2 then gets one.
    if (m_needComma)
        m_out.push_back(',');
    m_needComma = true;
}

// Appends the text unchecked, so it must be one complete JSON value.
void Writer::raw(std::string_view text)
{
    separate();
    m_out.append(text);
}

Writer &Writer::beginObject()
{
    // The separator comes first because the object may itself follow another element; the flag is
    // then cleared for its first member.
    separate();
    m_out.push_back('{');
    m_needComma = false;
    return *this;
}

Writer &Writer::endObject()
{
    m_out.push_back('}');
    // Set even after an empty object, whose flag is still clear, so that whatever follows {} gets
    // its comma. Nesting is not checked: each begin needs its matching end.
    m_needComma = true;
    return *this;
}

Writer &Writer::beginArray()
{
    separate();
    m_out.push_back('[');
    m_needComma = false;
    return *this;
}

Writer &Writer::endArray()
{
    m_out.push_back(']');
    m_needComma = true;
    return *this;
}

Writer &Writer::key(std::string_view name)
{
    // Writing the name as a value brings the comma and the escaping. The flag is cleared after the
    // colon, so {"a":1,"b":2} gets its comma before "b" and none before the numbers.
    value(name);
    m_out.push_back(':');
    m_needComma = false;
    return *this;
}

Writer &Writer::null()
{
    raw("null");
    return *this;
}

Writer &Writer::value(bool b)
{
    raw(b ? "true" : "false");
    return *this;
}

Writer &Writer::value(qint64 n)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    raw(std::string_view(buffer, size_t(end - buffer)));
    return *this;
}

Writer &Writer::value(double d)
{
    // The same shortest round-trip form as the tree serializer, so 1.0 stays a real.
    raw(Json(d).dump());
    return *this;
}

namespace {

// Writes one code point as JSON string content at `p`; answers the end of what was written.
char *appendEscaped(char *p, char32_t c)
{
    // Advances p through the reference and writes no terminator; the caller must have reserved
    // enough room.
    auto put = [&p](const char *text) {
        while (*text)
            *p++ = *text++;
    };
    switch (c) {
    case '"': put("\\\""); return p;
    case '\\': put("\\\\"); return p;
    case '\n': put("\\n"); return p;
    case '\r': put("\\r"); return p;
    case '\t': put("\\t"); return p;
    case '\b': put("\\b"); return p;
    case '\f': put("\\f"); return p;
    default: break;
    }
    if (c < 0x20) {
        static const char hex[] = "0123456789abcdef";
        put("\\u00");
        *p++ = hex[c >> 4];
        *p++ = hex[c & 0xF];
    } else if (c < 0x80) {
        *p++ = char(c);
    } else if (c < 0x800) {
        *p++ = char(0xC0 | (c >> 6));
        *p++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = char(0xE0 | (c >> 12));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    } else {
        *p++ = char(0xF0 | (c >> 18));
        *p++ = char(0x80 | ((c >> 12) & 0x3F));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    }
    return p;
}

} // namespace

Writer &Writer::value(const QString &s)
{
    separate();
    // Worst case per UTF-16 unit: "\u00XX" (6 bytes); written in place, then trimmed.
    const size_t start = m_out.size();
    // The 2 is for the quotes. A surrogate pair needs only 4 bytes for its two units, so it fits
    // as well. The buffer must not be resized again while p points into it.
    m_out.resize(start + size_t(s.size()) * 6 + 2);
    char *p = m_out.data() + start;
    *p++ = '"';
    const char16_t *units = reinterpret_cast<const char16_t *>(s.constData());
    for (qsizetype i = 0, n = s.size(); i < n; ++i) {
        char32_t c = units[i];
        // The common case: printable ASCII that needs no escape is copied directly.
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            *p++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate pair makes one code point; a lone surrogate becomes U+FFFD.
            if (c <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                // The units D83D DE00 give 0x10000 + 0xF400 + 0x200, which is 0x1F600. The extra
                // step of i below skips the second half.
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        p = appendEscaped(p, c);
    }
    *p++ = '"';
    // Cuts off the unused room: "ab" reserves 14 bytes and keeps 4.
    m_out.resize(size_t(p - m_out.data()));
    return *this;
}

Writer &Writer::value(std::string_view utf8)
{
    separate();
    // Bytes from 0x80 up count as plain and are copied unchanged, so the input must already be
    // valid UTF-8.
    const auto plain = [](unsigned char c) { return c >= 0x80 || (c >= 0x20 && c != '"' && c != '\\'); };
    // Text without anything to escape is appended whole; an empty string also takes this path and
    // gives "".
    if (std::all_of(utf8.begin(), utf8.end(), plain)) {
        m_out.push_back('"');
        m_out.append(utf8);
        m_out.push_back('"');
        return *this;
    }
    const size_t start = m_out.size();
    m_out.resize(start + utf8.size() * 6 + 2);
    char *p = m_out.data() + start;
    *p++ = '"';
    for (unsigned char c : utf8) {
        // The bytes that reach appendEscaped are all below 0x80, so it does not encode existing
        // UTF-8 a second time.
        if (plain(c))
            *p++ = char(c); // ASCII, or already UTF-8
        else
            p = appendEscaped(p, c);
    }
    *p++ = '"';
    m_out.resize(size_t(p - m_out.data()));
    return *this;
}

// Streams a parsed element straight to text without building a Json tree. Members keep their
// source order, and repeated keys are all written, unlike in convert.
Writer &Writer::dom(const DomValue &source)
{
    using simdjson::dom::element_type;
    const simdjson::dom::element element = source.element();
    switch (element.type()) {
    case element_type::OBJECT:
        beginObject();
        for (auto field : simdjson::dom::object(element)) {
            key(field.key);
            this->dom(DomValue(field.value));
        }
        return endObject();
    case element_type::ARRAY:
        beginArray();
        for (auto item : simdjson::dom::array(element))
            this->dom(DomValue(item));
        return endArray();
    case element_type::INT64:
        return value(qint64(int64_t(element)));
    // Needs its own branch because such a value does not fit the qint64 overload; its 20 digits at
    // most fit the buffer.
    case element_type::UINT64: {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, uint64_t(element)).ptr;
        raw(std::string_view(buffer, size_t(end - buffer)));
        return *this;
    }
    case element_type::DOUBLE: {
        // Shortest round-trip form; a whole number keeps a ".0" so it stays a real.
        char buffer[40];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, double(element)).ptr;
        std::string_view text(buffer, size_t(end - buffer));
        raw(text);
        // 3.0 is formatted as "3" and gets ".0" appended, while "0.5" and "1e+300" are already
        // recognisable as reals. The n keeps "inf" and "nan" from getting the suffix.
        if (text.find_first_of(".eEn") == std::string_view::npos)
            m_out.append(".0");
        return *this;
    }
    case element_type::STRING:
        return value(std::string_view(element));
    case element_type::BOOL:
        return value(bool(element));
    case element_type::NULL_VALUE:
        break;
    }
    return null();
}

Writer &Writer::value(const QStringList &list)
{
    beginArray();
    for (const QString &s : list)
        value(s);
    return endArray();
}

Writer &Writer::value(const SharedJson &json)
{
    // Inserts stored text as it is, without parsing it, so a value made by fromText must hold
    // valid JSON or the whole output breaks. An empty value writes null.
    raw(json.text());
    return *this;
}

Writer &Writer::value(const Json &json)
{
    raw(json.dump(-1, ' ', false, Json::error_handler_t::replace));
    return *this;
}

} // namespace json
} // namespace velmo
