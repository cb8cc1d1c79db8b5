// Throughput of every CRC-32 kernel that this processor runs, beside the
// public CRC-32 libraries: zlib's crc32, and libdeflate's and ISA-L's where
// they were found when building. By default each benchmark is repeated, the
// repetitions of all of them run in random order, so that a burst of load
// from elsewhere on the machine touches all alike, and the median of each
// is reported; the table at the end gives each median in GB/s with its
// ratio to the fastest library at that size, a row for each size. Google
// Benchmark's own flags override those defaults; --sizes=LIST chooses the
// sizes, a list separated by commas of byte counts and ranges FIRST-LAST/STEP
// (--sizes=64-4096/16,8192,1048576 walks every 16 bytes up to 4 KiB).
//
// --paired=A/B,C/D times kernels in pairs instead (the names of kernels or
// libraries): within each round, at each size, A and B are timed back to
// back on the same bytes in the order A, B, B, A, B, A, A, B, so that
// whatever drifts during a round weighs on both alike, and the round's
// ratio is B's time over A's, A's speed as a multiple of B's. It prints the
// median of --rounds such rounds (21 unless told) for each pair and size,
// one line each. Clock time varies from one process to the next by several
// per cent where ratios of a pair do not, so bench/compare runs several
// processes and takes the median of theirs; a pair of one kernel with
// itself shows what is left of the noise.
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dispatch.h"

#if defined(TALLIX_BENCH_LIBDEFLATE)
#include <libdeflate.h>
#endif
#if defined(TALLIX_BENCH_ISAL)
#include <isa-l/crc.h>
#endif
#if defined(TALLIX_BENCH_ISAL_BY8_02)
// ISA-L's 128-bit AVX folding, which its dispatcher passes over where the
// processor has 512-bit folding: exported beside crc32_gzip_refl on x86,
// with the same arguments, though its header does not declare it.
extern "C" std::uint32_t crc32_gzip_refl_by8_02(std::uint32_t init_crc, const unsigned char* buf, std::uint64_t len);
#endif

namespace {

// The libraries complement the register themselves; undoing that makes them
// kernels like the others at the cost of two instructions a call.
std::uint32_t zlib_kernel(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return ~static_cast<std::uint32_t>(::crc32_z(~reg, data, size));
}

#if defined(TALLIX_BENCH_LIBDEFLATE)
std::uint32_t libdeflate_kernel(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return ~::libdeflate_crc32(~reg, data, size);
}
#endif

#if defined(TALLIX_BENCH_ISAL)
std::uint32_t isal_kernel(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return ~::crc32_gzip_refl(~reg, data, size);
}
#endif

#if defined(TALLIX_BENCH_ISAL_BY8_02)
std::uint32_t isal_by8_02_kernel(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return ~::crc32_gzip_refl_by8_02(~reg, data, size);
}

// It needs what tallix's own 128-bit AVX kernel needs.
bool runs_pclmulqdq_avx()
{
    const auto kernels = crc32_kernels();
    return std::any_of(kernels.begin(), kernels.end(), [](const crc32_kernel_info& kernel) {
        return std::string(kernel.name) == "pclmulqdq_avx" && kernel.supported;
    });
}
#endif

std::vector<crc32_kernel_info> libraries()
{
    std::vector<crc32_kernel_info> found = {{"zlib", zlib_kernel, true}};
#if defined(TALLIX_BENCH_LIBDEFLATE)
    found.push_back({"libdeflate", libdeflate_kernel, true});
#endif
#if defined(TALLIX_BENCH_ISAL)
    found.push_back({"isa-l", isal_kernel, true});
#endif
#if defined(TALLIX_BENCH_ISAL_BY8_02)
    found.push_back({"isa-l-by8_02", isal_by8_02_kernel, runs_pclmulqdq_avx()});
#endif
    return found;
}

// The powers of two, and lengths between them that leave a kernel a
// remainder of every kind after its full-width steps: a vector and a half,
// three and a half, and whole steps with odd vectors, lanes and bytes over.
constexpr std::int64_t DEFAULT_SIZES[] = {64, 96, 160, 224, 256, 416, 1000, 1 << 10, 4 << 10, 16 << 10, 1 << 20};

// Used unless the command line says otherwise.
const char* const DEFAULT_FLAGS[] = {
    "--benchmark_repetitions=9",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_min_time=0.05",
};

std::vector<unsigned char> sample_data(std::size_t size)
{
    std::vector<unsigned char> data(size);
    // The same bytes on every run.
    std::mt19937 generator(1); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    for (auto& byte : data) {
        byte = static_cast<unsigned char>(generator());
    }
    return data;
}

// Clears the upper halves of the vector registers where the processor has
// them. A library's 512-bit code (ISA-L's) may return with them dirty, and
// until AVX code clears them, legacy-encoded SSE code such as the pclmulqdq
// kernel runs at about half its speed: whatever is timed after it would be
// timed slow. Called before each timed loop, never inside one.
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx")]] void clear_upper_vector_state_with_avx()
{
    _mm256_zeroupper();
}
#endif

void clear_upper_vector_state()
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx")) {
        clear_upper_vector_state_with_avx();
    }
#endif
}

void run_kernel(benchmark::State& state, crc32_kernel kernel)
{
    std::vector<unsigned char> data = sample_data(static_cast<std::size_t>(state.range(0)));
    // A kernel that disagrees with the byte loop would be timed for nothing.
    if (kernel(0x12345678, data.data(), data.size()) != crc32_bytewise(0x12345678, data.data(), data.size())) {
        state.SkipWithError("wrong CRC-32");
        return;
    }
    // Each call starts from the last one's register, as file_crc32 chains
    // its blocks.
    std::uint32_t reg = 0xFFFFFFFF;
    clear_upper_vector_state();
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): Google Benchmark's loop
        reg = kernel(reg, data.data(), data.size());
        benchmark::DoNotOptimize(reg);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

std::string size_label(std::int64_t size)
{
    return size % (1 << 20) == 0 ? std::to_string(size >> 20) + " MiB"
           : size % 1024 == 0    ? std::to_string(size >> 10) + " KiB"
                                 : std::to_string(size) + " B";
}

// The console report cut to one line per benchmark (the median, where
// repeated), then the table of medians and ratios, and the kernels not run.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    ratio_reporter(std::vector<std::int64_t> sizes, std::vector<std::string> kernels,
                   std::vector<std::string> libraries, std::vector<std::string> not_run)
        : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular), sizes_(std::move(sizes)),
          kernels_(std::move(kernels)), libraries_(std::move(libraries)), not_run_(std::move(not_run))
    {}

    void ReportRuns(const std::vector<Run>& reports) override
    {
        std::vector<Run> summaries;
        for (const Run& run : reports) {
            if (run.repetitions > 1 ? run.aggregate_name == "median" : run.run_type == Run::RT_Iteration) {
                summaries.push_back(run);
                auto rate = run.counters.find("bytes_per_second");
                if (!run.error_occurred && rate != run.counters.end()) {
                    gb_per_s_[run.run_name.function_name][std::stoll(run.run_name.args)] = rate->second.value / 1e9;
                }
            }
        }
        ConsoleReporter::ReportRuns(summaries);
    }

    void Finalize() override
    {
        std::vector<std::string> names;
        for (const std::vector<std::string>* group : {&kernels_, &libraries_}) {
            for (const std::string& name : *group) {
                // Nothing for a benchmark that the filter left out.
                if (gb_per_s_.contains(name)) {
                    names.push_back(name);
                }
            }
        }
        std::printf("\nCRC-32: median GB/s, and ratio to the fastest library at each size\n%-9s", "");
        for (const std::string& name : names) {
            std::printf(" %*s", column_width(name), name.c_str());
        }
        std::printf("\n");
        for (std::int64_t size : sizes_) {
            print_row(size, names);
        }
        for (const std::string& name : not_run_) {
            std::printf("%-20snot run: this processor or its system lacks the instructions\n", name.c_str());
        }
    }

private:
    static int column_width(const std::string& name) { return std::max(13, static_cast<int>(name.size())); }

    double rate(const std::string& name, std::int64_t size) const
    {
        auto kernel = gb_per_s_.find(name);
        if (kernel == gb_per_s_.end()) {
            return 0;
        }
        auto found = kernel->second.find(size);
        return found == kernel->second.end() ? 0 : found->second;
    }

    void print_row(std::int64_t size, const std::vector<std::string>& names) const
    {
        double best_library = 0;
        for (const std::string& library : libraries_) {
            best_library = std::max(best_library, rate(library, size));
        }
        std::printf("%-9s", size_label(size).c_str());
        for (const std::string& name : names) {
            double own = rate(name, size);
            char cell[32];
            if (own == 0) {
                std::snprintf(cell, sizeof cell, "-");
            } else if (best_library == 0) {
                std::snprintf(cell, sizeof cell, "%7.2f", own);
            } else {
                std::snprintf(cell, sizeof cell, "%7.2f %5.2fx", own, own / best_library);
            }
            std::printf(" %*s", column_width(name), cell);
        }
        std::printf("\n");
    }

    std::vector<std::int64_t> sizes_;
    std::vector<std::string> kernels_;
    std::vector<std::string> libraries_;
    std::vector<std::string> not_run_;
    // GB/s by benchmark name and size.
    std::map<std::string, std::map<std::int64_t, double>> gb_per_s_;
};

// Registers the entries that this processor runs, at every size; returns
// their names, and adds the others' to not_run.
std::vector<std::string> register_all(const std::vector<crc32_kernel_info>& entries,
                                      const std::vector<std::int64_t>& sizes, std::vector<std::string>& not_run)
{
    std::vector<std::string> names;
    for (const crc32_kernel_info& entry : entries) {
        if (!entry.supported) {
            not_run.emplace_back(entry.name);
            continue;
        }
        names.emplace_back(entry.name);
        benchmark::internal::Benchmark* benchmark =
            benchmark::RegisterBenchmark(entry.name, run_kernel, entry.function);
        for (std::int64_t size : sizes) {
            benchmark->Arg(size);
        }
    }
    return names;
}

// The first item of a list separated by commas, taken off the list.
std::string_view take_item(std::string_view& list)
{
    const std::size_t comma = std::min(list.find(','), list.size());
    const std::string_view item = list.substr(0, comma);
    list.remove_prefix(std::min(comma + 1, list.size()));
    return item;
}

// The sizes that --sizes= lists, or nothing for a list that does not parse.
std::optional<std::vector<std::int64_t>> parse_sizes(std::string_view list)
{
    std::vector<std::int64_t> sizes;
    while (!list.empty()) {
        const std::string item(take_item(list));
        long long first = 0;
        long long last = 0;
        long long step = 0;
        int end = 0;
        if (std::sscanf(item.c_str(), "%lld-%lld/%lld%n", &first, &last, &step, &end) == 3 &&
            end == static_cast<int>(item.size()) && first > 0 && step > 0 && last >= first) {
            for (long long size = first; size <= last; size += step) {
                sizes.push_back(size);
            }
        } else if (std::sscanf(item.c_str(), "%lld%n", &first, &end) == 1 && end == static_cast<int>(item.size()) &&
                   first > 0) {
            sizes.push_back(first);
        } else {
            return std::nullopt;
        }
    }
    if (sizes.empty()) {
        return std::nullopt;
    }
    return sizes;
}

// The clock of paired timing: the processor's cycle counter where Linux
// lets this process count its cycles, else the time-stamp counter, which
// ticks at a fixed rate (a virtual machine without performance counters
// has only that), else the system's steady clock.
class pair_clock {
public:
    pair_clock()
    {
        perf_event_attr attributes{};
        attributes.type = PERF_TYPE_HARDWARE;
        attributes.size = sizeof attributes;
        attributes.config = PERF_COUNT_HW_CPU_CYCLES;
        attributes.exclude_kernel = 1;
        attributes.exclude_hv = 1;
        cycles_ = static_cast<int>(syscall(SYS_perf_event_open, &attributes, 0, -1, -1, 0));
        std::uint64_t count = 0;
        if (cycles_ >= 0 && read(cycles_, &count, sizeof count) != sizeof count) {
            close(cycles_);
            cycles_ = -1;
        }
    }
    pair_clock(const pair_clock&) = delete;
    pair_clock& operator=(const pair_clock&) = delete;
    ~pair_clock()
    {
        if (cycles_ >= 0) {
            close(cycles_);
        }
    }

    [[nodiscard]] const char* name() const
    {
#if defined(__x86_64__) || defined(__i386__)
        return cycles_ >= 0 ? "cycles" : "time-stamp counter";
#else
        return cycles_ >= 0 ? "cycles" : "steady clock, ns";
#endif
    }

    // The count once every instruction before has finished, and before any
    // after it starts.
    [[nodiscard]] std::uint64_t now() const
    {
        if (cycles_ >= 0) {
            std::uint64_t count = 0;
            // The constructor's read succeeded; a later one does not fail.
            (void)!read(cycles_, &count, sizeof count);
            return count;
        }
#if defined(__x86_64__) || defined(__i386__)
        unsigned processor = 0;
        _mm_lfence();
        const std::uint64_t ticks = __rdtscp(&processor);
        _mm_lfence();
        return ticks;
#else
        return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
    }

private:
    int cycles_ = -1;
};

struct kernel_pair {
    std::string label;
    crc32_kernel first;
    crc32_kernel second;
};

// The pairs that --paired= lists, by the names of entries that run here,
// or nothing for a list that names anything else.
std::optional<std::vector<kernel_pair>> parse_pairs(std::string_view list,
                                                    const std::vector<crc32_kernel_info>& entries)
{
    auto find = [&entries](std::string_view name) -> crc32_kernel {
        for (const crc32_kernel_info& entry : entries) {
            if (entry.supported && name == entry.name) {
                return entry.function;
            }
        }
        return nullptr;
    };
    std::vector<kernel_pair> pairs;
    while (!list.empty()) {
        std::string_view item = take_item(list);
        std::size_t slash = item.find('/');
        if (slash == std::string_view::npos) {
            return std::nullopt;
        }
        kernel_pair pair = {std::string(item), find(item.substr(0, slash)), find(item.substr(slash + 1))};
        if (pair.first == nullptr || pair.second == nullptr) {
            return std::nullopt;
        }
        pairs.push_back(std::move(pair));
    }
    if (pairs.empty()) {
        return std::nullopt;
    }
    return pairs;
}

// Each timed stretch makes about this many bytes' worth of calls, long
// beside the clock's own cost at every size, and at least this many calls,
// so that a long one's start, which waits on its first loads, and what else
// the machine did meanwhile weigh less.
constexpr std::size_t BATCH_BYTES = 1 << 18;
constexpr std::size_t LEAST_CALLS = 8;

std::uint64_t time_calls(const pair_clock& clock, crc32_kernel kernel, const std::vector<unsigned char>& data,
                         std::uint32_t& reg)
{
    const std::size_t calls = std::max(LEAST_CALLS, BATCH_BYTES / data.size());
    clear_upper_vector_state();
    const std::uint64_t start = clock.now();
    for (std::size_t call = 0; call < calls; ++call) {
        reg = kernel(reg, data.data(), data.size());
    }
    const std::uint64_t end = clock.now();
    benchmark::DoNotOptimize(reg);
    return end - start;
}

// One round of a pair on data: a stretch of each kernel untimed, so that
// neither meets the data, its code or its branches cold, nor the first timed
// stretch the only one to follow the set-up; then stretches timed in the
// order first, second, second, first, and second, first, first, second,
// whose places have the same sum and the same sum of squares for both, so
// that a drift within the round, straight or curved (a clock settling after
// the pair before), weighs on both alike: in the first order alone, a kernel
// paired with itself came out slower in the middle places at most lengths
// (bench/README.md). The second's time over the first's.
double round_ratio(const pair_clock& clock, const kernel_pair& pair, const std::vector<unsigned char>& data)
{
    std::uint32_t reg = 0xFFFFFFFF;
    const crc32_kernel kernels[2] = {pair.first, pair.second};
    std::uint64_t times[2] = {0, 0};
    for (int which : {0, 1}) {
        (void)time_calls(clock, kernels[which], data, reg);
    }
    for (int which : {0, 1, 1, 0, 1, 0, 0, 1}) {
        times[which] += time_calls(clock, kernels[which], data, reg);
    }
    return static_cast<double>(times[1]) / static_cast<double>(times[0]);
}

double median(std::vector<double> values)
{
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Times the pairs at every size, round after round, each round over every
// size and pair in turn, and prints the median ratio of each pair and
// size. The first round warms the caches and is not counted.
int time_pairs(const std::vector<kernel_pair>& pairs, const std::vector<std::int64_t>& sizes, int rounds)
{
    std::vector<std::vector<unsigned char>> samples;
    for (std::int64_t size : sizes) {
        samples.push_back(sample_data(static_cast<std::size_t>(size)));
        const std::vector<unsigned char>& data = samples.back();
        const std::uint32_t expected = crc32_bytewise(0x12345678, data.data(), data.size());
        for (const kernel_pair& pair : pairs) {
            if (pair.first(0x12345678, data.data(), data.size()) != expected ||
                pair.second(0x12345678, data.data(), data.size()) != expected) {
                std::fprintf(stderr, "%s: wrong CRC-32 at %lld bytes\n", pair.label.c_str(),
                             static_cast<long long>(size));
                return 1;
            }
        }
    }
    const pair_clock clock;
    std::vector<std::vector<double>> ratios(pairs.size() * sizes.size());
    for (int round = 0; round <= rounds; ++round) {
        for (std::size_t size = 0; size < sizes.size(); ++size) {
            for (std::size_t pair = 0; pair < pairs.size(); ++pair) {
                const double ratio = round_ratio(clock, pairs[pair], samples[size]);
                if (round > 0) {
                    ratios[pair * sizes.size() + size].push_back(ratio);
                }
            }
        }
    }
    std::printf("# %s; each pair A/B, size, A's speed over B's: the median of %d rounds\n", clock.name(), rounds);
    for (std::size_t pair = 0; pair < pairs.size(); ++pair) {
        for (std::size_t size = 0; size < sizes.size(); ++size) {
            std::printf("%s %lld %.5f\n", pairs[pair].label.c_str(), static_cast<long long>(sizes[size]),
                        median(ratios[pair * sizes.size() + size]));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr std::string_view SIZES_FLAG = "--sizes=";
    constexpr std::string_view PAIRED_FLAG = "--paired=";
    constexpr std::string_view ROUNDS_FLAG = "--rounds=";
    std::vector<std::int64_t> sizes(std::begin(DEFAULT_SIZES), std::end(DEFAULT_SIZES));
    std::optional<std::string_view> paired;
    int rounds = 21;
    std::vector<char*> arguments = {argv[0]};
    for (const char* flag : DEFAULT_FLAGS) {
        arguments.push_back(const_cast<char*>(flag)); // NOLINT(cppcoreguidelines-pro-type-const-cast)
    }
    for (char* argument : std::span(argv + 1, argv + argc)) {
        const std::string_view flag(argument);
        if (flag.starts_with(PAIRED_FLAG)) {
            paired = flag.substr(PAIRED_FLAG.size());
        } else if (flag.starts_with(ROUNDS_FLAG)) {
            rounds = std::atoi(argument + ROUNDS_FLAG.size());
            if (rounds <= 0) {
                std::fprintf(stderr, "%s: --rounds takes a positive count\n", argv[0]);
                return 2;
            }
        } else if (flag.starts_with(SIZES_FLAG)) {
            std::optional<std::vector<std::int64_t>> listed = parse_sizes(flag.substr(SIZES_FLAG.size()));
            if (!listed) {
                std::fprintf(stderr, "%s: sizes are byte counts and ranges FIRST-LAST/STEP, separated by commas\n",
                             argv[0]);
                return 2;
            }
            sizes = std::move(*listed);
        } else {
            arguments.push_back(argument);
        }
    }
    std::vector<crc32_kernel_info> kernels(crc32_kernels().begin(), crc32_kernels().end());
    if (paired) {
        std::vector<crc32_kernel_info> entries = kernels;
        for (const crc32_kernel_info& library : libraries()) {
            entries.push_back(library);
        }
        std::optional<std::vector<kernel_pair>> pairs = parse_pairs(*paired, entries);
        if (!pairs) {
            std::fprintf(stderr, "%s: pairs are A/B, separated by commas, of kernels or libraries that run here\n",
                         argv[0]);
            return 2;
        }
        return time_pairs(*pairs, sizes, rounds);
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 2;
    }

    std::vector<std::string> not_run;
    std::vector<std::string> kernel_names = register_all(kernels, sizes, not_run);
    std::vector<std::string> library_names = register_all(libraries(), sizes, not_run);
    ratio_reporter reporter(std::move(sizes), std::move(kernel_names), std::move(library_names), std::move(not_run));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
