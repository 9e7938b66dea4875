#pragma once

// One object file as the compiler holds it: its tokens, its CON and DAT as the assembler built
// them, its VAR, OBJ and methods; and the fault type that unwinds a compilation.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "asm/assembler.h"
#include "asm/expression.h"
#include "asm/lexer.h"
#include "spinc/compiler.h"

namespace virk::spinc {

// Thrown inside the compiler only; CompileFile turns it into its Diagnostic.
struct CompileFault {
  pasm::Diagnostic diagnostic;
};

struct Method {
  std::string name;  // upper case
  bool isPublic = true;
  std::size_t nameToken = 0;
  int parameters = 0;
  std::uint32_t localBytes = 0;                            // the locals after the parameters
  std::unordered_map<std::string, std::uint32_t> offsets;  // RESULT, parameters, locals
  std::unordered_map<std::string, bool> arrays;            // locals declared with a count
  std::size_t bodyBegin = 0;                               // first token after the declaration's line
  std::size_t bodyEnd = 0;                                 // the token that ends the block
};

struct Variable {
  std::uint32_t offset = 0;
  int size = 2;  // 0 byte, 1 word, 2 long
};

struct ObjectRef {
  std::string name;  // upper case
  std::size_t token = 0;
  std::string file;  // as written
  int count = 1;
  int unit = -1;  // index of the child's Unit
  int first = 0;  // index of its first instance in the object table (from 0)
  bool indexed = false;
};

struct Unit {
  std::filesystem::path path;
  std::string fileName;  // as diagnostics show it
  std::string text;      // chip text; the tokens point into it
  std::vector<pasm::Token> tokens;
  std::vector<int> indents;  // visual column of each line's first token, by line number
  pasm::Program program;
  pasm::SymbolTable constants;  // the CON constants alone, for folding
  std::vector<Method> methods;  // in table order: PUB, then PRI
  std::unordered_map<std::string, int> methodIndex;
  std::unordered_map<std::string, Variable> variables;
  std::uint32_t ownVarBytes = 0;
  std::uint32_t varBytes = 0;  // with the children's instances
  std::vector<ObjectRef> objects;
  int instances = 0;
  std::vector<std::uint8_t> blob;  // the object and its children, as the image carries it
  std::vector<std::uint32_t> methodOffsets;
  std::vector<Region> regions;  // of the blob
  bool hasPublic = false;
};

// Looks up obj#NAME among a unit's children for the constant evaluator; units holds each child by
// pointer, at its ObjectRef::unit index, and must outlive the lookup.
template <class Units>
pasm::ObjectConstantLookup ChildConstants(const Unit& unit, const Units& units) {
  return [&unit, &units](const std::string& object, const std::string& name) {
    for (const ObjectRef& r : unit.objects)
      if (r.name == object) {
        const auto& table = units[static_cast<std::size_t>(r.unit)]->constants;
        auto it = table.find(name);
        if (it != table.end()) return pasm::ObjectConstant(it->second.value);
      }
    return pasm::ObjectConstant(std::string());
  };
}

[[noreturn]] void Fault(const Unit& unit, const pasm::Token& at, std::string message);

// Compiles every method of a unit whose children are already compiled; returns the code of all
// methods, strings included, from objectOffset on, and each method's offset in methodOffsets.
std::vector<std::uint8_t> CompileMethods(Unit& unit, const std::vector<Unit*>& units,
                                         std::uint32_t objectOffset);

}  // namespace virk::spinc
