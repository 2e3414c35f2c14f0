/*
 * Lists the citation styles in a folder and resolves a chosen one to a file and locale.
 * readCslStyles pulls a few fields from the head of each file by pattern, drops dependent styles
 * whose parent cannot be used, and sorts the rest by title. cslStyleFileOf takes such a list and
 * relies on that filtering: it follows a parent link one step, without checking again.
 */
#include "export/csl_styles.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace velmo::server {

namespace {

QString unescapeXml(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // The ampersand goes last, so "&amp;lt;" ends as "&lt;" and is not unescaped twice.
    return text.replace(QStringLiteral("&amp;"), QStringLiteral("&")).simplified();
}

} // namespace

QList<CslStyle> readCslStyles(const QString &dir)
{
    static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
    // The attributes may come in either order, so the parent's id lands in capture 1 or capture 2.
    static const QRegularExpression parent(
        QStringLiteral("<link[^>]*href=\"[^\"]*/styles/([A-Za-z0-9._-]+)\"[^>]*rel=\"independent-parent\"|"
                       "<link[^>]*rel=\"independent-parent\"[^>]*href=\"[^\"]*/styles/([A-Za-z0-9._-]+)\""));
    static const QRegularExpression format(QStringLiteral("<category[^>]*citation-format=\"([a-z-]+)\""));
    static const QRegularExpression locale(QStringLiteral("<style[^>]*default-locale=\"([A-Za-z-]+)\""));
    QList<CslStyle> styles;
    const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.csl")}, QDir::Files, QDir::Name);
    for (const QFileInfo &info : files) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The info part comes first; 8 KiB holds it in every style shipped.
        const QString head = QString::fromUtf8(file.read(8192));
        if (!head.contains(QLatin1String("<style")))
            continue;
        const auto t = title.match(head);
        if (!t.hasMatch())
            continue;
        CslStyle s;
        // Only the last suffix is cut, so dots within a name stay in the id that parent links are
        // matched against.
        s.id = info.completeBaseName();
        s.title = unescapeXml(t.captured(1));
        if (const auto p = parent.match(head); p.hasMatch())
            s.parent = p.captured(1).isEmpty() ? p.captured(2) : p.captured(1);
        if (const auto f = format.match(head); f.hasMatch())
            s.format = f.captured(1);
        if (const auto l = locale.match(head); l.hasMatch())
            s.locale = l.captured(1);
        styles.append(std::move(s));
    }
    // The map holds pointers into styles, so it is filled only once that list has stopped growing.
    QHash<QString, const CslStyle *> byId;
    for (const CslStyle &s : std::as_const(styles))
        byId.insert(s.id, &s);
    QList<CslStyle> out;
    for (const CslStyle &s : std::as_const(styles)) {
        if (!s.parent.isEmpty()) {
            const CslStyle *p = byId.value(s.parent);
            if (!p || !p->parent.isEmpty())
                continue; // a parent that is missing or itself dependent
        }
        out.append(s);
    }
    std::sort(out.begin(), out.end(), [](const CslStyle &a, const CslStyle &b) {
        const int c = QString::localeAwareCompare(a.title, b.title);
        // Equal titles fall back to the id, which keeps the order fixed although std::sort is not
        // stable.
        return c != 0 ? c < 0 : a.id < b.id;
    });
    return out;
}

std::optional<CslStyleFile> cslStyleFileOf(const QList<CslStyle> &styles, const QString &dir, const QString &id)
{
    const auto it = std::find_if(styles.cbegin(), styles.cend(), [&](const CslStyle &s) { return s.id == id; });
    if (it == styles.cend())
        return std::nullopt;
    // A dependent style uses its parent's file but keeps its own locale.
    const QString file = (it->parent.isEmpty() ? it->id : it->parent) + QStringLiteral(".csl");
    return CslStyleFile{QDir(dir).filePath(file), it->locale};
}

} // namespace velmo::server
