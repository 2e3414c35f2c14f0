#pragma once

// Reading records straight from a simdjson document, without building an nlohmann tree: the
// library file's load path. Opaque members (CSL records, excerpt sources) are kept as compact text.

#include "data/json_fields.h"

#include <QFileDevice>

#include <simdjson.h>

namespace velmo::json {

class DomValue
{
public:
    explicit DomValue(simdjson::dom::element element)
        : m_element(element)
    {
    }
    [[nodiscard]] bool isNull() const { return m_element.is_null(); }
    [[nodiscard]] bool isObject() const { return m_element.is_object(); }
    [[nodiscard]] bool isArray() const { return m_element.is_array(); }
    [[nodiscard]] bool isString() const { return m_element.is_string(); }
    [[nodiscard]] bool isBool() const { return m_element.is_bool(); }
    [[nodiscard]] bool isNumber() const { return m_element.is_number(); }
    [[nodiscard]] bool isInteger() const { return m_element.is_int64(); }
    [[nodiscard]] std::optional<DomValue> member(std::string_view key) const
    {
        if (!isObject())
            throw DecodeError("expected a JSON object");
        simdjson::dom::object object;
        simdjson::dom::element value;
        if (m_element.get_object().get(object) || object.at_key(key).get(value))
            return std::nullopt;
        return DomValue(value);
    }
    [[nodiscard]] QString string() const
    {
        std::string_view s;
        if (m_element.get_string().get(s))
            throw DecodeError("expected a JSON text");
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    [[nodiscard]] qint64 integer() const { return m_element.get_int64().value(); }
    [[nodiscard]] double number() const { return m_element.get_double().value(); }
    [[nodiscard]] bool boolean() const { return m_element.get_bool().value(); }
    template <typename F>
    void forEach(F &&f) const
    {
        simdjson::dom::array array;
        if (m_element.get_array().get(array))
            throw DecodeError("expected a JSON list");
        for (simdjson::dom::element item : array)
            f(DomValue(item));
    }
    [[nodiscard]] SharedJson shared() const
    {
        Writer out;
        out.reserve(1024);
        out.dom(*this);
        return SharedJson::fromText(out.take());
    }
    [[nodiscard]] simdjson::dom::element element() const { return m_element; }

private:
    simdjson::dom::element m_element;
};

// Reads the rest of `file` into bytes followed by room for the parser's padding. On a read error
// the bytes read so far, with file.error() set.
QByteArray readPadded(QFileDevice &file);

// A parsed document and its root; keeps the parser's memory alive while values are read.
class DomDocument
{
public:
    // Throws DecodeError on malformed text.
    explicit DomDocument(std::string_view text);
    explicit DomDocument(const char *text)
        : DomDocument(std::string_view(text))
    { }
    // Parses in place when `text` has room for the parser's padding after its end (as readPadded
    // leaves), else a padded copy of it: a library file of 50 MB is not held twice while loading.
    explicit DomDocument(const QByteArray &text);
    [[nodiscard]] DomValue root() const { return DomValue(m_root); }

private:
    simdjson::dom::parser m_parser;
    simdjson::dom::element m_root;
};

} // namespace velmo::json
