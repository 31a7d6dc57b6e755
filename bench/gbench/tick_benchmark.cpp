// The poll of an empty clipboard on the real X11 clipboard of the display: the clipboard's
// own question (X11Clipboard::hasFormat) and the whole tick of the program's watcher, with
// the program's real parts (the Qt host, the main window) in this process, beside the one
// GetSelectionOwner round trip of a bare polling program. Runs from a copy of itself in a
// temporary folder, where the program's settings file lands.
#include "bench/support/InProcess.h"
#include "host/x11/X11Clipboard.h"
#include "tests/kit/X11.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

InProcessProgram* program = nullptr;

void BM_HasFormatOnEmptyClipboard(benchmark::State& state) {
    const auto clipboard = host::X11Clipboard::connect();
    if (!clipboard) {
        state.SkipWithError("no X display");
        return;
    }
    clipboard->clear();
    for (auto _ : state)
        benchmark::DoNotOptimize(clipboard->hasFormat(host::ClipFormat::Text));
    state.SetLabel("vs BM_SelectionOwnerRoundTrip");
    if (clipboard->hasFormat(host::ClipFormat::Text))
        state.SkipWithError("the clipboard was not empty");
}
BENCHMARK(BM_HasFormatOnEmptyClipboard)->Unit(benchmark::kMicrosecond);

// The reference: the one round trip a bare polling program makes, GetSelectionOwner.
void BM_SelectionOwnerRoundTrip(benchmark::State& state) {
    const x11::Connection x;
    if (!x.ok()) {
        state.SkipWithError("no X display");
        return;
    }
    xcb_connection_t* c = x.get();
    const xcb_atom_t clipboard = x.atom("CLIPBOARD");
    for (auto _ : state)
        std::free(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
}
BENCHMARK(BM_SelectionOwnerRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_IdleTick(benchmark::State& state) {
    if (!program) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state)
        program->tick();
    state.SetLabel("vs BM_SelectionOwnerRoundTrip");
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!InProcessProgram::prepare(argv))
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    InProcessProgram started;
    if (started.start())
        program = &started;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
