// What the program pays at start for its own work: the application context,
// and the shell's page scripts.
#include <benchmark/benchmark.h>

#include "shell/core/app_core.h"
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

}  // namespace
