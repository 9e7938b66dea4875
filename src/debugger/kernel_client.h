#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/result.h"
#include "core/debug_state.h"
#include "link/protocol.h"
#include "link/report.h"
#include "ports/serial_device.h"
#include "ports/services.h"

namespace virk {

using HubBlockData = std::array<std::uint8_t, HubBlockBytes>;

enum class LinkErrorKind {
  NoLink,       // no port is open, or it went away during the exchange
  ShortAnswer,  // the kernel sent fewer bytes than the answer has within its time
};
struct LinkError {
  LinkErrorKind kind = LinkErrorKind::NoLink;
  int received = 0;  // ShortAnswer: the bytes that did come
};
template <class T>
using LinkResult = Result<T, LinkError>;

// What the kernel said to the probe; a kernel that stays silent has version 0 and
// no features, and gets the plain protocol.
struct KernelFeatures {
  int version = 0;
  std::uint32_t bits = 0;
  [[nodiscard]] bool Has(KernelFeature feature) const {
    return (bits & static_cast<std::uint32_t>(feature)) != 0;
  }
};

// The debug kernel's protocol over one serial device, as typed exchanges. It owns
// the device and notices when it goes away or stops taking bytes; it shows nothing.
// Commands without an answer fail only for want of a link.
class KernelClient {
 public:
  class Observer {
   public:
    virtual ~Observer() = default;
    // The device went away and the link is closed; LinkFaultChanged follows.
    virtual void LinkLost() {}
    // Every fault set, Lost and NotResponding also when they were already so (a
    // command refused for a lost link tells it again), None only after another.
    virtual void LinkFaultChanged(LinkFault before, LinkFault now) = 0;
  };

  // The clock is taken from services at each wait: front ends hand it in late.
  explicit KernelClient(const Services& services) : services_(services) {}

  void SetObserver(Observer* observer) { observer_ = observer; }

  // A device that was just opened becomes the link; the fault it had is mended.
  void Attach(std::unique_ptr<SerialDevice> device);
  // Closes the link the user's way: no fault remains.
  void Detach();
  // The device has gone: the link closes and the fault is Lost until the next Attach.
  void MarkLost();
  [[nodiscard]] bool Connected() const { return device_ != nullptr; }
  [[nodiscard]] SerialDevice* Device() const { return device_.get(); }
  [[nodiscard]] LinkFault Fault() const { return fault_; }
  // After a loss, tells the fault again (the observer shows it) and returns true.
  [[nodiscard]] bool RefusedForLoss();

  // Transfers. Each one that finds the device gone closes the link (MarkLost).
  int BytesWaiting();
  bool Write(const std::uint8_t* data, std::size_t count);
  void Read(std::uint8_t* buffer, std::size_t count);
  // Blocks until input comes or ms pass; true when some came. A device that cannot
  // wait has the clock wait for it.
  bool WaitForInput(int ms);
  // Drops what is waiting (up to the io buffer's size).
  void Flush();

  // The exchanges that have an answer.
  [[nodiscard]] LinkResult<CogWords> Dump();
  [[nodiscard]] LinkResult<HubBlockData> ReadHub(std::uint32_t address);
  // The hub address of the code, when the kernel answers.
  [[nodiscard]] LinkResult<std::uint32_t> Info();
  // Asks whether the kernel speaks the extensions and keeps its answer until the next
  // probe or link; a silent or unknown answer leaves no features.
  KernelFeatures Probe();
  [[nodiscard]] const KernelFeatures& Features() const { return features_; }
  // `count` longs of cog RAM from `address` on (1 to MaxCogLongsRead; needs Reads).
  [[nodiscard]] LinkResult<std::vector<std::uint32_t>> ReadCog(int address, int count);
  // `count` bytes of hub RAM from `address` on (1 to IoBufferBytes; needs Reads).
  [[nodiscard]] LinkResult<std::vector<std::uint8_t>> ReadHubBytes(std::uint32_t address, int count);
  // The sum of each block of cog RAM (needs CogSums).
  [[nodiscard]] LinkResult<std::array<std::uint32_t, CogSumBlocks>> CogSums();
  // The sums of `blocks` blocks from `first` on (needs SumRuns).
  [[nodiscard]] LinkResult<std::vector<std::uint32_t>> CogSumRun(int first, int blocks);
  // After the probe: goes over to the fastest rate of LineRates up to `most` (0: any) that the
  // kernel can time and the device can take, both sides confirming it. Returns the rate in
  // force afterwards; a refusal, silence or a confirmation that does not come leaves 115200.
  int NegotiateRate(int most);
  [[nodiscard]] int LineRate() const { return lineRate_; }
  // The faster line failed (an answer short or not adding up): both sides go back to 115200.
  // The device goes first; a byte the kernel hears as a broken frame at its faster rate brings
  // it back too, and whatever was coming is dropped. Nothing at the standard rate.
  void FallBack();
  // The device back at 115200 without a word to the kernel, for a load through the ROM.
  void ForgetRate();
  // The cog addresses written ("b", "w") since the last full dump or since this was
  // last taken: what a read of the changes must read besides the instruction's own.
  std::bitset<CogLongs> TakeWritten() { return std::exchange(written_, {}); }

  // The commands the kernel answers later, with a break report, or never.
  LinkResult<void> Send(KernelLetter letter, std::uint32_t argument);
  LinkResult<void> Plant(int address) {
    return Send(KernelLetter::Break, static_cast<std::uint32_t>(address));
  }
  LinkResult<void> Run(int address) { return Send(KernelLetter::Run, static_cast<std::uint32_t>(address)); }
  LinkResult<void> Step(int address) { return Send(KernelLetter::Step, static_cast<std::uint32_t>(address)); }
  // The kernel carries out `word` in place of the long at address.
  LinkResult<void> StepWord(int address, std::uint32_t word);
  LinkResult<void> WriteLong(int address, std::uint32_t value);
  // Sets the long that "w" and "e" use, low half then high half.
  LinkResult<void> LoadLong(std::uint32_t value);
  // The bare stop byte, which breaks into a running cog.
  LinkResult<void> Stop() { return SendControl(ControlByte::Stop); }
  // "p": the kernel resets the cog to the program as loaded and holds it.
  LinkResult<void> Restart() { return Send(KernelLetter::Stop, 0); }
  // The byte that starts every load.
  LinkResult<void> Attention() { return SendControl(ControlByte::Attention); }

  // One report of those the kernel sends while the cog runs: with 3 or fewer bytes
  // waiting nothing is read (kind None); a pin report's INA is read without asking
  // whether it has come (bytes that do not come count as 0).
  Report ReadReport();

 private:
  // What an exchange's answer is: its length, the longest it may take, how much of
  // it will do, and how much of it to read (0: all that came).
  struct Answer {
    int bytes = 0;
    int boundMs = 0;
    int acceptBytes = 0;
    int readBytes = 0;
  };
  LinkResult<void> Exchange(const Answer& answer, KernelLetter letter, std::uint32_t argument);
  // One "n" exchange: the answer's long, or nothing.
  std::optional<std::uint32_t> RateExchange(std::uint32_t argument, int boundMs);
  // Whether a dump taken at a faster rate adds up to the kernel's block sums.
  bool DumpAddsUp(const CogWords& words);
  LinkResult<void> SendControl(ControlByte value);
  void SetFault(LinkFault fault);
  void DropIfLost();
  int AwaitAnswer(int answerBytes, int boundMs);
  std::uint32_t ReadLong();

  const Services& services_;
  Observer* observer_ = nullptr;
  std::unique_ptr<SerialDevice> device_;
  LinkFault fault_ = LinkFault::None;
  KernelFeatures features_;
  int lineRate_ = StandardLineRate;
  std::bitset<CogLongs> written_;
  std::array<std::uint8_t, IoBufferBytes> io_{};
};

}  // namespace virk
