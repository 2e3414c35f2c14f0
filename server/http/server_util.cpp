/*
 * Turns raw client input into values that handlers can use. ShapeCheck first walks a request body,
 * counting depth and members, and the body is built as a Json value once it passes; stringField
 * then reads single members from the result. The file name and PDF helpers stand alone and keep no
 * state.
 */
#include "http/server_util.h"

namespace velmo::server {

namespace {

// Walks a JSON text without building it and stops at the first object with too many members or the
// first value nested too deep: building ordered objects costs time with the square of their members.
class ShapeCheck : public nlohmann::json_sax<nlohmann::json>
{
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    // Counts on the innermost open object, repeated keys included. The 257th key returns false,
    // which stops the walk.
    bool key(string_t &) override { return ++m_members.back() <= maxJsonMembers; }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    bool open()
    {
        // Arrays get an entry too, so the vector's size is the depth: the 33rd open container is
        // refused.
        m_members.push_back(0);
        return int(m_members.size()) <= maxJsonDepth;
    }
    bool close()
    {
        m_members.pop_back();
        return true;
    }
    std::vector<int> m_members; // per open container
};

} // namespace

bool acceptableJsonShape(QByteArrayView text)
{
    ShapeCheck check;
    return nlohmann::json::sax_parse(text.begin(), text.end(), &check);
}

std::optional<Json> jsonObject(const HttpRequest &request)
{
    if (!acceptableJsonShape(request.body))
        return std::nullopt;
    try {
        Json value = json::parse(request.body);
        if (!value.is_object())
            return std::nullopt;
        return value;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QString> stringField(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return json::toQString(it->get<std::string>());
}

QString cleanFileName(const QString &name, const QString &fallback)
{
    QString n = name;
    // With one separator left to split at, C:\dir\a.pdf gives a.pdf on any platform.
    n.replace(u'\\', u'/');
    n = n.section(u'/', -1);
    QString clean;
    for (const QChar c : std::as_const(n))
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            clean += c;
    clean = clean.trimmed();
    if (clean.size() > 255)
        clean = clean.left(255);
    // Tested last, since the steps above can leave nothing: "dir/" ends in the fallback.
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return fallback;
    return clean;
}

bool looksLikePdf(const QByteArray &bytes)
{
    // The whole marker must lie in these 1024 bytes, so it starts at offset 1019 at the latest.
    return bytes.left(1024).contains("%PDF-");
}

} // namespace velmo::server
