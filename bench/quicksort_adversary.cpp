// quicksort_adversary N
//
// Prints, one a line, the rank that the element at each of N positions must
// have for std::sort (this library's, as tallix is built with it) to meet
// its worst input: McIlroy's adversary ("A killer adversary for quicksort",
// 1999). Every element starts as "gas", of no value yet; when the sort
// compares two gas elements, one of them is frozen at the next rank, chosen
// so that the pivot stays gas as long as it can. The ranks the sort ends
// with, given as the input, make it do that work again. Names created in
// this order, where the directory hands them back as created, are the worst
// that a sort of a directory's reading by name can be handed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: quicksort_adversary N\n", stderr);
        return 2;
    }
    const std::size_t count = std::strtoul(argv[1], nullptr, 10);
    const std::size_t gas = count;
    std::vector<std::size_t> value(count, gas);
    std::size_t frozen = 0;
    std::size_t candidate = 0;
    std::vector<std::size_t> positions(count);
    std::iota(positions.begin(), positions.end(), 0);
    std::sort(positions.begin(), positions.end(), [&](std::size_t x, std::size_t y) {
        if (value[x] == gas && value[y] == gas) {
            value[x == candidate ? x : y] = frozen++;
        }
        if (value[x] == gas) {
            candidate = x;
        } else if (value[y] == gas) {
            candidate = y;
        }
        return value[x] < value[y];
    });
    // Elements that the sort never had to weigh against another gas element
    // take the ranks left, in any order.
    for (std::size_t& rank : value) {
        if (rank == gas) {
            rank = frozen++;
        }
        std::printf("%zu\n", rank);
    }
    return 0;
}
