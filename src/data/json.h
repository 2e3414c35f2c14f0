#pragma once

// JSON plumbing shared by every record: the ordered JSON type, the decoding error, typed field
// readers that implement the required/optional rules, and a fast parser for large files.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmo {

using Json = nlohmann::ordered_json;

namespace json {
class DomValue; // a value of a simdjson document (data/json_dom.h)
class Writer;
} // namespace json

// Thrown when a JSON value does not have the shape a record requires.
class DecodeError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// An immutable JSON value shared between copies of a record (a CSL record, an excerpt's source
// snapshot). Copies are cheap; equality compares the contents. The default value is JSON null.
// A value read from a file keeps its compact text and is parsed only when first asked for, and a
// value built in memory is turned into text once: loading and saving the library copy text, not trees.
class SharedJson
{
public:
    SharedJson() = default;
    explicit SharedJson(Json value);
    // From compact JSON text known to be valid (as produced by a JSON parser or serializer).
    [[nodiscard]] static SharedJson fromText(std::string text);

    [[nodiscard]] const Json &get() const;
    [[nodiscard]] const std::string &text() const; // compact text; "null" for the default value
    [[nodiscard]] bool isNull() const;

    friend bool operator==(const SharedJson &a, const SharedJson &b);

private:
    struct State;
    std::shared_ptr<const State> m_state;
};

namespace json {

[[nodiscard]] inline QString toQString(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
[[nodiscard]] inline std::string toStd(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    return {utf8.constData(), size_t(utf8.size())};
}
[[nodiscard]] inline Json fromOptional(const std::optional<QString> &s)
{
    return s ? Json(toStd(*s)) : Json(nullptr);
}
[[nodiscard]] inline Json fromOptional(const std::optional<qint64> &v)
{
    return v ? Json(*v) : Json(nullptr);
}

// Requires `value` to be an object; `what` names the record in the error.
const Json &requireObject(const Json &value, std::string_view what);

// The member `key` of an object, or nullptr when absent.
[[nodiscard]] const Json *member(const Json &object, std::string_view key);
// The member, or nullptr when absent or null (the "optional" rule).
[[nodiscard]] const Json *present(const Json &object, std::string_view key);

// A JSON integer (3.0 is not one); 64-bit signed range.
[[nodiscard]] bool isInteger(const Json &value);
[[nodiscard]] qint64 asInteger(const Json &value, std::string_view key);
[[nodiscard]] QString asString(const Json &value, std::string_view key);

[[nodiscard]] QString requiredString(const Json &object, std::string_view key);
[[nodiscard]] qint64 requiredInteger(const Json &object, std::string_view key);
[[nodiscard]] double requiredNumber(const Json &object, std::string_view key);
[[nodiscard]] const Json &requiredObject(const Json &object, std::string_view key);

[[nodiscard]] std::optional<QString> optionalString(const Json &object, std::string_view key);
[[nodiscard]] std::optional<qint64> optionalInteger(const Json &object, std::string_view key);
[[nodiscard]] bool optionalBool(const Json &object, std::string_view key, bool fallback);
[[nodiscard]] QString optionalText(const Json &object, std::string_view key); // absent gives ""
[[nodiscard]] QStringList optionalStringList(const Json &object, std::string_view key);
// An object member kept whole; absent or null gives JSON null.
[[nodiscard]] SharedJson optionalObject(const Json &object, std::string_view key);

[[nodiscard]] Json fromStringList(const QStringList &list);

// Parses UTF-8 JSON text (simdjson underneath, building an ordered tree that keeps member
// order and tells integers from reals). Throws DecodeError on malformed input.
[[nodiscard]] Json parse(std::string_view text);
[[nodiscard]] Json parse(const QByteArray &text);

// Compact UTF-8 text.
[[nodiscard]] QByteArray dump(const Json &value);

// Streams compact JSON text. Records write themselves through it (`write(Writer&)`), which fixes
// their key order in one place; commas are placed automatically.
class Writer
{
public:
    Writer &beginObject();
    Writer &endObject();
    Writer &beginArray();
    Writer &endArray();
    Writer &key(std::string_view name);

    Writer &null();
    Writer &value(bool b);
    Writer &value(qint64 n);
    Writer &value(int n) { return value(qint64(n)); }
    Writer &value(double d);
    Writer &value(const QString &s);
    Writer &value(const char *s) { return value(std::string_view(s)); }
    Writer &value(std::string_view utf8);
    Writer &value(const QStringList &list);
    Writer &value(const SharedJson &json);
    Writer &value(const Json &json);
    template <typename T>
    Writer &value(const std::optional<T> &v)
    {
        return v ? value(*v) : null();
    }
    template <typename R>
        requires requires(const R &r, Writer &w) { r.write(w); }
    Writer &value(const R &record)
    {
        record.write(*this);
        return *this;
    }

    // Copies a value of a simdjson document.
    Writer &dom(const DomValue &value);

    template <typename T>
    Writer &field(std::string_view name, const T &v)
    {
        key(name);
        return value(v);
    }

    [[nodiscard]] const std::string &text() const { return m_out; }
    [[nodiscard]] std::string take() { return std::move(m_out); }
    void reserve(size_t n) { m_out.reserve(n); }

private:
    void separate();
    void raw(std::string_view text);

    std::string m_out;
    bool m_needComma = false;
};

// The JSON tree of anything that writes itself.
template <typename R>
[[nodiscard]] Json toTree(const R &record)
{
    Writer writer;
    writer.value(record);
    return parse(std::string_view(writer.text()));
}

} // namespace json
} // namespace velmo
