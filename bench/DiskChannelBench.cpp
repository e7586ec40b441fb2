// The two byte layouts the password dialogs build and read on every attempt.
#include "disk/DiskStatus.h"
#include "disk/PasswordBlock.h"
#include "disk/VendorSecrets.h"
#include "platform/machine/Machine.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

void BM_BuildPasswordBlock(benchmark::State& state) {
    machine::Machine m;
    machine::ScopedCurrent current(m);
    const VendorSecrets secrets = LoadVendorSecrets();
    PasswordBlock block;
    BYTE seed = 0;
    for (auto _ : state) {
        bool ok = BuildPasswordBlock(block, seed++, "Pass1234", secrets.strSignature,
                                     "the name of my first cat");
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(block.bytes);
    }
}
BENCHMARK(BM_BuildPasswordBlock);

void BM_DecodeStatusAnswer(benchmark::State& state) {
    BYTE answer[status_answer::kSize] = {};
    answer[status_answer::kFailedAttempts] = 2;
    answer[status_answer::kLockState] = static_cast<BYTE>(LockState::Locked);
    const char hint[] = "the name of my first cat";
    answer[status_answer::kHintLength] = sizeof hint - 1;
    std::memcpy(answer + status_answer::kHint, hint, sizeof hint - 1);
    DiskStatus status;
    for (auto _ : state) {
        bool ok = DecodeStatusAnswer(answer, status, StatusForm::Full);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_DecodeStatusAnswer);

} // namespace
