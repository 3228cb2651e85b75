// What the program pays for its own work: at start, the application context
// and the shell's page scripts; then, for each page request, the shell's
// handling of the raw message up to its refusal.
#include <benchmark/benchmark.h>

#include "shell/core/app_core.h"
#include "shell/core/page_message.h"
#include "src/context/application_context.h"

namespace {

void BuildApplicationContext(benchmark::State& state) {
  for (auto _ : state) {
    orvelane::ApplicationContext context = orvelane::build_application_context(orvelane::EmbeddedAssetTable{});
    benchmark::DoNotOptimize(context);
  }
}
BENCHMARK(BuildApplicationContext);

void BuilderWithDefaults(benchmark::State& state) {
  for (auto _ : state) {
    kiosque::Builder builder = kiosque::Builder::with_defaults();
    benchmark::DoNotOptimize(builder);
  }
}
BENCHMARK(BuilderWithDefaults);

// The message that the page bridge sends for invoke("bench_1").
void HandlePageMessage(benchmark::State& state) {
  orvelane::ApplicationContext context;
  context.permissionAuthority = orvelane::build_permission_authority();
  auto app = kiosque::make_app_core(kiosque::Builder::with_defaults(), std::move(context));
  kiosque::build_plugins_and_states(*app);
  std::string message = R"({"cmd":"bench_1","payload":{},"options":{"headers":{"Kiosque-Invoke-Key":")" +
                        app->invokeKey.text + R"("}}})";
  kiosque::MessageSource source{"http://127.0.0.1:47831/tarvin/", "main", "main"};
  for (auto _ : state) {
    std::optional<kiosque::Reply> reply = kiosque::handle_page_message(*app, message, source);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(HandlePageMessage);

}  // namespace
