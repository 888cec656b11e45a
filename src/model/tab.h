// Fixed-capacity tables indexed from 1.
//
// Tab<T, N> holds entries 1..N; Tab2<T, R, C> holds (row, column) entries
// stored column by column, row index fastest.  With ZEF_BOUNDS_CHECK every
// index is checked, so an index slip fails loudly instead of corrupting the
// neighbouring table.
#pragma once

#include <array>
#include <stdexcept>
#include <string>

namespace zef::model {

[[noreturn]] inline void bad_index(int i, int n) {
    throw std::out_of_range("table index " + std::to_string(i) + " outside 1.." + std::to_string(n));
}

template <class T, int N>
class Tab {
public:
    T& operator()(int i) {
#ifdef ZEF_BOUNDS_CHECK
        if (i < 1 || i > N) bad_index(i, N);
#endif
        return v_[static_cast<std::size_t>(i - 1)];
    }
    const T& operator()(int i) const {
#ifdef ZEF_BOUNDS_CHECK
        if (i < 1 || i > N) bad_index(i, N);
#endif
        return v_[static_cast<std::size_t>(i - 1)];
    }
    static constexpr int size() { return N; }
    void fill(const T& x) { v_.fill(x); }

private:
    std::array<T, N> v_{};
};

template <class T, int R, int C>
class Tab2 {
public:
    T& operator()(int r, int c) {
#ifdef ZEF_BOUNDS_CHECK
        if (r < 1 || r > R) bad_index(r, R);
        if (c < 1 || c > C) bad_index(c, C);
#endif
        return v_[static_cast<std::size_t>((c - 1) * R + (r - 1))];
    }
    const T& operator()(int r, int c) const {
#ifdef ZEF_BOUNDS_CHECK
        if (r < 1 || r > R) bad_index(r, R);
        if (c < 1 || c > C) bad_index(c, C);
#endif
        return v_[static_cast<std::size_t>((c - 1) * R + (r - 1))];
    }
    static constexpr int rows() { return R; }
    static constexpr int cols() { return C; }
    void fill(const T& x) { v_.fill(x); }

private:
    std::array<T, static_cast<std::size_t>(R) * C> v_{};
};

}  // namespace zef::model
