#ifndef KEYEDMAP_H
#define KEYEDMAP_H

// The maps of a reply's normal form (soapreplyform.h) from the reply's names
// and ids. Header only, internal: each deliverable compiles its own copy.

#include "replymeter.h"
#include "siphash.h"
#include "soapreplycursor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SoapReplyForm {

// SipHash under the meter's key (the process's own), open addressing.
// Every byte hashed, every slot probed and every key compared is charged to
// the meter, so that even a chain the hash did not spread would show in the
// count.
template <typename V>
class KeyedMap
{
public:
    explicit KeyedMap(Meter &meter)
        : m_meter(meter)
        , m_key(meter.key())
    {
    }

    std::size_t size() const { return m_count; }

    // Keys the form took from the reply: hashed and compared here, charged
    // as any other key.
    V *find(const Bytes<Meter> &key) { return find(key.plain()); }
    std::pair<V *, bool> insert(const Bytes<Meter> &key, V value) { return insert(key.plain(), std::move(value)); }
    template <typename Change>
    void update(const Bytes<Meter> &key, Change &&change)
    {
        update(key.plain(), std::forward<Change>(change));
    }

    V *find(std::string_view key)
    {
        if (!m_count)
            return nullptr;
        const std::size_t at = slotOf(key, hash(key));
        return m_slots[at].used ? &m_slots[at].value : nullptr;
    }

    // The value of key, and whether it was put in now (with value).
    std::pair<V *, bool> insert(std::string_view key, V value)
    {
        grow();
        const uint64_t h = hash(key);
        const std::size_t at = slotOf(key, h);
        Slot &s = m_slots[at];
        if (s.used)
            return {&s.value, false};
        m_meter.charge(key.size());
        s.used = true;
        s.hash = h;
        s.key.assign(key.data(), key.size());
        s.value = std::move(value);
        ++m_count;
        return {&s.value, true};
    }

    // The value of key, changed by change(value), and taken out where that
    // says so: one lookup.
    template <typename Change>
    void update(std::string_view key, Change &&change)
    {
        if (!m_count)
            return;
        const std::size_t at = slotOf(key, hash(key));
        if (m_slots[at].used && change(m_slots[at].value))
            erase(at);
    }

    // Emptied and let go: its cost was charged as it grew.
    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        m_count = 0;
    }

private:
    struct Slot
    {
        std::string key;
        V value{};
        uint64_t hash = 0;
        bool used = false;
    };

    void erase(std::size_t hole)
    {
        m_slots[hole] = Slot();
        --m_count;
        // The entries after it move back over the hole where their own
        // slot allows, as linear probing needs.
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t j = (hole + 1) & mask; m_slots[j].used; j = (j + 1) & mask) {
            m_meter.charge(1);
            const std::size_t home = std::size_t(m_slots[j].hash) & mask;
            const bool between = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (between)
                continue;
            m_slots[hole] = std::move(m_slots[j]);
            m_slots[j] = Slot();
            hole = j;
        }
    }

    uint64_t hash(std::string_view key) const
    {
        m_meter.charge(SipHash::work(key.size()));
        return SipHash::hash(m_key, key.data(), key.size());
    }

    // The slot of key, or the free one where it would go.
    std::size_t slotOf(std::string_view key, uint64_t h) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = std::size_t(h) & mask;; i = (i + 1) & mask) {
            m_meter.charge(1);
            const Slot &s = m_slots[i];
            if (!s.used)
                return i;
            if (s.hash == h && s.key.size() == key.size()) {
                m_meter.charge(key.size());
                if (std::string_view(s.key) == key)
                    return i;
            }
        }
    }

    // At most half full, so that a probe meets a free slot soon.
    void grow()
    {
        if (2 * (m_count + 1) <= m_slots.size())
            return;
        std::vector<Slot> old(std::max<std::size_t>(16, 2 * m_slots.size()));
        old.swap(m_slots);
        m_meter.charge(old.size());
        const std::size_t mask = m_slots.size() - 1;
        for (Slot &s : old) {
            if (!s.used)
                continue;
            std::size_t i = std::size_t(s.hash) & mask;
            while (m_slots[i].used) {
                m_meter.charge(1);
                i = (i + 1) & mask;
            }
            m_slots[i] = std::move(s);
        }
    }

    Meter &m_meter;
    const SipHash::Key m_key;
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

} // namespace SoapReplyForm

#endif
