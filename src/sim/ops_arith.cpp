// Arithmetic group: MIN/MAX, ADD/SUB and their ABS/SUM/X/S forms, MOV/NEG/ABS, CMPS/CMPSX, CMPSUB.
#include "sim/flags.h"
#include "sim/ops.h"

namespace virk::sim::ops {

using flags::Adder;
using flags::AluRoutines;
using flags::C;
using flags::Subtract;
using flags::Z;

namespace {

// D +/- S with the choice made by `subtract`; C is the unsigned carry, or the borrow when subtracting.
inline AluOut AddOrSubtract(std::uint32_t d, std::uint32_t s, bool subtract) {
  const auto a = subtract ? Subtract(d, s, false) : Adder(d, s, 0);
  return {a.r, a.carry != subtract, a.r == 0};
}

// D +/- S where C reports signed overflow (SUMC, SUMNC, SUMZ, SUMNZ).
inline AluOut SignedSum(std::uint32_t d, std::uint32_t s, bool subtract) {
  const auto a = subtract ? Subtract(d, s, false) : Adder(d, s, 0);
  return {a.r, a.overflow, a.r == 0};
}

// S or -S; C is the sign of S (MOV, NEG, ABS, ABSNEG, NEGC ...).
AluOut Negated(std::uint32_t s, bool negate) {
  const std::uint32_t r = negate ? 0u - s : s;
  return {r, (s >> 31) != 0, r == 0};
}

// MIN/MAX family: the result is S, written only when `take` says so; Z reports S = 0.
AluOut Limit(std::uint32_t s, bool less, bool take) { return {s, less, s == 0, take}; }

}  // namespace

constexpr Routines kMins = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  const bool less = Subtract(d, s, false).negative;
  return Limit(s, less, less);
});
constexpr Routines kMaxs = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  const bool less = Subtract(d, s, false).negative;
  return Limit(s, less, !less);
});
constexpr Routines kMin =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return Limit(s, d < s, d < s); });
constexpr Routines kMax =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return Limit(s, d < s, d >= s); });

constexpr Routines kAdd =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return AddOrSubtract(d, s, false); });
constexpr Routines kSub =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return AddOrSubtract(d, s, true); });
// ADDABS subtracts a negative S (C is then that subtraction's borrow); SUBABS adds it.
constexpr Routines kAddabs =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return AddOrSubtract(d, s, s >> 31); });
constexpr Routines kSubabs = AluRoutines(
    [](std::uint32_t d, std::uint32_t s, std::uint32_t) { return AddOrSubtract(d, s, !(s >> 31)); });
constexpr Routines kSumc =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) { return SignedSum(d, s, C(f)); });
constexpr Routines kSumnc =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) { return SignedSum(d, s, !C(f)); });
constexpr Routines kSumz =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) { return SignedSum(d, s, Z(f)); });
constexpr Routines kSumnz =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) { return SignedSum(d, s, !Z(f)); });

constexpr Routines kMov =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t) { return Negated(s, false); });
constexpr Routines kNeg =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t) { return Negated(s, true); });
constexpr Routines kAbs =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t) { return Negated(s, s >> 31); });
constexpr Routines kAbsneg =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t) { return Negated(s, !(s >> 31)); });
constexpr Routines kNegc =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t f) { return Negated(s, C(f)); });
constexpr Routines kNegnc =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t f) { return Negated(s, !C(f)); });
constexpr Routines kNegz =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t f) { return Negated(s, Z(f)); });
constexpr Routines kNegnz =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t f) { return Negated(s, !Z(f)); });

// The extended forms (X) take C as carry or borrow and keep Z only while every part is zero.
constexpr Routines kCmps = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  const auto a = Subtract(d, s, false);
  return AluOut{a.r, a.negative, a.r == 0};
});
constexpr Routines kCmpsx = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) {
  const auto a = Subtract(d, s, C(f));
  return AluOut{a.r, a.negative, a.r == 0 && Z(f)};
});
constexpr Routines kAddx = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) {
  const auto a = Adder(d, s, C(f) ? 1u : 0u);
  return AluOut{a.r, a.carry, a.r == 0 && Z(f)};
});
constexpr Routines kSubx = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) {
  const auto a = Subtract(d, s, C(f));
  return AluOut{a.r, !a.carry, a.r == 0 && Z(f)};
});
constexpr Routines kAdds =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return SignedSum(d, s, false); });
constexpr Routines kSubs =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return SignedSum(d, s, true); });
constexpr Routines kAddsx = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) {
  const auto a = Adder(d, s, C(f) ? 1u : 0u);
  return AluOut{a.r, a.overflow, a.r == 0 && Z(f)};
});
constexpr Routines kSubsx = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) {
  const auto a = Subtract(d, s, C(f));
  return AluOut{a.r, a.overflow, a.r == 0 && Z(f)};
});

// CMPSUB writes D - S only when D >= S; Z reports D = S either way.
constexpr Routines kCmpsub = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  const auto a = Subtract(d, s, false);
  return AluOut{a.r, a.carry, a.r == 0, a.carry};
});

}  // namespace virk::sim::ops
