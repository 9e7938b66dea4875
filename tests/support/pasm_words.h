/*
 * Builds 32-bit cog instruction words as constants, so that a test can lay out a small program
 * without an assembler; each helper fixes an opcode and its flag bits and leaves Encode to place
 * the fields.
 */
#pragma once

#include <cstdint>

namespace virk::test {

// Instruction words (P8X32A encodings).
namespace pasm {
// Fields: instruction, Z C R I, condition always, destination, source.
constexpr std::uint32_t Encode(std::uint32_t instr, std::uint32_t zcri, std::uint32_t d, std::uint32_t src,
                               std::uint32_t cond = 0xF) {
  // Nothing is masked, so d and src must be at most 511: a larger src would spill into d, a larger
  // d into the condition. Mov(5, 1) gives 0xA0FC0A01, the 5 shifted to 0xA00.
  return instr << 26 | zcri << 22 | cond << 18 | d << 9 | src;
}
constexpr std::uint32_t Mov(std::uint32_t d, std::uint32_t src) { return Encode(0b101000, 0b0011, d, src); }
constexpr std::uint32_t CallImm(std::uint32_t ret, std::uint32_t target) {
  return Encode(0b010111, 0b0011, ret, target);
}
constexpr std::uint32_t CallImmWz(std::uint32_t ret, std::uint32_t target) {
  return Encode(0b010111, 0b1011, ret, target);
}
// The opcode of the calls with R clear, so no return address is written.
constexpr std::uint32_t JmpImm(std::uint32_t target) { return Encode(0b010111, 0b0001, 0, target); }
constexpr std::uint32_t JmpReg(std::uint32_t reg) { return Encode(0b010111, 0b0000, 0, reg); }
constexpr std::uint32_t DjnzImm(std::uint32_t d, std::uint32_t target) {
  return Encode(0b111001, 0b0011, d, target);
}
constexpr std::uint32_t TjzImm(std::uint32_t d, std::uint32_t target) {
  return Encode(0b111011, 0b0001, d, target);
}
constexpr std::uint32_t WaitcntReg(std::uint32_t d, std::uint32_t src) {
  return Encode(0b111110, 0b0010, d, src);
}
constexpr std::uint32_t WaitvidReg(std::uint32_t d, std::uint32_t src) {
  return Encode(0b111111, 0b0000, d, src);
}
}  // namespace pasm

}  // namespace virk::test
