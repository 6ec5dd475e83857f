// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvella {

// The object type of the bridge's JSON: keeps keys in insertion order like nlohmann's ordered_map,
// but finds them through a hash index, so an object of N keys costs N, not N², to build.
// The shape (template parameters, members) is what nlohmann::basic_json asks of its ObjectType.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class IndexedOrderedMap {
 public:
  using key_type = Key;
  using mapped_type = T;
  using value_type = std::pair<const Key, T>;
  using Container = std::vector<value_type, Allocator>;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using size_type = typename Container::size_type;
  using difference_type = typename Container::difference_type;
  using allocator_type = Allocator;
  using key_compare = std::equal_to<>;

  IndexedOrderedMap() = default;
  explicit IndexedOrderedMap(const Allocator& alloc) : items_(alloc) {}
  // Range and list construction go through insert, so a repeated key keeps its first value and
  // later duplicates are dropped.
  template <class It>
  IndexedOrderedMap(It first, It last, const Allocator& alloc = Allocator()) : items_(alloc) {
    insert(first, last);
  }
  IndexedOrderedMap(std::initializer_list<value_type> init, const Allocator& alloc = Allocator())
      : items_(alloc) {
    insert(init.begin(), init.end());
  }
  IndexedOrderedMap(const IndexedOrderedMap&) = default;
  IndexedOrderedMap(IndexedOrderedMap&&) noexcept = default;
  IndexedOrderedMap& operator=(const IndexedOrderedMap&) = default;
  IndexedOrderedMap& operator=(IndexedOrderedMap&&) noexcept = default;
  ~IndexedOrderedMap() = default;

  iterator begin() noexcept { return items_.begin(); }
  iterator end() noexcept { return items_.end(); }
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  const_iterator cbegin() const noexcept { return items_.cbegin(); }
  const_iterator cend() const noexcept { return items_.cend(); }
  [[nodiscard]] bool empty() const noexcept { return items_.empty(); }
  [[nodiscard]] size_type size() const noexcept { return items_.size(); }
  [[nodiscard]] size_type max_size() const noexcept { return items_.max_size(); }

  // Both containers are cleared together, because the index holds positions into items_ that would
  // otherwise go stale.
  void clear() noexcept {
    items_.clear();
    index_.clear();
  }

  // The key is turned into a std::string_view for the hash lookup, so K must convert to one; the
  // stored position becomes an iterator.
  template <class K>
  iterator find(const K& key) {
    const auto position = position_of(key);
    return position == kNone ? items_.end() : items_.begin() + static_cast<difference_type>(position);
  }
  template <class K>
  const_iterator find(const K& key) const {
    const auto position = position_of(key);
    return position == kNone ? items_.end() : items_.begin() + static_cast<difference_type>(position);
  }
  // Keys are unique, so the count is only ever 0 or 1.
  template <class K>
  size_type count(const K& key) const {
    return position_of(key) == kNone ? 0 : 1;
  }

  template <class K>
  T& at(const K& key) {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("key not found");
    return it->second;
  }
  template <class K>
  const T& at(const K& key) const {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("key not found");
    return it->second;
  }

  // try_emplace records items_.size() as the new key's position. On an existing key nothing is
  // moved or changed: after emplace("a", 1), emplace("a", 2) returns position 0 with false, and
  // the value stays 1.
  template <class K>
  std::pair<iterator, bool> emplace(K&& key, T&& value) {
    // One hash lookup both finds an existing key and claims the place for a new one.
    auto [slot, added] = index_.try_emplace(Key(key), items_.size());
    if (!added) return {items_.begin() + static_cast<difference_type>(slot->second), false};
    items_.emplace_back(slot->first, std::move(value));
    return {std::prev(items_.end()), true};
  }

  // A missing key is inserted with a value-initialized T, and its place at the end of the order is
  // fixed from then on.
  template <class K>
  T& operator[](K&& key) {
    return emplace(std::forward<K>(key), T{}).first->second;
  }
  // The const form cannot insert, so a missing key throws std::out_of_range as at() does.
  template <class K>
  const T& operator[](K&& key) const {
    return at(key);
  }

  // Only the mapped value is moved; the key is const inside the pair, so emplace copies it.
  std::pair<iterator, bool> insert(value_type&& value) {
    return emplace(value.first, std::move(value.second));
  }
  // The copying form looks the key up first, then appends the pair and indexes its new last
  // position.
  std::pair<iterator, bool> insert(const value_type& value) {
    if (auto it = find(value.first); it != end()) return {it, false};
    items_.push_back(value);
    add_to_index(items_.size() - 1);
    return {std::prev(items_.end()), true};
  }
  // Limited to input iterators, so other two-argument calls are not drawn into this overload.
  template <class InputIt,
            class = std::enable_if_t<std::is_convertible_v<
                typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
  void insert(InputIt first, InputIt last) {
    for (; first != last; ++first) insert(*first);
  }

  // The condition keeps erase(iterator) from resolving to this key overload.
  template <class K, class = std::enable_if_t<!std::is_convertible_v<K, const_iterator>>>
  size_type erase(const K& key) {
    auto it = find(key);
    if (it == end()) return 0;
    erase(it, std::next(it));
    return 1;
  }
  iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
  // Each element after the gap is rebuilt from the one `removed` places later, then the tail is
  // cut. Erasing [b, d) from [a, b, c, d] moves d into b's slot, resizes to [a, d] and reindexes a
  // to 0 and d to 1. The cost is linear in the map's size.
  iterator erase(iterator first, iterator last) {
    const auto offset = std::distance(items_.begin(), first);
    const auto removed = std::distance(first, last);
    if (removed == 0) return first;
    // The keys are const, so the tail is rebuilt in place rather than move-assigned.
    for (auto it = first; std::next(it, removed) != items_.end(); ++it) {
      std::destroy_at(std::addressof(*it));
      std::construct_at(std::addressof(*it), std::move(*std::next(it, removed)));
    }
    items_.resize(items_.size() - static_cast<size_type>(removed));
    rebuild_index();
    // Points to the element that followed the erased range, or to end().
    return items_.begin() + offset;
  }

  // Comparison walks the items in order, so the same keys inserted in a different order compare
  // unequal; the index plays no part.
  friend bool operator==(const IndexedOrderedMap& a, const IndexedOrderedMap& b) {
    return a.items_ == b.items_;
  }
  friend bool operator<(const IndexedOrderedMap& a, const IndexedOrderedMap& b) {
    return a.items_ < b.items_;
  }

 private:
  // The largest size_type marks "not found"; no real position can reach it.
  static constexpr size_type kNone = static_cast<size_type>(-1);

  // is_transparent together with std::equal_to<> lets find take a std::string_view or a string
  // literal without building a Key.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };

  template <class K>
  size_type position_of(const K& key) const {
    auto it = index_.find(std::string_view(key));
    return it == index_.end() ? kNone : it->second;
  }
  // emplace leaves an already indexed key at its old position, so this is called only for keys
  // just appended or after the index is cleared.
  void add_to_index(size_type position) { index_.emplace(items_[position].first, position); }
  void rebuild_index() {
    index_.clear();
    for (size_type i = 0; i < items_.size(); ++i) add_to_index(i);
  }

  // Owns the pairs in insertion order; any erase shifts the later positions, which is why erase
  // rebuilds the whole index.
  Container items_;
  // Key -> position in items_. The key is stored twice; in return a lookup never walks the list.
  std::unordered_map<Key, size_type, Hash, std::equal_to<>> index_;
};

}  // namespace corvella
