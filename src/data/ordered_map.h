/*
 * Keeps the entries in a list, which gives the order, and beside it a hash from each key to its
 * position in that list, which gives the fast lookup. The two must change together: for every
 * position i, the hash maps the key of entry i to i. Insertion and removal both keep this rule,
 * and the set below inherits it by storing its elements as keys.
 */
#pragma once

// A map that iterates in insertion order. Replacing the value of an existing key keeps its
// position. Storage is implicitly shared (QList + QHash), so copying a map is cheap until one
// copy changes; removal is linear, which suits maps that rarely lose keys.

#include <QHash>
#include <QList>

#include <utility>

namespace velmo {

template <typename K, typename V>
class OrderedMap
{
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename QList<Entry>::const_iterator;

    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    [[nodiscard]] bool contains(const K &key) const { return m_index.contains(key); }

    // The value stored under `key`, or nullptr.
    [[nodiscard]] const V *find(const K &key) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_entries.at(*it).second;
    }
    [[nodiscard]] V *find(const K &key)
    {
        // The lookup itself is const and leaves the hash shared; the non-const list access after
        // it detaches the entries if another copy shares them. The returned pointer holds only
        // until the map is next changed.
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_entries[*it].second;
    }
    [[nodiscard]] V value(const K &key, const V &fallback = V()) const
    {
        const V *v = find(key);
        return v ? *v : fallback;
    }

    void insert(const K &key, V value)
    {
        if (V *existing = find(key)) {
            *existing = std::move(value);
            return;
        }
        // Runs before the append, while the size is still the position the new entry will get.
        m_index.insert(key, m_entries.size());
        m_entries.append(Entry(key, std::move(value)));
    }

    bool remove(const K &key)
    {
        const auto it = m_index.constFind(key);
        if (it == m_index.cend())
            return false;
        // Copied out because erasing invalidates the iterator.
        const qsizetype at = *it;
        m_index.erase(it);
        m_entries.removeAt(at);
        // Entries behind the gap moved down by one: after removing b from a, b, c, the index of c
        // must go from 2 to 1.
        for (qsizetype i = at; i < m_entries.size(); ++i)
            m_index[m_entries.at(i).first] = i;
        return true;
    }

    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }

    void reserve(qsizetype n)
    {
        m_entries.reserve(n);
        m_index.reserve(n);
    }

    [[nodiscard]] QList<K> keys() const
    {
        QList<K> out;
        out.reserve(size());
        for (const Entry &e : m_entries)
            out.append(e.first);
        return out;
    }
    [[nodiscard]] QList<V> values() const
    {
        QList<V> out;
        out.reserve(size());
        for (const Entry &e : m_entries)
            out.append(e.second);
        return out;
    }

    [[nodiscard]] const_iterator begin() const { return m_entries.cbegin(); }
    [[nodiscard]] const_iterator end() const { return m_entries.cend(); }

    // Order counts: the same pairs inserted in another order compare unequal. The index follows
    // from the entries and needs no comparison.
    friend bool operator==(const OrderedMap &a, const OrderedMap &b) { return a.m_entries == b.m_entries; }

private:
    QList<Entry> m_entries;
    QHash<K, qsizetype> m_index;
};

// An insertion-ordered set on top of OrderedMap.
template <typename K>
class OrderedSet
{
public:
    [[nodiscard]] qsizetype size() const { return m_map.size(); }
    [[nodiscard]] bool isEmpty() const { return m_map.isEmpty(); }
    [[nodiscard]] bool contains(const K &key) const { return m_map.contains(key); }
    // Inserting an element again only rewrites its flag, so it keeps its first position.
    void insert(const K &key) { m_map.insert(key, true); }
    bool remove(const K &key) { return m_map.remove(key); }
    void clear() { m_map.clear(); }
    [[nodiscard]] QList<K> values() const { return m_map.keys(); }

    friend bool operator==(const OrderedSet &a, const OrderedSet &b) { return a.m_map == b.m_map; }

private:
    OrderedMap<K, bool> m_map;
};

} // namespace velmo
