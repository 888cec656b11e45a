// The explicit step's blocks of diffusion nodes with the vector
// instructions, built for each vector target (solver/simd.h).
//
// A block holds NodeLists::kLanes nodes, a lane each; a target whose vector
// is narrower makes a block as several vectors of lanes side by side, one
// after the other.  Each lane makes exactly the operations of the step node
// by node (diffusion_in_order in trans.cpp) for its node, in the same
// order: its sums start at 0 and add its entries row after row, a row
// without an entry for the lane leaving its sums as they are (a masked
// update, never the addition of a zero).  Products and sums are written
// out one operation each, nothing fused or reassociated, and the other
// nodes' temperatures are gathered from T, the floats the scalar loads
// read.  The lanes past a short last block are masked out of every load
// and store.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "solver/step_blocks.cpp"
#include "solver/simd_targets.h"
// clang-format off
#include <hwy/foreach_target.h>
#include <hwy/highway.h>
// clang-format on

#include <algorithm>
#include <cstdint>

#include "solver/kernels.h"

HWY_BEFORE_NAMESPACE();
namespace zef::solver::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

void DiffusionBlocks(const BlockPass& p) {
    using D = hn::ScalableTag<float>;
    const D d;
    const hn::RebindToUnsigned<D> du;
    const hn::RebindToSigned<D> di;
    using V = hn::Vec<D>;
    constexpr int kLanes = NodeLists::kLanes;
    constexpr int N = static_cast<int>(hn::MaxLanes(D()));
    static_assert(kLanes % N == 0, "a block is a whole number of vectors");
    // Lane k's bit of a row's lanes with an entry.
    alignas(64) static constexpr std::uint32_t kBit[kLanes] = {
        1u << 0, 1u << 1, 1u << 2,  1u << 3,  1u << 4,  1u << 5,  1u << 6,  1u << 7,
        1u << 8, 1u << 9, 1u << 10, 1u << 11, 1u << 12, 1u << 13, 1u << 14, 1u << 15};
    const auto lane_bit = hn::Load(du, kBit);
    const NodeLists& l = p.lists;
    const V dt = hn::Set(d, p.dt);
    for (INTEGER b = 0; b < static_cast<INTEGER>(l.blocks.size()); ++b) {
        const NodeLists::Block& blk = l.blocks[b];
        for (int k = 0; k * N < blk.lanes; ++k) {
            const INTEGER at = b * kLanes + k * N;
            const auto in = hn::FirstN(d, static_cast<std::size_t>(std::min(N, blk.lanes - k * N)));
            const V ti = hn::MaskedLoad(in, d, p.t + at);
            V ql = hn::Zero(d);
            V qr = hn::Zero(d);
            const std::size_t row0 = static_cast<std::size_t>(blk.row);
            const INTEGER* j = &l.bj[row0 * kLanes + static_cast<std::size_t>(k * N)];
            const REAL* g = &l.bg[row0 * kLanes + static_cast<std::size_t>(k * N)];
            const std::uint16_t* full = &l.bfull[row0];
            // The lanes of this vector with an entry in row r, as bits; a row
            // with none of them is passed over.
            auto bits = [&](INTEGER r) {
                return (static_cast<std::uint32_t>(full[r]) >> (k * N)) & ((1u << N) - 1u);
            };
            auto has = [&](std::uint32_t set) {
                return hn::RebindMask(d, hn::TestBit(hn::Set(du, set), lane_bit));
            };
            for (INTEGER r = 0; r < blk.lrows; ++r, j += kLanes, g += kLanes) {
                const std::uint32_t set = bits(r);
                if (set == 0) continue;
                const V tj = hn::GatherIndex(d, p.t, hn::LoadU(di, j));
                const V term = hn::Mul(hn::Sub(tj, ti), hn::LoadU(d, g));
                ql = hn::IfThenElse(has(set), hn::Add(ql, term), ql);
            }
            full += blk.lrows;
            const V ti2 = hn::Mul(ti, ti);
            for (INTEGER r = 0; r < blk.rrows; ++r, j += kLanes, g += kLanes) {
                const std::uint32_t set = bits(r);
                if (set == 0) continue;
                const V tj = hn::GatherIndex(d, p.t, hn::LoadU(di, j));
                const V sq = hn::Add(ti2, hn::Mul(tj, tj));
                const V rg = hn::Mul(hn::Mul(sq, hn::LoadU(d, g)), hn::Add(ti, tj));
                const V term = hn::Mul(hn::Sub(tj, ti), rg);
                qr = hn::IfThenElse(has(set), hn::Add(qr, term), qr);
            }
            const V cap = hn::MaskedLoad(in, d, p.cap + at);
            const V q = hn::MaskedLoad(in, d, p.q + at);
            const V rate = hn::Div(dt, cap);
            const V v = hn::Add(hn::Mul(rate, hn::Add(hn::Add(ql, qr), q)), ti);
            hn::BlendedStore(v, in, d, p.tnew + at);
        }
    }
}

}  // namespace zef::solver::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zef::solver {

bool diffusion_blocks(const BlockPass& p) {
    static constexpr void (*kFor[])(const BlockPass&) = {ZEF_SIMD_TABLE(DiffusionBlocks)};
    kFor[simd::chosen()](p);
    return true;
}

}  // namespace zef::solver
#endif
