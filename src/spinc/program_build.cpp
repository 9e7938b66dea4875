#include "spinc/program_build.h"

#include "core/source_text.h"
#include "files/path_name.h"
#include "files/read_file.h"

namespace virk::spinc {

namespace {

constexpr std::string_view NoPublicMethod = "the top object has no PUB method";

}  // namespace

BuildResult BuildProgramText(std::string_view bytes, const std::filesystem::path& source,
                             const CompileOptions& options) {
  auto compiled = CompileText(bytes, source, options);
  const SourceText text(bytes);
  auto plain = pasm::Assemble(text.ChipText(), NameOf(source), source.parent_path());
  // Spin methods or objects of its own put the DAT after their table.
  const bool spin = plain && plain->datOffset > 4;
  // A fault in a source's Spin is the program's, also where the boot method would run its DAT: that
  // image would boot something else than what was written.
  if (spin && !compiled && compiled.error().message != NoPublicMethod) return Failure{compiled.error()};
  const auto assembled = spin || !plain ? std::move(plain) : pasm::AssembleForDebugImage(bytes, source);
  ProgramBuild build;
  if (assembled) build.constants = assembled->constants;
  // A program with objects (the kernel object among them) is compiled as written; one object whose
  // first org leaves the kernel its twelve longs keeps the image of old.
  if (assembled && !(compiled && compiled->objects > 1)) {
    if (auto image = pasm::BuildDebugImage(*assembled)) {
      build.kind = BuildKind::BootMethod;
      build.binary = image->bytes;
      build.bootImage = std::move(*image);
      return build;
    } else if (!compiled && compiled.error().message == NoPublicMethod) {
      // A source without Spin methods says, as before, why the image of old cannot be made.
      return Failure{pasm::Diagnostic{NameOf(source), 0, 0, image.error()}};
    }
  }
  if (!compiled) return Failure{compiled.error()};
  build.kind = BuildKind::Compiled;
  build.binary = compiled->binary;
  build.compiled = std::move(*compiled);
  return build;
}

BuildResult BuildProgram(const std::filesystem::path& source, const CompileOptions& options) {
  const std::string name = NameOf(source);
  const FileContents contents = ReadRegularFile(name);
  if (!contents) return Failure{pasm::Diagnostic{name, 0, 0, contents.error().Message(name)}};
  return BuildProgramText(*contents, source, options);
}

}  // namespace virk::spinc
