// stepBack and reverseContinue: the simulated board takes the whole chip back in time.
#include <utility>

#include "adapter.h"

namespace virk::dap {

void Adapter::StepBack(const Request& request) { GoBack(request, BackKind::Step); }

void Adapter::ReverseContinue(const Request& request) { GoBack(request, BackKind::Run); }

// The stop comes at once, before the answer: it waits so that the client hears the answer first.
void Adapter::GoBack(const Request& request, BackKind kind) {
  if (!NeedStopped(request)) return;
  holdingStops_ = true;
  const auto went = virk::GoBack(s_, kind);
  holdingStops_ = false;
  std::vector<Json> stops = std::exchange(heldStops_, {});
  if (!went) {
    Fail(request, went.error());
    return;
  }
  Respond(request);
  if (went->oldest)
    Output("No breakpoint on the way back: the cog stands where the oldest state kept has it.");
  for (Json& body : stops) Send(Event("stopped", std::move(body)));
}

}  // namespace virk::dap
