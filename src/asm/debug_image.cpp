#include "asm/debug_image.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "core/source_text.h"
#include "files/path_name.h"
#include "files/read_file.h"

namespace virk::pasm {

namespace {

constexpr std::uint32_t HubRamBytes = 0x8000;
constexpr std::uint32_t StubLongs = 12;
constexpr std::uint32_t LineBaud = 115'200;
constexpr std::uint32_t PinReportsPerSecond = 10;
// The kernel's CONFIRM_MS.
constexpr std::uint32_t RateConfirmMs = 50;

// Spin bytecodes the boot method uses, as the interpreter's published encodings give them.
enum Bytecode : std::uint8_t {
  PushMinusOne = 0x34,
  PushZero = 0x35,
  PushOne = 0x36,
  PushConstant1 = 0x38,  // .. 0x3B: one to four bytes follow, most significant first
  LongMove = 0x1E,
  CogInitPush = 0x28,  // COGINIT/COGNEW as an expression: the cog's id (or -1) is pushed
  CogInit = 0x2C,      // the same as a statement
  ReturnResult = 0x32,
  ReadLong = 0xC0,   // long at the popped address
  WriteLong = 0xC1,  // pops the address, then the value
  Divide = 0xF6,
};
constexpr std::uint32_t NewCog = 8;  // COGINIT's cog field: any free cog

class Method {
 public:
  void Push(std::uint32_t v) {
    if (v == 0) {
      code_.push_back(PushZero);
    } else if (v == 1) {
      code_.push_back(PushOne);
    } else if (v == 0xFFFFFFFFu) {
      code_.push_back(PushMinusOne);
    } else {
      const int bytes = (std::bit_width(v) + 7) / 8;
      code_.push_back(static_cast<std::uint8_t>(PushConstant1 + bytes - 1));
      for (int i = bytes - 1; i >= 0; --i) code_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
  }
  void Op(Bytecode b) { code_.push_back(b); }
  // long[address] := the value on the stack
  void Store(std::uint32_t address) {
    Push(address);
    Op(WriteLong);
  }
  void Load(std::uint32_t address) {
    Push(address);
    Op(ReadLong);
  }
  const std::vector<std::uint8_t>& Code() const { return code_; }

 private:
  std::vector<std::uint8_t> code_;
};

std::optional<std::uint32_t> HubOf(const Program& p, std::string_view name) {
  for (const Symbol& s : p.symbols) {
    if (s.name == name) return s.hubAddress;
  }
  return std::nullopt;
}

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

ImageClock ClockOf(const Program& p) {
  ImageClock clock;
  const auto get = [&](const char* name) -> std::uint32_t {
    auto it = p.constants.find(name);
    return it == p.constants.end() ? 0 : it->second;
  };
  const std::uint32_t setting = get("_CLKMODE");
  if (setting == 0) return clock;
  if (setting & 0x001) return {12'000'000, 0x00};   // RCFAST
  if (setting & 0x002) return {20'000, 0x01};       // RCSLOW
  const std::uint32_t pll = (setting >> 6) & 0x1F;  // PLL1X .. PLL16X, one bit each
  const int oscillator = setting & 0x008 ? 1 : setting & 0x010 ? 2 : setting & 0x020 ? 3 : 0;
  clock.mode =
      static_cast<std::uint8_t>(0x20 | oscillator << 3 | (pll ? 0x40 | (3 + std::countr_zero(pll)) : 0x02));
  const std::uint32_t multiplier = pll ? 1u << std::countr_zero(pll) : 1u;
  if (get("_CLKFREQ")) {
    clock.frequency = get("_CLKFREQ");
  } else if (get("_XINFREQ")) {
    clock.frequency = get("_XINFREQ") * multiplier;
  }
  return clock;
}

AssembleResult AssembleForDebugImage(const std::filesystem::path& path) {
  const std::string name = NameOf(path);
  const FileContents text = ReadRegularFile(name);
  if (!text) return Failure{Diagnostic{name, 0, 0, text.error().Message(name)}};
  return AssembleForDebugImage(*text, path);
}

AssembleResult AssembleForDebugImage(std::string_view bytes, const std::filesystem::path& path) {
  const SourceText decoded(bytes);
  auto assembled = Assemble(decoded.ChipText(), NameOf(path), path.parent_path());
  if (!assembled || assembled->datOffset != 4) return assembled;
  // After a DAT section a PUB line starts a method; plain assembly needs its DAT keyword first.
  const std::string text(bytes);
  for (const std::string& variant : {text + "\nPUB boot\n", "DAT\n" + text + "\nPUB boot\n"}) {
    const SourceText variantText(variant);
    auto again = Assemble(variantText.ChipText(), NameOf(path), path.parent_path());
    if (again && again->datOffset == 8 && again->dat.size() == assembled->dat.size()) return again;
  }
  return assembled;
}

DebugImageResult BuildDebugImage(const Program& source) {
  if (source.cogImage.size() < StubLongs ||
      !std::all_of(source.cogImage.begin(), source.cogImage.begin() + StubLongs,
                   [](std::uint32_t w) { return w == 0; })) {
    return Failure{std::string("the first org must begin with twelve longs of 0 for the debug kernel")};
  }
  // The source's DAT keeps its place in the object, so that its @ values stay right: the method
  // table before it is as long as the source's (methods and objects), every entry the boot method.
  const std::uint32_t entries = source.datOffset / 4 - 1;
  if (entries == 0)
    return Failure{std::string("a top object needs a PUB method; add one (its code is not compiled)")};

  const auto kernelAssembled = Assemble(KernelSource(), std::string(KernelFileName));
  if (!kernelAssembled) return Failure{"the debug kernel: " + kernelAssembled.error().Text()};
  const Program& kernel = *kernelAssembled;

  std::vector<std::uint8_t> object(source.datOffset, 0);
  object.insert(object.end(), source.dat.begin(), source.dat.end());
  object.resize((object.size() + 3) & ~std::size_t{3}, 0);
  const auto kernelOffset = static_cast<std::uint32_t>(object.size());
  object.insert(object.end(), kernel.dat.begin(), kernel.dat.end());
  object.resize((object.size() + 3) & ~std::size_t{3}, 0);
  const auto bootOffset = static_cast<std::uint32_t>(object.size());

  const std::uint32_t code = ImageObjectBase + source.datOffset + source.imageOffset;
  std::string missing;
  auto at = [&](std::string_view name) -> std::uint32_t {
    const auto hub = HubOf(kernel, name);
    if (!hub) {
      missing = std::string(name);
      return 0;
    }
    return ImageObjectBase + kernelOffset + (*hub - kernel.datOffset);
  };
  // What the kernel object's start(code, 0) does: the stub's hub pointers, the stub into the
  // placeholders, the monitor's settings, the monitor, then the program's cog.
  Method boot;
  boot.Push(at("data"));
  boot.Store(at("s_data"));
  boot.Push(at("mailbox"));
  boot.Store(at("s_mbox"));
  boot.Push(code);
  boot.Push(at("stub"));
  boot.Push(StubLongs);
  boot.Op(LongMove);
  boot.Push(code);
  boot.Store(at("program"));
  boot.Push(0);
  boot.Store(at("program_par"));
  boot.Load(0);  // clkfreq
  boot.Push(LineBaud);
  boot.Op(Divide);
  boot.Store(at("bit_time"));
  boot.Load(0);
  boot.Push(LineBaud);
  boot.Op(Divide);
  boot.Store(at("base_bit"));
  // The faster rates' bit times, and the time a new rate waits for its confirmation.
  const std::pair<const char*, std::uint32_t> divided[] = {
      {"rate_0", 2'000'000}, {"rate_1", 1'000'000}, {"rate_2", 921'600},
      {"rate_3", 460'800},   {"rate_4", 230'400},   {"confirm_time", 1000 / RateConfirmMs},
  };
  for (const auto& [name, divisor] : divided) {
    boot.Load(0);
    boot.Push(divisor);
    boot.Op(Divide);
    boot.Store(at(name));
  }
  boot.Load(0);
  boot.Push(PinReportsPerSecond);
  boot.Op(Divide);
  boot.Store(at("report_time"));
  boot.Push(NewCog);
  boot.Push(at("monitor"));
  boot.Push(at("mailbox"));
  boot.Op(CogInit);
  boot.Push(NewCog);
  boot.Push(code);
  boot.Push(0);
  boot.Op(CogInitPush);
  boot.Store(at("debug_cog"));
  boot.Op(ReturnResult);
  if (!missing.empty()) return Failure{"the debug kernel has no label " + missing};

  object.insert(object.end(), boot.Code().begin(), boot.Code().end());
  object.resize((object.size() + 3) & ~std::size_t{3}, 0);
  const auto length = static_cast<std::uint32_t>(object.size());
  Put16(object, 0, length);
  object[2] = static_cast<std::uint8_t>(entries + 1);
  object[3] = 0;  // no objects: the source's are not compiled
  for (std::uint32_t i = 0; i < entries; ++i) {
    Put16(object, 4 + 4 * i, bootOffset);
    Put16(object, 6 + 4 * i, 0);  // no locals
  }

  const std::uint32_t vbase = ImageObjectBase + length;
  const std::uint32_t dbase = vbase + 8;  // the booter's first stack frame
  const std::uint32_t dcurr = dbase + 4;
  if (dcurr + 64 > HubRamBytes) return Failure{std::string("the image does not fit in hub RAM")};

  DebugImage image;
  image.bytes.assign(ImageObjectBase, 0);
  image.bytes.insert(image.bytes.end(), object.begin(), object.end());
  const ImageClock clock = ClockOf(source);
  for (int i = 0; i < 4; ++i)
    image.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(clock.frequency >> (8 * i));
  image.bytes[4] = clock.mode;
  Put16(image.bytes, 6, ImageObjectBase);
  Put16(image.bytes, 8, vbase);
  Put16(image.bytes, 10, dbase);
  Put16(image.bytes, 12, ImageObjectBase + bootOffset);
  Put16(image.bytes, 14, dcurr);
  // The checksum makes the bytes of hub RAM sum to 0 once the booter has added the two longs of
  // its stack frame ($FFF9FFFF twice).
  unsigned sum = 0xEC;
  for (std::uint8_t v : image.bytes) sum += v;
  image.bytes[5] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));

  image.codeAddress = code;
  image.kernelAddress = ImageObjectBase + kernelOffset;
  image.kernelBytes = static_cast<std::uint32_t>(kernel.dat.size());
  image.bootAddress = ImageObjectBase + bootOffset;
  image.bootBytes = static_cast<std::uint32_t>(boot.Code().size());
  return image;
}

}  // namespace virk::pasm
