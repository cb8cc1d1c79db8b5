// What a run does when memory runs out: it ends with an error line, or,
// where a plainer way on exists, the allocation fails as an exception.
#pragma once

// Makes every failed allocation end the run at once with what standard
// output holds flushed, "tallix: Cannot allocate memory" on standard error
// and status 1, all without allocating. Throwing std::bad_alloc instead
// needs memory for the exception itself, and under a tight cap on the
// address space there is none: the run would end in std::terminate and an
// abort, with no error line.
void end_run_when_memory_runs_out();

// Ends the run at once as above, for memory that the run cannot have
// without an allocation failing: a stack that cannot grow.
[[noreturn]] void end_run_out_of_memory();

// While one lives, a failed allocation throws std::bad_alloc instead, for
// code that catches it and has a plainer way on (a listing line that cannot
// be stored is a listing that cannot be read). A small reserve, freed just
// before the throw, holds the exception; where none could be set aside the
// run ends as above.
class recoverable_allocations {
public:
    recoverable_allocations() noexcept;
    ~recoverable_allocations();
    recoverable_allocations(const recoverable_allocations&) = delete;
    recoverable_allocations& operator=(const recoverable_allocations&) = delete;
};
