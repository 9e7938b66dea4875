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

constexpr Routines Mins = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  const bool less = Subtract(d, s, false).negative;
  return Limit(s, less, less);
});
constexpr Routines Maxs = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  const bool less = Subtract(d, s, false).negative;
  return Limit(s, less, !less);
});
constexpr Routines Min =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return Limit(s, d < s, d < s); });
constexpr Routines Max =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return Limit(s, d < s, d >= s); });

constexpr Routines Add =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return AddOrSubtract(d, s, false); });
constexpr Routines Sub =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return AddOrSubtract(d, s, true); });
// ADDABS subtracts a negative S (C is then that subtraction's borrow); SUBABS adds it.
constexpr Routines Addabs =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return AddOrSubtract(d, s, s >> 31); });
constexpr Routines Subabs = AluRoutines(
    [](std::uint32_t d, std::uint32_t s, std::uint32_t) { return AddOrSubtract(d, s, !(s >> 31)); });
constexpr Routines Sumc =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) { return SignedSum(d, s, C(f)); });
constexpr Routines Sumnc =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) { return SignedSum(d, s, !C(f)); });
constexpr Routines Sumz =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) { return SignedSum(d, s, Z(f)); });
constexpr Routines Sumnz =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) { return SignedSum(d, s, !Z(f)); });

constexpr Routines Mov =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t) { return Negated(s, false); });
constexpr Routines Neg =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t) { return Negated(s, true); });
constexpr Routines Abs =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t) { return Negated(s, s >> 31); });
constexpr Routines Absneg =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t) { return Negated(s, !(s >> 31)); });
constexpr Routines Negc =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t f) { return Negated(s, C(f)); });
constexpr Routines Negnc =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t f) { return Negated(s, !C(f)); });
constexpr Routines Negz =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t f) { return Negated(s, Z(f)); });
constexpr Routines Negnz =
    AluRoutines([](std::uint32_t, std::uint32_t s, std::uint32_t f) { return Negated(s, !Z(f)); });

// The extended forms (X) take C as carry or borrow and keep Z only while every part is zero.
constexpr Routines Cmps = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  const auto a = Subtract(d, s, false);
  return AluOut{a.r, a.negative, a.r == 0};
});
constexpr Routines Cmpsx = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) {
  const auto a = Subtract(d, s, C(f));
  return AluOut{a.r, a.negative, a.r == 0 && Z(f)};
});
constexpr Routines Addx = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) {
  const auto a = Adder(d, s, C(f) ? 1u : 0u);
  return AluOut{a.r, a.carry, a.r == 0 && Z(f)};
});
constexpr Routines Subx = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) {
  const auto a = Subtract(d, s, C(f));
  return AluOut{a.r, !a.carry, a.r == 0 && Z(f)};
});
constexpr Routines Adds =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return SignedSum(d, s, false); });
constexpr Routines Subs =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return SignedSum(d, s, true); });
constexpr Routines Addsx = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) {
  const auto a = Adder(d, s, C(f) ? 1u : 0u);
  return AluOut{a.r, a.overflow, a.r == 0 && Z(f)};
});
constexpr Routines Subsx = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) {
  const auto a = Subtract(d, s, C(f));
  return AluOut{a.r, a.overflow, a.r == 0 && Z(f)};
});

// CMPSUB writes D - S only when D >= S; Z reports D = S either way.
constexpr Routines Cmpsub = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  const auto a = Subtract(d, s, false);
  return AluOut{a.r, a.carry, a.r == 0, a.carry};
});

}  // namespace virk::sim::ops
