// Growable tables indexed from 1.
//
// Tab<T, N> holds entries 1..capacity; Tab2<T, R, C> holds (row, column)
// entries stored column by column, row index fastest, rows 1..capacity and
// columns 1..C.  N and R are the classic capacities, in force until
// set_capacity() raises them (the large limits).  Storage is made on the
// first entry written: the classic capacity, or, for a table beyond it,
// grown to the highest entry written, by doubling, never beyond the
// capacity.  A model within the classic limits costs what the classic fixed
// tables cost in either mode.  Growth beyond the classic capacity moves the
// entries: reserve() the model's size before holding a reference across
// writes that may grow the table (reserve_for_model() does it for the
// whole model).  An entry never
// written reads as the value of the last fill() (0 at first), as an entry of
// a fixed table would.  An index beyond the capacity always fails loudly;
// with ZEF_BOUNDS_CHECK a column index is checked too.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace zef::model {

[[noreturn]] inline void bad_index(int i, int n) {
    throw std::out_of_range("table index " + std::to_string(i) + " outside 1.." +
                            std::to_string(n));
}

// The storage to hold entry i of a table of n entries stored, classic
// capacity classic and capacity cap: the classic capacity at once (so a
// table within it never moves, and costs what a fixed one did), doubling
// beyond it.
inline int grown_size(int i, int n, int classic, int cap) {
    int size = i <= classic ? classic : std::max(i, 2 * n);
    return std::min(size, cap);
}

template <class T, int N>
class Tab {
public:
    Tab() = default;
    Tab(const Tab& o) : cap_(o.cap_), n_(o.n_), init_(o.init_), v_(copy(o.v_.get(), o.n_)) {}
    Tab& operator=(const Tab& o) {
        if (this != &o) {
            cap_ = o.cap_;
            init_ = o.init_;
            if (n_ == o.n_)
                std::copy(o.v_.get(), o.v_.get() + n_, v_.get());
            else
                v_ = copy(o.v_.get(), o.n_);
            n_ = o.n_;
        }
        return *this;
    }

    T& operator()(int i) {
        if (static_cast<unsigned>(i - 1) >= static_cast<unsigned>(n_)) grow(i);
        return v_[static_cast<std::size_t>(i - 1)];
    }
    const T& operator()(int i) const {
        if (static_cast<unsigned>(i - 1) >= static_cast<unsigned>(n_)) return unwritten(i);
        return v_[static_cast<std::size_t>(i - 1)];
    }
    static constexpr int classic_size() { return N; }
    // Storage for at least entries 1..n.
    void reserve(int n) {
        if (n > n_) grow(n);
    }
    int capacity() const { return cap_; }
    int stored() const { return n_; }
    // The capacity in force; entries beyond a lower one are dropped.
    void set_capacity(int cap) {
        cap_ = cap;
        if (n_ > cap) n_ = cap;
    }
    void fill(const T& x) {
        init_ = x;
        for (int k = 0; k < n_; ++k) v_[static_cast<std::size_t>(k)] = x;
    }

private:
    static std::unique_ptr<T[]> copy(const T* p, int n) {
        if (n == 0) return nullptr;
        std::unique_ptr<T[]> c(new T[static_cast<std::size_t>(n)]);
        std::copy(p, p + n, c.get());
        return c;
    }
    [[gnu::noinline, gnu::cold]] void grow(int i) {
        if (i < 1 || i > cap_) bad_index(i, cap_);
        const int size = grown_size(i, n_, N, cap_);
        std::unique_ptr<T[]> v(new T[static_cast<std::size_t>(size)]);
        std::copy(v_.get(), v_.get() + n_, v.get());
        std::fill(v.get() + n_, v.get() + size, init_);
        v_ = std::move(v);
        n_ = size;
    }
    [[gnu::noinline, gnu::cold]] const T& unwritten(int i) const {
        if (i < 1 || i > cap_) bad_index(i, cap_);
        return init_;
    }

    int cap_ = N;
    int n_ = 0;
    T init_{};
    std::unique_ptr<T[]> v_;
};

template <class T, int R, int C>
class Tab2 {
public:
    Tab2() = default;
    Tab2(const Tab2& o)
        : cap_(o.cap_), rows_(o.rows_), init_(o.init_), v_(o.v_ ? copy(o) : nullptr) {}
    Tab2& operator=(const Tab2& o) {
        if (this != &o) {
            cap_ = o.cap_;
            init_ = o.init_;
            if (rows_ == o.rows_)
                std::copy(o.v_.get(), o.v_.get() + static_cast<std::size_t>(rows_) * C, v_.get());
            else
                v_ = o.v_ ? copy(o) : nullptr;
            rows_ = o.rows_;
        }
        return *this;
    }

    T& operator()(int r, int c) {
#ifdef ZEF_BOUNDS_CHECK
        if (c < 1 || c > C) bad_index(c, C);
#endif
        if (static_cast<unsigned>(r - 1) >= static_cast<unsigned>(rows_)) grow(r);
        return v_[static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(rows_) +
                  static_cast<std::size_t>(r - 1)];
    }
    const T& operator()(int r, int c) const {
#ifdef ZEF_BOUNDS_CHECK
        if (c < 1 || c > C) bad_index(c, C);
#endif
        if (static_cast<unsigned>(r - 1) >= static_cast<unsigned>(rows_)) {
            if (r < 1 || r > cap_) bad_index(r, cap_);
            return init_;
        }
        return v_[static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(rows_) +
                  static_cast<std::size_t>(r - 1)];
    }
    static constexpr int classic_rows() {
        return R;
    }
    static constexpr int cols() {
        return C;
    }
    int capacity() const {
        return cap_;
    }
    int stored_rows() const {
        return rows_;
    }
    // Rows stored for at least rows 1..r, so that a column's entries can be
    // walked through one pointer while none grows.
    void reserve_rows(int r) {
        if (r > rows_) grow(r);
    }
    void set_capacity(int cap) {
        if (cap < rows_) {
            Tab2 kept;
            kept.cap_ = cap;
            kept.init_ = init_;
            kept.reserve_rows(cap);
            for (int c = 1; c <= C; ++c)
                for (int r = 1; r <= cap; ++r) kept(r, c) = (*this)(r, c);
            *this = kept;
        }
        cap_ = cap;
    }
    void fill(const T& x) {
        init_ = x;
        const std::size_t n = static_cast<std::size_t>(rows_) * C;
        for (std::size_t k = 0; k < n; ++k) v_[k] = x;
    }

private:
    static std::unique_ptr<T[]> copy(const Tab2& o) {
        const std::size_t n = static_cast<std::size_t>(o.rows_) * C;
        std::unique_ptr<T[]> v(new T[n]);
        std::copy(o.v_.get(), o.v_.get() + n, v.get());
        return v;
    }
    [[gnu::noinline, gnu::cold]] void grow(int r) {
        if (r < 1 || r > cap_) bad_index(r, cap_);
        const int rows = grown_size(r, rows_, R, cap_);
        std::unique_ptr<T[]> v(new T[static_cast<std::size_t>(rows) * C]);
        for (int c = 0; c < C; ++c) {
            T* const to = v.get() + static_cast<std::size_t>(c) * static_cast<std::size_t>(rows);
            const T* const from =
                v_.get() + static_cast<std::size_t>(c) * static_cast<std::size_t>(rows_);
            std::copy(from, from + rows_, to);
            std::fill(to + rows_, to + rows, init_);
        }
        v_ = std::move(v);
        rows_ = rows;
    }

    int cap_ = R;
    int rows_ = 0;
    T init_{};
    std::unique_ptr<T[]> v_;
};

// A dense table of R x C entries stored column by column, row index
// fastest, at its fixed size: storage is made by reserve(), all of it at
// once and zero, and never moves after.  Every entry is reached through
// the one block, so the inner loops of the classic solver cost what they
// cost on a fixed table.  With ZEF_BOUNDS_CHECK every index is checked, and
// a table not reserved fails loudly.
template <class T, int R, int C>
class Dense {
public:
    Dense() = default;
    Dense(const Dense& o) : v_(o.v_ ? std::make_unique<Block>(*o.v_) : nullptr) {}
    Dense& operator=(const Dense& o) {
        if (this != &o) {
            if (!o.v_)
                v_.reset();
            else if (v_)
                *v_ = *o.v_;
            else
                v_ = std::make_unique<Block>(*o.v_);
        }
        return *this;
    }

    T& operator()(int r, int c) {
#ifdef ZEF_BOUNDS_CHECK
        check(r, c);
#endif
        return (*v_)[static_cast<std::size_t>((c - 1) * R + (r - 1))];
    }
    const T& operator()(int r, int c) const {
#ifdef ZEF_BOUNDS_CHECK
        check(r, c);
#endif
        return (*v_)[static_cast<std::size_t>((c - 1) * R + (r - 1))];
    }
    static constexpr int rows() {
        return R;
    }
    static constexpr int cols() {
        return C;
    }
    bool stored() const {
        return v_ != nullptr;
    }
    void reserve() {
        if (!v_) v_ = std::make_unique<Block>();
    }

private:
    using Block = std::array<T, static_cast<std::size_t>(R) * C>;
    void check(int r, int c) const {
        if (r < 1 || r > R) bad_index(r, R);
        if (c < 1 || c > C) bad_index(c, C);
        if (!v_) throw std::logic_error("dense table used before it is stored");
    }
    std::unique_ptr<Block> v_;
};

}  // namespace zef::model
