#include "sim/spin/math.h"

#include <bit>
#include <cstdint>

#include "sim/spin/cost.h"

namespace virk::sim::spin {

namespace {

std::uint32_t Bool(bool b) { return b ? 0xFFFFFFFFu : 0u; }
std::int32_t Signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }
std::uint32_t Magnitude(std::uint32_t v) { return Signed(v) < 0 ? 0u - v : v; }

std::uint32_t Reverse(std::uint32_t v) {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
  v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
  return (v >> 16) | (v << 16);
}

std::uint32_t SquareRoot(std::uint32_t v) {
  std::uint32_t root = 0;
  for (std::uint32_t bit = 1u << 15; bit != 0; bit >>= 1) {
    const std::uint32_t trial = root | bit;
    if (std::uint64_t{trial} * trial <= v) root = trial;
  }
  return root;
}

}  // namespace

bool IsUnary(MathOp op) {
  switch (op) {
    case MathOp::Neg:
    case MathOp::Com:
    case MathOp::Abs:
    case MathOp::Encode:
    case MathOp::Decode:
    case MathOp::Sqrt:
    case MathOp::NotL:
      return true;
    default:
      return false;
  }
}

std::uint32_t Compute(MathOp op, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t count = y & 31u;
  switch (op) {
    case MathOp::Ror:
      return std::rotr(x, static_cast<int>(count));
    case MathOp::Rol:
      return std::rotl(x, static_cast<int>(count));
    case MathOp::Shr:
      return x >> count;
    case MathOp::Shl:
      return x << count;
    case MathOp::Min:
      return Signed(x) < Signed(y) ? y : x;
    case MathOp::Max:
      return Signed(x) > Signed(y) ? y : x;
    case MathOp::Neg:
      return 0u - x;
    case MathOp::Com:
      return ~x;
    case MathOp::And:
      return x & y;
    case MathOp::Abs:
      return Magnitude(x);
    case MathOp::Or:
      return x | y;
    case MathOp::Xor:
      return x ^ y;
    case MathOp::Add:
      return x + y;
    case MathOp::Sub:
      return x - y;
    case MathOp::Sar:
      return static_cast<std::uint32_t>(Signed(x) >> count);
    case MathOp::Rev:
      // The low y bits reversed; a count of 0 reverses all 32 (the cog's REV by 32 - y).
      return Reverse(x) >> ((32u - count) & 31u);
    case MathOp::AndL:
      return Bool(x != 0 && y != 0);
    case MathOp::Encode:
      return 32u - static_cast<std::uint32_t>(std::countl_zero(x));
    case MathOp::OrL:
      return Bool(x != 0 || y != 0);
    case MathOp::Decode:
      return 1u << (x & 31u);
    case MathOp::Mul:
      return x * y;
    case MathOp::MulHigh:
      return static_cast<std::uint32_t>(
          static_cast<std::uint64_t>(std::int64_t{Signed(x)} * std::int64_t{Signed(y)}) >> 32);
    case MathOp::Div:
    case MathOp::Mod: {
      // Unsigned division of the magnitudes; by zero both results are 0.
      const std::uint32_t a = Magnitude(x);
      const std::uint32_t b = Magnitude(y);
      if (b == 0) return 0;
      if (op == MathOp::Div) {
        const std::uint32_t q = a / b;
        return (Signed(x) < 0) != (Signed(y) < 0) ? 0u - q : q;
      }
      const std::uint32_t r = a % b;
      return Signed(x) < 0 ? 0u - r : r;
    }
    case MathOp::Sqrt:
      return SquareRoot(x);
    case MathOp::Less:
      return Bool(Signed(x) < Signed(y));
    case MathOp::Greater:
      return Bool(Signed(x) > Signed(y));
    case MathOp::NotEqual:
      return Bool(x != y);
    case MathOp::Equal:
      return Bool(x == y);
    case MathOp::LessEqual:
      return Bool(Signed(x) <= Signed(y));
    case MathOp::GreaterEqual:
      return Bool(Signed(x) >= Signed(y));
    case MathOp::NotL:
      return Bool(x == 0);
  }
  return 0;
}

std::uint32_t Instructions(MathOp op) {
  switch (op) {
    case MathOp::Mul:
    case MathOp::MulHigh:
      return cost::Multiply;
    case MathOp::Div:
      return cost::Divide;
    case MathOp::Mod:
      return cost::Remainder;
    case MathOp::Sqrt:
      return cost::SquareRoot;
    case MathOp::Encode:
      return cost::Encode;
    case MathOp::NotL:
      return cost::LogicalNot;
    case MathOp::Less:
    case MathOp::Greater:
    case MathOp::NotEqual:
    case MathOp::Equal:
    case MathOp::LessEqual:
    case MathOp::GreaterEqual:
      return cost::Compare;
    default:
      return cost::Math;
  }
}

std::uint32_t Random(std::uint32_t x, RandomDirection direction) {
  if (x == 0) x = 1;
  // Taps at bits 0, 1, 2 and 4 going forward; the reverse walk sees the same taps shifted by one.
  if (direction == RandomDirection::Forward) {
    for (int i = 0; i < 32; ++i)
      x = (x >> 1) | static_cast<std::uint32_t>(std::popcount(x & 0x17u) & 1) << 31;
  } else {
    for (int i = 0; i < 32; ++i)
      x = (x << 1) | static_cast<std::uint32_t>(std::popcount(x & 0x8000000Bu) & 1);
  }
  return x;
}

}  // namespace virk::sim::spin
