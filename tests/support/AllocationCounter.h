#pragma once

// Counts heap allocations made by the current thread while a scope is armed.
// The hook replaces malloc and friends for the whole process, so it also sees
// allocations made inside a hosted plug-in module. In sanitizer builds the sanitizer owns
// malloc and nothing is counted; the plain test build is where allocations are proven absent.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    long count() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    long startCount;
};
