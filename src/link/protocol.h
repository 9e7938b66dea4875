#pragma once

// The kernel's wire protocol, as VIRK speaks it and as the simulated board
// answers: command frames, the two bare control bytes and the marks of the
// reports the kernel sends of its own accord.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

namespace virk {

// A command frame: FrameStart, the letter with bit 7 set, the argument's low
// byte, its high byte. Only the argument's low 16 bits go on the wire.
inline constexpr std::uint8_t FrameStart = 0x05;
inline constexpr std::uint8_t LetterBit = 0x80;
inline constexpr int KernelCommandBytes = 4;
using KernelCommand = std::array<std::uint8_t, KernelCommandBytes>;

enum class KernelLetter : char {
  Dump = 'd',      // answered with the 2048 bytes of cog RAM
  HubBlock = 'm',  // answered with 512 bytes of hub RAM from the argument on
  Info = 'i',      // answered with the hub address of the code (4 bytes)
  Break = 'b',     // plants the break instruction at a cog address
  Low = 'l',       // bits 0..15 of the long that "w" and "e" use
  High = 'h',      // bits 16..31 of that long
  Write = 'w',     // writes the long to a cog address
  Run = 'r',       // runs from a cog address; a break report follows
  Step = 's',      // carries out the instruction at a cog address; a break report follows
  StepWord = 'e',  // carries out the long in its place; a break report follows
  Stop = 'p',      // resets the cog and holds it
  // The open kernel's own extensions; kernels without them ignore these frames.
  Probe = 'v',     // answered with ProbeAnswerBytes: the signature, a version and features
  CogLongs = 'c',  // answered with the longs CogReadArgument names
  HubBytes = 'x',  // answered with as many hub bytes from the argument on as "l" set
  CogSums = 'k',   // answered with CogSumBlocks longs: the sum of each block of cog RAM
  Rate = 'n',      // asks for, then confirms, a faster line; answered with a RateAnswer
};

// The probe's argument: bytes that a kernel without it reads as noise (not a frame
// start, not a control byte).
inline constexpr std::uint32_t ProbeArgument = 0x5656;
inline constexpr int ProbeAnswerBytes = 8;
// The answer's first long: "VIRK". The second: the version in bits 0..15, the
// features in bits 16..31.
inline constexpr std::uint32_t ProbeSignature = 0x4B524956;
enum class KernelFeature : std::uint32_t {
  Reads = 1u << 0,    // "c" and "x"
  CogSums = 1u << 1,  // "k"
  Rates = 1u << 2,    // "n"
  SumRuns = 1u << 3,  // "k" for a run of blocks (CogSumsArgument)
};

// "n" names a rate of this list by its index. Asked at the rate in force, the kernel answers
// whether it can time that rate at its clock; when it can it goes over to it and waits, for
// RateConfirmMs at most, for the same frame with RateConfirmBit at the new rate, which it
// answers there. Anything else, or nothing, sends it back to StandardLineRate (115200).
inline constexpr std::array<int, 5> LineRates = {2'000'000, 1'000'000, 921'600, 460'800, 230'400};
inline constexpr std::uint32_t RateConfirmBit = 0x100;
inline constexpr int RateConfirmMs = 50;
// The answer: RateMark in bits 16..31, RateRefused or RateTaken in bits 8..15, the index in
// bits 0..7. The confirmation is answered as the request was: RateConfirmed is RateTaken.
inline constexpr std::uint32_t RateMark = 0x4E52;
inline constexpr std::uint32_t RateRefused = 0, RateTaken = 1, RateConfirmed = RateTaken;
constexpr std::uint32_t RateAnswer(std::uint32_t outcome, std::uint32_t index) {
  return RateMark << 16 | outcome << 8 | (index & 0xFFu);
}
inline constexpr int MaxCogLongsRead = 128;
// "c": the cog address in bits 0..8, the count less one in bits 9..15.
constexpr std::uint32_t CogReadArgument(int address, int count) {
  return (static_cast<std::uint32_t>(address) & 0x1FFu) | (static_cast<std::uint32_t>(count - 1) & 0x7Fu)
                                                              << 9;
}

// "k": cog RAM in blocks of CogSumBlockLongs longs, each summed from 0 by CogSumStep in address
// order. The registers that change by themselves (CNT, INA, INB, PHSA, PHSB) and the kernel's
// own work registers (8 and 10) count as 0: no two reads could agree on them.
inline constexpr int CogSumBlocks = 32;
inline constexpr int CogSumBlockLongs = 16;
// "k" for `blocks` blocks from `first` on (wrapping past the last): the first block's first
// address in bits 0..8, the count in bits 9..15, 0 for all of them, so that the argument 0 asks
// for all 32.
constexpr std::uint32_t CogSumsArgument(int first, int blocks) {
  return (static_cast<std::uint32_t>(first * CogSumBlockLongs) & 0x1F0u) |
         (static_cast<std::uint32_t>(blocks) % CogSumBlocks) << 9;
}
constexpr bool OutsideCogSums(std::uint32_t address) {
  return address == 8 || address == 10 || (address >= 0x1F1 && address <= 0x1F3) || address == 0x1FC ||
         address == 0x1FD;
}
// Order counts: a rotation before each addition, as two PASM instructions do it.
constexpr std::uint32_t CogSumStep(std::uint32_t sum, std::uint32_t value) {
  return std::rotl(sum, 7) + value;
}
// The sum of block `block` of `longs` (the cog's 512 longs from address 0).
template <class Longs>
constexpr std::uint32_t CogBlockSum(const Longs& longs, int block) {
  std::uint32_t sum = 0;
  for (int i = 0; i < CogSumBlockLongs; ++i) {
    const auto address = static_cast<std::uint32_t>(block * CogSumBlockLongs + i);
    sum = CogSumStep(sum, OutsideCogSums(address) ? 0 : longs[address]);
  }
  return sum;
}

constexpr KernelCommand EncodeKernelCommand(KernelLetter letter, std::uint32_t argument) {
  return {FrameStart, static_cast<std::uint8_t>(static_cast<std::uint8_t>(letter) | LetterBit),
          static_cast<std::uint8_t>(argument & 0xFFu), static_cast<std::uint8_t>((argument >> 8) & 0xFFu)};
}

// The letter that byte 1 of a frame names; nothing for a byte without bit 7 or
// with a letter the kernel does not know.
constexpr std::optional<KernelLetter> DecodeKernelLetter(std::uint8_t byte) {
  if ((byte & LetterBit) == 0) return std::nullopt;
  switch (const auto letter = static_cast<KernelLetter>(byte & 0x7Fu)) {
    case KernelLetter::Dump:
    case KernelLetter::HubBlock:
    case KernelLetter::Info:
    case KernelLetter::Break:
    case KernelLetter::Low:
    case KernelLetter::High:
    case KernelLetter::Write:
    case KernelLetter::Run:
    case KernelLetter::Step:
    case KernelLetter::StepWord:
    case KernelLetter::Stop:
    case KernelLetter::Probe:
    case KernelLetter::CogLongs:
    case KernelLetter::HubBytes:
    case KernelLetter::CogSums:
    case KernelLetter::Rate:
      return letter;
  }
  return std::nullopt;
}

// Written alone, outside any frame, each only while a link is open.
enum class ControlByte : std::uint8_t {
  Stop = 0x00,       // at the start of the stop command, right before "p"
  Attention = 0x01,  // at the start of every load, right before the dump
};

// A report's first two bytes: ReportMark, then BreakMark or PinMark. Read as a
// little-endian word, its low 16 bits are BreakReportMark or PinReportMark.
inline constexpr std::uint8_t ReportMark = 0x06;
inline constexpr std::uint8_t BreakMark = 0x7F;
inline constexpr std::uint8_t PinMark = 0x00;
inline constexpr std::uint32_t BreakReportMark = std::uint32_t{BreakMark} << 8 | ReportMark;
inline constexpr std::uint32_t PinReportMark = std::uint32_t{PinMark} << 8 | ReportMark;

}  // namespace virk
