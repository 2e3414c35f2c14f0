#pragma once

// Find in the article: the query of the reader's find bar, every match over the whole shown
// content (the translation when it is shown), the current match, and the colours that paint them
// (every match, the current one stronger). Moving between matches wraps around; a new query starts
// at the first match from the current one (or from the block being read), so typing refines in
// place. While the bar is closed nothing is painted.

#include "article_finder.h"
#include "reader_marks.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmo {

class ReaderFind : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reader")
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The current match's place in reading order, -1 when there is none.
    Q_PROPERTY(int current READ current NOTIFY changed)
    Q_PROPERTY(int currentBlock READ currentBlock NOTIFY changed)
    Q_PROPERTY(int currentStart READ currentStart NOTIFY changed)
    Q_PROPERTY(int currentEnd READ currentEnd NOTIFY changed)

public:
    explicit ReaderFind(QObject *parent = nullptr);

    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] int count() const { return int(m_matches.size()); }
    [[nodiscard]] int current() const { return m_current; }
    [[nodiscard]] int currentBlock() const { return m_current < 0 ? -1 : int(m_matches.at(m_current).block); }
    [[nodiscard]] int currentStart() const { return m_current < 0 ? 0 : int(m_matches.at(m_current).start); }
    [[nodiscard]] int currentEnd() const { return m_current < 0 ? 0 : int(m_matches.at(m_current).end); }
    [[nodiscard]] const QList<FoundMatch> &matches() const { return m_matches; }

    // Asks for the current match to be shown again (after the list moved elsewhere).
    void reveal();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();

    // The content searched (kept across a change of language: matches are found again there, the
    // current one from the same block on).
    void setContent(std::shared_ptr<const ArticleContent> content);
    void setColors(quint32 match, quint32 currentMatch);
    // The block being read: where the first match of a new query is looked for from.
    void setOrigin(qint64 block) { m_origin = block; }

    // What the reader paints, by block: empty while the bar is closed.
    [[nodiscard]] BlockMarks marks() const;

Q_SIGNALS:
    void changed();
    // The current match moved (another query, next, previous, another language): show it.
    void currentMoved();
    // The painted matches changed.
    void marksChanged();

private:
    void search(qint64 fromBlock, qint64 fromOffset);
    void moveTo(int current);

    ArticleFinder m_finder;
    bool m_active = false;
    QString m_query;
    QList<FoundMatch> m_matches;
    int m_current = -1;
    qint64 m_origin = 0;
    quint32 m_matchColor = 0;
    quint32 m_currentColor = 0;
};

} // namespace velmo
