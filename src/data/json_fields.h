/*
 * Reads typed fields out of JSON objects, turning absent, null or wrongly typed values into
 * defaults or DecodeErrors. The required readers fetch a member through need, which throws when it
 * is absent; the optional ones use present, which treats null as absent. Both check the type
 * before calling the accessor that extracts the value. JsonRef offers the needed interface over an
 * nlohmann tree by pointing into it, so the tree must outlive every JsonRef taken from it.
 */
#pragma once

// The field rules of every record, written once over any JSON value type V that offers:
// isNull/isObject/isArray/isString/isBool/isNumber/isInteger, member(key) -> optional<V>,
// string() -> QString, integer() -> qint64, number() -> double, boolean() -> bool,
// forEach(f) over array elements and shared() -> SharedJson.
// Required: absent or of another type fails with DecodeError. Optional: absent and null give the
// default; another type still fails.

#include "data/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmo::json::fields {

// fail("year", "an integer") throws the text "year" must be an integer, with the key in quotes.
[[noreturn]] inline void fail(std::string_view key, std::string_view expected)
{
    throw DecodeError("\"" + std::string(key) + "\" must be " + std::string(expected));
}

template <typename V>
const V &requireObject(const V &value, std::string_view what)
{
    if (!value.isObject())
        throw DecodeError(std::string(what) + " must be a JSON object");
    return value;
}

template <typename V>
std::optional<V> present(const V &object, std::string_view key)
{
    std::optional<V> value = object.member(key);
    if (value && value->isNull())
        return std::nullopt;
    return value;
}

// A null member counts as found and is returned, leaving the caller's type check to reject it:
// with requiredString, {"id": null} reports that "id" must be a text, while {} reports it as
// missing.
template <typename V>
V need(const V &object, std::string_view key)
{
    std::optional<V> value = object.member(key);
    if (!value)
        throw DecodeError("missing \"" + std::string(key) + "\"");
    return *value;
}

template <typename V>
qint64 asInteger(const V &value, std::string_view key)
{
    if (!value.isInteger())
        fail(key, "an integer");
    return value.integer();
}

template <typename V>
QString asString(const V &value, std::string_view key)
{
    if (!value.isString())
        fail(key, "a text");
    return value.string();
}

template <typename V>
QString requiredString(const V &object, std::string_view key)
{
    return asString(need(object, key), key);
}

template <typename V>
qint64 requiredInteger(const V &object, std::string_view key)
{
    return asInteger(need(object, key), key);
}

// Whole numbers pass as well as reals: 3 comes back as 3.0 and 3.5 as itself.
template <typename V>
double requiredNumber(const V &object, std::string_view key)
{
    const V value = need(object, key);
    if (!value.isNumber())
        fail(key, "a number");
    return value.number();
}

template <typename V>
V requiredObject(const V &object, std::string_view key)
{
    V value = need(object, key);
    if (!value.isObject())
        fail(key, "an object");
    return value;
}

template <typename V>
std::optional<QString> optionalString(const V &object, std::string_view key)
{
    const std::optional<V> value = present(object, key);
    if (!value)
        return std::nullopt;
    return asString(*value, key);
}

template <typename V>
std::optional<qint64> optionalInteger(const V &object, std::string_view key)
{
    const std::optional<V> value = present(object, key);
    if (!value)
        return std::nullopt;
    return asInteger(*value, key);
}

template <typename V>
bool optionalBool(const V &object, std::string_view key, bool fallback)
{
    const std::optional<V> value = present(object, key);
    if (!value)
        return fallback;
    if (!value->isBool())
        fail(key, "a boolean");
    return value->boolean();
}

template <typename V>
QString optionalText(const V &object, std::string_view key)
{
    return optionalString(object, key).value_or(QString());
}

template <typename V>
QStringList optionalStringList(const V &object, std::string_view key)
{
    const std::optional<V> value = present(object, key);
    if (!value)
        return {};
    if (!value->isArray())
        fail(key, "a list of texts");
    QStringList list;
    // A null or a number among the elements throws too, and the error names the list's key, not
    // the element's position.
    value->forEach([&](const V &item) { list.append(asString(item, key)); });
    return list;
}

template <typename V>
SharedJson optionalObject(const V &object, std::string_view key)
{
    const std::optional<V> value = present(object, key);
    if (!value)
        return {};
    if (!value->isObject())
        fail(key, "an object");
    return value->shared();
}

// A list of objects: absent or null gives none; every element must be an object.
template <typename V, typename F>
void forEachObject(const V &object, std::string_view key, F &&f)
{
    const std::optional<V> list = present(object, key);
    if (!list)
        return;
    if (!list->isArray())
        fail(key, "a list");
    // Elements are checked one at a time between calls of f: for [{}, 5], f has already run on the
    // first when the second throws, so the caller must be able to discard what f did.
    list->forEach([&](const V &item) {
        if (!item.isObject())
            fail(key, "a list of objects");
        f(item);
    });
}

// The nlohmann tree behind the interface above.
class JsonRef
{
public:
    explicit JsonRef(const Json &value)
        : m_value(&value)
    {
    }
    [[nodiscard]] bool isNull() const { return m_value->is_null(); }
    [[nodiscard]] bool isObject() const { return m_value->is_object(); }
    [[nodiscard]] bool isArray() const { return m_value->is_array(); }
    [[nodiscard]] bool isString() const { return m_value->is_string(); }
    [[nodiscard]] bool isBool() const { return m_value->is_boolean(); }
    [[nodiscard]] bool isNumber() const { return m_value->is_number(); }
    [[nodiscard]] bool isInteger() const { return json::isInteger(*m_value); }
    [[nodiscard]] std::optional<JsonRef> member(std::string_view key) const
    {
        const Json *v = json::member(*m_value, key);
        return v ? std::optional<JsonRef>(JsonRef(*v)) : std::nullopt;
    }
    // get_ref throws nlohmann's own type_error, not DecodeError, on a value that is not a string,
    // so asString checks isString first.
    [[nodiscard]] QString string() const { return toQString(m_value->get_ref<const std::string &>()); }
    // nlohmann stores an integer as either signed or unsigned, so both are read here. The cast
    // would wrap a value above the signed 64-bit range, which is why asInteger asks isInteger
    // first.
    [[nodiscard]] qint64 integer() const
    {
        return m_value->is_number_unsigned() ? qint64(m_value->get<uint64_t>()) : m_value->get<int64_t>();
    }
    [[nodiscard]] double number() const { return m_value->get<double>(); }
    [[nodiscard]] bool boolean() const { return m_value->get<bool>(); }
    // Meant for arrays: looping over an nlohmann object would visit its member values, so the
    // readers above check isArray before calling this.
    template <typename F>
    void forEach(F &&f) const
    {
        for (const Json &item : *m_value)
            f(JsonRef(item));
    }
    // Copies the subtree, so the result does not depend on the tree this points into.
    [[nodiscard]] SharedJson shared() const { return SharedJson(*m_value); }
    [[nodiscard]] const Json &json() const { return *m_value; }

private:
    const Json *m_value;
};

} // namespace velmo::json::fields
