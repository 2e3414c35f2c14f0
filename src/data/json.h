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

// Thrown when a JSON value does not have the shape a record requires.
class DecodeError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// An immutable JSON value shared between copies of a record (a CSL record, an excerpt's source
// snapshot). Copies are cheap; equality compares the contents. The default value is JSON null.
class SharedJson
{
public:
    SharedJson() = default;
    explicit SharedJson(Json value);

    [[nodiscard]] const Json &get() const;
    [[nodiscard]] bool isNull() const { return !m_value || m_value->is_null(); }

    friend bool operator==(const SharedJson &a, const SharedJson &b);

private:
    std::shared_ptr<const Json> m_value;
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

} // namespace json
} // namespace velmo
