// Logic group: rotates and shifts, the bit-field moves MOVS/MOVD/MOVI, AND/ANDN/OR/XOR and the MUXes.
#include <bit>

#include "sim/flags.h"
#include "sim/ops.h"

namespace virk::sim::ops {

using flags::AluRoutines;
using flags::C;
using flags::Parity;
using flags::Z;

namespace {

constexpr std::uint32_t Reverse(std::uint32_t v) {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
  v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
  return (v >> 16) | (v << 16);
}

// Shifts take the low five bits of S. C is the bit shifted out first: bit 0 for the right
// movers (and REV), bit 31 for the left ones.
AluOut Right(std::uint32_t r, std::uint32_t d) { return {r, (d & 1u) != 0, r == 0}; }
AluOut Left(std::uint32_t r, std::uint32_t d) { return {r, (d >> 31) != 0, r == 0}; }

// The logic results all report parity in C.
AluOut Logic(std::uint32_t r) { return {r, Parity(r), r == 0}; }

// MOVS/MOVD/MOVI: C is the unsigned D < S of the adder, which runs a subtraction for them.
AluOut Field(std::uint32_t r, std::uint32_t d, std::uint32_t s) { return {r, d < s, r == 0}; }

}  // namespace

constexpr Routines Ror = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  return Right(std::rotr(d, static_cast<int>(s & 31u)), d);
});
constexpr Routines Rol = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  return Left(std::rotl(d, static_cast<int>(s & 31u)), d);
});
constexpr Routines Shr =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return Right(d >> (s & 31u), d); });
constexpr Routines Shl =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return Left(d << (s & 31u), d); });
// RCR/RCL fill the vacated bits with C.
constexpr Routines Rcr = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) {
  const std::uint32_t n = s & 31u;
  std::uint32_t r = d >> n;
  if (n != 0 && C(f)) r |= ~0u << (32u - n);
  return Right(r, d);
});
constexpr Routines Rcl = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) {
  const std::uint32_t n = s & 31u;
  std::uint32_t r = d << n;
  if (n != 0 && C(f)) r |= (1u << n) - 1u;
  return Left(r, d);
});
constexpr Routines Sar = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  return Right(static_cast<std::uint32_t>(static_cast<std::int32_t>(d) >> (s & 31u)), d);
});
// REV reverses the low 32 - S bits of D and clears the rest.
constexpr Routines Rev = AluRoutines(
    [](std::uint32_t d, std::uint32_t s, std::uint32_t) { return Right(Reverse(d) >> (s & 31u), d); });

constexpr Routines Movs = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  return Field((d & ~0x1FFu) | (s & 0x1FFu), d, s);
});
constexpr Routines Movd = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  return Field((d & ~(0x1FFu << 9)) | ((s & 0x1FFu) << 9), d, s);
});
constexpr Routines Movi = AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) {
  return Field((d & 0x007FFFFFu) | ((s & 0x1FFu) << 23), d, s);
});

constexpr Routines And =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return Logic(d & s); });
constexpr Routines Andn =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return Logic(d & ~s); });
constexpr Routines Or =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return Logic(d | s); });
constexpr Routines Xor =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t) { return Logic(d ^ s); });
// The MUXes set the S bits of D to the flag (or its inverse) and clear them otherwise.
namespace {
AluOut Mux(std::uint32_t d, std::uint32_t s, bool set) { return Logic(set ? (d | s) : (d & ~s)); }
}  // namespace
constexpr Routines Muxc =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) { return Mux(d, s, C(f)); });
constexpr Routines Muxnc =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) { return Mux(d, s, !C(f)); });
constexpr Routines Muxz =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) { return Mux(d, s, Z(f)); });
constexpr Routines Muxnz =
    AluRoutines([](std::uint32_t d, std::uint32_t s, std::uint32_t f) { return Mux(d, s, !Z(f)); });

}  // namespace virk::sim::ops
