#include "data/json.h"

#include <simdjson.h>

#include <limits>

namespace velmo {

SharedJson::SharedJson(Json value)
    : m_value(std::make_shared<const Json>(std::move(value)))
{
}

const Json &SharedJson::get() const
{
    static const Json null;
    return m_value ? *m_value : null;
}

bool operator==(const SharedJson &a, const SharedJson &b)
{
    if (a.m_value == b.m_value)
        return true;
    return a.get() == b.get();
}

namespace json {
namespace {

[[noreturn]] void fail(std::string_view key, std::string_view expected)
{
    throw DecodeError("\"" + std::string(key) + "\" must be " + std::string(expected));
}

const Json &need(const Json &object, std::string_view key)
{
    const Json *value = member(object, key);
    if (!value)
        throw DecodeError("missing \"" + std::string(key) + "\"");
    return *value;
}

Json convert(simdjson::dom::element element)
{
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::OBJECT: {
        Json object = Json::object();
        for (auto field : simdjson::dom::object(element)) {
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

const Json &requireObject(const Json &value, std::string_view what)
{
    if (!value.is_object())
        throw DecodeError(std::string(what) + " must be a JSON object");
    return value;
}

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
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max());
    return value.is_number_integer();
}

qint64 asInteger(const Json &value, std::string_view key)
{
    if (!isInteger(value))
        fail(key, "an integer");
    return value.is_number_unsigned() ? qint64(value.get<uint64_t>()) : qint64(value.get<int64_t>());
}

QString asString(const Json &value, std::string_view key)
{
    if (!value.is_string())
        fail(key, "a text");
    return toQString(value.get_ref<const std::string &>());
}

QString requiredString(const Json &object, std::string_view key)
{
    return asString(need(object, key), key);
}

qint64 requiredInteger(const Json &object, std::string_view key)
{
    return asInteger(need(object, key), key);
}

double requiredNumber(const Json &object, std::string_view key)
{
    const Json &value = need(object, key);
    if (!value.is_number())
        fail(key, "a number");
    return value.get<double>();
}

const Json &requiredObject(const Json &object, std::string_view key)
{
    const Json &value = need(object, key);
    if (!value.is_object())
        fail(key, "an object");
    return value;
}

std::optional<QString> optionalString(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    return asString(*value, key);
}

std::optional<qint64> optionalInteger(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    return asInteger(*value, key);
}

bool optionalBool(const Json &object, std::string_view key, bool fallback)
{
    const Json *value = present(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        fail(key, "a boolean");
    return value->get<bool>();
}

QString optionalText(const Json &object, std::string_view key)
{
    return optionalString(object, key).value_or(QString());
}

QStringList optionalStringList(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    if (!value)
        return {};
    if (!value->is_array())
        fail(key, "a list of texts");
    QStringList list;
    list.reserve(qsizetype(value->size()));
    for (const Json &item : *value)
        list.append(asString(item, key));
    return list;
}

SharedJson optionalObject(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    if (!value)
        return {};
    if (!value->is_object())
        fail(key, "an object");
    return SharedJson(*value);
}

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
    simdjson::padded_string padded(text);
    simdjson::dom::element root;
    if (auto error = parser.parse(padded).get(root))
        throw DecodeError(std::string("invalid JSON: ") + simdjson::error_message(error));
    return convert(root);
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

} // namespace json
} // namespace velmo
