// One suite run against every CRC-32 kernel in the table, each compared with
// the byte loop; kernels that this processor cannot run are skipped, by name.
#include "dispatch.h"
#include "fold.h"
#include "powers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../random_bytes.h"
#include "runs_here.h"

// Failure messages name the kernel.
void PrintTo(const crc32_kernel_info& kernel, std::ostream* out)
{
    *out << kernel.name;
}

namespace {

// Memory that ends at an inaccessible page, so that a kernel that reads past
// the end of its data faults at once instead of passing by luck.
class guarded_buffer {
public:
    explicit guarded_buffer(std::size_t capacity)
    {
        std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        usable_ = (capacity + page - 1) / page * page;
        mapped_ = usable_ + page;
        // An anonymous mapping takes no file, and -1 is the descriptor to say so.
        // cppcheck-suppress invalidFunctionArg
        void* memory = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(memory, MAP_FAILED);
        base_ = static_cast<unsigned char*>(memory);
        EXPECT_EQ(::mprotect(base_ + usable_, page, PROT_NONE), 0);
    }
    ~guarded_buffer() { ::munmap(base_, mapped_); }
    guarded_buffer(const guarded_buffer&) = delete;
    guarded_buffer& operator=(const guarded_buffer&) = delete;

    // Copies the first size bytes of data to end slack bytes before the
    // guard page and returns where they start.
    const unsigned char* place(const std::vector<unsigned char>& data, std::size_t size, std::size_t slack = 0)
    {
        unsigned char* start = base_ + usable_ - slack - size;
        std::memcpy(start, data.data(), size);
        return start;
    }

private:
    unsigned char* base_ = nullptr;
    std::size_t usable_ = 0;
    std::size_t mapped_ = 0;
};

// The names in a list separated by commas.
std::vector<std::string> names_separated_by_commas(std::string_view list)
{
    std::vector<std::string> names;
    while (!list.empty()) {
        std::size_t comma = std::min(list.find(','), list.size());
        names.emplace_back(list.substr(0, comma));
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    return names;
}

// Whether TALLIX_RUN_REJECTED_KERNELS, a list separated by commas, names the
// kernel: one that the tests run although the probe rejects it, because an
// emulator executes instructions that the system it stands for does not
// report (qemu's user mode runs Zbc's CLMUL but has no riscv_hwprobe).
bool run_although_rejected(std::string_view kernel)
{
    const char* names = std::getenv("TALLIX_RUN_REJECTED_KERNELS");
    const std::vector<std::string> listed = names_separated_by_commas(names != nullptr ? names : "");
    return std::find(listed.begin(), listed.end(), kernel) != listed.end();
}

class Crc32Kernel : public testing::TestWithParam<crc32_kernel_info> {
protected:
    void SetUp() override
    {
        if (!GetParam().supported && !run_although_rejected(GetParam().name)) {
            GTEST_SKIP() << GetParam().name << " needs instructions that this processor or system lacks";
        }
    }

    // The kernel against the byte loop on the first size bytes of data,
    // placed slack bytes before the guard page, from a random register.
    testing::AssertionResult matches_byte_loop(const std::vector<unsigned char>& data, std::size_t size,
                                               std::size_t slack)
    {
        const unsigned char* start = guard_.place(data, size, slack);
        std::uint32_t reg = static_cast<std::uint32_t>(generator_());
        if (GetParam().function(reg, start, size) == crc32_bytewise(reg, start, size)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << "size " << size << ", start at " << reinterpret_cast<std::uintptr_t>(start) % 64 << " mod 64";
    }

    std::mt19937 generator_{42};
    guarded_buffer guard_{(1 << 20) + 4096};
};

// Past eight steps of the widest kernel (eight 64-byte vectors a step), at
// every start alignment, since the end is fixed and the length moves the
// start. All-ones data sets every coefficient, so that every bit of each
// constant and mask takes part.
TEST_P(Crc32Kernel, MatchesByteLoopAtEveryLengthAndAlignment)
{
    const std::vector<unsigned char> patterns[] = {random_bytes(4300, 1), std::vector<unsigned char>(4300, 0xFF)};
    for (const auto& data : patterns) {
        for (std::size_t slack : {0, 1, 7, 63}) {
            for (std::size_t size = 0; size <= 4224; ++size) {
                ASSERT_TRUE(matches_byte_loop(data, size, slack));
            }
        }
    }
}

TEST_P(Crc32Kernel, MatchesByteLoopAroundReadBlockAndLargeSizes)
{
    const auto data = random_bytes(1 << 20, 2);
    for (std::size_t base : {8192, 16384, 65536, 1 << 20}) {
        for (int offset : {-65, -64, -63, -17, -16, -15, -1, 0}) {
            ASSERT_TRUE(matches_byte_loop(data, base + offset, 0));
        }
    }
    for (int offset : {1, 15, 16, 17, 63, 64, 65}) {
        ASSERT_TRUE(matches_byte_loop(data, 16384 + offset, 0));
    }
}

// file_crc32 hands the kernel one block at a time, and a file's last block
// can end anywhere.
TEST_P(Crc32Kernel, ChainedCallsSplitAtRandomPointsMatchOneCall)
{
    const auto data = random_bytes(20000, 3);
    for (int trial = 0; trial < 200; ++trial) {
        std::size_t size = generator_() % data.size();
        const unsigned char* start = guard_.place(data, size);
        std::uint32_t reg = static_cast<std::uint32_t>(generator_());
        std::uint32_t chained = reg;
        std::size_t done = 0;
        while (done < size) {
            std::size_t piece = std::min<std::size_t>(size - done, generator_() % 3000);
            chained = GetParam().function(chained, start + done, piece);
            done += piece;
        }
        ASSERT_EQ(chained, crc32_bytewise(reg, start, size)) << "trial " << trial << ", size " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(Every, Crc32Kernel, testing::ValuesIn(crc32_kernels().begin(), crc32_kernels().end()),
                         [](const testing::TestParamInfo<crc32_kernel_info>& info) { return info.param.name; });

// Each entry is marked supported exactly where this processor runs it, as
// the system reports it: an entry that asks the probe for the wrong feature
// fails here on any machine where the two differ, instead of silently
// choosing a slower kernel. Under an emulator /proc/cpuinfo describes the
// host, so there the preset's kernel is the judge, in the test below.
TEST(Crc32Dispatch, MarksEachKernelSupportedExactlyWhereThisProcessorRunsIt)
{
    if (kernel_named_by_preset()) {
        GTEST_SKIP() << "the preset names the kernel of the processor that the tests run on";
    }
    for (const crc32_kernel_info& kernel : crc32_kernels()) {
        std::optional<bool> runs = runs_here(kernel.name);
        if (!runs) {
            GTEST_SKIP() << "/proc/cpuinfo does not say whether this processor runs " << kernel.name;
        }
        EXPECT_EQ(kernel.supported, *runs) << kernel.name;
    }
}

// Each kernel's row holds a function of its own and a name of its own: a
// row that names another kernel's function would run it under the wrong
// name, and on a processor that lacks the other's instructions fault.
TEST(Crc32Dispatch, EveryKernelHasAFunctionAndANameOfItsOwn)
{
    const auto kernels = crc32_kernels();
    for (auto kernel = kernels.begin(); kernel != kernels.end(); ++kernel) {
        for (auto other = kernels.begin(); other != kernel; ++other) {
            EXPECT_NE(kernel->function, other->function) << kernel->name << " and " << other->name;
            EXPECT_STRNE(kernel->name, other->name);
        }
    }
}

// The table holds every kernel that the build compiled, as its build lines
// say, and no other: a row that tests the wrong build definition, or names
// its kernel wrongly, would leave a kernel out of every choice.
TEST(Crc32Dispatch, TheTableHoldsEveryKernelThatTheBuildCompiled)
{
    std::vector<std::string> built = names_separated_by_commas(TALLIX_KERNELS_BUILT);
    std::vector<std::string> in_table;
    for (const crc32_kernel_info& kernel : crc32_kernels()) {
        in_table.emplace_back(kernel.name);
    }
    std::sort(built.begin(), built.end());
    std::sort(in_table.begin(), in_table.end());
    EXPECT_EQ(in_table, built);
}

// The dispatcher takes the kernel that this processor should run: not one
// before it, which could fault, nor one after it, which is slower.
TEST(Crc32Dispatch, ChoosesTheKernelThatThisProcessorShouldRun)
{
    const crc32_kernel_info& chosen = crc32_chosen_kernel();
    // For the log of the run, where CI reads which kernel each processor took.
    std::cout << "chosen kernel: " << chosen.name << '\n';
    std::optional<std::string> expected = kernel_expected_here(crc32_kernels());
    if (!expected) {
        GTEST_SKIP() << "neither the preset nor /proc/cpuinfo tells which kernel this processor should run";
    }
    EXPECT_EQ(chosen.name, *expected);
}

// x^power mod P the slow way: the register that 1 becomes after power zero
// bits, whole bytes through the byte loop and the rest one bit at a time.
std::uint32_t shifted_one(unsigned power)
{
    const std::vector<unsigned char> zeros(power / 8, 0);
    std::uint32_t reg = crc32_bytewise(0x80000000, zeros.data(), zeros.size());
    for (unsigned bit = 0; bit < power % 8; ++bit) {
        reg = (reg >> 1) ^ ((reg & 1) != 0 ? CRC32_POLYNOMIAL : 0);
    }
    return reg;
}

// Polynomials of degree up to 64 need more than 64 bits: bit i is the
// coefficient of x^i.
using wide_polynomial = std::bitset<128>;

// The reflected n-bit value v in plain order.
wide_polynomial plain_order(std::uint64_t v, std::size_t bits)
{
    wide_polynomial plain;
    for (std::size_t i = 0; i < bits; ++i) {
        plain[bits - 1 - i] = ((v >> i) & 1) != 0;
    }
    return plain;
}

wide_polynomial carry_less_product(const wide_polynomial& a, const wide_polynomial& b)
{
    wide_polynomial product;
    for (std::size_t i = 0; i < 64; ++i) {
        if (b[i]) {
            product ^= a << i;
        }
    }
    return product;
}

TEST(Crc32Powers, FoldingConstantsMatchTheShiftRegister)
{
    // The reduction's powers and fold distances of one lane, a 512-bit
    // vector and eight of those.
    struct power_case {
        unsigned power;
        std::uint32_t derived;
    };
    constexpr power_case cases[] = {
        {63, x_pow_mod_p(63)},
        {95, X_POW_95_MOD_P},
        {128 - 33, x_pow_mod_p(128 - 33)},
        {128 + 31, x_pow_mod_p(128 + 31)},
        {512 - 33, x_pow_mod_p(512 - 33)},
        {512 + 31, x_pow_mod_p(512 + 31)},
        {4096 - 33, x_pow_mod_p(4096 - 33)},
        {4096 + 31, x_pow_mod_p(4096 + 31)},
    };
    for (const power_case& c : cases) {
        EXPECT_EQ(c.derived, shifted_one(c.power)) << "x^" << c.power << " mod P";
    }
}

TEST(Crc32Powers, BarrettQuotientDividesXPow64)
{
    constexpr std::uint64_t quotient = floor_x_pow_div_p(64);
    const wide_polynomial p = plain_order(CRC32_POLYNOMIAL_33, 33);
    EXPECT_EQ(p.to_ullong(), 0x104C11DB7u); // P as it is usually written
    // x^64 = quotient * P + (x^64 mod P), the remainder of degree below 32.
    wide_polynomial rest = carry_less_product(plain_order(quotient, 33), p) ^ plain_order(shifted_one(64), 32);
    EXPECT_EQ(rest, wide_polynomial().set(64));
}

// The quotient of x^96 has degree 64 and comes without its constant term,
// which the reduction has no use for: x^96 + (the quotient less 1) * P
// keeps no term above x^32, and the quotient's top term is x^64.
TEST(Crc32Powers, BarrettQuotientDividesXPow96)
{
    constexpr std::uint64_t quotient = FLOOR_X_POW_96_DIV_P;
    const wide_polynomial p = plain_order(CRC32_POLYNOMIAL_33, 33);
    EXPECT_EQ(quotient & 1, 1u);
    wide_polynomial rest = carry_less_product(plain_order(quotient, 64) << 1, p) ^ wide_polynomial().set(96);
    EXPECT_EQ(rest >> 33, wide_polynomial()) << rest;
}

} // namespace
