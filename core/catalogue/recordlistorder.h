#ifndef RECORDLISTORDER_H
#define RECORDLISTORDER_H

#include <QList>
#include <QVector>

// Reordering and filtering lists of the big fixed-size records. A QList
// holds such records by pointer; std algorithms on its iterators copy
// whole records (kilobytes each) at every step, these move the pointers.
namespace RecordListOrder {

// Rearranges list so that entry i becomes what entry order[i] was; order
// is a permutation of 0 .. size-1.
template <class Record>
void reorder(QList<Record>* list, const QVector<int>& order)
{
    QVector<bool> placed(order.size(), false);
    for (int start = 0; start < order.size(); ++start) {
        if (placed.at(start))
            continue;
        // Walk the cycle through start; each swap puts one entry in place.
        int j = start;
        for (;;) {
            placed[j] = true;
            const int from = order.at(j);
            if (from == start)
                break;
            list->swapItemsAt(j, from);
            j = from;
        }
    }
}

// Removes the entries for which remove(entry) is true; the others keep
// their order.
template <class Record, class Predicate>
void removeIf(QList<Record>* list, Predicate remove)
{
    int kept = 0;
    for (int i = 0; i < list->size(); ++i) {
        if (remove(list->at(i)))
            continue;
        if (kept != i)
            list->swapItemsAt(kept, i);
        ++kept;
    }
    list->erase(list->begin() + kept, list->end());
}

// Moves the entries for which front(entry) is true to the front; both
// groups keep their order.
template <class Record, class Predicate>
void stablePartition(QList<Record>* list, Predicate front)
{
    QVector<int> order;
    order.reserve(list->size());
    for (int i = 0; i < list->size(); ++i)
        if (front(list->at(i)))
            order.append(i);
    for (int i = 0; i < list->size(); ++i)
        if (!front(list->at(i)))
            order.append(i);
    reorder(list, order);
}

} // namespace RecordListOrder

#endif
