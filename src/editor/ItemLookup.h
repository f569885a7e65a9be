#pragma once

#include <QList>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace quillorbit {

// Finds a timeline item of a list by its identifier. Pure; any thread.
class ItemLookup {
  public:
    ItemLookup() = delete;

    // The item's index, or -1 (also without a list).
    template <class T>
    static qsizetype indexOf(const std::optional<QList<T>>& list, const QUuid& id) {
        return list ? indexOf(*list, id) : -1;
    }
    template <class T>
    static qsizetype indexOf(const QList<T>& list, const QUuid& id) {
        const auto it =
            std::find_if(list.cbegin(), list.cend(), [&](const T& i) { return i.id == id; });
        return it == list.cend() ? -1 : it - list.cbegin();
    }

    // A copy of the item, or none.
    template <class T>
    static std::optional<T> find(const std::optional<QList<T>>& list, const QUuid& id) {
        return list ? find(*list, id) : std::nullopt;
    }
    template <class T>
    static std::optional<T> find(const QList<T>& list, const QUuid& id) {
        const qsizetype index = indexOf(list, id);
        return index < 0 ? std::nullopt : std::optional<T>(list.at(index));
    }
};

}  // namespace quillorbit
