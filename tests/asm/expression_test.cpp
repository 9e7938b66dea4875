// Constant expressions: the Spin operators, their precedence and the numbers.
#include <gtest/gtest.h>

#include "asm_test_util.h"

namespace virk::pasm {
namespace {

std::uint32_t Eval(const std::string& expr) {
  const auto longs = Longs(AssembleOk("DAT\n  long " + expr + "\n").dat);
  return longs.empty() ? 0xDEADDEAD : longs[0];
}

struct Case {
  const char* expr;
  std::uint32_t value;
};

TEST(Expression, OperatorsAndPrecedence) {
  const Case cases[] = {
      // numbers
      {"1_000_000", 1000000},
      {"$DEAD_BEEF", 0xDEADBEEF},
      {"%1010_1010", 0xAA},
      {"%%3210", 0xE4},
      {"\"A\"", 65},
      {"4294967295", 0xFFFFFFFF},
      // binary levels, from the tightest: shifts, &, | ^, * / //, + -, #> <#,
      // comparisons, NOT, AND, OR
      {"1 + 2 * 3", 7},
      {"(1 + 2) * 3", 9},
      {"2 + 3 << 1", 8},
      {"1 << 2 & 4", 4},
      {"4 | 3 & 1", 5},
      {"2 * 3 | 4", 14},
      {"6 ^ 3 * 2", 10},
      {"10 - 2 - 3", 5},
      {"100 / 10 / 2", 5},
      {"1 + 2 #> 10", 10},
      {"1 + 20 <# 10", 10},
      {"2 #> 1 == 2", 0xFFFFFFFF},
      {"NOT 1 + 1", 0},
      {"NOT 0 AND 0", 0},
      {"0 AND 1 OR 1", 0xFFFFFFFF},
      {"1 OR 0 AND 0", 0xFFFFFFFF},
      {"-2 * 3 + 1", static_cast<std::uint32_t>(-5)},
      {"-|< 3", static_cast<std::uint32_t>(-8)},
      // arithmetic
      {"-7 / 2", static_cast<std::uint32_t>(-3)},
      {"-7 // 2", static_cast<std::uint32_t>(-1)},
      {"$40000000 ** 8", 2},
      {"-5 #> 0", 0},
      {"-5 <# 0", static_cast<std::uint32_t>(-5)},
      {"$FFFFFFFF + 2", 1},
      // comparisons are signed and give TRUE (-1) or FALSE (0)
      {"3 < 4", 0xFFFFFFFF},
      {"-1 < 0", 0xFFFFFFFF},
      {"4 > 4", 0},
      {"4 == 4", 0xFFFFFFFF},
      {"4 <> 4", 0},
      {"3 =< 3", 0xFFFFFFFF},
      {"3 => 4", 0},
      // unary
      {"!0", 0xFFFFFFFF},
      {"!$F0 & $FF", 0x0F},
      {"||-5", 5},
      {"^^17", 4},
      {"|<4", 16},
      {">|16", 5},
      {">|0", 0},
      {"~$80", 0xFFFFFF80},
      {"~~$8000", 0xFFFF8000},
      {"- -3", 3},
      // shifts and rotations
      {"$FF >> 4", 0x0F},
      {"$80000000 >> 31", 1},
      {"-16 ~> 2", static_cast<std::uint32_t>(-4)},
      {"$12345678 -> 8", 0x78123456},
      {"$12345678 <- 8", 0x34567812},
      {"%1011 >< 4", 0b1101},
      {"1 << 33", 2},
      // built-in names
      {"TRUE", 0xFFFFFFFF},
      {"POSX", 0x7FFFFFFF},
      {"NEGX", 0x80000000},
      {"xtal1 + pll16x", 0x408},
      // floating point
      {"1.5", 0x3FC00000},
      {"-1.5", 0xBFC00000},
      {"1.0e3", 0x447A0000},
      {"2.0 * 3.0", 0x40C00000},
      {"pi", 0x40490FDB},
      {"float(3)", 0x40400000},
      {"float(-2) / 4.0", 0xBF000000},
      {"round(2.5)", 3},
      {"round(-2.5)", static_cast<std::uint32_t>(-3)},
      {"trunc(2.7)", 2},
      {"trunc(1.0e9)", 1000000000},
      {"^^16.0", 0x40800000},
      {"||-2.0", 0x40000000},
      {"1.0 #> 2.0", 0x40000000},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.value) << c.expr;
}

TEST(Expression, Errors) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 / 0", "division by zero"},
      {"1 // 0", "division by zero"},
      {"1.0 + 1", "cannot be mixed"},
      {"1.0 << 2.0", "not allowed in a floating-point expression"},
      {"round(3)", "needs a floating-point value"},
      {"float(1.0)", "needs an integer"},
      {"trunc(1.0e20)", "out of integer range"},
      {"nowhere", "undefined symbol nowhere"},
      {"(1 + 2", "')' expected"},
      {"1 +", "expression expected"},
      {"\"\"", "one character"},
      {"$1_0000_0000", "does not fit in 32 bits"},
  };
  for (const auto& [expr, message] : cases) {
    const Diagnostic d = AssembleFails(std::string("DAT\n  long ") + expr + "\n");
    EXPECT_NE(d.message.find(message), std::string::npos) << expr << ": " << d.message;
    EXPECT_EQ(d.line, 2) << expr;
  }
}

TEST(Expression, DeepNestingIsAFaultNotACrash) {
  const std::string deep(100000, '(');
  EXPECT_NE(AssembleFails("DAT\n  long " + deep + "1\n").message.find("nested too deeply"),
            std::string::npos);
  std::string prefixes;
  for (int i = 0; i < 100000; ++i) prefixes += "- ";
  EXPECT_NE(AssembleFails("DAT\n  long " + prefixes + "1\n").message.find("nested too deeply"),
            std::string::npos);
  std::string calls;
  for (int i = 0; i < 50000; ++i) calls += "float(";
  EXPECT_NE(AssembleFails("DAT\n  long " + calls + "1\n").message.find("nested too deeply"),
            std::string::npos);
  // Nesting a person writes is fine.
  EXPECT_EQ(Eval(std::string(50, '(') + "7" + std::string(50, ')')), 7u);
}

TEST(Expression, ConConstantsInAnyOrderAndEnumerations) {
  const Program p = AssembleOk(
      "CON\n"
      "  B = A * 2, A = 3\n"
      "  #1, ONE, TWO, #10, TEN[5], FIFTEEN\n"
      "  NEXT\n"
      "CON\n"
      "  ZERO\n"
      "DAT\n  long B, ONE, TWO, TEN, FIFTEEN, NEXT, ZERO\n");
  EXPECT_EQ(Longs(p.dat), (std::vector<std::uint32_t>{6, 1, 2, 10, 15, 16, 0}));
}

TEST(Expression, ConstantsWaitForTheOnesTheyNeed) {
  // An enumeration whose start and step come from constants further down.
  const Program p = AssembleOk(
      "CON\n"
      "  #BASE, X, Y[STEP], Z\n"
      "  BASE = STEP * 10\n"
      "  STEP = 2\n"
      "DAT\n  long X, Y, Z\n");
  EXPECT_EQ(Longs(p.dat), (std::vector<std::uint32_t>{20, 21, 23}));
  // A long chain in reverse order: each waits for the next, far deeper than a stack would go.
  constexpr int N = 20000;
  std::string chain = "CON\n";
  for (int i = 0; i < N; ++i) chain += "  C" + std::to_string(i) + " = C" + std::to_string(i + 1) + " + 1\n";
  chain += "  C" + std::to_string(N) + " = 0\nDAT\n  long C0\n";
  EXPECT_EQ(Longs(AssembleOk(chain).dat), (std::vector<std::uint32_t>{N}));
}

TEST(Expression, ConFaults) {
  const struct {
    const char* source;
    const char* text;
  } cases[] = {
      {"CON\n  A = B\n  B = A\n", "test.spin:2:3: error: constant A depends on itself: A -> B -> A"},
      {"CON\n  A = A + 1\n", "test.spin:2:3: error: constant A depends on itself: A -> A"},
      {"CON\n  X = 1, P = Q * 2\n  Q = R\n  R = P\n",
       "test.spin:2:10: error: constant P depends on itself: P -> Q -> R -> P"},
      // The counter of an enumeration that its own items define.
      {"CON\n  #B, A, B\n", "test.spin:2:10: error: constant B depends on itself: B -> A -> B"},
      {"CON\n  A = B + 1\n", "test.spin:2:7: error: undefined symbol B"},
      {"CON\n  #0, A[STEP]\n", "test.spin:2:9: error: undefined symbol STEP"},
      // A local reference to a constant that is known already: no wait for it ends.
      {"CON\n  S = 1.5\n  H = round(:S / 4.0)\n", "test.spin:3:14: error: undefined symbol :S"},
      {"CON\n  #0, A[1.5]\n", "test.spin:2:9: error: integer expected"},
      {"CON\n  A = 1\n  A = 2\n", "test.spin:3:3: error: symbol A is already defined"},
      {"CON\n  X = 1\n  Y = X +\n", "test.spin:3:10: error: expression expected"},
  };
  for (const auto& c : cases) EXPECT_EQ(AssembleFails(c.source).Text(), c.text) << c.source;
}

}  // namespace
}  // namespace virk::pasm
