// The strong data-file cipher at the cost files are written with: deciphering
// and enciphering 100 MB with the key already derived (goal: under 1 s to
// decipher), beside libsodium's secretstream alone over the same chunks, and
// the password hash alone (goal: about 0.5 s), beside libsodium's Argon2id
// called directly with the same cost.
#include "notebook/NbCrypt.h"
#include "notebook/NbStrongCipher.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kTextSize = std::size_t{100} << 20;
const std::string kPassword = "correct horse battery staple";

const std::string &Text() {
  static const std::string text = [] {
    std::string s = "<!--*NB*1*-->\r\n";
    std::mt19937 rng(3);
    s.resize(kTextSize);
    for (std::size_t i = 15; i < s.size(); ++i)
      s[i] = static_cast<char>(' ' + rng() % 90);
    return s;
  }();
  return text;
}

// Made once, at the real cost; its key then stays in the cache.
const std::string &StrongFile() {
  static const std::string file = NbStrongEncipher(Text(), kPassword);
  return file;
}

void BM_StrongDecipher100MB(benchmark::State &state) {
  const std::string &file = StrongFile();
  std::string work = file;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data(), file.data(), file.size());
    state.ResumeTiming();
    benchmark::DoNotOptimize(NbStrongDecipherInPlace(work.data(), work.size(), kPassword));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_StrongDecipher100MB)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_StrongEncipher100MB(benchmark::State &state) {
  StrongFile(); // the key in the cache
  for (auto _ : state)
    benchmark::DoNotOptimize(NbStrongEncipher(Text(), kPassword).size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextSize));
}
BENCHMARK(BM_StrongEncipher100MB)->Unit(benchmark::kMillisecond)->MinTime(2);

// libsodium's pull over the same 64 KiB chunks into a buffer of their own:
// the floor our reader's framing, checks and copies sit on.
void BM_SecretstreamPull100MB(benchmark::State &state) {
  if (sodium_init() < 0) state.SkipWithError("libsodium did not start");
  unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
  crypto_secretstream_xchacha20poly1305_keygen(key);
  unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
  crypto_secretstream_xchacha20poly1305_state push;
  crypto_secretstream_xchacha20poly1305_init_push(&push, header, key);
  const std::string &text = Text();
  const std::size_t chunk = kNbStrongChunkSize,
                    extra = crypto_secretstream_xchacha20poly1305_ABYTES;
  std::vector<unsigned char> cipher(text.size() + (text.size() / chunk + 1) * extra);
  std::size_t out = 0;
  for (std::size_t at = 0; at < text.size(); at += chunk) {
    const std::size_t n = std::min(chunk, text.size() - at);
    const unsigned char tag = at + n == text.size()
                                  ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                  : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
    crypto_secretstream_xchacha20poly1305_push(
        &push, cipher.data() + out, nullptr,
        reinterpret_cast<const unsigned char *>(text.data() + at), n, nullptr, 0, tag);
    out += n + extra;
  }
  std::vector<unsigned char> plain(text.size());
  for (auto _ : state) {
    crypto_secretstream_xchacha20poly1305_state pull;
    crypto_secretstream_xchacha20poly1305_init_pull(&pull, header, key);
    std::size_t in = 0, done = 0;
    while (in < out) {
      const std::size_t n = std::min(chunk + extra, out - in);
      unsigned long long length = 0;
      unsigned char tag = 0;
      if (crypto_secretstream_xchacha20poly1305_pull(&pull, plain.data() + done, &length, &tag,
                                                     cipher.data() + in, n, nullptr, 0) != 0)
        state.SkipWithError("pull failed");
      in += n;
      done += length;
    }
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out));
}
BENCHMARK(BM_SecretstreamPull100MB)->Unit(benchmark::kMillisecond)->MinTime(2);

// One key derived at the cost new files get: what opening a notebook costs
// once (the cache serves its other files).
void BM_PasswordHash(benchmark::State &state) {
  const TNbStrongCost cost = NbStrongCipherCost();
  for (auto _ : state) {
    NbForgetDerivedKeys();
    benchmark::DoNotOptimize(NbStrongEncipher("", kPassword).size());
  }
  state.counters["passes"] = cost.Passes;
  state.counters["MiB"] = cost.MemoryKiB / 1024.0;
}
BENCHMARK(BM_PasswordHash)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_Argon2idAlone(benchmark::State &state) {
  if (sodium_init() < 0) state.SkipWithError("libsodium did not start");
  const TNbStrongCost cost = NbStrongCipherCost();
  unsigned char salt[crypto_pwhash_SALTBYTES] = {};
  unsigned char out[64];
  for (auto _ : state) {
    if (crypto_pwhash(out, sizeof out, kPassword.data(), kPassword.size(), salt, cost.Passes,
                      std::size_t{cost.MemoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
      state.SkipWithError("out of memory");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Argon2idAlone)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

BENCHMARK_MAIN();
